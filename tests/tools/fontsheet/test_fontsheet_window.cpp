/*
 * Drives the font sheet window through its own widgets and checks what it shows and what it hands
 * out. FakeServices takes the place of the clipboard and the font dialog, so a generated sheet is
 * read back from the fake and a dialog answer is set before the click. The expected glyphs are
 * drawn by RenderGlyphBox from the style the widgets hold at that moment. The last two tests use
 * the real DesktopServices and FontDialog instead. A QApplication must exist before any of them
 * runs, and the start-up test needs the IPAPGothic face installed.
 */
#include "tools/fontsheet/fontsheetmono.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tools/fontsheet/font_dialog.h"
#include "tools/fontsheet/glyph_sheet.h"
#include "tools/fontsheet/widgets.h"

namespace fontsheet {
namespace {

// Records each request of the window and answers at once, so no test waits for a modal dialog.
class FakeServices : public FontSheetServices {
 public:
  void PutBitmapOnClipboard(const QImage& sheet) override {
    ++clipboardPuts;
    clipboard = sheet;
  }
  bool ChooseFont(FontChoice& choice, QWidget*) override {
    ++dialogs;
    // Stored before the cancel check, so a test can see what the window passed in even when the
    // dialog is cancelled.
    preset = choice;
    if (!confirm) return false;
    choice = answer;
    return true;
  }

  int clipboardPuts = 0;
  QImage clipboard;
  int dialogs = 0;
  bool confirm = true;
  // preset is what the window offered last; answer is what it gets back while confirm is true.
  FontChoice preset, answer;
};

// GoogleTest builds a new fixture for each test, so the window starts from its defaults and the
// counters from zero.
class FontSheetWindow : public ::testing::Test {
 protected:
  // Declared before the window, which takes it in its initializer: members are built in this
  // order. The test keeps its own pointer to read the records.
  std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
  fontsheetmono w{services};

  // True when column x holds at least one pixel of exactly the grid colour.
  bool HasGridPixel(const QImage& img, int x) {
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y) == kGridColor) return true;
    return false;
  }
  // Reads the style from the live widgets, with the sample's position as the glyph offset. Call it
  // after the settings under test have been changed, or the expected picture is drawn with the old
  // ones.
  GlyphStyle CurrentStyle() {
    GlyphStyle s;
    s.font = w.Text1->font();
    s.dpi = w.Text1->dpi();
    s.textColor = w.Text1->textColour();
    s.background = w.Shape1->fillColour();
    s.offset = w.Text1->pos();
    return s;
  }
};

TEST_F(FontSheetWindow, StartsWithTheDefaultSettingsAndNoSheet) {
  EXPECT_EQ(w.windowTitle(), QStringLiteral("等幅フォント画像生成ツール"));
  EXPECT_EQ(w.size(), QSize(544, 495));
  EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("256"));
  EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("256"));
  EXPECT_EQ(w.Combo1->count(), 5);
  EXPECT_EQ(w.charwidth->text(), QStringLiteral("16"));
  EXPECT_EQ(w.charheight->text(), QStringLiteral("16"));
  for (QLineEdit* box : w.Text2) EXPECT_EQ(box->text(), QStringLiteral("255"));
  for (QLineEdit* box : w.Text3) EXPECT_EQ(box->text(), QStringLiteral("0"));
  EXPECT_EQ(w.Shape2->fillColour(), QColor(Qt::black));
  EXPECT_EQ(w.Shape1->fillColour(), QColor(Qt::white));
  EXPECT_EQ(w.Picture2->fillColour(), QColor(Qt::white));
  EXPECT_EQ(w.Text1->background(), QColor(Qt::white));
  EXPECT_TRUE(w.Text1->text().startsWith(u'A'));
  // family() gives the name that was asked for, while QFontInfo below gives the face really found,
  // so the two names differ.
  EXPECT_EQ(w.Text1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_EQ(w.Text1->font().pointSize(), 12);
  EXPECT_TRUE(w.Text1->font().bold());
  // The Windows face name reaches an installed Japanese face.
  EXPECT_EQ(QFontInfo(w.Text1->font()).family(), QStringLiteral("IPAPGothic"));
  EXPECT_TRUE(w.Check1->isChecked());
  EXPECT_FALSE(w.Check2->isChecked());
  EXPECT_FALSE(w.Check3->isChecked());
  EXPECT_TRUE(w.Command1->isDefault());
  EXPECT_EQ(w.Picture1->size(), QSize(256, 256));
  // The 256 pixel sheet fits into the view, so there is nothing to scroll.
  EXPECT_EQ(w.HScroll3->maximum(), 0);
  EXPECT_EQ(w.VScroll1->maximum(), 0);
  EXPECT_EQ(w.HScroll1->minimum(), 4);
  EXPECT_EQ(w.HScroll1->maximum(), 96);
  EXPECT_TRUE(w.Picture1->image().isNull());
  EXPECT_EQ(services->clipboardPuts, 0);  // the start-up pick generated nothing
  // The widgets can also be found by object name; members of an array carry their index in
  // brackets.
  EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Text2(1)")), w.Text2[1]);
  EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("Picture1")), w.Picture1);
}

TEST_F(FontSheetWindow, GenerationPutsTheSheetWithoutGridOnTheClipboard) {
  w.Command1->click();
  ASSERT_EQ(services->clipboardPuts, 1);
  const QImage& sheet = services->clipboard;
  ASSERT_EQ(sheet.size(), QSize(256, 256));
  EXPECT_FALSE(HasGridPixel(sheet, 15));
  const QImage& preview = w.Picture1->image();
  // A grid line takes the last pixel column of its cell: 15, 31 and so on up to 255.
  for (int x = 15; x < 256; x += 16) EXPECT_TRUE(HasGridPixel(preview, x)) << x;
  EXPECT_EQ(preview.pixel(3, 15), kGridColor);

  // The cell of "A" is the glyph box's corner with "A" in it.
  QImage box = RenderGlyphBox(QStringLiteral("A"), CurrentStyle());
  // Cells count from code 32 in rows of 256 / 16 = 16. "A" is 65, so cell 33: row 2, column 1,
  // with its corner at (16, 32).
  EXPECT_EQ(sheet.copy(16, 32, 16, 16), box.copy(0, 0, 16, 16));
  EXPECT_EQ(w.Text1->text(), QStringLiteral("A"));

  // The grid stays until the next generation, which then leaves it out.
  w.Check1->setChecked(false);
  EXPECT_TRUE(HasGridPixel(w.Picture1->image(), 15));
  w.Command1->click();
  EXPECT_FALSE(HasGridPixel(w.Picture1->image(), 15));
  EXPECT_EQ(w.Picture1->image(), services->clipboard);
}

// Check3 switches to full-width letters and changes the sample at once. With Check2 also set,
// half-width kana become hiragana: code 177 comes out as あ.
TEST_F(FontSheetWindow, KindOfCharactersComesFromTheCheckBoxes) {
  w.Check3->setChecked(true);
  EXPECT_EQ(w.Text1->text(), QStringLiteral("Ａ"));
  w.Check2->setChecked(true);
  w.Command1->click();
  GlyphStyle style = CurrentStyle();
  const QImage& sheet = services->clipboard;
  // The default layout has to agree with the window's start sizes, since none are copied into it
  // here.
  SheetLayout l;
  auto cell = [&](int code) { return sheet.copy(QRect(l.CellOrigin(code - 32), QSize(16, 16))); };
  EXPECT_EQ(cell(65), RenderGlyphBox(QStringLiteral("Ａ"), style).copy(0, 0, 16, 16));
  EXPECT_EQ(cell(177), RenderGlyphBox(QStringLiteral("あ"), style).copy(0, 0, 16, 16));
  EXPECT_EQ(w.Text1->text(), QStringLiteral("Ａ"));
  w.Check3->setChecked(false);
  EXPECT_EQ(w.Text1->text(), QStringLiteral("A"));
}

TEST_F(FontSheetWindow, CellSizeFollowsTheScrollBars) {
  w.HScroll1->setValue(12);
  w.HScroll2->setValue(20);
  EXPECT_EQ(w.charwidth->text(), QStringLiteral("12"));
  EXPECT_EQ(w.charheight->text(), QStringLiteral("20"));
  // Moving the bars changes the cell size alone; the sheet waits for the button.
  EXPECT_EQ(services->clipboardPuts, 0);
  w.Command1->click();
  // 21 columns of 12: the right 4 pixels keep the background.
  const QImage& sheet = services->clipboard;
  for (int y = 0; y < 256; ++y)
    for (int x = 252; x < 256; ++x) ASSERT_EQ(sheet.pixel(x, y), qRgb(255, 255, 255));
  // Cells of 12 by 20 have their grid lines on column 11 and row 19.
  EXPECT_EQ(w.Picture1->image().pixel(11, 0), kGridColor);
  EXPECT_EQ(w.Picture1->image().pixel(0, 19), kGridColor);
}

TEST_F(FontSheetWindow, BackgroundColourBoxes) {
  // A box is rewritten to the number its text starts with, in decimal, or to 0 when there is none.
  // The colour component is that number rounded with halves to even, so 1.5 and 2.5 both give 2,
  // then held to 0..255: 300 gives 255 and -7 gives 0.
  struct Case {
    int box;
    const char* typed;
    const char* shown;
    int component;
  } cases[] = {
      {0, "300", "300", 255}, {1, "1.5", "1.5", 2},  {1, "2.5", "2.5", 2}, {2, "12abc", "12", 12},
      {2, "", "0", 0},        {0, "xyz", "0", 0},    {0, "-7", "-7", 0},   {1, "&H20", "32", 32},
      {2, "1e9", "1000000000", 255},
  };
  for (const Case& c : cases) {
    w.Text2[c.box]->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(w.Text2[c.box]->text(), QString::fromUtf8(c.shown)) << c.typed;
    QColor fill = w.Shape1->fillColour();
    // Boxes 0, 1 and 2 are red, green and blue.
    int got = c.box == 0 ? fill.red() : c.box == 1 ? fill.green() : fill.blue();
    EXPECT_EQ(got, c.component) << c.typed;
    EXPECT_EQ(w.Text1->background(), fill);
    EXPECT_EQ(w.Picture2->fillColour(), fill);
  }
}

TEST_F(FontSheetWindow, TypingIntoAColourBoxKeepsItsDecimalForm) {
  QLineEdit* red = w.Text2[0];
  red->selectAll();
  // The keys arrive one by one and the x is dropped on the way. The caret must stay at the end, or
  // the 8 would land before the 1.
  QTest::keyClicks(red, "1x8");
  EXPECT_EQ(red->text(), QStringLiteral("18"));
  EXPECT_EQ(w.Shape1->fillColour().red(), 18);
}

TEST_F(FontSheetWindow, SwapExchangesTextAndBackgroundColours) {
  w.Command3->click();
  EXPECT_EQ(w.Shape2->fillColour(), QColor(Qt::white));
  EXPECT_EQ(w.Text1->textColour(), QColor(Qt::white));
  for (QLineEdit* box : w.Text2) EXPECT_EQ(box->text(), QStringLiteral("0"));
  EXPECT_EQ(w.Shape1->fillColour(), QColor(Qt::black));

  // The typed colour is now the background, so the second swap makes it the text colour and brings
  // the white text colour back as background.
  w.Text2[0]->setText(QStringLiteral("10"));
  w.Text2[1]->setText(QStringLiteral("20"));
  w.Text2[2]->setText(QStringLiteral("30"));
  w.Command3->click();
  EXPECT_EQ(w.Shape2->fillColour(), QColor(10, 20, 30));
  EXPECT_EQ(w.Shape1->fillColour(), QColor(Qt::white));
  EXPECT_EQ(w.Text2[2]->text(), QStringLiteral("255"));

  w.Command1->click();
  // This pixel lies in the cell of the space, code 32, so it shows the background alone.
  EXPECT_EQ(services->clipboard.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(w.Picture1->background(), QColor(Qt::white));
  EXPECT_EQ(w.Picture3->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(FontSheetWindow, OffsetBoxesMoveTheGlyph) {
  QLineEdit* x = w.Text3[0];
  QLineEdit* y = w.Text3[1];
  x->setText(QStringLiteral("3"));
  // Up takes one off and Down adds one, in the horizontal box as well: 3, 2, then 4.
  QTest::keyClick(x, Qt::Key_Up);
  EXPECT_EQ(x->text(), QStringLiteral("2"));
  QTest::keyClick(x, Qt::Key_Down);
  QTest::keyClick(x, Qt::Key_Down);
  EXPECT_EQ(x->text(), QStringLiteral("4"));
  // Text without a number counts as 0, so Down leads to 1.
  y->setText(QStringLiteral("abc"));
  QTest::keyClick(y, Qt::Key_Down);
  EXPECT_EQ(y->text(), QStringLiteral("1"));
  EXPECT_EQ(w.Text1->pos(), QPoint(4, 1));

  // Texts are not rewritten; the value counts.
  x->setText(QStringLiteral("-2px"));
  y->setText(QStringLiteral("-3"));
  EXPECT_EQ(x->text(), QStringLiteral("-2px"));
  EXPECT_EQ(w.Text1->pos(), QPoint(-2, -3));
  x->setText(QStringLiteral("1e300"));
  EXPECT_LE(w.Text1->x(), 4096);  // held inside the window system's range
}

TEST_F(FontSheetWindow, GlyphBoxShowsWhatTheSheetReceives) {
  w.Text3[0]->setText(QStringLiteral("-2"));
  w.Text3[1]->setText(QStringLiteral("5"));
  w.Text2[1]->setText(QStringLiteral("128"));
  // After the swap the text is (255, 128, 255) on black, so neither colour is a default that could
  // match by chance.
  w.Command3->click();
  w.Text1->setText(QStringLiteral("M"));
  // Comparing QImages also compares their formats, so the grabbed picture is first brought to the
  // format expected of RenderGlyphBox.
  QImage shown = w.Picture2->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, RenderGlyphBox(QStringLiteral("M"), CurrentStyle()));
}

TEST_F(FontSheetWindow, EditingASizeListResizesWithoutGenerating) {
  QLineEdit* edit = w.Combo1->lineEdit();
  edit->selectAll();
  QTest::keyClicks(edit, "1000");
  EXPECT_EQ(w.Picture1->width(), 1000);
  // The view is 512 pixels wide: 1000 - 512 = 488.
  EXPECT_EQ(w.HScroll3->maximum(), 488);
  EXPECT_EQ(services->clipboardPuts, 0);
  w.HScroll3->setValue(100);
  EXPECT_EQ(w.Picture1->x(), -100);
  w.Command1->click();
  EXPECT_EQ(services->clipboard.size(), QSize(1000, 256));

  // Sizes that cannot be a sheet: none generated, none crashes.
  for (const char* text : {"abc", "", "-50"}) {
    edit->selectAll();
    // Typing an empty text sends no key and would leave the old selection in place, so Backspace
    // clears it.
    if (*text) QTest::keyClicks(edit, text);
    else QTest::keyClick(edit, Qt::Key_Backspace);
    int before = services->clipboardPuts;
    w.Command1->click();
    EXPECT_EQ(services->clipboardPuts, before) << text;
    EXPECT_EQ(w.Picture1->width(), 0) << text;
  }
  edit->selectAll();
  // Too large a number is cut to the limit, not refused like the texts above.
  QTest::keyClicks(edit, "99999");
  EXPECT_EQ(w.Picture1->width(), kMaxSheetSide);
}

TEST_F(FontSheetWindow, PickingASizeGenerates) {
  // Setting the index in code does not emit activated, which Qt keeps for a choice by the user.
  // The Down key is such a choice, so exactly one sheet is expected.
  w.Combo2->setCurrentIndex(3);
  QTest::keyClick(w.Combo2, Qt::Key_Down);  // picks "2048"
  EXPECT_EQ(w.Combo2->currentText(), QStringLiteral("2048"));
  EXPECT_EQ(w.Picture1->height(), 2048);
  // The view is 320 pixels high: 2048 - 320 = 1728.
  EXPECT_EQ(w.VScroll1->maximum(), 1728);
  ASSERT_EQ(services->clipboardPuts, 1);
  EXPECT_EQ(services->clipboard.size(), QSize(256, 2048));
  w.VScroll1->setValue(1728);
  EXPECT_EQ(w.Picture1->y(), -1728);
}

TEST_F(FontSheetWindow, SheetNarrowerThanACellIsRefused) {
  w.Combo1->setCurrentIndex(0);  // 128
  // Emitted by hand because setCurrentIndex does not send it; this stands for the user's pick.
  emit w.Combo1->activated(0);
  ASSERT_EQ(services->clipboardPuts, 1);
  QLineEdit* edit = w.Combo1->lineEdit();
  edit->selectAll();
  // No 16 pixel cell fits into 10 pixels, so the count stays at the one sheet made above.
  QTest::keyClicks(edit, "10");
  w.Command1->click();
  EXPECT_EQ(services->clipboardPuts, 1);
}

TEST_F(FontSheetWindow, FontDialogAppliesTheChoice) {
  services->answer.font = QFont(QStringLiteral("IPAMincho"), 20);
  services->answer.font.setItalic(true);
  services->answer.font.setUnderline(true);
  services->answer.colour = QColor(200, 0, 0);
  w.Check3->setChecked(true);
  // A text the window would not set itself: its change to Ａ after the dialog shows that a
  // confirmed choice renews the sample.
  w.Text1->setText(QStringLiteral("x"));
  w.Command2->click();
  ASSERT_EQ(services->dialogs, 1);
  EXPECT_EQ(services->preset.font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_EQ(services->preset.colour, QColor(Qt::black));
  QFont f = w.Text1->font();
  EXPECT_EQ(f.family(), QStringLiteral("IPAMincho"));
  EXPECT_EQ(f.pointSize(), 20);
  EXPECT_TRUE(f.italic());
  EXPECT_TRUE(f.underline());
  // The start font was bold and the answer is not, so the choice replaces the whole font and is
  // not merged into it.
  EXPECT_FALSE(f.bold());
  EXPECT_EQ(w.Text1->textColour(), QColor(200, 0, 0));
  EXPECT_EQ(w.Shape2->fillColour(), QColor(200, 0, 0));
  EXPECT_EQ(w.Text1->text(), QStringLiteral("Ａ"));

  services->confirm = false;
  w.Text1->setText(QStringLiteral("x"));
  w.Command2->click();
  EXPECT_EQ(w.Text1->font().family(), QStringLiteral("IPAMincho"));
  EXPECT_EQ(w.Text1->text(), QStringLiteral("x"));  // cancel changes nothing
  // The second dialog was offered the colour applied by the first.
  EXPECT_EQ(services->preset.colour, QColor(200, 0, 0));
}

TEST_F(FontSheetWindow, KeysOfTheWindow) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  // Focus can be checked only in an active window, which not every display setup grants, so these
  // checks are skipped there.
  if (QTest::qWaitForWindowActive(&w)) {
    EXPECT_EQ(QApplication::focusWidget(), w.Command1);
    QTest::keyClick(w.Command1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Command2);
  }
  // Enter in a box presses the default button.
  w.Text2[0]->setFocus();
  QTest::keyClick(w.Text2[0], Qt::Key_Return);
  EXPECT_EQ(services->clipboardPuts, 1);
  // Enter on another command button presses that one.
  w.Command3->setFocus();
  QTest::keyClick(w.Command3, Qt::Key_Return);
  // The count is unchanged and the background has turned black: the swap button ran, not the
  // default one.
  EXPECT_EQ(services->clipboardPuts, 1);
  EXPECT_EQ(w.Shape1->fillColour(), QColor(Qt::black));
  // Esc does not close the window.
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  // A colour box selects its whole text when it gets the focus.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(w.Text2[1], &in);
  EXPECT_EQ(w.Text2[1]->selectedText(), w.Text2[1]->text());
  w.close();
}

}  // namespace
}  // namespace fontsheet

namespace fontsheet {
namespace {

TEST(DesktopServices, SheetReachesTheClipboard) {
  QImage sheet(40, 30, QImage::Format_RGB32);
  sheet.fill(QColor(1, 2, 3));
  // One odd pixel makes a shifted or flipped picture differ, which a plain fill would hide.
  sheet.setPixel(5, 6, qRgb(200, 100, 50));
  DesktopServices().PutBitmapOnClipboard(sheet);
  // The clipboard may return another pixel format, and the comparison needs the same one.
  QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(got, sheet);
}

TEST(FontDialog, PresetsAndReadsBack) {
  FontDialog d;
  // The sheet's start font: a substituted face name, bold though the face
  // has only a regular style.
  QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
  f.setPointSize(12);
  f.setBold(true);
  f.setStrikeOut(true);
  d.setCurrentFont(f);
  d.setColour(QColor(1, 2, 3));
  QFont got = d.currentFont();
  EXPECT_EQ(got.family(), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_EQ(got.pointSize(), 12);
  EXPECT_TRUE(got.bold());
  EXPECT_FALSE(got.italic());
  EXPECT_TRUE(got.strikeOut());
  EXPECT_EQ(d.colour(), QColor(1, 2, 3));

  // The controls are set directly, as a user would, and currentFont() must then follow them and
  // not the preset.
  d.face->setCurrentFont(QFont(QStringLiteral("IPAMincho")));
  d.size->setEditText(QStringLiteral("20"));
  d.bold->setChecked(false);
  d.italic->setChecked(true);
  got = d.currentFont();
  EXPECT_EQ(got.family(), QStringLiteral("IPAMincho"));
  EXPECT_EQ(got.pointSize(), 20);
  EXPECT_FALSE(got.bold());
  EXPECT_TRUE(got.italic());
  // A size that is no number gives 12, not the 20 entered before.
  d.size->setEditText(QStringLiteral("x"));
  EXPECT_EQ(d.currentFont().pointSize(), 12);
}

}  // namespace
}  // namespace fontsheet
