#pragma once
// Half-width → full-width code maps for font sheets. Results are CP932 codes
// written as one 16-bit number, lead byte high (0x82A0 is "あ").
#include <cstdint>

namespace fontsheet {

// Half-width katakana and punctuation 161..223 to full-width kana. A zero flag
// asks for katakana, any other value for hiragana. Other codes pass through.
uint16_t ToFullWidthKana(int code, int hiragana);
// Printable ASCII 32..126 to full-width characters. Other codes pass through.
uint16_t ToFullWidthAscii(int code);

}  // namespace fontsheet
