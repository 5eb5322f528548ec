// Comparison and flow commands, run through the interpreter.
#include <cmath>
#include <limits>

#include "tests/runtime/script/commands_scene.h"

namespace cmdtest {
namespace {

constexpr int32_t kInitJump = 1, kIfVar = 4, kJump = 5, kEnd = 8, kAdd = 14, kLoop = 16;
constexpr int32_t kIfNe = 39, kIfEq = 40, kIfGt = 41, kIfLt = 42, kIfGe = 43, kIfLe = 44;
constexpr int32_t kIfActive = 72, kIfRange = 126, kIfBit = 290, kIfNbit = 291;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Flow = CommandScene;

struct CompareCase {
  const char* what;
  int32_t cmd;
  float left;       // f0
  float right;      // f1, used when useVar
  bool useVar;
  int32_t literal;  // a3 in hundredths
  int32_t answer;
};

// The left value picks the comparison: within (-4096, 4096) hundredths truncated as int32,
// otherwise 32-bit floats; if_gt and if_lt always compare floats.
TEST_F(Flow, ComparisonsAnswerInRetVal) {
  const float r029 = static_cast<float>(29 * 0.01);
  const CompareCase cases[] = {
      {"1.5 == literal 150", kIfEq, 1.5f, 0, false, 150, 1},
      {"1.5 != literal 150", kIfNe, 1.5f, 0, false, 150, 0},
      {"0.29 from a literal is 28 hundredths, not 29", kIfEq, r029, 0, false, 29, 0},
      {"0.29 against a variable set the same way", kIfEq, r029, r029, true, 0, 1},
      {"28 >= 29 in hundredths", kIfGe, r029, 0, false, 29, 0},
      {"28 <= 29 in hundredths", kIfLe, r029, 0, false, 29, 1},
      {"if_gt compares floats: 0.29f is not above 0.29f", kIfGt, r029, 0, false, 29, 0},
      {"if_lt compares floats", kIfLt, 1.0f, 0, false, 101, 1},
      {"4095.5 compares in hundredths", kIfGe, 4095.5f, 4095.504f, true, 0, 1},
      {"4096 compares as floats", kIfGe, 4096.0f, 4096.004f, true, 0, 0},
      {"-4096 compares as floats", kIfLe, -4096.004f, -4096.0f, true, 0, 1},
      {"a small left value takes a large right one to hundredths", kIfLe, 3.0f, 10000.0f, true, 0, 1},
      {"a right value past int32 in hundredths truncates to INT_MIN", kIfLe, 1.0f, 3e38f, true, 0, 0},
      {"NaN != anything", kIfNe, kNaN, 1.0f, true, 0, 1},
      {"NaN == is false", kIfEq, kNaN, kNaN, true, 0, 0},
      {"NaN >= is false", kIfGe, kNaN, 0, false, 0, 0},
      {"NaN <= is false", kIfLe, kNaN, 0, false, 0, 0},
      {"NaN > is false", kIfGt, kNaN, 0, false, 0, 0},
      {"NaN < is false", kIfLt, 0.0f, kNaN, true, 0, 0},
      {"huge values compare as floats", kIfGt, 1e30f, 1e29f, true, 0, 1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetVar(F(0), c.left);
    SetVar(F(1), c.right);
    SetVar(kRetVal, 7);
    RunLine({c.cmd, F(0), c.useVar ? F(1) : 0, c.literal, 0});
    EXPECT_EQ(RetVal(), c.answer);
    EXPECT_EQ(QuitFlag, 0);
  }
}

struct BitCase {
  int32_t cmd;
  float value;     // f0
  int32_t maskVar; // 0 or f1's slot
  float maskInVar;
  int32_t literal;
  int32_t answer;
};

TEST_F(Flow, BitTestsTruncateAndMask) {
  const BitCase cases[] = {
      {kIfBit, 6.0f, 0, 0, 4, 1},
      {kIfNbit, 6.0f, 0, 0, 4, 0},
      {kIfBit, 6.9f, 0, 0, 1, 0},         // truncated to 6
      {kIfBit, 6.0f, F(1), 1.9f, 4, 0},   // the mask variable (1) wins over a3
      {kIfNbit, 6.0f, F(1), 2.0f, 0, 0},
      {kIfBit, -1.0f, 0, 0, INT32_MIN, 1},
      {kIfBit, kNaN, 0, 0, INT32_MIN, 1},  // NaN truncates to INT_MIN
      {kIfNbit, 0.0f, 0, 0, -1, 1},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " value " << c.value << " mask " << c.literal);
    SetVar(F(0), c.value);
    SetVar(F(1), c.maskInVar);
    RunLine({c.cmd, F(0), c.maskVar, c.literal, 0});
    EXPECT_EQ(RetVal(), c.answer);
  }
}

// A test with a jump target jumps when it holds and otherwise runs the next line; either way
// cRetVal keeps its value.
TEST_F(Flow, TestsWithATargetJumpAndLeaveRetVal) {
  struct Case {
    Line test;
    bool jumps;
  };
  SetVar(F(0), 2.0f);
  const Case cases[] = {
      {{kIfEq, F(0), 0, 200, 12}, true},
      {{kIfGt, F(0), 0, 500, 12}, false},
      {{kIfLe, F(0), 0, 100, 12}, false},
      {{kIfBit, F(0), 0, 2, 12}, true},
      {{kIfNbit, F(0), 0, 2, 12}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.test.cmd);
    Script({c.test});
    MarkLines(1);
    ClearMarks();
    SetVar(kRetVal, 7);
    Run();
    EXPECT_EQ(RetVal(), 7);
    EXPECT_EQ(Ran(1), !c.jumps);
    EXPECT_EQ(Ran(11), !c.jumps);
    EXPECT_TRUE(Ran(12));
  }
}

TEST_F(Flow, EndStopsTheRunAfterItsLine) {
  Script({});
  MarkLines(0);
  PutLine(10, {kEnd});
  Run();
  EXPECT_TRUE(Ran(9));
  EXPECT_FALSE(Ran(11));
  EXPECT_FALSE(Ran(49));
}

TEST_F(Flow, JumpTakesTheLiteralOrTheTruncatedVariable) {
  SetVar(F(0), 7.9f);
  Script({{kJump, 30, F(0)}});
  MarkLines(1);
  Run();
  EXPECT_FALSE(Ran(6));
  EXPECT_TRUE(Ran(7));

  ClearMarks();
  Script({{kJump, 30, 0}});
  MarkLines(1);
  Run();
  EXPECT_FALSE(Ran(29));
  EXPECT_TRUE(Ran(30));
}

TEST_F(Flow, JumpToANonsenseLineEndsSafely) {
  for (float target : {kNaN, -5.0f, 3e9f, 1000.0f}) {
    SCOPED_TRACE(target);
    ClearMarks();
    SetVar(F(0), target);
    Script({{kJump, 0, F(0)}});
    MarkLines(1);
    Run();
    EXPECT_FALSE(Ran(1));
  }
}

TEST_F(Flow, IfVarComparesTheRealWithZero) {
  struct Case {
    float value;
    int32_t onTrue, onFalse;
    int32_t expectLine;  // first marked line that runs
  };
  const Case cases[] = {
      {0.5f, 20, 30, 20},
      {-0.5f, 20, 30, 20},
      {kNaN, 20, 30, 20},
      {0.0f, 20, 30, 30},
      {0.0f, 20, 0, 1},  // no target when false: the next line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ClearMarks();
    SetVar(F(0), c.value);
    Script({{kIfVar, F(0), c.onTrue, c.onFalse}});
    MarkLines(1);
    Run();
    EXPECT_TRUE(Ran(c.expectLine));
    if (c.expectLine > 1) {
      EXPECT_FALSE(Ran(c.expectLine - 1));
    }
  }
}

// The required targets of if_var, loop, if_active and if_range send a run to line 0.
TEST_F(Flow, RequiredTargetZeroRunsFromLineZero) {
  // b0 counts passes through line 0; b1 starts at 2 and counts down, so the second pass
  // no longer jumps.
  SetVar(B(1), 2);
  Script({{kAdd, B(0), 0, 100}, {kAdd, B(1), 0, -100}, {kIfVar, B(1), 0, 0}, {kEnd}});
  Run();
  EXPECT_EQ(Var(B(0)), 2.0f);

  SetVar(B(0), 0);
  SetVar(B(1), 0);
  // A counted loop back to line 0: b1 counts 0..5, the body runs six times.
  Script({{kAdd, B(0), 0, 100}, {kLoop, B(1), 5, 0, 0}, {kEnd}});
  Run();
  EXPECT_EQ(Var(B(1)), 5.0f);
  EXPECT_EQ(Var(B(0)), 6.0f);

  SetVar(B(0), 0);
  SetVar(B(1), 2);
  Script({{kAdd, B(0), 0, 100}, {kAdd, B(1), 0, -100}, {kIfRange, B(1), 1, 5, 0}, {kEnd}});
  Run();
  EXPECT_EQ(Var(B(0)), 2.0f);
}

TEST_F(Flow, LoopCountsThroughTheVariable) {
  SetVar(F(0), 2.7f);
  Script({{kLoop, F(0), 3, 20, 30}});
  MarkLines(1);
  Run();
  EXPECT_EQ(Var(F(0)), 3.0f);
  EXPECT_TRUE(Ran(20));
  EXPECT_FALSE(Ran(19));

  ClearMarks();
  Run();  // 3 against 3: done
  EXPECT_EQ(Var(F(0)), 3.0f);
  EXPECT_FALSE(Ran(20));
  EXPECT_TRUE(Ran(30));

  ClearMarks();
  Script({{kLoop, F(0), 3, 20, 0}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(1));

  // A counter that truncates to INT_MIN is below any limit; a limit of INT_MIN is never reached.
  SetVar(F(0), kNaN);
  Script({{kLoop, F(0), INT32_MIN, 20, 30}});
  MarkLines(1);
  ClearMarks();
  Run();
  EXPECT_TRUE(Ran(30));
  EXPECT_FALSE(Ran(20));
  EXPECT_TRUE(std::isnan(Var(F(0))));
}

TEST_F(Flow, IfActiveTestsTheNamedOrOwnEvent) {
  ev::SetStatus(7, ev::kSleep);
  struct Case {
    const char* what;
    int32_t id, idVar;
    float varValue;
    bool active;
  };
  const Case cases[] = {
      {"own event by 0", 0, 0, 0, true},
      {"own event by a variable holding 0", 7, F(0), 0.0f, true},
      {"a sleeping event", 7, 0, 0, false},
      {"a sleeping event by variable", 0, F(0), 7.6f, false},
      {"an active event", 8, 0, 0, true},
      {"an ID past the scene", 999, 0, 0, false},
      {"a negative ID", -3, 0, 0, false},
      {"NaN from a variable", 0, F(0), kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearMarks();
    SetVar(F(0), c.varValue);
    Script({{kIfActive, 20, 30, c.id, c.idVar}});
    MarkLines(1);
    Run();
    EXPECT_EQ(Ran(20) && !Ran(19), c.active);
    EXPECT_EQ(Ran(30) && !Ran(29), !c.active);
  }
  // Not active and no second target: the next line.
  ClearMarks();
  Script({{kIfActive, 20, 0, 7}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(1));
}

TEST_F(Flow, IfRangeIncludesTheLowerBoundOnly) {
  struct Case {
    float value;
    bool jumps;
  };
  for (const Case& c : {Case{-0.5f, true}, Case{0.0f, true}, Case{9.99f, true}, Case{10.0f, false},
                        Case{-1.0f, false}, Case{kNaN, false}}) {
    SCOPED_TRACE(c.value);
    ClearMarks();
    SetVar(F(0), c.value);
    Script({{kIfRange, F(0), 0, 10, 20}});
    MarkLines(1);
    Run();
    EXPECT_EQ(Ran(1), !c.jumps);
    EXPECT_TRUE(Ran(20));
  }
}

TEST_F(Flow, InitJumpBranchesOnTheFirstRun) {
  Script({{kInitJump, 10, 20}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(10));
  EXPECT_FALSE(Ran(9));
  EXPECT_EQ(Var(kNowFlg), 1.0f);

  ClearMarks();
  Run();
  EXPECT_FALSE(Ran(10));
  EXPECT_TRUE(Ran(20));
  EXPECT_FALSE(Ran(19));

  // The flag is set on the first run even without a first target.
  SetVar(kNowFlg, 0);
  ClearMarks();
  Script({{kInitJump, 0, 20}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(1));
  EXPECT_EQ(Var(kNowFlg), 1.0f);
}

TEST_F(Flow, InitJumpEndsASleepingEventsRun) {
  ev::SetStatus(kOwn, ev::kSleep);
  Script({{kInitJump, 10, 20}});
  MarkLines(1);
  Run();
  for (int n = 1; n < 50; ++n) EXPECT_FALSE(Ran(n)) << n;
  EXPECT_EQ(Var(kNowFlg), 0.0f);  // left for the first run while awake
}

// A test answers once and a later command branches on cRetVal.
TEST_F(Flow, AnswerThenBranch) {
  SetVar(I(0), 5);
  Script({{kIfGe, I(0), 0, 300}, {kIfVar, kRetVal, 10, 20}});
  MarkLines(2);
  Run();
  EXPECT_TRUE(Ran(10));
  EXPECT_FALSE(Ran(9));
  EXPECT_EQ(QuitFlag, 0);
}

}  // namespace
}  // namespace cmdtest
