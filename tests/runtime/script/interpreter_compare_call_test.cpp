// The line loop also runs comparison lines (ne, eq, gt, lt, ge, le) on plain slots and
// call_script lines with a literal script event itself. Every case runs twice from the same
// state: as the loop runs it, and with those commands' slots holding forwarders to the same
// handlers (which the loop cannot run itself); both must leave the same bytes, globals, step
// count, running script and reports.
#include <cmath>
#include <limits>
#include <string>

#include "script_fixture.h"

namespace script_test {
namespace {

constexpr int32_t kAdd = 14, kLoop = 16, kNe = 39, kEq = 40, kGt = 41, kLt = 42, kGe = 43, kLe = 44;
constexpr int32_t kOwn = 5, kMain = 10, kCallee = 11, kCallee2 = 12, kNotScript = 6;
constexpr int32_t kB0 = 100, kB1 = 101, kB2 = 102, kI0 = 200, kF0 = 400, kF1 = 401, kG0 = 500, kEvtId = 9;
constexpr int32_t kForwarded[] = {kCallScript, kNe, kEq, kGt, kLt, kGe, kLe};

ScriptCommandHandler Original[script::kCommandCount];
template <int32_t C>
void Forward(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  Original[C](base, g, s, own, a1, a2, a3, a4);
}
template <size_t... N>
void ForwardAll(std::index_sequence<N...>) {
  ((ScriptCommandTable[kForwarded[N]] = &Forward<kForwarded[N]>), ...);
}

struct Outcome {
  std::vector<uint8_t> records;
  std::vector<int32_t> globals;
  int32_t steps, quit, script;
  std::vector<std::string> boxes;
};

struct Start {
  float b0, b1, f0, f1, g0;
};

class ComparesAndCalls : public ScriptScene {
 protected:
  void SetUp() override { Reset(16); }

  // Scripts by event; the own event runs kMain.
  Outcome RunOnce(const std::vector<std::pair<int32_t, std::vector<ScriptLine>>>& scripts, const Start& v,
                  int32_t stepsUsed, bool throughHandlers) {
    for (int32_t c : kForwarded) Original[c] = ScriptCommandTable[c];
    if (throughHandlers) ForwardAll(std::make_index_sequence<std::size(kForwarded)>());
    for (const auto& [id, lines] : scripts) PutScript(id, lines);
    PutChar(kOwn, kMain);
    PutChar(kNotScript, kMain);
    Set(kB0, kOwn, v.b0);
    Set(kB1, kOwn, v.b1);
    Set(kF0, kOwn, v.f0);
    Set(kF1, kOwn, v.f1);
    Set(kG0, kOwn, v.g0);
    Set(kI0, kOwn, 0);
    QuitFlag = 0;
    CurrentEventIndex = kOwn;
    ScriptStepCounter = stepsUsed;
    RunScript(kOwn);
    Outcome o;
    for (int32_t id : {kOwn, kMain, kCallee, kCallee2}) {
      const uint8_t* r = ev::Record(id);
      o.records.insert(o.records.end(), r, r + script::kEventRecordBytes);
    }
    o.globals.assign(GlobalVariableBlock, GlobalVariableBlock + 100);
    o.steps = ScriptStepCounter;
    o.quit = QuitFlag;
    o.script = CurrentScriptEvent;
    o.boxes = TakeBoxesUtf8();
    for (int32_t c : kForwarded) ScriptCommandTable[c] = Original[c];
    return o;
  }

  void ExpectSame(const std::vector<std::pair<int32_t, std::vector<ScriptLine>>>& scripts, const Start& v,
                  const std::string& what, int32_t stepsUsed = 0) {
    const Outcome inlined = RunOnce(scripts, v, stepsUsed, false);
    const Outcome handled = RunOnce(scripts, v, stepsUsed, true);
    EXPECT_EQ(inlined.globals, handled.globals) << what;
    EXPECT_EQ(inlined.steps, handled.steps) << what;
    EXPECT_EQ(inlined.quit, handled.quit) << what;
    EXPECT_EQ(inlined.script, handled.script) << what;
    EXPECT_EQ(inlined.boxes, handled.boxes) << what;
    for (size_t k = 0; k < inlined.records.size(); ++k)
      if (inlined.records[k] != handled.records[k]) {
        ADD_FAILURE() << what << ": record byte " << k << " differs";
        break;
      }
  }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ComparesAndCalls, ComparisonsMatchTheHandlers) {
  // Left values inside and outside the window compared in hundredths, at its edges, truncated
  // fractions and NaN; right values as variables of each kind and as literals.
  const float values[] = {0.0f, 1.0f, -1.0f, 1.5f, 1.499f, 1.505f, 4095.99f, 4096.0f, -4096.0f, -4050.004f,
                          1e9f, -3e9f, kNaN};
  const int32_t literals[] = {0, 100, 150, -250, -405000, 409599, 409600, INT32_MIN, INT32_MAX};
  const int32_t lefts[] = {kB0, kF0, kG0, kEvtId, 0, 680};
  const int32_t rights[] = {0, kB1, kF1, kG0, kEvtId};
  // 0: the answer goes to cRetVal; 3: a jump over two lines; 60 and -1: targets outside the script.
  const int32_t targets[] = {0, 3, 60, -1};
  for (int32_t cmd : {kNe, kEq, kGt, kLt, kGe, kLe})
    for (int32_t a1 : lefts)
      for (int32_t a2 : rights)
        for (int32_t lit : literals)
          for (int32_t target : targets)
            for (float v : values) {
              const ScriptLine l = L(cmd, a1, a2, lit, target);
              const std::string what = "command " + std::to_string(cmd) + " (" + std::to_string(a1) + ", " +
                                       std::to_string(a2) + ", " + std::to_string(lit) + ", " + std::to_string(target) +
                                       ") from " + std::to_string(v);
              ExpectSame({{kMain, {l, L(kAdd, kB2, 0, 100), L(kEnd), L(kAdd, kI0, 0, 100), L(kEnd)}}},
                         {v, v * 0.5f, v, 1.5f, v}, what);
            }
}

TEST_F(ComparesAndCalls, ComparisonLoopCountsAsTheHandlersDo) {
  // A loop whose body skips its add in the second half of the rounds, run to its end and
  // stopped by the step guard at each line of a round.
  const std::vector<ScriptLine> lines = {L(kGt, kB1, 0, 50000, 2), L(kAdd, kB0, 0, 100), L(kLoop, kB1, 1000, 0),
                                         L(kEnd)};
  ExpectSame({{kMain, lines}}, {0, 0, 0, 0, 0}, "to its end");
  for (int32_t left : {1000, 1001, 1002, 2700, 2701})
    ExpectSame({{kMain, lines}}, {0, 0, 0, 0, 0}, "guard " + std::to_string(left), script::kStepLimit - left);
  RunOnce({{kMain, lines}}, {0, 0, 0, 0, 0}, 0, false);
  EXPECT_EQ(Get(kB0, kOwn), 501.0f);
  EXPECT_EQ(ScriptStepCounter, 3 * 501 + 2 * 500 + 1);
}

TEST_F(ComparesAndCalls, CalledScriptsMatchTheHandlers) {
  const ScriptLine add = L(kAdd, kB0, 0, 100);
  const struct {
    const char* what;
    std::vector<ScriptLine> main, callee, callee2;
    int32_t stepsLeft;
  } cases[] = {
      {"a callee that ends", {L(kCallScript, kCallee), add, L(kEnd)}, {add, L(kEnd)}, {}, 1 << 20},
      {"a callee that runs past its last line", {L(kCallScript, kCallee), add, L(kEnd)}, {add}, {}, 1 << 20},
      {"a call on the caller's last line", std::vector<ScriptLine>(50, L(0)), {add, L(kEnd)}, {}, 1 << 20},
      {"a callee jumping outside its lines", {L(kCallScript, kCallee), add, L(kEnd)}, {add, L(kJump, -5)}, {}, 1 << 20},
      {"nested calls", {L(kCallScript, kCallee), add, L(kEnd)}, {add, L(kCallScript, kCallee2), add, L(kEnd)},
       {add, L(kAdd, kB1, 0, 100), L(kEnd)}, 1 << 20},
      {"a called script in a loop",
       {L(kCallScript, kCallee), L(kLoop, kB1, 300, 0), L(kEnd)},
       {add, L(kEnd)},
       {},
       1 << 20},
      {"a callee calling itself until the guard", {L(kCallScript, kCallee), add, L(kEnd)},
       {add, L(kCallScript, kCallee)}, {}, 1 << 20},
      {"the guard inside a callee", {L(kCallScript, kCallee), L(kLoop, kB1, 300, 0), L(kEnd)}, {add, L(kEnd)}, {},
       500},
      {"the guard on the call line", {add, L(kCallScript, kCallee), add, L(kEnd)}, {add, L(kEnd)}, {}, 2},
      {"the guard on the callee's first line", {add, L(kCallScript, kCallee), add, L(kEnd)}, {add, L(kEnd)}, {}, 3},
      {"a target that is no script", {L(kCallScript, kNotScript), add, L(kEnd)}, {add, L(kEnd)}, {}, 1 << 20},
      {"a target outside the events", {L(kCallScript, 9999), add, L(kCallScript, -1), L(kEnd)}, {add, L(kEnd)}, {},
       1 << 20},
      {"a target from a variable", {L(kCallScript, 0, kB1), add, L(kEnd)}, {add, L(kEnd)}, {}, 1 << 20},
      {"the running script calling itself", {add, L(kLoop, kB1, 5, 0, 3), L(kEnd), L(kCallScript, kMain)}, {}, {},
       1 << 20},
  };
  for (const auto& c : cases) {
    std::vector<ScriptLine> main = c.main;
    if (main.size() == 50) main[49] = L(kCallScript, kCallee);
    std::vector<std::pair<int32_t, std::vector<ScriptLine>>> scripts = {{kMain, main}};
    if (!c.callee.empty()) scripts.push_back({kCallee, c.callee});
    if (!c.callee2.empty()) scripts.push_back({kCallee2, c.callee2});
    ExpectSame(scripts, {0, float(kCallee), 0, 0, 0}, c.what, script::kStepLimit - c.stepsLeft);
  }
  // Checked by value: 301 rounds of a call and an add.
  RunOnce({{kMain, {L(kCallScript, kCallee), L(kLoop, kB1, 300, 0), L(kEnd)}}, {kCallee, {add, L(kEnd)}}}, {}, 0,
          false);
  EXPECT_EQ(Get(kB0, kOwn), 301.0f);
  EXPECT_EQ(ScriptStepCounter, 4 * 301 + 1);
  EXPECT_EQ(CurrentScriptEvent, kMain);
}

}  // namespace
}  // namespace script_test
