/*
 * Builds the sheet picture from character codes. GenerateSheet walks the codes in order:
 * SheetCharCode picks the character, CodeToText decodes it, RenderGlyphBox paints it into a
 * temporary box, and the top-left part of that box is copied into its cell. DrawGrid overwrites
 * pixels of a finished sheet, so it has to run after generation.
 */
#include "tools/fontsheet/glyph_sheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <string>

#include "host/core/sjis.h"
#include "tools/fontsheet/fullwidth.h"

namespace fontsheet {

// The hiragana flag outranks fullWidth: code 177 gives 0x82A0 with it set, 0x8341 with fullWidth
// alone, and stays 177 with neither.
uint16_t SheetCharCode(int code, bool fullWidth, int hiragana) {
  if (code < kFirstCode || code > kLastCode) return 0;
  if (code >= 127 && code <= 160) return 0;
  if (code <= 126) return fullWidth ? ToFullWidthAscii(code) : static_cast<uint16_t>(code);
  // 161..223: half-width unless full width or hiragana is asked for.
  if (hiragana != 0) return ToFullWidthKana(code, 1);
  if (fullWidth) return ToFullWidthKana(code, 0);
  return static_cast<uint16_t>(code);
}

QString CodeToText(uint16_t cp932) {
  if (cp932 == 0) return QString();
  std::string bytes;
  if (cp932 > 0xFF) bytes += static_cast<char>(cp932 >> 8);
  bytes += static_cast<char>(cp932 & 0xFF);
  return QString::fromStdString(host::SjisToUtf8(bytes));
}

QString SampleLetter(bool fullWidth) {
  return fullWidth ? QStringLiteral("Ａ") : QStringLiteral("A");
}

QFont PixelFont(const QFont& font, double dpi) {
  QFont f = font;
  if (font.pixelSize() <= 0 && font.pointSizeF() > 0) {
    // A 12-point font at 96 dpi becomes 12 * 96 / 72 = 16 pixels; the minimum of 1 keeps the size
    // valid for Qt.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0))));
  }
  // Sheets are composed on any background later; colour fringes would show.
  f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoSubpixelAntialias));
  return f;
}

void PaintTextBox(QPainter& p, const QRect& box, const QString& text, const GlyphStyle& style) {
  p.save();
  p.setClipRect(box);
  p.fillRect(box, style.background);
  QString line = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
  if (!line.isEmpty()) {
    QFont f = PixelFont(style.font, style.dpi);
    p.setFont(f);
    p.setPen(style.textColor);
    QFontMetrics fm(f, p.device());
    // drawText takes the baseline, so the ascent is added to bring the top of the line to the
    // margin.
    p.drawText(QPoint(box.left() + kTextMarginLeft, box.top() + kTextMarginTop + fm.ascent()), line);
  }
  p.restore();
}

QImage RenderGlyphBox(const QString& text, const GlyphStyle& style) {
  QImage box(kGlyphBoxSize, kGlyphBoxSize, QImage::Format_RGB32);
  // The offset can shift the text box away from an edge; this fill colours the strip left
  // uncovered.
  box.fill(style.background);
  QPainter p(&box);
  PaintTextBox(p, QRect(style.offset, QSize(kTextBoxSize, kTextBoxSize)), text, style);
  return box;
}

QImage GenerateSheet(const SheetRequest& r) {
  const SheetLayout& l = r.layout;
  if (l.width < 1 || l.height < 1 || l.width > kMaxSheetSide || l.height > kMaxSheetSide) return QImage();
  if (l.cellWidth < kMinCell || l.cellWidth > kMaxCell || l.cellHeight < kMinCell ||
      l.cellHeight > kMaxCell)
    return QImage();
  if (l.Columns() < 1) return QImage();

  QImage sheet(l.width, l.height, QImage::Format_RGB32);
  sheet.fill(r.style.background);
  QPainter p(&sheet);
  p.setCompositionMode(QPainter::CompositionMode_Source);  // a plain pixel copy
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    int i = c - kFirstCode;
    // With 16-pixel cells on a 256-pixel width, code 65 has index 33: column 1, row 2, at (16,
    // 32).
    QPoint at = l.CellOrigin(i);
    if (at.y() >= l.height) break;  // this and every later cell is lost
    QImage glyph = RenderGlyphBox(CodeToText(SheetCharCode(c, r.fullWidth, r.hiragana)), r.style);
    p.drawImage(at, glyph, QRect(0, 0, l.cellWidth, l.cellHeight));
  }
  return sheet;
}

void DrawGrid(QImage& sheet, int cellWidth, int cellHeight) {
  if (sheet.isNull() || sheet.depth() != 32) return;
  const int w = sheet.width(), h = sheet.height();
  for (int k = 0; k <= 128; ++k) {
    // k = 0 gives -1 and is skipped; with 16-pixel cells the first line falls on 15, the last
    // column of the first cell. The product is 64-bit so that a large cell size cannot overflow
    // it.
    long long x = static_cast<long long>(k) * cellWidth - 1;
    if (x >= 0 && x < w) {
      for (int y = 0; y < h; ++y) reinterpret_cast<QRgb*>(sheet.scanLine(y))[x] = kGridColor;
    }
    long long y = static_cast<long long>(k) * cellHeight - 1;
    if (y >= 0 && y < h) {
      QRgb* row = reinterpret_cast<QRgb*>(sheet.scanLine(static_cast<int>(y)));
      for (int xx = 0; xx < w; ++xx) row[xx] = kGridColor;
    }
  }
}

}  // namespace fontsheet
