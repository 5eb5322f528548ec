#pragma once
// Shift-JIS (code page 932) text. Stored text stays Shift-JIS bytes in memory;
// convert only where a person sees it or where the file system needs it.
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// CP932 → UTF-8. A byte or pair that does not convert becomes U+FFFD; a lead
// byte at the very end becomes U+FFFD. Never throws.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 → CP932. A character without a CP932 form, and every byte of broken
// UTF-8, becomes '?'. Never throws.
std::string Utf8ToSjis(std::string_view utf8);
// True for the CP932 lead bytes 0x81..0x9F and 0xE0..0xFC.
bool IsDBCSLeadByte(uint8_t byte);
// True for the bytes that may follow a lead byte: 0x40..0x7E and 0x80..0xFC.
bool IsDBCSTrailByte(uint8_t byte);

}  // namespace host
