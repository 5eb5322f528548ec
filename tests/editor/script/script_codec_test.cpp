/*
 * Checks how an argument's text becomes the stored 32-bit number and how it is shown again, with
 * the type letter choosing the rule. Tables of cases run the letters through limits, rounding and
 * name lookup; the other tests cover the list search, the rewriting of a box when a type is
 * applied, and the help line. Names resolve through the list and table that Ctx hands over, so the
 * expected numbers depend on the fixture's rows.
 */
#include "editor/script/script_codec.h"

#include "script_fixture.h"

namespace edscript {
namespace {

class ScriptCodec : public ScriptFixture {
 protected:
  editor::script::ScriptArgContext Ctx() {
    // The context carries a pointer to this list, so it is a member and outlives the call.
    vars = {"", "i0", "HP", "g1"};  // i0's alias... slot 2 shows "HP"
    return {&vars, &St().gValTable, 100};
  }
  std::vector<std::string> vars;
};

TEST_F(ScriptCodec, TextToStoredValue) {
  const auto ctx = Ctx();
  // The limit comes before the scaling: "20000000" as "f" is cut to 16777216 and then stored times
  // 100. Halves go to the even neighbour, so 0.125 becomes 12.5 and then 12, while 7.5 becomes 8.
  // An "s" is held to 0 through 49, but an "e" outside the 100 events becomes 0.
  struct Case {
    const char* text;
    const char* letter;
    int32_t stored;
  } cases[] = {
      {"1.5", "f", 150},           {"-0.25", "f", -25},       {"0.125", "f", 12},
      {"20000000", "f", 1677721600}, {"20000000", "i", 16777216}, {"-20000000", "i", -16777216},
      {"2.5", "i", 2},             {"12abc", "i", 12},        {"abc", "i", 0},
      {"60", "s", 49},             {"-3", "s", 0},            {"2.5", "s", 2},
      {"100", "e", 0},             {"99", "e", 99},           {"-1", "e", 0},
      {"98.5", "e", 98},           {"HP", "v", 2},            {"cretval", "v", 2},
      {"hp", "v", 2},              {"nothing", "v", 0},       {"", "v", 0},
      {"7", "n", 0},               {"7.5", "x", 8},           {"3", " f ", 300},
      {"3", "F", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(editor::script::scriptArgFromText(c.text, c.letter, ctx), c.stored) << c.text << " " << c.letter;
}

TEST_F(ScriptCodec, StoredValueToText) {
  const auto ctx = Ctx();
  struct Case {
    int32_t v;
    const char* letter;
    const char* text;
  } cases[] = {{150, "f", "1.5"}, {12, "f", "0.12"}, {-25, "f", "-0.25"}, {7, "f", "0.07"},
               {0, "f", "0"},     {-3, "i", "-3"},   {2, "v", "HP"},      {99, "v", ""},
               {-1, "v", ""},     {5, "n", ""},      {5, "s", "5"},       {5, "zz", "5"}};
  for (const auto& c : cases)
    EXPECT_EQ(editor::script::scriptArgToText(c.v, c.letter, ctx), c.text) << c.v << " " << c.letter;
}

TEST_F(ScriptCodec, ListLookupIgnoresAsciiCaseOnly) {
  const std::vector<std::string> list = {"", "Move", "move", S("ａ")};
  // Two entries match here, and the first one wins.
  EXPECT_EQ(editor::script::findListIndex(list, "MOVE"), 1);
  EXPECT_EQ(editor::script::findListIndex(list, "nope"), -1);
  EXPECT_EQ(editor::script::findListIndex(list, ""), 0);
  // Full-width letters are not folded, and a trail byte is no letter.
  EXPECT_EQ(editor::script::findListIndex(list, S("Ａ")), -1);
  EXPECT_EQ(editor::script::findListIndex({"\x82\x61"}, "\x82\x81"), -1);
}

TEST_F(ScriptCodec, BoxTypesNormaliseText) {
  struct Case {
    const char* letter;
    const char* before;
    const char* after;
    bool changed;
  } cases[] = {{"i", "", "0", true},     {"i", "12ab", "12", true}, {"s", "3.50", "3.5", true},
               {"f", "0", "0.0", true},  {"f", "abc", "0.0", true}, {"f", "1.50", "1.5", true},
               {"v", "0", "", true},     {"v", "0.0", "", true},    {"v", "i0", "i0", true},
               {"?", "", "0", true},     {"?", "x", "x", true},     {"n", "5", "5", false},
               {"q", "5", "5", false}};
  for (const auto& c : cases) {
    editor::script::ArgBox box{c.before};
    // True means the letter has a rule, not that the text differs: "i0" under "v" stays the same
    // and still gives true.
    EXPECT_EQ(editor::script::applyArgType(c.letter, box), c.changed) << c.letter;
    EXPECT_EQ(box.text, c.after) << c.letter << " " << c.before;
  }
  editor::script::ArgBox box{"1"};
  editor::script::applyArgType("e", box);
  EXPECT_EQ(box.color, editor::script::kArgColorEvent);
}

TEST_F(ScriptCodec, HelpTextListsDescribedArguments) {
  // The circled number is the argument's position, so the undescribed second argument leaves a
  // gap.
  EXPECT_EQ(U(editor::script::FunctionHelpText(St().gFuncTable[1])), "【t_jump】　①A1　③A3");
  EXPECT_EQ(U(editor::script::FunctionHelpText(St().gFuncTable[0])), "【】");
}

}  // namespace
}  // namespace edscript
