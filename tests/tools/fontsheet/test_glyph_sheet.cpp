/*
 * Checks a glyph sheet from the arithmetic of its cells up to the finished picture. The early
 * tests fix where a code's cell lies and which character code it draws. The GenerateSheet tests
 * then start from one default request, change a field or two, and compare pixels or expect no
 * image at all. They find their cells through the layout the request carries, so a wrong
 * CellOrigin shows up in the fixed positions of the first test. Grid lines and scroll range are
 * tested last, without a request.
 */
#include "tools/fontsheet/glyph_sheet.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

namespace fontsheet {
namespace {

QFont TestFont() {
  QFont f(QStringLiteral("IPAGothic"));
  f.setPixelSize(16);
  f.setBold(true);
  return f;
}

SheetRequest DefaultRequest() {
  SheetRequest r;
  r.style.font = TestFont();
  return r;
}

// True when every pixel of the rectangle (cut at the image's edges) is `c`.
bool AllOf(const QImage& img, QRect area, QColor c) {
  // An area wholly outside the image becomes empty, the loops do not run and the result is true,
  // so the check means something only for areas that lie on the sheet.
  area = area.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixelColor(x, y) != c) return false;
  return true;
}

// Bounding box of the pixels that differ from `bg`.
QRect InkBox(const QImage& img, QColor bg) {
  // The union starts from a null rectangle and takes the first differing pixel as it is. An image
  // of plain background leaves it null.
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != bg) box |= QRect(x, y, 1, 1);
  return box;
}

// Cells are counted from 0 at kFirstCode: code 65 is cell 33, which on 16 columns is row 2, column
// 1, at (16, 32).
QRect Cell(const SheetLayout& l, int code) {
  return QRect(l.CellOrigin(code - kFirstCode), QSize(l.cellWidth, l.cellHeight));
}

TEST(SheetLayout, CellsRunRowMajor) {
  SheetLayout l;  // 256 x 256, 16 x 16
  EXPECT_EQ(l.Columns(), 16);
  struct Case {
    int code;
    QPoint at;
  } cases[] = {{32, {0, 0}},    {65, {16, 32}},   {126, {224, 80}}, {127, {240, 80}},
               {160, {0, 128}}, {161, {16, 128}}, {223, {240, 176}}};
  for (const Case& c : cases) EXPECT_EQ(l.CellOrigin(c.code - kFirstCode), c.at) << c.code;

  // 256 / 12 gives 21 whole columns with 4 pixels over. Cell 191 is then row 9, column 2, at (24,
  // 144).
  SheetLayout narrow{256, 256, 12, 16};
  EXPECT_EQ(narrow.Columns(), 21);
  EXPECT_EQ(narrow.CellOrigin(191), QPoint(12 * (191 % 21), 16 * 9));  // row 9: 10 rows used

  SheetLayout wide{2048, 256, 4, 16};
  EXPECT_EQ(wide.Columns(), 512);
  EXPECT_EQ(wide.CellOrigin(191), QPoint(764, 0));

  SheetLayout tooNarrow{8, 256, 12, 16};
  EXPECT_EQ(tooNarrow.Columns(), 0);
}

TEST(SheetCharCode, ChoosesByFullWidthAndKana) {
  struct Case {
    int code;
    bool full;
    int hira;
    uint16_t want;
  } cases[] = {
      {65, false, 0, 65},      {65, false, 1, 65},       {65, true, 0, 0x8260},
      {65, true, 1, 0x8260},   {32, true, 0, 0x8140},    {177, false, 0, 177},
      {177, false, 1, 0x82A0}, {177, true, 0, 0x8341},   {177, true, 1, 0x82A0},
      {161, true, 0, 0x8142},  {161, false, 1, 0x8142},  {176, true, 0, 0x815B},
      {127, false, 0, 0},      {160, true, 1, 0},        {31, false, 0, 0},
      {224, false, 0, 0},
  };
  // Hiragana wins over width for the kana, 177 giving 0x82A0 with or without full width, and
  // changes nothing for 65. Codes that have no character give 0, which CodeToText turns into an
  // empty string.
  for (const Case& c : cases) {
    EXPECT_EQ(SheetCharCode(c.code, c.full, c.hira), c.want) << c.code << c.full << c.hira;
  }
  EXPECT_EQ(CodeToText(SheetCharCode(65, true, 0)), QStringLiteral("Ａ"));
  EXPECT_EQ(CodeToText(SheetCharCode(177, false, 1)), QStringLiteral("あ"));
  EXPECT_EQ(CodeToText(SheetCharCode(177, false, 0)), QStringLiteral("ｱ"));
  EXPECT_EQ(CodeToText(SheetCharCode(176, true, 0)), QStringLiteral("ー"));
  EXPECT_EQ(CodeToText(0), QString());
}

TEST(GenerateSheet, DefaultSheetPutsGlyphsInTheirCells) {
  SheetRequest r = DefaultRequest();
  QImage sheet = GenerateSheet(r);
  ASSERT_EQ(sheet.size(), QSize(256, 256));
  const QColor white(Qt::white);
  const SheetLayout& l = r.layout;
  EXPECT_TRUE(AllOf(sheet, Cell(l, 32), white));  // the space
  // Codes 127 to 160 draw nothing but still take up their 34 cells, so the kana after them keep
  // their places.
  for (int c = 127; c <= 160; ++c) EXPECT_TRUE(AllOf(sheet, Cell(l, c), white)) << c;
  EXPECT_TRUE(AllOf(sheet, QRect(0, 192, 256, 64), white));  // below the last row
  for (int c : {33, 48, 65, 126, 161, 177, 223}) {
    EXPECT_FALSE(AllOf(sheet, Cell(l, c), white)) << c;
  }
  // Each cell is the glyph box's top-left cw x ch corner, copied unchanged.
  for (int c : {65, 126, 177}) {
    QImage box = RenderGlyphBox(CodeToText(SheetCharCode(c, false, 0)), r.style);
    EXPECT_EQ(sheet.copy(Cell(l, c)), box.copy(0, 0, 16, 16)) << c;
  }
  // No grid goes into the generated picture.
  for (int y = 0; y < 256; ++y) EXPECT_NE(sheet.pixel(15, y), kGridColor);
}

TEST(GenerateSheet, RightStripAndCutCellsKeepBackground) {
  SheetRequest r = DefaultRequest();
  r.style.background = QColor(10, 20, 30);
  r.layout = {256, 256, 12, 16};
  QImage sheet = GenerateSheet(r);
  ASSERT_FALSE(sheet.isNull());
  // 21 columns of 12 end at x = 252 and 10 rows of 16 end at y = 160; what lies beyond must show
  // the background colour.
  EXPECT_TRUE(AllOf(sheet, QRect(252, 0, 4, 256), r.style.background));
  EXPECT_TRUE(AllOf(sheet, QRect(0, 160, 256, 96), r.style.background));

  // One column of 96 x 96 cells: cell 21 is cut at the bottom, later ones lost.
  r.layout = {128, 2048, 96, 96};
  // Cell 21 starts at y = 21 * 96 = 2016 and has only 32 rows left, so the font must be large for
  // the "5" to put ink there.
  r.style.font.setPixelSize(90);
  sheet = GenerateSheet(r);
  ASSERT_EQ(sheet.size(), QSize(128, 2048));
  EXPECT_TRUE(AllOf(sheet, QRect(96, 0, 32, 2048), r.style.background));
  EXPECT_FALSE(AllOf(sheet, QRect(0, 2016, 96, 32), r.style.background));  // code 53 "5", cut
}

TEST(GenerateSheet, RefusesSheetsWithoutACell) {
  SheetRequest r = DefaultRequest();
  // A zero or negative side, a sheet narrower than its cell, a cell width of 3, a cell height of
  // 97 and a side one past the maximum must each be enough for a null image.
  for (SheetLayout l : {SheetLayout{0, 256, 16, 16}, SheetLayout{256, 0, 16, 16},
                        SheetLayout{8, 256, 16, 16}, SheetLayout{256, 256, 3, 16},
                        SheetLayout{256, 256, 16, 97}, SheetLayout{-5, 256, 16, 16},
                        SheetLayout{kMaxSheetSide + 1, 256, 16, 16}}) {
    r.layout = l;
    EXPECT_TRUE(GenerateSheet(r).isNull()) << l.width << "x" << l.height << " " << l.cellWidth;
  }
}

TEST(GenerateSheet, OffsetMovesEveryGlyph) {
  SheetRequest r = DefaultRequest();
  r.style.offset = QPoint(4, 5);
  QImage base = GenerateSheet(r);
  r.style.offset = QPoint(2, 2);
  QImage moved = GenerateSheet(r);
  const QColor white(Qt::white);
  for (int c : {65, 77, 177}) {
    QRect a = InkBox(base.copy(Cell(r.layout, c)), white);
    QRect b = InkBox(moved.copy(Cell(r.layout, c)), white);
    // A cell without ink would give a null box, whose corner says nothing about movement.
    ASSERT_FALSE(a.isNull()) << c;
    EXPECT_EQ(b.topLeft(), a.topLeft() - QPoint(2, 3)) << c;
  }
  // Where the text box does not reach, the glyph box's own background shows.
  r.style.offset = QPoint(-200, 0);
  QImage empty = GenerateSheet(r);
  EXPECT_TRUE(AllOf(empty, empty.rect(), white));
}

TEST(GenerateSheet, ColoursAndFullWidthReachTheCells) {
  SheetRequest r = DefaultRequest();
  r.style.background = Qt::black;
  r.style.textColor = QColor(0, 255, 0);
  r.fullWidth = true;
  QImage sheet = GenerateSheet(r);
  QImage a = sheet.copy(Cell(r.layout, 65));
  bool green = false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QColor c = a.pixelColor(x, y);
      // Smoothed edges mix black and green, so red and blue stay 0 there too. One pure green pixel
      // is enough to show that the text colour arrived.
      EXPECT_EQ(c.red(), 0);
      EXPECT_EQ(c.blue(), 0);
      if (c == QColor(0, 255, 0)) green = true;
    }
  EXPECT_TRUE(green);
  // Full width draws U+3000 for the space: still an empty cell.
  EXPECT_TRUE(AllOf(sheet, Cell(r.layout, 32), Qt::black));
  // The full-width "Ａ" differs from the half-width one.
  r.fullWidth = false;
  EXPECT_NE(GenerateSheet(r).copy(Cell(r.layout, 65)), a);
}

TEST(DrawGrid, LinesOneBeforeEachCellEdge) {
  QImage sheet(256, 256, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  DrawGrid(sheet, 16, 16);
  // Lines fall on 15, 31 and so on up to 255. Probing at 3 on the other axis keeps clear of the
  // crossing lines.
  for (int v = 15; v < 256; v += 16) {
    EXPECT_EQ(sheet.pixel(v, 3), kGridColor) << v;
    EXPECT_EQ(sheet.pixel(3, v), kGridColor) << v;
  }
  EXPECT_EQ(sheet.pixel(16, 3), qRgb(255, 255, 255));
  EXPECT_EQ(sheet.pixel(0, 0), qRgb(255, 255, 255));

  // 4-pixel cells on a 2048 sheet: the last vertical line is k = 128.
  QImage wide(2048, 64, QImage::Format_RGB32);
  wide.fill(Qt::white);
  DrawGrid(wide, 4, 96);
  EXPECT_EQ(wide.pixel(511, 10), kGridColor);
  EXPECT_EQ(wide.pixel(515, 10), qRgb(255, 255, 255));
  EXPECT_EQ(wide.pixel(10, 63), qRgb(255, 255, 255));  // first horizontal at y = 95: cut
}

TEST(ScrollMaximum, SheetBeyondFrame) {
  // The maximum is the sheet's side less the frame's, 1000 - 512 = 488, and 0 when the sheet fits.
  EXPECT_EQ(ScrollMaximum(1000, 512), 488);
  EXPECT_EQ(ScrollMaximum(2048, 320), 1728);
  EXPECT_EQ(ScrollMaximum(256, 320), 0);
  EXPECT_EQ(ScrollMaximum(512, 512), 0);
}

}  // namespace
}  // namespace fontsheet
