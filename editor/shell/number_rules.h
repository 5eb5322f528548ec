// Number rules of the forms toolkit that every editor window follows: Val
// (the leading number of a text), CInt/CLng and the saturating roundings
// (halves to the even neighbour), Int (floor), the plain decimal text of a
// value, "#0.0", twips and the sideways drag of number boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

// The numeric value of the leading number of the text: blanks, tabs and
// line feeds are skipped everywhere, a sign, digits, one decimal point and
// an exponent (E or D) are taken; "&H" and "&O" read hexadecimal and octal
// (16-bit when they fit, else 32-bit, as signed values). 0 when there is
// no number; a decimal overflow gives the largest finite value of its sign.
double Val(std::string_view text);

// True when the whole text, blanks around it allowed, is one decimal number.
bool IsNumericText(std::string_view text);

// Round half to even, then to the type; nullopt when the result does not
// fit (the toolkit's overflow) or the value is not a number.
std::optional<int16_t> CInt(double v);
std::optional<int32_t> CLng(double v);
// Floor.
double Int(double v);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). NaN
// gives 0; values past the type's range give its nearest limit.
int64_t RoundHalfEven64(double v);
int32_t RoundHalfEven32(double v);
int16_t RoundHalfEven16(double v);

// The single-precision value of v (nearest, halves to even); nullopt when it
// lies beyond the single range (the toolkit's overflow) or is not a number,
// so no infinity reaches game data.
std::optional<float> CSng(double v);

// Int: the largest integer not above v (Int(-0.5) = -1), limited to int32;
// NaN gives 0.
int32_t IntFloor32(double v);

// Plain decimal text of a value rounded to 15 significant digits: a leading
// zero before the point, no trailing zeros or point, no exponent
// (1.5, 0.07, -0.5, -3, 0).
std::string FormatNumber(double v);

// The plain decimal text of a stored single: the fewest digits that read
// back as the same single, in FormatNumber's form (0.3f gives "0.3", not
// the double's "0.300000011920929").
std::string FormatSingle(float v);

// The "#0.0" format: at least one digit before the point, exactly one after.
std::string FormatOneDecimal(double v);

constexpr int kTwipsPerPixel = 15;

// DragAdjust of a number box: nothing until the pointer is more than 600
// units from where the button went down; from where it left that zone the
// box shows its press-time value plus 1 per 45 units (rounded, halves to
// even), or in a real-valued box plus 1.0 per 450 units as "#0.0".
class DragAdjust {
 public:
  void Press(double x, std::string_view text);
  // The box's new text; empty while the pointer is inside the dead zone.
  std::string Move(double x, bool real);
  bool Dragging() const { return dragging_; }

 private:
  int32_t anchor_ = 0;
  bool dragging_ = false;
  std::string startText_;
};

}  // namespace editor
