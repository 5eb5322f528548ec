/*
 * Checks the rules for turning text into numbers, rounding them, writing them as text and changing
 * them by dragging. CInt, CLng and CSng refuse a value that does not fit by returning nullopt,
 * whereas the RoundHalfEven functions clamp it to the nearest limit. The formatters write plain
 * decimals without an exponent, and Val has to read FormatSingle's text back as the same single.
 * DragAdjust joins both directions: it takes a number as text and returns the changed number as
 * text.
 */
#include "editor/shell/number_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include <cmath>
#include <optional>

namespace {

using namespace editor;

// Val stops at the first character that cannot continue the number and gives 0 if there is none.
// Spaces, tabs and line feeds are skipped even between digits, but a carriage return ends the
// number. Four hex digits are read as a signed 16-bit value, so &HFFFF is -1 while &H10000 is
// 65536. Decimal overflow clamps to the largest double.
TEST(NumberRules, ValTakesTheLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"7185", 7185},  {"  12abc", 12},  {"abc", 0},      {"", 0},         {"1 2 3", 123},  {"-4.5e1x", -45},
      {"3.25.5", 3.25}, {"&H10", 16},    {"&HFFFF", -1},  {"&o17", 15},    {"+.5", 0.5},    {"1e", 1},
      {"12abc", 12},   {" 1 2 ", 12},    {"-0.25", -0.25}, {"+3", 3},      {"1.5.5", 1.5},  {".5", 0.5},
      {"-.5", -0.5},   {"1E3", 1000},    {"1D2", 100},    {"2e-1x", 0.2},  {"1E+", 1},      {"-", 0},
      {"- 7", -7},     {"3.", 3},        {"1\t2\n3", 123}, {"1\r2", 1},    {"&H", 0},       {"&H10000", 65536},
      {"&HFFFFFFFF", -1}, {"&H100000000", 0}, {"&O8", 0},
      {"1e999", 1.7976931348623157e308}, {"-1e999", -1.7976931348623157e308},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST(NumberRules, WholeTextIsNumber) {
  EXPECT_TRUE(IsNumericText(" 3.7 "));
  EXPECT_TRUE(IsNumericText("-0.5"));
  EXPECT_FALSE(IsNumericText(""));
  EXPECT_FALSE(IsNumericText("3a"));
  // The literal is split because a hex escape takes in every hex digit after it and would swallow
  // the 0.
  EXPECT_FALSE(IsNumericText("\x81\xA0" "0)"));
  EXPECT_FALSE(IsNumericText("1 2"));
}

// The range check follows the rounding: 32767.4 becomes 32767 and fits, 32767.5 would become 32768
// and is refused, and -32768.5 goes to the even -32768.
TEST(NumberRules, CIntRoundsHalfToEvenAndRefusesOverflow) {
  const struct {
    double v;
    std::optional<int16_t> r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2.51, 3}, {32767.4, 32767},
               {32767.5, std::nullopt}, {-32768.5, -32768}, {NAN, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(CInt(c.v), c.r) << c.v;
  EXPECT_EQ(CLng(2147483648.0), std::nullopt);
  EXPECT_EQ(Int(-1.5), -2);
}

TEST(NumberRules, SaturatingRoundingHalvesToEven) {
  struct Case {
    double v;
    int32_t r;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.125 * 100, 12}, {0.375 * 100, 38},
               {1.4999, 1}, {-0.5, 0}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {NAN, 0}};
  // 0.125 * 100 and 0.375 * 100 are exactly 12.5 and 37.5, so they are true ties and go to 12 and
  // 38. NaN gives 0.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven32(c.v), c.r) << c.v;
  EXPECT_EQ(RoundHalfEven16(40000), 32767);
  EXPECT_EQ(IntFloor32(-0.5), -1);
  EXPECT_EQ(IntFloor32(3.9), 3);
}

TEST(NumberRules, PlainDecimalText) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5, "1.5"},     {0.07, "0.07"},       {-0.5, "-0.5"}, {-3, "-3"},
               {0, "0"},         {-0.0, "0"},          {12 * 0.01, "0.12"},
               {1e20, "100000000000000000000"},        {1.23e-7, "0.000000123"},
               {0.1 + 0.2, "0.3"}, {16777216, "16777216"}, {1.0, "1"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v), c.text) << c.v;
  EXPECT_EQ(FormatOneDecimal(1.25 + 0.01), "1.3");
  EXPECT_EQ(FormatOneDecimal(0), "0.0");
  // A value that rounds to zero must not keep its minus sign.
  EXPECT_EQ(FormatOneDecimal(-0.01), "0.0");
}

TEST(NumberRules, SinglesShowTheirShortestDecimalAndOverflowIsRefused) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0.3f, "0.3"}, {-0.0f, "0"}, {0.1f, "0.1"}, {1e20f, "100000000000000000000"},
               {1.0e-7f, "0.0000001"}, {16777217.0f, "16777216"}, {-2.5f, "-2.5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSingle(c.v), c.text) << c.v;
    // The -0.0f case passes although its text is "0", since the two zeros compare equal.
    EXPECT_EQ(float(Val(FormatSingle(c.v))), c.v) << "reads back as the same single";
  }
  EXPECT_EQ(CSng(3.4e38), 3.4e38f);
  EXPECT_EQ(CSng(3.4028235e38), FLT_MAX);  // rounds down to the largest single
  for (double out : {1e39, -1e39, 3.4028236e38, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(CSng(out), std::nullopt) << out;
}

TEST(NumberRules, DragAdjustWaitsPastTheDeadZoneThenStepsFromWhereItLeftIt) {
  DragAdjust d;
  d.Press(1000, "10");
  EXPECT_EQ(d.Move(1600, false), "");  // exactly 600 away is still inside
  EXPECT_FALSE(d.Dragging());
  EXPECT_EQ(d.Move(1601, false), "10");  // the anchor moves here: no jump
  EXPECT_TRUE(d.Dragging());
  // Without the flag, 45 units make a step of 1, counted from the anchor at 1601 and the pressed
  // number, not from the last move: 22.5 / 45 adds 0.5.
  EXPECT_EQ(d.Move(1601 + 22.5, false), "10");  // 10.5: halves go to the even neighbour
  EXPECT_EQ(d.Move(1601 + 67.5, false), "12");  // 11.5
  EXPECT_EQ(d.Move(1601 - 45 * 3, false), "7");

  d.Press(0, "1.5");  // a new press starts a new drag
  EXPECT_FALSE(d.Dragging());
  EXPECT_EQ(d.Move(-601, true), "1.5");
  // With the flag, 45 units make a step of 0.1, so 450 adds 1.0 to 1.5.
  EXPECT_EQ(d.Move(-601 + 450, true), "2.5");
  EXPECT_EQ(d.Move(-601 - 900, true), "-0.5");

  d.Press(0, "abc");  // a text without a number starts from 0
  EXPECT_EQ(d.Move(700, false), "0");
  EXPECT_EQ(d.Move(700 + 90, false), "2");
}

}  // namespace
