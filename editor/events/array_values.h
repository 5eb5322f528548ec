// The array data editor's values: their text form, the clipboard form and
// the reading of pasted text.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "editor/shell/editor_state.h"

namespace editor::events {

using ArrayValues = std::array<float, 256>;

// Up to seven significant digits, exponent form for very large or very
// small values, no point for whole numbers ("1.5", "3", "1.234568E+07").
std::string SingleText(float v);
// Every value's text followed by CR LF.
std::string ArrayClipboardText(const ArrayValues& values);
// Parts split at CR LF give values 0, 1, ... (leading number, 0 without
// one); values after the last part keep theirs, and so does a value whose
// part holds a number beyond the single range.
void PasteArrayText(std::string_view text, ArrayValues& values);

ArrayValues ArrayFromBlock(const EventDataBlock& block);
EventDataBlock ArrayToBlock(const ArrayValues& values);

}  // namespace editor::events
