#include <climits>

#include "runtime/platform/platform_ops.h"
#include "runtime/script/command_defs.h"
#include "script_fixture.h"

namespace script_test {
namespace {

// A probe command that records each line it runs as (script event, line).
constexpr int32_t kProbe = 299;
struct Hit {
  int32_t script, line, own;
  bool operator==(const Hit&) const = default;
};
std::vector<Hit> Hits;
int64_t ProbeCount = 0;
void Probe(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  ++ProbeCount;
  if (Hits.size() < 1000)
    Hits.push_back({CurrentScriptEvent, script::RdI32(script::BlockAt(base, own), CR::LineCounter), own});
}
// Sets the own line counter to a1 (a raw write, for hand-stored values).
void SetLine(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t, int32_t, int32_t) {
  script::WrI32(script::BlockAt(base, own), CR::LineCounter, a1);
}
constexpr int32_t kSetLine = 298;

class Interpreter : public ScriptScene {
 protected:
  void SetUp() override {
    ScriptScene::SetUp();
    ScriptCommandTable[kProbe] = &Probe;
    ScriptCommandTable[kSetLine] = &SetLine;
    Hits.clear();
    ProbeCount = 0;
  }
  std::vector<int32_t> Lines() {
    std::vector<int32_t> v;
    for (auto& h : Hits) v.push_back(h.line);
    return v;
  }
};

TEST_F(Interpreter, ScriptZeroRunsOnlyWhenEventZeroIsAScript) {
  PutChar(5, 0);
  Frame(5);
  EXPECT_EQ(ProbeCount, 0);
  EXPECT_TRUE(TakeBoxesUtf8().empty());
  EXPECT_EQ(QuitFlag, 0);

  PutScript(0, {L(kProbe)});
  Frame(5);
  EXPECT_EQ(ProbeCount, 1);
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(Interpreter, EmptyLinesCostOneStepEach) {
  PutScript(10, {});
  PutChar(5, 10);
  Frame(5);
  EXPECT_EQ(ScriptStepCounter, 50);
  EXPECT_EQ(ev::I32(5, CR::LineCounter), 50);
}

TEST_F(Interpreter, StepGuardStopsAtTheLimitReportsOnceAndLaterEventsRun) {
  std::vector<ScriptLine> lines(50, L(kProbe));
  lines[49] = L(kJump, 1);  // line 49 jumps back to line 1, forever
  PutScript(10, lines);
  PutScript(11, {L(kProbe), L(kProbe), L(kEnd)});
  PutChar(5, 10);
  PutChar(6, 11);

  Frame(5);
  // 1,048,575 lines run: the probe runs on every line but the jump lines.
  int64_t total = ProbeCount;
  int64_t cycles = (1048575 - 50) / 49;  // after the first pass, 49 lines per cycle
  int64_t rest = (1048575 - 50) % 49;
  int64_t jumps = 1 + cycles + (rest == 49 ? 1 : 0);
  EXPECT_EQ(total + jumps, 1048575);
  EXPECT_EQ(ScriptStepCounter, script::kStepLimit);
  EXPECT_EQ(QuitFlag, 1);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "スクリプト無限ループ検知\r　シーン:#3 イベント:5\r　スクリプトデータ:10　\r"
            "スクリプト内に無限ループ箇所があるため、処理を中断します。");
  EXPECT_EQ(ev::I32(5, CR::cScrCnt), 2);  // active at the end: the run still counts

  // The next event of the frame gets its own budget and runs.
  ProbeCount = 0;
  Frame(6);
  EXPECT_EQ(ProbeCount, 2);
  EXPECT_TRUE(TakeBoxesUtf8().empty());
}

TEST_F(Interpreter, LinesAfterTheLimitInTheSameBudgetAreSkippedSilently) {
  PutScript(10, {L(kProbe)});
  PutChar(5, 10);
  PutChar(6, 10);
  ScriptStepCounter = script::kStepLimit - 1;
  CurrentEventIndex = 5;
  RunScript(5);  // this line is the 1,048,576th: report, nothing runs
  RunScript(6);  // no reset between: skipped, no second report
  EXPECT_EQ(ProbeCount, 0);
  EXPECT_EQ(TakeBoxesUtf8().size(), 1u);
}

TEST_F(Interpreter, EndStopsTheRunAndTheRunCounterAdvancesOnlyWhenActive) {
  std::vector<ScriptLine> lines(50, L(kProbe));
  lines[10] = L(kEnd);
  PutScript(10, lines);
  PutChar(5, 10);
  Frame(5);
  EXPECT_EQ(Lines(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ev::I32(5, CR::cScrCnt), 2);  // reset set 1, the active run added 1

  PutChar(7, 10, ev::kSleep);
  Frame(7);
  Frame(7);
  EXPECT_EQ(ev::I32(7, CR::cScrCnt), 1);
}

TEST_F(Interpreter, CalledScriptRunsForTheCallerAndReturnsToTheNextLine) {
  // A: 0-6 probe, 7 call B, 8 probe, 9 call with a bad script, 10 end.
  std::vector<ScriptLine> a(11, L(kProbe));
  a[7] = L(kCallScript, 11);
  a[9] = L(kCallScript, 5);  // event 5 is a character: refused
  a[10] = L(kEnd);
  PutScript(10, a);
  PutScript(11, {L(kProbe), L(kProbe), L(kEnd), L(kProbe)});
  PutChar(5, 10);
  Frame(5);

  std::vector<Hit> expect;
  for (int i = 0; i < 7; ++i) expect.push_back({10, i, 5});
  expect.push_back({11, 0, 5});
  expect.push_back({11, 1, 5});
  expect.push_back({10, 8, 5});
  EXPECT_EQ(Hits, expect);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "スクリプトエラー\r　シーン:#3 イベント:5\r　スクリプトデータ:10　9行目【call_script】\r"
            "スクリプトデータを指定してください。");
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(CurrentScriptEvent, 10);
}

TEST_F(Interpreter, CallScriptTakesATruncatedVariable) {
  PutScript(12, {L(kProbe), L(kEnd)});
  PutScript(13, {L(kEnd)});
  PutScript(10, {L(kCallScript, 13, 100), L(kEnd)});  // b0 overrides a1
  PutChar(5, 10);
  script::WrI32(B(5), 328, 0);
  Set(100, 5, 12.9f);
  Frame(5);
  ASSERT_EQ(Hits.size(), 1u);
  EXPECT_EQ(Hits[0].script, 12);
}

TEST_F(Interpreter, ScopeAndThenCallTable) {
  PutScript(12, {L(kProbe), L(kEnd)});
  struct Case {
    ScriptLine line;
    float value;
    bool runs;
  } cases[] = {
      {L(kScopeCallsc, 400, 0, 5, 12), 4.7f, true},
      {L(kScopeCallsc, 400, 5, 9, 12), 5.0f, true},
      {L(kScopeCallsc, 400, 0, 5, 12), 5.0f, false},
      {L(kScopeCallsc, 400, -3, 0, 12), -0.5f, false},  // truncates to 0
      {L(kThenCallsc, 400, 12, 0), 0.5f, true},         // not truncated
      {L(kThenCallsc, 400, 0, 12), 0.0f, true},
      {L(kThenCallsc, 400, 12, 0), 0.0f, false},        // a3 = 0: nothing, no error
      {L(kThenCallsc, 400, 12, 0), std::nanf(""), true},
  };
  for (const Case& c : cases) {
    PutScript(10, {c.line, L(kEnd)});
    PutChar(5, 10);
    Set(400, 5, c.value);
    ProbeCount = 0;
    Frame(5);
    EXPECT_EQ(ProbeCount, c.runs ? 1 : 0) << c.line.command << " value " << c.value << " a2 " << c.line.arg[1];
    EXPECT_TRUE(TakeBoxesUtf8().empty());
  }
}

TEST_F(Interpreter, CallCommandsRefuseNonScripts) {
  struct Case {
    ScriptLine line;
    const char* name;
  } cases[] = {
      {L(kScopeCallsc, 400, 100, 200, 5), "scope_callsc"},  // checked before the range test
      {L(kThenCallsc, 400, 5, 0), "then_callsc"},
      {L(kCallScript, 70000), "call_script"},               // beyond the event array
      {L(kCallScript, -1), "call_script"},
  };
  for (const Case& c : cases) {
    PutScript(10, {c.line, L(kEnd)});
    PutChar(5, 10);
    Set(400, 5, 1.0f);
    QuitFlag = 0;
    Frame(5);
    auto boxes = TakeBoxesUtf8();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_NE(boxes[0].find(std::string("【") + c.name + "】"), std::string::npos) << boxes[0];
    EXPECT_EQ(QuitFlag, 1);
  }
}

TEST_F(Interpreter, SelfCallingScriptEndsWithoutCrashing) {
  PutScript(10, {L(kCallScript, 10)});
  PutChar(5, 10);
  Frame(5);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("スクリプト無限ループ検知", 0), 0u);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(CurrentScriptEvent, 10);
  EXPECT_EQ(ev::I32(5, CR::LineCounter), 1);  // restored to line 0, then ended after it
}

// Counts down the levels still to go into variable 400 (1 while more remain).
int32_t LevelsLeft = 0;
void Descend(uint8_t* base, VariableGetter*, VariableSetter* setters, int32_t own, int32_t, int32_t, int32_t,
             int32_t) {
  --LevelsLeft;
  script::SetVar(setters, 400, script::BlockAt(base, own), LevelsLeft > 0 ? 1.0f : 0.0f);
}
constexpr int32_t kDescend = 297;

TEST_F(Interpreter, DeepRecursionThroughCalledScriptsEndsNormally) {
  // 10,000 levels of a script calling itself, each returning to its next line: far deeper
  // than the native stack could hold, and well inside the step guard.
  const ScriptCommandHandler saved = ScriptCommandTable[kDescend];
  ScriptCommandTable[kDescend] = &Descend;
  for (const int32_t call : {kThenCallsc, kCallScript}) {
    LevelsLeft = 10000;
    const ScriptLine recurse = call == kThenCallsc ? L(kThenCallsc, 400, 10, 0) : L(kCallScript, 0, 401);
    PutScript(10, {L(kDescend), recurse, L(kProbe), L(kEnd)});
    PutChar(5, 10);
    // call_script reads its target from variable 401: 10 while levels remain, else a refusal-free 0.
    Set(401, 5, 10.0f);
    if (call == kCallScript) {
      // The deepest level must not call again: its line 1 is reached with the target cleared.
      ScriptCommandTable[kDescend] = [](uint8_t* base, VariableGetter* g, VariableSetter* st, int32_t own, int32_t,
                                        int32_t, int32_t, int32_t) {
        Descend(base, g, st, own, 0, 0, 0, 0);
        if (LevelsLeft <= 0) script::SetVar(st, 401, script::BlockAt(base, own), 12.0f);
      };
      PutScript(12, {L(kEnd)});
    }
    ProbeCount = 0;
    Frame(5);
    EXPECT_TRUE(TakeBoxesUtf8().empty()) << call;
    EXPECT_EQ(QuitFlag, 0) << call;
    EXPECT_EQ(LevelsLeft, 0) << call;
    EXPECT_EQ(ProbeCount, 10000) << call << ": every level returned to the line after its call";
    EXPECT_EQ(CurrentScriptEvent, 10) << call;
    EXPECT_LT(ScriptStepCounter, script::kStepLimit) << call;
  }
  ScriptCommandTable[kDescend] = saved;
}

TEST_F(Interpreter, MotionLoopMovesOnlyActiveEventsWithAScript) {
  // Action method 1 without a script: no reset, no path step, no speeds.
  PutChar(5, 0, ev::kActive, 1);
  ev::SetF32(5, CR::cXadd, 3.0f);
  ev::SetI32(5, CR::cPthEvt, 20);
  float x = ev::F32(5, CR::cXnpos);
  Frame(5, true);
  EXPECT_EQ(ev::F32(5, CR::cXnpos), x);
  EXPECT_TRUE(TakeBoxesUtf8().empty());

  // Active, with a path ID naming a script: the path error, and no line runs.
  PutScript(10, {L(kProbe)});
  PutChar(6, 10, ev::kActive, 1);
  ev::SetI32(6, CR::cPthEvt, 10);
  Frame(6, true);
  EXPECT_EQ(ProbeCount, 0);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "イベント定義エラー\r　シーン:#3 イベント:6\r【パスデータ移動】\rパスデータを指定してください。");
  EXPECT_EQ(QuitFlag, 1);

  // Sleeping: runs its script each frame, keeps its position, resets only on its first run.
  PutChar(7, 10, ev::kSleep, 1);
  ev::SetF32(7, CR::cXadd, 2.0f);
  Frame(7, true);
  ev::SetF32(7, CR::cXnpos, 50.0f);
  ev::SetF32(7, CR::cXadd, 2.0f);
  Frame(7, true);
  EXPECT_EQ(ProbeCount, 2);
  EXPECT_EQ(ev::F32(7, CR::cXnpos), 50.0f);
  EXPECT_EQ(ev::I32(7, CR::cScrCnt), 1);

  // Active with speeds and no path: moved once per frame before the lines run.
  PutChar(8, 10, ev::kActive, 1);
  Frame(8, true);  // first run: reset clears the speeds
  ev::SetF32(8, CR::cXadd, 1.5f);
  ev::SetF32(8, CR::cYadd, -2.0f);
  float x0 = ev::F32(8, CR::cXnpos), y0 = ev::F32(8, CR::cYnpos);
  Frame(8, true);
  EXPECT_EQ(ev::F32(8, CR::cXnpos), x0 + 1.5f);
  EXPECT_EQ(ev::F32(8, CR::cYnpos), y0 - 2.0f);
}

TEST_F(Interpreter, DefinitionErrorNamesTheLoop) {
  PutChar(5, 6, ev::kActive, 3);  // event 6 is not a script
  PutChar(6, 0);
  Frame(5);
  PutChar(7, 6, ev::kActive, 1);
  Frame(7, true);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "イベント定義エラー\r　シーン:#3 イベント:5\r【スクリプト実行(計算なし)】\rスクリプトデータを指定してください。");
  EXPECT_NE(boxes[1].find("【スクリプト実行】"), std::string::npos);
  // A script ID beyond the event array is refused the same way, without reading past it.
  PutChar(8, 1 << 20);
  Frame(8);
  EXPECT_EQ(TakeBoxesUtf8().size(), 1u);
}

TEST_F(Interpreter, BadLinesAreRefusedSafely) {
  // A command number outside the table is reported and the run goes on.
  script::WrI32(B(10), 0, 0);
  PutScript(10, {L(301), L(kProbe), L(-7), L(kEnd)});
  PutChar(5, 10);
  Frame(5);
  EXPECT_EQ(ProbeCount, 1);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("0行目"), std::string::npos);
  EXPECT_EQ(QuitFlag, 1);

  // A line counter set below 0, or far past the end, ends the run.
  for (int32_t line : {-5, INT32_MIN, INT32_MAX}) {
    PutScript(11, {L(kSetLine, line), L(kProbe)});
    PutChar(6, 11);
    ProbeCount = 0;
    Frame(6);
    EXPECT_EQ(ProbeCount, 0) << line;
  }
  // A jump to line 0 (the required target) runs line 0 again in the same frame.
  PutScript(12, {L(kProbe), L(kJump, 0)});
  PutChar(7, 12);
  ProbeCount = 0;
  Frame(7);
  EXPECT_EQ(ScriptStepCounter, script::kStepLimit);
}

TEST_F(Interpreter, CommandsNotBuiltReportThemselves) {
  int32_t k = 1;
  while (k <= 300 && script::IsCommandAvailable(k)) ++k;
  if (k > 300) GTEST_SKIP() << "every command is built";
  PutScript(10, {L(k), L(kEnd)});
  PutChar(5, 10);
  Frame(5);
  auto boxes = TakeBoxesUtf8();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(std::string("【") + script::CommandDefinition(k).name + "】"), std::string::npos);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_TRUE(script::IsCommandAvailable(0));
  EXPECT_TRUE(script::IsCommandAvailable(20));
  EXPECT_FALSE(script::IsCommandAvailable(301));
}

TEST_F(Interpreter, SoundEffectCommandIsEmptyWithoutSound) {
  Platform.soundAvailable = [] { return false; };
  InitScriptCommands();
  Platform = PlatformOps{};
  PutScript(10, {L(kPlaySound, 0, 0, 0), L(kEnd)});
  PutChar(5, 10);
  Frame(5);
  EXPECT_TRUE(TakeBoxesUtf8().empty());
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(Interpreter, ErrorTextIsCutInsideItsBuffer) {
  std::string longText(800, 'x');
  PutChar(5, 0);
  script::ReportScriptError(5, "name", longText.c_str());
  EXPECT_EQ(std::strlen(ScriptErrorText), 511u);
  TakeBoxesUtf8();
}

}  // namespace
}  // namespace script_test
