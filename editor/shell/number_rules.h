// Number rules of the forms toolkit the editor's Parts rely on: Val (the
// leading number of a text), CInt/CLng (banker's rounding), Int (floor)
// and twips.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace editor {

// The numeric value of the leading number of the text: blanks, tabs and
// line feeds are skipped everywhere, a sign, digits, one decimal point and
// an exponent (E or D) are taken; "&H" and "&O" read hexadecimal and octal
// (16-bit when they fit, else 32-bit, as signed values). 0 when there is
// no number.
double Val(std::string_view text);

// Round half to even, then to the type; nullopt when the result does not
// fit (the toolkit's overflow) or the value is not a number.
std::optional<int16_t> CInt(double v);
std::optional<int32_t> CLng(double v);
// Floor.
double Int(double v);

constexpr int kTwipsPerPixel = 15;

}  // namespace editor
