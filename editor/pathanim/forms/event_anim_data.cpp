/*
 * Runs the modal dialog in which a picture sheet is divided into cells and runs of frames become
 * animation patterns. A user action goes from a widget's signal to act(), which changes the
 * AnimEditor state and then has render() copy that state back into the widgets. Handlers that
 * render() would set off return early while rendering_ is set, so functions such as
 * frameCursorUpdate() are called explicitly to recompute marks, scrolling and preview. The form is
 * also its editor's picture reader and keeps the image that AnimSheet and AnimPreview draw. The
 * constructor builds the widgets; load() must follow once to fill them.
 */
#include "editor/pathanim/forms/event_anim_data.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editor/kit/form_helpers.h"
#include "editor/kit/number_drag.h"
#include "editor/kit/services.h"
#include "editor/picture/picture_loader.h"
#include "formats/blocks.h"
#include "host/core/msgbox.h"

namespace editor::pathanim {
namespace {

using kit::FromSjis;
using kit::ToSjis;

// Size of the visible part of the sheet. The scroll limits and the scroll-to-cursor rule are
// computed from it.
constexpr int kViewW = 704, kViewH = 352;
const QColor kGrey(170, 170, 170), kWhite(255, 255, 255);

template <class T>
T* Named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 18);
  return l;
}

// Rounds halves upward (2.5 gives 3, -2.5 gives -2). The clamp to a billion either way keeps the
// cast inside int32_t for very large typed numbers.
int32_t ToPixels(double v) { return int32_t(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); }

}  // namespace

AnimSheet::AnimSheet(EventAnimData* form, QWidget* parent) : QWidget(parent), form_(form) {}

// Paints back to front: black, the picture, the two rectangles, then the outlines, so where marks
// overlap the later one wins. Black goes first because the picture may have transparent parts.
void AnimSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!form_->sheet().isNull()) p.drawImage(0, 0, form_->sheet());
  auto frame = [&](const QRect& r, const QColor& c) {
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    // drawRect with a thin pen covers one pixel more than the rectangle's size, so 1 is taken off
    // each side length; the border of an 8x8 cell then stays on that cell's pixels 0 to 7.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  };
  frame(form_->Shape1, QColor(0, 255, 255));
  frame(form_->Shape3, form_->markerColor);
  // Set 0, the frames up to the cursor, blinks with the marker colour; set 1, the selected
  // pattern, is red and drawn on top.
  for (int set = 0; set < 2; ++set) {
    if (!form_->outlineShown[size_t(set)]) continue;
    p.setPen(set == 0 ? form_->markerColor : QColor(255, 0, 0));
    for (const auto& l : form_->outlines[size_t(set)]) p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
}

AnimPreview::AnimPreview(EventAnimData* form, QWidget* parent) : QWidget(parent), form_(form) {}

// Finds the cell of gNowFrame from the editor's current texts and scales it into the box inside a
// one-pixel border. Columns and cell sizes are raised to at least 1, so an empty or zero size
// still gives a usable cell.
void AnimPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const auto& ed = form_->logic();
  const int32_t n = std::max<int32_t>(1, ed.nSheetColumns);
  const int32_t w = std::max(1, ToPixels(Val(ed.widthText))), h = std::max(1, ToPixels(Val(ed.heightText)));
  const CellPos c = FrameCell(form_->gNowFrame, n, w, h, ToPixels(Val(ed.originLabel)));
  const double z = form_->dPreviewZoom;
  const QRect target(1, 1, width() - 2, height() - 2);
  // The cell straight from the sheet's image, black where the sheet has none.
  p.fillRect(target, Qt::black);
  if (form_->sheet().isNull()) return;
  // Undoes the zoom to get the source size. A 32-pixel cell at zoom 2 has a 66-pixel box, a
  // 64-pixel target and so a 32-pixel source.
  const QRect source(c.left, c.top, ToPixels(target.width() / z), ToPixels(target.height() / z));
  p.drawImage(target, form_->sheet(), source);
}

// ed_ receives this form as its PictureReader while sheet_, declared after ed_, is not yet
// constructed. No picture may be read before the constructor body; ed_.Load() therefore waits for
// load().
EventAnimData::EventAnimData(EditorState& state, QWidget* parent)
    : kit::VbForm(QStringLiteral("EventAnimData"), parent), s_(state), ed_(state, *this) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("アニメーションデータ"));
  setKeyPreview(true);
  build();
  // host_ is declared before ed_, so it outlives the editor that keeps a pointer to it.
  ed_.setHost(host_);
}

// Answers the editor's request for a sheet and keeps the image as a side effect, so the size the
// editor calculates with and the picture on screen come from the same read. On failure the old
// image is dropped as well, otherwise the views would go on drawing the previous sheet.
std::optional<PictureSize> EventAnimData::read(const std::string& hostPath) {
  const auto img = editor::picture::LoadPngPicture(QString::fromStdString(hostPath));
  if (!img || img->isNull()) {
    sheet_ = QImage();
    return std::nullopt;
  }
  sheet_ = *img;  // alpha kept: the views draw it over black
  return PictureSize{sheet_.width(), sheet_.height()};
}

// Creates the widgets, which their Qt parents own, and connects the signals last, so that setting
// ranges and first texts here calls no handler.
void EventAnimData::build() {
  setFixedSize(745, 575);
  AddLabel(this, QStringLiteral("ビットマップID："), 8, 8, 100);
  Combo1 = Named(new QComboBox(this), QStringLiteral("Combo1"));
  Combo1->setGeometry(110, 6, 300, 22);
  const char* sizeLabels[2] = {"横サイズ：", "縦サイズ："};
  for (int i = 0; i < 2; ++i) {
    AddLabel(this, QString::fromUtf8(sizeLabels[i]), 8 + i * 150, 34, 70);
    Text2[size_t(i)] = Named(new kit::VbTextBox(this), QStringLiteral("Text2(%1)").arg(i));
    Text2[size_t(i)]->setGeometry(78 + i * 150, 32, 48, 20);
    Text2[size_t(i)]->setTypingLimit(5);
    Text2[size_t(i)]->installEventFilter(this);
  }
  HScroll3 = Named(new QScrollBar(Qt::Horizontal, this), QStringLiteral("HScroll3"));
  HScroll3->setGeometry(128, 32, 16, 20);
  HScroll3->setRange(0, 4096);
  VScroll2 = Named(new QScrollBar(Qt::Vertical, this), QStringLiteral("VScroll2"));
  VScroll2->setGeometry(278, 32, 16, 20);
  VScroll2->setRange(0, 4096);
  // Six buttons fit in a row: index 5 ends the first, index 6 starts the second at x 300, y 48.
  // The preset table must hold at least these 11 entries, and the button index is also the preset
  // index.
  for (int i = 0; i < 11; ++i) {
    const auto& preset = AnimCellPresets()[size_t(i)];
    Option3[size_t(i)] = Named(new QRadioButton(QString::fromUtf8(preset.caption), this),
                               QStringLiteral("Option3(%1)").arg(i));
    Option3[size_t(i)]->setGeometry(300 + (i % 6) * 74, 30 + (i / 6) * 18, 74, 18);
  }
  AddLabel(this, QStringLiteral("アニメーションの起点のＹ座標："), 8, 70, 190);
  Text1 = Named(new kit::VbTextBox(this), QStringLiteral("Text1"));
  Text1->setGeometry(200, 68, 48, 20);
  Text1->setTypingLimit(5);
  Text1->installEventFilter(this);
  VScroll1 = Named(new QScrollBar(Qt::Vertical, this), QStringLiteral("VScroll1"));
  VScroll1->setGeometry(250, 68, 16, 20);
  VScroll1->setRange(0, 4096);
  AddLabel(this, QStringLiteral("(Ｘ座標は常に0が起点)"), 270, 70, 160);
  Label11 = Named(new QLabel(QStringLiteral("0"), this), QStringLiteral("Label11"));
  Label11->hide();

  Picture1 = Named(new QWidget(this), QStringLiteral("Picture1"));
  Picture1->setGeometry(8, 94, kViewW, kViewH);
  Picture1->setAutoFillBackground(true);
  Picture1->setFocusPolicy(Qt::StrongFocus);
  // The sheet is a child of Picture1, which clips it; scrolling is done by moving the sheet to
  // negative positions inside that parent.
  Picture2 = Named(new AnimSheet(this, Picture1), QStringLiteral("Picture2"));
  Picture2->setGeometry(0, 0, 256, 256);
  Picture3 = Named(new AnimPreview(this, Picture1), QStringLiteral("Picture3"));
  VScroll3 = Named(new QScrollBar(Qt::Vertical, this), QStringLiteral("VScroll3"));
  VScroll3->setGeometry(8 + kViewW, 94, 16, kViewH);
  VScroll3->setRange(0, 0);
  VScroll3->setPageStep(8);
  HScroll4 = Named(new QScrollBar(Qt::Horizontal, this), QStringLiteral("HScroll4"));
  HScroll4->setGeometry(8, 94 + kViewH, kViewW, 16);
  HScroll4->setRange(0, 0);
  HScroll4->setPageStep(8);

  auto* frame = new QGroupBox(QStringLiteral("アニメーションパターン定義"), this);
  frame->setGeometry(8, 466, 420, 104);
  Label4 = Named(new QLabel(QStringLiteral("0"), frame), QStringLiteral("Label4"));
  AddLabel(frame, QStringLiteral("アニメーションフレーム No."), 6, 18, 160);
  Label4->setGeometry(166, 18, 60, 18);
  HScroll1 = Named(new QScrollBar(Qt::Horizontal, frame), QStringLiteral("HScroll1"));
  HScroll1->setGeometry(6, 38, 220, 16);
  HScroll1->setRange(0, kMaxAnimFrame);
  Command1 = Named(new QPushButton(QStringLiteral("パターン追加(&A)＞"), frame), QStringLiteral("Command1"));
  Command1->setGeometry(6, 60, 140, 24);
  AddLabel(frame, QStringLiteral("アニメーションパターン："), 232, 14, 180);
  List2 = Named(new QListWidget(frame), QStringLiteral("List2"));
  List2->setGeometry(232, 32, 120, 66);
  List1 = Named(new QListWidget(frame), QStringLiteral("List1"));
  List1->hide();
  Command2 = Named(new QPushButton(QStringLiteral("削除(&D)"), frame), QStringLiteral("Command2"));
  Command2->setGeometry(356, 32, 58, 22);
  Command4 = Named(new QPushButton(QStringLiteral("+"), frame), QStringLiteral("Command4"));
  Command4->setGeometry(356, 56, 28, 22);
  Command4->setToolTip(QStringLiteral("選択中のパターンのフレーム数を増やします"));
  Command5 = Named(new QPushButton(QStringLiteral("-"), frame), QStringLiteral("Command5"));
  Command5->setGeometry(386, 56, 28, 22);
  Command5->setToolTip(QStringLiteral("選択中のパターンのフレーム数を減らします"));

  auto* check = new QGroupBox(QStringLiteral("アニメーションチェック"), this);
  check->setGeometry(432, 466, 234, 104);
  AddLabel(check, QStringLiteral("再生中のアニメーションパターンID："), 6, 18, 190);
  Label14 = Named(new QLabel(check), QStringLiteral("Label14"));
  Label14->setGeometry(196, 18, 30, 18);
  AddLabel(check, QStringLiteral("アニメスピード(参考)："), 6, 38, 130);
  Label8 = Named(new QLabel(QStringLiteral("0"), check), QStringLiteral("Label8"));
  Label8->setGeometry(136, 38, 30, 18);
  HScroll2 = Named(new QScrollBar(Qt::Horizontal, check), QStringLiteral("HScroll2"));
  HScroll2->setGeometry(6, 57, 102, 16);
  HScroll2->setRange(0, 59);
  Label7 = Named(new QLabel(check), QStringLiteral("Label7"));
  Label7->setGeometry(112, 56, 118, 18);
  AddLabel(check, QStringLiteral("再生サイズ(参考)："), 6, 80, 110);
  Combo2 = Named(new QComboBox(check), QStringLiteral("Combo2"));
  Combo2->setGeometry(116, 78, 100, 22);
  Command3 = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command3"));
  Command3->setGeometry(668, 540, 70, 28);
  Command3->setDefault(true);

  // Timer1 gets no interval here. It starts when a pattern is selected or the speed bar moves,
  // each time with the interval taken from that bar.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(100);

  // activated fires on a user's choice but not on setCurrentIndex(), so render() can set the box
  // without choosing the picture again.
  connect(Combo1, &QComboBox::activated, this, [this](int i) {
    act([&] { ed_.ChoosePicture(i); });
    pictureChosen();
  });
  for (int i = 0; i < 2; ++i)
    connect(Text2[size_t(i)], &QLineEdit::textChanged, this, [this, i](const QString& t) {
      // act() would do nothing during rendering anyway; this test also skips the follow-up, which
      // would otherwise run on half-filled widgets.
      if (rendering_) return;
      act([&] { i == 0 ? ed_.SetCellWidthText(ToSjis(t)) : ed_.SetCellHeightText(ToSjis(t)); });
      afterCellChange();
    });
  connect(Text1, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (rendering_) return;
    act([&] { ed_.SetYOriginText(ToSjis(t)); });
    afterOriginChange();
  });
  for (auto* b : {Text2[0], Text2[1], Text1})
    connect(b, &kit::VbTextBox::gotFocus, this, [b] { kit::FocusAndSelectAll(b); });
  connect(HScroll3, &QScrollBar::valueChanged, this, [this](int v) {
    if (rendering_) return;
    act([&] { ed_.SetWidthSpin(v); });
    afterCellChange();
  });
  connect(VScroll2, &QScrollBar::valueChanged, this, [this](int v) {
    if (rendering_) return;
    act([&] { ed_.SetHeightSpin(v); });
    afterCellChange();
  });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    if (rendering_) return;
    act([&] { ed_.SetYOriginSpin(v); });
    afterOriginChange();
  });
  // clicked is not emitted by setChecked(), so marking a button from code leaves the cell size
  // alone.
  for (int i = 0; i < 11; ++i)
    connect(Option3[size_t(i)], &QRadioButton::clicked, this, [this, i] {
      act([&] { ed_.ChoosePreset(i); });
      afterCellChange();
      Picture1->setFocus();
    });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    if (rendering_) return;
    act([&] { ed_.SetFrameCursor(v); });
    frameCursorUpdate();
  });
  // Wraps the four list buttons, which differ only in the AnimEditor method called. Both updates
  // are needed: a changed list moves the start of the next pattern as well as the bounds of the
  // selected one.
  auto listOp = [this](QPushButton* b, void (AnimEditor::*op)()) {
    connect(b, &QPushButton::clicked, this, [this, op] {
      act([&] { (ed_.*op)(); });
      frameCursorUpdate();
      patternSelectionUpdate();
    });
  };
  listOp(Command1, &AnimEditor::Add);
  listOp(Command2, &AnimEditor::Delete);
  listOp(Command4, &AnimEditor::Lengthen);
  listOp(Command5, &AnimEditor::Shorten);
  connect(List2, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling List2 in render() changes its current row, and an emptied list
    // reports -1; neither is a choice by the user.
    if (rendering_ || row < 0) return;
    act([&] { ed_.SelectPattern(row); });
    patternSelectionUpdate();
  });
  // Speed s shows each frame for s + 1 ticks of 17 ms, about a sixtieth of a second. s = 2 gives
  // 51 ms and the label 20.00; s = 59 gives 1020 ms and 1.00. The value affects only the preview,
  // so it does not go through act().
  connect(HScroll2, &QScrollBar::valueChanged, this, [this](int s) {
    Label8->setText(QString::number(s));
    Timer1->start((s + 1) * 17);
    Label7->setText(QStringLiteral("秒間 %1 フレーム").arg(60.0 / (s + 1), 0, 'f', 2));
  });
  connect(Combo2, &QComboBox::activated, this, [this](int) { previewSizeUpdate(); });
  connect(VScroll3, &QScrollBar::valueChanged, this, [this](int v) { setSheetTop(-v); });
  connect(HScroll4, &QScrollBar::valueChanged, this, [this](int v) { Picture2->move(-v, Picture2->y()); });
  connect(Command3, &QPushButton::clicked, this, [this] {
    ed_.Commit();
    closeByCode();
  });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
}

// A text that evaluates to zero or less counts as one pixel, so marks and preview never get an
// empty cell.
int32_t EventAnimData::cellW() const { return std::max(1, ToPixels(Val(ed_.widthText))); }
int32_t EventAnimData::cellH() const { return std::max(1, ToPixels(Val(ed_.heightText))); }
int32_t EventAnimData::originY() const { return ToPixels(Val(ed_.originLabel)); }

// Fills the dialog for the current event. Call it once per window, because the zoom entries are
// appended to Combo2 without clearing it.
void EventAnimData::load() {
  if (auto* f8 = kit::FindForm(QStringLiteral("Form8"))) {
    kit::DockFormOnScreen(this, f8, kit::DockSide::kBelow);
  }
  Label8->setText(QStringLiteral("0"));
  Label7->setText(QStringLiteral("秒間 60.00 フレーム"));
  ShowOutlineLines(0, false);
  ShowOutlineLines(1, false);
  // The order must match kZoom in previewSizeUpdate(), which is indexed by the chosen row.
  for (const char* z : {"等倍", "2倍", "3倍", "4倍", "1/2"}) Combo2->addItem(QString::fromUtf8(z));
  ed_.Load();
  // An event without animation data starts from the first preset.
  const int32_t id = s_.gNowEventID;
  // The range tests come first so that gEventKind is not indexed with an id outside the event
  // list.
  if (id < 0 || id >= s_.EventCount() || s_.gEventKind[size_t(id)] != formats::kKindAnimData)
    Option3[0]->setChecked(true);
  render();
  // Must come before afterOriginChange(): it sets the maximum of VScroll3, against which the
  // origin is compared there.
  if (ed_.picture >= 0) pictureChosen();
  afterOriginChange();
  afterCellChange();
  Combo2->setCurrentIndex(0);
  previewSizeUpdate();
  Timer2->start();
}

// Copies the whole editor state into the widgets. rendering_ is saved and restored rather than
// cleared, so a nested call does not reopen the handlers for the outer one.
void EventAnimData::render() {
  const bool was = rendering_;
  rendering_ = true;
  if (Combo1->count() != int(ed_.pictures.size())) {
    Combo1->clear();
    for (const auto& p : ed_.pictures) Combo1->addItem(FromSjis(p));
  }
  Combo1->setCurrentIndex(ed_.picture);
  auto text = [](QLineEdit* b, const std::string& t) {
    const QString q = FromSjis(t);
    // setText() moves the text cursor to the end, so an unchanged text is left alone while the
    // user types in the middle of it.
    if (b->text() != q) b->setText(q);
  };
  text(Text2[0], ed_.widthText);
  text(Text2[1], ed_.heightText);
  text(Text1, ed_.yOriginText);
  Label11->setText(FromSjis(ed_.originLabel));
  HScroll3->setValue(ed_.widthSpin);
  VScroll2->setValue(ed_.heightSpin);
  // The maximum goes first, since setValue() cuts the value to the current range.
  VScroll1->setMaximum(std::max(0, ed_.yOriginSpinMax));
  VScroll1->setValue(ed_.yOriginSpin);
  HScroll1->setValue(ed_.frameCursor);
  List1->clear();
  for (int32_t e : ed_.patterns) List1->addItem(QString::number(e));
  // RebuildPatternList
  List2->clear();
  for (const auto& line : ed_.PatternListText()) List2->addItem(FromSjis(line));
  List1->setCurrentRow(ed_.selected);
  List2->setCurrentRow(ed_.selected);
  Command1->setEnabled(ed_.CanAdd());
  Command1->setText(FromSjis(ed_.AddCaption()));
  Command3->setEnabled(ed_.okEnabled);
  rendering_ = was;
}

void EventAnimData::setSheetTop(int32_t top) { Picture2->move(Picture2->x(), top); }

void EventAnimData::pictureChosen() {
  if (ed_.picture < 0) return;
  Combo1->setToolTip(Combo1->itemText(ed_.picture));
  const QSize size = sheet_.isNull() ? QSize(256, 256) : sheet_.size();
  Picture2->resize(size);
  // The limit is the part of the sheet that does not fit, plus 4 pixels: a sheet 512 high gives
  // 512 - 352 + 4 = 164. One that is 300 high gives a negative number and so 0, no scrolling.
  VScroll3->setMaximum(std::max(0, ed_.sheetHeight - kViewH + 4));
  HScroll4->setMaximum(std::max(0, ed_.sheetWidth - kViewW + 4));
  Picture1->setFocus();
  Picture2->update();
}

// Run after a change of cell width or height. The cell size enters the frame positions, both
// outlines and the preview box, so each of them is computed again.
void EventAnimData::afterCellChange() {
  Shape1 = QRect(0, originY(), cellW(), cellH());
  Shape3.setSize(QSize(cellW(), cellH()));
  frameCursorUpdate();
  patternSelectionUpdate();
  previewSizeUpdate();
}

// Run after a change of the Y origin. The sheet is moved directly because the bar takes the value
// only when it lies below its maximum.
void EventAnimData::afterOriginChange() {
  const int32_t y = originY();
  setSheetTop(-y);
  Shape1 = QRect(0, y, cellW(), cellH());
  if (y < VScroll3->maximum()) VScroll3->setValue(y);
  frameCursorUpdate();
  patternSelectionUpdate();
}

// Moves the cursor mark to the current frame, scrolls it into view and renews the outline and
// caption for the pattern that could be added.
void EventAnimData::frameCursorUpdate() {
  const int32_t f = ed_.frameCursor;
  Label4->setText(QString::number(f));
  const CellPos c = FrameCell(f, ed_.nSheetColumns, cellW(), cellH(), originY());
  Shape3 = QRect(c.left, c.top, cellW(), cellH());
  // Bottom edge first, top edge second, so for a cell taller than the view the top wins. With the
  // bar at 0, a cell from 400 to 432 scrolls to 432 - 352 = 80. setValue() moves the sheet through
  // the bar's handler.
  if (VScroll3->value() + kViewH < Shape3.top() + Shape3.height())
    VScroll3->setValue(std::clamp(Shape3.top() + Shape3.height() - kViewH, VScroll3->minimum(), VScroll3->maximum()));
  if (Shape3.top() < VScroll3->value())
    VScroll3->setValue(std::clamp(Shape3.top(), VScroll3->minimum(), VScroll3->maximum()));
  Command1->setEnabled(ed_.CanAdd());
  Command1->setText(FromSjis(ed_.AddCaption()));
  if (ed_.CanAdd()) {
    // A pattern begins right after the end of the one before it: with ends 3 and 7 and the cursor
    // at 10, frames 8 to 10 are outlined. The cap at kMaxAnimFrame stops 32767 + 1 from wrapping
    // negative in int16_t.
    const int32_t start = ed_.patterns.empty() ? 0 : ed_.patterns.back() + 1;
    DrawFrameOutline(0, int16_t(std::min(start, kMaxAnimFrame)), int16_t(f));
    ShowOutlineLines(0, true);
  } else {
    ShowOutlineLines(0, false);
  }
  Picture2->update();
}

// Outlines the selected pattern and restarts its preview. The list stores only end frames, so the
// start is the previous end plus one, or 0 for the first: with ends 3 and 7, pattern 1 covers 4 to
// 7.
void EventAnimData::patternSelectionUpdate() {
  const int32_t p = ed_.selected;
  if (p < 0 || size_t(p) >= ed_.patterns.size()) {
    ShowOutlineLines(1, false);
    return;
  }
  const int32_t end = ed_.patterns[size_t(p)];
  const int32_t first = p == 0 ? 0 : ed_.patterns[size_t(p) - 1] + 1;
  // One past the end makes the next Timer1 tick wrap to the first frame. At the cap the value
  // equals the end, which wraps just the same.
  gNowFrame = int16_t(std::min(end + 1, kMaxAnimFrame));
  Label14->setText(QString::number(p));
  Timer1->start((HScroll2->value() + 1) * 17);
  ShowOutlineLines(1, true);
  DrawFrameOutline(1, int16_t(first), int16_t(end));
  Picture2->update();
}

// Sizes the preview to the zoomed cell plus its border and pins its lower right corner at 688,
// 336, 16 pixels inside the view. A 32x32 cell at zoom 2 gives a 66x66 box at 622, 270. Without a
// chosen row the last zoom stays.
void EventAnimData::previewSizeUpdate() {
  static constexpr double kZoom[5] = {1.0, 2.0, 3.0, 4.0, 0.5};
  const int i = Combo2->currentIndex();
  if (i >= 0 && i < 5) dPreviewZoom = kZoom[i];
  const int w = ToPixels(cellW() * dPreviewZoom) + 2, h = ToPixels(cellH() * dPreviewZoom) + 2;
  Picture3->setGeometry(688 - w, 336 - h, w, h);
  // The preview and the sheet are siblings in Picture1; raising keeps the box above the sheet.
  Picture3->raise();
}

// Recomputes the lines of one set without asking for a repaint; the callers do that. A set other
// than 0 or 1 is ignored.
void EventAnimData::DrawFrameOutline(int16_t set, int16_t first, int16_t last) {
  if (set < 0 || set > 1) return;
  outlines[size_t(set)] = OutlineFrames(first, last, ed_.nSheetColumns, cellW(), cellH(), originY());
}

void EventAnimData::ShowOutlineLines(int16_t set, bool visible) {
  if (set < 0 || set > 1) return;
  outlineShown[size_t(set)] = visible;
  Picture2->update();
}

// Advances the preview by one frame, or shows frame 0 when no pattern is selected.
void EventAnimData::Timer1_Timer() {
  const int32_t p = ed_.selected;
  if (p < 0 || size_t(p) >= ed_.patterns.size()) {
    gNowFrame = 0;
  } else {
    const int32_t end = ed_.patterns[size_t(p)];
    const int32_t first = p == 0 ? 0 : ed_.patterns[size_t(p) - 1] + 1;
    // Only the end is tested. A gNowFrame below first would step through the earlier patterns'
    // frames, which is why patternSelectionUpdate() sets it past the end at each selection.
    gNowFrame = int16_t(end > gNowFrame ? gNowFrame + 1 : first);
  }
  Picture3->update();
}

// Swaps the marker colour every 100 ms, so a full blink takes 200 ms. The first tick gives grey,
// as bBlinkOn starts false.
void EventAnimData::Timer2_Timer() {
  markerColor = bBlinkOn ? kWhite : kGrey;
  bBlinkOn = !bBlinkOn;
  Picture2->update();
}

// The editor acts on the key first and render() shows the result. As render() silences the
// handlers, the switch then runs the updates for what that key can change: the list, the cursor or
// the origin.
bool EventAnimData::formKeyDown(int keyCode, int) {
  ed_.KeyDown(keyCode);
  render();
  switch (keyCode) {
    case 'A': case 'D': frameCursorUpdate(); patternSelectionUpdate(); break;
    case 37: case 39: frameCursorUpdate(); break;
    case 38: case 40: afterOriginChange(); break;
    default: break;
  }
  return false;
}

bool EventAnimData::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Text1 || watched == Text2[0] || watched == Text2[1]) {
    // This dialog hands the drag its pointer positions in pixels, so its dead
    // zone is 600 pixels and a step 45.
    kit::DragNumberInBox(static_cast<QLineEdit*>(watched), e, drag_, {.unitsPerPixel = 1, .exactlyLeft = false});
  }
  return kit::VbForm::eventFilter(watched, e);
}

// show() does not wait, so this returns while the dialog is still open. The window deletes itself
// on closing; the returned pointer must not be used after that.
EventAnimData* OpenAnimEditor(QWidget* owner) {
  auto* w = new EventAnimData(State(), owner ? owner->window() : nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  w->load();
  return w;
}

}  // namespace editor::pathanim
