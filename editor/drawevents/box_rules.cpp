/*
 * Turns box texts and float values into plain number text, with Val to read and FormatNumber to
 * write.
 */
#include "editor/drawevents/box_rules.h"

#include <cstdio>
#include <cstdlib>

#include "editor/shell/number_rules.h"

namespace editor::drawevents {

std::string NumberText(std::string_view text) { return FormatNumber(Val(text)); }

std::string NonNegativeText(std::string_view text) {
  const double v = Val(text);
  return v < 0 ? std::string("0") : FormatNumber(v);
}

std::string SingleText(float v) {
  char buf[32];
  // Nine significant digits identify any finite float32, so the loop finds a match; 0.1f matches
  // at one digit.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (float(std::strtod(buf, nullptr)) == v) return FormatNumber(std::strtod(buf, nullptr));
  }
  return FormatNumber(double(v));
}

}  // namespace editor::drawevents
