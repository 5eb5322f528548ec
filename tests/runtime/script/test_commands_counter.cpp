// Counter, digit and status-branch commands, run through the interpreter.
#include <limits>
#include <vector>

#include "tests/runtime/script/commands_scene.h"

namespace cmdtest {
namespace {

constexpr int32_t kAdd = 14, kIfEq = 40, kEnd = 8, kGetDigit = 68, kCountCycle = 217;
constexpr int32_t kIfSleep = 233, kIfDead = 234, kLoopVar = 261, kIfRangeVar = 262;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Counter = CommandScene;

TEST_F(Counter, GetDigit) {
  struct Case {
    float number;
    int32_t position;
    float digit;
    int32_t inside;
  };
  const Case cases[] = {
      {12345, 2, 4, 1},
      {12345, 1, 5, 1},
      {12345, 5, 1, 1},
      {12345, 6, 0, 0},
      {12345, 0, 5, 1},
      {-708, 1, 8, 1},
      {-708.9f, 3, 7, 1},
      {0, 1, 0, 1},
      {0, 0, 0, 1},
      {0, 2, 0, 0},
      {2147483520.0f, 10, 2, 1},
      {-2147483648.0f, 10, 2, 1},  // the magnitude of INT_MIN has ten digits too
      {kNaN, 1, 8, 1},             // NaN truncates to INT_MIN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " position " << c.position);
    SetVar(F(0), c.number);
    SetVar(kRetVal, 7);
    RunLine({kGetDigit, F(0), c.position, F(1)});
    EXPECT_EQ(Var(F(1)), c.digit);
    EXPECT_EQ(RetVal(), c.inside);
  }
  // Positions without a table entry write no digit and answer 0.
  for (int32_t position : {11, -1, INT32_MIN}) {
    SetVar(F(1), -5);
    RunLine({kGetDigit, F(0), position, F(1)});
    EXPECT_EQ(Var(F(1)), -5.0f);
    EXPECT_EQ(RetVal(), 0);
  }
}

TEST_F(Counter, CountCycleSequences) {
  struct Case {
    int32_t delay, last;
    std::vector<float> counter;
    std::vector<int32_t> restarts;
  };
  const Case cases[] = {
      {0, 2, {1, 2, 3, 1, 2, 3}, {1, 0, 0, 1, 0, 0}},
      {2, 2, {-2, -1, 1, 2, 3, 1}, {1, 0, 1, 0, 0, 1}},
      {0, 0, {1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " last " << c.last);
    SetVar(F(0), 1);  // switch on
    SetVar(F(1), 0);  // fresh counter
    Script({{kCountCycle, F(0), F(1), c.delay, c.last}});
    for (size_t i = 0; i < c.counter.size(); ++i) {
      Run();
      EXPECT_EQ(Var(F(1)), c.counter[i]) << "call " << i;
      EXPECT_EQ(RetVal(), c.restarts[i]) << "call " << i;
    }
  }
}

TEST_F(Counter, CountCycleSwitchAndEdges) {
  // Switch off: the counter is cleared every call and the answer is 0.
  SetVar(F(0), 0.5f);  // truncates to 0
  SetVar(F(1), 5);
  SetVar(kRetVal, 7);
  RunLine({kCountCycle, F(0), F(1), 0, 3});
  EXPECT_EQ(Var(F(1)), 0.0f);
  EXPECT_EQ(RetVal(), 0);

  // No switch slot, or no counter slot: only the answer 0.
  SetVar(kRetVal, 7);
  RunLine({kCountCycle, 0, F(1), 0, 3});
  EXPECT_EQ(RetVal(), 0);
  SetVar(F(0), 1);
  SetVar(kRetVal, 7);
  RunLine({kCountCycle, F(0), 0, 0, 3});
  EXPECT_EQ(RetVal(), 0);

  // Extreme arguments run clean: a counter near INT_MAX restarts, and neither a last count
  // of INT_MAX nor a delay of INT_MIN overflows.
  SetVar(F(3), 2147483520.0f);
  RunLine({kCountCycle, F(0), F(3), 0, 100});
  EXPECT_EQ(Var(F(3)), 1.0f);
  EXPECT_EQ(RetVal(), 1);
  SetVar(F(3), 2147483520.0f);
  RunLine({kCountCycle, F(0), F(3), 0, INT32_MAX});
  EXPECT_EQ(Var(F(3)), 2147483520.0f + 1.0f);
  SetVar(F(3), 0);
  RunLine({kCountCycle, F(0), F(3), INT32_MIN, INT32_MAX});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(Var(F(3)), 2147483648.0f);
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(Counter, LoopVarAndRangeVar) {
  // A loop kept in variables: the body on line 0 runs until the counter reaches the limit.
  SetVar(F(1), 0);
  SetVar(F(2), 4.9f);  // limit truncates to 4
  Script({{kAdd, B(0), 0, 100}, {kLoopVar, F(1), F(2), 0, 0}, {kEnd}});
  Run();
  EXPECT_EQ(Var(F(1)), 4.0f);
  EXPECT_EQ(Var(B(0)), 5.0f);

  // At the limit with a4 = 0: the next line runs and the counter stays.
  ClearMarks();
  Script({{kLoopVar, F(1), F(2), 20, 0}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(1));
  EXPECT_EQ(Var(F(1)), 4.0f);
  // With a4: the run continues there.
  ClearMarks();
  Script({{kLoopVar, F(1), F(2), 20, 30}});
  MarkLines(1);
  Run();
  EXPECT_FALSE(Ran(29));
  EXPECT_TRUE(Ran(30));

  struct Case {
    float value, lo, hi;
    bool jumps;
  };
  const Case cases[] = {
      {3, 3, 3, false}, {3, 3, 4, true}, {3.9f, 3, 4, true}, {4, 3, 4, false},
      {-0.5f, 0, 1, true}, {kNaN, -2147483648.0f, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in [" << c.lo << ", " << c.hi << ")");
    ClearMarks();
    SetVar(F(0), c.value);
    SetVar(F(1), c.lo);
    SetVar(F(2), c.hi);
    Script({{kIfRangeVar, F(0), F(1), F(2), 20}});
    MarkLines(1);
    Run();
    EXPECT_EQ(Ran(1), !c.jumps);
    EXPECT_TRUE(Ran(20));
  }
}

TEST_F(Counter, StatusBranches) {
  ev::SetStatus(7, ev::kSleep);
  ev::SetStatus(8, ev::kDead);
  struct Case {
    const char* what;
    int32_t cmd, event, eventVar;
    float varValue;
    bool matches;
  };
  const Case cases[] = {
      {"sleeping event", kIfSleep, 7, 0, 0, true},
      {"active event is not asleep", kIfSleep, 9, 0, 0, false},
      {"own event by 0", kIfSleep, 0, 0, 0, false},
      {"dead event", kIfDead, 8, 0, 0, true},
      {"dead event by variable", kIfDead, 0, F(0), 8.5f, true},
      {"a variable holding 0 names the own event", kIfDead, 8, F(0), 0.0f, false},
      {"an ID past the scene", kIfDead, 40, 0, 0, false},
      {"a NaN ID", kIfSleep, 0, F(0), kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearMarks();
    SetVar(F(0), c.varValue);
    Script({{c.cmd, 20, 30, c.event, c.eventVar}});
    MarkLines(1);
    Run();
    EXPECT_EQ(Ran(20) && !Ran(19), c.matches);
    EXPECT_EQ(Ran(30) && !Ran(29), !c.matches);
  }
  // No second target: the next line.
  ClearMarks();
  Script({{kIfSleep, 20, 0, 9}});
  MarkLines(1);
  Run();
  EXPECT_TRUE(Ran(1));
}

TEST_F(Counter, StatusBranchToLineZeroRunsTheScriptAgain) {
  // b1 counts passes; the second pass skips the branch.
  ev::SetStatus(7, ev::kSleep);
  Script({{kAdd, B(1), 0, 100}, {kIfEq, B(1), 0, 200, 3}, {kIfSleep, 0, 0, 7}, {kEnd}});
  Run();
  EXPECT_EQ(Var(B(1)), 2.0f);

  // Kept up, the step guard ends it with its report.
  SetVar(B(1), 0);
  Script({{kAdd, B(1), 0, 100}, {kIfSleep, 0, 0, 7}});
  Run();
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
}  // namespace cmdtest
