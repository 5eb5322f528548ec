/*
 * Builds the map editing window and keeps its widgets, the drawing tools and the shared editor
 * state in step. A mouse event on the canvas copies the pen and check boxes into tools_, runs the
 * tool, then copies scroll positions, labels and undo states back to the widgets. RefreshAllMap()
 * renders the state into objMapBuffer and hands it to Picture1. The constructor ends with load(),
 * which sizes the window and lists the scene's maps; closing, discarding and destruction all end
 * in closeDown(). The palette is a window of its own that this one creates, docks beside itself
 * and deletes.
 */
#include "editor/map/forms/map_window.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "editor/kit/form_layout.h"
#include "editor/kit/form_helpers.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/map/forms/chip_palette.h"
#include "editor/map/forms/map_info_dialog.h"
#include "editor/map/forms/sheet_loader.h"
#include "editor/map/map_cells.h"
#include "editor/map/scene_paths.h"
#include "editor/shell/editor_settings.h"
#include "editor/shell/map_file_io.h"
#include "editor/shell/number_rules.h"
#include "editor/shell/preview_link.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"

namespace editor::map {

using editor::kit::FromSjis;
using editor::kit::Message;
using editor::kit::Services;
using editor::kit::ToSjis;

namespace {
constexpr int kTw = 15;  // twips per pixel
const char kMapFilter[] = "マップファイル (*.map)|*.map|";
constexpr int kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28;
constexpr int kKeyO = 0x4F, kKeyY = 0x59, kKeyZ = 0x5A;

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip,
                    QRect px) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setGeometry(px);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  if (!tip.isEmpty()) c->setToolTip(tip);
  return c;
}

// Integer division drops a remainder: 1530 twips give 102 pixels, and 1535 would give 102 as well.
QRect Tw(int x, int y, int w, int h) { return QRect(x / kTw, y / kTw, w / kTw, h / kTw); }

// Twips of a window position, rounded to a 16-bit value; nullopt when it
// does not fit (a position on a far monitor is then not stored).
std::optional<int16_t> Twips16(int px) {
  const int64_t t = int64_t(px) * kTw;
  // 2184 pixels are 32760 twips and fit; 2185 are 32775 and do not. Positions left of or above the
  // origin are refused too.
  if (t < 0 || t > 32767) return std::nullopt;
  return int16_t(t);
}
}  // namespace

void Form4::ToolView::refreshAllMap() { w_.RefreshAllMap(); }

void Form4::ToolView::focusCanvas() {
  w_.activateWindow();
  w_.Picture1->setFocus();
}

// The palette is built by reshowPalette() and deleted when this window closes, so calls from the
// tools can come while there is none; they then do nothing.
void Form4::ToolView::palettePickChip(int32_t chip) {
  if (w_.palette_) w_.palette_->pickChip(chip);
}

void Form4::ToolView::paletteSelectionFrame(bool shown) {
  if (!w_.palette_) return;
  w_.palette_->model.selectionVisible = shown;
  w_.palette_->DrawChipPalette(w_.palette_->model.lastX, w_.palette_->model.lastY);
}

void Form4::ToolView::paletteResetDetails() {
  if (w_.palette_) w_.palette_->model.bMapDetails = false;
}

void Form4::ToolView::reshowPalette() { w_.reshowPalette(); }

void Form4::ToolView::refreshHeader() {
  w_.DrawMapchipInfo();
  w_.RefreshForm();
}

void Form4::ToolView::hideMapList() { w_.Combo2->hide(); }

// Order matters: the header captions may rebuild the zoom list, RefreshForm() then computes the
// metrics and scroll ranges, and the last redraw uses both.
void Form4::ToolView::mapEditorLoaded() {
  w_.tools_.undo.Reset(w_.s_);
  w_.DrawMapchipInfo();
  w_.RefreshForm();
  w_.RefreshAllMap();
}

int Form4::ToolView::palettePictureCount() { return w_.palette_ ? w_.palette_->Combo1->count() : 0; }

void Form4::ToolView::selectPalettePicture(int index) {
  if (!w_.palette_) return;
  w_.palette_->Combo1->setCurrentIndex(index);
  w_.palette_->sheetChosen(index);
  w_.palette_->Reset_ChipSize();
}

// The sheet is looked up in the scene shown by the scroll bar, which need not be s_.gNowScene.
void Form4::ToolView::loadBackMapSheet(int32_t pictureId) { w_.LoadUraBitMap(w_.HScroll2->value(), pictureId); }

Form4::Form4() : VbForm("Form4"), s_(State()), tools_(State()) {
  kit::RegisterSavingWindow(kit::SavedFile::kMapFile, this, this);
  setWindowTitle(QStringLiteral("マップ編集"));
  setKeyPreview(true);
  resize(10065 / kTw, 9465 / kTw);

  Command1 = Button(this, "Command1", QStringLiteral("ファイルを開く"), QStringLiteral("編集するマップを開きます。"),
                    Tw(0, 0, 1335, 375));
  Command2 = Button(this, "Command2", QStringLiteral("保存"), QStringLiteral("編集したマップを保存します。"),
                    Tw(1440, 0, 1215, 375));
  for (int i = 0; i < 23; ++i) {
    Label[i] = new QLabel(this);
    Label[i]->setObjectName(QStringLiteral("Label%1").arg(i));
  }
  QFont bold = font();
  bold.setBold(true);
  Label[9]->setText(QStringLiteral("参照シーン："));
  Label[9]->setToolTip(QStringLiteral("ここで参照シーンを変更することができます。"));
  Label[9]->setFont(bold);
  Label[9]->setGeometry(Tw(0, 420, 1500, 240));
  HScroll2 = new QScrollBar(Qt::Horizontal, this);
  HScroll2->setObjectName("HScroll2");
  HScroll2->setRange(1, 32767);
  HScroll2->setValue(1);
  HScroll2->setGeometry(Tw(1500, 420, 1755, 240));
  Label[22]->setText(QStringLiteral("File："));
  Label[22]->setFont(bold);
  Label[22]->setGeometry(Tw(0, 660, 600, 255));
  Label[20]->setFrameShape(QFrame::Box);
  Label[20]->setToolTip(QStringLiteral("ｸﾘｯｸで編集対象ﾏｯﾌﾟを変更"));
  Label[20]->setGeometry(Tw(600, 660, 2655, 255));
  // A QLabel has no clicked signal, so eventFilter() watches for the mouse release and opens the
  // map list that lies hidden over the label.
  Label[20]->installEventFilter(this);
  Combo2 = new QComboBox(this);
  Combo2->setObjectName("Combo2");
  Combo2->setFont(editor::kit::FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 8.25));
  Combo2->setGeometry(Tw(600, 660, 2655, 300));
  Combo2->hide();
  Combo2->installEventFilter(this);

  // Tool row, under the file row and beside the information frame: the
  // three tools as toggle buttons, Undo and Redo, then the cursor's X and Y
  // stacked and the chip ID (or "範囲外です。") beside them, all seen at once.
  const char* tools[3] = {"・", "／", "■"};
  const char* toolTips[3] = {"点で描画", "直線で描画", "四角で塗りつぶし"};
  for (int i = 0; i < 3; ++i) {
    Option1[i] = new QRadioButton(QString::fromUtf8(tools[i]), this);
    Option1[i]->setToolTip(QString::fromUtf8(toolTips[i]));
    Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
    // The zero-size indicator removes the radio dot, so the border and background alone show which
    // tool is chosen.
    Option1[i]->setStyleSheet(QStringLiteral(
        "QRadioButton { border: 1px outset gray; padding-left: 5px; }"
        "QRadioButton::indicator { width: 0px; height: 0px; }"
        "QRadioButton:checked { border-style: inset; background: #d0d0d0; }"));
    Option1[i]->setGeometry(Tw(i * 345, 930, 330, 270));
  }
  Option1[0]->setChecked(true);
  Command7 = Button(this, "Command7", QStringLiteral("↶"), QStringLiteral("Undo(Ctrl+Z)"), Tw(1050, 930, 330, 270));
  Command9 = Button(this, "Command9", QStringLiteral("↷"), QStringLiteral("Redo(Ctrl+Y)"), Tw(1395, 930, 330, 270));
  Command7->setEnabled(false);
  Command9->setEnabled(false);
  Label[10]->setText("X: 0");
  Label[11]->setText("Y: 0");
  Label[12]->setText("ID: 0");
  QFont cursorFont = font();
  cursorFont.setPointSizeF(6.75);
  for (int i : {10, 11, 12}) Label[i]->setFont(cursorFont);
  // X over Y in the tool row's height, each label as tall as a line of its
  // face so neither is cut: a face whose two lines do not fit gets smaller.
  const QRect xy = Tw(1755, 915, 660, 285);
  QFont xyFont = cursorFont;
  // The loop below steps in whole pixels, so the point size is first turned into the pixel size of
  // the face really in use. The floor of 6 also ends the loop when even the smallest face is too
  // tall.
  xyFont.setPixelSize(std::max(6, QFontInfo(cursorFont).pixelSize()));
  while (2 * QFontMetrics(xyFont).height() > xy.height() && xyFont.pixelSize() > 6)
    xyFont.setPixelSize(xyFont.pixelSize() - 1);
  // The area is 285 / 15 = 19 pixels high, so a line gets at most 9. Two such lines take 18, and
  // the pixel left over halves to 0, which puts the first line at the very top.
  const int line = std::min(xy.height() / 2, QFontMetrics(xyFont).height());
  const int top = xy.y() + (xy.height() - 2 * line) / 2;
  Label[10]->setFont(xyFont);
  Label[11]->setFont(xyFont);
  Label[10]->setGeometry(xy.x(), top, xy.width(), line);
  Label[11]->setGeometry(xy.x(), top + line, xy.width(), line);
  Label[12]->setGeometry(Tw(2430, 915, 930, 285));

  Frame1 = new QGroupBox(QStringLiteral("マップ情報"), this);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(Tw(3360, 0, 6615, 1095));
  const char* heads[8] = {"ビットマップID： ", "チップ横総数：", "チップ縦総数：", "チップサイズ：",
                          "表示チップ横：", "表示チップ縦：", "範囲外描画チップ：", "BMP内チップ横総数："};
  for (int i = 1; i <= 8; ++i) {
    Label[i]->setParent(Frame1);
    Label[i]->setText(QString::fromUtf8(heads[i - 1]));
    // Two columns of four: i = 6 gives column 5 / 4 = 1 and row 5 % 4 = 1, so x is 120 + 2400 =
    // 2520 and y is 240 + 195 = 435 twips.
    Label[i]->setGeometry(Tw(120 + ((i - 1) / 4) * 2400, 240 + ((i - 1) % 4) * 195, 2400, 195));
  }
  // This caption holds no number yet, so the first one from DrawMapchipInfo() differs from it and
  // makes setChipSizeCaption() fill the zoom list.
  chipSizeCaption_ = Label[4]->text();
  Command3 = Button(Frame1, "Command3", QStringLiteral("マップ情報変更"),
                    QStringLiteral("マップの広さなどを変更するためのマップ情報変更画面を開きます。"),
                    Tw(4920, 300, 1575, 600));

  Picture2 = new QFrame(this);
  Picture2->setObjectName("Picture2");
  Picture2->setGeometry(Tw(120, 1200, 9600, 7200));
  Picture1 = new PixelView(Picture2);
  Picture1->setObjectName("Picture1");
  Picture1->setGeometry(0, 0, 9600 / kTw, 7200 / kTw);
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  VScroll1->setGeometry(Tw(9720, 1200, 255, 7215));
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  HScroll1->setGeometry(Tw(120, 8400, 9615, 255));
  for (auto* sb : {HScroll1, VScroll1}) {
    // There is nothing to scroll until RefreshForm() sets the maxima from the map's size.
    sb->setRange(0, 0);
    sb->setPageStep(2);
    sb->setSingleStep(1);
    sb->installEventFilter(this);
  }

  Frame2 = new QFrame(this);
  Frame2->setObjectName("Frame2");
  Frame2->setGeometry(Tw(120, 8760, 9975, 735));
  auto at = [](QWidget* w, int x, int y, int wd, int h) { w->setGeometry(Tw(x, y, wd, h)); };
  for (int i : {13, 14, 15, 16, 17, 18, 19, 21}) Label[i]->setParent(Frame2);
  Label[19]->setText(QStringLiteral("実座標(画面左上)："));
  Label[17]->setText("X: 0");
  Label[18]->setText("Y: 0");
  at(Label[19], 0, 0, 1530, 195);
  at(Label[17], 0, 240, 765, 195);
  at(Label[18], 765, 240, 765, 195);
  QFont small = font();
  small.setPointSizeF(6.75);
  Command4 = Button(Frame2, "Command4", QStringLiteral("MAP全体塗りつぶし"),
                    QStringLiteral("現在指定されているマップチップでマップ全体を塗りつぶします。"),
                    Tw(1560, 0, 1215, 330));
  Command8 = Button(Frame2, "Command8", QStringLiteral("画面塗りつぶし"),
                    QStringLiteral("現在指定されているマップチップで表示されている画面内を塗りつぶします。"),
                    Tw(1560, 360, 1215, 330));
  Command4->setFont(small);
  Command8->setFont(small);
  Check5 = Check(Frame2, "Check5", QStringLiteral("逆ﾏｽｸ"),
                 QStringLiteral("赤枠で指定しているチップのみが編集対象になります（マップチップ選択ウィンドウで右クリックで選択）"));
  Check4 = Check(Frame2, "Check4", QStringLiteral("ﾌﾁﾄﾞﾘ"),
                 QStringLiteral("チップの配置形状にあわせて周囲に装飾用チップ(黄枠)を自動配置します。（マップチップ選択ウィンドウで右クリックで指定、2回クリックで詳細モードに切替）"));
  Check3 = Check(Frame2, "Check3", QStringLiteral("描画面ｶﾞｲﾄﾞ"), {});
  Check2 = Check(Frame2, "Check2", QStringLiteral("画面ｸﾞﾘｯﾄﾞ"), QStringLiteral("画面ｸﾞﾘｯﾄﾞの表示／非表示切り替え"));
  // Its toggled signal is not connected yet, so this does not reach bScreenGrid; load() sets that
  // to true to match.
  Check2->setChecked(true);
  at(Check5, 2820, 0, 900, 330);
  at(Check4, 2820, 360, 900, 330);
  at(Check3, 3750, 0, 1230, 330);
  at(Check2, 3750, 360, 1230, 330);
  Combo1 = new QComboBox(Frame2);
  Combo1->setObjectName("Combo1");
  at(Combo1, 5010, 0, 840, 330);
  Label[21]->setText(" %");
  at(Label[21], 5850, 60, 300, 240);
  Command5 = Button(Frame2, "Command5", QStringLiteral("背景マップ"), QStringLiteral("参照用に背景に別のマップを開きます。"),
                    Tw(5010, 360, 1020, 330));
  Command6 = Button(Frame2, "Command6", QStringLiteral("x"), QStringLiteral("背景マップの表示をやめます。"),
                    Tw(6045, 360, 270, 330));
  Check1 = Check(Frame2, "Check1", QStringLiteral("半透明"), QStringLiteral("編集中のマップを半透明表示にします。"));
  at(Check1, 6345, 360, 855, 330);
  Label[13]->setText(QStringLiteral("X:＋"));
  Label[14]->setText(QStringLiteral("Y:＋"));
  Label[15]->setText(QStringLiteral("ｽｸﾛｰﾙｽﾋﾟｰﾄﾞ X:          %"));
  Label[16]->setText(QStringLiteral("ｽｸﾛｰﾙｽﾋﾟｰﾄﾞ Y:          %"));
  for (int i : {15, 16}) Label[i]->setToolTip(QStringLiteral("背景のマップのスクロールスピードを変更します。"));
  at(Label[13], 7230, 30, 390, 240);
  at(Label[14], 7230, 390, 390, 240);
  // The speed boxes stand in the blank of their labels' captions, before the "%".
  at(Label[15], 8340, 30, 1590, 240);
  at(Label[16], 8340, 390, 1590, 240);
  const char* uraTips[4] = {
      "背景マップをこのとおりにスクロールさせたいときは、この値をcXnposに加算してください。",
      "背景マップをこのとおりにスクロールさせたいときは、この値をcYnposに加算してください。",
      "背景マップをこのとおりにスクロールさせたいときは、この値を*0.01してcXnposに乗算してください。",
      "背景マップをこのとおりにスクロールさせたいときは、この値を*0.01してcYnposに乗算してください。"};
  const QRect uraAt[4] = {Tw(7620, 0, 690, 300), Tw(7620, 360, 690, 300), Tw(9270, 0, 480, 300),
                          Tw(9270, 360, 480, 300)};
  for (int i = 0; i < 4; ++i) {
    txtUra[i] = new editor::kit::VbTextBox(Frame2);
    txtUra[i]->setObjectName(QStringLiteral("txtUra_%1").arg(i));
    txtUra[i]->setTypingLimit(i < 2 ? 9 : 5);
    // The text must be set before textChanged is connected below. Otherwise onTxtUra() would
    // redraw and view() would read all four boxes while the later ones do not exist.
    txtUra[i]->setText(i < 2 ? "0" : "100");
    txtUra[i]->setToolTip(QString::fromUtf8(uraTips[i]));
    txtUra[i]->setGeometry(uraAt[i]);
    if (i >= 2) {
      // The speed box fills the blank between "X:" (or "Y:") and "%" of its
      // label's caption, wherever the installed face puts them. A face too
      // wide for the label moves it left into the offset box's room (that box
      // keeps room for a few digits), then narrows it: the "%" stays inside
      // the window.
      QLabel* l = Label[13 + i];
      QWidget* offset = txtUra[i - 2];
      // Measured on the built width: 671 - 8 - 2 = 661 in Frame2's own coordinates.
      const int rightEdge = 10065 / kTw - Frame2->x() - 2;
      const int need = QFontMetrics(l->font()).horizontalAdvance(l->text()) + 2;
      // The label starts at 556 and the offset box at 508. A caption needing 110 pixels moves the
      // label to 661 - 110 = 551; one needing 120 would move it to 541, but the limit 508 + 40 =
      // 548 holds it there.
      const int x = std::max(offset->x() + 40, std::min(l->x(), rightEdge - need));
      l->setGeometry(x, l->y(), rightEdge - x, l->height());
      // The offset box gives up what the label took, less a gap of 2: with the label at 551 its
      // width falls from 46 to 551 - 2 - 508 = 41.
      offset->resize(std::min(offset->width(), x - 2 - offset->x()), offset->height());
      editor::kit::FitCaption(l);
      const QString caption = l->text();
      const QFontMetrics fm(l->font());
      // Measured only after FitCaption(), with the label's final text and font. The blank runs
      // from 2 pixels after the colon to 2 pixels before the last character, the percent sign.
      const int colon = caption.indexOf(u':') + 1;
      const int from = l->x() + fm.horizontalAdvance(caption.left(colon)) + 2;
      const int to = l->x() + fm.horizontalAdvance(caption.left(caption.size() - 1)) - 2;
      // A blank under 24 pixels is not used, and the box keeps its place from uraAt.
      if (to - from >= 24) txtUra[i]->setGeometry(from, uraAt[i].y(), to - from, uraAt[i].height());
      // A blank too narrow for "100" at the form's face takes the small face
      // of the buttons beside it.
      if (QFontMetrics(txtUra[i]->font()).horizontalAdvance(QStringLiteral("100")) + 8 > txtUra[i]->width())
        txtUra[i]->setFont(small);
    }
    connect(txtUra[i], &QLineEdit::textChanged, this, [this, i] { onTxtUra(i); });
    connect(txtUra[i], &editor::kit::VbTextBox::gotFocus, this,
            [this, i] { editor::kit::FocusAndSelectAll(txtUra[i]); });
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // The window's position is polled ten times a second; dockTick() lets the palette follow when it
  // has changed.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &Form4::dockTick);

  // Handlers.
  connect(Command1, &QPushButton::clicked, this, &Form4::onOpen);
  connect(Command2, &QPushButton::clicked, this, &Form4::onSave);
  connect(Command3, &QPushButton::clicked, this, &Form4::onMapInfo);
  connect(Command5, &QPushButton::clicked, this, &Form4::onBackMap);
  connect(Command6, &QPushButton::clicked, this, &Form4::onBackMapOff);
  // The pen is read from the palette at the moment of the click, so the fill uses the chip chosen
  // there last. Both fill buttons work this way.
  connect(Command4, &QPushButton::clicked, this, [this] {
    syncPen();
    tools_.FillWholeMap();
    afterUndo();
  });
  connect(Command8, &QPushButton::clicked, this, [this] {
    syncPen();
    tools_.FillScreen();
    afterUndo();
  });
  connect(Command7, &QPushButton::clicked, this, [this] {
    tools_.Undo();
    afterUndo();
  });
  connect(Command9, &QPushButton::clicked, this, [this] {
    tools_.Redo();
    afterUndo();
  });
  // A change of tool toggles two buttons, one off and one on, and only the one going on sets the
  // tool. The button index is cast to MapTool, so the buttons must stay in the enum's order.
  for (int i = 0; i < 3; ++i)
    connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) tools_.tool = MapTool(i);
    });
  connect(Check1, &QCheckBox::toggled, this, [this] { RefreshAllMap(); });
  connect(Check3, &QCheckBox::toggled, this, [this] { RefreshAllMap(); });
  connect(Check2, &QCheckBox::toggled, this, [this](bool on) {
    bScreenGrid = on;
    RefreshAllMap();
  });
  connect(Check4, &QCheckBox::toggled, this, &Form4::onFutidoriCheck);
  connect(Check5, &QCheckBox::toggled, this, &Form4::onMaskCheck);
  connect(Combo1, &QComboBox::currentIndexChanged, this, &Form4::onZoom);
  // The activated signal comes only from a choice by the user. With currentIndexChanged, refilling
  // the list in ListSceneMaps() would itself choose a map.
  connect(Combo2, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    tools_.ChooseMap(ToSjis(Combo2->itemText(index)));
    showCaption();
    afterUndo();
  });
  connect(HScroll2, &QScrollBar::valueChanged, this, [this](int scene) {
    // Set before showCaption(), which replaces this text only when the tools supply a scene label
    // of their own.
    Label[9]->setText(QStringLiteral("参照シーン：%1").arg(scene));
    ListSceneMaps(scene);
    tools_.ChangeReferenceScene(scene);
    showCaption();
    afterUndo();
  });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    tools_.hScroll = v;
    RefreshAllMap();
  });
  connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
    tools_.vScroll = v;
    RefreshAllMap();
  });

  auto after = [this] {
    // A tool may have scrolled the map. Setting a bar to a new value runs its valueChanged
    // handler, which stores the position and redraws.
    if (HScroll1->value() != tools_.hScroll) HScroll1->setValue(tools_.hScroll);
    if (VScroll1->value() != tools_.vScroll) VScroll1->setValue(tools_.vScroll);
    Label[10]->setText(FromSjis(tools_.labelX));
    Label[11]->setText(FromSjis(tools_.labelY));
    Label[12]->setText(FromSjis(tools_.labelId));
    showToolState();
  };
  connect(Picture1, &PixelView::mouseDown, this, [this, after](int b, int sh, double x, double y) {
    syncPen();
    tools_.MouseDown(int16_t(b), int16_t(sh), x, y);
    after();
  });
  connect(Picture1, &PixelView::mouseMove, this, [this, after](int b, int sh, double x, double y) {
    syncPen();
    tools_.MouseMove(int16_t(b), int16_t(sh), x, y);
    after();
  });
  connect(Picture1, &PixelView::mouseUp, this, [this, after](int b, int sh, double x, double y) {
    syncPen();
    tools_.MouseUp(int16_t(b), int16_t(sh), x, y);
    after();
  });

  // The tools' calls into the window and the palette.
  tools_.setView(toolView_);

  // Must come last: load() may move HScroll2 and relies on the handler connected above to list the
  // scene's maps.
  load();
}

int32_t Form4::shownScene() const { return HScroll2->value(); }
bool Form4::edgeChecked() const { return Check4->isChecked(); }
bool Form4::maskChecked() const { return Check5->isChecked(); }

// 0 disables the box and clears its check, which also runs onFutidoriCheck(); 1 only enables it.
// Other values leave its state alone, and an empty caption keeps the present text.
void Form4::setEdgeBox(int enabled, const QString& caption) {
  if (enabled == 0) {
    Check4->setEnabled(false);
    Check4->setChecked(false);
  } else if (enabled == 1) {
    Check4->setEnabled(true);
  }
  if (!caption.isEmpty()) Check4->setText(caption);
}

void Form4::dropCopySource() {
  tools().gbCopySrcUse = false;
  RefreshAllMap();
}

// The sheet is loaded before the redraw that uses it. With details set, the information dialog
// opens just as if its button had been pressed.
void Form4::sheetChosen(int32_t scene, int32_t index, bool details) {
  LoadBitMap(scene, index);
  RefreshAllMap();
  DrawMapchipInfo();
  if (details) Command3->click();
}

void Form4::pressOpen() { Command1->click(); }

Form4::~Form4() {
  // Undoes the registration made in the constructor, so that no save request can reach a destroyed
  // window.
  kit::UnregisterSavingWindow(this);
  if (palette_) {
    palette_->unloadByMapWindow();
    delete palette_.data();
  }
  // Does nothing when the window was already closed before its destruction.
  closeDown();
}

void Form4::load() {
  tools_.strMapFilePath.clear();
  // Where it was last closed, when that covers no other window's controls,
  // else nearby, with room for the chip palette at its right (placed again
  // once its size is final).
  const auto& pos = MapEditWindow();
  // The difference between frame size and client size adds this window's own border and title bar
  // to the palette's size, as an estimate of the palette's frame.
  const QSize palette = Form5::FirstSize() + (frameGeometry().size() - size());
  editor::kit::OpenClearOfOthers(this, "Form4", nullptr, editor::kit::DockSide::kBelow,
                                 {pos.left / kTw, pos.top / kTw}, palette);
  bScreenGrid = true;
  s_.gbMapEditOpen = true;
  tools_.nZoomChipSize = 0;
  tools_.gbCopySrcUse = tools_.bCopySrcDrag = false;
  tools_.nCopySrcX = tools_.nCopySrcY = tools_.nCopySrcW = tools_.nCopySrcH = 0;
  // What surrounds the canvas, in twips: at the built size 10065 - 9600 = 465 across and 9465 -
  // 7200 = 2265 down. resizeEvent() subtracts these to find the canvas size, so they must be
  // measured before any resizing below.
  nBorderWidth = width() * kTw - Picture2->width() * kTw;
  nBorderHeight = height() * kTw - Picture2->height() * kTw;
  // The smallest window still holds a canvas of 640 by 240 pixels: (465 + 9600) / 15 = 671 wide
  // and (2265 + 3600) / 15 = 391 high.
  setMinimumSize((nBorderWidth + 9600) / kTw, (nBorderHeight + 3600) / kTw);
  int w = width() * kTw, h = height() * kTw;
  // A screen of 800 by 600 gives 10065 + 12000 - 9600 = 12465 twips, or 831 pixels across, and
  // 9465 + 9000 - 7200 = 11265, or 751 down. A screen narrower than 640 does not narrow the
  // window, but a lower one reduces its height as far as the minimum.
  if (s_.gScreenWidth > 640) w += s_.gScreenWidth * kTw - 9600;
  h += s_.gScreenHeight * kTw - 7200;
  ResizeMapCanvas(s_.gScreenWidth, s_.gScreenHeight);
  resize(std::max(w / kTw, minimumWidth()), std::max(h / kTw, minimumHeight()));
  objMapBuffer = PixelImage(Picture1->width(), Picture1->height(), 0);
  s_.gbBackMapLoaded = false;
  tools_.bLinePreview = tools_.bRectPreview = false;
  tools_.undo.nNowUndoHistory = tools_.undo.nNowUndoMaxHis = 0;
  // The scroll bar holds 1 to 32767, so a scene outside that range is brought to the nearest end
  // before the comparison.
  const int scene = std::clamp(s_.gNowScene, HScroll2->minimum(), HScroll2->maximum());
  // setValue() emits no signal when the value stays the same, so the other branch does by hand
  // what the valueChanged handler would have done.
  if (HScroll2->value() != scene) {
    HScroll2->setValue(scene);
  } else {
    Label[9]->setText(QStringLiteral("参照シーン：%1").arg(scene));
    ListSceneMaps(scene);
    tools_.ChangeReferenceScene(scene);
    showCaption();
    afterUndo();
  }
  Timer1->start();
}

// Resizes the canvas and shifts the widgets around it by the same difference. From 640 by 480 to
// 800 by 600, dx is 160 and dy is 120: the horizontal bar moves down 120 and widens by 160, the
// vertical bar moves right 160 and grows by 120, and Frame2 moves down 120. A nested call returns
// at once, since it would apply differences to a half-finished layout.
void Form4::ResizeMapCanvas(int32_t w, int32_t h) {
  if (bResizing) return;
  bResizing = true;
  w = std::max(w, 1);
  h = std::max(h, 1);
  // Taken before Picture1 is resized; afterwards both differences would be 0 and the other widgets
  // would stay where they were.
  const int dx = w - Picture1->width(), dy = h - Picture1->height();
  Picture1->resize(w, h);
  Picture2->resize(Picture2->width() + dx, Picture2->height() + dy);
  HScroll1->setGeometry(HScroll1->x(), HScroll1->y() + dy, HScroll1->width() + dx, HScroll1->height());
  VScroll1->setGeometry(VScroll1->x() + dx, VScroll1->y(), VScroll1->width(), VScroll1->height() + dy);
  Frame2->move(Frame2->x(), Frame2->y() + dy);
  tools_.canvasWidth = w;
  tools_.canvasHeight = h;
  bResizing = false;
}

void Form4::resizeEvent(QResizeEvent* e) {
  VbForm::resizeEvent(e);
  // Until load() has measured the borders, the canvas size cannot be derived from the window size.
  if (isMinimized() || nBorderWidth == 0) return;
  // A window 831 pixels wide gives 831 * 15 - 465 = 12000 twips, which is a canvas of 800 pixels.
  ResizeMapCanvas(RoundHalfEven32((width() * kTw - nBorderWidth) / double(kTw)),
                  RoundHalfEven32((height() * kTw - nBorderHeight) / double(kTw)));
  // The metrics and scroll ranges depend on the new canvas size and must be ready before the
  // redraw.
  RefreshForm();
  RefreshAllMap();
  if (palette_ && (palette_->isMinimized() || palette_->isMaximized())) palette_->showNormal();
  dockPalette();
}

void Form4::dockPalette() {
  if (!palette_) return;
  // At the right edge, where that covers no other window's controls; else
  // at the nearest place that covers none, off the map window.
  const QRect f = frameGeometry();
  // QRect::right() is one less than left plus width, so the sum is used: a frame at 100 that is
  // 671 wide puts the palette at 771, just outside it.
  editor::kit::DockBesideOthers(palette_, {f.left() + f.width(), f.top()}, {}, false, this);
}

void Form4::dockTick() {
  const QRect f = frameGeometry();
  const int top = f.top() * kTw, left = f.left() * kTw;
  if ((top != nLastTop || left != nLastLeft) && palette_ && palette_->isVisible() &&
      !palette_->isMinimized() && !palette_->isMaximized())
    dockPalette();
  // Remembered even while the palette is hidden or minimized, so an old move does not shift it
  // once it is shown again.
  nLastTop = top;
  nLastLeft = left;
}

void Form4::showEvent(QShowEvent* e) {
  VbForm::showEvent(e);
  dockPalette();
}

void Form4::changeEvent(QEvent* e) {
  // ActivationChange arrives on losing activation as well as on gaining it; isActiveWindow() picks
  // out the gain.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) s_.gbRunStarted = false;
  VbForm::changeEvent(e);
}

bool Form4::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == HScroll1 || watched == VScroll1) && e->type() == QEvent::FocusIn) {
    // The scroll bars give the focus straight back to the canvas. The arrow keys still scroll,
    // because formKeyDown() moves the bars itself.
    Picture1->setFocus();
  } else if (watched == Label[20] && e->type() == QEvent::MouseButtonRelease) {
    if (Combo2->isVisible()) {
      Combo2->hide();
    } else {
      Combo2->show();
      Combo2->raise();
      Combo2->setFocus();
    }
    return true;
  } else if (watched == Combo2 && e->type() == QEvent::FocusOut) {
    auto* fe = static_cast<QFocusEvent*>(e);
    // Opening the combo box's own list takes the focus away with the popup reason. Hiding the box
    // then would close the list before a map could be chosen.
    if (fe->reason() != Qt::PopupFocusReason) Combo2->hide();
  }
  return VbForm::eventFilter(watched, e);
}

// An empty tool caption gives the plain window title, while an empty scene label leaves the text
// already shown.
void Form4::showCaption() {
  Label[20]->setText(FromSjis(tools_.fileLabel));
  setWindowTitle(tools_.caption.empty() ? QStringLiteral("マップ編集") : FromSjis(tools_.caption));
  if (!tools_.sceneLabel.empty()) Label[9]->setText(FromSjis(tools_.sceneLabel));
}

// Brings the tools up to date before they draw. Without a palette the pen and the enabled state
// keep their last values, but both check boxes are still read.
void Form4::syncPen() {
  if (palette_) {
    tools_.pen = palette_->model.pen;
    tools_.futidoriEnabled = Check4->isEnabled();
  }
  tools_.futidori = Check4->isChecked();
  tools_.reverseMask = Check5->isChecked();
}

void Form4::showToolState() {
  // A right drag may have turned copy-source mode on or off and picked the
  // chip under the cursor; the check box and the palette follow.
  if (Check4->isEnabled() != tools_.futidoriEnabled) Check4->setEnabled(tools_.futidoriEnabled);
  // This runs onFutidoriCheck(), which writes the same value back to the tools, so the two agree
  // after one pass. Switching it on also clears the mask box.
  if (Check4->isChecked() != tools_.futidori) Check4->setChecked(tools_.futidori);
  if (palette_) palette_->followPen(tools_.pen);
  afterUndo();
}

void Form4::afterUndo() {
  Command7->setEnabled(tools_.undo.undoEnabled);
  Command9->setEnabled(tools_.undo.redoEnabled);
}

void Form4::CopyUndo() {
  tools_.CopyUndo();
  afterUndo();
}

void Form4::ListSceneMaps(int32_t scene) {
  Combo2->clear();
  for (const auto& item : tools_.MapListItems(scene)) Combo2->addItem(FromSjis(item));
}

void Form4::DrawMapchipInfo() {
  const auto& h = s_.gMapHeader;
  Label[1]->setText(QStringLiteral("ビットマップID：%1").arg(h.pictureId));
  Label[2]->setText(QStringLiteral("横チップ総数：%1").arg(h.width));
  Label[3]->setText(QStringLiteral("縦チップ総数：%1").arg(h.height));
  // The chip size has its own setter because a change of it also rebuilds the zoom choices.
  setChipSizeCaption(QStringLiteral("チップサイズ：%1").arg(h.chipSize));
  Label[5]->setText(QStringLiteral("表示チップ横：%1").arg(h.displayAcross));
  Label[6]->setText(QStringLiteral("表示チップ縦：%1").arg(h.displayDown));
  Label[7]->setText(QStringLiteral("範囲外描画チップ：%1").arg(h.outsideChip));
  Label[8]->setText(QStringLiteral("BMP内チップ横総数：%1").arg(h.chipsPerRow));
}

void Form4::setChipSizeCaption(const QString& text) {
  Label[4]->setText(text);
  // An unchanged chip size returns here, which keeps the zoom the user has chosen; a new one
  // resets it to 100.
  if (text == chipSizeCaption_) return;
  chipSizeCaption_ = text;
  const int c = s_.gMapHeader.chipSize;
  // Clearing and filling the list would run onZoom() on a half-built list. It stays blocked, and
  // onZoom(0) is called once at the end.
  const QSignalBlocker block(Combo1);
  Combo1->clear();
  Combo1->addItems({"100", "75"});
  // Each smaller step is offered only while a chip keeps at least 4 pixels: 8 at 50 %, 16 at 25 %
  // and 32 at 12.5 % all come to 4.
  if (c >= 8) Combo1->addItem("50");
  if (c >= 16) Combo1->addItem("25");
  if (c >= 32) Combo1->addItem("12.5");
  Combo1->setCurrentIndex(0);
  onZoom(0);
}

// The index is -1 when nothing is selected. The zoom goes to the tools first, since
// MakeZoomChipSheet() reads the zoomed chip size from them, and the redraw then uses the new
// sheet. A background map can be opened only at 100 %.
void Form4::onZoom(int index) {
  if (index < 0) return;
  const double z = Val(ToSjis(Combo1->itemText(index)));
  Command5->setEnabled(z == 100);
  tools_.SetZoomPercent(z);
  MakeZoomChipSheet();
  RefreshAllMap();
}

void Form4::MakeZoomChipSheet() {
  picture5_ = editor::map::MakeZoomChipSheet(picture3_, tools_.nZoomChipSize, s_.gMapHeader.chipSize);
}

void Form4::RefreshForm() {
  metrics_ = RefreshFormMetrics(Picture1->width(), Picture1->height(), s_.gMapHeader);
  tools_.canvasWidth = Picture1->width();
  tools_.canvasHeight = Picture1->height();
  // The tools get their size and limits before the bars change, because setMaximum() can lower a
  // bar's value and so redraw the map at once through its handler.
  tools_.hScrollMax = metrics_.hScrollMax;
  tools_.vScrollMax = metrics_.vScrollMax;
  HScroll1->setMaximum(metrics_.hScrollMax);
  VScroll1->setMaximum(metrics_.vScrollMax);
  // Read back only now, since a lowered maximum may have pulled the position down with it.
  tools_.hScroll = HScroll1->value();
  tools_.vScroll = VScroll1->value();
}

CanvasView Form4::view() const {
  CanvasView v;
  v.canvasWidth = Picture1->width();
  v.canvasHeight = Picture1->height();
  // With no zoom selected, as before the list is first filled, the view counts as 100 %.
  v.zoomPercent = Combo1->currentIndex() >= 0 ? Val(ToSjis(Combo1->currentText())) : 100;
  v.metrics = metrics_;
  v.screenGrid = bScreenGrid;
  v.guide = Check3->isChecked();
  v.halfTransparent = Check1->isChecked();
  v.backOffsetX = Val(ToSjis(txtUra[0]->text()));
  v.backOffsetY = Val(ToSjis(txtUra[1]->text()));
  v.backSpeedX = Val(ToSjis(txtUra[2]->text()));
  v.backSpeedY = Val(ToSjis(txtUra[3]->text()));
  return v;
}

void Form4::RefreshAllMap() {
  // closeDown() has released the buffer by then, and a late signal must not allocate it again.
  if (closed_) return;
  // The buffer is kept between redraws and replaced only when the canvas size has changed.
  if (objMapBuffer.width != Picture1->width() || objMapBuffer.height != Picture1->height())
    objMapBuffer = PixelImage(Picture1->width(), Picture1->height(), 0);
  // The order is the scene's sheet, its zoomed copy, then the background map's sheet; the member
  // numbers do not follow it.
  CanvasSheets sheets{&picture3_, &picture5_, &picture4_};
  const CanvasLabels labels = RenderMapCanvas(objMapBuffer, s_, tools_, view(), sheets);
  Label[17]->setText(FromSjis(labels.x));
  Label[18]->setText(FromSjis(labels.y));
  Picture1->show(objMapBuffer);
}

// The zoomed copy is made from the sheet, so it is rebuilt with each load. The result is false
// when no picture was loaded.
bool Form4::LoadBitMap(int32_t nStage, int32_t nListIndex) {
  picture3_ = LoadSceneSheet(s_, nStage, nListIndex);
  MakeZoomChipSheet();
  return !picture3_.Empty();
}

bool Form4::LoadUraBitMap(int32_t nStage, int32_t nListIndex) {
  picture4_ = LoadSceneSheet(s_, nStage, nListIndex);
  return !picture4_.Empty();
}

void Form4::onTxtUra(int i) {
  const std::string t = ToSjis(txtUra[i]->text());
  // An empty box or a lone minus sign is a number still being typed and is left as it stands,
  // without a redraw.
  if (t.empty() || t == "-") return;
  // The text is brought to its plain form, so 007 becomes 7. The second run finds the text already
  // plain and goes on to the redraw, so the handler calls itself no further.
  const QString plain = QString::fromStdString(FormatNumber(Val(t)));
  if (plain != txtUra[i]->text()) {
    txtUra[i]->setText(plain);  // runs this handler again with the plain text
    return;
  }
  RefreshAllMap();
}

void Form4::onFutidoriCheck(bool on) {
  // Edge drawing and the reverse mask exclude each other. Clearing the other box runs its handler
  // with false, which does not touch this one, so the two cannot chase each other.
  if (on && Check5->isChecked()) Check5->setChecked(false);
  tools_.futidori = on;
  if (palette_) palette_->DrawChipPalette(palette_->model.lastX, palette_->model.lastY);
}

void Form4::onMaskCheck(bool on) {
  if (on && Check4->isChecked()) Check4->setChecked(false);
  tools_.reverseMask = on;
  if (palette_) palette_->DrawChipPalette(palette_->model.lastX, palette_->model.lastY);
}

// Gives nullopt when the dialog is cancelled or returns an empty name. Without a preset the dialog
// starts with a map pattern in the work folder.
std::optional<std::string> Form4::askMapFile(bool save, const std::string& preset) {
  editor::kit::FileDialogRequest r;
  r.filter = QString::fromUtf8(kMapFilter);
  r.fileName = QString::fromStdString(preset.empty() ? s_.gWorkFolder + "/*.map" : preset);
  r.hideReadOnly = !save;
  r.save = save;
  r.createPrompt = save;
  auto chosen = Services().openFile(r, this);
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  return chosen->toStdString();
}

void Form4::fileChosen(const std::string& path) {
  tools_.strMapFilePath = path;
  // The value and row belong to the map named before. SaveMapFile() passes both on when writing,
  // so they must not stay attached to a newly chosen file.
  tools_.strMapFileValue.clear();
  tools_.strMapFileRow.clear();
  tools_.readFailed = false;
  const QString full = QString::fromStdString(path);
  // A path without a slash gives -1 + 1 = 0, and the whole path becomes the name.
  const QString name = full.mid(full.lastIndexOf(u'/') + 1);
  tools_.fileLabel = ToSjis(name);
  tools_.caption = ToSjis(name + QStringLiteral(" - マップ編集"));
  showCaption();
}

void Form4::onOpen() {
  const auto path = askMapFile(false, {});
  if (!path) return;
  // Checked before fileChosen(), so a wrong name leaves the current map's path and captions alone.
  if (!host::IsRegularFile(*path)) {
    Message(QStringLiteral("指定したファイルは存在しません。"), host::MB_ICONWARNING);
    return;
  }
  fileChosen(*path);
  // The copy source's cells belong to the map being replaced, so it is dropped before the new one
  // is read.
  tools_.gbCopySrcUse = tools_.bCopySrcDrag = false;
  tools_.nCopySrcX = tools_.nCopySrcY = tools_.nCopySrcW = tools_.nCopySrcH = 0;
  if (palette_) palette_->model.bMapDetails = false;
  if (!ReadMapFile(*path, toolView_)) {
    tools_.ReadFailed(tools_.fileLabel);
    showCaption();
    afterUndo();
    return;
  }
  CopyUndo();
}

namespace {
// The placement view re-reads its map when it is loaded.
void ReloadPlacementMap() {
  // The form is looked up and called by name, so this window does not depend on its class. The
  // direct connection finishes the reload before the save goes on, and with no such form open
  // nothing happens.
  if (QWidget* put = editor::kit::FindForm("EventPut"))
    QMetaObject::invokeMethod(put, "ReloadMapFile", Qt::DirectConnection);
}
}  // namespace

void Form4::onSave() {
  const auto path = askMapFile(true, tools_.strMapFilePath);
  if (!path) return;
  fileChosen(*path);
  WriteMapFile(*path);
  // Comes after the write, because the placement view reads the map file again.
  ReloadPlacementMap();
  NotifyPreviewReload(s_.gNowScene);
}

// Saves to the known path without asking and opens the file dialog only when there is none.
// Returns 0 when that dialog is cancelled, otherwise -1 after writing.
int16_t Form4::SaveMapFile() {
  std::string path = tools_.strMapFilePath;
  if (path.empty()) {
    const auto chosen = askMapFile(true, {});
    if (!chosen) return 0;
    path = *chosen;
    fileChosen(path);
  }
  WriteMapFile(path, tools_.strMapFileValue, tools_.strMapFileRow);
  ReloadPlacementMap();
  return -1;
}

void Form4::onBackMap() {
  editor::kit::FileDialogRequest r;
  r.filter = QString::fromUtf8(kMapFilter);
  r.fileName = QString::fromStdString(s_.gWorkFolder + "/*.map");
  r.hideReadOnly = true;
  const auto chosen = Services().openFile(r, this);
  if (!chosen || chosen->isEmpty()) return;
  if (!host::IsRegularFile(chosen->toStdString())) {
    Message(QStringLiteral("指定したファイルは存在しません。"), host::MB_ICONWARNING);
    return;
  }
  // A read that does not succeed leaves the flag as it was, so a background map shown earlier is
  // not switched off here.
  if (ReadReferenceMapFile(chosen->toStdString(), toolView_)) s_.gbBackMapLoaded = true;
  RefreshAllMap();
}

void Form4::onBackMapOff() {
  s_.gbBackMapLoaded = false;
  RefreshAllMap();
}

void Form4::onMapInfo() {
  auto* dialog = new Form6(picture3_.width, palette_ ? palette_->sheetWidth() : 512, this);
  dialog->applied = [this] {
    // The snapshots hold the map at its old size, so the history is emptied first and the resized
    // map is then stored as its first entry.
    tools_.undo.Reset(s_);
    if (palette_) palette_->Reset_ChipSize();
    CopyUndo();
  };
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Runs after OK and after a plain close alike. The metrics, captions and zoomed sheet are
  // renewed before the redraw that needs them.
  dialog->closed = [this] {
    RefreshForm();
    DrawMapchipInfo();
    MakeZoomChipSheet();
    RefreshAllMap();
    if (palette_) palette_->Init_ChipSelect();
  };
  dialog->show();
}

// An existing palette is deleted first, so there is one at most. The delayed second docking has
// this window as its context and is dropped if the window is destroyed before then.
void Form4::reshowPalette() {
  if (palette_) {
    palette_->unloadByMapWindow();
    delete palette_.data();
  }
  palette_ = new Form5(this);
  palette_->show();
  dockPalette();
  // Once the platform has framed the new window, place it again.
  QTimer::singleShot(0, this, [this] { dockPalette(); });
}

bool Form4::formKeyDown(int keyCode, int shift) {
  using namespace editor::kit;
  if (HandleEditorHotKey(keyCode, shift)) return true;
  if (shift & kCtrlMask) {
    if (keyCode == kKeyO) {
      Command1->click();
      return true;
    }
    if (keyCode == kKeyZ) {
      if (Command7->isEnabled()) Command7->click();
      // The key counts as handled even when there is nothing to undo, so it does not travel on to
      // another control.
      return true;
    }
    if (keyCode == kKeyY) {
      if (Command9->isEnabled()) Command9->click();
      return true;
    }
  }
  // A step past either end is ignored. A real change runs the bar's valueChanged handler, which
  // redraws the map.
  auto step = [](QScrollBar* sb, int d) {
    const int v = sb->value() + d;
    if (v >= sb->minimum() && v <= sb->maximum()) sb->setValue(v);
  };
  switch (keyCode) {
    case kKeyUp: step(VScroll1, -1); break;
    case kKeyDown: step(VScroll1, 1); break;
    case kKeyLeft: step(HScroll1, -1); break;
    case kKeyRight: step(HScroll1, 1); break;
    case kKeyF1:
      Services().openHelp(QString::fromStdString(s_.gAppFolder) +
                          QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_19.html#i4-19"));
      break;
    default: break;
  }
  return false;
}

bool Form4::queryUnload(bool) {
  const QRect f = frameGeometry();
  auto& pos = MapEditWindow();
  // Each coordinate is stored on its own: when one does not fit, its old value stays while the
  // other is still updated.
  if (auto t = Twips16(f.top())) pos.top = *t;
  if (auto l = Twips16(f.left())) pos.left = *l;
  if (palette_) {
    palette_->unloadByMapWindow();
    delete palette_.data();
  }
  return true;
}

void Form4::unloaded(bool) { closeDown(); }
// Takes the palette down as queryUnload() does, but stores no window position.
void Form4::discarded() {
  if (palette_) {
    palette_->unloadByMapWindow();
    delete palette_.data();
  }
  closeDown();
}

void Form4::closeDown() {
  // Closing and then destroying the window leads here twice. A second pass would clear
  // gbMapEditOpen again, even if another map window had set it in the meantime.
  if (closed_) return;
  closed_ = true;
  Timer1->stop();
  s_.gbMapEditOpen = false;
  tools_.gbCopySrcUse = false;
  objMapBuffer = PixelImage();
}

}  // namespace editor::map
