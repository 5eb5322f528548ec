#pragma once
// The font sheet: codes 32..223 drawn one at a time into the glyph box and
// copied, cell by cell, row-major into a W x H picture.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>

class QPainter;

namespace fontsheet {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 223;
constexpr int kCellCount = kLastCode - kFirstCode + 1;  // 192
constexpr int kGlyphBoxSize = 96;                        // the largest cell
constexpr int kTextBoxSize = 129;
constexpr int kMinCell = 4;
constexpr int kMaxCell = 96;
// Largest sheet side we make; the size lists offer up to 2048.
constexpr int kMaxSheetSide = 8192;
// Where a text box puts the first line inside its own rectangle.
constexpr int kTextMarginLeft = 1;
constexpr int kTextMarginTop = 0;
constexpr QRgb kGridColor = 0xFFFF00FF;

struct SheetLayout {
  int width = 256;
  int height = 256;
  int cellWidth = 16;
  int cellHeight = 16;

  int Columns() const { return cellWidth > 0 && width > 0 ? width / cellWidth : 0; }
  // Top-left pixel of cell `index` (0..191).
  QPoint CellOrigin(int index) const {
    int cols = Columns();
    return cols > 0 ? QPoint(cellWidth * (index % cols), cellHeight * (index / cols)) : QPoint();
  }
};

// The CP932 code drawn for sheet code `code`, or 0 when its cell stays empty
// (codes 127..160 and anything outside 32..223).
uint16_t SheetCharCode(int code, bool fullWidth, int hiragana);
// One CP932 code (single byte below 256, else lead byte high) as text.
QString CodeToText(uint16_t cp932);
// The sample letter the glyph box shows between generations.
QString SampleLetter(bool fullWidth);

// How the text box draws its text; the same rule serves the window's glyph
// box and the off-screen rendering, so the sheet holds what the box shows.
struct GlyphStyle {
  QFont font;
  double dpi = 96;  // screen resolution for fonts sized in points
  QColor textColor = Qt::black;
  QColor background = Qt::white;
  QPoint offset;  // text box corner inside the glyph box
};

// `font` sized in pixels at `dpi` (fonts already in pixels are kept).
QFont PixelFont(const QFont& font, double dpi);
// Draws the text box's rectangle `box` (its background and the first line of
// `text`), clipped to it.
void PaintTextBox(QPainter& p, const QRect& box, const QString& text, const GlyphStyle& style);
// The 96 x 96 glyph box showing `text`.
QImage RenderGlyphBox(const QString& text, const GlyphStyle& style);

struct SheetRequest {
  SheetLayout layout;
  bool fullWidth = false;
  int hiragana = 0;
  GlyphStyle style;
};

// The sheet without grid; a null image when the sheet is empty or narrower
// than one cell, or a size lies outside the accepted ranges.
QImage GenerateSheet(const SheetRequest& request);
// Magenta one-pixel lines at x = k*cw-1 and y = k*ch-1 for k = 0..128, cut
// at the image's edges.
void DrawGrid(QImage& sheet, int cellWidth, int cellHeight);
// Scroll range of a sheet side inside a frame side.
inline int ScrollMaximum(int sheetSide, int frameSide) {
  return sheetSide > frameSide ? sheetSide - frameSide : 0;
}

}  // namespace fontsheet
