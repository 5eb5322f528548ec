// Text operations on stored Shift-JIS bytes that respect character
// boundaries: a trail byte may look like an ASCII letter, "%" or "\", so
// searches match only at the start of a character and case folding touches
// single-byte letters only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace editor::script {

// Byte length of the character starting at text[i]: 2 for a lead byte and
// a byte that may follow it, else 1 (also for a stray lead byte).
size_t SjisCharLen(std::string_view text, size_t i);

// First occurrence of `needle` at or after byte `from` that starts on a
// character boundary; npos when none. An empty needle is found at `from`.
size_t SjisFind(std::string_view hay, std::string_view needle, size_t from = 0);
inline bool SjisContains(std::string_view hay, std::string_view needle) {
  return SjisFind(hay, needle) != std::string_view::npos;
}

// Every occurrence of `from` replaced by `to`, scanning left to right.
std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Pieces between separators; an empty text gives one empty piece.
std::vector<std::string> SjisSplit(std::string_view text, std::string_view sep);

// ASCII letters of single-byte characters lowered / compared without case.
std::string SjisLower(std::string_view text);
bool SjisEqualsNoCase(std::string_view a, std::string_view b);

// Half-width blanks removed at both ends.
std::string TrimBlanks(std::string_view text);

// The full-width space (U+3000) that separates the fields of a script line.
inline constexpr char kWideSpace[] = "\x81\x40";

}  // namespace editor::script
