/*
 * Runs a window that turns a font, cell size, sheet size, offset and colours into a glyph sheet,
 * puts it on the clipboard and shows it in a scrollable preview. The widgets hold the working
 * state: Picture1's size is the sheet's size, Text1's position is the glyph offset, Shape1's fill
 * is the background, and the captions beside the bars are the cell size. Handlers keep these up to
 * date, and Command1_Click gathers them into a SheetRequest. BuildControls must run before Load,
 * which fills in the starting values by way of the connected handlers.
 */
#include "tools/fontsheet/fontsheetmono.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "tools/fontsheet/glyph_sheet.h"
#include "tools/fontsheet/numbers.h"
#include "tools/fontsheet/widgets.h"

namespace fontsheet {
namespace {

constexpr int kFrameWidth = 512;   // preview frame, border included
constexpr int kFrameHeight = 320;
constexpr int kFrameBorder = 2;
// Glyph offsets are kept well inside the window system's coordinates.
constexpr int kMaxOffset = 4096;

// The Windows face names a user of this tool knows, mapped to the Japanese
// faces installed here.
void InstallFaceSubstitutions() {
  // Qt's substitution table belongs to the whole process, so filling it once serves every later
  // window too.
  static bool done = false;
  if (done) return;
  done = true;
  const struct {
    const char* face;
    const char* installed;
  } kFaces[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
      {"ＭＳ ゴシック", "IPAGothic"},    {"MS Gothic", "IPAGothic"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS PMincho", "IPAPMincho"},
      {"ＭＳ 明朝", "IPAMincho"},        {"MS Mincho", "IPAMincho"},
  };
  for (const auto& f : kFaces) {
    QFont::insertSubstitution(QString::fromUtf8(f.face), QString::fromLatin1(f.installed));
  }
}

QColor ColourFromComponents(int r, int g, int b) { return QColor(r, g, b); }

// Rounds first and clamps after, so a colour channel stays within 0 to 255: "300" gives 255, "-5"
// gives 0, "2.5" gives 2 and text without a number gives 0.
int Component(const QString& text) {
  return std::clamp(RoundHalfEven(NumericValue(text)), 0, 255);
}

// Names and places a control and hands it back with its own type, so creation and placement fit in
// one assignment. The position counts from the parent's corner, and the parent given to the
// constructor owns the control.
template <typename W>
W* Place(W* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(x, y, width, height);
  return w;
}

QLabel* RightLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QScrollBar* CellBar(QWidget* parent) {
  auto* s = new QScrollBar(Qt::Horizontal, parent);
  s->setRange(kMinCell, kMaxCell);
  s->setSingleStep(1);
  s->setPageStep(4);
  // No handler is connected yet, so this does not reach the caption; Load fills that in.
  s->setValue(16);
  // The value counts once a dragged thumb is released.
  s->setTracking(false);
  s->setFocusPolicy(Qt::TabFocus);
  return s;
}

QComboBox* SizeList(const QString& text, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  // A typed size is used but not added to the list of choices.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setEditText(text);
  return c;
}

QLineEdit* NumberBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(QStringLiteral("0"), parent);
  e->setObjectName(QString::fromLatin1(name));
  // NumericValue reads a full-width digit as 0, so the box takes plain key input without an input
  // method.
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  return e;
}

}  // namespace

fontsheetmono::fontsheetmono(std::shared_ptr<FontSheetServices> services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  // From here on services_ is set, and the handlers use it without a check.
  if (!services_) services_ = std::make_shared<DesktopServices>();
  // Comes before BuildControls, which makes fonts with the Windows face names.
  InstallFaceSubstitutions();
  BuildControls();
  Load();
}

fontsheetmono::~fontsheetmono() = default;

void fontsheetmono::BuildControls() {
  setObjectName(QStringLiteral("fontsheetmono"));
  setWindowTitle(QStringLiteral("等幅フォント画像生成ツール"));
  // CustomizeWindowHint drops the default title bar buttons, leaving those named here. The size is
  // fixed because the controls sit at absolute positions and would not follow a resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(544, 495);
  setSizeGripEnabled(false);

  // Labels drawn behind their boxes are made first, so they lie below.
  Picture2 = Place(new ColourBox(false, this), "Picture2", 8, 8, kGlyphBoxSize, kGlyphBoxSize);
  Picture2->setFocusPolicy(Qt::TabFocus);
  // Being a child of Picture2, the text box is cut at the glyph box's edges, and its position
  // there is the offset that Command1_Click passes on.
  Text1 = Place(new GlyphTextBox(Picture2), "Text1", 0, 0, kTextBoxSize, kTextBoxSize);
  Text1->setFocusPolicy(Qt::TabFocus);
  Text1->setText(QStringLiteral("A\r\n"));
  {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSize(12);
    f.setBold(true);
    Text1->setFont(f);
  }

  Command2 = Place(new QPushButton(QStringLiteral("フォント変更"), this), "Command2", 112, 8, 89, 25);
  Check3 = Place(new QCheckBox(QStringLiteral("全角"), this), "Check3", 224, 16, 49, 17);
  Check1 = Place(new QCheckBox(QStringLiteral("ｸﾞﾘｯﾄﾞ表示"), this), "Check1", 280, 0, 89, 17);
  Check1->setChecked(true);
  // Check1 and Check2 have no handler. Command1_Click reads them, so a change shows only in the
  // next sheet generated.
  Check2 = Place(new QCheckBox(QStringLiteral("ひらがな"), this), "Check2", 280, 16, 81, 17);
  Command1 =
      Place(new QPushButton(QStringLiteral("クリップボードへ生成"), this), "Command1", 368, 0, 169, 25);
  // Enter pressed in one of the number boxes clicks this button.
  Command1->setDefault(true);

  Frame1 = Place(new QGroupBox(QStringLiteral("文字配置設定"), this), "Frame1", 112, 40, 241, 65);
  Label1 = Place(RightLabel(QStringLiteral("幅"), Frame1), "Label1", 8, 18, 33, 17);
  charwidth = Place(new QLabel(QStringLiteral("0"), Frame1), "charwidth", 48, 16, 33, 17);
  HScroll1 = Place(CellBar(Frame1), "HScroll1", 88, 16, 137, 17);
  Label2 = Place(RightLabel(QStringLiteral("高さ"), Frame1), "Label2", 8, 42, 33, 17);
  charheight = Place(new QLabel(QStringLiteral("0"), Frame1), "charheight", 48, 40, 33, 17);
  HScroll2 = Place(CellBar(Frame1), "HScroll2", 88, 40, 137, 17);
  for (QLabel* l : {charwidth, charheight}) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Frame2 = Place(new QGroupBox(QStringLiteral("生成サイズ"), this), "Frame2", 368, 40, 169, 65);
  Label4 = Place(RightLabel(QStringLiteral("幅"), Frame2), "Label4", 8, 18, 33, 17);
  Combo1 = Place(SizeList(QStringLiteral("Combo1"), Frame2), "Combo1", 48, 16, 89, 20);
  Label5 = Place(RightLabel(QStringLiteral("高さ"), Frame2), "Label5", 8, 42, 33, 17);
  Combo2 = Place(SizeList(QStringLiteral("Combo2"), Frame2), "Combo2", 48, 40, 89, 20);

  Frame4 = Place(new QGroupBox(QStringLiteral("位置調整"), this), "Frame4", 8, 108, 97, 41);
  Label6 = Place(new PlacedCaption(QStringLiteral("　　　　　，"), Frame4), "Label6", 8, 18, 81, 17);
  // The second box starts at x = 56 and the label at 8, so one pixel before the box is 47 in the
  // label's coordinates.
  Label6->setWordEnds({56 - 8 - 1});  // the comma between the two boxes
  Text3[0] = Place(NumberBox("Text3(0)", Frame4), "Text3(0)", 8, 16, 33, 18);
  Text3[1] = Place(NumberBox("Text3(1)", Frame4), "Text3(1)", 56, 16, 33, 18);

  Frame3 = Place(new QGroupBox(QStringLiteral("色設定"), this), "Frame3", 112, 108, 425, 41);
  Label3 = Place(new PlacedCaption(QStringLiteral("文字色：　　　　　　 　背景色：　 　R：　　　　G： 　　　　B："),
                            Frame3),
                 "Label3", 8, 18, 329, 17);
  {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSize(9);
    f.setBold(true);
    Label3->setFont(f);
  }
  // Each word ends just before the control it names (in Label3's coordinates).
  Label3->setWordEnds({56 - 8 - 3, 168 - 8 - 3, 208 - 8 - 2, 264 - 8 - 2, 320 - 8 - 2});
  // Shape2 shows the text colour and Shape1, further on, the background colour, which is also the
  // one that Command1_Click reads.
  Shape2 = Place(new ColourBox(true, Frame3), "Shape2", 56, 16, 17, 17);
  Shape2->setFillColour(Qt::black);
  Command3 = Place(new QPushButton(QStringLiteral("<->"), Frame3), "Command3", 80, 16, 33, 17);
  Command3->setToolTip(QStringLiteral("入れ替え"));
  Shape1 = Place(new ColourBox(true, Frame3), "Shape1", 168, 16, 17, 17);
  Shape1->setFillColour(Qt::white);
  Text2[0] = Place(NumberBox("Text2(0)", Frame3), "Text2(0)", 208, 16, 33, 18);
  Text2[1] = Place(NumberBox("Text2(1)", Frame3), "Text2(1)", 264, 16, 33, 18);
  Text2[2] = Place(NumberBox("Text2(2)", Frame3), "Text2(2)", 320, 16, 33, 18);

  Picture3 = Place(new QFrame(this), "Picture3", 8, 152, kFrameWidth, kFrameHeight);
  Picture3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Picture3->setLineWidth(kFrameBorder);
  Picture3->setAutoFillBackground(true);
  Picture3->setFocusPolicy(Qt::TabFocus);
  // The sheet is clipped to the frame's inside, not drawn over its border.
  sheetViewport_ = new QWidget(Picture3);
  sheetViewport_->setGeometry(kFrameBorder, kFrameBorder, kFrameWidth - 2 * kFrameBorder,
                              kFrameHeight - 2 * kFrameBorder);
  Picture1 = Place(new SheetBox(sheetViewport_), "Picture1", 0, 0, 256, 256);
  Picture1->setFocusPolicy(Qt::TabFocus);

  VScroll1 = Place(new QScrollBar(Qt::Vertical, this), "VScroll1", 520, 152, 17, 321);
  HScroll3 = Place(new QScrollBar(Qt::Horizontal, this), "HScroll3", 8, 472, 513, 17);
  for (QScrollBar* s : {VScroll1, HScroll3}) {
    s->setRange(0, 0);
    s->setSingleStep(1);
    s->setPageStep(64);
    s->setFocusPolicy(Qt::TabFocus);
  }

  // Handlers.
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Check3, &QCheckBox::toggled, this, [this] { ShowSample(); });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this] { CellSizeChanged(HScroll1, charwidth); });
  connect(HScroll2, &QScrollBar::valueChanged, this, [this] { CellSizeChanged(HScroll2, charheight); });
  // textEdited reports typing only, not text set by the program. Typing a size resizes the preview
  // without generating; picking one from the list, handled below, does both.
  connect(Combo1->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& t) { SetSheetSide(true, t); });
  connect(Combo2->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& t) { SetSheetSide(false, t); });
  connect(Combo1, &QComboBox::activated, this, [this] {
    SetSheetSide(true, Combo1->currentText());
    Command1_Click();
  });
  connect(Combo2, &QComboBox::activated, this, [this] {
    SetSheetSide(false, Combo2->currentText());
    Command1_Click();
  });
  for (QLineEdit* box : Text2) {
    // textChanged also fires for setText, which Load, Command3_Click and the arrow keys rely on to
    // update the colours or move the glyph.
    connect(box, &QLineEdit::textChanged, this, [this] { BackgroundChanged(); });
    box->installEventFilter(this);
  }
  for (QLineEdit* box : Text3) {
    connect(box, &QLineEdit::textChanged, this, [this] { MoveGlyph(); });
    box->installEventFilter(this);
  }
  // Scrolling moves the sheet the opposite way inside the viewport. Either bar changes its own
  // axis and keeps the other.
  connect(HScroll3, &QScrollBar::valueChanged, this,
          [this](int v) { Picture1->move(-v, Picture1->y()); });
  connect(VScroll1, &QScrollBar::valueChanged, this,
          [this](int v) { Picture1->move(Picture1->x(), -v); });

  // The order of the Tab key differs from the order of creation, so neighbours are linked pair by
  // pair.
  QWidget* order[] = {Command1, Command2, Check1,   HScroll1, HScroll2, Combo1,
                      Combo2,   Text3[0], Text3[1], Text2[0], Text2[1], Text2[2], Picture2,
                      Text1,    Picture3, Picture1, Check2,   Check3,   Command3, VScroll1,
                      HScroll3};
  for (size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }
  // Label3 runs from x = 8 to 337 across the swatches and boxes it names. At the bottom of the
  // stacking order it neither hides them nor takes their clicks.
  Label3->lower();
  Label6->lower();
  Command1->setFocus();
}

void fontsheetmono::Load() {
  // While this is set Command1_Click returns at once, so opening the window does not replace what
  // is on the clipboard.
  loading_ = true;
  Text1->setDpi(ScreenDpi());
  // The bars got their value of 16 before any handler was connected, so the captions still read
  // "0".
  CellSizeChanged(HScroll1, charwidth);
  CellSizeChanged(HScroll2, charheight);
  const QStringList sizes = {QStringLiteral("128"), QStringLiteral("256"), QStringLiteral("512"),
                             QStringLiteral("1024"), QStringLiteral("2048")};
  Combo1->addItems(sizes);
  Combo2->addItems(sizes);
  // Index 1 is 256. Qt sends activated only for a user's choice, so it is emitted by hand; the
  // handler then gives Picture1 that side.
  for (QComboBox* c : {Combo1, Combo2}) {
    c->setCurrentIndex(1);
    emit c->activated(1);  // the pick runs the list's Click handler
  }
  // The boxes change from "0" one after another, and BackgroundChanged runs for each, so the
  // colour passes through red and yellow before it ends at white.
  for (QLineEdit* box : Text2) box->setText(QStringLiteral("255"));
  Text1->setBackground(Shape1->fillColour());
  Picture2->setFillColour(Shape1->fillColour());
  loading_ = false;
}

double fontsheetmono::ScreenDpi() const {
  const QScreen* s = screen();
  double dpi = s ? s->logicalDotsPerInchY() : 0;
  // Without a screen, or with one that reports no resolution, 96 is used, so the text box gets a
  // positive value.
  return dpi > 0 ? dpi : 96;
}

// The caption is more than display: Command1_Click reads the cell size back from it. A thumb
// released at 24 writes "24", and the next sheet has cells of that size.
void fontsheetmono::CellSizeChanged(QScrollBar* bar, QLabel* caption) {
  caption->setText(DecimalForm(bar->value()));
}

// Keeps the wanted size in Picture1 itself. Text without a number gives a side of 0, which
// Command1_Click later turns away.
void fontsheetmono::SetSheetSide(bool width, const QString& text) {
  // A negative or huge size cannot be a sheet; hold it to what we can make.
  int side = std::clamp(RoundHalfEven(NumericValue(text)), 0, kMaxSheetSide);
  if (width) {
    Picture1->resize(side, Picture1->height());
  } else {
    Picture1->resize(Picture1->width(), side);
  }
  ApplyResizeRule();
}

void fontsheetmono::ApplyResizeRule() {
  // Lowering the maximum below the current value pulls the bar back, and its valueChanged handler
  // moves Picture1 along, so a smaller sheet does not stay scrolled out of sight.
  VScroll1->setMaximum(ScrollMaximum(Picture1->height(), kFrameHeight));
  HScroll3->setMaximum(ScrollMaximum(Picture1->width(), kFrameWidth));
}

void fontsheetmono::Command1_Click() {
  if (loading_) return;
  // Catches empty, zero or non-numeric sizes. A text like "0.3" passes here, but SetSheetSide has
  // rounded it to 0 and GenerateSheet then returns no image.
  if (NumericValue(Combo1->currentText()) == 0 || NumericValue(Combo2->currentText()) == 0) return;

  SheetRequest r;
  // Taken from Picture1 and not from the lists' text, since this size is already rounded and held
  // to the maximum.
  r.layout.width = Picture1->width();
  r.layout.height = Picture1->height();
  r.layout.cellWidth = RoundHalfEven(NumericValue(charwidth->text()));
  r.layout.cellHeight = RoundHalfEven(NumericValue(charheight->text()));
  r.fullWidth = Check3->isChecked();
  r.hiragana = Check2->isChecked() ? 1 : 0;
  r.style.font = Text1->font();
  r.style.dpi = Text1->dpi();
  r.style.textColor = Text1->textColour();
  r.style.background = Shape1->fillColour();
  // The sample's position inside Picture2 becomes the glyph offset, so the user sets the placement
  // by eye.
  r.style.offset = Text1->pos();
  QImage sheet = GenerateSheet(r);
  // A sheet narrower than one cell is refused like a size of 0.
  if (sheet.isNull()) return;

  // The preview takes over the background only once a sheet exists; until then an edited colour
  // shows just in the swatch and the sample.
  Picture1->setBackground(r.style.background);
  QPalette pal = Picture3->palette();
  pal.setColor(QPalette::Window, r.style.background);
  Picture3->setPalette(pal);
  // The viewport covers the frame's inside, so it needs the same colour for the area beside a
  // small sheet.
  sheetViewport_->setPalette(pal);
  sheetViewport_->setAutoFillBackground(true);

  services_->PutBitmapOnClipboard(sheet);
  ShowSample();
  // The grid is for the preview only: the clipboard already has the sheet.
  if (Check1->isChecked()) DrawGrid(sheet, r.layout.cellWidth, r.layout.cellHeight);
  Picture1->setImage(sheet);
}

void fontsheetmono::Command2_Click() {
  FontChoice choice;
  choice.font = Text1->font();
  choice.colour = Shape2->fillColour();
  // On a refusal nothing has been changed yet, as the choice is a separate copy.
  if (!services_->ChooseFont(choice, this)) return;
  // Starts from the current font, so a choice without a usable size keeps the old one. A pixel
  // size is preferred to a point size.
  QFont f = Text1->font();
  f.setFamily(choice.font.family());
  if (choice.font.pixelSize() > 0) {
    f.setPixelSize(choice.font.pixelSize());
  } else if (choice.font.pointSizeF() > 0) {
    f.setPointSizeF(choice.font.pointSizeF());
  }
  f.setBold(choice.font.bold());
  f.setItalic(choice.font.italic());
  f.setUnderline(choice.font.underline());
  f.setStrikeOut(choice.font.strikeOut());
  Text1->setFont(f);
  if (choice.colour.isValid()) Text1->setTextColour(choice.colour);
  ShowSample();
  // Read back from the text box, so the swatch matches the sample even when the chosen colour was
  // invalid and skipped.
  Shape2->setFillColour(Text1->textColour());
}

void fontsheetmono::Command3_Click() {
  const QColor t = Shape2->fillColour();
  // Must come before the boxes are written, because their handler repaints Shape1. With black text
  // on white, Shape2 takes white here; the three boxes then go from 255 to 0 and Shape1 ends up
  // black.
  Shape2->setFillColour(Shape1->fillColour());
  Text2[0]->setText(DecimalForm(t.red()));
  Text2[1]->setText(DecimalForm(t.green()));
  Text2[2]->setText(DecimalForm(t.blue()));
  Text1->setTextColour(Shape2->fillColour());
}

// Brings the three boxes into plain decimal form, then gives the one colour to the swatch, the
// text box and the glyph box. An emptied box becomes "0" and "007" becomes "7", while "300" stays
// as typed and counts as 255.
void fontsheetmono::BackgroundChanged() {
  for (QLineEdit* box : Text2) {
    // Rewriting a box runs this again at once; a box already in decimal form
    // is left alone, so the nesting stops after one level.
    QString decimal = DecimalForm(NumericValue(box->text()));
    if (decimal != box->text()) box->setText(decimal);
  }
  QColor c = ColourFromComponents(Component(Text2[0]->text()), Component(Text2[1]->text()),
                                  Component(Text2[2]->text()));
  Shape1->setFillColour(c);
  Text1->setBackground(c);
  Picture2->setFillColour(c);
}

// Unlike the colour boxes, these keep their text as typed. A lone "-" counts as 0, so a negative
// offset can be entered key by key.
void fontsheetmono::MoveGlyph() {
  auto offset = [](QLineEdit* box) {
    return std::clamp(RoundHalfEven(NumericValue(box->text())), -kMaxOffset, kMaxOffset);
  };
  Text1->move(offset(Text3[0]), offset(Text3[1]));
}

// Only the full-width box decides the letter; the hiragana box has no part in it.
void fontsheetmono::ShowSample() { Text1->setText(SampleLetter(Check3->isChecked())); }

// Serves the boxes of Text2 and Text3: all five select their text when they get the focus, and the
// two offset boxes also step with the arrow keys.
bool fontsheetmono::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    box->selectAll();
    // A mouse press that gave the focus would clear the selection again.
    QPointer<QLineEdit> guard(box);
    // A delay of 0 runs this after the events already waiting, the mouse press among them. By then
    // the box may be gone or the focus elsewhere, hence both checks.
    QTimer::singleShot(0, box, [guard] {
      if (guard && guard->hasFocus()) guard->selectAll();
    });
  } else if (event->type() == QEvent::KeyPress &&
             (box == Text3[0] || box == Text3[1])) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      // Up subtracts and Down adds, matching y growing downwards, so in the second box the glyph
      // follows the arrow. In the first box Up moves it left. From "3", Up writes "2", and the
      // textChanged handler moves the glyph.
      double step = key == Qt::Key_Up ? -1 : 1;
      box->setText(DecimalForm(NumericValue(box->text()) + step));
    }
  }
  return QDialog::eventFilter(watched, event);  // the box still gets the key
}

void fontsheetmono::keyPressEvent(QKeyEvent* event) {
  // Esc does not close this window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // QDialog would reject the dialog on Esc. Accepting the event also keeps it from travelling on
    // to a parent widget.
    event->accept();
    return;
  }
  // Other keys go on to QDialog, whose handling of Enter clicks the default button.
  QDialog::keyPressEvent(event);
}

}  // namespace fontsheet
