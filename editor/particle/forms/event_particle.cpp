/*
 * Builds the window that edits one particle event and moves its values between the widgets and the
 * editor object ed_. On opening, ed_ decodes the event, the lists are filled, and the decoded
 * controls are applied in a fixed order, because setting a widget runs the same handlers as a
 * user's action. Those handlers keep text boxes, scroll bars, colour swatches and the direction
 * gauge in step, and show the controls that the chosen move and draw methods use. Saving reads the
 * widgets back into ed_.controls and lets ed_ store them while gNowEventID points at the event the
 * window was opened on.
 */
#include "editor/particle/forms/event_particle.h"

#include <QPointer>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editor/kit/window_registry.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/form_layout.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/script/forms/sound_music.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "editor/shell/preview_link.h"
#include "formats/blocks.h"
#include "host/core/msgbox.h"

namespace editor::particle {
namespace {

using kit::FromSjis;
using kit::ToSjis;

// Twips per pixel at 96 dpi: the 11175 x 8625 design divided by 15 gives the 745 x 575 window
// below, and the gauge's 645 gives 43 pixels.
constexpr int kTwips = 15;
// The window (11175 x 8625 twips at its design) and its grid, in pixels.
constexpr int kWindowWidth = 745, kWindowHeight = 575;
// The two are in different units. kRow is the row pitch in pixels, of which most controls use kRow
// - 2 and so leave a gap of two; kBox is a width in grid steps and becomes pixels only through
// X().
constexpr int kRow = 21, kBox = 44;
// Places across the window are written on a grid of kGridWidth steps, which
// X() turns into pixels; rows are pixels. Captions that the narrower places
// do not hold are drawn condensed (FitCaption), never moved.
constexpr int kGridWidth = 870;
// Adding half the grid width before the division rounds to the nearest pixel: X(44) is (32780 +
// 435) / 870 = 38, where plain integer division would give 37.
int X(int steps) { return (steps * kWindowWidth + kGridWidth / 2) / kGridWidth; }
const QColor kRealColour(0, 192, 192);  // &H00C0C000&

// The particle rules take and return Shift-JIS std::string while the widgets hold QString. Box
// text passes through Std on its way to a rule, and Q turns the result back before it is compared
// with the widget's text.
std::string Std(const QString& t) { return ToSjis(t); }
QString Q(const std::string& sjis) { return FromSjis(sjis); }

// The colour is also kept as a property, so it can be read back from the frame without parsing the
// style sheet.
void SetColour(QFrame* f, const QColor& c) {
  f->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name()));
  f->setProperty("colour", c);
}

int32_t IntOf(const QLineEdit* box) { return IntFloor32(Val(Std(box->text()))); }

}  // namespace

DirectionGauge::DirectionGauge(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Frame10"));
  setFixedSize(645 / kTwips, 645 / kTwips);
}

// Everything is drawn in twips under a 1/15 scale, so the 630 disc comes out 42 pixels wide with
// its centre at 315, a pen of 2 * kTwips is two pixels thick and the 60 x 60 dot is four pixels
// square. The line ends and the dot's corner have to be supplied in the same units.
void DirectionGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(1.0 / kTwips, 1.0 / kTwips);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 64));
  p.drawEllipse(QRectF(0, 0, 630, 630));
  // The two range lines come first, so that the direction line stays on top where they coincide,
  // as they do with a range of 0. The position dot is painted over all three.
  for (const Line* l : {&angle_r1, &angle_r2, &angle_line}) {
    if (!l->visible) continue;
    p.setPen(QPen(l->color, 2 * kTwips));
    p.drawLine(QPointF(315, 315), l->end);
  }
  if (angle_pos.visible) {
    p.setPen(QPen(QColor(128, 255, 128), kTwips));
    p.setBrush(angle_pos.fill);
    p.drawRect(QRectF(angle_pos.topLeft, QSizeF(60, 60)));
  }
}

EventParticle::EventParticle(EditorState& state, QWidget* parent)
    : kit::VbForm(QStringLiteral("EventParticle"), parent), s_(state), ed_(state) {
  ed_.setHost(host_);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setWindowTitle(QStringLiteral("パーティクル描画イベント"));
  setKeyPreview(true);
  // -2 marks a list that has not been dropped down. It can match no pick, since a combo box
  // reports -1 for no entry and 0 or more for a real one.
  popupIndex_.fill(-2);
  build();
}

// The boxes, lists, checks and bars are created first as children of the window; the placing
// helpers then move each one to its panel and give it a geometry. The helpers index the arrays
// directly, so a control must exist before its row is laid out. The list and check handlers are
// connected at the very end, after the designed start state is set, so that laying out the window
// runs none of them.
void EventParticle::build() {
  // A fixed dialog: every control at its place, in pixels of the window.
  // Boxes of one place (the alternatives the pages switch between) share
  // their rectangle; captions with blanks hold their boxes in the blanks.
  setFixedSize(kWindowWidth, kWindowHeight);

  for (int i = 0; i < kParticleBoxes; ++i) {
    auto* b = new kit::VbTextBox(this);
    b->setObjectName(QStringLiteral("Text1_%1").arg(i));
    // The eventFilter reads this property to find the number of the box that an event belongs to.
    b->setProperty("index", i);
    // A maximum of 0 means that no typing limit is set.
    if (const int m = ParticleBoxMaxLength(i)) b->setTypingLimit(m);
    QPalette pal = b->palette();
    if (IsRealParticleBox(i)) pal.setColor(QPalette::Text, kRealColour);
    if (IsLockedParticleBox(i)) {
      b->setReadOnly(true);
      pal.setColor(QPalette::Base, QColor(224, 224, 224));
    }
    b->setPalette(pal);
    Text1[size_t(i)] = b;
    // textChanged also fires for text set by code, so loading a value, moving a scroll bar and
    // typing all go through Text1_Change. The bTextInit flag is what silences it.
    connect(b, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
    connect(b, &kit::VbTextBox::gotFocus, this, [b] { kit::SelectAllText(b); });
    connect(b, &kit::VbTextBox::lostFocus, this, [this, i] {
      const QString t = Q(ParticleLostFocusRule(i, Std(Text1[size_t(i)]->text())));
      // The text is written back only when the rule altered it, so leaving an untouched box
      // neither runs the change handler nor disturbs the cursor.
      if (t != Text1[size_t(i)]->text()) Text1[size_t(i)]->setText(t);
    });
  }
  for (int w = 2; w <= 5; ++w) {
    auto* b = new kit::VbTextBox(this);
    b->setObjectName(QStringLiteral("Text%1").arg(w));
    // The four range boxes ask for their limit under the numbers 102 to 105, which keeps them
    // apart from boxes 2 to 5 of the Text1 array.
    if (const int m = ParticleBoxMaxLength(100 + w)) b->setTypingLimit(m);
    TextR[size_t(w)] = b;
    connect(b, &kit::VbTextBox::gotFocus, this, [b] { kit::SelectAllText(b); });
    connect(b, &kit::VbTextBox::lostFocus, this, [b, w] {
      const QString t = Q(DrawRangeLostFocusRule(w, Std(b->text())));
      if (t != b->text()) b->setText(t);
    });
  }
  // Lists, checks and scroll bars are stored under the number in their object name, starting at 1,
  // so Combo[14] is the widget named Combo14.
  for (int k = 1; k <= 16; ++k) {
    auto* c = new kit::VbComboBox(this);
    c->setObjectName(QStringLiteral("Combo%1").arg(k));
    Combo[size_t(k)] = c;
  }
  Combo[14]->setToolTip(QStringLiteral("dBlendの動作オプション"));
  Combo[15]->setToolTip(QStringLiteral("dZoomの動作オプション"));
  // Boxes whose meaning their place alone does not tell carry a tip. The
  // angle boxes get theirs at load, where the angle resolution is known.
  static const struct {
    int box;
    const char* tip;
  } kBoxTips[] = {
      {5, "移動量調整値(1=100%)"},
      {31, "描画する線の数"},
      {32, "線毎に加算する角度"},
      {41, "ランダムの範囲、外径から内径の間に生成"},
      {42, "発生させない部分（内径）の範囲、外径が0の時は中心からの直接の距離"},
      {43, "移動方位を描画毎(生成毎)に加算"},
      {44, "描画範囲に対して消去しない範囲の調整値（ドット）"},
      {45, "あたり判定を行う先頭マップチップID"},
      {46, "あたり判定を行う最終マップチップID"},
      {48, "位置方位を描画毎(生成毎)に加算"},
      {49, "衝突した時の反射率(%)"},
      {51, "移動量を1パーティクル生成毎に加算。即更新のみ。"},
      {59, "dAngleへの加算値"},
      {63, "dMBdiv値(2～:モーションブラー描画の分割数)"},
      {64, "衝突した時の摩擦力(0:摩擦無し～100)"},
      {66, "描画時のオフセット位置X"},
      {67, "描画時のオフセット位置Y"},
      {68, "通常以外のときの動作オプション速度"},
      {70, "生成時に再生するサウンドのID"},
      {71, "生存時間に追加する延命時間の最大値"},
      {72, "Y軸方向の⊿タイム調整値"},
  };
  for (const auto& t : kBoxTips) Text1[size_t(t.box)]->setToolTip(QString::fromUtf8(t.tip));
  for (int k = 1; k <= 28; ++k) {
    auto* c = new QCheckBox(this);
    c->setObjectName(QStringLiteral("Check%1").arg(k));
    Check[size_t(k)] = c;
  }
  for (int k = 1; k <= 10; ++k) {
    auto* h = new QScrollBar(Qt::Horizontal, this);
    h->setObjectName(QStringLiteral("HScroll%1").arg(k));
    const ParticleScroll r = ParticleScrollRange(k);
    // The range is set before the handler is connected: setRange moves the value when 0 lies
    // outside the new limits, and that must not write into a box during construction.
    h->setRange(r.min, r.max);
    h->setSingleStep(1);
    // Bars 1 to 6 belong to the colour components and page by 8; bars 7 to 10 belong to the dBlend
    // and dZoom rows and page by 10.
    h->setPageStep(k <= 6 ? 8 : 10);
    HScroll[size_t(k)] = h;
    connect(h, &QScrollBar::valueChanged, this, [this, k] { HScroll_Change(k); });
  }
  // The width is the difference of two converted edges, not X(wd), so that places which touch on
  // the grid also touch in pixels. A box of 44 steps at 72 runs from pixel 62 to 99 and is 37
  // wide, although X(44) is 38.
  auto at = [](QWidget* w, int x, int y, int wd, int h) { w->setGeometry(X(x), y, X(x + wd) - X(x), h); };
  // The geometry is set before FitCaption, which has to know the width that the caption must fit.
  // The Label entry is kept because the method pages later hide labels or change their text.
  auto label = [this, &at](QWidget* parent, int n, const char* text, int x, int y, int wd) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    Label[size_t(n)] = l;
    at(l, x, y, wd, kRow - 2);
    kit::FitCaption(l);
    return l;
  };
  auto group = [this, &at](int n, const char* caption, int x, int y, int wd, int h) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), this);
    g->setObjectName(QStringLiteral("Frame%1").arg(n));
    Frame[size_t(n)] = g;
    at(g, x, y, wd, h);
    return g;
  };
  // The check box already exists; this moves it to its panel and captions it. Its number, not its
  // place on the window, ties it to the stored controls.
  auto check = [this, &at](QWidget* parent, int k, const char* caption, int x, int y, int wd) {
    QCheckBox* c = Check[size_t(k)];
    c->setParent(parent);
    c->setText(QString::fromUtf8(caption));
    at(c, x, y, wd, kRow - 2);
    kit::FitCaption(c);
    return c;
  };
  auto box = [this, &at](QWidget* parent, int n, int x, int y, int wd = kBox) {
    QWidget* b = Text1[size_t(n)];
    b->setParent(parent);
    at(b, x, y, wd, kRow - 2);
    return b;
  };
  auto list = [this, &at](QWidget* parent, int k, int x, int y, int wd) {
    QWidget* c = Combo[size_t(k)];
    c->setParent(parent);
    at(c, x, y, wd, kRow);
    return c;
  };
  // Seats a box in the numbered gap of a caption, counted from 0. The gap less 4 pixels is held
  // between 28 and X(kBox), which is 38: a gap of 35 gives a box of 31, one of 25 gives 28 and one
  // of 60 gives 38.
  auto inBlank = [this](int n, const QLabel* l, int blank) {
    // As wide as the blank allows, at most a box's width.
    const int room = kit::CaptionBlank(l, blank).width() - 4;
    kit::PlaceInBlank(Text1[size_t(n)], l, blank, std::clamp(room, 28, X(kBox)));
  };
  // The box must have been placed by box() beforehand, since its parent, row and width are read
  // here; the x of 0 passed there is only provisional.
  auto afterCaption = [this](int n, const QLabel* l) {
    QWidget* b = Text1[size_t(n)];
    // Inside its panel's border whatever the face: a wide caption narrows
    // the box rather than pushing it past the edge.
    const int x = kit::CaptionEnd(l) + 4;
    const int right = b->parentWidget()->width() - 3;
    // The box shrinks first, to no less than 28, and is then shifted left if it still does not
    // fit. With right at 200, x at 180 and a width of 38, it becomes 28 wide and starts at 172,
    // over the end of the caption.
    const int width = std::clamp(right - x, 28, b->width());
    b->setGeometry(std::min(x, right - width), b->y(), width, b->height());
  };
  // Positions and widths are read by index alongside the captions, so both lists need at least as
  // many entries as there are captions. The buttons of one set share a group box as parent, which
  // is what makes Qt treat them as mutually exclusive.
  auto options = [&](auto& arr, const char* prefix, std::initializer_list<const char*> caps, QGroupBox* g,
                     std::initializer_list<int> xs, std::initializer_list<int> widths) {
    int i = 0;
    for (const char* c : caps) {
      auto* o = new QRadioButton(QString::fromUtf8(c), g);
      o->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(prefix)).arg(i));
      at(o, xs.begin()[i], 16, widths.begin()[i], kRow - 2);
      kit::FitCaption(o);
      arr[size_t(i++)] = o;
    }
  };

  // Top row: origin event, move method, OK.
  QLabel* l37 = label(this, 37, "原点同期イベント：　　 　　　　 ＜選択：", 6, 6, 240);
  box(this, 33, 0, 6);
  inBlank(33, l37, 0);
  // The list is sized on the grid first and then moved to where the caption really ends, which
  // depends on the font and on how far the caption was condensed. The move leaves its width alone.
  list(this, 3, 0, 5, 150)->move(kit::CaptionEnd(l37) + 2, 5);
  check(this, 4, "描画後に計算", 400, 6, 104);
  label(this, 8, "移動計算方法：", 506, 6, 80);
  list(this, 1, 588, 5, 206);  // wide enough for its longest method
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setDefault(true);
  at(Command1, 800, 4, 64, 24);
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

  // Left column: state, repeat, counts and times, gauge, draw method.
  options(Option1, "Option1", {"velkIS_DEAD", "velkIS_DATA", "SLEEP", "ACTIVE"}, group(2, "初期状態フラグ", 6, 30, 236, 40),
          {8, 8, 8, 120}, {100, 100, 100, 100});
  // The first two states have no visible button, and share the place of the third. They stay in
  // the set, because a stored state of 0 or 1 checks one of them at load and readControls then
  // returns the same index.
  Option1[0]->setVisible(false);
  Option1[1]->setVisible(false);
  Option1[2]->setChecked(true);
  options(Option2, "Option2", {"生成し続ける", "１フレームのみ"}, group(4, "生成のリピート", 6, 72, 236, 40), {8, 120},
          {110, 110});
  Option2[1]->setChecked(true);
  int y = 116;
  label(this, 1, "パーティクル総数：", 6, y, 130);
  box(this, 0, 140, y);
  y += kRow;
  label(this, 2, "履歴数：", 6, y, 130);
  box(this, 1, 140, y);
  y += kRow;
  // One caption carries two boxes: box 2 goes into its blank and box 71 follows the plus sign at
  // its end. The time-step row below is made the same way from boxes 5 and 72.
  QLabel* l4 = label(this, 4, "生存時間（フレーム）：　　　　　　　+", 6, y, 188);
  box(this, 2, 0, y);
  inBlank(2, l4, 0);
  box(this, 71, 0, y);
  afterCaption(71, l4);
  y += kRow;
  label(this, 5, "■フレーム毎生成数：", 6, y, 130);
  box(this, 3, 140, y);
  y += kRow;
  label(this, 6, "フレームスキップ：", 6, y, 130);
  box(this, 4, 140, y);
  y += kRow;
  QLabel* l7 = label(this, 7, "⊿タイム：              　　　　　　　 Y", 6, y, 188);
  box(this, 5, 0, y);
  inBlank(5, l7, 0);
  box(this, 72, 0, y);
  afterCaption(72, l7);
  y += kRow;
  label(this, 51, "■・・・スクリプトからの生成時に制御可能", 6, y, 236);
  y += kRow;
  Frame10 = new DirectionGauge(this);
  Frame10->move(6, y + 2);
  options(Option3, "Option3", {"全フレーム", "Aのみ", "Bのみ"}, group(5, "描画フレーム", 60, y, 182, 42), {4, 80, 130},
          {74, 48, 48});
  Option3[0]->setChecked(true);
  y += 48;
  label(this, 9, "描画方法：", 6, y, 64);
  list(this, 2, 72, y - 1, 170);
  y += kRow + 2;
  // This caption has two blanks, numbered 0 and 1, for boxes 31 and 32. The row is shown only for
  // draw methods 11 and 27.
  QLabel* l46 = label(this, 46, "サークル描画設定：　　　　　L　　　　  A", 6, y, 236);
  box(this, 31, 0, y);
  inBlank(31, l46, 0);
  box(this, 32, 0, y);
  inBlank(32, l46, 1);
  y += kRow;
  label(this, 3, "描画キャラクター：", 6, y, 108);
  list(this, 7, 116, y - 1, 126);
  y += kRow + 2;
  label(this, 56, "3D描画時反映：", 6, y, 88);
  check(this, 6, "dAngle", 96, y, 64);
  check(this, 25, "", 162, y, 20);
  check(this, 20, "", 184, y, 20);
  box(this, 59, 206, y, 36);
  y += kRow;
  check(this, 8, "dBlend", 6, y, 64);
  list(this, 14, 72, y - 1, 126);
  box(this, 68, 202, y, 40);
  y += kRow + 2;
  check(this, 21, "dZoom", 6, y, 64);
  list(this, 15, 72, y - 1, 126);
  box(this, 69, 202, y, 40);
  y += kRow + 2;
  label(this, 68, "dMBdiv", 6, y, 64);
  box(this, 63, 72, y);
  y += kRow;
  label(this, 29, "フィルタ設定：", 6, y, 86);
  check(this, 10, "縮小時滑らかに", 96, y, 120);
  y += kRow;
  check(this, 9, "拡大時滑らかに", 96, y, 120);
  options(Option4, "Option4", {"補正なし", "XY方向", "X方向", "Y方向"},
          group(11, "移動量を補正する(スクロールと同期)", 6, 526, 236, 42), {6, 68, 128, 182}, {62, 58, 52, 52});
  Option4[0]->setChecked(true);

  // Middle: the move method's row and note, the creation group, the tabs.
  const int mx = 248, mw = 346;
  // The controls from here to list 16 are alternatives for one row: a target event, a reference
  // particle, or a script or path number with its list. Combo1_Click hides them all and then shows
  // those of the chosen method.
  label(this, 39, "集合対象イベントID：", mx, 30, 120);
  list(this, 4, mx + 122, 29, 180);
  label(this, 47, "参照パーティクル：", mx, 30, 110);
  list(this, 6, mx + 112, 29, 180);
  QLabel* l55 = label(this, 55, "スクリプトデータ：　　　　　　　　 ＜選択：", mx, 30, 240);
  box(this, 52, 0, 30);
  inBlank(52, l55, 0);
  list(this, 5, mx + 242, 29, 104);
  list(this, 16, mx + 242, 29, 104);
  lblInfo = new QLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
  at(lblInfo, mx, 52, mw, 16);

  // The height is a 16 pixel title, sixteen rows of 21 and 6 below, 358 in all. A row added to
  // this group needs the count raised, which also moves the tabs down, as they are placed from its
  // bottom edge.
  QGroupBox* f1 = group(1, "生成時の初期情報", mx, 70, mw, 16 + 16 * kRow + 6);
  int r = 16;
  label(f1, 10, "■Ｘ座標：", 6, r, 62);
  box(f1, 6, 70, r);
  label(f1, 11, "■Ｙ座標：", 120, r, 62);
  box(f1, 7, 184, r);
  label(f1, 44, "", 232, r, 110);
  r += kRow;
  check(f1, 1, "円形範囲指定", 6, r, 110);
  check(f1, 28, "描画しない", 120, r, 100);
  Check[28]->setToolTip(QStringLiteral("チェックすると初回フレームの描画をスキップします。"));
  r += kRow;
  // Boxes 8 and 41 lie on top of each other, as do 9 and 42 further on. Check1_Click shows the
  // first of each pair for a rectangular range and the second for a circular one, and changes the
  // captions to match.
  label(f1, 12, "Ｘ範囲(+-)：", 6, r, 76);
  box(f1, 8, 84, r);
  box(f1, 41, 84, r);
  label(f1, 13, "Ｙ範囲(+-)：", 134, r, 76);
  box(f1, 9, 212, r);
  box(f1, 42, 212, r);
  r += kRow;
  label(f1, 49, "■位置方位(256)：", 20, r, 92);
  box(f1, 47, 112, r, 40);
  label(f1, 50, "■加算値：", 154, r, 52);
  box(f1, 48, 206, r, 40);
  check(f1, 2, "即更新", 248, r, 58);
  check(f1, 11, "補", 306, r, 38);
  r += kRow;
  label(f1, 53, "位置方位範囲(+-)：", 20, r, 98);
  box(f1, 50, 118, r);
  r += kRow;
  check(f1, 7, "", 4, r, 16);
  label(f1, 14, "■移動方向(256)：", 20, r, 92);
  box(f1, 10, 112, r, 40);
  label(f1, 45, "■加算値：", 154, r, 52);
  box(f1, 43, 206, r, 40);
  check(f1, 3, "即更新", 248, r, 58);
  check(f1, 12, "補", 306, r, 38);
  r += kRow;
  label(f1, 15, "移動方向範囲(+-)：", 20, r, 98);
  box(f1, 11, 118, r);
  check(f1, 14, "初回から", 168, r, 80);
  r += kRow;
  label(f1, 59, "対象指定：", 20, r, 98);
  list(f1, 8, 118, r - 1, 180);
  r += kRow;
  label(f1, 16, "■移動量：", 20, r, 98);
  box(f1, 12, 118, r);
  label(f1, 58, "加算値：", 164, r, 54);
  box(f1, 51, 218, r, 40);
  r += kRow;
  label(f1, 17, "移動量範囲(+-)：", 20, r, 98);
  box(f1, 13, 118, r);
  r += kRow;
  label(f1, 73, "♪効果音：", 20, r, 98);
  box(f1, 70, 118, r);
  r += kRow;
  Shape1 = new QFrame(f1);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  at(Shape1, 262, r + 2, 36, 36);
  // The top of the colour rows is remembered because the dBlend and dZoom controls are laid over
  // them after the loop has moved r on.
  const int colourTop = r;
  // Each turn places one colour component: label 20 + i, box 16 + i and bar 1 + i. The loop on the
  // end page repeats the pattern from label 25, box 21 and bar 4.
  for (int i = 0; i < 3; ++i) {
    label(f1, 20 + i, i == 0 ? "色（Ｒ）：" : i == 1 ? "色（Ｇ）：" : "色（Ｂ）：", 6, r, 70);
    box(f1, 16 + i, 78, r);
    HScroll[size_t(1 + i)]->setParent(f1);
    at(HScroll[size_t(1 + i)], 126, r + 1, 128, kRow - 4);
    r += kRow;
  }
  // The dBlend and dZoom rows stand in the first two colour rows.
  box(f1, 53, 78, colourTop);
  box(f1, 60, 78, colourTop + kRow);
  HScroll[7]->setParent(f1);
  at(HScroll[7], 126, colourTop + 1, 128, kRow - 4);
  HScroll[9]->setParent(f1);
  at(HScroll[9], 126, colourTop + kRow + 1, 128, kRow - 4);
  check(f1, 26, "", 262, colourTop + 2 * kRow, 20);
  Check[26]->setToolTip(QStringLiteral("3D描画時に色を反映して描画します。右クリックで色指定と切り替え"));
  label(f1, 60, "同時生成：", 6, r, 70);
  list(f1, 9, 78, r - 1, 180);
  r += kRow;
  QLabel* l61 = label(f1, 61, "生成数：            引継：", 6, r, 160);
  box(f1, 35, 0, r);
  inBlank(35, l61, 0);
  check(f1, 15, "方向", 170, r, 54);
  check(f1, 16, "移動量", 226, r, 70);

  SSTab1 = new QTabWidget(this);
  SSTab1->setObjectName(QStringLiteral("SSTab1"));
  // The tabs take what the creation group leaves. Its bottom edge is at 70 + 358 - 1 = 427, so
  // they start at 431 and are 575 - 427 - 8 = 140 high, which keeps 4 pixels free at the foot of
  // the window.
  at(SSTab1, mx, f1->geometry().bottom() + 4, mw, kWindowHeight - f1->geometry().bottom() - 8);
  auto page = [&](const char* title) {
    // The page is created without a parent; addTab hands it to the tab widget, which then owns it.
    auto* w = new QWidget;
    SSTab1->addTab(w, QString::fromUtf8(title));
    return w;
  };
  QWidget* pEnd = page("終了時");
  r = 4;
  Shape2 = new QFrame(pEnd);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  at(Shape2, 262, r + 2, 36, 36);
  const int endTop = r;
  for (int i = 0; i < 3; ++i) {
    label(pEnd, 25 + i, i == 0 ? "色（Ｒ）：" : i == 1 ? "色（Ｇ）：" : "色（Ｂ）：", 6, r, 70);
    box(pEnd, 21 + i, 78, r);
    HScroll[size_t(4 + i)]->setParent(pEnd);
    at(HScroll[size_t(4 + i)], 126, r + 1, 128, kRow - 4);
    r += kRow;
  }
  box(pEnd, 54, 78, endTop);
  box(pEnd, 61, 78, endTop + kRow);
  HScroll[8]->setParent(pEnd);
  at(HScroll[8], 126, endTop + 1, 128, kRow - 4);
  HScroll[10]->setParent(pEnd);
  at(HScroll[10], 126, endTop + kRow + 1, 128, kRow - 4);
  label(pEnd, 62, "同時生成：", 6, r, 70);
  list(pEnd, 10, 78, r - 1, 180);
  r += kRow;
  QLabel* l63 = label(pEnd, 63, "生成数：            引継：", 6, r, 160);
  box(pEnd, 40, 0, r);
  inBlank(40, l63, 0);
  check(pEnd, 17, "方向", 170, r, 54);
  check(pEnd, 18, "移動量", 226, r, 70);
  // Sizes of the drawn picture: kept in the record, never shown.
  label(pEnd, 24, "横サイズ：", 6, r, 70);
  label(pEnd, 23, "縦サイズ：", 6, r, 70);
  box(pEnd, 19, 78, r);
  box(pEnd, 20, 78, r);
  QWidget* pHit = page("衝突時");
  r = 4;
  label(pHit, 66, "同時生成：", 6, r, 70);
  list(pHit, 11, 78, r - 1, 180);
  r += kRow;
  QLabel* l65 = label(pHit, 65, "生成数：            引継：", 6, r, 160);
  box(pHit, 62, 0, r);
  inBlank(62, l65, 0);
  check(pHit, 22, "方向", 170, r, 54);
  check(pHit, 19, "移動量", 226, r, 70);
  r += kRow;
  QLabel* l67 = label(pHit, 67, "※衝突時の設定は、hit_particle, hit_part_cir などの衝突処理関数からの指定時のみ動作します。", 6, r,
                      mw - 20);
  l67->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
  l67->setWordWrap(true);
  l67->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // label() made this note one row high and fitted it to a single line. It is now enlarged to two
  // rows and a little more, given the window's own font again to undo that first fit, and fitted
  // once more with wrapping on.
  l67->resize(X(mw - 20), 2 * kRow + 4);
  l67->setFont(font());
  kit::FitCaption(l67);
  QWidget* pAct = page("ACTIVE中");
  r = 4;
  label(pAct, 70, "生成：", 6, r, 70);
  list(pAct, 13, 78, r - 1, 180);
  r += kRow;
  QLabel* l71 = label(pAct, 71, "生成数：            引継：", 6, r, 160);
  box(pAct, 65, 0, r);
  inBlank(65, l71, 0);
  check(pAct, 23, "方向", 170, r, 54);
  check(pAct, 24, "移動量", 226, r, 70);

  // Right column: draw offset and range, the per-particle and whole-emitter
  // groups, map collisions, keys.
  const int rx = 600, rw = kGridWidth - rx - 6;
  y = 30;
  label(this, 72, "描画オフセット：", rx, y, 96);
  box(this, 66, rx + 100, y);
  box(this, 67, rx + 150, y);
  y += kRow;
  check(this, 13, "描画範囲外で消去する 　範囲調整：", rx, y, 214);
  box(this, 44, rx + 216, y);
  y += kRow;
  check(this, 5, "スクリーン上の描画範囲を指定", rx, y, rw);
  y += kRow;
  QGroupBox* f8 = group(8, "描画範囲", rx, y, rw, 16 + 4 * kRow + 4);
  const char* corners[4] = {"スクリーン左上（X）：", "スクリーン左上（Y）：", "スクリーン右下（X）：", "スクリーン右下（Y）："};
  for (int i = 0; i < 4; ++i) {
    label(f8, 74 + i, corners[i], 8, 16 + i * kRow, 140);
    TextR[size_t(2 + i)]->setParent(f8);
    at(TextR[size_t(2 + i)], 150, 16 + i * kRow, kBox, kRow - 2);
  }
  y += f8->height() + 4;
  // The labels and boxes of several move methods overlap in these rows. None is hidden here one by
  // one: Combo1_Click hides every child of the group before it shows a set, so a control added
  // here appears only when one of the sets names it.
  QGroupBox* f6 = group(6, "個々のパーティクルに対する設定", rx, y, rw, 16 + 4 * kRow + 4);
  // Four rows; the boxes of one row share its place, the method shows one set.
  r = 16;
  label(f6, 18, "横の集合力：", 6, r, 150);
  box(f6, 14, 160, r);
  QLabel* l28 = label(f6, 28, "X方向ランダム加算範囲：　　　　　　～", 6, r, 210);
  box(f6, 25, 0, r);
  inBlank(25, l28, 0);
  box(f6, 24, 0, r);
  afterCaption(24, l28);
  label(f6, 38, "移動方向加減値：", 6, r, 150);
  box(f6, 34, 160, r);
  r += kRow;
  label(f6, 19, "縦の集合力：", 6, r, 150);
  box(f6, 15, 160, r);
  QLabel* l30 = label(f6, 30, "Ｙ方向ランダム加算範囲：　　　　　　～", 6, r, 210);
  box(f6, 27, 0, r);
  inBlank(27, l30, 0);
  box(f6, 26, 0, r);
  afterCaption(26, l30);
  label(f6, 32, "移動量増減値：", 6, r, 150);
  box(f6, 28, 160, r);
  r += kRow;
  label(f6, 33, "縦重力（- 上 +下）：", 6, r, 150);
  box(f6, 29, 160, r);
  QLabel* l31 = label(f6, 31, "移動量範囲：　　　　　　　　　　　　 　～", 6, r, 210);
  box(f6, 57, 0, r);
  inBlank(57, l31, 0);
  box(f6, 58, 0, r);
  afterCaption(58, l31);
  r += kRow;
  label(f6, 34, "横重力（- 左 +右）：", 6, r, 150);
  box(f6, 30, 160, r);
  check(f6, 27, "位置情報として利用", 6, r, 160);
  y += f6->height() + 4;
  QGroupBox* f7 = group(7, "パーティクル全体に対する設定", rx, y, rw, 16 + 4 * kRow + 4);
  r = 16;
  QLabel* l35 = label(f7, 35, "X方向ランダム加算範囲：        　  ～", 6, r, 210);
  box(f7, 37, 0, r);
  inBlank(37, l35, 0);
  box(f7, 36, 0, r);
  afterCaption(36, l35);
  r += kRow;
  label(f7, 36, "X方向ランダム加算の最大(絶対値)：", 6, r, 200);
  box(f7, 55, 206, r);
  r += kRow;
  QLabel* l41 = label(f7, 41, "Y方向ランダム加算範囲：　　　　　　～", 6, r, 210);
  box(f7, 39, 0, r);
  inBlank(39, l41, 0);
  box(f7, 38, 0, r);
  afterCaption(38, l41);
  r += kRow;
  label(f7, 42, "Y方向ランダム加算の最大(絶対値)：", 6, r, 200);
  box(f7, 56, 206, r);
  y += f7->height() + 4;
  // The chips tested, what a hit does to the particle, what follows it.
  QGroupBox* f9 = group(9, "マップ衝突設定", rx, y, rw, 16 + 3 * kRow + 4);
  r = 16;
  label(f9, 43, "チップID：", 6, r, 62);
  box(f9, 45, 70, r);
  box(f9, 46, 118, r);
  r += kRow;
  label(f9, 48, "反射率：", 6, r, 62);
  box(f9, 49, 70, r);
  label(f9, 52, "摩擦：", 136, r, 50);
  box(f9, 64, 188, r);
  r += kRow;
  label(f9, 54, "衝突後：", 6, r, 62);
  list(f9, 12, 70, r - 1, 180);
  label(this, 64, "(Ctrl+S) 上書き更新  (F9) プレビュー更新", rx, kWindowHeight - kRow - 4, rw);

  // Captions the window switches to later are fitted now, at the widest.
  auto fitAlso = [](QLabel* l, const QString& other) {
    // The second caption is put in only long enough for FitCaption to adapt the font to it, then
    // the first one returns. Without this, switching the text later could cut it off, since
    // nothing is fitted at that point.
    const QString first = l->text();
    l->setText(other);
    kit::FitCaption(l);
    l->setText(first);
  };
  fitAlso(lblInfo, QStringLiteral("※原点同期イベントにマップ描画イベントを指定してください。"));
  fitAlso(Label[49], QStringLiteral("■位置方位(4096)："));
  fitAlso(Label[14], QStringLiteral("■移動方向(4096)："));

  // Named members point at the array members.
  Text2 = TextR[2];
  Text3 = TextR[3];
  Text4 = TextR[4];
  Text5 = TextR[5];
  Combo1 = Combo[1];
  Combo2 = Combo[2];
  Combo3 = Combo[3];
  Combo4 = Combo[4];
  Combo5 = Combo[5];
  Combo6 = Combo[6];
  Combo7 = Combo[7];
  Combo8 = Combo[8];
  Combo9 = Combo[9];
  Combo10 = Combo[10];
  Combo11 = Combo[11];
  Combo12 = Combo[12];
  Combo13 = Combo[13];
  Combo14 = Combo[14];
  Combo15 = Combo[15];
  Combo16 = Combo[16];
  Check1 = Check[1];
  Check2 = Check[2];
  Check3 = Check[3];
  Check4 = Check[4];
  Check5 = Check[5];
  Check6 = Check[6];
  Check7 = Check[7];
  Check8 = Check[8];
  Check9 = Check[9];
  Check10 = Check[10];
  Check11 = Check[11];
  Check12 = Check[12];
  Check13 = Check[13];
  Check14 = Check[14];
  Check15 = Check[15];
  Check16 = Check[16];
  Check17 = Check[17];
  Check18 = Check[18];
  Check19 = Check[19];
  Check20 = Check[20];
  Check21 = Check[21];
  Check22 = Check[22];
  Check23 = Check[23];
  Check24 = Check[24];
  Check25 = Check[25];
  Check26 = Check[26];
  Check27 = Check[27];
  Check28 = Check[28];
  HScroll1 = HScroll[1];
  HScroll2 = HScroll[2];
  HScroll3 = HScroll[3];
  HScroll4 = HScroll[4];
  HScroll5 = HScroll[5];
  HScroll6 = HScroll[6];
  HScroll7 = HScroll[7];
  HScroll8 = HScroll[8];
  HScroll9 = HScroll[9];
  HScroll10 = HScroll[10];
  Frame1 = Frame[1];
  Frame2 = Frame[2];
  Frame4 = Frame[4];
  Frame5 = Frame[5];
  Frame6 = Frame[6];
  Frame7 = Frame[7];
  Frame8 = Frame[8];
  Frame9 = Frame[9];
  Frame11 = Frame[11];

  // Designed start state.
  for (int n : {19, 20, 41, 42, 52, 53, 54, 59, 60, 61}) Text1[size_t(n)]->setVisible(false);
  // These boxes start as Check1_Click and Combo3_Click leave them when their condition is off.
  // That matters for the checks: loading an unchecked value into an unchecked box emits no toggled
  // signal, so no handler would put a different start state right.
  for (int n : {47, 48, 50, 45, 46, 49, 64}) Text1[size_t(n)]->setEnabled(false);
  Check[2]->setEnabled(false);
  Check[11]->setEnabled(false);
  Label[23]->setVisible(false);
  Label[24]->setVisible(false);
  for (QWidget* w : {static_cast<QWidget*>(Frame[6]), static_cast<QWidget*>(Frame[8]), static_cast<QWidget*>(Frame[9]),
                     static_cast<QWidget*>(Check[26])})
    w->setVisible(false);
  // Boxes that share a place show one at a time; the pages switch them.
  for (int n : {53, 60, 54, 61}) Text1[size_t(n)]->setVisible(false);
  // Bars 7 to 10 share the places of colour bars 1, 2, 4 and 5, so they start hidden while the
  // colour rows show.
  for (int k : {7, 8, 9, 10}) HScroll[size_t(k)]->setVisible(false);
  SetColour(Shape1, Qt::black);
  SetColour(Shape2, Qt::black);

  // Handlers of the lists and check boxes. A list's Click runs when its
  // entry changes (from code too) and when the author picks the entry that
  // was already selected.
  auto onClick = [this](int k, std::function<void()> handler) {
    QComboBox* c = Combo[size_t(k)];
    connect(c, &QComboBox::currentIndexChanged, this, handler);
    connect(Combo[size_t(k)], &kit::VbComboBox::dropDown, this,
            [this, k] { popupIndex_[size_t(k)] = Combo[size_t(k)]->currentIndex(); });
    // activated fires for each pick by the user, currentIndexChanged only for a real change. If
    // the list drops down at 3 and 5 is picked, the change signal has already run the handler and
    // 5 differs from the remembered 3; if 3 is picked again, only this branch runs it. Either way
    // the handler runs once.
    connect(c, &QComboBox::activated, this, [this, k, handler](int index) {
      if (index == popupIndex_[size_t(k)]) handler();
      popupIndex_[size_t(k)] = -2;
    });
  };
  onClick(1, [this] { Combo1_Click(); });
  onClick(2, [this] { Combo2_Click(); });
  onClick(3, [this] { Combo3_Click(); });
  for (int k : {4, 6, 7, 10, 11, 12, 13})
    onClick(k, [this, k] { Combo[size_t(k)]->setToolTip(Combo[size_t(k)]->currentText()); });
  // The script list and the path list both feed box 52, so whichever was picked last decides the
  // stored number. Writing the box also refreshes its tip through Text1_Change.
  for (int k : {5, 16})
    onClick(k, [this, k] {
      Combo[size_t(k)]->setToolTip(Combo[size_t(k)]->currentText());
      Text1[52]->setText(QString::number(pickerId(Combo[size_t(k)])));
    });
  onClick(8, [this] {
    Combo[8]->setToolTip(Combo[8]->currentText());
    // Choosing a target character disables the typed direction; the first line, or no selection,
    // gives it back.
    directionBox(Combo[8]->currentIndex() <= 0);
  });
  onClick(9, [this] {
    Combo[9]->setToolTip(Combo[9]->currentText());
    if (Combo[9]->currentIndex() > 0 && pickerId(Combo[9]) == eventId_) {
      ShowMessage(Sjis("自イベントは選択できません。"), host::MB_OK | host::MB_ICONINFORMATION);
      Combo[9]->setCurrentIndex(0);
    }
  });
  connect(Check[1], &QCheckBox::toggled, this, [this] { Check1_Click(); });
  connect(Check[5], &QCheckBox::toggled, this, [this](bool on) {
    Frame[8]->setVisible(on);
    for (int w = 2; w <= 5; ++w) TextR[size_t(w)]->setVisible(on);
  });
  connect(Check[7], &QCheckBox::toggled, this, [this](bool on) { directionBox(!on); });
  Check[7]->setToolTip(QStringLiteral("初期座標に向かって移動"));
  connect(Check[26], &QCheckBox::toggled, this, [this](bool on) {
    Shape1->setVisible(on);
    Shape2->setVisible(on);
  });
}

// For a line such as "*12)abc" the bracket is at index 3, so the two characters from index 1 are
// read and give 12. Text without a bracket, or with one as its first character, gives 0, the value
// that also stands for no selection.
int32_t EventParticle::pickerId(QComboBox* c) const {
  // The ID stands between the mark character and the first ")".
  const QString t = c->currentText();
  const int close = t.indexOf(QLatin1Char(')'));
  if (close < 1) return 0;
  return IntFloor32(Val(Std(t.mid(1, close - 1))));
}

void EventParticle::MoveFuncInit(QComboBox* objCombo) {
  {
    // Adding lines selects nothing: only the ListIndex below runs the page.
    const QSignalBlocker quiet(objCombo);
    for (const auto& n : ParticleMoveMethodNames()) objCombo->addItem(Q(n));
    objCombo->setCurrentIndex(-1);
  }
  objCombo->setCurrentIndex(1);
}

void EventParticle::DrawFuncInit(QComboBox* objCombo) {
  {
    const QSignalBlocker quiet(objCombo);
    for (const auto& n : ParticleDrawMethodNames()) objCombo->addItem(Q(n));
    objCombo->setCurrentIndex(-1);
  }
  objCombo->setCurrentIndex(1);
}

// Change rules of the Text1 boxes.
void EventParticle::Text1_Change(int box) {
  // While load resets the boxes, nothing below may run, or each reset would go on to move bars and
  // redraw the gauge.
  if (bTextInit) return;
  kit::VbTextBox* b = Text1[size_t(box)];
  const QString now = b->text();
  const QString ruled = Q(ParticleChangeRule(box, Std(now)));
  if (ruled != now) {
    // setText emits textChanged at once, so the nested call does the rest of the work and this one
    // returns. It ends only because a rule leaves its own output unchanged; a rule that kept
    // altering the text would recurse without end.
    b->setText(ruled);  // runs this handler again on the accepted text
    return;
  }
  const ParticleScroll sc = ParticleScrollOfBox(box);
  // Box and bar update each other. Typing 50 moves the bar to 50, and HScroll_Change then finds
  // the same text in the box and stops there. The bar's value is held inside its range, and
  // setValue emits nothing when the value stays the same.
  if (sc.index > 0) HScroll[size_t(sc.index)]->setValue(std::clamp(IntOf(b), sc.min, sc.max));
  if (box == 52) b->setToolTip(Q(ScriptOrPathIdTip(Std(now), s_.gListLines)));
  // Boxes 10 and 11 are the direction and its range, and move the three gauge lines; box 47 is the
  // position angle and moves the dot.
  if (box == 10 || box == 11) redrawLines();
  if (box == 47) moveDot();
}

void EventParticle::HScroll_Change(int k) {
  kit::VbTextBox* b = Text1[size_t(ParticleBoxOfScroll(k))];
  const int v = HScroll[size_t(k)]->value();
  // The box is brought up to date before the swatch is coloured, because colourOf reads the boxes
  // and not the bars.
  if (b->text() != QString::number(v)) b->setText(QString::number(v));
  auto colourOf = [this](int r, int g, int bl) {
    // QColor becomes invalid when a component lies outside 0 to 255, so each one is clamped.
    auto c = [](int v) { return std::clamp(v, 0, 255); };
    return QColor(c(IntOf(Text1[size_t(r)])), c(IntOf(Text1[size_t(g)])), c(IntOf(Text1[size_t(bl)])));
  };
  // Bars 1 to 3 colour the start swatch and 4 to 6 the end swatch. Bars 7 to 10 have no swatch and
  // only update their box.
  if (k <= 3) SetColour(Shape1, colourOf(16, 17, 18));
  else if (k <= 6) SetColour(Shape2, colourOf(21, 22, 23));
}

// Box 10 is the middle direction and box 11 the spread to either side: 64 with a range of 16 puts
// the lines at 64, 80 and 48. Any resolution other than 4096 is treated as 256 steps to the
// circle. Directions that GaugeOnSixteenth accepts are drawn in a brighter shade. Only the gauge's
// fields change here; update() asks for the repaint that uses them.
void EventParticle::redrawLines() {
  const int r = s_.gAngleRes == 4096 ? 4096 : 256;
  const double a = Val(Std(Text1[10]->text()));
  const double b = Val(Std(Text1[11]->text()));
  auto end = [r](double d) {
    const GaugePoint p = GaugeLineEnd(d, r);
    return QPointF(p.x, p.y);
  };
  Frame10->angle_line.end = end(a);
  Frame10->angle_line.color = GaugeOnSixteenth(a, r) ? QColor(255, 255, 255) : QColor(192, 192, 192);
  Frame10->angle_r1.end = end(a + b);
  Frame10->angle_r2.end = end(a - b);
  const QColor range = GaugeOnSixteenth(b, r) ? QColor(192, 192, 255) : QColor(128, 128, 255);
  Frame10->angle_r1.color = range;
  Frame10->angle_r2.color = range;
  Frame10->update();
}

// The same resolution rule as in redrawLines applies to the position angle in box 47. The dot is
// moved even while it is hidden, so it is in the right place when Check1_Click shows it.
void EventParticle::moveDot() {
  const int r = s_.gAngleRes == 4096 ? 4096 : 256;
  const double p = Val(Std(Text1[47]->text()));
  const GaugePoint tl = GaugeDotTopLeft(p, r);
  Frame10->angle_pos.topLeft = QPointF(tl.x, tl.y);
  Frame10->angle_pos.fill = GaugeOnSixteenth(p, r) ? QColor(128, 255, 128) : QColor(0, 192, 0);
  Frame10->update();
}

// Keeps the direction box and its gauge line in the same state. List 8, check 7 and the move
// method all call this, and each call simply replaces the result of the one before; the three
// conditions are not combined.
void EventParticle::directionBox(bool enabled) {
  Text1[10]->setEnabled(enabled);
  Frame10->angle_line.visible = enabled;
  Frame10->update();
}

// Move method page.
void EventParticle::Combo1_Click() {
  // The page is first cleared completely and then rebuilt for the chosen method, so the result
  // does not depend on which method was shown before. A new method needs only its own case,
  // provided that each control it shows is hidden in this first part.
  for (QWidget* w : {static_cast<QWidget*>(Label[39]), static_cast<QWidget*>(Combo[4]),
                     static_cast<QWidget*>(Label[47]), static_cast<QWidget*>(Combo[6]),
                     static_cast<QWidget*>(Label[55]), static_cast<QWidget*>(Text1[52]),
                     static_cast<QWidget*>(Combo[5]), static_cast<QWidget*>(Combo[16])})
    w->setVisible(false);
  Text1[52]->setEnabled(false);
  Frame[6]->setVisible(false);
  // The sets of this group overlap in its rows, so every child is hidden and show() brings back
  // the ones that are named.
  for (QWidget* w : Frame[6]->findChildren<QWidget*>()) w->setVisible(false);
  Frame[7]->setVisible(false);

  // These are the controls that describe how particles are created. All are enabled here, and
  // method 11 disables them again. Boxes 47, 48 and 50 are left out on purpose, as they follow the
  // circular range check and not the method.
  std::vector<QWidget*> spawn;
  auto addBoxes = [&](int from, int to) {
    for (int n = from; n <= to; ++n) spawn.push_back(Text1[size_t(n)]);
  };
  addBoxes(0, 13);
  addBoxes(35, 35);
  addBoxes(40, 44);
  for (int n : {51, 62, 65, 71, 72}) addBoxes(n, n);
  for (int k : {1, 3, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24}) spawn.push_back(Check[size_t(k)]);
  for (int k : {8, 9, 10, 11, 13}) spawn.push_back(Combo[size_t(k)]);
  for (QWidget* w : spawn) w->setEnabled(true);
  Frame[4]->setVisible(true);
  Frame[11]->setVisible(true);
  Frame10->angle_line.visible = true;
  Frame10->angle_r1.visible = true;
  Frame10->angle_r2.visible = true;
  Frame10->update();
  lblInfo->clear();

  // Naming a box is not enough to show it: its group was hidden above, so the frame is made
  // visible along with the boxes and labels.
  auto show = [this](std::initializer_list<int> boxes, std::initializer_list<int> labels) {
    Frame[6]->setVisible(true);
    for (int n : boxes) Text1[size_t(n)]->setVisible(true);
    for (int n : labels) Label[size_t(n)]->setVisible(true);
  };
  const QString mapNote = QStringLiteral("※原点同期イベントにマップ描画イベントを指定してください。");
  switch (Combo[1]->currentIndex()) {
    case 3:
      lblInfo->setText(mapNote);
      // Method 3 uses the two gravity boxes of method 2 and adds the note about the map event.
      // Methods 6 and 5 share their controls in the same way. 3 and 6 are also the methods for
      // which Combo3_Click can open the collision group.
      [[fallthrough]];
    case 2:
      show({29, 30}, {33, 34});
      break;
    case 4:
      show({34, 28, 57, 58}, {38, 32, 31});
      Check[27]->setVisible(true);
      break;
    case 6:
      lblInfo->setText(mapNote);
      [[fallthrough]];
    case 5:
      show({25, 24, 27, 26, 29, 30}, {28, 30, 33, 34});
      Frame[7]->setVisible(true);
      break;
    case 7:
    case 8:
    case 9:
    case 10: {
      // The four methods share the target event list. Method 7 shows the vertical pull, 8 the
      // horizontal, 9 both, and 10 the direction and speed boxes of method 4 without its extra
      // check.
      Label[39]->setVisible(true);
      Combo[4]->setVisible(true);
      const int m = Combo[1]->currentIndex();
      if (m == 7) show({15}, {19});
      else if (m == 8) show({14}, {18});
      else if (m == 9) show({14, 15}, {18, 19});
      else show({34, 28, 57, 58}, {38, 32, 31});
      break;
    }
    case 11:
      Label[47]->setVisible(true);
      Combo[6]->setVisible(true);
      // Undoes the enabling done above: while another particle is referenced, the creation values
      // are disabled, and the repeat and scroll groups and the gauge lines are hidden.
      for (QWidget* w : spawn) w->setEnabled(false);
      Frame[4]->setVisible(false);
      Frame[11]->setVisible(false);
      Frame10->angle_line.visible = false;
      Frame10->angle_r1.visible = false;
      Frame10->angle_r2.visible = false;
      break;
    case 12:
    case 13: {
      const bool path = Combo[1]->currentIndex() == 13;
      Text1[52]->setEnabled(true);
      Text1[52]->setVisible(true);
      Label[55]->setText(path ? QStringLiteral("パスデータ　　　：　　　　　　　　 ＜選択：")
                              : QStringLiteral("スクリプトデータ：　　　　　　　　 ＜選択："));
      Label[55]->setVisible(true);
      (path ? Combo[16] : Combo[5])->setVisible(true);
      // Choosing the path method with a movement amount of zero sets it to 1.0. During load the
      // method is applied before box 12 is filled, so a stored amount, even zero, replaces this
      // default.
      if (path && Val(Std(Text1[12]->text())) == 0) Text1[12]->setText(QStringLiteral("1.0"));
      break;
    }
    default:
      break;
  }
  // The direction box follows the method that acted last.
  directionBox(Combo[1]->currentIndex() != 11);
  // The collision group depends on the method as well as on the origin event, so a change of
  // method has to evaluate it again.
  Combo3_Click();
}

// Origin pick and the map collision group.
void EventParticle::Combo3_Click() {
  const int32_t id = pickerId(Combo[3]);
  // Box 33 receives the ID of the chosen origin, which is why applyControls sets the list and
  // leaves the box alone.
  if (Text1[33]->text() != QString::number(id)) Text1[33]->setText(QString::number(id));
  Combo[3]->setToolTip(Combo[3]->currentText());
  const auto& kinds = ed_.pickers.originKind;
  // The ID indexes the table of event kinds, so it is checked first. An ID outside the table
  // leaves the collision group as it was.
  if (id < 0 || size_t(id) >= kinds.size()) return;
  const int m = Combo[1]->currentIndex();
  // Both conditions are needed: a method that follows the map, 3 or 6, and an origin that draws
  // map chips. Changing either one can open or close the group.
  const bool on = (m == 3 || m == 6) && kinds[size_t(id)] == formats::kKindMapChipDraw;
  Frame[9]->setVisible(on);
  for (int n : {45, 46, 49, 64}) Text1[size_t(n)]->setEnabled(on);
}

// Switches the shared rows, on the creation panel and the end page together, between red, green
// and blue and the dBlend and dZoom pair. The first two labels of each place are reused with other
// text; the third row exists only for colours. Values in hidden boxes are kept, so switching to
// and fro loses nothing.
void EventParticle::colourRows(bool colour) {
  Label[20]->setText(colour ? QStringLiteral("色（Ｒ）：") : QStringLiteral("dBlend："));
  Label[21]->setText(colour ? QStringLiteral("色（Ｇ）：") : QStringLiteral("dZoom："));
  Label[25]->setText(colour ? QStringLiteral("色（Ｒ）：") : QStringLiteral("dBlend："));
  Label[26]->setText(colour ? QStringLiteral("色（Ｇ）：") : QStringLiteral("dZoom："));
  for (int n : {20, 21, 25, 26}) Label[size_t(n)]->setVisible(true);
  for (int n : {22, 27}) Label[size_t(n)]->setVisible(colour);
  for (int n : {16, 17, 18, 21, 22, 23}) Text1[size_t(n)]->setVisible(colour);
  for (int k = 1; k <= 6; ++k) HScroll[size_t(k)]->setVisible(colour);
  Shape1->setVisible(colour);
  Shape2->setVisible(colour);
  for (int n : {53, 54, 60, 61}) Text1[size_t(n)]->setVisible(!colour);
  for (int k = 7; k <= 10; ++k) HScroll[size_t(k)]->setVisible(!colour);
  // The check is only ever shown here, not hidden, so that it stays within reach when a right
  // click brings the colour rows back. Combo2_Click hides it whenever the draw method changes.
  if (!colour) Check[26]->setVisible(true);
}

// Draw method page.
void EventParticle::Combo2_Click() {
  for (int n : {31, 32, 59, 63, 68, 69}) Text1[size_t(n)]->setVisible(false);
  for (int n : {46, 3, 56, 29, 68}) Label[size_t(n)]->setVisible(false);
  for (int k : {7, 14, 15}) Combo[size_t(k)]->setVisible(false);
  for (int k : {6, 8, 9, 10, 25, 20, 21, 26}) Check[size_t(k)]->setVisible(false);
  // Every method starts from the colour rows; only the 3D methods, 16 to 19, replace them further
  // down.
  colourRows(true);
  const int m = Combo[2]->currentIndex();
  if (m == 11 || m == 27) {
    Label[46]->setVisible(true);
    Text1[31]->setVisible(true);
    Text1[32]->setVisible(true);
  } else if (m >= 16 && m <= 19) {
    Label[3]->setVisible(true);
    Combo[7]->setVisible(true);
    for (int k : {6, 8, 9, 10, 25, 20, 21}) Check[size_t(k)]->setVisible(true);
    for (int n : {56, 29, 68}) Label[size_t(n)]->setVisible(true);
    Text1[59]->setVisible(true);
    Text1[63]->setVisible(true);
    colourRows(false);
    // Of the four 3D methods, only these two show the option lists 14 and 15 with their speed
    // boxes 68 and 69.
    if (m == 16 || m == 18) {
      Text1[68]->setVisible(true);
      Combo[14]->setVisible(true);
      Text1[69]->setVisible(true);
      Combo[15]->setVisible(true);
    }
  }
  // isHidden tells whether the check itself was hidden, while isVisible would be false for every
  // control until the window is shown. Load runs this handler before show(), so the difference
  // decides whether the swatches appear on opening.
  if (!Check[26]->isHidden() && Check[26]->isChecked()) {
    Shape1->setVisible(true);
    Shape2->setVisible(true);
  }
}

// With the circular range on, two radii take the place of the X and Y ranges, and the position
// angle, its step and its spread become editable. The boxes that give way keep their text, and
// readControls reads them all the same.
void EventParticle::Check1_Click() {
  const bool on = Check[1]->isChecked();
  Label[12]->setText(on ? QStringLiteral("外径：") : QStringLiteral("Ｘ範囲(+-)："));
  Label[13]->setText(on ? QStringLiteral("■内径：") : QStringLiteral("Ｙ範囲(+-)："));
  Label[13]->setStyleSheet(on ? QStringLiteral("color: rgb(128, 0, 0);") : QString());
  Text1[41]->setVisible(on);
  Text1[42]->setVisible(on);
  Text1[8]->setVisible(!on);
  Text1[9]->setVisible(!on);
  for (int n : {47, 48, 50}) Text1[size_t(n)]->setEnabled(on);
  Check[2]->setEnabled(on);
  Check[11]->setEnabled(on);
  Frame10->angle_pos.visible = on;
  Frame10->update();
}

void EventParticle::Check26_RightClick() {
  // Label 22 belongs to the blue row, so finding it hidden means that the dBlend and dZoom rows
  // are showing. Each right click therefore flips to the other set.
  colourRows(Label[22]->isHidden());
  // colourRows has just tied the swatches to the mode; here the check box decides instead, so they
  // stay visible in either mode while it is ticked.
  Shape1->setVisible(Check[26]->isChecked());
  Shape2->setVisible(Check[26]->isChecked());
}

void EventParticle::soundPick() {
  const int32_t preselect = SoundPickPreselect(Std(Text1[70]->text()));
  auto take = [this](int32_t chosen) {
    // The box is read again when the dialog closes, so the result is worked out from its text at
    // that moment, not from the text it had on opening.
    const QString t = Q(SoundPickResult(Std(Text1[70]->text()), chosen));
    if (t != Text1[70]->text()) Text1[70]->setText(t);
  };
  // The sound check dialog in sound-only mode; its public variables carry
  // the choice in and out, read once it has closed.
  auto* d = new script::SoundMusic(s_, this);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::ApplicationModal);
  // The mode and the preselected ID have to be set before load(), which is the point from which
  // the dialog may use them.
  d->SelectOnlySound = true;
  d->SelectSoundID = preselect;
  d->load();
  QPointer<EventParticle> self(this);
  // The choice is read inside the finished handler, while the dialog still exists, since it
  // deletes itself on closing. The guarded pointer covers the case that this window is gone by
  // then.
  connect(d, &script::SoundMusic::finished, this, [self, d, take] {
    if (self) take(d->SelectSoundID);
  });
  d->move(geometry().center() - d->rect().center());
  d->show();
  soundDialog = d;
}

bool EventParticle::eventFilter(QObject* watched, QEvent* e) {
  // A check box toggles on the left button only, so the right press is free for switching the
  // rows. It is consumed here and leaves the tick unchanged.
  if (watched == Check[26] && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    Check26_RightClick();
    return true;
  }
  // The form watches the whole application (key preview): only its own
  // boxes are handled here.
  const QVariant index = watched->property("index");
  const int box = index.isValid() ? index.toInt() : -1;
  // Widgets of other windows may carry an "index" property too. The range test makes the array
  // access valid, and the pointer comparison then proves that the event belongs to this window's
  // box.
  if (box >= 0 && box < kParticleBoxes && watched == Text1[size_t(box)] && isLoaded()) {
    auto* b = Text1[size_t(box)];
    switch (e->type()) {
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
          if (auto t = ParticleArrowKey(box, Std(b->text()), key == Qt::Key_Up)) b->setText(Q(*t));
          // Up and Down are consumed even when the rule offers no new value, so they have no other
          // effect in these boxes.
          return true;
        }
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove: {
        // The sound box opens its dialog instead; locked boxes drag too.
        if (box == 70) {
          // Only a left press opens the dialog. Moves and other buttons go on to the base filter,
          // so this box never starts a number drag.
          if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) break;
          soundPick();
          return true;
        }
        const kit::NumberDragRules rules{.exactlyLeft = false, .lockedBoxesDrag = true, .real = [box](const QLineEdit*) {
                                           return IsRealParticleBox(box);
                                         }};
        // The drag helper sees each press and move, and the event still continues to the base
        // filter, so placing the cursor and selecting text keep working.
        kit::DragNumberInBox(b, e, drag_, rules);
        break;
      }
      default:
        break;
    }
  }
  return kit::VbForm::eventFilter(watched, e);
}

// The order matters throughout: ed_ decodes the event first, then the boxes are reset, the lists
// filled, the methods given their first page, and only then the stored values applied. The window
// is still hidden at this stage.
void EventParticle::load() {
  // The number is remembered because gNowEventID is shared and may point elsewhere by the time the
  // window saves.
  eventId_ = s_.gNowEventID;
  ed_.Load();
  Command1->setEnabled(ed_.okEnabled);
  kit::DockFormOnScreen(this, kit::FindForm(QStringLiteral("Form8")), kit::DockSide::kBelow);

  bTextInit = true;
  for (int i = 0; i < kParticleBoxes; ++i)
    Text1[size_t(i)]->setText(IsRealParticleBox(i) ? QStringLiteral("0.0") : QStringLiteral("0"));
  bTextInit = false;

  const ParticlePickers& pk = ed_.pickers;
  auto fill = [this](int k, const std::vector<std::string>& lines) {
    QComboBox* c = Combo[size_t(k)];
    const QSignalBlocker quiet(c);
    c->clear();
    for (const auto& l : lines) c->addItem(Q(l));
    c->setCurrentIndex(0);
  };
  fill(3, pk.origin);
  fill(4, pk.gather);
  fill(5, pk.script);
  fill(6, pk.particle);
  fill(7, pk.chars);
  fill(8, pk.chars);
  fill(9, pk.particle);
  fill(10, pk.particle);
  fill(11, pk.particle);
  fill(12, {ParticleHitActionNames()[0]});
  fill(13, pk.particle);
  fill(16, pk.path);
  {
    // The screen rectangle first; a stored emitter's own range follows with
    // the other controls.
    const ParticleControls screen = DefaultParticleControls(s_.gEventTrailer);
    for (int w = 2; w <= 5; ++w) TextR[size_t(w)]->setText(Q(screen.rect[size_t(w)]));
  }

  // Selecting the first method runs Combo1_Click and, through it, Combo3_Click, which reads list 3
  // and the origin kinds. The origin list has to be filled by now.
  MoveFuncInit(Combo[1]);
  DrawFuncInit(Combo[2]);
  {
    const QSignalBlocker quiet(Combo[12]);
    // The first hit action went in with the other lists; the rest must follow before
    // applyControls, where an index beyond the line count falls back to 0.
    for (size_t i = 1; i < ParticleHitActionNames().size(); ++i) Combo[12]->addItem(Q(ParticleHitActionNames()[i]));
  }
  fill(14, ParticleBlendWaveNames());
  fill(15, ParticleZoomWaveNames());

  if (s_.gAngleRes == 4096) {
    Label[49]->setText(QStringLiteral("■位置方位(4096)："));
    Label[14]->setText(QStringLiteral("■移動方向(4096)："));
    Text1[47]->setToolTip(QStringLiteral("発生させる位置の方位、上=0,右=1024,下=2048,左=3072の4096段階で指定"));
    Text1[50]->setToolTip(QStringLiteral("位置方位のランダム範囲(0～2048)"));
    Text1[10]->setToolTip(QStringLiteral("生成後の移動方向、上=0,右=1024,下=2048,左=3072の4096段階で指定"));
    Text1[11]->setToolTip(QStringLiteral("移動方向のランダム範囲(0～2048)"));
  } else {
    Text1[47]->setToolTip(QStringLiteral("発生させる位置の方位、上=0,右=64,下=128,左=192の256段階で指定"));
    Text1[50]->setToolTip(QStringLiteral("位置方位のランダム範囲(0～128)"));
    Text1[10]->setToolTip(QStringLiteral("生成後の移動方向、上=0,右=64,下=128,左=192の256段階で指定"));
    Text1[11]->setToolTip(QStringLiteral("移動方向のランダム範囲(0～128)"));
  }
  applyControls();
  // The gauge shows the loaded angles even where no box changed.
  redrawLines();
  moveDot();
}

// The editor's decoded controls into the widgets, in the order in which the
// stored methods, boxes and picks run their handlers.
void EventParticle::applyControls() {
  const ParticleControls& c = ed_.controls;
  const ParticlePickers& pk = ed_.pickers;
  // Unchanged text is not written again, so a box whose list or bar has already set it does not
  // run its handler a second time.
  auto text = [this, &c](int n) {
    const QString t = Q(c.text1[size_t(n)]);
    if (Text1[size_t(n)]->text() != t) Text1[size_t(n)]->setText(t);
  };
  auto texts = [&](std::initializer_list<int> boxes) {
    for (int n : boxes) text(n);
  };
  auto scroll = [this, &c](int k) { HScroll[size_t(k)]->setValue(c.hscroll[size_t(k)]); };
  auto check = [this, &c](std::initializer_list<int> ks) {
    for (int k : ks) Check[size_t(k)]->setChecked(c.check[size_t(k)]);
  };
  auto pick = [this](int k, const std::vector<int32_t>& map, int32_t id) {
    const int line = id > 0 && size_t(id) < map.size() ? map[size_t(id)] : 0;
    Combo[size_t(k)]->setCurrentIndex(line);
  };
  auto line = [this](int k, int32_t v) {
    Combo[size_t(k)]->setCurrentIndex(v >= 0 && v < Combo[size_t(k)]->count() ? v : 0);
  };
  Option1[size_t(std::clamp(c.option1, 0, 3))]->setChecked(true);
  texts({0, 1, 2, 3, 4, 5});
  // The methods come early because their handlers rebuild the page and may write to boxes, as the
  // path method does with box 12. The texts that follow then have the last word.
  line(1, c.combo1);
  line(2, c.combo2);
  texts({6, 7, 8, 9, 10, 11, 12, 51, 13, 14, 15});
  // Moving a colour bar fills its box and paints the swatch through HScroll_Change, so boxes 16 to
  // 18 and 21 to 23 are not listed among the texts here. The final loop still compares them with
  // the decoded values.
  for (int k : {1, 2, 3}) scroll(k);
  texts({19, 20});
  for (int k : {4, 5, 6}) scroll(k);
  check({26});
  texts({24, 25, 26, 27, 28, 29, 30, 31, 32});
  pick(3, pk.originPos, IntFloor32(Val(c.text1[33])));
  text(34);
  pick(4, pk.gatherPos, c.gather);
  texts({36, 37, 38, 39, 55, 56});
  pick(7, pk.charPos, c.drawChar);
  pick(8, pk.charPos, c.targetChar);
  texts({41, 42, 43, 45, 46, 47, 48, 49, 64, 50});
  pick(6, pk.particlePos, c.refParticle);
  const int32_t sp = IntFloor32(Val(c.text1[52]));
  pick(5, pk.scriptPos, sp);
  pick(16, pk.pathPos, sp);
  check({1, 2, 3, 14});
  line(12, c.combo12);
  check({28, 11, 12, 5});
  for (int w = 2; w <= 5; ++w) TextR[size_t(w)]->setText(Q(c.rect[size_t(w)]));
  check({6, 25, 20});
  text(59);
  // Check 7 follows list 8, so when it is ticked it decides last about the direction box. When it
  // is not ticked, no signal is sent and the result of the list stands.
  check({7, 8});
  scroll(7);
  scroll(8);
  text(63);
  Option2[size_t(std::clamp(c.option2, 0, 1))]->setChecked(true);
  Option3[size_t(std::clamp(c.option3, 0, 2))]->setChecked(true);
  check({10, 9, 13});
  texts({44, 57, 58});
  check({27});
  pick(9, pk.particlePos, c.spawnWith);
  text(35);
  check({15, 16});
  pick(10, pk.particlePos, c.spawnEnd);
  text(40);
  check({17, 18});
  pick(11, pk.particlePos, c.spawnHit);
  text(62);
  check({22, 19});
  pick(13, pk.particlePos, c.spawnActive);
  text(65);
  check({23, 24});
  Option4[size_t(std::clamp(c.option4, 0, 3))]->setChecked(true);
  check({21});
  scroll(9);
  scroll(10);
  check({4});
  texts({66, 67});
  line(14, c.combo14);
  text(68);
  line(15, c.combo15);
  texts({69, 70, 71, 72});
  // Every other box (none in a block the editor made) as decoded.
  for (int n = 0; n < kParticleBoxes; ++n)
    if (n != 33 && n != 52) text(n);
}

// The widgets back into the editor's controls.
void EventParticle::readControls() {
  ParticleControls& c = ed_.controls;
  // Every box is read, hidden or disabled ones included, so the values of methods that are not
  // showing survive a save.
  for (int n = 0; n < kParticleBoxes; ++n) c.text1[size_t(n)] = Std(Text1[size_t(n)]->text());
  for (int w = 2; w <= 5; ++w) c.rect[size_t(w)] = Std(TextR[size_t(w)]->text());
  for (int k = 1; k <= 10; ++k) c.hscroll[size_t(k)] = HScroll[size_t(k)]->value();
  for (int k = 1; k <= 28; ++k) c.check[size_t(k)] = Check[size_t(k)]->isChecked();
  auto line = [this](int k) { return std::max(0, Combo[size_t(k)]->currentIndex()); };
  c.combo1 = line(1);
  c.combo2 = line(2);
  c.combo12 = line(12);
  c.combo14 = line(14);
  c.combo15 = line(15);
  c.gather = pickerId(Combo[4]);
  c.refParticle = pickerId(Combo[6]);
  c.drawChar = pickerId(Combo[7]);
  c.targetChar = pickerId(Combo[8]);
  c.spawnWith = pickerId(Combo[9]);
  c.spawnEnd = pickerId(Combo[10]);
  c.spawnHit = pickerId(Combo[11]);
  c.spawnActive = pickerId(Combo[13]);
  auto checked = [](const auto& group) {
    for (size_t i = 0; i < group.size(); ++i)
      if (group[i]->isChecked()) return int32_t(i);
    return int32_t(-1);
  };
  // The state is passed on as -1 when no button is checked, while the other three sets fall back
  // to their first choice.
  c.option1 = checked(Option1);
  c.option2 = std::max(0, checked(Option2));
  c.option3 = std::max(0, checked(Option3));
  c.option4 = std::max(0, checked(Option4));
}

bool EventParticle::saveParticleData() {
  // The window edits the event it was opened on.
  const int32_t now = s_.gNowEventID;
  // The shared number is switched only for the length of the save and put back whether or not it
  // succeeded, so the rest of the editor keeps its own selection.
  s_.gNowEventID = eventId_;
  readControls();
  const bool ok = ed_.saveParticleData();
  s_.gNowEventID = now;
  return ok;
}

bool EventParticle::formKeyDown(int keyCode, int shift) {
  // Ctrl+S, F1 and F9 need the current widget values in ed_.controls before ed_ handles the key,
  // and the event number is switched as it is for a save. The return value is false for every key,
  // these included.
  if ((keyCode == kit::kKeyS && (shift & kit::kCtrlMask)) || keyCode == kit::kKeyF1 || keyCode == kit::kKeyF9) {
    const int32_t now = s_.gNowEventID;
    s_.gNowEventID = eventId_;
    readControls();
    ed_.KeyDown(keyCode, shift);
    s_.gNowEventID = now;
  }
  return false;
}

void EventParticle::Command1_Click() {
  // A disabled button sends no clicked signal, so this test matters for calls made directly from
  // code. The button is off when ed_.okEnabled was false at load.
  if (!Command1->isEnabled()) return;
  saveParticleData();
  closeByCode();
}

// The range is tested because the event list may have become shorter while the window was open.
void EventParticle::unloaded(bool) {
  // The event's list line follows what was committed.
  if (eventId_ >= 0 && eventId_ < s_.EventCount()) UpdateEventListLine(eventId_);
}

// load() comes before show(), so the window appears with its values in place. It deletes itself
// when closed, so the returned pointer is valid only until then and must not be deleted by the
// caller.
EventParticle* OpenEventParticle(QWidget* owner) {
  // Built afresh at every opening; modal over the editor.
  auto* w = new EventParticle(State(), owner ? owner->window() : nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowModality(Qt::ApplicationModal);
  w->load();
  w->show();
  return w;
}

// Assigning by name replaces an existing entry, so registering twice leaves a single opener.
void RegisterParticleWindow() {
  kit::WindowOpeners()["EventParticle"] = [](QWidget* owner) -> kit::VbForm* { return OpenEventParticle(owner); };
}

namespace {
// The comma expression runs the registration while globals are being initialised, before main.
// WindowOpeners() therefore has to be usable at that early stage, whichever object file is
// initialised first.
const bool kRegistered = (RegisterParticleWindow(), true);
}  // namespace

}  // namespace editor::particle

// Named so the editor's link can ask for this object (and its registration).
extern "C" void velk_register_particle_window() { editor::particle::RegisterParticleWindow(); }
