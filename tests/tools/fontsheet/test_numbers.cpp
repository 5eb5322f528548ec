/*
 * Pins down how typed text becomes a number, how a number becomes text again and how it is rounded
 * to an int, with tables of inputs and wanted results.
 */
#include "tools/fontsheet/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace fontsheet {
namespace {

TEST(NumericValue, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"255", 255},       {"12abc", 12},     {"", 0},          {"abc", 0},
      {"  -3", -3},       {"+7", 7},         {"1 2\t3", 123},  {"\n4", 4},
      {"1.5", 1.5},       {"2.5.6", 2.5},    {".5", 0.5},      {"-.25x", -0.25},
      {"1e3", 1000},      {"1D2", 100},      {"2E-1", 0.2},    {"3e", 3},
      {"3e+", 3},         {"- 5", -5},       {"-", 0},         {".", 0},
      {"&HFF", 255},      {"&hff", 255},     {"&HFFFF", -1},   {"&H10000", 65536},
      {"&O17", 15},       {"&o8", 0},        {"&X1", 0},       {"&", 0},
      {"1,000", 1},       {"\xef\xbc\x91", 0},  // a full-width digit is no number
  };
  // Blanks are skipped even between digits, so "1 2\t3" is 123, and reading stops at the first
  // character that does not fit. Hexadecimal up to four digits is a signed 16-bit value: &HFFFF is
  // -1, &H10000 is 65536.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NumericValue(QString::fromUtf8(c.text)), c.want) << c.text;
  }
}

TEST(NumericValue, HugeExponentsStayFinite) {
  // Too large an exponent ends at the largest finite double, not at infinity.
  EXPECT_EQ(NumericValue(QStringLiteral("1e999999999999999")), DBL_MAX);
  EXPECT_EQ(NumericValue(QStringLiteral("-1e400")), -DBL_MAX);
  EXPECT_EQ(NumericValue(QStringLiteral("1e-400")), 0);
}

TEST(DecimalForm, ShortestTextWithFifteenDigits) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {255, "255"},   {1.5, "1.5"},   {-3, "-3"},          {0, "0"},
      {-0.0, "0"},    {0.5, "0.5"},   {1e20, "1E+20"},     {1e-5, "1E-05"},
      {0.1 + 0.2, "0.3"},             {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
  };
  // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as 0.3. 1e15 needs a sixteenth digit and
  // switches to the exponent form.
  for (const Case& c : cases) EXPECT_EQ(DecimalForm(c.value), QString::fromLatin1(c.want)) << c.value;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int want;
  } cases[] = {
      {1.5, 2},  {2.5, 2},  {3.5, 4},          {-2.5, -2},       {2.4999, 2},
      {0.5, 0},  {-0.5, 0}, {NAN, 0},          {1e300, INT_MAX}, {-1e300, INT_MIN},
  };
  // NaN gives 0, and values beyond the int range stop at its ends.
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace fontsheet
