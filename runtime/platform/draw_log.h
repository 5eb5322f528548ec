// Log pieces of the kaDraw screen, written in UTF-8 source text and stored in
// "REPORT.TXT" as Shift-JIS.
#pragma once

#include <string>

namespace kaDraw::detail {

// The Shift-JIS form of a UTF-8 literal, converted once per literal.
const std::string& Sjis(const char* utf8Literal);

// Appends one piece to the report log. `utf8Format` is always one of our own
// literals; %s arguments are Shift-JIS bytes and pass through unchanged.
void Log(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));

// kaDraw::Error with a UTF-8 message literal (optionally followed by a
// Shift-JIS tail such as a file name).
int Fail(const char* func, const char* utf8Message, int32_t result, const std::string& tailSjis = {});

}  // namespace kaDraw::detail
