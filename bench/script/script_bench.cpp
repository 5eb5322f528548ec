// Script interpreter speed against Lua 5.4.
//
// The loop set: counted loops whose bodies are the lines scripts are made of: counter steps,
// assignment with let, a variable added, literals with and without an exact binary fraction,
// integer, real and global slots as operands, a sign flip, a called script, a comparison that
// jumps over a line, and lines their handlers run (a division, an addition up to a limit, an
// array element written). Each runs by a loop line over b1, against Lua running the same body
// in a numeric for over locals (how a Lua programmer writes it). Prints each ratio of
// medians (ours / Lua) and their geometric mean (goal: at most 1.0).
//
// Also: the longest frame one script may run, its counted loop stopping just inside the step
// guard's budget (goal: inside one 60 Hz frame), and 1,000 active characters of 50 lines.
// A script that trips the guard runs as many lines and then shows its report, a box that
// waits for the player and ends the game: that box is not timed.
//
// Before anything is timed, each of our scripts and each Lua chunk is run once and its
// result checked (values, lines run, no report raised); a wrong one stops the run with
// status 1. No timed script raises a report. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true for medians of interleaved runs.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

constexpr int32_t kJump = 5, kLet = 6, kEnd = 8, kAdd = 14, kMul = 15, kLoop = 16, kCall = 20, kAddLim = 26,
                  kGreater = 41, kDiv = 98, kLetArray = 184;
constexpr int32_t kB0 = 100, kB1 = 101, kB2 = 102, kF0 = 400, kG0 = 500;
// Rounds of each loop (b1 from 0 to kLast): at most 4 lines a round stay inside one step budget.
constexpr int32_t kLast = 200000;
constexpr int32_t kRounds = kLast + 1;
constexpr int32_t kOwn = 2, kMain = 1, kCallee = 3, kArray = 4;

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

// A variable's value as printed in a stop message: every digit a float
// needs to be told from its neighbours.
std::string Exact(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

float Var(int32_t slot) { return VariableGetterTable[slot](ev::Block(kOwn)); }
void SetVar(int32_t slot, float v) { VariableSetterTable[slot](ev::Block(kOwn), v); }

// One body of the loop set: our lines (the loop line and the end are added), an optional
// called script, and Lua's statements for the same round.
struct LoopCase {
  const char* name;
  std::vector<formats::ScriptLine> body;
  std::vector<formats::ScriptLine> callee = {};  // event kCallee's lines when not empty
  const char* luaPrelude = "";                   // Lua locals and functions before the loop
  const char* luaBody = "";                      // Lua statements of one round
  // What our run leaves after kRounds rounds from b0 = g0 = 0, b2 = 3 and f0 = f0Start.
  float b0 = 0, f0 = 0, b2 = 3, g0 = 0;
  float f0Start = 0;
  // Lua's result: `luaResult` returned by the chunk.
  double lua = 0;
  int32_t lines = 2 * kRounds + 1;  // lines our loop runs (the step count it leaves)
  const char* luaResult = "b0 + b2 + f0 + g0";
  float element = 0;  // the array element after the run (array cases)
};

// What a Lua local holds after adding `step` to it each round, from `from`.
double LuaSum(double from, double step) {
  for (int32_t k = 0; k < kRounds; ++k) from += step;
  return from;
}
// What a real field holds after the add line ran each round: double steps rounded to a real.
float RealSum(float from, double step) {
  for (int32_t k = 0; k < kRounds; ++k) from = static_cast<float>(from + step);
  return from;
}

const std::vector<LoopCase>& Cases() {
  static const std::vector<LoopCase> cases = {
      {.name = "b0 += 1", .body = {Line(kAdd, kB0, 0, 100)}, .luaBody = "b0 = b0 + 1", .b0 = kRounds,
       .lua = kRounds + 3.0},
      {.name = "b0 += 1, b2 += 2",
       .body = {Line(kAdd, kB0, 0, 100), Line(kAdd, kB2, 0, 200)},
       .luaBody = "b0 = b0 + 1 b2 = b2 + 2",
       .b0 = kRounds,
       .b2 = 3 + 2.0f * kRounds,
       .lua = 3.0 * kRounds + 3,
       .lines = 3 * kRounds + 1},
      {.name = "b0 += b2", .body = {Line(kAdd, kB0, kB2)}, .luaBody = "b0 = b0 + b2", .b0 = 3.0f * kRounds,
       .lua = 3.0 * kRounds + 3},
      {.name = "f0 += 1", .body = {Line(kAdd, kF0, 0, 100)}, .luaBody = "f0 = f0 + 1.0", .f0 = kRounds,
       .lua = kRounds + 3.0},
      // An integer field keeps the whole part; Lua's local keeps the fraction (cheaper than
      // truncating each round, so this does not flatter us).
      {.name = "b0 += 1.5", .body = {Line(kAdd, kB0, 0, 150)}, .luaBody = "b0 = b0 + 1.5", .b0 = kRounds,
       .lua = 1.5 * kRounds + 3},
      // A literal that is no binary fraction: 1.3 is not a real, and the sum is truncated each round.
      {.name = "b0 += 1.3", .body = {Line(kAdd, kB0, 0, 130)}, .luaBody = "b0 = b0 + 1.3", .b0 = kRounds,
       .lua = LuaSum(0, 1.3) + 3},
      // Assignment, the commonest line.
      {.name = "let b0 = b1", .body = {Line(kLet, kB0, kB1)}, .luaBody = "b0 = b1", .b0 = kLast,
       .lua = kLast + 3.0},
      {.name = "let b0 = b1, b0 += 2",
       .body = {Line(kLet, kB0, kB1), Line(kAdd, kB0, 0, 200)},
       .luaBody = "b0 = b1 b0 = b0 + 2",
       .b0 = kLast + 2,
       .lua = kLast + 5.0,
       .lines = 3 * kRounds + 1},
      // A real operand into an integer field, a global, a real field stepped by a decimal.
      {.name = "b0 += f0", .body = {Line(kAdd, kB0, kF0)}, .luaPrelude = "f0 = 2.5", .luaBody = "b0 = b0 + f0",
       .b0 = 2.0f * kRounds, .f0 = 2.5f, .f0Start = 2.5f, .lua = 2.5 * kRounds + 5.5},
      {.name = "g0 += 1", .body = {Line(kAdd, kG0, 0, 100)}, .luaBody = "g0 = g0 + 1", .g0 = kRounds,
       .lua = kRounds + 3.0},
      {.name = "f0 += 0.1", .body = {Line(kAdd, kF0, 0, 10)}, .luaBody = "f0 = f0 + 0.1", .f0 = RealSum(0, 0.1),
       .lua = LuaSum(0, 0.1) + 3},
      // Sign flips: kRounds is odd.
      {.name = "b2 *= -1", .body = {Line(kMul, kB2, 0, -100)}, .luaBody = "b2 = b2 * -1", .b2 = -3, .lua = -3},
      // Lines their handlers run: a division into another field, an addition up to a limit,
      // an array element written.
      {.name = "b0 = b1 / 2", .body = {Line(kDiv, kB1, 0, 200, kB0)}, .luaBody = "b0 = b1 / 2", .b0 = kLast / 2,
       .lua = kLast / 2 + 3.0},
      {.name = "add_lim b0 += 1 up to 1000",
       .body = {Line(kAddLim, kB0, 0, 100, 100000)},
       .luaBody = "b0 = b0 + 1 if b0 > 1000 then b0 = 1000 end",
       .b0 = 1000,
       .lua = 1003},
      {.name = "array[5] = b1",
       .body = {Line(kLetArray, kArray, 5, kB1)},
       .luaPrelude = "local array = {0, 0, 0, 0, 0, 0, 0, 0}",
       .luaBody = "array[6] = b1",
       .lua = kLast + 3.0,
       .luaResult = "array[6] + b2",
       .element = kLast},
      // call_script: a called script of one add and its end; Lua calls a local function.
      {.name = "call (b0 += 1)",
       .body = {Line(kCall, kCallee)},
       .callee = {Line(kAdd, kB0, 0, 100), Line(kEnd)},
       .luaPrelude = "local function step(x) return x + 1 end",
       .luaBody = "b0 = step(b0)",
       .b0 = kRounds,
       .lua = kRounds + 3.0,
       .lines = 4 * kRounds + 1},
      // gt b1 > half jumps over the add (to the loop line) in the second half of the rounds.
      {.name = "if b1 > half skip b0 += 1",
       .body = {Line(kGreater, kB1, 0, (kLast / 2) * 100, 2), Line(kAdd, kB0, 0, 100)},
       .luaBody = "if b1 <= half then b0 = b0 + 1 end",
       .b0 = kLast / 2 + 1,
       .lua = kLast / 2 + 1 + 3.0,
       .lines = 3 * (kLast / 2 + 1) + 2 * (kLast / 2) + 1},
  };
  return cases;
}

std::string LuaChunk(const LoopCase& c) {
  return "local n, half = ...\nlocal b0, b2, f0, g0 = 0, 3, 0.0, 0\n" + std::string(c.luaPrelude) +
         "\nfor b1 = 0, n do " + c.luaBody + " end\nreturn " + c.luaResult + "\n";
}

void PutLoop(const LoopCase& c) {
  std::vector<formats::ScriptLine> lines = c.body;
  lines.push_back(Line(kLoop, kB1, kLast, 0));
  lines.push_back(Line(kEnd));
  Put(kMain, velktest::ScriptEvent(lines));
  if (!c.callee.empty()) Put(kCallee, velktest::ScriptEvent(c.callee));
  Put(kArray, velktest::ArrayEvent(std::vector<float>(8, 0.0f)));
  PutChar(kOwn, kMain);
}

float Element(int32_t n) {
  float v;
  std::memcpy(&v, ev::Block(kArray) + 4 * n, sizeof v);
  return v;
}

void RunLoopOnce(const LoopCase& c) {
  SetVar(kB0, 0);
  SetVar(kB1, 0);
  SetVar(kB2, 3);
  SetVar(kF0, c.f0Start);
  SetVar(kG0, 0);
  QuitFlag = 0;
  Run(kOwn);
}

// Empty when our loop left what it should, else what differs.
std::string CheckOurs(const LoopCase& c) {
  RunLoopOnce(c);
  const int32_t steps = ScriptStepCounter;
  char what[320] = "";
  const bool boxes = !host::test::TakeMessageBoxCalls().empty();
  if (Var(kB0) != c.b0 || Var(kF0) != c.f0 || Var(kB2) != c.b2 || Var(kG0) != c.g0 || Var(kB1) != kLast ||
      Element(5) != c.element || QuitFlag != 0 || boxes)
    std::snprintf(what, sizeof what,
                  "%s: b0 %.9g f0 %.9g b2 %.9g g0 %.9g b1 %.9g element %.9g (want %.9g %.9g %.9g %.9g %d %.9g)%s",
                  c.name, Var(kB0), Var(kF0), Var(kB2), Var(kG0), Var(kB1), Element(5), c.b0, c.f0, c.b2, c.g0, kLast,
                  c.element, boxes || QuitFlag ? ", reported an error" : "");
  else if (steps != c.lines)
    std::snprintf(what, sizeof what, "%s: %d lines ran (want %d)", c.name, steps, c.lines);
  return what;
}

void BM_Loop(benchmark::State& state, const LoopCase* c) {
  Setup(5);
  PutLoop(*c);
  // The very state timed, checked again.
  if (const std::string bad = CheckOurs(*c); !bad.empty()) StopRun("before timing", bad);
  for (auto _ : state) RunLoopOnce(*c);
  state.counters["lines/s"] =
      benchmark::Counter(double(c->lines) * state.iterations(), benchmark::Counter::kIsRate);
}

double CallLua(lua_State* L, int fn) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  lua_pushinteger(L, kLast);
  lua_pushinteger(L, kLast / 2);
  lua_call(L, 2, 1);
  const double r = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return r;
}

// Loads the body's Lua chunk into L (its reference in *fn) and runs it once: empty when it
// returned what it should, else what went wrong.
std::string LoadLua(lua_State* L, const LoopCase& c, int* fn) {
  if (luaL_loadstring(L, LuaChunk(c).c_str()) != LUA_OK) return std::string(c.name) + ": " + lua_tostring(L, -1);
  *fn = luaL_ref(L, LUA_REGISTRYINDEX);
  if (const double r = CallLua(L, *fn); r != c.lua) {
    char what[160];
    std::snprintf(what, sizeof what, "%s: Lua returned %.17g (want %.17g)", c.name, r, double(c.lua));
    return what;
  }
  return "";
}

void BM_Lua(benchmark::State& state, const LoopCase* c) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  int fn = 0;
  if (const std::string bad = LoadLua(L, *c, &fn); !bad.empty()) StopRun("before timing", bad);
  for (auto _ : state) benchmark::DoNotOptimize(CallLua(L, fn));
  lua_close(L);
}

// The longest frame one script may run: 48 lines of `body` and a loop line back to the first,
// counted to stop just inside the step guard's budget (kStepLimit - 1 lines), and the end.
constexpr int32_t kFrameBody = 48, kFrameRounds = (script::kStepLimit - 2) / (kFrameBody + 1);
constexpr int32_t kFrameLines = (kFrameBody + 1) * kFrameRounds + 1;
static_assert(kFrameLines < script::kStepLimit && kFrameLines + kFrameBody + 1 >= script::kStepLimit);
constexpr float kFrameB0 = 7;  // b0 at the frame's start

void PutFrameScript(const formats::ScriptLine& body) {
  Setup(4);
  std::vector<formats::ScriptLine> lines(kFrameBody, body);
  lines.push_back(Line(kLoop, kB1, kFrameRounds - 1, 0));
  lines.push_back(Line(kEnd));
  Put(1, velktest::ScriptEvent(lines));
  PutChar(kOwn, 1);
}

void RunFrame() {
  QuitFlag = 0;
  SetVar(kB0, kFrameB0);  // each frame starts from the same values
  SetVar(kB1, 0);
  Run(kOwn);
}

// Empty when the frame ran its lines, left b0 at `b0` and raised no report, else what differs.
std::string CheckFrame(const char* name, const formats::ScriptLine& body, float b0) {
  PutFrameScript(body);
  RunFrame();
  const int32_t steps = ScriptStepCounter;
  const bool boxes = !host::test::TakeMessageBoxCalls().empty();
  if (Var(kB0) == b0 && Var(kB1) == kFrameRounds - 1 && steps == kFrameLines && !boxes && QuitFlag == 0) return "";
  char what[240];
  std::snprintf(what, sizeof what, "%s: b0 %.9g b1 %.9g, %d lines ran (want %.9g %d, %d lines)%s", name, Var(kB0),
                Var(kB1), steps, b0, kFrameRounds - 1, kFrameLines, boxes || QuitFlag ? ", reported an error" : "");
  return what;
}

struct FrameCase {
  const char* name;
  formats::ScriptLine body;
  float b0;  // b0 after the frame
};
// Add lines; lines the loop leaves to their handlers (div b0 by 1.00); the loop's own cost,
// with empty lines.
const FrameCase kFrames[] = {
    {"BM_LongestFrame", Line(kAdd, kB0, 0, 100, 0), kFrameB0 + float(kFrameBody) * kFrameRounds},
    {"BM_LongestFrameHandlerLines", Line(kDiv, kB0, 0, 100, 0), kFrameB0},
    {"BM_LongestFrameEmptyLines", Line(0), kFrameB0},
};

void BM_Frame(benchmark::State& state, const FrameCase* f) {
  if (const std::string bad = CheckFrame(f->name, f->body, f->b0); !bad.empty()) StopRun("before timing", bad);
  for (auto _ : state) RunFrame();
  state.counters["lines/s"] = benchmark::Counter(double(kFrameLines) * state.iterations(), benchmark::Counter::kIsRate);
}

// 1,000 active characters each running 49 lines that read and write their variables
// (b2 = b0 + b2, b2 = b1 + b3, b2 = b2 + b1, and again): from b0 = 1, b1 = 2 and b3 = 0
// every frame ends with b2 = 5.
void PutThousandCharacters() {
  Setup(1002);
  std::vector<formats::ScriptLine> lines;
  for (int i = 0; i < 49; ++i) lines.push_back(Line(kAdd, kB0 + i % 3, kB1 + (i + 1) % 3, 0, kB2));
  lines.push_back(Line(kEnd));
  Put(1, velktest::ScriptEvent(lines));
  for (int32_t id = 2; id < 1002; ++id) {
    PutChar(id, 1);
    VariableSetterTable[kB0](ev::Block(id), 1);
    VariableSetterTable[kB1](ev::Block(id), 2);
  }
}

// Empty when two frames of every character ran 50 lines each, left b2 = 5 and raised no
// report, else what differs.
std::string CheckThousandCharacters() {
  PutThousandCharacters();
  QuitFlag = 0;
  for (int frame = 0; frame < 2; ++frame)
    for (int32_t id = 2; id < 1002; ++id) {
      Run(id);
      const float b2 = VariableGetterTable[kB2](ev::Block(id));
      if (ScriptStepCounter != 50 || b2 != 5 || QuitFlag != 0 || !host::test::TakeMessageBoxCalls().empty())
        return "1,000 characters: event " + std::to_string(id) + " ran " + std::to_string(ScriptStepCounter) +
               " lines (want 50), left b2 " + Exact(b2) + " (want 5)" +
               (QuitFlag ? ", reported an error" : "");
    }
  return "";
}

void BM_ThousandCharacters(benchmark::State& state) {
  if (const std::string bad = CheckThousandCharacters(); !bad.empty()) StopRun("before timing", bad);
  for (auto _ : state)
    for (int32_t id = 2; id < 1002; ++id) Run(id);
  state.counters["lines/s"] = benchmark::Counter(50.0 * 1000 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const FrameCase& f : kFrames)
    benchmark::RegisterBenchmark(f.name, BM_Frame, &f)->Unit(benchmark::kMillisecond);
  for (const LoopCase& c : Cases()) {
    benchmark::RegisterBenchmark((std::string("loop/ours/") + c.name).c_str(), BM_Loop, &c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("loop/lua/") + c.name).c_str(), BM_Lua, &c)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Every script and chunk, whether or not a filter times it, is checked before anything is.
  for (const LoopCase& c : Cases()) {
    Setup(5);
    PutLoop(c);
    const std::string ours = CheckOurs(c);
    CheckBeforeTiming(ours.empty(), ours);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int fn = 0;
    const std::string lua = LoadLua(L, c, &fn);
    lua_close(L);
    CheckBeforeTiming(lua.empty(), lua);
  }
  for (const FrameCase& f : kFrames) {
    const std::string bad = CheckFrame(f.name, f.body, f.b0);
    CheckBeforeTiming(bad.empty(), bad);
  }
  const std::string characters = CheckThousandCharacters();
  CheckBeforeTiming(characters.empty(), characters);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nloop set, ours / Lua 5.4 numeric for over locals (ratios of medians; no goal on each body,\n"
              "the goal is on their geometric mean below)\n");
  double logSum = 0;
  int measured = 0;
  for (const LoopCase& c : Cases()) {
    const double ours = reporter.Seconds(std::string("loop/ours/") + c.name),
                 lua = reporter.Seconds(std::string("loop/lua/") + c.name);
    if (ours <= 0 || lua <= 0) continue;
    std::printf("  %-28s %6.3f ms / %6.3f ms = %5.2f\n", c.name, ours * 1e3, lua * 1e3, ours / lua);
    logSum += std::log(ours / lua);
    ++measured;
  }
  if (measured == int(Cases().size()))
    PrintRatio("loop set, geometric mean of ours / Lua", std::exp(logSum / measured), 1.0);
  else if (measured > 0)
    std::printf("loop set: %d of %zu bodies measured (run them all for the geometric mean)\n", measured,
                Cases().size());
  if (const double frame = reporter.Seconds("BM_LongestFrame"); frame > 0) {
    char label[128];
    std::snprintf(label, sizeof label, "longest frame (%d lines) %.2f ms / one 60 Hz frame 16.7 ms", kFrameLines,
                  frame * 1e3);
    PrintRatio(label, frame / (1.0 / 60), 1.0);
  }
  benchmark::Shutdown();
  return 0;
}
