// The script line's argument codec: how the text of an argument box becomes
// the stored int32 of a ScriptDataBlock and back, by the type letter the
// command's row gives for that argument position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"

namespace editor::script {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kArgColorInt{0, 0, 208};
inline constexpr Rgb kArgColorReal{0, 160, 160};
inline constexpr Rgb kArgColorLine{255, 99, 71};
inline constexpr Rgb kArgColorEvent{224, 144, 0};
inline constexpr Rgb kArgColorVar{0, 192, 0};
inline constexpr Rgb kArgColorGrey{160, 160, 160};
inline constexpr Rgb kFuncColorKnown{0, 0, 0};
inline constexpr Rgb kFuncColorUnknown{255, 0, 0};

// The stored clamps.
inline constexpr int32_t kArgLimit = 16777216;
inline constexpr int32_t kLastScriptLine = 49;

// What the codec needs of the window: the variable list as shown (aliases
// included), the variable table and the event count.
struct ScriptArgContext {
  const std::vector<std::string>* varList = nullptr;
  const std::vector<ScriptVariableDef>* valTable = nullptr;
  int32_t eventCount = 0;
};

// Stored value to box text; an unknown letter shows as "i".
std::string scriptArgToText(int32_t value, std::string_view letter, const ScriptArgContext& ctx);
// Box text to stored value, with the type's clamps.
int32_t scriptArgFromText(std::string_view text, std::string_view letter,
                          const ScriptArgContext& ctx);

// Index of the first list entry equal to the text ignoring case, -1 when
// none. With a variable table the search goes on over the variables' own
// names, so a variable's name finds its slot even when the list shows an
// alias.
int16_t findListIndex(const std::vector<std::string>& list, std::string_view text,
                      const std::vector<ScriptVariableDef>* valTable = nullptr);

// Style of an argument box for a letter as stored (not trimmed).
struct ArgBoxStyle {
  bool hidden = false;   // "n"
  bool hasColor = false; // false: colour unchanged
  Rgb color;
};
ArgBoxStyle ArgStyleOf(std::string_view letter);

// applyArgType: the box's colour and normalised text for a letter ("?" for
// the arguments of a line naming no function). Returns false when the
// letter changes nothing.
struct ArgBox {
  std::string text;
  Rgb color = kArgColorInt;
  bool shown = true;
};
bool applyArgType(std::string_view letter, ArgBox& box);

// The help box text: "【" title "】" and the non-empty descriptions
// after "　①" .. "　④" (Shift-JIS).
std::string FunctionHelpText(const ScriptFunctionDef& row);

}  // namespace editor::script
