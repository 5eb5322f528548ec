/*
 * Turns the int32 arguments of a script line into box text and back, with a type letter choosing
 * the rule each way. Variables travel as names in the text and as list positions in the number, so
 * both directions need a context with the same lists; findListIndex does the name search. When a
 * line's function changes, applyArgType recolours and normalises what a box already holds, so that
 * it suits the new letter before it is encoded.
 */
#include "editor/script/script_codec.h"

#include <algorithm>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "host/core/gcc12_string_warning.h"

namespace editor::script {
namespace {

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

std::string scriptArgToText(int32_t value, std::string_view letterIn, const ScriptArgContext& ctx) {
  const std::string letter = TrimBlanks(letterIn);
  if (letter == "n") return std::string();
  if (letter == "f") return FormatNumber(double(value) * 0.01);
  if (letter == "v") {
    // A slot the list does not hold shows empty; the commit then stores 0.
    if (ctx.varList == nullptr || value < 0 || size_t(value) >= ctx.varList->size())
      return std::string();
    return (*ctx.varList)[size_t(value)];
  }
  return std::to_string(value);
}

int32_t scriptArgFromText(std::string_view text, std::string_view letterIn,
                          const ScriptArgContext& ctx) {
  const std::string letter = TrimBlanks(letterIn);
  if (letter == "n") return 0;
  if (letter == "v") {
    if (ctx.varList == nullptr) return 0;
    const int16_t i = findListIndex(*ctx.varList, text, ctx.valTable);
    return i < 0 ? 0 : i;
  }
  const double v = Val(text);
  // The clamp comes before the scaling so that the product fits an int32: 16777216 * 100 is
  // 1677721600. Text 1.5 is stored as 150.
  if (letter == "f") return RoundHalfEven32(Clamp(v, -kArgLimit, kArgLimit) * 100.0);
  if (letter == "s") return RoundHalfEven32(Clamp(v, 0, kLastScriptLine));
  if (letter == "e") {
    // Out of range gives event 0, not the nearest event: with 10 events, 9 stays 9 and 12 becomes
    // 0. With no events the result is 0.
    if (v < 0 || v > double(ctx.eventCount) - 1) return 0;
    return RoundHalfEven32(v);
  }
  return RoundHalfEven32(Clamp(v, -kArgLimit, kArgLimit));
}

int16_t findListIndex(const std::vector<std::string>& list, std::string_view text,
                      const std::vector<ScriptVariableDef>* valTable) {
  // Keeps the index within int16_t; a wrapped, negative index would read as not found.
  const size_t n = std::min<size_t>(list.size(), 32767);
  for (size_t i = 0; i < n; ++i)
    if (SjisEqualsNoCase(list[i], text)) return int16_t(i);
  // A table position is returned as a list position, so both must be in the same order.
  if (valTable != nullptr) {
    const size_t m = std::min<size_t>(valTable->size(), 32767);
    for (size_t i = 0; i < m; ++i)
      if (SjisEqualsNoCase((*valTable)[i].name, text)) return int16_t(i);
  }
  return -1;
}

ArgBoxStyle ArgStyleOf(std::string_view letter) {
  if (letter == "n") return {true, false, {}};
  if (letter == "i") return {false, true, kArgColorInt};
  if (letter == "f") return {false, true, kArgColorReal};
  if (letter == "s") return {false, true, kArgColorLine};
  if (letter == "e") return {false, true, kArgColorEvent};
  if (letter == "v") return {false, true, kArgColorVar};
  if (letter == "?") return {false, true, kArgColorGrey};
  return {};
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
bool applyArgType(std::string_view letter, ArgBox& box) {
  if (letter == "i" || letter == "s" || letter == "e") {
    box.color = ArgStyleOf(letter).color;
    box.text = FormatNumber(Val(box.text));
    return true;
  }
  if (letter == "f") {
    box.color = kArgColorReal;
    box.text = FormatNumber(Val(box.text));
    if (box.text == "0") box.text = "0.0";
    return true;
  }
  if (letter == "v") {
    box.color = kArgColorVar;
    // A zero left over from a number box is no variable name.
    if (box.text == "0" || box.text == "0.0") box.text.clear();
    return true;
  }
  if (letter == "?") {
    box.color = kArgColorGrey;
    if (box.text.empty()) box.text = "0";
    return true;
  }
  return false;
}
VELK_GCC12_STRING_WARNING_ON

std::string FunctionHelpText(const ScriptFunctionDef& row) {
  static const char* const kMarks[4] = {"　①", "　②", "　③", "　④"};
  std::string out = Sjis("【") + row.title + Sjis("】");
  // The mark follows the argument's position, so descriptions for the first and third alone show ①
  // and ③.
  for (int k = 0; k < 4; ++k)
    if (!row.argText[size_t(k)].empty()) out += Sjis(kMarks[k]) + row.argText[size_t(k)];
  return out;
}

}  // namespace editor::script
