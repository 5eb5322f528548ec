#include <gtest/gtest.h>

#include <cmath>

#include "editor/script/number_rules.h"

namespace {

TEST(NumberRules, LeadingNumberOfText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12abc", 12},   {"abc", 0},      {"", 0},        {" 1 2 ", 12},   {"-0.25", -0.25},
      {"+3", 3},       {"1.5.5", 1.5},  {".5", 0.5},    {"-.5", -0.5},   {"1E3", 1000},
      {"1D2", 100},    {"2e-1x", 0.2},  {"1E", 1},      {"1E+", 1},      {"-", 0},
      {"- 7", -7},     {"3.", 3},       {"1e999", 1.7976931348623157e308},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(editor::ValOf(c.text), c.value) << c.text;
}

TEST(NumberRules, WholeTextIsNumber) {
  EXPECT_TRUE(editor::IsNumericText(" 3.7 "));
  EXPECT_TRUE(editor::IsNumericText("-0.5"));
  EXPECT_FALSE(editor::IsNumericText(""));
  EXPECT_FALSE(editor::IsNumericText("3a"));
  EXPECT_FALSE(editor::IsNumericText("\x81\xA0" "0)"));
  EXPECT_FALSE(editor::IsNumericText("1 2"));
}

TEST(NumberRules, RoundingHalvesToEven) {
  struct Case {
    double v;
    int32_t r;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.125 * 100, 12}, {0.375 * 100, 38},
               {1.4999, 1}, {-0.5, 0}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(editor::RoundHalfEven32(c.v), c.r) << c.v;
  EXPECT_EQ(editor::RoundHalfEven16(40000), 32767);
  EXPECT_EQ(editor::IntFloor32(-0.5), -1);
  EXPECT_EQ(editor::IntFloor32(3.9), 3);
}

TEST(NumberRules, PlainDecimalText) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5, "1.5"},     {0.07, "0.07"},       {-0.5, "-0.5"}, {-3, "-3"},
               {0, "0"},         {-0.0, "0"},          {12 * 0.01, "0.12"},
               {1e20, "100000000000000000000"},        {1.23e-7, "0.000000123"},
               {0.1 + 0.2, "0.3"}, {16777216, "16777216"}, {1.0, "1"}};
  for (const auto& c : cases) EXPECT_EQ(editor::FormatNumber(c.v), c.text) << c.v;
  EXPECT_EQ(editor::FormatOneDecimal(1.25 + 0.01), "1.3");
  EXPECT_EQ(editor::FormatOneDecimal(0), "0.0");
  EXPECT_EQ(editor::FormatOneDecimal(-0.01), "0.0");
}

}  // namespace
