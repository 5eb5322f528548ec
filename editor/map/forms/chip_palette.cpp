/*
 * Runs the chip palette window: it passes pointer, list and button events to the palette model,
 * draws the model's result into a buffer and shows that in the scrolled view. The chip size and
 * chips per row live in the shared map header and are copied into the model before it works on a
 * pointer event or a drawing. What the model wants changed in the map window comes back as
 * effects, which are forwarded through the owner interface. Without an owner the palette still
 * works, with the edge and mask boxes taken as unticked.
 */
#include "editor/map/forms/chip_palette.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>

#include "editor/kit/form_layout.h"
#include "editor/kit/editor_hotkeys.h"
#include "editor/kit/services.h"
#include "editor/map/forms/sheet_loader.h"
#include "editor/map/map_cells.h"
#include "editor/map/scene_paths.h"
#include "editor/shell/number_rules.h"

namespace editor::map {

using editor::kit::FromSjis;
using editor::kit::Services;

namespace {
constexpr int kTw = 15;
constexpr int kCodeBmp = 100, kCode3dt = 110;
constexpr int kBarHeight = 28;  // bottom bar, pixels
constexpr int kTopHeight = 44;  // list and lblID rows
constexpr int kBar = 16;        // scroll bar thickness
constexpr int kMinViewW = 320, kMinViewH = 256;
}  // namespace

// Smallest view plus scroll bars, top rows and bottom bar: 320 + 16 = 336 wide, 256 + 16 + 44 + 28
// = 344 high. syncGeometry sets the same sums as the minimum size.
QSize Form5::FirstSize() { return {kMinViewW + kBar, kMinViewH + kBar + kTopHeight + kBarHeight}; }

Form5::Form5(PaletteOwner* mapWindow)
    : VbForm("Form5", mapWindow ? mapWindow->paletteAnchor()->parentWidget() : nullptr), map_(mapWindow) {
  setWindowTitle(QStringLiteral("マップチップ選択"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setKeyPreview(true);

  Combo1 = new editor::kit::VbComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setGeometry(0, 0, 200, 22);
  auto* idCaption = new QLabel(QStringLiteral("チップID:"), this);
  idCaption->setGeometry(206, 2, 60, 20);
  lblID = new QLabel("0", this);
  lblID->setObjectName("lblID");
  QFont big = editor::kit::FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
  big.setBold(true);
  lblID->setFont(big);
  lblID->setGeometry(268, 0, 60, 22);
  Label2 = new QLabel(QStringLiteral("(透過チップ)"), this);
  Label2->setObjectName("Label2");
  Label2->setStyleSheet("color: rgb(255, 0, 0)");
  Label2->setGeometry(206, 22, 120, 20);

  Picture1 = new PixelView(this);
  Picture1->setObjectName("Picture1");
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName("HScroll1");
  VScroll1 = new QScrollBar(Qt::Vertical, this);
  VScroll1->setObjectName("VScroll1");
  for (auto* sb : {HScroll1, VScroll1}) {
    sb->setRange(0, 128);
    sb->setPageStep(2);
    sb->setSingleStep(1);
    connect(sb, &QScrollBar::valueChanged, this, [this] {
      // Scroll values count chips, not pixels, so one step moves the sheet by model.c pixels. The
      // size is read when a bar moves, which lets the same range serve every chip size.
      Picture1->setOrigin(-HScroll1->value() * model.c, -VScroll1->value() * model.c);
    });
  }

  Label3 = new QLabel(QStringLiteral("(1×1)"), this);
  Label3->setObjectName("Label3");
  auto* idLabel = new QLabel("ID:", this);
  idLabel->setObjectName("LabelId");
  idLabel->setStyleSheet("color: rgb(128, 128, 128)");
  Label1 = new QLabel("0", this);
  Label1->setObjectName("Label1");
  // A QLabel has no click signal, so eventFilter catches the mouse release on it.
  Label1->installEventFilter(this);
  Check1 = new QCheckBox(QStringLiteral("あたり判定"), this);
  Check1->setObjectName("Check1");
  Check1->setToolTip(QStringLiteral("あたり判定設定モードに切り替えます"));
  // Toolbar order: the names and shapes of the hit buttons from left to right.
  const char* names[8] = {"Command1", "Command2", "Command3", "Command7",
                          "Command4", "Command5", "Command8", "Command6"};
  using Shape = editor::map::HitButton;
  // Entry i of names, shapes, marks and tips describes one button, so the four lists must be
  // reordered together. The index is the place in the toolbar, not the enum's value: index 3 is
  // kFloorTopEdge, whose button is named Command7.
  const Shape shapes[8] = {Shape::kClear, Shape::kSolid, Shape::kFloorRising,
                           Shape::kFloorTopEdge, Shape::kFloorFalling,
                           Shape::kCeilingFalling, Shape::kCeilingBottomEdge,
                           Shape::kCeilingRising};
  const char* marks[8] = {"", "■", "◢", "▔", "◣", "◤", "▁", "◥"};
  const char* tips[8] = {"設定されたあたり判定を削除します", "矩形のあたり判定を設定します",
                         "坂道のあたり判定を設定します", "坂の上用の辺り判定を設定します。",
                         "坂道のあたり判定を設定します", "", "", ""};
  auto* bar = new QWidget(this);
  bar->setObjectName("BottomBar");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 0, 2, 0);
  row->addWidget(Label3);
  row->addWidget(idLabel);
  row->addWidget(Label1);
  row->addSpacing(8);
  row->addWidget(Check1);
  for (int i = 0; i < 8; ++i) {
    HitButton[i] = new QPushButton(QString::fromUtf8(marks[i]), bar);
    HitButton[i]->setObjectName(names[i]);
    HitButton[i]->setFixedSize(17, 17);
    if (*tips[i]) HitButton[i]->setToolTip(QString::fromUtf8(tips[i]));
    HitButton[i]->setVisible(false);
    row->addWidget(HitButton[i]);
    const auto shape = shapes[i];
    // The shape is captured by value because the loop variable is gone by the time of a click. The
    // selection is built from the pen at that moment, and the shapes go straight into the shared
    // hit table.
    connect(HitButton[i], &QPushButton::clicked, this, [this, shape] {
      HitSelection sel{model.pen.firstChip, model.pen.selW, model.pen.selH, model.c, model.n};
      ApplyHitButton(State().gChipHits, shape, sel);
      redraw();
    });
  }
  row->addStretch();
  // The hit buttons show in hit mode only; the redraw is needed because DrawChipPalette passes
  // this box's state to the model.
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
    for (auto* b : HitButton) b->setVisible(on);
    redraw();
  });

  // activated fires for a user's choice, not when code changes the index, so refilling the list
  // loads no sheet. Code that wants one calls sheetChosen itself.
  connect(Combo1, &QComboBox::activated, this, &Form5::sheetChosen);
  connect(Picture1, &PixelView::mouseMove, this, [this](int b, int, double x, double y) { pointerMove(b, x, y); });
  connect(Picture1, &PixelView::mouseDown, this, [this](int b, int, double x, double y) { pointerDown(b, x, y); });
  connect(Picture1, &PixelView::mouseUp, this, [this](int, int, double x, double y) {
    if (!State().gbRunStarted) Picture1->setFocus();
    (void)x;
    (void)y;
  });

  // Load: buffer, docking, the window's size, the selection and the sheets.
  buffer_ = PixelImage(512, 512, 0);
  if (map_) {
    const QRect f = map_->paletteAnchor()->frameGeometry();
    // left + width is the first pixel beyond the frame; QRect::right() would give one less and
    // overlap it.
    move(f.left() + f.width(), f.top());
  }
  resize(FirstSize());
  model.bMapDetails = true;
  Init_ChipSelect();
  ListSceneBitmaps(map_ ? map_->shownScene() : State().gNowScene);
  // Qt holds back the resize event of a hidden window until it is shown, so the children are
  // placed here directly.
  syncGeometry();
}

Form5::~Form5() = default;

// The flag has to be set before discard(), since queryUnload refuses a close by the user as long
// as it is false.
void Form5::unloadByMapWindow() {
  closingByMap_ = true;
  buffer_ = PixelImage();
  discard();
}

bool Form5::queryUnload(bool byUser) { return closingByMap_ || !byUser; }

void Form5::changeEvent(QEvent* e) {
  // Activating the palette ends the state in which pointerMove and the mouse release leave the
  // focus alone.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) State().gbRunStarted = false;
  VbForm::changeEvent(e);
}

void Form5::resizeEvent(QResizeEvent* e) {
  VbForm::resizeEvent(e);
  // A minimised window has no useful size, so the last layout is kept.
  if (isMinimized()) return;
  syncGeometry();
}

void Form5::syncGeometry() {
  // At the opening size of 336 x 344 the view gets 320 x 256, the bars start at x 320 and y 300,
  // and the bottom bar fills y 316 to 344. The lower bounds keep the view usable if the window is
  // ever smaller.
  const int vw = std::max(kMinViewW, width() - kBar), vh = std::max(kMinViewH, height() - kBar - kTopHeight - kBarHeight);
  Picture1->setGeometry(0, kTopHeight, vw, vh);
  HScroll1->setGeometry(0, kTopHeight + vh, vw, kBar);
  VScroll1->setGeometry(vw, kTopHeight, kBar, vh);
  if (auto* bar = findChild<QWidget*>("BottomBar")) bar->setGeometry(0, kTopHeight + vh + kBar, vw + kBar, kBarHeight);
  setMinimumSize(kMinViewW + kBar, kMinViewH + kBar + kTopHeight + kBarHeight);
}

bool Form5::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Label1 && e->type() == QEvent::MouseButtonRelease) {
    // The model changes the pen first; setLblID then brings the chip number and the
    // transparent-chip note into line with it. Returning true consumes the release.
    model.HoverNumberClick();
    setLblID(model.pen.firstChip);
    ShowChipSelInfo();
    return true;
  }
  return VbForm::eventFilter(watched, e);
}

// Starts the selection afresh for the current map header: chip 0 in the label, and the edge box
// back to its plain caption with its enabled state untouched (-1). The constructor runs this too,
// so the owner gets the setEdgeBox call while the palette is still being built.
void Form5::Init_ChipSelect() {
  const auto& h = State().gMapHeader;
  model.c = h.chipSize;
  model.n = h.chipsPerRow;
  model.InitChipSelect();
  setLblID(0);
  ShowChipSelInfo();
  if (map_) map_->setEdgeBox(-1, QStringLiteral("ﾌﾁﾄﾞﾘ"));
}

// Takes over a changed chip size or row length without touching the chip label or the edge box,
// unlike Init_ChipSelect.
void Form5::Reset_ChipSize() {
  const auto& h = State().gMapHeader;
  model.c = h.chipSize;
  model.n = h.chipsPerRow;
  model.ResetChipSize();
}

// Keeps the pen's first chip, its label and the note for chip 0 in step. Callers also pass the
// pen's own value, just to refresh the labels after the model changed it.
void Form5::setLblID(int32_t chip) {
  model.pen.firstChip = chip;
  lblID->setText(QString::number(chip));
  Label2->setVisible(chip == 0);
}

void Form5::ListSceneBitmaps(int32_t scene) {
  Combo1->clear();
  int k = 0;
  for (const auto& row : State().gSceneRows) {
    if (row.scene != scene || (row.code != kCodeBmp && row.code != kCode3dt)) continue;
    const QString kind = row.code == kCodeBmp ? QStringLiteral("BMP( ") : QStringLiteral("3DT( ");
    // One counter runs over both codes, so the item's place in the list is the picture index
    // LoadChipBitmap expects. Rows BMP, 3DT, BMP become BMP( 0 ), 3DT( 1 ), BMP( 2 ).
    Combo1->addItem(kind + QString::number(k++) + QStringLiteral(" ): ") + FromSjis(TrimBlanks(row.value)));
  }
  // Adding the first item to an empty combo box selects it, so the selection is taken back.
  Combo1->setCurrentIndex(-1);
}

void Form5::LoadChipBitmap(int32_t scene, int32_t listIndex) {
  auto& s = State();
  const auto value = ScenePictureValue(s, scene, listIndex);
  // With no such picture row, the old sheet, the window size and the header's picture ID all stay.
  if (!value) return;
  sheet_ = LoadPicture(WorkFileHostPath(s.gWorkFolder, *value));
  surfaceWidth_ = sheet_.width;
  surfaceHeight_ = sheet_.height;
  // Show the whole sheet, but end at the screen's edges.
  int w = sheet_.width + kBar, h = sheet_.height + kBar + kTopHeight + kBarHeight;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // right() is the last pixel inside the area, hence the + 1. At x 1000 on a 1280 pixel wide
    // area 280 pixels remain; the minimum width applied below then wins, and the window may reach
    // past the edge.
    w = std::min(w, avail.right() + 1 - x());
    h = std::min(h, avail.bottom() + 1 - y());
  }
  resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
  s.gMapHeader.pictureId = listIndex;
}

void Form5::sheetChosen(int index) {
  if (index < 0 || index >= Combo1->count()) return;
  Combo1->setToolTip(Combo1->itemText(index));
  const int32_t scene = map_ ? map_->shownScene() : State().gNowScene;
  // Comes before the owner's sheetChosen, so that the picture ID in the map header is already the
  // new one when the map window draws.
  LoadChipBitmap(scene, index);
  if (map_) {
    const bool details = model.bMapDetails;
    map_->sheetChosen(scene, index, details);
    if (!details) model.bMapDetails = true;  // the details show from the next sheet on
  }
  syncGeometry();
  // The buffer takes the new sheet's size, at least 1 x 1, so a sheet without pixels still leaves
  // something to draw into.
  buffer_ = PixelImage(std::max(sheet_.width, 1), std::max(sheet_.height, 1), 0);
  ShowChipSelInfo();
  DrawChipPalette(0, 0);
}

void Form5::pickChip(int32_t chip) {
  model.c = State().gMapHeader.chipSize;
  model.n = State().gMapHeader.chipsPerRow;
  model.PickChip(chip);
  setLblID(model.pen.firstChip);
  ShowChipSelInfo();
  redraw();
}

void Form5::followPen(const MapPen& pen) {
  // An unchanged pen returns early, which spares the label updates. No redraw follows a changed
  // one either, because the frames are meant to stay.
  if (pen.selW == model.pen.selW && pen.selH == model.pen.selH && pen.firstChip == model.pen.firstChip) return;
  model.pen.selW = pen.selW;
  model.pen.selH = pen.selH;
  setLblID(pen.firstChip);
  ShowChipSelInfo();
}

void Form5::ShowChipSelInfo() {
  Label3->setText(QString::fromStdString(model.SizeText()));
  Label1->setText(QString::fromStdString(model.HoverText()));
  Label1->setStyleSheet(model.OutOfRange() ? "color: rgb(128, 128, 128)" : "color: rgb(0, 192, 192)");
}

// x and y are the pointer position handed to the model; redraw() repeats the last one. An empty
// buffer ends the call after the model's chip sizes are refreshed.
void Form5::DrawChipPalette(double x, double y) {
  const auto& h = State().gMapHeader;
  model.c = h.chipSize;
  model.n = h.chipsPerRow;
  if (buffer_.Empty()) return;
  const bool edge = map_ && map_->edgeChecked();
  const bool mask = map_ && map_->maskChecked();
  model.Draw(buffer_, sheet_, Check1->isChecked(), State().gChipHits, edge, mask, x, y);
  Picture1->show(buffer_);
}

// Carries out what the model asked of the map window. An enabled value of -1 with an empty caption
// means no change to the edge box; if either one is set, both are passed on.
void Form5::applyEffects(const PaletteEffects& fx) {
  if (!map_) return;
  if (fx.clearCopySource) map_->dropCopySource();
  if (fx.check4Enabled != -1 || !fx.check4Caption.empty())
    map_->setEdgeBox(fx.check4Enabled, QString::fromStdString(fx.check4Caption));
}

void Form5::pointerMove(int buttons, double x, double y) {
  model.c = State().gMapHeader.chipSize;
  model.n = State().gMapHeader.chipsPerRow;
  // Hovering is enough to activate the palette and focus the sheet, except while gbRunStarted is
  // set.
  if (!State().gbRunStarted) {
    activateWindow();
    Picture1->setFocus();
  }
  const bool edge = map_ && map_->edgeChecked();
  const bool mask = map_ && map_->maskChecked();
  applyEffects(model.Move(int16_t(buttons), x, y, edge, mask));
  ShowChipSelInfo();
  redraw();
}

void Form5::pointerDown(int button, double x, double y) {
  model.c = State().gMapHeader.chipSize;
  model.n = State().gMapHeader.chipsPerRow;
  (void)x;
  (void)y;
  const bool edge = map_ && map_->edgeChecked();
  const bool mask = map_ && map_->maskChecked();
  const int32_t before = model.pen.firstChip;
  // Press receives no position, so it depends on the state that earlier pointerMove calls left in
  // the model.
  applyEffects(model.Press(int16_t(button), edge, mask));
  // Button 1 refreshes the chip label even when the chip number is the same as before.
  if (model.pen.firstChip != before || button == 1) setLblID(model.pen.firstChip);
  ShowChipSelInfo();
}

bool Form5::formKeyDown(int keyCode, int shift) {
  using namespace editor::kit;
  // The editor-wide hot keys come first, so a key they handle does not reach the palette's own.
  // Ctrl+O counts as handled even without a map window.
  if (HandleEditorHotKey(keyCode, shift)) return true;
  if ((shift & kCtrlMask) && keyCode == 0x4F) {
    if (map_) map_->pressOpen();
    return true;
  }
  if (keyCode == kKeyF1) {
    Services().openHelp(QString::fromStdString(State().gAppFolder) +
                        QStringLiteral("/velkeman.chm::/_RESOURCE/manual_4_19.html#i4-19"));
    return true;
  }
  return false;
}

}  // namespace editor::map
