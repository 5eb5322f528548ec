/*
 * The placement window: it draws a map with the scene's characters over it and lets mouse and keys
 * place, move, select, link and delete them. PutCanvas passes on mouse events in canvas pixels,
 * setCursor turns them into map positions, and the handlers change the shared EditorState and
 * usually finish with RefreshAllMap, which redraws the whole view from current state. Points of a
 * path are edited through the path editor window, whose working copy is drawn here too. build must
 * run before load, and loading_ holds back redraws until load has set up the map header and
 * sheets.
 */
#include "editor/placement/forms/event_put.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "editor/kit/window_registry.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/map/map_canvas.h"
#include "editor/map/scene_paths.h"
#include "editor/pathanim/forms/event_path_data.h"
#include "editor/picture/picture_loader.h"
#include "editor/shell/map_file_io.h"
#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"

namespace editor::placement {

namespace CR = formats::CharRecord;
namespace PDB = formats::PathDataBlock;
using kit::FromSjis;
using kit::ToSjis;

namespace {

// The open window, not owned. The constructor sets it; unloaded and the destructor clear it only
// if it still points to themselves, so a newer window's entry survives.
EventPut* gWindow = nullptr;

constexpr int kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28, kKeyDelete = 0x2E;
constexpr int kKeySpace = 0x20;

// Sets the object name that findChild searches by, and returns the widget so that creating and
// naming fit in one expression.
template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h = 18) {
  auto* l = Named(new QLabel(text, parent), name);
  l->setGeometry(x, y, w, h);
  return l;
}

// The state is set before build connects the toggled signal, so creating a box causes no redraw.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, bool on, const QString& tip, int x,
                     int y, int w) {
  auto* c = Named(new QCheckBox(text, parent), name);
  c->setChecked(on);
  c->setToolTip(tip);
  c->setGeometry(x, y, w, 18);
  return c;
}

PixelImage FromQImage(const QImage& src) {
  if (src.isNull()) return {};
  // The view's pixel buffers hold plain colours, no alpha.
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  PixelImage out(img.width(), img.height(), 0);
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) out.pixels[size_t(y) * size_t(img.width()) + size_t(x)] = line[x] & 0xFFFFFFu;
  }
  return out;
}

// The picture file at a host path (UTF-8), as pixels; empty when it cannot be read.
PixelImage LoadSheet(const std::string& hostPath) {
  // A blank path gives a null image and an unreadable file gives nullopt; both end as an empty
  // PixelImage.
  const auto img = editor::picture::LoadPngPicture(QString::fromStdString(hostPath));
  return img ? FromQImage(*img) : PixelImage{};
}

// The picture file of the `listIndex`-th "BMP" or "3DT" row of the scene.
std::string ScenePicturePath(const EditorState& s, int32_t scene, int32_t listIndex) {
  // Counts only the rows of this scene with code 100 or 110, from 0. ListSceneBitmaps fills Combo1
  // with the same filter, so a combo index is a valid listIndex; the two must stay in step. An
  // index of -1 matches nothing and gives an empty path.
  int32_t n = -1;
  for (const SceneRow& r : s.gSceneRows) {
    if (r.scene != scene || (r.code != 100 && r.code != 110)) continue;
    if (++n != listIndex) continue;
    return map::WorkFileHostPath(s.gWorkFolder, r.value);
  }
  return {};
}

int StepOf(int shift) {
  return SnapStep(shift & kit::kShiftMask, shift & kit::kCtrlMask, shift & kit::kAltMask);
}

// The text after the first closing bracket of a list line, or nothing if there is none.
QString Comment(const std::string& line) {
  const size_t p = line.find(')');
  return p == std::string::npos ? QString() : FromSjis(line.substr(p + 1));
}

using pathanim::EventPathData;
using pathanim::PathEditorWindow;

// The open path editor's logic; nullptr without the window.
pathanim::PathEditor* PathLogic() {
  auto* w = PathEditorWindow();
  return w ? &w->logic() : nullptr;
}

}  // namespace

EventPut* EventPutWindow() { return gWindow; }

PixelImage MakeGlyphSheet() {
  PixelImage g = MakeGlyphSheetGround();
  QImage img(kGlyphSheetWidth, kGlyphSheetHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    QFont f(QStringLiteral("monospace"));
    f.setPixelSize(8);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(Qt::white);
    for (int c = 32; c < 127; ++c) {
      // Cells are 8 pixels wide, 16 to a row, starting at code 32: code 65 lands at x 8, y 16.
      // Code 92 is drawn as a yen sign, its look in Japanese character sets.
      const QString ch = c == 92 ? QString(QChar(0xA5)) : QString(QChar(c));
      p.drawText(QRect((c & 15) * 8, (c - 32) / 16 * 8, 8, 8), Qt::AlignCenter, ch);
    }
  }
  // Every pixel that is not black becomes pure white. The excluded cell is column 15 of row 5, the
  // place of code 127, which the loop above does not draw but a neighbouring glyph might spill
  // into.
  for (int y = 0; y < kGlyphSheetHeight; ++y)
    for (int x = 0; x < kGlyphSheetWidth; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0 && !(y >= 40 && x >= 120))  // the marker cell stays
        g.Set(x, y, 0xFFFFFF);
  return g;
}

// ---- canvas

PutCanvas::PutCanvas(QWidget* parent) : QWidget(parent) {
  // With tracking on, moves arrive without a pressed button as well, which keeps the X and Y
  // labels current.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PutCanvas::showFrame(const PixelImage& f) {
  image_ = QImage(f.width, f.height, QImage::Format_RGB32);
  for (int y = 0; y < f.height; ++y)
    std::copy_n(f.pixels.begin() + ptrdiff_t(y) * f.width, f.width, reinterpret_cast<uint32_t*>(image_.scanLine(y)));
  // PixelImage colours have a zero top byte, while Format_RGB32 expects 0xFF there.
  for (int y = 0; y < f.height; ++y)
    for (uint32_t* p = reinterpret_cast<uint32_t*>(image_.scanLine(y)), *e = p + f.width; p != e; ++p) *p |= 0xFF000000u;
  update();
}

void PutCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent stops Qt from clearing the widget, so the area an older, smaller frame
  // does not cover has to be painted here.
  p.fillRect(rect(), Qt::black);
  p.drawImage(0, 0, image_);
}

namespace {
int Button(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0; }
// Held buttons add up, so left and right together give 3. The move handler compares with 1, 2 and
// 4 exactly and therefore treats such a chord as no drag.
int Buttons(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
}  // namespace

void PutCanvas::mousePressEvent(QMouseEvent* e) {
  emit mouseDown(Button(e->button()), kit::VbShiftMask(e->modifiers()), e->position().x(), e->position().y());
}
void PutCanvas::mouseMoveEvent(QMouseEvent* e) {
  emit mouseMove(Buttons(e->buttons()), kit::VbShiftMask(e->modifiers()), e->position().x(), e->position().y());
}
void PutCanvas::mouseReleaseEvent(QMouseEvent* e) {
  emit mouseUp(Button(e->button()), kit::VbShiftMask(e->modifiers()), e->position().x(), e->position().y());
}

// ---- the form

EventPut::EventPut(EditorState& state, QWidget* parent)
    : kit::PlacementViewForm(QStringLiteral("EventPut"), parent), s_(state) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setWindowTitle(QStringLiteral("キャラ配置"));
  setKeyPreview(true);
  gWindow = this;
  build();
  load();
}

EventPut::~EventPut() {
  if (gWindow == this) gWindow = nullptr;
}

// Creates the controls at their designed places and connects them. Initial values are set before
// the connections, so they set off no handlers.
void EventPut::build() {
  resize(672, 620);  // the designed form, client area in pixels
  Command1 = Named(new QPushButton(QStringLiteral("マップを開く"), this), "Command1");
  Command1->setGeometry(8, 8, 90, 24);
  Command3 = Named(new QPushButton(QStringLiteral("移動取消"), this), "Command3");
  Command3->setGeometry(102, 8, 70, 24);
  Command3->setEnabled(false);
  Command2 = Named(new QPushButton(QStringLiteral("コピー元の位置"), this), "Command2");
  Command2->setGeometry(176, 8, 96, 24);
  Command2->setToolTip(QStringLiteral("現在選択されているコピー元のキャラクターの位置へスクロールします。"));
  Command2->setEnabled(false);
  Command4 = Named(new QPushButton(QStringLiteral("原点"), this), "Command4");
  Command4->setGeometry(276, 8, 48, 24);
  Command4->setToolTip(QStringLiteral("原点(0,0)へスクロールします。"));
  Command4->setEnabled(false);

  Label9 = MakeLabel(this, "Label9", QStringLiteral("コピー元："), 8, 36, 316);
  Label9->setToolTip(Label9->text());
  Label13 = MakeLabel(this, "Label13", QStringLiteral("開始イベントID："), 8, 56, 96);
  Text1 = Named(new kit::VbTextBox(this), "Text1");
  Text1->setTypingLimit(5);
  Text1->setGeometry(104, 54, 56, 20);
  Text1->setText(QStringLiteral("0"));
  Label14 = MakeLabel(this, "Label14", QStringLiteral("次の配置イベントID："), 168, 56, 112);
  Label15 = MakeLabel(this, "Label15", QStringLiteral("0"), 280, 54, 60, 20);
  QFont bold = Label15->font();
  bold.setPointSize(12);
  bold.setBold(true);
  Label15->setFont(bold);

  Frame2 = Named(new QFrame(this), "Frame2");
  Frame2->setFrameShape(QFrame::Box);
  Frame2->setGeometry(340, 2, 323, 56);
  Frame2->setToolTip(QStringLiteral("編集画面の表示設定"));
  Check3 = MakeCheck(Frame2, "Check3", QStringLiteral("半透明"), true, QStringLiteral("編集中のマップを半透明表示にします。"), 4, 1, 64);
  Check2 = MakeCheck(Frame2, "Check2", QStringLiteral("X:0,Y:0/親参照 非表示"), false,
                     QStringLiteral("初期座標がX:0,Y:0 または 親参照のキャラクターを非表示にします"), 68, 1, 150);
  Check7 = MakeCheck(Frame2, "Check7", QStringLiteral("データ 非表示"), true,
                     QStringLiteral("データ領域のキャラクターを非表示にします"), 220, 1, 100);
  Check6 = MakeCheck(Frame2, "Check6", QStringLiteral("+-"), true,
                     QStringLiteral("アクティブリンクを表示します。[L]でリンクします。"), 4, 19, 40);
  Check4 = MakeCheck(Frame2, "Check4", QStringLiteral("全キャラ簡易表示"), true,
                     QStringLiteral("異なるBMPファイルのキャラクターを青枠で簡易描画します。"), 48, 19, 120);
  Check1 = MakeCheck(Frame2, "Check1", QStringLiteral("全レイヤー"), true, QString(), 4, 37, 90);
  Label12 = MakeLabel(Frame2, "Label12", QStringLiteral("対象レイヤー："), 100, 37, 84);
  Combo2 = Named(new QComboBox(Frame2), "Combo2");
  Combo2->setGeometry(184, 35, 80, 20);
  Combo2->setEnabled(false);

  Label10 = MakeLabel(this, "Label10", QStringLiteral("X: 0"), 8, 78, 60);
  Label11 = MakeLabel(this, "Label11", QStringLiteral("Y: 0"), 68, 78, 60);
  Check5 = MakeCheck(this, "Check5", QStringLiteral("画面ｸﾞﾘｯﾄﾞ"), true, QStringLiteral("画面ｸﾞﾘｯﾄﾞの表示／非表示切り替え"), 128, 78, 84);
  Combo3 = Named(new QComboBox(this), "Combo3");
  Combo3->setGeometry(214, 76, 56, 20);
  Label17 = MakeLabel(this, "Label17",
                      QStringLiteral("%   移動幅 [Ctrl]:x32 通常:x16 [Shift]:x8 [Alt]:x4 [Ctrl][Alt]:x2 [Shift][Alt]:x1"), 272, 78, 392);

  Picture2 = Named(new QFrame(this), "Picture2");
  Picture2->setGeometry(8, 100, 640, 480);
  Picture1 = Named(new PutCanvas(Picture2), "Picture1");
  Picture1->setGeometry(0, 0, 640, 480);
  // The canvas normally has the focus, so eventFilter watches its key releases to learn when the
  // move key is let go.
  Picture1->installEventFilter(this);
  HScroll1 = Named(new QScrollBar(Qt::Horizontal, this), "HScroll1");
  HScroll1->setGeometry(8, 580, 640, 16);
  VScroll1 = Named(new QScrollBar(Qt::Vertical, this), "VScroll1");
  VScroll1->setGeometry(648, 100, 16, 480);
  for (QScrollBar* b : {HScroll1, VScroll1}) {
    // Starting at -1 keeps 0 off the lower end; scrollChanged widens the range whenever an end is
    // reached.
    b->setMinimum(-1);
    b->setPageStep(2);
    b->setFocusPolicy(Qt::NoFocus);  // the canvas keeps the focus
  }
  Label16 = MakeLabel(this, "Label16",
                      QStringLiteral("左ﾄﾞﾗｯｸﾞ：配置 右ﾄﾞﾗｯｸﾞ：移動 右ｸﾘｯｸ/[C]：選択 [Del]：削除 [S]：ｿｰｽ選択 [P]：親選択 [E]：ｷｬﾗ編集 [A]：ｱﾆﾒﾊﾟﾀｰﾝ切替 [L]：ﾘﾝｸ"),
                      8, 598, 656);
  Combo1 = Named(new QComboBox(this), "Combo1");
  Combo1->hide();
  const char* infoNames[] = {"", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"};
  // Slot 0 stays empty so that Label[i] matches the number in the object name.
  Label[0] = nullptr;
  for (int i = 1; i <= 8; ++i) {
    // Hidden, but not idle: DrawMapchipInfo compares the text of Label[4] to notice a new chip
    // size.
    Label[i] = MakeLabel(this, infoNames[i], QString(), 0, 0, 10);
    Label[i]->hide();
  }
  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(100);

  connect(Command1, &QPushButton::clicked, this, &EventPut::openMap);
  connect(Command2, &QPushButton::clicked, this, &EventPut::scrollToSource);
  // The button goes dark after a successful undo until the next recorded move enables it again.
  connect(Command3, &QPushButton::clicked, this, [this] {
    if (!undo_.Undo(s_)) return;
    Command3->setEnabled(false);
    RefreshAllMap();
  });
  connect(Command4, &QPushButton::clicked, this, [this] {
    HScroll1->setValue(0);
    VScroll1->setValue(0);
  });
  connect(Text1, &QLineEdit::textChanged, this, [this] { startIdChanged(); });
  connect(Text1, &kit::VbTextBox::gotFocus, this, [this] { kit::FocusAndSelectAll(Text1); });
  for (QCheckBox* c : {Check2, Check3, Check4, Check6, Check7})
    connect(c, &QCheckBox::toggled, this, [this] { RefreshAllMap(); });
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
    Combo2->setEnabled(!on);
    RefreshAllMap();
  });
  connect(Check5, &QCheckBox::toggled, this, [this](bool on) {
    bShowGrid = on;
    RefreshAllMap();
  });
  // activated fires only for a choice by the user, so refilling the list in activated() causes no
  // redraw.
  connect(Combo2, &QComboBox::activated, this, [this] {
    RefreshAllMap();
    if (isVisible() && bFormActive) Picture1->setFocus();
  });
  connect(Combo3, &QComboBox::currentIndexChanged, this, [this] { zoomChosen(); });
  // An index of -1 finds no path, so LoadBitMap2 keeps the current sheet.
  connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (loading_) return;
    LoadBitMap2(s_.gNowScene, index);
  });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this] { scrollChanged(HScroll1); });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this] { scrollChanged(VScroll1); });
  connect(Picture1, &PutCanvas::mouseDown, this, &EventPut::canvasMouseDown);
  connect(Picture1, &PutCanvas::mouseMove, this, &EventPut::canvasMouseMove);
  connect(Picture1, &PutCanvas::mouseUp, this, &EventPut::canvasMouseUp);
  // Polls the window position ten times a second and docks the path editor again only after a
  // change.
  connect(Timer1, &QTimer::timeout, this, [this] {
    if ((y() != nLastTop || x() != nLastLeft) && kit::IsFormLoaded(QStringLiteral("EventPathData"))) dockPathEditor();
    nLastTop = y();
    nLastLeft = x();
  });
}

void EventPut::load() {
  // Filling lists and resizing below can trigger handlers; while this is set, RefreshAllMap
  // returns before drawing from a header that is not ready.
  loading_ = true;
  // Under the event file window, clear of its kind menu and 編集 button
  // once the platform has framed both windows.
  kit::DockFormOnScreen(this, kit::FindForm(QStringLiteral("Form8")), kit::DockSide::kBelow);
  // Space around the canvas, measured on the designed form. Later sizes are window size minus
  // these margins, and a zero width margin tells resizeEvent that load has not got this far.
  nMarginW = width() - Picture2->width();
  nMarginH = height() - Picture2->height();
  // The canvas is at least 640 x 240; a lower work area gets a shorter view
  // that scrolls.
  setMinimumSize(nMarginW + 640, nMarginH + 240);
  const int sw = s_.gScreenWidth > 0 ? s_.gScreenWidth : 640, sh = s_.gScreenHeight > 0 ? s_.gScreenHeight : 480;
  // The form was designed around a 640 x 480 canvas. A game screen of 800 x 600 adds 160 and 120
  // pixels; a lower screen shortens the form, but a narrower one does not narrow it.
  resize(width() + (sw > 640 ? sw - 640 : 0), std::max(height() + sh - 480, 1));
  SizeCanvas(sw, sh);
  glyphs_ = MakeGlyphSheet();
  // A blank map of 60 x 45 cells, so that sizes, scroll ranges and the first redraw have something
  // valid to work with until a file is read.
  s_.gPutMapHeader = {60, 45, 16, 0, 8, 0, 10, 8};
  s_.gPutMapData.assign(60 * 45, 0);
  ListSceneBitmaps(s_.gNowScene);
  // Must come before the calls below, which would otherwise draw nothing.
  loading_ = false;
  RefreshForm();
  // Label[4] is still empty here, so this also fills the zoom list and builds the zoomed sheets.
  DrawMapchipInfo();
  RefreshAllMap();
  bMoveKey = false;
  // Matches no event, so the next SrcCharChange takes over all settings of its character.
  nLastSrcCharID = -1;
  sMapFilePath.clear();
  std::string path;
  // The first row of the scene with code 500 names its map; later ones are ignored.
  for (const SceneRow& r : s_.gSceneRows)
    if (r.scene == s_.gNowScene && r.code == 500) {
      path = map::WorkFileHostPath(s_.gWorkFolder, r.value);
      break;
    }
  if (!path.empty() && host::PathExists(path)) {
    readBackgroundMap(path);
    MakeZoomChipSheet();
  }
  sMapFilePath = path;
  Timer1->start();
}

// Resizes the canvas and moves scroll bars and help line along its edges. The flag stops a resize
// event caused from in here from starting the layout again.
void EventPut::SizeCanvas(int w, int h) {
  if (bSizingCanvas) return;
  bSizingCanvas = true;
  w = std::max(w, 1);
  h = std::max(h, 1);
  Picture1->resize(w, h);
  Picture2->resize(w, h);
  HScroll1->setGeometry(Picture2->x(), Picture2->y() + h, w, 16);
  VScroll1->setGeometry(Picture2->x() + w, Picture2->y(), 16, h);
  Label16->move(Label16->x(), Picture2->y() + h + 18);
  bSizingCanvas = false;
}

void EventPut::resizeEvent(QResizeEvent*) {
  if (isMinimized() || bSizingCanvas || nMarginW == 0) return;
  // Growing the form back to its minimum sends another resize event, and that one does the layout.
  if (width() < nMarginW + 640 || height() < nMarginH + 240) {
    resize(std::max(width(), nMarginW + 640), std::max(height(), nMarginH + 240));
    return;
  }
  SizeCanvas(width() - nMarginW, height() - nMarginH);
  RefreshForm();
  RefreshAllMap();
  if (kit::IsFormLoaded(QStringLiteral("EventPathData"))) dockPathEditor();
}

void EventPut::showEvent(QShowEvent*) {
  // Only the first showing lays the canvas out again, since the platform may have given the window
  // another size than load asked for.
  if (!firstShow_) return;
  firstShow_ = false;
  SizeCanvas(std::max(width() - nMarginW, 640), std::max(height() - nMarginH, 240));
  RefreshForm();
  RefreshAllMap();
}

void EventPut::dockPathEditor() {
  // At the view's right edge; where that covers another window's controls,
  // at the nearest place that covers none, or where it is.
  const QRect f = frameGeometry();
  if (auto* w = PathEditorWindow()) kit::DockBesideOthers(w, {f.right() + 1, f.top()});
}

void EventPut::RefreshForm() {
  const auto& h = s_.gPutMapHeader;
  // Keeps a chip size of 0 from a map file from dividing by zero.
  const int32_t chip = std::max(h.chipSize, 1);
  // One extra chip covers the partly visible one at the edge: 640 pixels at 16 per chip give 41.
  nViewChipX = Picture1->width() / chip + 1;
  nViewChipY = Picture1->height() / chip + 1;
  // Changing a maximum can move the value; with signals blocked that causes no redraw halfway
  // through. The callers redraw afterwards.
  const QSignalBlocker bh(HScroll1), bv(VScroll1);
  // A map 60 chips wide with 41 in view gets a maximum of 19. A map smaller than the view gets 1,
  // and the result stays within 16 bits.
  HScroll1->setMaximum(int64_t(h.width) - nViewChipX + 1 > 0 ? std::clamp(h.width - nViewChipX, -32768, 32767) : 1);
  VScroll1->setMaximum(int64_t(h.height) - nViewChipY + 1 > 0 ? std::clamp(h.height - nViewChipY, -32768, 32767) : 1);
  BackBuffer = PixelImage(Picture1->width(), Picture1->height(), 0);
}

void EventPut::DrawMapchipInfo() {
  const auto& h = s_.gPutMapHeader;
  const QString old = Label[4]->text();
  Label[1]->setText(QStringLiteral("ChipBMPID: %1").arg(h.pictureId));
  Label[2]->setText(QStringLiteral("ChipWidth: %1").arg(h.width));
  Label[3]->setText(QStringLiteral("ChipHeight: %1").arg(h.height));
  Label[4]->setText(QStringLiteral("ChipSize: %1").arg(h.chipSize));
  Label[5]->setText(QStringLiteral("ShowChipNumX: %1").arg(h.displayAcross));
  Label[6]->setText(QStringLiteral("ShowChipNumY: %1").arg(h.displayDown));
  Label[7]->setText(QStringLiteral("DummyChipID: %1").arg(h.outsideChip));
  Label[8]->setText(QStringLiteral("ChipBMPNum: %1").arg(h.chipsPerRow));
  // Refilling resets the zoom to the first entry, so it happens only when the chip size has
  // changed.
  if (Label[4]->text() != old) fillZoomList();
}

void EventPut::fillZoomList() {
  // Blocked so that clearing and filling do not run zoomChosen for each step; it is called once at
  // the end.
  const QSignalBlocker b(Combo3);
  Combo3->clear();
  for (const std::string& z : ZoomList(s_.gPutMapHeader.chipSize)) Combo3->addItem(QString::fromStdString(z));
  Combo3->setCurrentIndex(0);
  zoomChosen();
}

double EventPut::zoom() const {
  const double z = Val(ToSjis(Combo3->currentText())) * 0.01;
  // An empty or unreadable text gives 0, which would collapse every coordinate, so full size is
  // used instead.
  return z > 0 ? z : 1.0;
}

void EventPut::zoomChosen() {
  // The new size has to be set first, because both zoomed sheets are built from it and drawn with
  // it.
  nZoomChipSize = ZoomChipSize(Val(ToSjis(Combo3->currentText())), s_.gPutMapHeader.chipSize);
  MakeZoomChipSheet();
  MakeZoomCharSheet();
  RefreshAllMap();
}

void EventPut::MakeZoomChipSheet() { zoomChips_ = MakeZoomSheet(chips_, nZoomChipSize, s_.gPutMapHeader.chipSize); }
void EventPut::MakeZoomCharSheet() { zoomChars_ = MakeZoomSheet(chars_, nZoomChipSize, s_.gPutMapHeader.chipSize); }

// Reaching an end of the bar moves that end one step further out, so the view can scroll beyond
// the map: at value -1 the minimum becomes -2. Growth stops at the 16-bit limits.
void EventPut::scrollChanged(QScrollBar* bar) {
  {
    const QSignalBlocker b(bar);
    if (bar->value() == bar->minimum() && bar->minimum() > -32768) bar->setMinimum(bar->minimum() - 1);
    if (bar->value() == bar->maximum() && bar->maximum() < 32767) bar->setMaximum(bar->maximum() + 1);
  }
  Command4->setEnabled(HScroll1->value() != 0 || VScroll1->value() != 0);
  RefreshAllMap();
}

void EventPut::ListSceneBitmaps(int32_t scene) {
  const QSignalBlocker b(Combo1);
  Combo1->clear();
  int n = 0;
  for (const SceneRow& r : s_.gSceneRows)
    if (r.scene == scene && (r.code == 100 || r.code == 110))
      Combo1->addItem(QStringLiteral("%1( %2 ): %3").arg(r.code == 100 ? "BMP" : "3DT").arg(n++).arg(FromSjis(r.value).trimmed()));
  // No sheet is chosen until a copy source with a valid picture number selects one.
  Combo1->setCurrentIndex(-1);
}

// Loads the map's chip sheet. Without a matching scene row the old sheet stays, while a file that
// cannot be read leaves an empty one. It does not redraw; LoadBitMap2 does.
void EventPut::LoadBitMap(int32_t scene, int32_t listIndex) {
  const std::string path = ScenePicturePath(s_, scene, listIndex);
  if (!path.empty()) chips_ = LoadSheet(path);
  MakeZoomChipSheet();
}

void EventPut::LoadBitMap2(int32_t scene, int32_t listIndex) {
  const std::string path = ScenePicturePath(s_, scene, listIndex);
  if (!path.empty()) chars_ = LoadSheet(path);
  MakeZoomCharSheet();
  RefreshAllMap();
}

void EventPut::ReloadMapFile() {
  if (sMapFilePath.empty()) return;
  readBackgroundMap(sMapFilePath);
  MakeZoomChipSheet();
}

void EventPut::readBackgroundMap(const std::string& path) {
  // The map header has to be in place first: its picture number picks the sheet, its chip size the
  // zoom list and its dimensions the scroll ranges. On failure the sheets and controls stay as
  // they are.
  if (!ReadBackgroundMapFile(path)) return;
  LoadBitMap(s_.gNowScene, s_.gPutMapHeader.pictureId);
  DrawMapchipInfo();
  RefreshForm();
  RefreshAllMap();
}

void EventPut::openMap() {
  kit::FileDialogRequest req;
  req.filter = QStringLiteral("マップファイル (*.map)|*.map|");
  QString folder;
  if (kit::ToolBarForm* tb = kit::ToolBar()) folder = tb->workFolderText();
  req.fileName = folder.isEmpty() ? QStringLiteral("*.map") : folder + QStringLiteral("/*.map");
  req.hideReadOnly = false;
  const auto file = kit::Services().openFile(req, this);
  if (!file) return;
  if (host::PathExists(file->toStdString())) {
    readBackgroundMap(ToSjis(*file));
    MakeZoomChipSheet();
    sMapFilePath = ToSjis(*file);
  } else {
    kit::Message(QStringLiteral("指定したファイルは存在しません。"), host::MB_ICONEXCLAMATION);
  }
}

void EventPut::scrollToSource() {
  const CharMemRecord* r = CharOf(s_, nSrcCharID);
  if (!r) return;
  // Initial position plus centre offset, added as doubles so that extreme field values cannot
  // overflow.
  CentreOn(double(r->Field(CR::cInitX)) + r->Field(CR::cCentX), double(r->Field(CR::cInitY)) + r->Field(CR::cCentY));
}

void EventPut::CentreOn(double x, double y) {
  const ChipScroll c = CentreScroll(x, y, zoom(), s_.gPutMapHeader.chipSize, Picture1->width(), Picture1->height());
  ScrollTo(c.h, c.v);
}

void EventPut::ScrollTo(int32_t h, int32_t v) {
  for (auto [bar, val] : {std::pair{HScroll1, h}, std::pair{VScroll1, v}}) {
    const int c = std::clamp(val, kScrollMin, kScrollMax);
    // A scroll bar clamps setValue to its range, so the range is widened first. Without this a
    // target outside the map would be cut off.
    if (bar->minimum() > c) bar->setMinimum(c);
    if (bar->maximum() < c) bar->setMaximum(c);
    bar->setValue(c);
  }
}

// ---- copy source and start ID

void EventPut::ShowSrcCharLabel(int32_t id) {
  if (CharOf(s_, id)) {
    Label9->setText(QStringLiteral("コピー元: ") + FromSjis(s_.gListLines[size_t(id)]));
    Command2->setEnabled(true);
  } else {
    Label9->setText(QStringLiteral("コピー元: 未選択"));
    Command2->setEnabled(false);
  }
  Label9->setToolTip(Label9->text());
}

// Makes an event the copy source and takes over its start ID, sheet and layer. For anything but a
// character the source becomes 0, not -1, and the selection is cleared.
void EventPut::SrcCharChange(int32_t id) {
  nSrcCharID = 0;
  ShowSrcCharLabel(id);
  const CharMemRecord* r = CharOf(s_, id);
  if (!r) {
    nSelCharID = -1;
    RefreshAllMap();
    return;
  }
  nSrcCharID = nSelCharID = id;
  // The same source again keeps the start ID, sheet and layer the user may have changed since.
  // activated resets nLastSrcCharID to get past this test.
  if (id == nLastSrcCharID) return;
  const StartRange range = StartIdFromListLine(s_.gListLines[size_t(id)], id);
  nPutRangeEnd = range.rangeEnd;
  // The text change runs startIdChanged, which works out nNextPutID; nSrcCharID must already be
  // set by then.
  Text1->setText(QString::number(range.start));
  const int32_t pic = r->Field(CR::dBMPID);
  // Selecting another entry loads its character sheet through LoadBitMap2.
  if (pic >= 0 && pic < Combo1->count()) Combo1->setCurrentIndex(pic);
  const QString layerText = QString::number(r->Field(CR::dLayer));
  for (int i = 0; i < Combo2->count(); ++i)
    if (Combo2->itemText(i) == layerText) Combo2->setCurrentIndex(i);
  // The start ID is only ever raised to the lower bound here, not reduced to it.
  const int32_t c = StartLowerBound(s_, id);
  if (Val(ToSjis(Text1->text())) < c) Text1->setText(QString::number(c));
  nLastSrcCharID = nSrcCharID;
}

void EventPut::startIdChanged() {
  // The box is rewritten to the plain form of the number it reads as, with signals blocked so that
  // this does not call the handler again. The next ID to place is then derived from the number and
  // the source's lower bound.
  const double n = Val(ToSjis(Text1->text()));
  const QString norm = QString::fromStdString(FormatNumber(n));
  if (norm != Text1->text()) {
    const QSignalBlocker b(Text1);
    Text1->setText(norm);
  }
  nNextPutID = NextPutId(s_, n, StartLowerBound(s_, nSrcCharID));
  Label15->setText(QString::number(nNextPutID));
}

// ---- redraw

ViewOptions EventPut::options() const {
  ViewOptions o;
  o.hideZeroOrParent = Check2->isChecked();
  o.hideDataArea = Check7->isChecked();
  o.simpleAllChars = Check4->isChecked();
  o.loadedSheet = Combo1->currentIndex();
  o.layer = layer();
  return o;
}

int32_t EventPut::layer() const {
  // -1 stands for all layers; otherwise the layer is the number shown in Combo2.
  return Check1->isChecked() ? -1 : RoundHalfEven16(Val(ToSjis(Combo2->currentText())));
}

// Collects everything the renderer needs into a RenderView, draws into BackBuffer and shows it.
// Handlers therefore change fields first and call this last.
void EventPut::RefreshAllMap() {
  if (loading_) return;
  // The canvas may have been resized since the last RefreshForm, and the buffer must match the
  // size passed in the view.
  if (BackBuffer.width != Picture1->width() || BackBuffer.height != Picture1->height())
    BackBuffer = PixelImage(Picture1->width(), Picture1->height(), 0);
  RenderView v;
  v.canvasWidth = Picture1->width();
  v.canvasHeight = Picture1->height();
  v.zoomPercent = Val(ToSjis(Combo3->currentText()));
  v.zoomChipSize = nZoomChipSize;
  v.scrollH = HScroll1->value();
  v.scrollV = VScroll1->value();
  v.viewChipsX = nViewChipX;
  v.viewChipsY = nViewChipY;
  v.showGrid = bShowGrid;
  v.halfTransparent = Check3->isChecked();
  v.showLinks = Check6->isChecked();
  v.options = options();
  v.srcCharId = nSrcCharID;
  v.selCharId = nSelCharID;
  v.previewX = nPreviewX;
  v.previewY = nPreviewY;
  v.showDropPreview = bShowDropPreview;
  v.rightDragCount = nRightDragCount;
  v.cursorX = nCursorX;
  v.cursorY = nCursorY;
  v.nowDrawEvent = gNowDrawEvent;
  v.pathDrawBaseEvt = gPathDrawBaseEvt;
  pathanim::PathEditor* pe = PathLogic();
  v.pathEditorLoaded = pe != nullptr;
  // Without a path editor the point and action keep the defaults of RenderView.
  if (pe) {
    v.selectedPoint = pe->sNowPathId;
    v.pathAction = pe->actionIndex;
  }
  const RenderSheets sh{&chips_, &zoomChips_, &chars_, &zoomChars_, &glyphs_};
  // Draws the shared working copy of the path, so edits show before they are applied to the event.
  RenderPlacementView(BackBuffer, s_, pathanim::PathWorkRecord(), v, sh);
  Picture1->showFrame(BackBuffer);
}

// ---- mouse

bool EventPut::pathMode() const {
  // True while canvas clicks and drags edit path points instead of characters. It requires the
  // path editor window, which is why callers use PathEditorWindow() afterwards without a null
  // test.
  if (!PathLogic() || gNowDrawEvent != -1) return false;
  // With no character as copy source nSrcCharID is 0, so event 0 decides.
  if (nSrcCharID < 0 || nSrcCharID >= s_.EventCount()) return false;
  const int32_t k = s_.gEventKind[size_t(nSrcCharID)];
  return k == 0 || k == 3;
}

PathOrigin EventPut::pathOrigin() const {
  pathanim::PathEditor* pe = PathLogic();
  // Without the path editor no event is edited: no character can be the origin.
  return PathOriginOf(s_, pathanim::PathWorkRecord(), pe ? gPathDrawBaseEvt : 0, pe ? pe->sEditEvtID : 0,
                      PathOriginUse::Editing);
}

void EventPut::setCursor(double x, double y, int shift, bool snapped) {
  // A step of 0 turns snapping off. Hit tests want the exact position; placing and dragging want
  // the grid step chosen by the modifier keys.
  const CursorPos c = CursorFromCanvas(x, y, zoom(), HScroll1->value(), VScroll1->value(),
                                       s_.gPutMapHeader.chipSize, snapped ? StepOf(shift) : 0);
  nCursorX = c.mapX;
  nCursorY = c.mapY;
  nPreviewX = c.previewX;
  nPreviewY = c.previewY;
}

// A right press selects, trying path points before characters; a left press only shows where the
// release will place. The middle button just shows the preview.
void EventPut::canvasMouseDown(int button, int shift, double x, double y) {
  bShowDropPreview = false;
  if (button == 2) {
    setCursor(x, y, shift, false);
    nRightDragCount = 0;
    bShowDropPreview = true;
    // With Shift held the selection stays as it is, so a drag can move the current event even when
    // another character lies under the cursor.
    if (!(shift & kit::kShiftMask)) {
      bool hit = false;
      if (kit::IsFormLoaded(QStringLiteral("EventPathData"))) hit = checkPath();
      if (hit) {
        if (auto* w = PathEditorWindow()) {
          w->Command3->setEnabled(false);
          w->Command4->setEnabled(false);
        }
      } else {
        select(true, false);
      }
    }
    RefreshAllMap();
  } else if (button == 4) {
    bShowDropPreview = true;
    RefreshAllMap();
  } else if (button == 1) {
    setCursor(x, y, shift, true);
    bShowDropPreview = true;
    RefreshAllMap();
  }
}

void EventPut::canvasMouseMove(int buttons, int shift, double x, double y) {
  // Moving over the canvas takes the focus, so the key commands work without a click first, unless
  // gbRunStarted is set.
  if (!s_.gbRunStarted) Picture1->setFocus();
  bShowDropPreview = false;
  if (buttons == 1 || buttons == 2) {
    // During a drag Qt keeps sending moves from outside the canvas; each one scrolls the view one
    // step towards the pointer.
    if (x < 0) HScroll1->setValue(HScroll1->value() - 1);
    else if (x > Picture1->width()) HScroll1->setValue(HScroll1->value() + 1);
    if (y < 0) VScroll1->setValue(VScroll1->value() - 1);
    else if (y > Picture1->height()) VScroll1->setValue(VScroll1->value() + 1);
  }
  if (buttons == 2) {
    bShowDropPreview = true;
    ++nRightDragCount;
  }
  if (buttons == 4) bShowDropPreview = true;
  // A right press counts as a drag from its ninth move event on. Up to eight are taken as an
  // unsteady click, so selecting a character does not shift it.
  if (buttons == 1 || (buttons == 2 && nRightDragCount > 8)) {
    setCursor(x, y, shift, true);
    bShowDropPreview = true;
    if (pathMode()) {
      const Point o = pathOrigin().at;
      // The path editor shows positions relative to the path's origin. The difference is taken in
      // 64 bits, since two far apart 32-bit values could overflow.
      const int32_t dx = int32_t(int64_t(nCursorX) - o.x), dy = int32_t(int64_t(nCursorY) - o.y);
      EventPathData* w = PathEditorWindow();
      if (buttons == 1) w->ShowPendingPoint(dx, dy);
      else w->ShowMovingPoint(dx, dy);
    }
  } else {
    setCursor(x, y, shift, false);
  }
  Label10->setText(QStringLiteral("X: %1").arg(nCursorX));
  Label11->setText(QStringLiteral("Y: %1").arg(nCursorY));
  RefreshAllMap();
}

// The release position is not used. What counts is the cursor stored by the last press or move,
// the same one the preview showed.
void EventPut::canvasMouseUp(int button, int, double, double) {
  if (button == 4) return;
  // In path mode the release ends here in any case, so characters cannot be placed or moved by it.
  if (pathMode()) {
    const Point o = pathOrigin().at;
    if (button == 1) {
      PathEditorWindow()->AddPointFromView(nCursorX, nCursorY, o.x, o.y);
    } else if (button == 2 && nRightDragCount > 8) {
      PathEditorWindow()->MovePointFromView(nCursorX, nCursorY, o.x, o.y);
      nRightDragCount = 0;
    }
    return;
  }
  const int32_t cur = s_.gNowEventID;
  if (button == 2) {
    // Moves the current event, not whatever is under the cursor, and only after a real drag and
    // only if its gEventInclude is -1.
    if (cur >= 0 && cur < s_.EventCount() && nRightDragCount > 8 && s_.gEventInclude[size_t(cur)] == -1) {
      const int32_t k = s_.gEventKind[size_t(cur)];
      // Kind 1 can be moved at any time, kinds 11 to 14 only while they are the event in
      // gNowDrawEvent. The old position goes into undo_, which Command3 takes back.
      if (k == 1 || (cur == gNowDrawEvent && k >= 11 && k <= 14)) {
        if (undo_.MoveWithUndo(s_, cur, nCursorX, nCursorY)) Command3->setEnabled(true);
      } else if (k == 15) {
        const int32_t index = s_.gEventIndex[size_t(cur)];
        if (index >= 0 && size_t(index) < s_.gParticleBlocks.size()) {
          // For kind 15 the position is stored in slots 6 and 7 of the particle block. undo_ is
          // not involved here.
          formats::ParticleDataBlock::SetSlot(s_.gParticleBlocks[size_t(index)], 6, nCursorX);
          formats::ParticleDataBlock::SetSlot(s_.gParticleBlocks[size_t(index)], 7, nCursorY);
        }
      }
    }
    nRightDragCount = 0;
    return;
  }
  if (button == 1) placeOrMove();
}

// Handles the left release: copies the source to the cursor, or moves the source itself while the
// move key is held. The source is tested first, because the ID range only means something once
// there is one.
void EventPut::placeOrMove() {
  PlaceOutcome refused;
  if (!CharOf(s_, nSrcCharID)) refused.result = PlaceResult::NoSource;
  else if (nNextPutID >= s_.EventCount()) refused.result = PlaceResult::NoRoomAtEnd;
  else if (nNextPutID > nPutRangeEnd) refused.result = PlaceResult::PastRange;
  if (refused.result != PlaceResult::Placed) {
    kit::Message(FromSjis(PlaceMessage(refused, nPutRangeEnd)), host::MB_ICONINFORMATION);
    // The message box takes the focus, so the release of the move key may not arrive here and the
    // flag has to be cleared by hand.
    if (refused.result == PlaceResult::NoSource) bMoveKey = false;
    return;
  }
  Label10->setText(QStringLiteral("X: %1").arg(nCursorX));
  Label11->setText(QStringLiteral("Y: %1").arg(nCursorY));
  if (bMoveKey) {
    MoveCharTo(s_, nSrcCharID, nCursorX, nCursorY);
  } else {
    const PlaceOutcome o = PlaceCopies(s_, nSrcCharID, nCursorX, nCursorY, nNextPutID, nPutRangeEnd);
    if (o.result != PlaceResult::Placed) {
      kit::Message(FromSjis(PlaceMessage(o, nPutRangeEnd)), host::MB_ICONINFORMATION);
    } else {
      // The first copy becomes the selection and the next ID moves on, so repeated clicks keep
      // placing without touching Text1.
      nSelCharID = o.firstId;
      nNextPutID = o.nextPutId;
      Label15->setText(QString::number(nNextPutID));
      // Updates the lines of an open event list. Its rows are indexed by event ID, and IDs past
      // its end are skipped.
      if (kit::VbForm* list = kit::FindForm(QStringLiteral("EventList")))
        if (auto* lw = list->findChild<QListWidget*>(QStringLiteral("List1")))
          for (int32_t id : o.ids)
            if (id < lw->count()) {
              lw->item(id)->setText(FromSjis(s_.gListLines[size_t(id)]));
              lw->scrollToItem(lw->item(id), QAbstractItemView::PositionAtTop);
            }
    }
  }
  RefreshAllMap();
}

// ---- hit tests and deletion

void EventPut::makeCurrent(int32_t id) {
  // With Form8 open the switch goes through its scroll bar; otherwise the ID is set directly. The
  // lines below use s_.gNowEventID rather than id, so they follow the event that actually became
  // current.
  if (kit::VbForm* f8 = kit::FindForm(QStringLiteral("Form8"))) {
    if (auto* bar = f8->findChild<QScrollBar*>(QStringLiteral("HScroll1"))) bar->setValue(id);
  } else if (id >= 0 && id < s_.EventCount()) {
    s_.gNowEventID = id;
  }
  if (kit::VbForm* list = kit::FindForm(QStringLiteral("EventList")))
    if (auto* box = list->findChild<QLineEdit*>(QStringLiteral("Text1")))
      if (s_.gNowEventID >= 0 && s_.gNowEventID < s_.EventCount()) box->setText(Comment(s_.gListLines[size_t(s_.gNowEventID)]));
  SrcCharChange(s_.gNowEventID);
}

// Selects the path point under the cursor, if any, and returns whether there was one. The caller
// looks for characters only when it returns false.
bool EventPut::checkPath() {
  EventPathData* w = PathEditorWindow();
  if (!w) return false;
  pathanim::PathEditor* pe = &w->logic();
  const PathOrigin o = pathOrigin();
  if (o.copyBase) return false;  // a copy's points are not marked
  const int32_t i = HitPathPoint(pathanim::PathWorkRecord(), o.at.x, o.at.y, zoom(), pe->sNowPathId, nCursorX, nCursorY);
  if (i < 0) return false;
  // pathMode needs -1 here, so the drag that follows moves the point.
  gNowDrawEvent = -1;
  w->EditUnLock();
  // Has to be set before reDrawInfo, which shows the selected point.
  pe->sNowPathId = i;
  w->reDrawInfo();
  makeCurrent(pe->sEditEvtID);
  return true;
}

bool EventPut::select(bool mouseClick, bool activeLink) {
  // Cleared even when nothing is hit, so that Delete then looks under the cursor instead of using
  // an old selection.
  nSelCharID = -1;
  // A click starts the search at the current event. The C key starts one ID below it, so pressing
  // it again can reach another character at the same spot.
  const int32_t start = mouseClick ? s_.gNowEventID : s_.gNowEventID - 1;
  const int32_t hit = HitCharacter(s_, options(), nCursorX, nCursorY, start);
  if (hit < 0) return false;
  // Linking leaves the current event alone and only toggles its link to the hit; a normal
  // selection makes the hit current.
  if (activeLink) ToggleActiveLink(s_, s_.gNowEventID, hit);
  else makeCurrent(hit);
  nSelCharID = s_.gNowEventID;
  gNowDrawEvent = -1;
  pathanim::PathSelectionProtocol(s_.gNowEventID, false);
  return true;
}

void EventPut::deleteGroup(int32_t id) {
  if (DeleteNeedsQuestion(s_, id) &&
      kit::Services().messageBox(FromSjis(DeleteQuestion(s_, id)), QStringLiteral("Velk-Editor"), host::MB_YESNO) != host::IDYES)
    return;
  // The deleting itself is left to Form8: its scroll bar is set to each event and its Command9
  // clicked. When either control is not found, nothing is deleted.
  kit::VbForm* f8 = kit::FindForm(QStringLiteral("Form8"));
  auto* bar = f8 ? f8->findChild<QScrollBar*>(QStringLiteral("HScroll1")) : nullptr;
  auto* del = f8 ? f8->findChild<QPushButton*>(QStringLiteral("Command9")) : nullptr;
  for (int32_t e : DeleteGroupIds(s_, id)) {
    // Off during each single deletion and on again afterwards, so a group does not redraw the list
    // at every step.
    s_.gbListRedraw = false;
    if (bar && del) {
      bar->setValue(e);
      del->click();
    }
    s_.gbListRedraw = true;
  }
  // The copy source may have been among the deleted events, so its label and button are set anew.
  ShowSrcCharLabel(nSrcCharID);
}

void EventPut::deleteUnderCursor() {
  const int32_t id = DeleteTarget(s_, options(), nCursorX, nCursorY);
  if (id >= 0) deleteGroup(id);
}

// ---- keys

bool EventPut::formKeyDown(int keyCode, int shift) {
  keyDown(keyCode, shift);
  // True for the arrow keys and for Space, except while Text1 has the focus, where Space is typed
  // text. keyDown runs in either case.
  return keyCode == kKeyLeft || keyCode == kKeyRight || keyCode == kKeyUp || keyCode == kKeyDown ||
         (keyCode == kKeySpace && !Text1->hasFocus());
}

void EventPut::keyDown(int key, int shift) {
  // Shared editor keys go first; a key handled there never reaches the commands of this window.
  if (kit::HandleEditorHotKey(key, shift)) return;
  auto redraw = [this] { RefreshAllMap(); };
  switch (key) {
    case kKeyUp: VScroll1->setValue(VScroll1->value() - 1); break;
    case kKeyDown: VScroll1->setValue(VScroll1->value() + 1); break;
    case kKeyLeft: HScroll1->setValue(HScroll1->value() - 1); break;
    case kKeyRight: HScroll1->setValue(HScroll1->value() + 1); break;
    case 'C': select(false, false); redraw(); break;
    case 'E':
      if (select(true, false)) {
        // Redrawn before the click, so the new selection is visible when the other window reacts.
        redraw();
        if (kit::VbForm* f8 = kit::FindForm(QStringLiteral("Form8")))
          if (auto* b = f8->findChild<QPushButton*>(QStringLiteral("Command4"))) b->click();
      } else {
        redraw();
      }
      break;
    case 'S':
    case 'P':
      if (select(true, false)) {
        const CharMemRecord* r = CharOf(s_, s_.gNowEventID);
        int32_t target = -1;
        // CopyLink holds an event ID, while cParent is an offset from the event itself: event 20
        // with a parent of -3 leads to 17. The range test below guards both.
        if (r && key == 'S' && r->Field(CR::CopyLink) > 0) target = r->Field(CR::CopyLink);
        if (r && key == 'P' && r->Field(CR::cParent) != 0) target = s_.gNowEventID + r->Field(CR::cParent);
        if (target >= 0 && target < s_.EventCount()) makeCurrent(target);
      }
      redraw();
      break;
    case 'Q':
      if (select(true, false)) {
        const CharMemRecord* r = CharOf(s_, s_.gNowEventID);
        // Opens the path event the character refers to, but leaves a path editor that is already
        // open alone.
        if (r && r->Field(CR::cPthEvt) > 0 && !kit::IsFormLoaded(QStringLiteral("EventPathData")))
          pathanim::OpenPathEditor(r->Field(CR::cPthEvt));
      }
      break;
    case 'A':
      if (select(true, false)) StepAnimationPattern(s_, s_.gNowEventID);
      redraw();
      break;
    case 'L':
      if (CharOf(s_, nSrcCharID)) {
        // Links can only be changed while they are displayed.
        if (Check6->isChecked()) {
          select(false, true);
          redraw();
        }
      } else {
        kit::Message(QStringLiteral("キャラクターイベントを選択してください。"), host::MB_ICONINFORMATION);
        bMoveKey = false;
      }
      break;
    case 'M':
    // Stays set until keyUp; key repeat merely sets it again.
    case kKeySpace: bMoveKey = true; break;
    case kKeyDelete:
      // Three cases in this order: with the path editor open on a kind 3 event the key deletes a
      // path point, without a selection it deletes the character under the cursor, and otherwise
      // the selected group.
      if (s_.gNowEventID >= 0 && s_.gNowEventID < s_.EventCount() && s_.gEventKind[size_t(s_.gNowEventID)] == 3 &&
          kit::IsFormLoaded(QStringLiteral("EventPathData"))) {
        if (auto* w = PathEditorWindow()) w->Command2->click();
      } else if (nSelCharID < 0) {
        deleteUnderCursor();
      } else {
        deleteGroup(nSelCharID);
        nSelCharID = -1;
      }
      redraw();
      // Deleting may have freed IDs, so the next one to place is worked out again.
      startIdChanged();
      break;
    case kit::kKeyF1:
      kit::Services().openHelp(QStringLiteral("velkeman.chm::/_RESOURCE/manual_4_18.html#i4-18"));
      break;
    default: break;
  }
}

void EventPut::keyUp(int key) {
  if (key == 'M' || key == kKeySpace) bMoveKey = false;
}

void EventPut::keyReleaseEvent(QKeyEvent* e) {
  keyUp(kit::VbKeyCode(*e));
  kit::VbForm::keyReleaseEvent(e);
}

bool EventPut::eventFilter(QObject* watched, QEvent* e) {
  // Releases on the canvas are caught here, those reaching the form in keyReleaseEvent. A release
  // seen by both does no harm, as keyUp only clears a flag.
  if (watched == Picture1 && e->type() == QEvent::KeyRelease) keyUp(kit::VbKeyCode(*static_cast<QKeyEvent*>(e)));
  return kit::VbForm::eventFilter(watched, e);
}

// ---- activation and closing

void EventPut::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) activated();
    else bFormActive = false;
  }
  kit::VbForm::changeEvent(e);
}

void EventPut::activated() {
  bFormActive = true;
  // Other windows may have changed the source meanwhile, so the next SrcCharChange must not skip
  // it as unchanged.
  nLastSrcCharID = -1;
  s_.gbRunStarted = false;
  const QSignalBlocker b(Combo2);
  // The layer list is rebuilt from events of kinds 11, 13 and 14 each time the window becomes
  // active.
  Combo2->clear();
  for (int32_t i = 0; i < s_.EventCount(); ++i) {
    const int32_t k = s_.gEventKind[size_t(i)];
    if (k != 11 && k != 13 && k != 14) continue;
    if (const CharMemRecord* r = CharOf(s_, i, true)) Combo2->addItem(QString::number(r->Field(CR::dLayer)));
  }
  // Clearing the list lost its choice, so the layer of the copy source is selected again if it is
  // listed.
  if (const CharMemRecord* r = CharOf(s_, nSrcCharID)) {
    const QString t = QString::number(r->Field(CR::dLayer));
    for (int i = 0; i < Combo2->count(); ++i)
      if (Combo2->itemText(i) == t) Combo2->setCurrentIndex(i);
  }
}

bool EventPut::queryUnload(bool) {
  // The path editor closes together with this view, which it is docked to. The close itself is
  // never refused.
  if (kit::VbForm* p = kit::FindForm(QStringLiteral("EventPathData"))) p->closeByCode();
  return true;
}

void EventPut::unloaded(bool) {
  s_.gbEventPutOpen = false;
  // Stops the docking checks, which would otherwise go on until the object is deleted.
  Timer1->stop();
  if (gWindow == this) gWindow = nullptr;
}

namespace {

// Registers the opener during static initialisation. State() is called only when a window is
// opened, so it need not be ready at that time.
const bool kRegistered = [] {
  kit::WindowOpeners()["EventPut"] = [](QWidget*) -> kit::VbForm* {
    auto* f = new EventPut(State());
    // The window deletes itself on closing; whoever receives the pointer must not delete it or
    // keep it beyond that.
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
  };
  return true;
}();

}  // namespace

}  // namespace editor::placement
