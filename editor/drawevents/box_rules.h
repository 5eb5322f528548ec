// Text rules shared by the drawing-event editors' number boxes.
#pragma once

#include <string>
#include <string_view>

namespace editor::drawevents {

// The box's text replaced by its number (shortest decimal text).
std::string NumberText(std::string_view text);
// "0" when the number is negative, else the number.
std::string NonNegativeText(std::string_view text);
// A float32 value as the shortest decimal text that reads back as the same
// single-precision value (0.1f shows "0.1").
std::string SingleText(float v);

}  // namespace editor::drawevents
