/*
 * Finds the wide form of one character code, using only the arguments and constant tables. The
 * kana path indexes a table of hiragana and derives katakana from it by a fixed offset, so one
 * table serves both scripts. The ASCII path computes digits and letters from the start of their
 * runs and searches a small table for the rest. A code outside a function's range comes back
 * unconverted.
 */
#include "tools/fontsheet/fullwidth.h"

namespace fontsheet {
namespace {

// Hiragana (or shared punctuation) for 161..223; katakana derive from it.
constexpr uint16_t kKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x82F0, 0x829F, 0x82A1,  // 161..168
    0x82A3, 0x82A5, 0x82A7, 0x82E1, 0x82E3, 0x82E5, 0x82C1, 0x815B,  // 169..176
    0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8, 0x82A9, 0x82AB, 0x82AD,  // 177..184
    0x82AF, 0x82B1, 0x82B3, 0x82B5, 0x82B7, 0x82B9, 0x82BB, 0x82BD,  // 185..192
    0x82BF, 0x82C2, 0x82C4, 0x82C6, 0x82C8, 0x82C9, 0x82CA, 0x82CB,  // 193..200
    0x82CC, 0x82CD, 0x82D0, 0x82D3, 0x82D6, 0x82D9, 0x82DC, 0x82DD,  // 201..208
    0x82DE, 0x82DF, 0x82E0, 0x82E2, 0x82E4, 0x82E6, 0x82E7, 0x82E8,  // 209..216
    0x82E9, 0x82EA, 0x82EB, 0x82ED, 0x82F1, 0x814A, 0x814B,          // 217..223
};

// Full-width forms of the ASCII punctuation, in code order (digits and
// letters are computed; 34 is handled on its own).
struct Punct {
  uint8_t ascii;
  uint16_t code;
};
constexpr Punct kPunct[] = {
    {32, 0x8140},  {33, 0x8149},  {35, 0x8194},  {36, 0x8190},  {37, 0x8193},
    {38, 0x8195},  {39, 0x8166},  {40, 0x8169},  {41, 0x816A},  {42, 0x8196},
    {43, 0x817B},  {44, 0x8143},  {45, 0x817C},  {46, 0x8144},  {47, 0x815E},
    {58, 0x8146},  {59, 0x8147},  {60, 0x8183},  {61, 0x8181},  {62, 0x8184},
    {63, 0x8148},  {64, 0x8197},  {91, 0x816D},  {92, 0x818F},  {93, 0x816E},
    {94, 0x814F},  {95, 0x8151},  {96, 0x8165},  {123, 0x816F}, {124, 0x8162},
    {125, 0x8170}, {126, 0x8160},
};

}  // namespace

uint16_t ToFullWidthKana(int code, int hiragana) {
  if (code < 161 || code > 223) return static_cast<uint16_t>(code);
  uint16_t kana = kKana[code - 161];
  // Codes 161..165, 176, 222 and 223 are marks shared by both scripts, so they must skip the
  // shift. Code 177 holds 0x82A0 and becomes 0x8341; code 209 holds 0x82DE, lands on 0x837F and
  // moves on to 0x8380.
  if (hiragana == 0 && code >= 166 && code <= 221 && code != 176) {
    unsigned k = kana + 0xA1u;
    // The katakana row of CP932 has no character at 0x837F.
    if (k >= 0x837F) ++k;
    return static_cast<uint16_t>(k);
  }
  return kana;
}

uint16_t ToFullWidthAscii(int code) {
  if (code >= 48 && code <= 57) return static_cast<uint16_t>(0x824F + (code - 48));
  if (code >= 65 && code <= 90) return static_cast<uint16_t>(0x8260 + (code - 65));
  if (code >= 97 && code <= 122) return static_cast<uint16_t>(0x8281 + (code - 97));
  if (code == 34) return 0x8168;
  for (const Punct& p : kPunct) {
    if (p.ascii == code) return p.code;
  }
  // Only codes outside 32..126 get here, since the ranges and the table cover that span.
  return static_cast<uint16_t>(code);
}

}  // namespace fontsheet
