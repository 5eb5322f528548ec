// The code lists stored in character blocks (draw methods, action methods)
// and the mapping between state options and event status codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor::drawevents {

// Names in code order, Shift-JIS.
const std::vector<std::string>& CharDrawMethodNames();  // 49
const std::vector<std::string>& MapDrawMethodNames();   // 10
const std::vector<std::string>& ActionMethodNames();    // 7 list entries

// Character draw methods that need no picture.
constexpr int32_t kDrawDebugNoPicture = 37, kDrawNothing = 40;

// List position <-> EventAction code (positions 4..6 stand for 6, 8, 10).
int32_t ActionIndexToCode(int32_t position);
int32_t ActionCodeToIndex(int32_t code);

// State option index (0 DEAD, 1 DATA, 2 SLEEP, 3 ACTIVE) <-> EventStatus.
constexpr int kOptionActive = 3;
int32_t StatusOfOption(int option);
// The option a stored status selects; -1 for a code that selects none.
int OptionOfStatus(int32_t status);

}  // namespace editor::drawevents
