/*
 * Draws numbers and short texts from a picture that holds a grid of character cells, and the debug
 * outline of an event. Grid turns a cell number into a source rectangle; ForEachDigit and
 * ForEachTextCell walk the value or the text and hand each cell to a callback, which blits it or
 * draws it as a flat. The Direct3D routines set blend mode and alpha once before that walk. Event
 * text goes through FormatWithIntegers first, which expands integer conversions itself and leaves
 * other text as it stands. AddTextRoutines enters the routines in the draw table.
 */
#include "runtime/core/char_draw_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/core/gcc12_string_warning.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/draw_lookups.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit.h"
#include "runtime/script/angles.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

// The rotated digits draw through this, and so does DrawRotated in char_draw_rotate.cpp, so
// replacing a pointer here affects both.
NumberFlatOps NumberFlatDraw;

namespace {

using drawlookup::ClampI32;
using drawlookup::FlatOf;
using drawlookup::TruncI32;
using drawlookup::PictureObjectOf;

// The minus sign is the cell right after the digits 0 to 9.
constexpr int32_t kMinusCell = 10;
// Limits the length of the result as well as any width or precision inside a format.
constexpr size_t kFormatMax = 255;

// The cell grid of the event's picture. A grid without columns or with no
// cell size has no cells.
struct Grid {
  // top is the y in the picture where cell 0 starts.
  int32_t columns, w, h, top;
  // Added to the cell width to get the step between characters; a negative gap makes them overlap.
  int32_t gap;
  // Must hold before Cell is called, which divides by columns.
  bool Usable() const { return columns > 0 && w > 0 && h > 0; }
  // Source rectangle of cell n (n >= 0), from (0, top).
  void Cell(int32_t n, int32_t* l, int32_t* t, int32_t* r, int32_t* b) const {
    // With 5 columns, cells of 16 by 24 and top 48, cell 7 is column 2 of row 1: left 32, upper 48
    // + 24 = 72, so the rectangle is 32, 72, 48, 96.
    const int64_t left = int64_t(n % columns) * w, upper = int64_t(top) + int64_t(n / columns) * h;
    *l = ClampI32(left);
    *t = ClampI32(upper);
    *r = ClampI32(left + w);
    *b = ClampI32(upper + h);
  }
  int64_t Pitch() const { return int64_t(w) + gap; }
};

// Digits pass true, so cAnimY can choose among digit sets stacked in the picture; text passes
// false and counts its cells from the top.
Grid GridOf(const uint8_t* b, bool offsetByAnimY) {
  return Grid{ev::LoadI32(b, CR::CellsPerRow), ev::LoadI32(b, CR::CellWidth), ev::LoadI32(b, CR::CellHeight),
              offsetByAnimY ? ev::LoadI32(b, CR::cAnimY) : 0, ev::LoadI32(b, CR::dGapSz)};
}

// ---- Digits ----

// Calls draw(slot k, cell) for the digits of l0 from the ones up, then the
// minus sign at slot D + 1 for a negative value. The magnitude is taken in
// 64 bits, so -2147483648 shows all ten of its digits.
template <typename Draw>
void ForEachDigit(int32_t value, Draw draw) {
  const int64_t v = std::llabs(static_cast<int64_t>(value));
  static constexpr int64_t kPow[10] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
  // Starts at ten digits and drops leading zeros, but never the last digit, so 0 is drawn as one
  // 0. For 305 the slots 1 to 3 get 5, 0 and 3; for -42 they get 2, 4 and the minus cell.
  int32_t digits = 10;
  while (digits > 1 && (v / kPow[digits - 1]) % 10 == 0) --digits;
  for (int32_t k = 1; k <= digits; ++k) draw(k, static_cast<int32_t>((v / kPow[k - 1]) % 10));
  if (value < 0) draw(digits + 1, kMinusCell);
}

// DirectDraw digits: blit(x, y, object, cell) per slot, right-aligned on x.
template <typename Blit>
void DrawDigits(int32_t id, Blit blit) {
  // Slot 1, the ones digit, has its left edge at x, and higher slots go left by the pitch: with x
  // 100 and pitch 16 the tens stand at 84. A longer number therefore grows to the left and the
  // ones digit stays put.
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const Grid g = GridOf(b, true);
  const int32_t pic = PictureObjectOf(b);
  if (!pic || !g.Usable()) return;
  const int32_t x = TruncI32(ev::LoadF32(b, CR::dXdwpos)), y = TruncI32(ev::LoadF32(b, CR::dYdwpos));
  ForEachDigit(ev::LoadI32(b, CR::l(0)), [&](int32_t k, int32_t cell) {
    int32_t l, t, r, bt;
    g.Cell(cell, &l, &t, &r, &bt);
    blit(ClampI32(int64_t(x) - (k - 1) * g.Pitch()), y, b, pic, l, t, r, bt);
  });
}

using FactorBlitter = int32_t (*)(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t);

// The blend factor is dBlend as a fraction, sign included; what a negative factor means is left to
// the blitter.
void DigitsBlended(int32_t id, FactorBlitter blend) {
  DrawDigits(id, [blend](int32_t x, int32_t y, const uint8_t* b, int32_t pic, int32_t l, int32_t t, int32_t r,
                         int32_t bt) {
    const float factor = static_cast<float>(static_cast<double>(ev::LoadI32(b, CR::dBlend)) * 0.01);
    blend(x, y, factor, pic, l, t, r, bt);
  });
}

// The rotated, zoomed digit quads: every digit turns about its own centre.
void DigitsRotated(int32_t id, int32_t mode, int32_t reverseMode) {
  // mode serves a dBlend of 0 or more and reverseMode a negative one; the alpha takes the
  // magnitude in both cases.
  uint8_t* b = ev::Block(id);
  const int32_t flat = FlatOf(id);
  if (!b || !flat) return;
  const Grid g = GridOf(b, true);
  if (!g.Usable()) return;
  const int32_t angle = ev::LoadI32(b, CR::dAngle) & AngleMask;
  ev::StoreI32(b, CR::dAngle, angle);
  const float radians = static_cast<float>(static_cast<double>(angle) / AngleSteps * 2.0 * M_PI);
  const int32_t blend = ev::LoadI32(b, CR::dBlend);
  // The widening to 64 bits lets the lowest 32-bit value be negated without overflow.
  const float alpha = static_cast<float>(static_cast<double>(std::llabs(int64_t(blend))) * 0.01);
  const float zoom = ev::LoadF32(b, CR::dZoom);
  float w = static_cast<float>(g.w), h = static_cast<float>(g.h);
  // As in PlaceQuad, 9999 or more means the size is given in dSXsize and dSYsize. Here that is the
  // size of one digit, not of the whole number.
  if (zoom >= 9999.0f) {
    w = ev::LoadF32(b, CR::dSXsize);
    h = ev::LoadF32(b, CR::dSYsize);
  } else if (zoom != 100.0f) {
    w = static_cast<float>(g.w * (zoom * 0.01));
    h = static_cast<float>(g.h * (zoom * 0.01));
  }
  // Enlarged digits follow the magnifying filter and reduced ones the minifying filter;
  // whole-pixel positions are wanted only when the one in use is in state 1.
  const bool snap = (MagFilterState == 1 && zoom >= 100.0f) || (MinFilterState == 1 && zoom < 100.0f);
  const float x = ev::LoadF32(b, CR::dXdwpos), y = ev::LoadF32(b, CR::dYdwpos);
  const int32_t mirror = ev::LoadI32(b, CR::cTexRev);
  FlatDraw.setBlendMode(blend < 0 ? reverseMode : mode);
  FlatDraw.setFlatAlpha(flat, alpha);
  ForEachDigit(ev::LoadI32(b, CR::l(0)), [&](int32_t k, int32_t cell) {
    int32_t l, t, r, bt;
    g.Cell(cell, &l, &t, &r, &bt);
    // The pitch is not zoomed, so digit centres keep their distance and large digits can overlap.
    // With x 100, a cell width of 16 and zoom 200, the ones digit gets w 32 and px 100 - 16 + 8 =
    // 92.
    float px = static_cast<float>(x - static_cast<double>((k - 1) * g.Pitch()) - w / 2.0 + g.w / 2.0);
    float py = static_cast<float>(y - h / 2.0 + g.h / 2.0);
    if (snap) {
      px = std::trunc(px);
      py = std::trunc(py);
    }
    NumberFlatDraw.drawFlatRotated(flat, mirror, px, py, radians, float(l), float(t), float(r), float(bt), w, h);
  });
}

// ---- Text of the event ----

// The event's text, terminated at its twelfth byte (written back).
std::string EventText(uint8_t* b) {
  // Forces an end even when the text fills its whole field, and the write stays in the block.
  b[CR::kTextOffset + CR::kTextSize - 1] = 0;
  size_t n = 0;
  while (n < CR::kTextSize - 1 && b[CR::kTextOffset + n]) ++n;
  return std::string(reinterpret_cast<const char*>(b + CR::kTextOffset), n);
}

// Calls draw(x, cell) per character of the formatted text, x stepping by
// W + G from the draw position. Codes below 32 have no cell: they take
// their place and draw nothing.
template <typename Draw>
void ForEachTextCell(uint8_t* b, Draw draw) {
  // The text may hold up to five conversions that all show l0; a value taken beyond the fifth is
  // 0.
  const std::string text = EventText(b);
  const int32_t l0 = ev::LoadI32(b, CR::l(0));
  const std::string out = FormatWithIntegers(text, {l0, l0, l0, l0, l0});
  const Grid g = GridOf(b, false);
  if (out.empty() || !g.Usable()) return;
  int64_t x = TruncI32(ev::LoadF32(b, CR::dXdwpos));
  // Read as unsigned, so that codes above 127 count upward to later cells instead of turning
  // negative and being skipped.
  for (unsigned char c : out) {
    // The picture's first cell is the space, so 'A' (65) is cell 33.
    const int32_t n = int32_t(c) - 32;
    if (n >= 0) {
      int32_t l, t, r, bt;
      g.Cell(n, &l, &t, &r, &bt);
      draw(ClampI32(x), l, t, r, bt);
    }
    // Stands outside the test above, so a character without a cell still moves the next one along.
    x += g.Pitch();
  }
}

// Without byBlend the text is drawn in mode at full opacity, and dBlend and reverseMode have no
// effect. With it, a negative dBlend switches to reverseMode and the magnitude gives the opacity.
void TextCells3D(int32_t id, int32_t mode, int32_t reverseMode, bool byBlend) {
  uint8_t* b = ev::Block(id);
  if (!b) return;
  const int32_t blend = ev::LoadI32(b, CR::dBlend);
  float alpha = 1.0f;
  if (byBlend) {
    alpha = static_cast<float>(static_cast<double>(std::llabs(int64_t(blend))) * 0.01);
    if (blend < 0) mode = reverseMode;
  }
  chardraw::DrawCellTextFlat(id, mode, alpha);
}

// ---- Debug ----

struct DebugPrims {
  // Lock, line and ellipse must belong to the same pixel format, which is why they travel
  // together. A zero from lock means the screen may not be drawn on.
  int32_t (*lock)();
  int32_t (*line)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*ellipse)(int32_t, int32_t, int32_t, int32_t, int32_t);
};

// The outline's corners are 64-bit sums of game data. Its lines are all level
// or upright, so holding the ends to the 32-bit range keeps every point that
// can be visible; the line walk itself skips what lies past the clip.
int32_t Held(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void OutlineLine(const DebugPrims& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t color) {
  p.line(Held(x1), Held(y1), Held(x2), Held(y2), color, 1);
}

void DebugDraw(int32_t id, const DebugPrims& p) {
  uint8_t* b = ev::Block(id);
  if (!b) return;
  const float fx = ev::LoadF32(b, CR::dXdwpos), fy = ev::LoadF32(b, CR::dYdwpos);
  const int32_t X = TruncI32(fx), Y = TruncI32(fy);
  if (p.lock() != 0) {
    // The last pixel inside the box, hence the 1 taken off: x 10 with width 32 gives 41.
    const int64_t right = int64_t(TruncI32(static_cast<double>(fx + ev::LoadF32(b, CR::dSXsize)))) - 1;
    const int64_t bottom = int64_t(TruncI32(static_cast<double>(fy + ev::LoadF32(b, CR::dSYsize)))) - 1;
    // Red is in the low byte of these colours and blue in the high one.
    constexpr int32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kCyan = 0xFFFF00;
    OutlineLine(p, X, Y, right, Y, kWhite);
    OutlineLine(p, X, bottom, right, bottom, kWhite);
    OutlineLine(p, X, Y, X, bottom, kWhite);
    OutlineLine(p, right, Y, right, bottom, kWhite);
    // The hit box is stored relative to the draw position, as are the centre and circle below.
    const int64_t hx1 = int64_t(X) + ev::LoadI32(b, CR::cHitX1), hy1 = int64_t(Y) + ev::LoadI32(b, CR::cHitY1);
    const int64_t hx2 = int64_t(X) + ev::LoadI32(b, CR::cHitX2), hy2 = int64_t(Y) + ev::LoadI32(b, CR::cHitY2);
    OutlineLine(p, hx1, hy1, hx2, hy1, kRed);
    OutlineLine(p, hx1, hy2, hx2, hy2, kRed);
    OutlineLine(p, hx1, hy1, hx1, hy2, kRed);
    OutlineLine(p, hx2, hy1, hx2, hy2, kRed);
    const int64_t ox = int64_t(X) + ev::LoadI32(b, CR::cCentX), oy = int64_t(Y) + ev::LoadI32(b, CR::cCentY);
    const int64_t r = ev::LoadI32(b, CR::cHitRan);
    // A circle whose box reaches past the 32-bit range is not outlined.
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // A radius of 0 means there is no circle. The range test comes first because the casts to 32
    // bits would otherwise change the corners.
    if (r != 0 && fits(ox - r) && fits(ox + r) && fits(oy - r) && fits(oy + r))
      p.ellipse(int32_t(ox - r), int32_t(oy - r), int32_t(ox + r), int32_t(oy + r), kRed);
    // The two cyan lines cross at the centre point and span the picture's box.
    OutlineLine(p, ox, Y, ox, bottom, kCyan);
    OutlineLine(p, X, oy, right, oy, kCyan);
    // Unlocking belongs inside the branch, to match a lock that succeeded. The text below is drawn
    // after it and appears even when the lock failed.
    kaDraw::UnlockScreen();
  }
  // The event's own text is shown when it has one, with l0 for its conversions; otherwise its id
  // is.
  if (b[CR::kTextOffset] != 0) {
    const int32_t l0 = ev::LoadI32(b, CR::l(0));
    DrawDebugText(X, Y, EventText(b), {l0, l0, l0, l0, l0});
  } else {
    DrawDebugText(X, Y, "%d", {id, 0, 0, 0, 0});
  }
}

// ---- The formatter ----

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
// These letters are skipped and never passed on: the values are all 32-bit, so a format such as
// "%ld" would make snprintf read an argument of another size.
bool IsLength(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't'; }
// Conversions for strings, pointers or floating point are left out because the arguments are
// integers, and snprintf would read them as something else.
bool IsIntegerConversion(char c) {
  return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X' || c == 'c';
}

// One integer conversion through snprintf, with a format built here: each
// flag at most once, width and precision at most 255.
void AppendInteger(std::string& out, const std::string& flags, int32_t width, int32_t precision, char conv,
                   int32_t value) {
  // For example flags "0", width 5 and conversion 'd' build "%05d", which turns 42 into 00042. A
  // precision of -1 means none was given and adds nothing.
  std::string f = "%" + flags;
  if (width > 0) f += std::to_string(width);
  if (precision >= 0) f += "." + std::to_string(precision);
  f += conv == 'i' ? 'd' : conv;
  // Room for a precision of 255 plus a sign or prefix.
  char buf[320];
  int n;
  if (conv == 'd' || conv == 'i' || conv == 'c')
    n = std::snprintf(buf, sizeof buf, f.c_str(), value);
  else
    n = std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned>(value));
  // snprintf returns the length it wanted, so it is held to what the buffer can contain. The
  // explicit length also keeps a NUL written by "%c".
  if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

}  // namespace

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string FormatWithIntegers(std::string_view format, const int32_t (&values)[5]) {
  // Walks the format once from left to right: plain characters are copied, "%%" becomes one '%',
  // and an integer conversion takes the next value. Anything else after a '%' stays in the result
  // as text.
  std::string out;
  size_t next = 0;
  // Widths and precisions given as '*' draw from the same five values as the conversions, in
  // order; once they are used up the answer is 0.
  auto take = [&]() { return next < 5 ? values[next++] : 0; };
  constexpr int32_t kLimit = static_cast<int32_t>(kFormatMax);
  size_t i = 0;
  // The length is tested before each step only, so the last conversion may run past the limit; the
  // end of the function cuts that off.
  while (i < format.size() && format[i] != '\0' && out.size() < kFormatMax) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion
    size_t j = i + 1;
    std::string flags;
    while (j < format.size() && IsFlag(format[j])) {
      // A repeated flag is dropped, which keeps the format built in AppendInteger short however
      // many the text holds.
      if (flags.find(format[j]) == std::string::npos) flags += format[j];
      ++j;
    }
    bool ok = true;
    // A number or '*' (the next value); -1 when absent. Beyond the line's
    // length the conversion is not honoured.
    auto number = [&](bool precision) -> int32_t {
      if (j < format.size() && format[j] == '*') {
        ++j;
        int32_t v = take();
        if (v < 0) {
          if (precision) return -1;  // a negative precision counts as none
          // A negative '*' width means left alignment, as in printf: -8 becomes the flag '-' with
          // width 8.
          if (flags.find('-') == std::string::npos) flags += '-';
          // The lowest value has no positive counterpart, so it becomes the highest, which then
          // fails the limit test.
          v = v == INT32_MIN ? INT32_MAX : -v;
        }
        if (v > kLimit) ok = false;
        return v;
      }
      int64_t v = -1;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
        const int64_t digit = format[j++] - '0';
        // Adding stops once the limit is passed, so a long run of digits cannot overflow, while
        // the loop still steps over the rest of them.
        if (v <= kLimit) v = (v < 0 ? 0 : v) * 10 + digit;
        if (v > kLimit) ok = false;
      }
      return ok ? static_cast<int32_t>(v) : 0;
    };
    const int32_t width = number(false);
    int32_t precision = -1;
    if (ok && j < format.size() && format[j] == '.') {
      ++j;
      precision = number(true);
      // number gives -1 both for a missing precision and for a negative '*'. The character just
      // read tells them apart: after '*' the -1 stays and means no precision.
      if (precision < 0 && (j == 0 || format[j - 1] != '*')) precision = 0;  // "%.d" is precision 0
    }
    while (ok && j < format.size() && IsLength(format[j])) ++j;
    if (!ok || j >= format.size() || !IsIntegerConversion(format[j])) {
      // Not an integer conversion: the '%' is plain text.
      out += '%';
      // Moves on by one character, so what followed the '%' is read again as ordinary text and
      // "%f" comes out unchanged.
      ++i;
      continue;
    }
    // The value is taken after any '*' width and precision have taken theirs, the order printf
    // uses.
    AppendInteger(out, flags, width, precision, format[j], take());
    i = j + 1;
  }
  // The result is a C string: it ends at a NUL a "%c" of 0 put there.
  const size_t nul = out.find('\0');
  // Cuts the result at the first NUL, so text after a "%c" of 0 is lost.
  if (nul != std::string::npos) out.resize(nul);
  if (out.size() > kFormatMax) out.resize(kFormatMax);
  return out;
}
VELK_GCC12_STRING_WARNING_ON

void DrawDebugText(int32_t x, int32_t y, std::string_view format, const int32_t (&values)[5]) {
  DrawDebugTextLine(x, y, FormatWithIntegers(format, values));
}

namespace chardraw {

// Serves both DirectDraw forms, since the keyed blit is the same call for either.
void Number(int32_t id) {
  DrawDigits(id, [](int32_t x, int32_t y, const uint8_t*, int32_t pic, int32_t l, int32_t t, int32_t r,
                    int32_t b) { kaDraw::BltObjectKeyed(x, y, pic, l, t, r, b); });
}

void NumberSpBlend32(int32_t id) { DigitsBlended(id, &kaDraw::DrawSpBlend32); }
void NumberSpBlend16(int32_t id) { DigitsBlended(id, &kaDraw::DrawSpBlend16); }
void NumberSpAddBlend32(int32_t id) { DigitsBlended(id, &kaDraw::DrawSpAddBlend32); }
void NumberSpAddBlend16(int32_t id) { DigitsBlended(id, &kaDraw::DrawSpAddBlend16); }

// Upright digits at full opacity, spaced like the DirectDraw ones from the truncated position.
// dBlend, dZoom and dAngle are not consulted.
void Number3D(int32_t id) {
  const uint8_t* b = ev::Block(id);
  const int32_t flat = FlatOf(id);
  if (!b || !flat) return;
  const Grid g = GridOf(b, true);
  if (!g.Usable()) return;
  FlatDraw.setBlendMode(1);
  FlatDraw.setFlatAlpha(flat, 1.0f);
  const int32_t x = TruncI32(ev::LoadF32(b, CR::dXdwpos)), y = TruncI32(ev::LoadF32(b, CR::dYdwpos));
  ForEachDigit(ev::LoadI32(b, CR::l(0)), [&](int32_t k, int32_t cell) {
    int32_t l, t, r, bt;
    g.Cell(cell, &l, &t, &r, &bt);
    FlatDraw.drawFlat(flat, static_cast<float>(int64_t(x) - (k - 1) * g.Pitch()), float(y), float(l), float(t),
                      float(r), float(bt));
  });
}

// Method 31 under Direct3D and method 42 share this routine; method 32 and method 43 share the
// next one.
void NumberNorBlend3D(int32_t id) { DigitsRotated(id, 1, 6); }
void NumberAddBlend3D(int32_t id) { DigitsRotated(id, 2, 3); }

// The text is still walked when the picture is absent, but nothing is blitted.
void DrawCellText(int32_t id) {
  uint8_t* b = ev::Block(id);
  if (!b) return;
  const int32_t pic = PictureObjectOf(b);
  const int32_t y = TruncI32(ev::LoadF32(b, CR::dYdwpos));
  ForEachTextCell(b, [&](int32_t x, int32_t l, int32_t t, int32_t r, int32_t bt) {
    if (pic) kaDraw::BltObjectKeyed(x, y, pic, l, t, r, bt);
  });
}

// Mode and opacity come from the caller, not from the block. y is cut to whole pixels, as
// ForEachTextCell does for x.
void DrawCellTextFlat(int32_t id, int32_t mode, float opacity) {
  uint8_t* b = ev::Block(id);
  const int32_t flat = FlatOf(id);
  if (!b || !flat) return;
  FlatDraw.setBlendMode(mode);
  FlatDraw.setFlatAlpha(flat, opacity);
  const float y = static_cast<float>(TruncI32(ev::LoadF32(b, CR::dYdwpos)));
  ForEachTextCell(b, [&](int32_t x, int32_t l, int32_t t, int32_t r, int32_t bt) {
    FlatDraw.drawFlat(flat, float(x), y, float(l), float(t), float(r), float(bt));
  });
}

void StringNumber(int32_t id) { DrawCellText(id); }

void StringNumber3D(int32_t id) { TextCells3D(id, 1, 1, false); }
void StrNumNorBlend3D(int32_t id) { TextCells3D(id, 1, 6, true); }
void StrNumAddBlend3D(int32_t id) { TextCells3D(id, 2, 3, true); }

// The 32 and 16 forms differ only in the primitives they hand to DebugDraw.
void Debug32(int32_t id) { DebugDraw(id, {&kaDraw::LockScreen32, &kaDraw::Line32, &kaDraw::Ellipse32}); }
void Debug16(int32_t id) { DebugDraw(id, {&kaDraw::LockScreen16, &kaDraw::Line16, &kaDraw::Ellipse16}); }

}  // namespace chardraw

// The places in an entry are the 32 form, the 16 form and the Direct3D form. Methods 22 and 38
// repeat one routine in the first two, 37 has no Direct3D form here, and 42, 43, 46 and 47 have
// nothing else.
void AddTextRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table) {
  using namespace chardraw;
  table[22] = {&Number, &Number, &Number3D};
  table[31] = {&NumberSpBlend32, &NumberSpBlend16, &NumberNorBlend3D};
  table[32] = {&NumberSpAddBlend32, &NumberSpAddBlend16, &NumberAddBlend3D};
  table[37] = {&Debug32, &Debug16, nullptr};
  table[38] = {&StringNumber, &StringNumber, &StringNumber3D};
  table[42] = {nullptr, nullptr, &NumberNorBlend3D};
  table[43] = {nullptr, nullptr, &NumberAddBlend3D};
  table[46] = {nullptr, nullptr, &StrNumNorBlend3D};
  table[47] = {nullptr, nullptr, &StrNumAddBlend3D};
}
