/*
 * Builds and runs the character editor window and its two modal dialogs, one for variable start
 * values and one for a relative position. Each window leaves its rules to a model without widgets.
 * In the editor a change goes through run(), which copies the widgets into the model, performs one
 * model step and copies the result back, while `applying_` holds off the signals that the copying
 * sets off. The dialogs hand their results to the editor on OK, and the editor's own OK stores
 * through Commit. OpenDrawEventEditor makes a window, loads it and waits until it is gone.
 */
#include "editor/drawevents/character_form.h"

#include "editor/kit/form_layout.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/form_layout.h"
#include "editor/kit/services.h"
#include "editor/drawevents/box_rules.h"
#include "editor/drawevents/char_codes.h"
#include "editor/picture/picture_loader.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor::drawevents {
namespace {

// Two pairs of converters: FromSjis and ToSjis for text the models keep in Shift-JIS, such as
// captions, help and the display text; Plain and Q for number text, whose ASCII digits are the
// same bytes in both encodings.
QString FromSjis(const std::string& s) { return QString::fromStdString(host::SjisToUtf8(s)); }
std::string ToSjis(const QString& s) { return host::Utf8ToSjis(s.toStdString()); }
std::string Plain(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The comparison is needed because setText moves the cursor to the end and clears the selection
// and the undo history, even when the text is the same. Without it a refresh during typing would
// throw the cursor about.
void SetText(QLineEdit* box, const std::string& text) {
  if (box->text() != Q(text)) box->setText(Q(text));
}

// Clearing and refilling changes the current index and fires the box's signals, so callers raise
// applying_ first.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  box->clear();
  for (const auto& it : items) box->addItem(FromSjis(it));
}

kit::VbTextBox* Box(QWidget* parent, const QString& name, int limit) {
  auto* b = new kit::VbTextBox(parent);
  b->setObjectName(name);
  b->setTypingLimit(limit);
  b->setMaximumWidth(80);
  return b;
}

// Takes 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(uint32_t rgb) { return QColor(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255); }

}  // namespace

// On failure `image` is left as it was, so a caller that must not show the old picture has to
// clear it. `image` may be null when the size alone is wanted.
std::optional<PictureSize> LoadPictureSize(const std::string& hostPath, QImage* image) {
  const auto img = picture::LoadPngPicture(QString::fromStdString(hostPath));
  if (!img || img->isNull()) return std::nullopt;
  if (image) *image = *img;
  return PictureSize{img->width(), img->height()};
}

// Returns once the window has been deleted: closing deletes it, the deletion emits destroyed, and
// that ends the local loop. Callers must not touch `window` afterwards; results have to be handed
// over before it closes.
void RunModal(kit::VbForm* window) {
  QPointer<kit::VbForm> w(window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  // Nothing but destroyed quits this loop, so entering it for a window that is already gone would
  // wait for ever.
  if (w) loop.exec();
}

// ---------------------------------------------------------------- bitmap view

CharBitmapView::CharBitmapView(Character* owner) : QWidget(owner), owner_(owner) {
  setObjectName(QStringLiteral("Picture2"));
  setFixedSize(360, 360);
  // Moves must arrive with no button held too, because the magnifier follows the cursor.
  setMouseTracking(true);
}

// Turns a point of the view into a point of the picture by adding the scroll position and the
// character's upper left corner, the reverse of the two translations in paintEvent. A cursor at x
// 10 with scroll 8 and origin 32 is picture column 50.
QPointF CharBitmapView::SurfacePoint(const QMouseEvent* e) const {
  const auto& m = owner_->model();
  return e->position() + QPointF(owner_->HScroll3->value() + Val(m.text1[13]), owner_->VScroll1->value() + Val(m.text1[14]));
}

void CharBitmapView::paintEvent(QPaintEvent*) {
  const auto& m = owner_->model();
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const int sx = owner_->HScroll3->value(), sy = owner_->VScroll1->value();
  const int w = int(Val(m.combo8)), h = int(Val(m.combo9));
  const double X = Val(m.text1[13]), Y = Val(m.text1[14]);
  p.translate(-sx, -sy);
  // The clip is set between the two translations: after scrolling, so that it moves with the
  // character, and before the origin shift, so that it covers the character's own area from 0 to w
  // and h and not that size at the picture's corner.
  p.setClipRect(0, 0, w, h);
  p.fillRect(0, 0, w, h, Qt::black);
  // From here on coordinates are those of the whole picture, which is why the hit shapes below add
  // X and Y to their numbers.
  p.translate(-X, -Y);
  if (!picture.isNull()) p.drawImage(0, 0, picture);
  const double x1 = Val(m.text1[8]), y1 = Val(m.text1[9]), x2 = Val(m.text1[10]), y2 = Val(m.text1[11]);
  const double cx = Val(m.text1[16]), cy = Val(m.text1[17]), r = Val(m.text1[18]);
  const QColor grey(170, 170, 170);
  QPen pen(blink ? QColor(Qt::white) : grey);
  p.setPen(pen);
  p.setBrush(QBrush(Qt::red, Qt::FDiagPattern));
  // Both corners belong to the rectangle, so 0 to 31 is 32 pixels wide. drawRect gets one less,
  // 31, because the outline adds a pixel. A right edge two or more below the left gives a width of
  // 0 or less, and nothing is drawn.
  const double rw = std::max(0.0, x2 - x1 + 1), rh = std::max(0.0, y2 - y1 + 1);
  if (rw > 0 && rh > 0) p.drawRect(QRectF(X + x1, Y + y1, rw - 1, rh - 1));
  if (r > 0) {
    // The circle takes the colour the rectangle does not have at this moment, so the two blink in
    // turn and stay apart where they overlap.
    p.setPen(blink ? grey : QColor(Qt::white));
    p.setBrush(QBrush(Qt::red, Qt::BDiagPattern));
    p.drawEllipse(QRectF(X + cx - r, Y + cy - r, 2 * r, 2 * r));
  }
  p.setPen(QColor(0, 255, 255));
  // The cross lines run over the whole picture, and the clip cuts them to the character. Without a
  // picture kNoPictureSize stands in as their length.
  const int surfW = picture.isNull() ? kNoPictureSize : picture.width();
  const int surfH = picture.isNull() ? kNoPictureSize : picture.height();
  p.drawLine(QPointF(X + cx, 0), QPointF(X + cx, surfH));
  p.drawLine(QPointF(0, Y + cy), QPointF(surfW, Y + cy));
  if (band) {
    p.setPen(QColor(255, 0, 255));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bandRect[0], bandRect[1], bandRect[2] - 1, bandRect[3] - 1);
  }
}

void CharBitmapView::mousePressEvent(QMouseEvent* e) {
  const QPointF s = SurfacePoint(e);
  if (e->button() == Qt::LeftButton) owner_->run([&] { owner_->model().HitDown(s.x(), s.y()); });
  // Right presses go straight to the model without run(): the drag only starts here, and the boxes
  // are filled when PictureUp ends it.
  if (e->button() == Qt::RightButton) owner_->model().PictureDown(s.x(), s.y());
}

void CharBitmapView::mouseMoveEvent(QMouseEvent* e) {
  const QPointF s = SurfacePoint(e);
  owner_->magPoint_ = s;
  owner_->overBitmap_ = true;
  if (e->buttons() & Qt::LeftButton) owner_->run([&] { owner_->model().HitMove(s.x(), s.y()); });
  if (e->buttons() & Qt::RightButton) {
    // PictureMove fills bandRect and tells whether there is a band to draw. The boxes do not
    // change during the drag, so a repaint is enough.
    band = owner_->model().PictureMove(s.x(), s.y(), bandRect);
    update();
  }
  owner_->DrawMagnifier(s.x(), s.y());
}

void CharBitmapView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::RightButton) return;
  const QPointF s = SurfacePoint(e);
  // The band is dropped before the step; the update at the end of fromModel then repaints the view
  // without it.
  band = false;
  owner_->run([&] { owner_->model().PictureUp(s.x(), s.y()); });
}

// ---------------------------------------------------------------- Character

MagnifierBox::MagnifierBox(QWidget* parent, std::function<void()> onMove) : QLabel(parent), onMove_(std::move(onMove)) {}

// If the move were passed on, Character::mouseMoveEvent would put the box back at its home place
// at once, undoing what onMove_ has just done.
void MagnifierBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMove_) onMove_();
  e->accept();  // not a move over the form's background
}

Character::Character(QWidget* parent) : VbForm(QStringLiteral("Character"), parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setKeyPreview(true);
  // The order of these three steps matters. The model comes first because the handlers use m_, and
  // connectHandlers comes last because it needs the widgets that build() makes. The model gets
  // this window as its PictureReader, and read() writes to Picture2, so no picture may be read
  // before build() is through.
  m_ = std::make_unique<CharacterModel>(State(), static_cast<PictureReader&>(*this));
  build();
  connectHandlers();
}

std::optional<PictureSize> Character::read(const std::string& hostPath) {
  QImage img;
  auto size = LoadPictureSize(hostPath, &img);
  // A picture that loads goes straight into the view. When loading fails the old image stays until
  // fromModel sees the model report kNoPictureSize and clears it.
  if (size) Picture2->picture = img;
  return size;
}

Character::~Character() {
  // The boxes lose the focus while the base class takes them down; their
  // handlers must not run on this half-destroyed window.
  for (auto* t : Text1)
    if (t) t->disconnect(this);
  // CharValInit looks at this flag before it takes the script number from the editor's box, so it
  // must not stay up once the window is gone.
  State().gbCharEditOpen = false;
}

void Character::build() {
  // Every control at its place in pixels of the window: the settings on the
  // left, the size, position and hit rows above the bitmap view on the
  // right, each spin beside the box it steps.
  setFixedSize(768, 622);
  auto at = [](QWidget* w, int x, int y, int wd, int h) { w->setGeometry(x, y, wd, h); };
  // A caption is named for the control it stands before ("Label_Text1_0").
  auto text = [this, &at](QWidget* parent, const QString& captioned, const char* caption, int x, int y, int wd) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QStringLiteral("Label_") + captioned);
    at(l, x, y, wd, 20);
    kit::FitCaption(l);
    return l;
  };
  // The index k ties a box to text1[k] of the model: toModel and fromModel copy by it, and so do
  // kSpins and the handlers. Boxes must not be renumbered here alone. The three limits of 0 belong
  // to the read-only boxes 15, 19 and 21.
  for (int k = 0; k < 24; ++k) {
    static constexpr int kLimits[24] = {9, 9, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 9, 5, 5, 0, 5, 5, 5, 0, 9, 0, 5, 5};
    Text1[size_t(k)] = Box(this, QStringLiteral("Text1_%1").arg(k), kLimits[k]);
    // Box caps the width at 80; the cap is lifted so that the geometry given below decides alone.
    Text1[size_t(k)]->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  Text1[5]->hide();
  Text1[6]->hide();
  Text1[15]->hide();
  Text1[15]->setReadOnly(true);
  Text1[15]->setToolTip(QStringLiteral("アニメーション時の折り返し位置(ビットマップチップの横の数)"));
  Text1[19]->setReadOnly(true);
  Text1[21]->setReadOnly(true);
  Text1[21]->setToolTip(QStringLiteral("参照する親のアニメーションフレーム"));
  auto combo = [this](const char* name) {
    auto* c = new kit::VbComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  Combo1 = combo("Combo1"), Combo2 = combo("Combo2"), Combo3 = combo("Combo3"), Combo4 = combo("Combo4");
  Combo5 = combo("Combo5"), Combo6 = combo("Combo6"), Combo7 = combo("Combo7"), Combo8 = combo("Combo8");
  Combo9 = combo("Combo9"), Combo10 = combo("Combo10"), Combo11 = combo("Combo11"), Combo12 = combo("Combo12");
  Combo13 = combo("Combo13");
  Combo8->setEditable(true);
  Combo9->setEditable(true);
  Combo10->hide();
  Combo13->hide();
  Combo5->setToolTip(QStringLiteral("選択して右の[< 計算]ボタンを押すと選択位置の座標を算出できます。"));
  Text2 = Box(this, QStringLiteral("Text2"), 5);
  Text2->setToolTip(QStringLiteral("オフセット"));
  Text4 = Box(this, QStringLiteral("Text4"), 4);
  Text5 = Box(this, QStringLiteral("Text5"), 4);
  Text7 = Box(this, QStringLiteral("Text7"), 11);
  Text7->setToolTip(QStringLiteral("半角文字のみ入力可"));
  // Text7 is laid out 200 pixels wide, and setGeometry would cut it to the 80 that Box allows.
  for (QLineEdit* b : {static_cast<QLineEdit*>(Text2), static_cast<QLineEdit*>(Text4),
                       static_cast<QLineEdit*>(Text5), static_cast<QLineEdit*>(Text7)})
    b->setMaximumWidth(QWIDGETSIZE_MAX);
  Text3 = new QPlainTextEdit(this);
  Text3->setObjectName(QStringLiteral("Text3"));
  Text3->setReadOnly(true);
  Check1 = new QCheckBox(QStringLiteral("次シーンへユーザー変数を引き継ぐ"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check2 = new QCheckBox(QStringLiteral("ソースデータ"), this);
  Check2->setObjectName(QStringLiteral("Check2"));
  Check2->setToolTip(QStringLiteral("キャラ配置のコピー元データとして使用する"));
  // The spins must exist before the layout below moves them. They start as children of the window,
  // and those that belong in a group are given to it later.
  buildSpins();

  // Left: the start state and position.
  auto* status = new QGroupBox(QStringLiteral("初期状態設定"), this);
  status->setObjectName(QStringLiteral("Frame1"));
  at(status, 8, 2, 368, 106);
  const char* states[4] = {"DEAD", "DATA", "SLEEP", "ACTIVE"};
  const int stateX[4] = {8, 80, 150, 260};
  for (int k = 0; k < 4; ++k) {
    Option1[size_t(k)] = new QRadioButton(QString::fromLatin1(states[k]), status);
    Option1[size_t(k)]->setObjectName(QStringLiteral("Option1_%1").arg(k));
    // The first two states are hidden but still have buttons, so a record with option1 of 0 or 1
    // keeps its value when toModel reads the buttons back.
    Option1[size_t(k)]->setVisible(k >= 2);
    at(Option1[size_t(k)], stateX[k], 16, 96, 20);
  }
  text(status, QStringLiteral("Text1_0"), "X座標：", 8, 38, 60);
  // The parent is set before the place, because setParent moves a widget to (0, 0) of its new
  // parent.
  Text1[0]->setParent(status);
  at(Text1[0], 70, 38, 70, 20);
  Combo5->setParent(status);
  at(Combo5, 148, 37, 212, 22);
  text(status, QStringLiteral("Text1_1"), "Y座標：", 8, 60, 60);
  Text1[1]->setParent(status);
  at(Text1[1], 70, 60, 70, 20);
  Command2 = new QPushButton(QStringLiteral("< X計算"), status);
  Command2->setObjectName(QStringLiteral("Command2"));
  at(Command2, 148, 59, 110, 22);
  Text2->setParent(status);
  at(Text2, 264, 60, 60, 20);
  text(status, QStringLiteral("Text1_20"), "Z座標：", 8, 82, 60);
  Text1[20]->setParent(status);
  at(Text1[20], 70, 82, 70, 20);
  Command8 = new QPushButton(QStringLiteral("< Y計算"), status);
  Command8->setObjectName(QStringLiteral("Command8"));
  at(Command8, 148, 81, 110, 22);

  // Left: one setting a row, its label, its box and its picker.
  constexpr int kLabelW = 150, kBoxX = 160, kBoxW = 56, kPickX = 220, kPickW = 156, kRowH = 24;
  int y = 114;
  // Each call uses the current y and then moves it down by kRowH, so the order of the calls is the
  // order on the screen: 114, 138, 162 and so on. The label takes its name from the box, which
  // therefore needs its objectName already.
  auto row = [&](const char* caption, QWidget* box, QWidget* pick = nullptr) {
    text(this, box->objectName(), caption, 8, y, kLabelW);
    if (box) at(box, kBoxX, y, kBoxW, 20);
    if (pick) at(pick, kPickX, y - 1, kPickW, 22);
    y += kRowH;
  };
  // A hidden ID box leaves a disabled empty box in its place.
  auto standBy = [&](QWidget* box, const QString& name) {
    auto* b = new QLineEdit(this);
    b->setObjectName(name);
    b->setEnabled(false);
    // The place is copied once, so standBy has to be called after the real box has been laid out.
    // drawMethodChanged and actionChanged find this box by its name and show it when the real one
    // is hidden.
    b->setGeometry(box->geometry());
    b->lower();
  };
  row("描画レイヤーNo．", Text1[2], Combo7);
  row("アニメーションデータ：", Text1[3], Combo1);
  row("ビットマップID：", Text1[4], Combo4);
  row("スクリプトデータ：", Text1[7], Combo3);
  standBy(Text1[7], QStringLiteral("Text1_7StandBy"));
  row("パスデータ：", Text1[22], Combo11);
  standBy(Text1[22], QStringLiteral("Text1_22StandBy"));
  CommandUp = new QPushButton(QStringLiteral("▲"), this);
  CommandUp->setObjectName(QStringLiteral("CommandUp"));
  CommandDown = new QPushButton(QStringLiteral("▼"), this);
  CommandDown->setObjectName(QStringLiteral("CommandDown"));
  // The two buttons and Combo10 share a row with Text1[19], so they are placed before the row()
  // call below moves y on.
  at(CommandUp, kPickX, y - 1, 26, 22);
  at(CommandDown, kPickX + 28, y - 1, 26, 22);
  at(Combo10, kPickX + 56, y - 1, kPickW - 56, 22);
  row("親イベントID（相対値）：", Text1[19]);
  Command6 = new QPushButton(QStringLiteral("相対座標指定"), this);
  Command6->setObjectName(QStringLiteral("Command6"));
  Command6->setEnabled(false);
  row("参照AF：", Text1[21], Command6);
  row("アクティブリンク：", Text1[23], Combo13);
  text(this, QStringLiteral("Combo2"), "動作方法：", 8, y, kLabelW);
  at(Combo2, kBoxX, y - 1, 216, 22);
  y += kRowH;
  text(this, QStringLiteral("Combo6"), "描画方法：", 8, y, kLabelW);
  at(Combo6, kBoxX, y - 1, 216, 22);
  y += kRowH;
  at(Text3, 8, y, 368, 44);
  y += 48;
  Label20 = new QLabel(this);
  Label20->setObjectName(QStringLiteral("Label20"));
  text(this, QStringLiteral("Text1_12"), "アニメスピード：", 8, y, kLabelW);
  at(Text1[12], kBoxX, y, kBoxW, 20);
  HScroll8->move(kBoxX + kBoxW + 2, y + 2);
  at(Label20, kBoxX + kBoxW + 38, y, 140, 20);
  y += kRowH;
  Frame4 = new QGroupBox(QStringLiteral("表示文字："), this);
  Frame4->setObjectName(QStringLiteral("Frame4"));
  at(Frame4, 8, y - 4, 368, 42);
  Text7->setParent(Frame4);
  at(Text7, 8, 16, 200, 20);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  Text7->setFont(mono);
  y += 42;
  // One caption for both values: the dBlend box in its blank, the dZoom box
  // after it. A hidden box leaves a disabled empty box in its place.
  QLabel* blendZoom = text(this, QStringLiteral("Text4"), " dBlend：         dZoom：", 8, y, 220);
  // In the proportional face the caption's blank is narrower than a box of
  // four digits; the fixed-pitch face gives each half-width space half an em.
  blendZoom->setFont(kit::FormFont(QStringLiteral("ＭＳ ゴシック"), 9));
  // text() fitted the caption in the former font. It is fitted again for the new one before the
  // blank is measured for the boxes.
  kit::FitCaption(blendZoom);
  // The box is 8 pixels narrower than the blank and 44 at most: a blank of 60 gives 44, one of 40
  // gives 32.
  kit::PlaceInBlank(Text4, blendZoom, 0, std::min(kit::CaptionBlank(blendZoom, 0).width() - 8, 44), 20);
  at(Text5, kit::CaptionEnd(blendZoom) + 4, y, 60, 20);
  standBy(Text4, QStringLiteral("Text4StandBy"));
  standBy(Text5, QStringLiteral("Text5StandBy"));
  y += kRowH;
  text(this, QStringLiteral("Combo12"), "アニメパターン：", 8, y, kLabelW);
  at(Combo12, kBoxX, y - 1, 216, 22);
  y += kRowH;
  // The start frame: its number stands in the caption's blank.
  QLabel* frameCaption = text(this, QStringLiteral("HScroll9"), "参照　　　フレーム：", 8, y, kLabelW);
  Label23 = new QLabel(QStringLiteral("0"), this);
  Label23->setObjectName(QStringLiteral("Label23"));
  Label23->setAlignment(Qt::AlignCenter);
  kit::PlaceInBlank(Label23, frameCaption, 0, -1, 20);
  HScroll9 = new QScrollBar(Qt::Horizontal, this);
  HScroll9->setObjectName(QStringLiteral("HScroll9"));
  // The range stays empty until fromModel sets it from hscroll9Max.
  HScroll9->setRange(0, 0);
  at(HScroll9, kBoxX, y + 2, 216, 16);
  y += kRowH;
  at(Check1, 8, y, 250, 20);
  at(Check2, 262, y, 114, 20);
  y += kRowH + 2;
  Command11 = new QPushButton(QStringLiteral("変数初期値設定"), this);
  Command11->setObjectName(QStringLiteral("Command11"));
  at(Command11, 8, y, 130, 26);

  // Right, above the view: the size group (size, its presets and "最大"),
  // the picture origin and the centre.
  constexpr int rx = 384, rw = 376;
  auto* sizes = new QGroupBox(QStringLiteral("サイズ選択"), this);
  sizes->setObjectName(QStringLiteral("SizeFrame"));
  at(sizes, rx, 0, rw, 80);
  text(sizes, QStringLiteral("Combo8"), "キャラクターのサイズ：", 6, 16, 124);
  for (QWidget* w : std::initializer_list<QWidget*>{Combo8, HScroll2, Combo9, VScroll2}) w->setParent(sizes);
  at(Combo8, 132, 15, 58, 22);
  HScroll2->move(192, 18);
  at(Combo9, 228, 15, 58, 22);
  VScroll2->move(288, 14);
  Command9 = new QPushButton(QStringLiteral("最大"), sizes);
  Command9->setObjectName(QStringLiteral("Command9"));
  at(Command9, 308, 15, 62, 22);
  const char* squareNames[7] = {"8×8", "16×16", "32×32", "64×64", "128×128", "256×256", "512×512"};
  // Four buttons to a row: k = 5 falls in column 1 of row 1, at x = 6 + 92 = 98 and y = 39 + 19 =
  // 58.
  for (int k = 0; k < 7; ++k) {
    Option3[size_t(k)] = new QRadioButton(QString::fromUtf8(squareNames[k]), sizes);
    Option3[size_t(k)]->setObjectName(QStringLiteral("Option3_%1").arg(k));
    at(Option3[size_t(k)], 6 + (k % 4) * 92, 39 + (k / 4) * 19, 90, 19);
  }
  text(this, QStringLiteral("Text1_13"), "ビットマップ左上座標：", rx, 86, 130);
  at(Text1[13], rx + 132, 86, 44, 20);
  HScroll1->move(rx + 178, 88);
  at(Text1[14], rx + 214, 86, 44, 20);
  VScroll3->move(rx + 260, 84);
  text(this, QStringLiteral("Text1_16"), "キャラクター中心位置：", rx, 112, 130);
  at(Text1[16], rx + 132, 112, 44, 20);
  HScroll4->move(rx + 178, 114);
  at(Text1[17], rx + 214, 112, 44, 20);
  VScroll4->move(rx + 260, 110);
  Command3 = new QPushButton(QStringLiteral("中心計算"), this);
  Command3->setObjectName(QStringLiteral("Command3"));
  at(Command3, rx + 282, 111, 94, 22);

  // The view, 360 x 360 at (384, 144), with its scroll bars.
  Picture2 = new CharBitmapView(this);
  Picture2->move(rx, 144);
  HScroll3 = new QScrollBar(Qt::Horizontal, this);
  HScroll3->setObjectName(QStringLiteral("HScroll3"));
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName(QStringLiteral("VScroll1"));
  for (QScrollBar* s : {HScroll3, VScroll1}) {
    s->setRange(0, 0);
    s->setPageStep(8);
  }
  at(VScroll1, rx + 360, 144, 16, 360);
  at(HScroll3, rx, 504, 360, 16);

  // Below the view: the hit group (rectangle, circle, "最大", "リセット"),
  // then the mouse note and OK.
  auto* hits = new QGroupBox(QStringLiteral("当たり判定"), this);
  hits->setObjectName(QStringLiteral("HitFrame"));
  at(hits, rx, 522, rw, 68);
  for (QWidget* w : std::initializer_list<QWidget*>{Text1[8], HScroll5, Text1[9], VScroll5, Text1[10], HScroll6,
                                                    Text1[11], VScroll6, Text1[18], HScroll7})
    w->setParent(hits);
  text(hits, QStringLiteral("Text1_8"), "矩形での判定： [hit_evt]", 6, 16, 116);
  at(Text1[8], 124, 16, 34, 20);
  HScroll5->move(159, 18);
  at(Text1[9], 193, 16, 34, 20);
  VScroll5->move(228, 14);
  at(Text1[10], 247, 16, 34, 20);
  HScroll6->move(282, 18);
  at(Text1[11], 317, 16, 34, 20);
  VScroll6->move(352, 14);
  text(hits, QStringLiteral("Text1_18"), "距離(円)　での判定： [hit_circle]", 6, 41, 166);
  at(Text1[18], 174, 41, 42, 20);
  HScroll7->move(218, 43);
  Command10 = new QPushButton(QStringLiteral("最大"), hits);
  Command10->setObjectName(QStringLiteral("Command10"));
  at(Command10, 254, 40, 50, 22);
  Command7 = new QPushButton(QStringLiteral("リセット"), hits);
  Command7->setObjectName(QStringLiteral("Command7"));
  at(Command7, 308, 40, 62, 22);
  Label16 = new QLabel(this);
  Label16->setObjectName(QStringLiteral("Label16"));
  at(Label16, rx, 596, 290, 20);
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setDefault(true);
  at(Command1, rx + 296, 594, 80, 26);

  Picture4 = new MagnifierBox(this, [this] {
    // The magnifier has two places, and its y alone tells which one it is in. The 368 must stay
    // the same as in the move(608, 368) calls here, in load() and in mouseMoveEvent, or the box
    // would no longer know that it is at home.
    const bool home = Picture4->y() == 368;
    if (MagnifierMovesAway(Val(m_->combo8), Val(m_->combo9), home)) Picture4->move(392, 152);
    else Picture4->move(608, 368);
  });
  Picture4->setObjectName(QStringLiteral("Picture4"));
  Picture4->setFrameShape(QFrame::Box);
  Picture4->setFixedSize(130, 130);
  Picture4->setMouseTracking(true);
  Picture4->move(608, 368);
  setMouseTracking(true);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // The timer is only set up here; load() starts it once the widgets show the model.
  Timer1->setInterval(100);
}

namespace {

struct SpinLink {
  // A pointer to member, not to a widget, so that one constant table serves any Character window;
  // it is resolved with this->*spin.
  QScrollBar* Character::*spin;
  int box;      // Text1 index; -1 width box, -2 height box
  int factor;   // 8 for the origin and size spins
};

}  // namespace

void Character::buildSpins() {
  auto spin = [this](Qt::Orientation o, const char* name, int max) {
    auto* s = new QScrollBar(o, this);
    s->setObjectName(QString::fromLatin1(name));
    // A plain scroll bar of this small size serves as the pair of step arrows. The range bounds
    // the value before the link's factor is applied.
    s->setRange(0, max);
    s->setFixedSize(o == Qt::Horizontal ? QSize(32, 16) : QSize(16, 24));
    return s;
  };
  HScroll1 = spin(Qt::Horizontal, "HScroll1", 32767);
  VScroll3 = spin(Qt::Vertical, "VScroll3", 32767);
  HScroll2 = spin(Qt::Horizontal, "HScroll2", 32767);
  VScroll2 = spin(Qt::Vertical, "VScroll2", 32767);
  HScroll4 = spin(Qt::Horizontal, "HScroll4", 32767);
  VScroll4 = spin(Qt::Vertical, "VScroll4", 32767);
  HScroll5 = spin(Qt::Horizontal, "HScroll5", 32767);
  VScroll5 = spin(Qt::Vertical, "VScroll5", 32767);
  HScroll6 = spin(Qt::Horizontal, "HScroll6", 32767);
  VScroll6 = spin(Qt::Vertical, "VScroll6", 32767);
  HScroll7 = spin(Qt::Horizontal, "HScroll7", 32767);
  HScroll8 = spin(Qt::Horizontal, "HScroll8", 59);
}

// The table is used in both directions: connectHandlers writes spin value times factor into the
// box, and spinsFollowBoxes divides the box's number back. HScroll3, VScroll1 and HScroll9 are not
// in it because they have handlers of their own.
static const SpinLink kSpins[] = {
    {&Character::HScroll1, 13, 8}, {&Character::VScroll3, 14, 8}, {&Character::HScroll2, -1, 8},
    {&Character::VScroll2, -2, 8}, {&Character::HScroll4, 16, 1}, {&Character::VScroll4, 17, 1},
    {&Character::HScroll5, 8, 1},  {&Character::VScroll5, 9, 1},  {&Character::HScroll6, 10, 1},
    {&Character::VScroll6, 11, 1}, {&Character::HScroll7, 18, 1}, {&Character::HScroll8, 12, 1},
};

// Called from fromModel while applying_ is up. Otherwise setValue would fire the spin's handler,
// which would write the spin's number back into the box.
void Character::spinsFollowBoxes() {
  // A box's value moves its spin when the spin can show it (for the
  // 8-pixel spins only at multiples of 8 above 0).
  for (const SpinLink& link : kSpins) {
    QScrollBar* s = this->*link.spin;
    const std::string& text = link.box == -1 ? m_->combo8 : link.box == -2 ? m_->combo9 : m_->text1[size_t(link.box)];
    const double v = Val(text);
    // -1 means that the spin stays where it is.
    int want = -1;
    if (link.factor == 8) {
      const int64_t n = RoundHalfEven64(v);
      // A width of 64 puts the spin at 8. A width of 60 is no multiple of 8 and leaves the spin
      // alone, so its next step goes on from the old position.
      if (v > 0 && n % 8 == 0) want = int(RoundHalfEven64(v / 8));
    } else if (v >= 0) {
      want = int(RoundHalfEven64(v));
    }
    if (want >= 0 && want <= s->maximum() && want != s->value()) s->setValue(want);
  }
}

void Character::connectHandlers() {
  for (const SpinLink& link : kSpins) {
    QScrollBar* s = this->*link.spin;
    connect(s, &QScrollBar::valueChanged, this, [this, link](int v) {
      if (applying_) return;
      // The 8-pixel spins compute in 16 bits; a product past that range is not written.
      const int64_t value = int64_t(v) * link.factor;
      // With factor 8 the last spin value written is 4095, which gives 32760; 4096 would give
      // 32768, one more than INT16_MAX.
      if (value > INT16_MAX) return;
      if (link.box < 0) run([&] { m_->SetSize(link.box == -2, std::to_string(value)); });
      else run([&] { m_->SetText1(link.box, std::to_string(value)); });
      // Boxes 8 to 11 are the corners of the hit rectangle. Stepping one moves the magnifier to
      // the corner being changed, the upper left for 8 and 9 and the lower right for 10 and 11.
      // The corners count from the character's origin, so boxes 13 and 14 are added to get a
      // picture point.
      if (link.box >= 8 && link.box <= 11) {
        const bool upperLeft = link.box <= 9;
        magPoint_ = QPointF(Val(m_->text1[upperLeft ? 8 : 10]) + Val(m_->text1[13]),
                            Val(m_->text1[upperLeft ? 9 : 11]) + Val(m_->text1[14]));
        DrawMagnifier(magPoint_.x(), magPoint_.y());
      }
    });
  }
  for (int k = 0; k < 24; ++k) {
    connect(Text1[size_t(k)], &QLineEdit::textChanged, this, [this, k] { text1Changed(k); });
    connect(Text1[size_t(k)], &kit::VbTextBox::gotFocus, this, [this, k] { kit::SelectAllText(Text1[size_t(k)]); });
    connect(Text1[size_t(k)], &kit::VbTextBox::lostFocus, this, [this, k] {
      // The rule for the finished text is applied on leaving the box, not during typing. If it
      // changes the text, SetText fires textChanged, and so the new text reaches the model through
      // text1Changed.
      const std::string want = CharText1LostFocus(k, Plain(Text1[size_t(k)]->text()));
      SetText(Text1[size_t(k)], want);
      Picture2->update();
    });
    Text1[size_t(k)]->installEventFilter(this);
  }
  for (kit::VbTextBox* b : {Text2, Text4, Text5}) {
    b->installEventFilter(this);
    connect(b, &kit::VbTextBox::gotFocus, this, [b] { kit::SelectAllText(b); });
  }
  connect(Text7, &kit::VbTextBox::gotFocus, this, [this] { kit::SelectAllText(Text7); });
  connect(Text2, &kit::VbTextBox::lostFocus, this, [this] { SetText(Text2, NumberText(Plain(Text2->text()))); });
  auto colour = [](QLineEdit* box, int c) {
    static const char* kColours[3] = {"color: rgb(0, 0, 0)", "color: rgb(255, 0, 0)", "color: rgb(255, 0, 255)"};
    box->setStyleSheet(QString::fromLatin1(kColours[c]));
  };
  connect(Text4, &QLineEdit::textChanged, this, [this, colour] {
    const std::string want = NumberText(Plain(Text4->text()));
    // Setting the corrected text calls this handler again, and that second pass does the
    // colouring. It ends there because NumberText has to give its own result back unchanged; the
    // same holds for Text5 below.
    if (Q(want) != Text4->text()) return Text4->setText(Q(want));
    colour(Text4, BlendColour(Val(want)));
  });
  connect(Text5, &QLineEdit::textChanged, this, [this, colour] {
    const std::string want = NumberText(Plain(Text5->text()));
    if (Q(want) != Text5->text()) return Text5->setText(Q(want));
    colour(Text5, ZoomColour(Val(want)));
  });
  connect(Text7, &QLineEdit::textChanged, this, [this] {
    // The rule works on Shift-JIS bytes, so the text is converted for it and its result converted
    // back before the comparison.
    const std::string want = DisplayTextRule(ToSjis(Text7->text()));
    if (FromSjis(want) != Text7->text()) Text7->setText(FromSjis(want));
  });
  connect(Combo8, &QComboBox::currentTextChanged, this, [this] { sizeChanged(false); });
  connect(Combo9, &QComboBox::currentTextChanged, this, [this] { sizeChanged(true); });
  auto pick = [this](QComboBox* box, auto step) {
    // `activated` fires when the user picks an entry and not when fromModel sets the index, so a
    // refresh does not repeat the choice. The tool tip is set after run(), because the step may
    // have changed the entry.
    connect(box, &QComboBox::activated, this, [this, box, step](int i) {
      run([&] { (m_.get()->*step)(i); });
      box->setToolTip(box->currentText());
    });
  };
  pick(Combo1, &CharacterModel::ChooseAnimation);
  pick(Combo3, &CharacterModel::ChooseScript);
  pick(Combo11, &CharacterModel::ChoosePath);
  pick(Combo4, &CharacterModel::ChooseBitmap);
  connect(Combo4, &QComboBox::activated, this, [this] { Picture2->setFocus(); });
  pick(Combo7, &CharacterModel::ChooseLayer);
  pick(Combo12, &CharacterModel::ChoosePattern);
  // Ends the choice that eventFilter started: the list goes away, the two step buttons it replaced
  // come back, and the focus goes to OK.
  connect(Combo10, &QComboBox::activated, this, [this](int i) {
    run([&] { m_->ChooseParent(i); });
    Combo10->hide();
    CommandUp->show();
    CommandDown->show();
    Command1->setFocus();
  });
  connect(Combo13, &QComboBox::activated, this, [this](int i) {
    run([&] { m_->ChooseActive(i); });
    Combo13->hide();
    Command1->setFocus();
  });
  connect(Combo6, &QComboBox::currentIndexChanged, this, [this] { drawMethodChanged(); });
  connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { actionChanged(); });
  // This index goes straight into the model. fromModel does not set Combo5, so the user's
  // selection stays through a refresh.
  connect(Combo5, &QComboBox::currentIndexChanged, this, [this](int i) { m_->combo5 = i; });
  connect(HScroll9, &QScrollBar::valueChanged, this, [this](int v) {
    // Setting the range and value in fromModel moves this bar too, and that must not count as the
    // user's choice of a frame.
    if (applying_) return;
    run([&] { m_->ReferenceFrame(v); });
  });
  connect(HScroll3, &QScrollBar::valueChanged, Picture2, qOverload<>(&QWidget::update));
  connect(VScroll1, &QScrollBar::valueChanged, Picture2, qOverload<>(&QWidget::update));
  for (int k = 0; k < 7; ++k)
    connect(Option3[size_t(k)], &QRadioButton::clicked, this, [this, k] { run([&] { m_->SquareSize(k); }); });
  connect(CommandUp, &QPushButton::clicked, this, [this] { run([&] { m_->ParentStep(-1); }); });
  connect(CommandDown, &QPushButton::clicked, this, [this] { run([&] { m_->ParentStep(+1); }); });
  connect(Command2, &QPushButton::clicked, this, [this] { run([&] { m_->CalcX(); }); });
  connect(Command8, &QPushButton::clicked, this, [this] { run([&] { m_->CalcY(); }); });
  connect(Command3, &QPushButton::clicked, this, [this] { run([&] { m_->CentreCalc(); }); });
  connect(Command7, &QPushButton::clicked, this, [this] { run([&] { m_->ResetHit(); }); });
  connect(Command9, &QPushButton::clicked, this, [this] { run([&] { m_->MaxSize(); }); });
  connect(Command10, &QPushButton::clicked, this, [this] { run([&] { m_->MaxHit(); }); });
  connect(Command1, &QPushButton::clicked, this, &Character::Command1_Click);
  connect(Command6, &QPushButton::clicked, this, &Character::Command6_Click);
  connect(Command11, &QPushButton::clicked, this, &Character::Command11_Click);
  connect(Timer1, &QTimer::timeout, this, [this] {
    // DrawMagnifier shows the magnifier box again, so without this check it would reappear over
    // the open dialog within a tenth of a second of being hidden.
    if (kit::IsFormLoaded(QStringLiteral("CharPosSet")) || kit::IsFormLoaded(QStringLiteral("CharValInit"))) return;
    Picture2->blink = !Picture2->blink;
    Picture2->update();
    DrawMagnifier(magPoint_.x(), magPoint_.y());
  });
}

// The one way for an edit to pass through the model. toModel comes first so that the step works on
// what the widgets show now; Text2, Text4, Text5 and Text7 have no handler that passes their text
// on. A signal fired by fromModel itself ends at the applying_ check, which stops an endless
// round.
void Character::run(const std::function<void()>& step) {
  if (applying_) return;
  toModel();
  step();
  fromModel();
}

void Character::text1Changed(int index) {
  if (applying_) return;
  // toModel has already put the new text into text1[index] by the time SetText1 runs, so the
  // former text can no longer be read from that field.
  run([&] { m_->SetText1(index, Plain(Text1[size_t(index)]->text())); });
}

void Character::sizeChanged(bool height) {
  if (applying_) return;
  QComboBox* box = height ? Combo9 : Combo8;
  run([&] { m_->SetSize(height, Plain(box->currentText())); });
}

// Runs on a change of the box and again at the end of fromModel, because setting an index that is
// already current sends no signal. While applying_ is up the visibility is still brought in line,
// but the model is not written.
void Character::drawMethodChanged() {
  const int method = Combo6->currentIndex();
  if (!applying_) m_->combo6 = method;
  const DrawMethodInputs in = DrawMethodInputsOf(method);
  Text4->setVisible(in.blend);
  Text5->setVisible(in.zoom);
  if (auto* b = findChild<QLineEdit*>(QStringLiteral("Text4StandBy"))) b->setVisible(!in.blend);
  if (auto* z = findChild<QLineEdit*>(QStringLiteral("Text5StandBy"))) z->setVisible(!in.zoom);
  Frame4->setVisible(in.text);
  // The text frame and the speed box exclude each other: a method that uses display text hides the
  // speed.
  Text1[12]->setVisible(!in.text);
  // The help text has CR LF line ends, while the text widget works with plain LF.
  Text3->setPlainText(FromSjis(DrawMethodHelp(method)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void Character::actionChanged() {
  const int position = Combo2->currentIndex();
  if (!applying_) m_->combo2 = position;
  const CharActionControls a = CharActionRule(position);
  Text1[7]->setVisible(a.script);
  Combo3->setEnabled(a.script);
  Text1[22]->setVisible(a.path);
  Combo11->setEnabled(a.path);
  if (auto* b = findChild<QLineEdit*>(QStringLiteral("Text1_7StandBy"))) b->setVisible(!a.script);
  if (auto* b = findChild<QLineEdit*>(QStringLiteral("Text1_22StandBy"))) b->setVisible(!a.path);
}

void Character::fromModel() {
  const CharacterModel& m = *m_;
  // Setting the widgets fires their change signals. With applying_ up, run() and the handlers
  // leave the model alone; otherwise toModel would read back a window that is half old and half
  // new.
  applying_ = true;
  for (int k = 0; k < 24; ++k) SetText(Text1[size_t(k)], m.text1[size_t(k)]);
  if (Combo8->currentText() != Q(m.combo8)) Combo8->setEditText(Q(m.combo8));
  if (Combo9->currentText() != Q(m.combo9)) Combo9->setEditText(Q(m.combo9));
  SetText(Text2, m.text2);
  SetText(Text4, m.text4);
  SetText(Text5, m.text5);
  if (ToSjis(Text7->text()) != m.text7) Text7->setText(FromSjis(m.text7));
  Combo6->setCurrentIndex(m.combo6);
  Combo2->setCurrentIndex(m.combo2);
  Combo1->setCurrentIndex(m.combo1);
  Combo3->setCurrentIndex(m.combo3);
  Combo4->setCurrentIndex(m.combo4);
  Combo7->setCurrentIndex(m.combo7);
  Combo10->setCurrentIndex(m.combo10);
  Combo11->setCurrentIndex(m.combo11);
  Combo13->setCurrentIndex(m.combo13);
  // The list has to be filled before its index is set, because an index past the end of the old
  // list could not be selected.
  if (Combo12->count() != int(m.patterns.size())) Fill(Combo12, m.patterns);
  Combo12->setCurrentIndex(m.combo12);
  // The range goes first, since setValue cuts the value to the range in force at that moment.
  HScroll9->setRange(0, m.hscroll9Max);
  HScroll9->setValue(m.hscroll9);
  Label23->setText(QString::number(m.hscroll9));
  // positionLocked switches between two ways of giving the picture part: with it the pattern and
  // frame controls are active, without it the two origin boxes.
  const bool anim = m.positionLocked;
  Text1[13]->setEnabled(!anim);
  Text1[14]->setEnabled(!anim);
  Combo12->setEnabled(anim);
  HScroll9->setEnabled(anim);
  Label23->setEnabled(anim);
  Check1->setChecked(m.check1);
  Check2->setChecked(m.check2);
  // In an exclusive group the checked button cannot be unchecked directly. Exclusion is lifted
  // while the four states are set one by one, so the result does not depend on their order.
  for (auto* o : Option1) o->setAutoExclusive(false);
  for (int k = 0; k < 4; ++k) Option1[size_t(k)]->setChecked(k == m.option1);
  for (auto* o : Option1) o->setAutoExclusive(true);
  Command6->setEnabled(m.relativeEnabled);
  Label16->setText(FromSjis(m.label16));
  Label20->setText(FromSjis(m.label20));
  setWindowTitle(FromSjis(m.caption));
  // The view's scroll ranges follow the character's size.
  HScroll3->setMaximum(std::max(0, int(std::lround(Val(m.combo8) - 360 + 4))));
  // A height of 512 gives 512 - 360 + 4 = 156. Up to 356 the result is 0 and the bar has no
  // travel.
  VScroll1->setMaximum(std::max(0, int(std::lround(Val(m.combo9) - 360 + 4))));
  // read() leaves the old image in place when a file cannot be loaded, so this is where it is
  // taken out of the view.
  if (m.picture.width == kNoPictureSize) Picture2->picture = QImage();
  spinsFollowBoxes();
  applying_ = false;
  // Called after applying_ has dropped, and called directly, since the two boxes send no signal
  // when their index has not changed.
  drawMethodChanged();
  actionChanged();
  Picture2->update();
}

// Copies the inputs that the user can change without a model step. The choices in Combo1, Combo3,
// Combo4, Combo7 and Combo10 to Combo13 are not read here; they reach the model through the Choose
// steps.
void Character::toModel() {
  CharacterModel& m = *m_;
  for (int k = 0; k < 24; ++k) m.text1[size_t(k)] = Plain(Text1[size_t(k)]->text());
  m.combo8 = Plain(Combo8->currentText());
  m.combo9 = Plain(Combo9->currentText());
  m.text2 = Plain(Text2->text());
  m.text4 = Plain(Text4->text());
  m.text5 = Plain(Text5->text());
  m.text7 = ToSjis(Text7->text());
  // An empty selection gives -1, which is turned into 0 for these two. Combo5 below keeps its -1.
  m.combo6 = std::max(0, Combo6->currentIndex());
  m.combo2 = std::max(0, Combo2->currentIndex());
  m.combo5 = Combo5->currentIndex();
  m.check1 = Check1->isChecked();
  m.check2 = Check2->isChecked();
  // The state buttons have no handler, so this loop is how a click on them reaches the model. With
  // none checked, option1 keeps its value.
  for (int k = 0; k < 4; ++k)
    if (Option1[size_t(k)]->isChecked()) m.option1 = k;
}

// To be called once, after construction and before the window is shown; a second call would add
// the entries of Combo5, Combo8 and Combo9 again.
void Character::load() {
  // Adding the first entry to an empty list selects it and fires its signal. applying_ keeps those
  // first entries from being taken for the user's input.
  applying_ = true;
  for (const char* c : {"画面の中心", "画面右(下)", "現在位置"}) Combo5->addItem(QString::fromUtf8(c));
  Combo5->setCurrentIndex(-1);
  for (const char* p : {"8", "16", "32", "48", "64", "96", "128", "256", "320", "480", "512", "640"}) {
    Combo8->addItem(QString::fromLatin1(p));
    Combo9->addItem(QString::fromLatin1(p));
  }
  Fill(Combo6, CharDrawMethodNames());
  Fill(Combo2, ActionMethodNames());
  applying_ = false;
  // The item lists, okEnabled and the values shown by fromModel are taken from the model after
  // Open(). It may call back into read(), which by now has a view to write to.
  m_->Open();
  applying_ = true;
  Fill(Combo1, m_->anim.items);
  Fill(Combo3, m_->script.items);
  Fill(Combo10, m_->parent.items);
  Fill(Combo11, m_->path.items);
  Fill(Combo13, m_->active.items);
  Fill(Combo4, m_->bitmapItems);
  Fill(Combo7, m_->layerItems);
  applying_ = false;
  Command1->setEnabled(m_->okEnabled);
  if (auto* events = kit::FindForm(QStringLiteral("Form8"))) {
    kit::DockFormOnScreen(this, events, kit::DockSide::kBelow);
  }
  Picture2->blink = false;
  overBitmap_ = false;
  Picture4->move(608, 368);
  fromModel();
  Timer1->start();
}

void Character::Command1_Click() {
  // One OK per opening: the window is closing once it has stored.
  if (!Command1->isEnabled() || committed_) return;
  // The boxes are read once more, so that Commit stores text whose handler has not passed it on.
  toModel();
  if (!m_->Commit()) {
    // When Commit refuses, the window stays open and shows the model's present state. committed_
    // is still down, so OK can be pressed again.
    fromModel();
    return;
  }
  committed_ = true;
  closeByCode();
}

void Character::Command6_Click() {
  // The dialog's model is built from the editor's model, so the boxes have to be copied there
  // first. The magnifier is hidden meanwhile, and the timer's next DrawMagnifier after closing
  // brings it back.
  toModel();
  Picture4->hide();
  auto* dialog = new CharPosSet(this, this);
  RunModal(dialog);
}

void Character::Command11_Click() {
  // Brings the model up to date with the boxes before the dialog copies the working record. The
  // script number is the exception: the dialog reads it from the box itself.
  toModel();
  Picture4->hide();
  auto* dialog = new CharValInit(this, this);
  RunModal(dialog);
  Picture4->show();
}

bool Character::formKeyDown(int keyCode, int) {
  // Keeps the bar between 0 and its maximum.
  auto step = [](QScrollBar* bar, int d) {
    const int v = bar->value() + d;
    bar->setValue(d < 0 ? (v < 0 ? 0 : v) : (v > bar->maximum() ? bar->maximum() : v));
  };
  switch (keyCode) {
    // 0x25 to 0x28 are the Windows key codes for Left, Up, Right and Down. One press scrolls the
    // view by 8 pixels.
    case 0x26: step(VScroll1, -8); break;
    case 0x28: step(VScroll1, 8); break;
    case 0x25: step(HScroll3, -8); break;
    case 0x27: step(HScroll3, 8); break;
    case kit::kKeyF1: {
      kit::Services().openHelp(Q(State().gAppFolder) + QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_7.html#i4-7"));
      break;
    }
    default: break;
  }
  // Up and Down also step the focused number box.
  if (keyCode == 0x26 || keyCode == 0x28) {
    // The view has already scrolled in the switch above, so with the focus in a number box Up and
    // Down do both.
    for (int k = 0; k < 24; ++k)
      if (Text1[size_t(k)]->hasFocus()) run([&] { m_->ArrowKey(k, keyCode == 0x26); });
    if (Text4->hasFocus()) {
      const double v = Val(Plain(Text4->text()));
      // Up lowers the number and Down raises it, in the same sense as the vertical scroll bar.
      // Setting the text fires textChanged, which tidies and colours it; the model gets it at the
      // next toModel.
      if (keyCode == 0x26 && v > 0) Text4->setText(Q(FormatNumber(v - 1)));
      if (keyCode == 0x28) Text4->setText(Q(FormatNumber(v + 1)));
    }
    if (Text5->hasFocus()) {
      const double v = Val(Plain(Text5->text()));
      if (keyCode == 0x26 && v > 0) Text5->setText(Q(FormatNumber(v - 1)));
      // 9999 is the largest number that fits the box's limit of four typed characters.
      if (keyCode == 0x28 && v < 9999) Text5->setText(Q(FormatNumber(v + 1)));
    }
  }
  return false;
}

// Takes a point of the picture, as SurfacePoint gives it. MagnifierAt picks the square around it
// and the place of the marker; the pixels come from the view itself.
void Character::DrawMagnifier(double x, double y) {
  const auto& m = *m_;
  const double X = Val(m.text1[13]), Y = Val(m.text1[14]);
  const int sx = HScroll3->value(), sy = VScroll1->value();
  const MagnifierSquare sq = MagnifierAt(x, y, X, Y, Val(m.combo8), Val(m.combo9), sx, sy);
  // The square as the view shows it, frames included, at twice the size.
  const QPixmap view = Picture2->grab();
  QImage out(128, 128, QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  // Goes from picture back to view coordinates: a square starting at column 50, with origin 32 and
  // scroll 8, is taken from column 10 of the view.
  const QRectF src(sq.ox - X - sx, sq.oy - Y - sy, sq.n, sq.n);
  // A square of n pixels fills 2n: 64 covers the whole 128, and a smaller one leaves the rest
  // black.
  p.drawPixmap(QRectF(0, 0, 2.0 * sq.n, 2.0 * sq.n), view, src);
  // The marker shows the cursor's place, so it is left out once the mouse has gone from the view
  // to the form.
  if (overBitmap_) {
    p.setPen(QColor(255, 0, 0));
    p.drawRect(sq.markX, sq.markY, 3, 3);
  }
  p.end();
  Picture4->setPixmap(QPixmap::fromImage(out));
  Picture4->show();
  Picture4->raise();
}

// Arrives when the mouse is over the form's own background. The magnifier goes back to its home
// place and loses its marker.
void Character::mouseMoveEvent(QMouseEvent* e) {
  overBitmap_ = false;
  Picture4->move(608, 368);
  Picture4->setVisible(HScroll3->value() == 0 && VScroll1->value() == 0);
  VbForm::mouseMoveEvent(e);
}

bool Character::eventFilter(QObject* watched, QEvent* e) {
  // The locked parent and active-link boxes open their lists.
  if (QLineEdit* box = kit::DragNumberInBox(kit::OwnLineEdit(this, watched), e, drag_)) {
    if (box == Text1[19]) {
      // The model is given entry 0 before the list appears, so that is the choice in force if the
      // user then picks nothing. The list takes the place of the two step buttons until an entry
      // is picked.
      run([&] { m_->ChooseParent(0); });
      CommandUp->hide();
      CommandDown->hide();
      Combo10->show();
    } else if (box == Text1[23]) {
      run([&] { m_->ChooseActive(0); });
      Combo13->show();
    }
  }
  return VbForm::eventFilter(watched, e);
}

void Character::unloaded(bool) { State().gbCharEditOpen = false; }
void Character::discarded() { State().gbCharEditOpen = false; }

// ---------------------------------------------------------------- CharValInit

CharValInit::CharValInit(Character* editor, QWidget* parent)
    : VbForm(QStringLiteral("CharValInit"), parent), editor_(editor) {
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("通常変数(i)初期値設定"));
  setKeyPreview(true);
  std::optional<std::string> scriptBox;
  // With the editor open its box decides which script's memo supplies the names, even if the
  // number is not stored yet. Otherwise the model gets no text and looks in the stored record.
  if (State().gbCharEditOpen && editor_) scriptBox = Plain(editor_->Text1[7]->text());
  // A local copy is enough, because the model copies the 64 values in its constructor and keeps no
  // reference to the record.
  const CharMemRecord work = editor_ ? editor_->model().work() : CharMemRecord{};
  m_ = std::make_unique<CharValInitModel>(State(), work, scriptBox);
  auto* grid = new QGridLayout(this);
  Command1 = new QPushButton(QStringLiteral("全設定クリア"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setToolTip(QStringLiteral("データを消去します。"));
  Command10 = new QPushButton(QStringLiteral("貼付"), this);
  Command10->setObjectName(QStringLiteral("Command10"));
  Command10->setToolTip(QStringLiteral("クリップボードからデータを貼り付けます。"));
  Command8 = new QPushButton(QStringLiteral("複写"), this);
  Command8->setObjectName(QStringLiteral("Command8"));
  Command8->setToolTip(QStringLiteral("データをクリップボードへコピーします。"));
  Command3 = new QPushButton(QStringLiteral("OK"), this);
  Command3->setObjectName(QStringLiteral("Command3"));
  Command3->setDefault(true);
  Command3->setEnabled(m_->okEnabled);
  grid->addWidget(Command1, 0, 0);
  grid->addWidget(Command10, 0, 1);
  grid->addWidget(Command8, 0, 2);
  grid->addWidget(Command3, 0, 3);
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName(QStringLiteral("VScroll1"));
  VScroll1->setRange(0, kValTopMax);
  VScroll1->setSingleStep(1);
  VScroll1->setPageStep(10);
  for (int r = 0; r < kValRows; ++r) {
    Label1[size_t(r)] = new QLabel(this);
    Label1[size_t(r)]->setObjectName(QStringLiteral("Label1_%1").arg(r));
    Label1[size_t(r)]->setFrameShape(QFrame::Box);
    Text1[size_t(r)] = Box(this, QStringLiteral("Text1_%1").arg(r), 9);
    Text1[size_t(r)]->setStyleSheet(QStringLiteral("color: rgb(0, 0, 208)"));
    grid->addWidget(Label1[size_t(r)], r + 1, 0, 1, 3);
    grid->addWidget(Text1[size_t(r)], r + 1, 3);
    connect(Text1[size_t(r)], &QLineEdit::textChanged, this, [this, r] {
      // This also fires while ShowValuePage fills the boxes. `top` already has its new value then,
      // so a number is written back to the variable it came from. Filling the boxes before SetTop
      // would store them under the wrong variables.
      m_->BoxChanged(r, Plain(Text1[size_t(r)]->text()));
    });
    connect(Text1[size_t(r)], &kit::VbTextBox::gotFocus, this, [this, r] {
      m_->focusRow = r;
      kit::SelectAllText(Text1[size_t(r)]);
    });
    // Text that BoxChanged did not accept is replaced here by the stored value.
    connect(Text1[size_t(r)], &kit::VbTextBox::lostFocus, this, [this] { ShowValuePage(); });
    Text1[size_t(r)]->installEventFilter(this);
  }
  grid->addWidget(VScroll1, 1, 4, kValRows, 1);
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    // The order matters: the page is drawn from `top`, so the model has to move first.
    m_->SetTop(v);
    ShowValuePage();
  });
  connect(Command1, &QPushButton::clicked, this, [this] {
    m_->ClearAll();
    ShowValuePage();
  });
  connect(Command8, &QPushButton::clicked, this, [this] {
    kit::Services().setClipboardText(Q(m_->CopyText()));
  });
  connect(Command10, &QPushButton::clicked, this, [this] {
    m_->Paste(Plain(kit::Services().clipboardText()));
    ShowValuePage();
  });
  connect(Command3, &QPushButton::clicked, this, &CharValInit::Command3_Click);
  ShowValuePage();
}

void CharValInit::ShowValuePage() {
  // Stops a nested call from starting a second pass while the boxes are being set.
  if (filling_) return;
  filling_ = true;
  for (int r = 0; r < kValRows; ++r) {
    const QString label = FromSjis(m_->RowLabel(r));
    Label1[size_t(r)]->setText(label);
    Label1[size_t(r)]->setToolTip(label);
    SetText(Text1[size_t(r)], m_->RowText(r));
  }
  filling_ = false;
}

void CharValInit::Command3_Click() {
  if (!Command3->isEnabled()) return;
  // The values go into the editor's working record. Closing the dialog in another way skips this
  // line and leaves the record as it was.
  if (editor_) m_->WriteTo(editor_->model().work());
  closeByCode();
}

bool CharValInit::eventFilter(QObject* watched, QEvent* e) {
  kit::DragNumberInBox(kit::OwnLineEdit(this, watched), e, drag_);
  return VbForm::eventFilter(watched, e);
}

bool CharValInit::formKeyDown(int keyCode, int) {
  if (keyCode != 0x26 && keyCode != 0x28) return false;
  const int top = m_->top;
  m_->Key(keyCode == 0x26);
  // Moving the bar fires its handler, which redraws the page. When just the focus row has changed,
  // `top` is the same and no scrolling is needed. Down on the last row with top 0 gives top 1, and
  // the focus stays in row 9.
  if (m_->top != top) VScroll1->setValue(m_->top);
  Text1[size_t(m_->focusRow)]->setFocus();
  return false;
}

// ---------------------------------------------------------------- CharPosSet

CharPosView::CharPosView(CharPosSet* owner) : QWidget(owner), owner_(owner) {
  setObjectName(QStringLiteral("Picture1"));
  setFixedSize(kPosViewWidth, kPosViewHeight);
  setMouseTracking(true);
  buffer.fill(Qt::black);
}

// Draws the list in order into a buffer of its own, later items over earlier ones. paintEvent then
// just copies the buffer, so uncovering the window does not need the model.
void CharPosView::Render(const std::vector<PosDrawOp>& ops) {
  buffer.fill(Qt::black);
  QPainter p(&buffer);
  for (const PosDrawOp& op : ops) {
    switch (op.kind) {
      case PosDrawOp::kOutline:
        if (op.w > 0 && op.h > 0) {
          p.setPen(Rgb(op.rgb));
          p.setBrush(Qt::NoBrush);
          // The outline adds a pixel, so a width of 16 is passed as 15 to cover 16 pixels.
          p.drawRect(op.x, op.y, op.w - 1, op.h - 1);
        }
        break;
      case PosDrawOp::kLine:
        // Qt draws both ends of a line, so the end is pulled back by one towards the start: a
        // vertical line from 0 to 10 stops at 9. A line whose two ends are equal matches neither
        // case below and draws nothing.
        p.setPen(Rgb(op.rgb));
        // The end point is not drawn.
        if (op.x == op.x2 && op.y2 != op.y) p.drawLine(op.x, op.y, op.x2, op.y2 - (op.y2 > op.y ? 1 : -1));
        else if (op.x2 != op.x) p.drawLine(op.x, op.y, op.x2 - (op.x2 > op.x ? 1 : -1), op.y2);
        break;
      case PosDrawOp::kCopy:
      case PosDrawOp::kOr: {
        const QImage& src = op.holder == PosDrawOp::kChild ? owner_->childPicture : owner_->parentPicture;
        if (op.w <= 0 || op.h <= 0) break;
        QImage cell(op.w, op.h, QImage::Format_RGB32);
        // Whatever the picture does not cover stays black. For kCopy that paints black, while for
        // kOr black adds no bits and leaves the buffer as it was.
        cell.fill(Qt::black);
        if (!src.isNull()) {
          QPainter c(&cell);
          c.drawImage(0, 0, src.convertToFormat(QImage::Format_RGB32), op.sx, op.sy, op.w, op.h);
        }
        // Combines the colour bits of the cell with those already in the buffer. The normal mode
        // is restored right after drawing, because the same painter goes on with the next items.
        if (op.kind == PosDrawOp::kOr) p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.drawImage(op.x, op.y, cell);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
      }
    }
  }
  update();
}

void CharPosView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer);
}

void CharPosView::mouseMoveEvent(QMouseEvent* e) {
  // Builds a bit mask of the buttons held down: 1 left, 2 right, 4 middle, so left and right
  // together give 3. It needs buttons(), since a move event has no single button of its own.
  int buttons = 0;
  if (e->buttons() & Qt::LeftButton) buttons += 1;
  if (e->buttons() & Qt::RightButton) buttons += 2;
  if (e->buttons() & Qt::MiddleButton) buttons += 4;
  owner_->model().MouseMove(e->position().x(), e->position().y(), buttons, kit::VbShiftMask(e->modifiers()));
  owner_->RefreshPosView();
}

void CharPosView::mouseReleaseEvent(QMouseEvent* e) {
  // Here button() is the one just released, sent with the same numbers as in the mask above; a
  // button other than left or right counts as 4.
  owner_->model().MouseUp(e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4);
  owner_->RefreshPosView();
}

CharPosSet::CharPosSet(Character* editor, QWidget* parent)
    : VbForm(QStringLiteral("CharPosSet"), parent), editor_(editor) {
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("相対座標指定"));
  setKeyPreview(true);
  // The model is built on the editor's model, so `editor` must not be null here.
  m_ = std::make_unique<CharPosSetModel>(State(), editor->model());
  auto* grid = new QGridLayout(this);
  Label3 = new QLabel(this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label5 = new QLabel(this);
  Label5->setObjectName(QStringLiteral("Label5"));
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));
  HScroll1->setTracking(false);  // dragging the thumb does not redraw
  Command6 = new QPushButton(QStringLiteral("OK"), this);
  Command6->setObjectName(QStringLiteral("Command6"));
  Command6->setDefault(true);
  Picture1 = new CharPosView(this);
  const char* pans[4] = {"▲", "▼", "◀", "▶"};
  QPushButton** panButtons[4] = {&Command1, &Command2, &Command3, &Command4};
  // The same order as the arrows in `pans`: Up, Down, Left, Right. The buttons thus call Pan with
  // the codes that the arrow keys send.
  const int panKeys[4] = {0x26, 0x28, 0x25, 0x27};
  for (int k = 0; k < 4; ++k) {
    *panButtons[k] = new QPushButton(QString::fromUtf8(pans[k]), this);
    (*panButtons[k])->setObjectName(QStringLiteral("Command%1").arg(k + 1));
    connect(*panButtons[k], &QPushButton::clicked, this, [this, key = panKeys[k]] {
      m_->Pan(key);
      RefreshPosView();
    });
  }
  grid->addWidget(Label3, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("参照アニメーションフレーム No."), this), 1, 0);
  grid->addWidget(Label5, 1, 1);
  grid->addWidget(HScroll1, 1, 2);
  grid->addWidget(Command6, 1, 3);
  grid->addWidget(Picture1, 2, 0, 1, 4);
  grid->addWidget(Command1, 3, 0);
  grid->addWidget(Command2, 3, 1);
  grid->addWidget(Command3, 3, 2);
  grid->addWidget(Command4, 3, 3);
  grid->addWidget(Label1, 4, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("グリッド移動幅 [Ctrl]:x32 通常:x16 [Shift]:x8 [Alt]:x4 [Ctrl][Alt]:x2 [Shift][Alt]:x1"), this), 5, 0, 1, 4);

  // A failed Open is reported, but the dialog is still built from what the model holds.
  if (!m_->Open())
    ShowMessage(Sjis("シーンファイルを先に指定してください。"), host::MB_OK | host::MB_ICONSTOP);
  // The model names the files and the pixels are loaded here. This has to come before the first
  // RefreshPosView, since Render draws black for a picture that is not there.
  if (!m_->childPicturePath.empty()) LoadPictureSize(m_->childPicturePath, &childPicture);
  if (!m_->parentPicturePath.empty()) LoadPictureSize(m_->parentPicturePath, &parentPicture);
  Label3->setText(FromSjis(m_->parentCaption));
  HScroll1->setRange(0, m_->scrollMax);
  HScroll1->setEnabled(m_->scrollEnabled);
  // Set after the range, which would otherwise cut the value, and before the handler is connected,
  // so that the first drawing happens once, at the end of the constructor.
  HScroll1->setValue(m_->scrollValue);
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    m_->scrollValue = v;
    RefreshPosView();
  });
  connect(Command6, &QPushButton::clicked, this, &CharPosSet::Command6_Click);
  RefreshPosView();
}

// Brings the labels and the view in line with the model. Handlers change the model first and then
// call this.
void CharPosSet::RefreshPosView() {
  Label5->setText(QString::number(m_->scrollValue));
  Picture1->Render(m_->Redraw());
  Label1->setText(Q(m_->CoordinateLine()));
}

void CharPosSet::Command6_Click() {
  const auto r = m_->Ok();
  if (editor_) {
    // Setting the editor's boxes fires their textChanged handlers, and through them the X, the Y
    // and the frame pass through SetText1 into the editor's model. It has to happen before
    // closeByCode.
    editor_->Text1[0]->setText(Q(r.x));
    editor_->Text1[1]->setText(Q(r.y));
    editor_->Text1[21]->setText(Q(r.frame));
  }
  closeByCode();
}

bool CharPosSet::formKeyDown(int keyCode, int shift) {
  if (keyCode >= 0x25 && keyCode <= 0x28) {
    // Nudge gets the key first, with the shift state, and tells whether it used it. If not, the
    // same key pans the view.
    if (m_->Nudge(keyCode, shift)) {
      RefreshPosView();
    } else {
      m_->Pan(keyCode);
      RefreshPosView();
    }
    return false;
  }
  // The low three bits of `shift` stand for Shift, Ctrl and Alt; F1 opens the help when none of
  // them is held.
  if (keyCode == kit::kKeyF1 && (shift & 7) == 0)
    kit::Services().openHelp(Q(State().gAppFolder) + QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_8.html#i4-8"));
  return false;
}

// ---------------------------------------------------------------- opening

void OpenDrawEventEditor(int32_t kind) {
  kit::VbForm* w = nullptr;
  if (kind == 1) {
    auto* c = new Character();
    c->load();
    w = c;
  } else if (kind == 11 || kind == 13 || kind == 14) {
    // Set before the window is made, so that the number is in place when its constructor and
    // load() run.
    CharPaint::gnCharPaintFuncID = int16_t(kind);
    auto* p = new CharPaint();
    p->load();
    w = p;
  } else if (kind == 12) {
    auto* p = new MapChipPaint();
    p->load();
    w = p;
  }
  if (w) RunModal(w);
}

}  // namespace editor::drawevents
