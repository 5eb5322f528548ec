#pragma once
// Warning boxes of the runtime: Shift-JIS text, the engine banner as caption.

#include <string>
#include <string_view>

// Converts a UTF-8 literal of our own to Shift-JIS.
std::string Sjis(std::string_view utf8);
// Shows a warning box with Shift-JIS text.
void WarnBoxSjis(std::string_view textSjis);
// Shows a warning box with text written as UTF-8 in the source.
void WarnBox(std::string_view utf8);
