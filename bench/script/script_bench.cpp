// Script lines per second: (a) one event until the step guard, (b) a tight add + loop script,
// (c) 1,000 active characters of 50 lines reading and writing variables; and Lua 5.4 running
// the loop of (b) as a numeric for over locals. Prints the ratio of (b)'s median time to
// Lua's, both from this run (target: at most 0.5), and the median time of a frame that trips
// the step guard (target: well inside one 60 Hz frame). Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving for medians of interleaved runs.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstring>

#include "bench/ratio_reporter.h"
#include "formats/blocks.h"
#include "host/core/msgbox.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int32_t kAdd = 14, kLoop = 16, kJump = 5, kEnd = 8, kDiv = 98;
constexpr int32_t kB0 = 100, kB1 = 101, kB2 = 102;
constexpr int32_t kLoopCount = 400000;  // (b): 2 lines per round, inside one step budget

formats::ScriptLine Line(int32_t c, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0) {
  formats::ScriptLine l;
  l.command = c;
  l.arg[0] = a1; l.arg[1] = a2; l.arg[2] = a3; l.arg[3] = a4;
  return l;
}

void Put(int32_t id, const formats::EventRecord& r) { std::memcpy(ev::Record(id), &r, sizeof r); }

void PutChar(int32_t id, int32_t script) {
  velktest::CharSpec s;
  s.action = 3;
  s.scriptEvent = script;
  Put(id, velktest::CharacterEvent(s));
}

void Setup(int32_t events) {
  ev::Allocate(events);
  SetAngleSteps(256);
  InitAngleTables();
  InitScriptCommands();
  InitVariableGetters();
  InitVariableSetters();
  host::test::CaptureMessageBoxes(true);
}

void Run(int32_t id) {
  ScriptStepCounter = 0;
  CurrentEventIndex = id;
  RunScript(id);
}

// Frames of a script whose first 49 lines are `body` and whose last line jumps
// back to line 1: 1,048,575 lines, then the guard.
void RunGuardFrames(benchmark::State& state, const formats::ScriptLine& body) {
  Setup(4);
  std::vector<formats::ScriptLine> lines(50, body);
  lines[49] = Line(kJump, 1);
  Put(1, velktest::ScriptEvent(lines));
  PutChar(2, 1);
  for (auto _ : state) {
    QuitFlag = 0;
    VariableSetterTable[kB0](ev::Block(2), 0.0f);  // each frame starts from the same values
    Run(2);
    host::test::TakeMessageBoxCalls();
  }
  state.counters["lines/s"] = benchmark::Counter(double(script::kStepLimit - 1) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// (a) add lines.
void BM_StepGuardFrame(benchmark::State& state) { RunGuardFrames(state, Line(kAdd, kB0, 0, 100, 0)); }
BENCHMARK(BM_StepGuardFrame)->Unit(benchmark::kMillisecond);

// (a) with lines the loop leaves to their handlers: div b0 by 1.00.
void BM_StepGuardFrameHandlerLines(benchmark::State& state) { RunGuardFrames(state, Line(kDiv, kB0, 0, 100, 0)); }
BENCHMARK(BM_StepGuardFrameHandlerLines)->Unit(benchmark::kMillisecond);

// The loop's own cost: the same frame with empty lines.
void BM_StepGuardFrameEmptyLines(benchmark::State& state) { RunGuardFrames(state, Line(0)); }
BENCHMARK(BM_StepGuardFrameEmptyLines)->Unit(benchmark::kMillisecond);

// (b) add b0 += 1.00; loop b1 up to kLoopCount back to line 0; end.
void BM_AddLoop(benchmark::State& state) {
  Setup(4);
  Put(1, velktest::ScriptEvent({Line(kAdd, kB0, 0, 100, 0), Line(kLoop, kB1, kLoopCount, 0, 0), Line(kEnd)}));
  PutChar(2, 1);
  for (auto _ : state) {
    // Each run starts from 0, as the Lua loop does.
    VariableSetterTable[kB0](ev::Block(2), 0.0f);
    VariableSetterTable[kB1](ev::Block(2), 0.0f);
    Run(2);
  }
  state.counters["lines/s"] = benchmark::Counter(double(2 * kLoopCount + 3) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddLoop)->Unit(benchmark::kMillisecond);

// (b) in Lua as a Lua programmer writes it: a numeric for over locals. This is the peer the
// target is set against.
const char* kLuaFor = R"(
  local n = ...
  local b0 = 0.0
  for b1 = 0, n do b0 = b0 + 1.0 end
  return b0
)";

// The weaker peer, kept for comparison with earlier figures only: the same two statements
// per round with the counter as a variable the loop reads and raises, as the script's loop
// line does. Lua runs it more slowly than its numeric for, so it flatters us.
const char* kLuaWhile = R"(
  local n = ...
  local b0, b1 = 0.0, 0
  while true do
    b0 = b0 + 1.0
    if b1 < n then b1 = b1 + 1 else break end
  end
  return b0
)";

void RunLua(benchmark::State& state, const char* chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, chunk) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  double sum = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushinteger(L, kLoopCount);
    lua_call(L, 1, 1);
    sum = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  lua_close(L);
  if (sum != kLoopCount + 1.0) state.SkipWithError("the Lua loop did not run every round");
  state.counters["lines/s"] = benchmark::Counter(double(2 * kLoopCount + 3) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_AddLoopLuaFor(benchmark::State& state) { RunLua(state, kLuaFor); }
BENCHMARK(BM_AddLoopLuaFor)->Unit(benchmark::kMillisecond);

void BM_AddLoopLuaWhileWeaker(benchmark::State& state) { RunLua(state, kLuaWhile); }
BENCHMARK(BM_AddLoopLuaWhileWeaker)->Unit(benchmark::kMillisecond);

// (c) 1,000 active characters each running 49 lines that read and write their variables.
void BM_ThousandCharacters(benchmark::State& state) {
  Setup(1002);
  std::vector<formats::ScriptLine> lines;
  for (int i = 0; i < 49; ++i) lines.push_back(Line(kAdd, kB0 + i % 3, kB1 + (i + 1) % 3, 0, kB2));
  lines.push_back(Line(kEnd));
  Put(1, velktest::ScriptEvent(lines));
  for (int32_t id = 2; id < 1002; ++id) PutChar(id, 1);
  for (auto _ : state)
    for (int32_t id = 2; id < 1002; ++id) Run(id);
  state.counters["lines/s"] = benchmark::Counter(50.0 * 1000 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Seconds("BM_AddLoop"), lua = reporter.Seconds("BM_AddLoopLuaFor"),
               weaker = reporter.Seconds("BM_AddLoopLuaWhileWeaker");
  if (ours > 0 && lua > 0)
    std::printf("\nadd+loop: script %.1f M lines/s, script/Lua numeric for time %.2f (target <= 0.5)\n",
                (2 * kLoopCount + 3) / ours / 1e6, ours / lua);
  if (ours > 0 && weaker > 0)
    std::printf("add+loop: script/Lua while loop time %.2f (the weaker peer, for comparison only)\n", ours / weaker);
  if (const double guard = reporter.Seconds("BM_StepGuardFrame"); guard > 0)
    std::printf("step-guard frame: %.2f ms (one 60 Hz frame is 16.7 ms)\n", guard * 1e3);
  benchmark::Shutdown();
  return 0;
}
