/*
 * Builds and runs one window class for two layouts, chosen by kind_: 12 gives the map layout,
 * other kinds the character layout. The constructor only creates the controls; load() then fills
 * w_ from the editor state and fromModel() copies it to the controls. While the user edits, the
 * controls hold the current values, so handlers that need the model call toModel() first. OK runs
 * toModel(), commits w_ and closes the window. The text rules and the block format live in the
 * paint_logic functions; this code applies their results to the widgets.
 */
#include "editor/drawevents/paint_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/form_layout.h"
#include "editor/kit/services.h"
#include "editor/drawevents/char_codes.h"
#include "editor/shell/editor_state.h"
#include "host/core/sjis.h"

namespace editor::drawevents {
namespace {

// Captions and list items are held in Shift-JIS and must pass through here before Qt shows them.
// Box texts skip this step and go through Plain and fromStdString instead.
QString FromSjis(const std::string& s) { return QString::fromStdString(host::SjisToUtf8(s)); }
std::string Plain(const QString& s) { return s.toStdString(); }

kit::VbTextBox* NumberBox(QWidget* parent, const QString& name, int limit) {
  auto* b = new kit::VbTextBox(parent);
  b->setObjectName(name);
  b->setTypingLimit(limit);
  return b;
}

// A number box in the n-th blank of its caption ("dZoom：       %"). In the
// proportional face the blank is narrower than a box of three digits; the
// fixed-pitch face gives each half-width space half an em. The box leaves
// two pixels to the glyphs on either side, so "：" and "%" stay whole.
void PlaceInCaption(QLineEdit* box, QLabel* caption, int blank) {
  // The font must be set first, because the caption's size and the width of its blank are both
  // measured in it.
  caption->setFont(kit::FormFont(QStringLiteral("ＭＳ ゴシック"), 9));
  kit::FitCaption(caption);
  kit::PlaceInBlank(box, caption, blank, kit::CaptionBlank(caption, blank).width() - 4, 20);
}

// A stand-by box is a disabled blank shown in place of a hidden one. It gets no handlers and
// toModel() does not read it, so nothing in it is stored.
QLineEdit* StandBy(QWidget* parent, const QString& name) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  b->setEnabled(false);
  return b;
}

}  // namespace

// The CharPaint constructor reads this value once into kind_. A later change affects only windows
// constructed after it.
int16_t CharPaint::gnCharPaintFuncID = 11;

// kind_ has to be set before build() runs, since build() picks the layout from it. The controls
// show no event until load() is called.
PaintForm::PaintForm(const QString& name, int32_t kind, QWidget* parent) : VbForm(name, parent), kind_(kind) {
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setKeyPreview(true);
  build();
}

CharPaint::CharPaint(QWidget* parent) : PaintForm(QStringLiteral("CharPaint"), gnCharPaintFuncID, parent) {}
MapChipPaint::MapChipPaint(QWidget* parent) : PaintForm(QStringLiteral("MapChipPaint"), 12, parent) {}

// Creates every control at a fixed pixel position and connects the handlers last, so that no
// handler can run while a control it uses is still null. Members that belong to the other layout,
// such as Option2 in the character window, stay null.
void PaintForm::build() {
  const bool map = kind_ == 12;
  const int xyLimit = map ? 5 : 9;
  // A fixed window of 11175 x 4005 twips in three columns parted by etched
  // lines; every control at its place in pixels.
  setFixedSize(745, 267);
  auto at = [](QWidget* w, int x, int y, int wd, int h) { w->setGeometry(x, y, wd, h); };
  auto text = [&at](QWidget* parent, const QString& caption, int x, int y, int wd) {
    auto* l = new QLabel(caption, parent);
    at(l, x, y, wd, 20);
    return l;
  };
  // Each column keeps four pixels from the etched lines, so no box's border
  // runs into a line.
  constexpr int kLeftW = 290, kMidX = 306, kMidW = 240, kRightX = 556, kRightW = 183;
  constexpr int kLeftEnd = 6 + kLeftW;
  // The lines stand at x 300 and 550 and are two pixels wide. The left column ends at 296 and the
  // middle one runs from 306 to 546, which leaves the four pixels on both sides.
  for (int x : {kMidX - 6, kRightX - 6}) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    at(line, x, 4, 2, 259);
  }

  // Left column: status, position, offsets, layer or map, action, pickers.
  auto* status = new QGroupBox(QStringLiteral("初期状態フラグ"), this);
  at(status, 6, 2, kLeftW, 40);
  const char* captions[4] = {map ? "velkIS_DEAD" : "DEAD", map ? "velkIS_DATA" : "DATA", "SLEEP", "ACTIVE"};
  const int statusX[4] = {10, 10, 10, 130};
  // Options 0 and 1 are created but hidden. They let a stored status without a visible button be
  // held and written back by toModel() instead of being lost.
  for (int k = 0; k < 4; ++k) {
    Option1[size_t(k)] = new QRadioButton(QString::fromUtf8(captions[k]), status);
    Option1[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
    Option1[size_t(k)]->setVisible(k >= 2);
    at(Option1[size_t(k)], statusX[k], 16, 110, 20);
  }
  // In the map window the four coordinate boxes take 5 as limit and the map ID 4. In the character
  // window the coordinates take 9 and the layer number 5. Script and path boxes take 5 in both.
  for (int k = 0; k < kPaintText1Count; ++k) {
    const int limit = k == kPaintX || k == kPaintY || k == kPaintOffsetX || k == kPaintOffsetY ? xyLimit
                      : (k == kPaintLayerOrMap && map) ? 4 : 5;
    Text1[size_t(k)] = NumberBox(this, QStringLiteral("Text1_%1").arg(k), limit);
  }
  Text1[kPaintOffsetX]->setToolTip(QStringLiteral("描画時のオフセット位置X"));
  Text1[kPaintOffsetY]->setToolTip(QStringLiteral("描画時のオフセット位置Y"));
  text(this, QStringLiteral("X座標："), 6, 48, 54);
  at(Text1[kPaintX], 62, 48, 56, 20);
  text(this, QStringLiteral("描画オフセット  X："), 126, 48, 116);
  at(Text1[kPaintOffsetX], 244, 48, kLeftEnd - 244, 20);
  text(this, QStringLiteral("Y座標："), 6, 72, 54);
  at(Text1[kPaintY], 62, 72, 56, 20);
  text(this, QStringLiteral("描画オフセット  Y："), 126, 72, 116);
  at(Text1[kPaintOffsetY], 244, 72, kLeftEnd - 244, 20);
  Combo1 = new kit::VbComboBox(this);
  Combo1->setObjectName(QStringLiteral("Combo1"));
  // y is the top of the next row, and the two layouts use it up differently. The map ID row takes
  // 24 pixels and the layer row 48, so the action row starts at 120 or 144 and the script row at
  // 144 or 168.
  int y = 96;
  if (map) {
    text(this, QStringLiteral("マップID："), 6, y, 54);
    at(Text1[kPaintLayerOrMap], 62, y, 56, 20);
    at(Combo1, 126, y - 1, kLeftEnd - 126, 22);
    y += 24;
  } else {
    Combo1->hide();
    auto* layer = text(this, QStringLiteral("描画対象レイヤーNo．"), 6, y, 116);
    layer->resize(116, 26);
    QFont f = Text1[kPaintLayerOrMap]->font();
    f.setBold(true);
    f.setPointSize(12);
    Text1[kPaintLayerOrMap]->setFont(f);
    Text1[kPaintLayerOrMap]->setAlignment(Qt::AlignCenter);
    at(Text1[kPaintLayerOrMap], 124, y, 50, 26);
    auto* note = new QLabel(QStringLiteral("※この描画イベントが描画を担当する、任意のレイヤー番号を指定してください。"), this);
    note->setWordWrap(true);
    at(note, 180, y - 4, kLeftEnd - 180, 48);
    y += 48;
  }
  Combo2 = new kit::VbComboBox(this);
  Combo2->setObjectName(QStringLiteral("Combo2"));
  text(this, QStringLiteral("動作方法："), 6, y, 100);
  at(Combo2, 110, y - 1, kLeftEnd - 110, 22);
  y += 24;
  Combo3 = new kit::VbComboBox(this);
  Combo3->setObjectName(QStringLiteral("Combo3"));
  Combo11 = new kit::VbComboBox(this);
  Combo11->setObjectName(QStringLiteral("Combo11"));
  // The member that serves as stand-by depends on the layout. In the map window Text2 and Text4
  // lie under the zoom and blend boxes, so script and path use Text12 and Text13 there.
  // showAction() must make the same choice.
  QLineEdit* scriptStandBy = StandBy(this, map ? QStringLiteral("Text12") : QStringLiteral("Text2"));
  QLineEdit* pathStandBy = StandBy(this, map ? QStringLiteral("Text13") : QStringLiteral("Text4"));
  if (map) {
    Text12 = scriptStandBy;
    Text13 = pathStandBy;
  } else {
    Text2 = scriptStandBy;
    Text4 = pathStandBy;
  }
  // Under each ID box lies its stand-by box, shown while the ID box is hidden.
  // The picker shows its first entry "□0)指定無し" whole at the face in use:
  // it takes that width from the column's right edge, "＜選択：" stands just
  // before it and the ID box gives up what it must.
  auto idRow = [&](const QString& label, QLineEdit* box, QLineEdit* standBy, QComboBox* picker) {
    text(this, label, 6, y, 104);
    QStyleOptionComboBox opt;
    opt.initFrom(picker);
    const QFontMetrics pfm(picker->font());
    const QSize content(pfm.horizontalAdvance(QStringLiteral("□0)指定無し")) + 2, pfm.height());
    const int pickerW =
        std::max(78, picker->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, picker).width());
    const int right = kLeftEnd;
    at(picker, right - pickerW, y - 1, pickerW, 22);
    QLabel* choose = text(this, QStringLiteral("＜選択："), 0, y, 50);
    const int chooseW = std::min(50, QFontMetrics(choose->font()).horizontalAdvance(choose->text()) + 2);
    // The full-width "＜" and "：" carry their own space on either side.
    at(choose, picker->x() - chooseW, y, chooseW, 20);
    // With the narrowest picker of 78 pixels and a 50-pixel label, the picker starts at 218 and
    // the label at 168, which leaves 168 - 2 - 110 = 56, the full box. A picker of 100 pixels
    // leaves 34, which is raised to 36.
    const int boxW = std::clamp(choose->x() - 2 - 110, 36, 56);
    at(box, 110, y, boxW, 20);
    at(standBy, 110, y, boxW, 20);
    standBy->lower();
    y += 24;
  };
  idRow(QStringLiteral("スクリプトデータ："), Text1[kPaintScript], scriptStandBy, Combo3);
  idRow(QStringLiteral("パスデータ："), Text1[kPaintPath], pathStandBy, Combo11);

  // Middle column.
  Check2 = new QCheckBox(QStringLiteral("縮小時滑らかに描画"), this);
  Check2->setObjectName(QStringLiteral("Check2"));
  Check3 = new QCheckBox(QStringLiteral("拡大時滑らかに描画"), this);
  Check3->setObjectName(QStringLiteral("Check3"));
  FilterFrame = new QGroupBox(QStringLiteral("3D描画時のフィルタ設定"), this);
  FilterFrame->setObjectName(QStringLiteral("FilterFrame"));
  // With the frame as parent, the positions below are relative to it, and show3D() hides or shows
  // both boxes by switching the frame alone.
  Check2->setParent(FilterFrame);
  Check3->setParent(FilterFrame);
  at(Check2, 8, 16, 170, 20);
  at(Check3, 8, 36, 170, 20);
  Check4 = new QCheckBox(QStringLiteral("3D描画の奥行き処理"), this);
  Check4->setObjectName(QStringLiteral("Check4"));
  Text3 = NumberBox(this, QStringLiteral("Text3"), 3);
  Text9 = NumberBox(this, QStringLiteral("Text9"), 3);
  Label16 = new QLabel(QStringLiteral("※3D描画を指定する時は、描画対象マップのビットマップにテクスチャー(3DT)を必ず指定してください。"), this);
  Label16->setObjectName(QStringLiteral("Label16"));
  Label16->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  Label16->setWordWrap(true);
  auto* centre = new QGroupBox(QStringLiteral("中心位置"), this);
  Text10 = NumberBox(centre, QStringLiteral("Text10"), 4);
  Text11 = NumberBox(centre, QStringLiteral("Text11"), 4);
  Command2 = new QPushButton(QStringLiteral("画面中央"), centre);
  Command2->setObjectName(QStringLiteral("Command2"));
  text(centre, QStringLiteral("X"), 10, 18, 14);
  at(Text10, 26, 18, 60, 20);
  text(centre, QStringLiteral("Y"), 100, 18, 14);
  at(Text11, 116, 18, 60, 20);
  at(Command2, 8, 44, kMidW - 16, 24);
  if (map) {
    Option2 = {};
    at(Label16, kMidX, 2, kMidW, 34);
    auto* methods = new QGroupBox(QStringLiteral("描画方法"), this);
    at(methods, kMidX, 38, kMidW, 118);
    const auto& names = MapDrawMethodNames();
    // Methods 2, 3 and 9 get hidden buttons rather than none. An event stored with one of them
    // still has a button to check, and OK writes the same method back unless the user picks
    // another.
    for (int k = 0; k < 10; ++k) {
      Option2[size_t(k)] = new QRadioButton(FromSjis(names[size_t(k)]), methods);
      Option2[size_t(k)]->setObjectName(QStringLiteral("Option2_%1").arg(k));
      Option2[size_t(k)]->setVisible(k != 2 && k != 3 && k != 9);
    }
    // Two columns; the hidden methods lie under "Half-A", "(3D)Zoom+SpBlend"
    // and between "描画しない" and "Half-B".
    const int left[] = {0, 1, 7, 4, 5}, right[] = {6, 8};
    for (int r = 0; r < 5; ++r) at(Option2[size_t(left[r])], 8, 16 + 20 * r, 150, 20);
    for (int r = 0; r < 2; ++r) at(Option2[size_t(right[r])], 160, 16 + 20 * r, 80, 20);
    at(Option2[2], 8, 16 + 20 * 2, 150, 20);
    at(Option2[3], 8, 16 + 20 * 3, 150, 20);
    at(Option2[9], 160, 26, 80, 20);
    Text4 = StandBy(this, QStringLiteral("Text4"));
    Text2 = StandBy(this, QStringLiteral("Text2"));
    QLabel* blendZoom = text(this, QStringLiteral("dBlend：       %   dZoom：       %"), kMidX, 160, kMidW);
    // Blank 0 follows "dBlend：", blank 1 lies between "%" and "dZoom", blank 2
    // follows "dZoom：".
    for (auto [box, standBy, blank] : {std::tuple<QLineEdit*, QLineEdit*, int>{Text9, Text4, 0},
                                       std::tuple<QLineEdit*, QLineEdit*, int>{Text3, Text2, 2}}) {
      PlaceInCaption(box, blendZoom, blank);
      // The stand-by takes its geometry after PlaceInCaption has fixed the box, so the two
      // coincide and show3D() can swap them without moving anything.
      standBy->setGeometry(box->geometry());
      standBy->lower();
    }
    at(centre, kMidX, 184, kMidW, 76);
    at(FilterFrame, kRightX, 180, kRightW, 60);
    Check4->hide();
  } else {
    // The blend box is hidden but still exists, because fromModel() and toModel() access Text9 for
    // both layouts.
    Text9->hide();
    Label16->hide();
    at(FilterFrame, kMidX, 2, kMidW, 60);
    at(Check4, kMidX, 66, kMidW, 20);
    QLabel* zoom = text(this, QStringLiteral("dZoom：       %"), kMidX, 90, kMidW);
    PlaceInCaption(Text3, zoom, 0);
    at(centre, kMidX, 116, kMidW, 76);
  }

  // Right column: OK, the drawing range.
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setDefault(true);
  at(Command1, kRightX + kRightW - 90, 4, 90, 26);
  Check1 = new QCheckBox(QStringLiteral("スクリーン上の描画範囲を指定"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  at(Check1, kRightX, 36, kRightW, 20);
  RangeFrame = new QGroupBox(QStringLiteral("描画範囲"), this);
  RangeFrame->setObjectName(QStringLiteral("RangeFrame"));
  at(RangeFrame, kRightX, 58, kRightW, 16 + 4 * 24);
  Text5 = NumberBox(RangeFrame, QStringLiteral("Text5"), 4);
  Text6 = NumberBox(RangeFrame, QStringLiteral("Text6"), 4);
  Text7 = NumberBox(RangeFrame, QStringLiteral("Text7"), 4);
  Text8 = NumberBox(RangeFrame, QStringLiteral("Text8"), 4);
  const char* rangeLabels[4] = {"スクリーン左（X1）：", "スクリーン上（Y1）：", "スクリーン右（X2）：", "スクリーン下（Y2）："};
  // This order ties the labels to the model: Text5 is left, Text6 top, Text7 right and Text8
  // bottom. The centre calculation pairs 5 with 7 and 6 with 8.
  kit::VbTextBox* rangeBoxes[4] = {Text5, Text6, Text7, Text8};
  for (int k = 0; k < 4; ++k) {
    text(RangeFrame, QString::fromUtf8(rangeLabels[k]), 6, 16 + 24 * k, 130);
    at(rangeBoxes[k], 136, 16 + 24 * k, 42, 20);
  }

  // Handlers.
  std::vector<QLineEdit*> boxes(Text1.begin(), Text1.end());
  for (QLineEdit* b : {static_cast<QLineEdit*>(Text3), static_cast<QLineEdit*>(Text9), static_cast<QLineEdit*>(Text5),
                       static_cast<QLineEdit*>(Text6), static_cast<QLineEdit*>(Text7), static_cast<QLineEdit*>(Text8),
                       static_cast<QLineEdit*>(Text10), static_cast<QLineEdit*>(Text11)})
    boxes.push_back(b);
  for (QLineEdit* b : boxes) {
    connect(b, &QLineEdit::textChanged, this, [this, b] { boxChanged(b); });
    // The cast holds because every box in this list was made by NumberBox. The stand-by boxes are
    // plain QLineEdits and must not be added to it.
    auto* vb = static_cast<kit::VbTextBox*>(b);
    connect(vb, &kit::VbTextBox::gotFocus, this, [b] { kit::SelectAllText(b); });
    connect(vb, &kit::VbTextBox::lostFocus, this, [this, b] { boxLostFocus(b); });
    b->installEventFilter(this);
  }
  // toggled fires only when the state changes, so code that sets Check1 to the value it already
  // has must set the frame's visibility itself, as fromModel() does.
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) { RangeFrame->setVisible(on); });
  connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { showAction(); });
  connect(Combo3, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Filling the list in fromModel() changes the index too. Without this guard toModel() would
    // copy half-filled controls over the model that is being shown.
    if (applying_) return;
    // The controls are copied first, so an entry without an ID leaves the model with the text now
    // in the box, and writing it back below changes nothing.
    toModel();
    w_.ChooseScript(i);
    Combo3->setToolTip(Combo3->currentText());
    Text1[kPaintScript]->setText(QString::fromStdString(w_.c.text1[kPaintScript]));
  });
  connect(Combo11, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (applying_) return;
    // As for the script picker, the model needs the current box texts before ChoosePath changes
    // the path among them.
    toModel();
    w_.ChoosePath(i);
    Combo11->setToolTip(Combo11->currentText());
    Text1[kPaintPath]->setText(QString::fromStdString(w_.c.text1[kPaintPath]));
  });
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Clearing the list reports index -1, which is no map. The position itself is the map ID. The
    // stored block takes its ID from the box, so this text and not the picker's position decides
    // what is saved.
    if (applying_ || i < 0) return;
    Text1[kPaintLayerOrMap]->setText(QString::number(i));
  });
  // toggled fires both for the button going off and for the one coming on. show3D() looks through
  // the buttons anew on each call, so the last call leaves the right controls showing. In the
  // character window the pointers are null and are skipped.
  for (QRadioButton* o : Option2)
    if (o) connect(o, &QRadioButton::toggled, this, [this] { show3D(); });
  connect(Command1, &QPushButton::clicked, this, &PaintForm::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &PaintForm::Command2_Click);
  // This matches Check1, which starts unchecked and has sent no signal yet.
  RangeFrame->setVisible(false);
}

// Finds a box's rule group by comparing pointers. index is meaningful for kText1 and is 0
// otherwise. The final return stands for Text10 and Text11, so a newly connected box needs its own
// test above it or it gets the centre rule.
PaintBox PaintForm::boxKind(QLineEdit* box, int* index) const {
  *index = 0;
  for (int k = 0; k < kPaintText1Count; ++k)
    if (box == Text1[size_t(k)]) {
      *index = k;
      return PaintBox::kText1;
    }
  if (box == Text3) return PaintBox::kZoom;
  if (box == Text9) return PaintBox::kBlend;
  if (box == Text5 || box == Text6) return PaintBox::kRangeLeftTop;
  if (box == Text7 || box == Text8) return PaintBox::kRangeRightBottom;
  return PaintBox::kCentre;
}

// Applies the typing rule after every change, whether typed or set by code. setText calls this
// handler again from within, and that ends only because the rule gives back its own result
// unchanged; a new rule must do the same. The inner call also sets the colour, so the outer one
// returns at once.
void PaintForm::boxChanged(QLineEdit* box) {
  int index = 0;
  const PaintBox kind = boxKind(box, &index);
  const std::string now = Plain(box->text());
  const std::string want = PaintChangeRule(kind, index, now);
  if (want != now) {
    box->setText(QString::fromStdString(want));  // runs this rule again
    return;
  }
  // Only zoom and blend are coloured: "0" turns red and "100" turns black again.
  if (kind == PaintBox::kZoom || kind == PaintBox::kBlend)
    box->setStyleSheet(PaintBoxIsRed(now) ? QStringLiteral("color: rgb(255, 0, 0)") : QStringLiteral("color: rgb(0, 0, 0)"));
}

void PaintForm::boxLostFocus(QLineEdit* box) {
  int index = 0;
  const PaintBox kind = boxKind(box, &index);
  const std::string want = PaintLostFocusRule(kind, index, Plain(box->text()));
  // The text is set only if the rule altered it. Setting it sends textChanged, so the result also
  // passes the typing rule in boxChanged().
  if (want != Plain(box->text())) box->setText(QString::fromStdString(want));
}

// The drag helper sees the event first and keeps its progress in drag_, which all the boxes share.
// The event then goes on to the base class in either case.
bool PaintForm::eventFilter(QObject* watched, QEvent* e) {
  kit::DragNumberInBox(kit::OwnLineEdit(this, watched), e, drag_);
  return VbForm::eventFilter(watched, e);
}

// Shows the script and path controls that the chosen action uses. For action 0 the path box and
// its picker are on, while script actions 1 and 3 turn on both pairs. A hidden ID box keeps its
// text, and toModel() still reads it, so switching the action does not clear the stored ID.
void PaintForm::showAction() {
  const ActionControls a = ActionRule(Combo2->currentIndex());
  QLineEdit* scriptStandBy = kind_ == 12 ? Text12 : Text2;
  QLineEdit* pathStandBy = kind_ == 12 ? Text13 : Text4;
  Text1[kPaintScript]->setVisible(a.scriptBox);
  scriptStandBy->setVisible(!a.scriptBox);
  Combo3->setEnabled(a.scriptPicker);
  Text1[kPaintPath]->setVisible(a.pathBox);
  pathStandBy->setVisible(!a.pathBox);
  Combo11->setEnabled(a.pathPicker);
}

void PaintForm::show3D() {
  // Other kinds have no Option2 buttons, and the loop below would dereference null pointers.
  if (kind_ != 12) return;
  int method = 0;
  for (int k = 0; k < 10; ++k)
    if (Option2[size_t(k)]->isChecked()) method = k;
  const bool on = Shows3DControls(method);
  Label16->setVisible(on);
  Text9->setVisible(on);
  Text3->setVisible(on);
  FilterFrame->setVisible(on);
  // Text4 and Text2 are the stand-bys of blend and zoom here, so they show exactly when those
  // boxes are hidden.
  Text4->setVisible(!on);
  Text2->setVisible(!on);
}

// Copies the model to the controls. The lists must be filled before their positions are set, since
// clear() drops the selection and the first added item becomes the current one. applying_ covers
// just this part, where the picker handlers would otherwise write back into w_.
void PaintForm::fromModel() {
  const PaintControls& c = w_.c;
  applying_ = true;
  auto fill = [](QComboBox* box, const std::vector<std::string>& items) {
    box->clear();
    for (const auto& it : items) box->addItem(FromSjis(it));
  };
  fill(Combo3, w_.script.items);
  fill(Combo11, w_.path.items);
  if (kind_ == 12) fill(Combo1, w_.maps);
  Combo2->clear();
  const auto& names = ActionMethodNames();
  for (int k = 0; k < 4; ++k) Combo2->addItem(FromSjis(names[size_t(k)]));
  Combo3->setCurrentIndex(c.combo3);
  Combo11->setCurrentIndex(c.combo11);
  Combo1->setCurrentIndex(c.combo1);
  applying_ = false;
  // These run with applying_ off, which is harmless to w_: the text handlers change only the box,
  // never the model.
  for (int k = 0; k < kPaintText1Count; ++k) Text1[size_t(k)]->setText(QString::fromStdString(c.text1[size_t(k)]));
  Text3->setText(QString::fromStdString(c.text3));
  Text9->setText(QString::fromStdString(c.text9));
  Text5->setText(QString::fromStdString(c.text5));
  Text6->setText(QString::fromStdString(c.text6));
  Text7->setText(QString::fromStdString(c.text7));
  Text8->setText(QString::fromStdString(c.text8));
  Text10->setText(QString::fromStdString(c.text10));
  Text11->setText(QString::fromStdString(c.text11));
  Check1->setChecked(c.check1);
  RangeFrame->setVisible(c.check1);
  Check2->setChecked(c.check2);
  Check3->setChecked(c.check3);
  Check4->setChecked(c.check4);
  // A hidden option holds the stored status; the group lets none show.
  for (auto* o : Option1) o->setAutoExclusive(false);
  // An exclusive group refuses to uncheck its checked button. With exclusivity off, each button
  // takes its state directly, whatever was checked before and in whatever order.
  for (int k = 0; k < 4; ++k) Option1[size_t(k)]->setChecked(k == c.option1);
  for (auto* o : Option1) o->setAutoExclusive(true);
  // The index is within 0 to 9 because OpenPaintWindow turns any other stored method into 0.
  if (kind_ == 12) Option2[size_t(c.option2)]->setChecked(true);
  Combo2->setCurrentIndex(c.combo2);
  // Called directly because the index signal does not come when the action was already the current
  // entry. show3D() is called for the same reason.
  showAction();
  show3D();
}

// Copies the controls back to the model, hidden ones included. Code that computes from w_ must
// call this first, or it works with the values from the last copy.
void PaintForm::toModel() {
  PaintControls& c = w_.c;
  for (int k = 0; k < kPaintText1Count; ++k) c.text1[size_t(k)] = Plain(Text1[size_t(k)]->text());
  c.text3 = Plain(Text3->text());
  c.text9 = Plain(Text9->text());
  c.text5 = Plain(Text5->text());
  c.text6 = Plain(Text6->text());
  c.text7 = Plain(Text7->text());
  c.text8 = Plain(Text8->text());
  c.text10 = Plain(Text10->text());
  c.text11 = Plain(Text11->text());
  c.check1 = Check1->isChecked();
  c.check2 = Check2->isChecked();
  c.check3 = Check3->isChecked();
  c.check4 = Check4->isChecked();
  // If no button is checked, option1 keeps the value it had.
  for (int k = 0; k < 4; ++k)
    if (Option1[size_t(k)]->isChecked()) c.option1 = k;
  if (kind_ == 12)
    for (int k = 0; k < 10; ++k)
      if (Option2[size_t(k)]->isChecked()) c.option2 = k;
  // An empty selection is -1, and combo2 is stored as the action number, so it is raised to 0. The
  // other three are list positions and may stay at -1, since the block takes its IDs from the
  // boxes.
  c.combo2 = std::max(0, Combo2->currentIndex());
  c.combo3 = Combo3->currentIndex();
  c.combo11 = Combo11->currentIndex();
  c.combo1 = Combo1->currentIndex();
}

// Reads the current event anew and replaces the whole model, then shows it. The order counts:
// fromModel() reads w_, and the caption and OK state come from it too. If Form8 is not found, the
// window stays where it is.
void PaintForm::load() {
  auto& s = State();
  w_ = OpenPaintWindow(s, kind_);
  setWindowTitle(FromSjis(w_.caption));
  Command1->setEnabled(w_.okEnabled);
  if (auto* events = kit::FindForm(QStringLiteral("Form8"))) {
    kit::DockFormOnScreen(this, events, kit::DockSide::kBelow);  // the OK button stays within reach
  }
  fromModel();
}

void PaintForm::Command1_Click() {
  // One OK per opening: the window is closing once it has stored.
  if (!Command1->isEnabled() || committed_) return;
  toModel();
  committed_ = CommitPaintWindow(State(), w_);
  // The window closes even when the commit was refused; committed() tells the two cases apart.
  closeByCode();
}

// The centre depends on Check1 and the range boxes as they stand now, so the controls are copied
// before the calculation. Only the two centre boxes are written back.
void PaintForm::Command2_Click() {
  toModel();
  w_.CentreButton(State().gEventTrailer);
  Text10->setText(QString::fromStdString(w_.c.text10));
  Text11->setText(QString::fromStdString(w_.c.text11));
}

bool PaintForm::formKeyDown(int keyCode, int) {
  if (keyCode == kit::kKeyF1) {
    const std::string page = PaintHelpPage(kind_);
    if (!page.empty()) {
      // The page text begins with its own separator, so the folder is joined without one. The
      // replacement changes just that backslash to a slash, giving "/velkeman.chm::/..." after the
      // folder.
      QString path = QString::fromStdString(State().gAppFolder) + QString::fromStdString(page);
      path.replace(QStringLiteral("\\velkeman"), QStringLiteral("/velkeman"));
      kit::Services().openHelp(path);
    }
    return false;
  }
  return false;
}

}  // namespace editor::drawevents
