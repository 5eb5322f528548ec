// The line loop runs empty, jump, let, end, add, sub, mul, loop and comparison lines itself
// when their operands are plain fields or globals, and runs some handler lines without
// trusting its decoded lines any less. Every case here runs twice from the same state: once as the loop
// runs it, once with the command's slot holding a forwarder to the same handler (which the loop
// cannot run itself), and the two must leave the same bytes, globals, step count and reports.
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <utility>

#include "script_fixture.h"

namespace script_test {
namespace {

constexpr int32_t kLet = 6, kAdd = 14, kMul = 15, kLoop = 16, kAddLim = 26, kSub = 32, kNe = 39, kEq = 40,
                  kGt = 41, kLt = 42, kGe = 43, kLe = 44, kDiv = 98;
constexpr int32_t kOwn = 5, kScript = 10;
// Slots: b0/b1 and i0 (integer fields), f0/f1 (real fields), g0/g1 (globals), an integer field
// whose setter does more (3, the sheet row) and one without a setter (9, the event ID).
constexpr int32_t kB0 = 100, kB1 = 101, kI0 = 200, kF0 = 400, kF1 = 401, kG0 = 500, kG1 = 501;
constexpr int32_t kAnimY = 3, kEvtId = 9;

ScriptCommandHandler Original[script::kCommandCount];
template <int32_t C>
void Forward(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  Original[C](base, g, s, own, a1, a2, a3, a4);
}

// Gives each command the interpreter runs itself a handler that forwards to the
// built-in one, so the same script runs the handlers' way.
template <int32_t... C>
void ForwardEach(std::integer_sequence<int32_t, C...>) {
  ((ScriptCommandTable[C] = &Forward<C>), ...);
}
template <int32_t... C>
constexpr std::array<int32_t, sizeof...(C)> ListOf(std::integer_sequence<int32_t, C...>) {
  return {C...};
}
using InlineSet =
    std::integer_sequence<int32_t, 0, kJump, kLet, kEnd, kAdd, kMul, kLoop, kAddLim, kSub, kNe, kEq, kGt, kLt, kGe,
                          kLe, kDiv>;
constexpr auto kInlineCommands = ListOf(InlineSet{});
void ForwardInlineCommands() { ForwardEach(InlineSet{}); }

struct Outcome {
  std::vector<uint8_t> record;
  std::vector<int32_t> globals;
  int32_t steps;
  int32_t quit;
  std::vector<std::string> boxes;
  bool operator==(const Outcome&) const = default;
};

class InlineCommands : public ScriptScene {
 protected:
  // Values the variables start from: exact and inexact in float, at the int32 edges, not numbers.
  struct Start {
    float b0, b1, f0, g0;
    float f1 = 0.25f;
  };

  // Runs start `stepsUsed` steps into the budget (lines that jump back to themselves then
  // meet the step guard soon).
  int32_t stepsUsed = 0;

  Outcome RunOnce(const std::vector<ScriptLine>& lines, const Start& v, bool throughHandlers) {
    for (int32_t c : kInlineCommands) {
      Original[c] = ScriptCommandTable[c];
    }
    if (throughHandlers) {
      ForwardInlineCommands();
    }
    PutScript(kScript, lines);
    PutChar(kOwn, kScript);
    Set(kB0, kOwn, v.b0);
    Set(kB1, kOwn, v.b1);
    Set(kI0, kOwn, -7.0f);
    Set(kF0, kOwn, v.f0);
    Set(kF1, kOwn, v.f1);
    Set(kG0, kOwn, v.g0);
    Set(kG1, kOwn, 3.0f);
    QuitFlag = 0;
    CurrentEventIndex = kOwn;
    ScriptStepCounter = stepsUsed;
    RunScript(kOwn);
    Outcome o;
    const uint8_t* r = ev::Record(kOwn);
    o.record.assign(r, r + script::kEventRecordBytes);
    o.globals.assign(GlobalVariableBlock, GlobalVariableBlock + 100);
    o.steps = ScriptStepCounter;
    o.quit = QuitFlag;
    o.boxes = TakeBoxesUtf8();
    if (throughHandlers)
      for (int32_t c : kInlineCommands) ScriptCommandTable[c] = Original[c];
    return o;
  }

  void ExpectSame(const std::vector<ScriptLine>& lines, const Start& v, const std::string& what) {
    Outcome inlined = RunOnce(lines, v, false);
    Outcome handled = RunOnce(lines, v, true);
    EXPECT_EQ(inlined.globals, handled.globals) << what;
    EXPECT_EQ(inlined.steps, handled.steps) << what;
    EXPECT_EQ(inlined.quit, handled.quit) << what;
    EXPECT_EQ(inlined.boxes, handled.boxes) << what;
    if (inlined.record != handled.record) {
      for (size_t k = 0; k < inlined.record.size(); ++k)
        if (inlined.record[k] != handled.record[k]) {
          ADD_FAILURE() << what << ": record byte " << k << " differs";
          break;
        }
    }
  }
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kStartValues[] = {0.0f,        1.0f,         -1.0f,        2.5f,         -2.5f,
                              16777215.0f, 16777216.0f,  -16777216.0f, 16777218.0f,  2147483520.0f,
                              2147483648.0f, -2147483648.0f, 1e10f,     kNaN,         kInf};

std::string Describe(const ScriptLine& l, float v) {
  return "command " + std::to_string(l.command) + " (" + std::to_string(l.arg[0]) + ", " + std::to_string(l.arg[1]) +
         ", " + std::to_string(l.arg[2]) + ", " + std::to_string(l.arg[3]) + ") from " + std::to_string(v);
}

TEST_F(InlineCommands, ArithmeticMatchesTheHandlersOnEdgeValues) {
  const int32_t literals[] = {100,  -100,       0,          1,          150,       -250,     130,
                              -130, 10,         -1,         33,         99999,     -4200007, 1677721600,
                              1677721700, 1677721730, 2147483600, INT32_MIN, INT32_MAX};
  // (A, B slot, result slot): integer, real and global slots mixed, 0 for "A itself" / "the
  // literal", and slots the loop leaves to the handler.
  const int32_t shapes[][3] = {{kB0, 0, 0},      {kB0, kB1, 0},    {kB0, 0, kF1},   {kF0, 0, 0},
                               {kF0, kB0, kB1},  {kG0, 0, 0},      {kG0, kF0, kG1}, {kB0, kG0, kI0},
                               {kB0, 0, kAnimY}, {kEvtId, 0, kB1}, {0, 0, kB1},     {kB0, 680, 0},
                               {kB0, 0, -1},     {kB0, kB1, kG1}};
  for (int32_t cmd : {kAdd, kSub, kMul})
    for (const auto& s : shapes)
      for (int32_t lit : literals)
        for (float v : kStartValues) {
          ScriptLine l = L(cmd, s[0], s[1], lit, s[2]);
          ExpectSame({l, L(cmd, s[0], s[1], lit, s[2]), L(kEnd)}, {v, -v, v, v}, Describe(l, v));
        }
  // div (a4: the result slot) and add_lim (a4: the limit in hundredths).
  for (int32_t cmd : {kDiv, kAddLim})
    for (const auto& s : shapes)
      for (int32_t lit : literals)
        for (float v : kStartValues) {
          const int32_t a4 = cmd == kDiv ? s[2] : lit / 3;
          ScriptLine l = L(cmd, s[0], s[1], lit, a4);
          ExpectSame({l, L(cmd, s[0], s[1], lit, a4), L(kEnd)}, {v, -v, v, v}, Describe(l, v));
        }
  // let: (destination, source slot, event); the literal when the source is 0.
  const int32_t lets[][3] = {{kB0, 0, 0},   {kF0, 0, 0},   {kG0, 0, 0},    {kB0, kB1, 0},  {kB0, kF0, 0},
                             {kF1, kB0, 0}, {kG0, kF0, 0}, {kB1, kG0, 0},  {kF1, kF0, 0},  {kAnimY, kB0, 0},
                             {kB0, kEvtId, 0}, {kEvtId, kB0, 0}, {0, kB0, 0}, {kB0, 680, 0}, {kB0, kB1, kOwn}};
  for (const auto& s : lets)
    for (int32_t lit : literals)
      for (float v : kStartValues) {
        ScriptLine l = L(kLet, s[0], s[1], lit, s[2]);
        ExpectSame({l, L(kAdd, s[0], 0, 100), l, L(kEnd)}, {v, -v, v, v}, Describe(l, v));
      }
}

TEST_F(InlineCommands, DecimalLiteralsMatchTheHandlersAtTheEdgesOfTheirRange) {
  // An integer field or a global plus a literal that is not whole: the handler's sum is
  // rounded to a real and truncated. Around every power of two up to 2^25 some of these sums
  // stop being exact; the loop must give the handler's value on both sides of each.
  const int32_t literals[] = {130, 10, 1, 33, 50, 150, 25, 99, -130, -1, 12345, 999999, 167772150};
  for (int32_t cmd : {kAdd, kSub})
    for (int32_t slot : {kB0, kG0})
      for (int32_t lit : literals)
        for (int power = 14; power <= 25; ++power)
          for (int32_t sign : {1, -1})
            for (int32_t d = -3; d <= 3; ++d) {
              const float v = static_cast<float>(sign * ((1 << power) + d));
              const ScriptLine l = L(cmd, slot, 0, lit);
              ExpectSame({l, l, L(kEnd)}, {v, 0, 0, v}, Describe(l, v));
            }
  // A few values by hand: 7 + 1.3 = 8, -7 + 1.3 = -5, 2 - 2.5 = 0, 8388607 + 0.01 stays.
  const struct {
    int32_t cmd, lit;
    float from, want;
  } cases[] = {{kAdd, 130, 7, 8}, {kAdd, 130, -7, -5}, {kSub, 250, 2, 0}, {kAdd, 1, 8388607, 8388607}};
  for (const auto& c : cases) {
    RunOnce({L(c.cmd, kB0, 0, c.lit), L(c.cmd, kG0, 0, c.lit), L(kEnd)}, {c.from, 0, 0, c.from}, false);
    EXPECT_EQ(Get(kB0, kOwn), c.want) << c.from << " " << c.lit;
    EXPECT_EQ(Get(kG0, kOwn), c.want) << c.from << " " << c.lit;
  }
}

TEST_F(InlineCommands, NaNOperandsKeepTheHandlersBits) {
  // Which NaN survives shows in saved bytes and in the printed sign: quiet and signalling
  // NaNs of both signs with payloads, against each other and against numbers.
  const uint32_t bits[] = {0x7FC00000, 0xFFC00000, 0xFFC12345, 0x7FC54321, 0x7F800001, 0xFFA00042,
                           0x3FC00000 /* 1.5 */, 0xFF800000 /* -inf */};
  const int32_t shapes[][3] = {{kF0, kF1, 0}, {kF0, kF1, kF1}, {kF1, kF0, 0}, {kF0, kF0, 0}, {kF0, kF1, kB0}};
  for (int32_t cmd : {kAdd, kSub, kMul, kDiv})
    for (const auto& s : shapes)
      for (uint32_t a : bits)
        for (uint32_t b : bits) {
          const ScriptLine l = L(cmd, s[0], s[1], 0, s[2]);
          char what[96];
          std::snprintf(what, sizeof what, "command %d (%d, %d, 0, %d), f0 %08X, f1 %08X", cmd, s[0], s[1], s[2], a, b);
          ExpectSame({l, L(kEnd)}, {0, 0, std::bit_cast<float>(a), 0, std::bit_cast<float>(b)}, what);
        }
  // Two NaNs: add and mul keep B's, sub keeps A's; a signalling NaN comes out quiet.
  const struct {
    int32_t cmd;
    uint32_t a, b, result;
  } cases[] = {
      {kAdd, 0xFFC12345, 0x7FC00000, 0x7FC00000}, {kMul, 0xFFC12345, 0x7FC00000, 0x7FC00000},
      {kSub, 0xFFC12345, 0x7FC00000, 0xFFC12345}, {kAdd, 0x7FC54321, 0xFFA00042, 0xFFE00042},
      {kAdd, 0x7F800001, 0x3FC00000, 0x7FC00001}, {kMul, 0x3FC00000, 0xFFC12345, 0xFFC12345},
  };
  for (const auto& c : cases) {
    for (bool handlers : {false, true}) {
      RunOnce({L(c.cmd, kF0, kF1, 0, 0), L(kEnd)}, {0, 0, std::bit_cast<float>(c.a), 0, std::bit_cast<float>(c.b)},
              handlers);
      EXPECT_EQ(std::bit_cast<uint32_t>(Get(kF0, kOwn)), c.result)
          << c.cmd << " " << std::hex << c.a << " " << c.b << (handlers ? " (handlers)" : "");
    }
  }
  // let copies a real as it is, a signalling NaN included.
  for (uint32_t b : bits) {
    for (bool handlers : {false, true}) {
      RunOnce({L(kLet, kF0, kF1), L(kEnd)}, {0, 0, 0, 0, std::bit_cast<float>(b)}, handlers);
      EXPECT_EQ(std::bit_cast<uint32_t>(Get(kF0, kOwn)), b) << std::hex << b << (handlers ? " (handlers)" : "");
    }
  }
}

TEST_F(InlineCommands, LoopAndJumpMatchTheHandlersOnEdgeValues) {
  stepsUsed = script::kStepLimit - 300;
  const int32_t targets[] = {0, 1, 2, 49, 50, -1, INT32_MIN, INT32_MAX};
  const int32_t limits[] = {0, 1, 16777216, 16777217, INT32_MAX, -1, INT32_MIN};
  for (int32_t counter : {kB0, kF0, kG0, kEvtId, 0, 700})
    for (int32_t limit : limits)
      for (int32_t target : targets)
        for (int32_t otherwise : {0, 2, -5})
          for (float v : kStartValues) {
            // Line 0 is the loop; a jump to line 0 would repeat it, so targets land past it.
            int32_t t = target == 0 ? 1 : target;
            ScriptLine l = L(kLoop, counter, limit, t, otherwise);
            ExpectSame({l, L(kEnd), L(kAdd, kB1, 0, 100)}, {v, 0.0f, v, v}, Describe(l, v));
          }
  for (int32_t target : targets)
    for (int32_t slot : {0, kB0, kF0, kG0, kEvtId, 680})
      for (float v : kStartValues) {
        ScriptLine l = L(kJump, target, slot);
        ExpectSame({l, L(kEnd), L(kAdd, kB1, 0, 100)}, {v, 0.0f, v, v}, Describe(l, v));
      }
}

TEST_F(InlineCommands, SlotArgumentsAtTheInt32EdgesAreNoVariables) {
  // A damaged or hand-made script may store any int32 where a slot goes: it reads 0 and takes
  // no write, the same inline as through the handlers (and without overflow on the way).
  stepsUsed = script::kStepLimit - 300;
  const int32_t kB2 = kB0 + 2;
  for (int32_t bad : {INT32_MIN, INT32_MIN + 1, INT32_MAX, -1, script::kVariableCount})
    for (const ScriptLine& l :
         {L(kJump, 2, bad), L(kAdd, bad, 0, 100), L(kAdd, kB0, bad, 100), L(kAdd, kB0, 0, 100, bad),
          L(kAdd, kF0, bad, 0, kF1), L(kMul, bad, kB0, 300), L(kMul, kB0, bad, 300, kB1), L(kMul, kF0, 0, 300, bad),
          L(kLoop, bad, 10, 2), L(kSub, bad, 0, 100), L(kSub, kB0, bad, 0), L(kSub, kG0, 0, 100, bad),
          L(kNe, bad, 0, 0, 2), L(kEq, bad, 0, 0, 2), L(kGt, kB0, bad, 0, 2), L(kLt, bad, kB0, 100, 2),
          L(kGe, kF0, bad, 0), L(kLe, bad, 0, 0)}) {
      ExpectSame({l, L(kEnd), L(kAdd, kB2, 0, 100)}, {2.0f, 0, 0.5f, 4.0f}, Describe(l, 2.0f));
    }
  // What the lines leave, checked by value.
  const int32_t bad = INT32_MIN;
  RunOnce({L(kAdd, kB0, bad, 100), L(kMul, kB1, bad, 300), L(kSub, bad, 0, 100, kB2), L(kEnd)}, {2.0f, 5.0f, 0, 0},
          false);
  EXPECT_EQ(Get(kB0, kOwn), 2.0f);
  EXPECT_EQ(Get(kB1, kOwn), 0.0f);
  EXPECT_EQ(Get(kB2, kOwn), -1.0f);
  RunOnce({L(kEq, bad, 0, 0), L(kEnd)}, {0, 0, 0, 0}, false);
  EXPECT_EQ(Get(1, kOwn), 1.0f);  // cRetVal: 0 == 0
  RunOnce({L(kJump, 2, bad), L(kAdd, kB0, 0, 100), L(kEnd)}, {0, 0, 0, 0}, false);
  EXPECT_EQ(Get(kB0, kOwn), 0.0f);  // not run: the jump went to line 0 and the guard ended it
  EXPECT_EQ(QuitFlag, 1);
  stepsUsed = 0;
}

TEST_F(InlineCommands, CountedLoopsAndTheStepGuardMatchTheHandlers) {
  // A counted loop: b1 counts to 1000 while b0 and f0 grow.
  ExpectSame({L(kAdd, kB0, 0, 100), L(kAdd, kF0, 0, 10), L(kLoop, kB1, 1000, 0), L(kEnd)}, {0, 0, 0, 0},
             "counted loop");
  // A counter past 2^24 in float steps: stuck at 2^24 until the step guard ends the run.
  ExpectSame({L(kAdd, kB0, 0, 100), L(0), L(kJump, 0)}, {16777000.0f, 0, 0, 0}, "step guard");
  // Empty lines to the end and a script that ends on its last line.
  std::vector<ScriptLine> lines(50, L(0));
  lines[49] = L(kAdd, kG0, 0, -300);
  ExpectSame(lines, {0, 0, 0, 5}, "empty lines");
}

TEST_F(InlineCommands, CountedAddLoopsMatchTheHandlersWhereverTheyStop) {
  // An add or sub on line 0 and a loop back to it on line 1, the loop the line loop runs in
  // whole rounds: it must stop where the handlers stop, with the same values and steps.
  const int32_t kB2 = kB0 + 2;
  const struct {
    const char* what;
    ScriptLine add, loop;
    Start v;
    int32_t stepsLeft;
  } cases[] = {
      {"the loop ends", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 1000, 0), {0, 0, 0, 0}, 1 << 20},
      {"the loop ends past the last line", L(kAdd, kB0, 0, 300), L(kLoop, kB1, 10, 0, 50), {5, 0, 0, 0}, 1 << 20},
      {"the loop goes on at a later line", L(kSub, kB0, 0, 200), L(kLoop, kB1, 10, 0, 3), {5, 0, 0, 0}, 1 << 20},
      {"the guard stops it on the add line", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 100000, 0), {0, 0, 0, 0}, 1001},
      {"the guard stops it on the loop line", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 100000, 0), {0, 0, 0, 0}, 1002},
      {"the value passes 2^24", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 1000, 0), {16777200, 0, 0, 0}, 1 << 20},
      {"the value passes -2^24", L(kSub, kB0, 0, 700), L(kLoop, kB1, 1000, 0), {-16777000, 0, 0, 0}, 1 << 20},
      {"the value starts past 2^24", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 10, 0), {16777218, 0, 0, 0}, 1 << 20},
      {"the counter reaches 2^24", L(kAdd, kB0, 0, 100), L(kLoop, kB1, INT32_MAX, 0), {0, 16777000, 0, 0}, 1 << 20},
      {"a negative counter and limit", L(kAdd, kB0, 0, -100), L(kLoop, kB1, -10, 0), {0, -50, 0, 0}, 1 << 20},
      {"a limit below the counter", L(kAdd, kB0, 0, 100), L(kLoop, kB1, 0, 0), {0, 5, 0, 0}, 1 << 20},
      {"the add writes the counter", L(kAdd, kB1, 0, 100), L(kLoop, kB1, 1000, 0), {0, 0, 0, 0}, 1 << 20},
      {"the add writes another field", L(kAdd, kB0, 0, 100, kB2), L(kLoop, kB1, 1000, 0), {0, 0, 0, 0}, 1 << 20},
      {"a real value", L(kAdd, kF0, 0, 10), L(kLoop, kB1, 1000, 0), {0, 0, 0.5f, 0}, 1 << 20},
      {"a global value", L(kAdd, kG0, 0, 100), L(kLoop, kB1, 1000, 0), {0, 0, 0, 3}, 1 << 20},
      {"a global counter", L(kAdd, kB0, 0, 100), L(kLoop, kG0, 1000, 0), {0, 0, 0, 0}, 1 << 20},
  };
  for (const auto& c : cases) {
    stepsUsed = script::kStepLimit - c.stepsLeft;
    ExpectSame({c.add, c.loop, L(kEnd), L(kAdd, kB2, 0, 100), L(kEnd)}, c.v, c.what);
  }
  stepsUsed = 0;
  // The loop as the line loop runs it, checked by value: 1,001 rounds from 0.
  RunOnce({L(kAdd, kB0, 0, 100), L(kLoop, kB1, 1000, 0), L(kEnd)}, {0, 0, 0, 0}, false);
  EXPECT_EQ(Get(kB0, kOwn), 1001.0f);
  EXPECT_EQ(Get(kB1, kOwn), 1000.0f);
  EXPECT_EQ(ScriptStepCounter, 2 * 1001 + 1);
}

// A handler that replaces add's slot in the middle of a run: the next add line must go to the
// new handler, not run in place.
int32_t ReplacedAddCalls = 0;
void CountingAdd(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  ++ReplacedAddCalls;
  Original[kAdd](base, g, s, own, a1, a2, a3, a4);
}
constexpr int32_t kReplaceAdd = 299;
void ReplaceAdd(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  ScriptCommandTable[kAdd] = &CountingAdd;
}

TEST_F(InlineCommands, AHandlerReplacingACommandMidRunIsHeard) {
  Original[kAdd] = ScriptCommandTable[kAdd];
  const ScriptCommandHandler savedReplace = ScriptCommandTable[kReplaceAdd];
  ScriptCommandTable[kReplaceAdd] = &ReplaceAdd;
  ReplacedAddCalls = 0;
  PutScript(kScript, {L(kAdd, kB0, 0, 100), L(kReplaceAdd), L(kAdd, kB0, 0, 100), L(kAdd, kB0, 0, 100), L(kEnd)});
  PutChar(kOwn, kScript);
  Frame(kOwn);
  EXPECT_EQ(ReplacedAddCalls, 2);
  EXPECT_EQ(Get(kB0, kOwn), 3.0f);
  ScriptCommandTable[kAdd] = Original[kAdd];
  ScriptCommandTable[kReplaceAdd] = savedReplace;
}

// Script data that changes between runs, under a running script, or that is the running
// event's own fields: the loop must run every line as it is stored at the moment it runs.
// Each scenario runs once as the loop runs it and once through forwarders (which read every
// line afresh), from the same state; both must end the same.
// Line n of the script-data block at `block`, read and written in place.
void StoreLine(uint8_t* block, int n, const ScriptLine& l) {
  static_assert(sizeof(ScriptLine) == script::kLineBytes);
  std::memcpy(block + n * script::kLineBytes, &l, sizeof l);
}
ScriptLine StoredLine(const uint8_t* block, int n) {
  ScriptLine l;
  std::memcpy(&l, block + n * script::kLineBytes, sizeof l);
  return l;
}

// One byte of a line changed on its own, for every byte of the command and of the four
// arguments (little endian, byte 0 the lowest): `add b0, 1.00` runs once (b0 from 5 to 6, b1
// at 20), then byte `byte` of `field` becomes `now`, and the line run as stored leaves b0 and
// b1 as listed (never the add's own 7 and 20); a command number outside the table reports.
const ScriptLine kByteChangedAdd = L(kAdd, kB0, 0, 100);
constexpr float kByteChangeB0 = 5, kByteChangeB1 = 20;
struct ByteChange {
  int field, byte;  // field 0 the command, 1 to 4 the arguments
  uint8_t now;
  float b0, b1;
  bool reports;
};
constexpr ByteChange kByteChanges[] = {
    {0, 0, 0x20, 5, 20, false},       // sub
    {0, 1, 0x02, 6, 20, true},        // 526
    {0, 2, 0x01, 6, 20, true},        // 65550
    {0, 3, 0x80, 6, 20, true},        // negative
    {1, 0, 0x65, 6, 21, false},       // A: b1
    {1, 1, 0x04, 6, 20, false},       // A: slot 1124, none
    {1, 2, 0x01, 6, 20, false},       // A: slot 65636
    {1, 3, 0x80, 6, 20, false},       // A: a negative slot
    {2, 0, 0x65, 26, 20, false},      // B: b1 for the literal
    {2, 1, 0x04, 6, 20, false},       // B: slot 1024, read as 0
    {2, 2, 0x01, 6, 20, false},       // B: slot 65536
    {2, 3, 0x80, 6, 20, false},       // B: a negative slot
    {3, 0, 0xC8, 8, 20, false},       // 2.00
    {3, 1, 0x01, 9, 20, false},       // 3.56
    {3, 2, 0x01, 662, 20, false},     // 656.36
    {3, 3, 0x01, 167779, 20, false},  // 167773.16
    {4, 0, 0x65, 6, 7, false},        // the result into b1
    {4, 1, 0x04, 6, 20, false},       // the result into slot 1024, none
    {4, 2, 0x01, 6, 20, false},       // slot 65536
    {4, 3, 0x80, 6, 20, false},       // a negative slot
};
ScriptLine WithByte(const ScriptLine& l, const ByteChange& c) {
  uint8_t bytes[script::kLineBytes];
  std::memcpy(bytes, &l, sizeof bytes);
  bytes[c.field * 4 + c.byte] = c.now;
  ScriptLine out;
  std::memcpy(&out, bytes, sizeof bytes);
  return out;
}
std::string Describe(const ByteChange& c) {
  static const char* const kFields[] = {"command", "a1", "a2", "a3", "a4"};
  return std::string(kFields[c.field]) + " byte " + std::to_string(c.byte) + " rewritten alone";
}

class RewrittenScripts : public InlineCommands {
 protected:
  // Own events and scripts of the scenarios.
  static constexpr int32_t kOther = 6, kFar = kScript + 1024, kArray = kFar + 1, kRewrite = 298, kB2 = 102;

  void SetUp() override {
    Reset(kFar + 2);
    Put(kArray, velktest::ArrayEvent(std::vector<float>(8, 0.0f)));
    for (int32_t c : kInlineCommands) Original[c] = ScriptCommandTable[c];
    savedRewrite = ScriptCommandTable[kRewrite];
    ScriptCommandTable[kRewrite] = &RewriteLine;
  }
  void TearDown() override {
    ScriptCommandTable[kRewrite] = savedRewrite;
    InlineCommands::TearDown();
  }

  // Command 298 (a1, a2): script a1's line a2 becomes `Replacement`.
  static inline ScriptLine Replacement;
  static void RewriteLine(uint8_t* base, VariableGetter*, VariableSetter*, int32_t, int32_t a1, int32_t a2, int32_t,
                          int32_t) {
    StoreLine(script::BlockAt(base, a1), a2, Replacement);
  }
  ScriptCommandHandler savedRewrite = nullptr;

  template <typename Scenario>
  Outcome RunScenario(Scenario scenario, bool throughHandlers) {
    if (throughHandlers) {
      ForwardInlineCommands();
    }
    for (int32_t& g : GlobalVariableBlock) g = 0;
    QuitFlag = 0;
    scenario();
    Outcome o;
    for (int32_t id : {kOwn, kOther, kScript, kFar, kArray}) {
      const uint8_t* r = ev::Record(id);
      o.record.insert(o.record.end(), r, r + script::kEventRecordBytes);
    }
    o.globals.assign(GlobalVariableBlock, GlobalVariableBlock + 100);
    o.steps = ScriptStepCounter;
    o.quit = QuitFlag;
    o.boxes = TakeBoxesUtf8();
    for (int32_t c : kInlineCommands) ScriptCommandTable[c] = Original[c];
    return o;
  }

  template <typename Scenario>
  void ExpectSameRun(Scenario scenario, const std::string& what) {
    const Outcome inlined = RunScenario(scenario, false);
    const Outcome handled = RunScenario(scenario, true);
    EXPECT_EQ(inlined.globals, handled.globals) << what;
    EXPECT_EQ(inlined.steps, handled.steps) << what;
    EXPECT_EQ(inlined.quit, handled.quit) << what;
    EXPECT_EQ(inlined.boxes, handled.boxes) << what;
    EXPECT_TRUE(inlined.record == handled.record) << what;
  }

  // `scenario` runs the line of byte change `c` once as stored: the same through the
  // forwarders, and what it leaves in b0 and b1. Returns the loop's outcome.
  template <typename Scenario>
  Outcome ExpectRunAsStored(Scenario scenario, const ByteChange& c, const std::string& how) {
    const std::string what = Describe(c) + how;
    ExpectSameRun(scenario, what);
    const Outcome o = RunScenario(scenario, false);
    EXPECT_EQ(Get(kB0, kOwn), c.b0) << what;
    EXPECT_EQ(Get(kB1, kOwn), c.b1) << what;
    return o;
  }
  void SetByteChangeStart() {
    Set(kB0, kOwn, kByteChangeB0);
    Set(kB1, kOwn, kByteChangeB1);
  }
};

TEST_F(RewrittenScripts, LinesChangedBetweenRunsRunAsStored) {
  // A counted loop the first run decodes; then one line changes and the same script runs again.
  const std::vector<ScriptLine> loop = {L(kAdd, kB0, 0, 100), L(kSub, kI0, 0, 300), L(kAdd, kB0, kI0, 0, kB1),
                                        L(kLoop, kB1 + 1, 6, 0), L(kEnd)};
  const struct {
    int line;
    ScriptLine now;
    const char* what;
  } changes[] = {
      {0, L(kAdd, kB0, 0, 700), "another literal"},
      {0, L(kSub, kB0, 0, 100), "add becomes sub"},
      {0, L(kAdd, kF0, 0, 100), "an integer slot becomes a real one"},
      {0, L(kMul, kB0, 0, 300), "add becomes mul"},
      {0, L(98, kB0, 0, 200), "add becomes div"},
      {0, L(193, kB0, kB1, 0, 300), "add becomes a handler line (mod)"},
      {1, L(kSub, kG0, 0, 300), "a field becomes a global"},
      {2, L(kAdd, kB0, kF1, 0, kB1), "B becomes a real slot"},
      {2, L(kSub, kB0, kI0, 0, kB1), "add of two fields becomes sub"},
      {3, L(kLoop, kB1 + 1, 2, 0), "another loop limit"},
      {3, L(kLoop, kB1 + 1, 6, 1, 4), "another loop target and exit"},
      {3, L(kJump, 4), "the loop becomes a jump"},
      {4, L(0), "end becomes an empty line (the script runs on to its last line)"},
  };
  for (const auto& c : changes) {
    ExpectSameRun(
        [&] {
          PutScript(kScript, loop);
          PutChar(kOwn, kScript);
          Frame(kOwn);
          StoreLine(B(kScript), c.line, c.now);
          Frame(kOwn);
          // A handler line turned back into an add is run in place again.
          StoreLine(B(kScript), c.line, loop[c.line]);
          Frame(kOwn);
        },
        c.what);
  }
  // Each byte of a line changed alone between two runs.
  for (const ByteChange& c : kByteChanges) {
    const Outcome o = ExpectRunAsStored(
        [&] {
          PutScript(kScript, {kByteChangedAdd, L(kEnd)});
          PutChar(kOwn, kScript);
          SetByteChangeStart();
          Frame(kOwn);
          StoreLine(B(kScript), 0, WithByte(kByteChangedAdd, c));
          Frame(kOwn);
        },
        c, " between runs");
    EXPECT_EQ(o.boxes.size(), c.reports ? 1u : 0u) << Describe(c);
  }
  // A scene loaded anew: the same event holds another script.
  ExpectSameRun(
      [&] {
        PutScript(kScript, loop);
        PutChar(kOwn, kScript);
        Frame(kOwn);
        PutScript(kScript, {L(kSub, kB0, 0, 100), L(kLoop, kB1 + 2, 3, 0), L(kEnd)});
        Frame(kOwn);
      },
      "another script in the same event");
}

TEST_F(RewrittenScripts, LinesChangedByAHandlerWhileTheScriptRuns) {
  // Lines 0 to 2 run in place several times; then line 3 rewrites line `line` and the loop
  // on line 4 runs them again.
  const struct {
    int line;
    ScriptLine now;
  } changes[] = {{0, L(kAdd, kB0, 0, 500)}, {0, L(kSub, kB0, 0, 100)},  {0, L(kJump, 2)},
                 {1, L(kLoop, kB1, 9, 0)},  {1, L(kAdd, kB1, 0, 100)},  {2, L(kEnd)},
                 {4, L(kAdd, kB0, 0, 100)}, {3, L(kAdd, kB2, 0, 100)}};
  for (const auto& c : changes) {
    ExpectSameRun(
        [&] {
          Replacement = c.now;
          PutScript(kScript, {L(kAdd, kB0, 0, 100), L(kLoop, kB1, 3, 0), L(kSub, kB1, 0, 300),
                              L(kRewrite, kScript, c.line), L(kLoop, kB2, 2, 0), L(kEnd)});
          PutChar(kOwn, kScript);
          Frame(kOwn);
        },
        "line " + std::to_string(c.line) + " becomes command " + std::to_string(c.now.command));
  }
  // Each byte of a line changed alone by a handler line; the loop runs the line again.
  for (const ByteChange& c : kByteChanges) {
    const Outcome o = ExpectRunAsStored(
        [&] {
          Replacement = WithByte(kByteChangedAdd, c);
          PutScript(kScript, {kByteChangedAdd, L(kRewrite, kScript, 0), L(kLoop, kB2, 1, 0), L(kEnd)});
          PutChar(kOwn, kScript);
          SetByteChangeStart();
          Frame(kOwn);
        },
        c, " by a handler line");
    EXPECT_EQ(o.boxes.size(), c.reports ? 1u : 0u) << Describe(c);
  }
  // A called script rewrites its caller's next line.
  ExpectSameRun(
      [&] {
        Replacement = L(kSub, kB0, 0, 1000);
        PutScript(kScript, {L(kAdd, kB0, 0, 100), L(kCallScript, kScript + 1), L(kAdd, kB0, 0, 100), L(kEnd)});
        PutScript(kScript + 1, {L(kRewrite, kScript, 2), L(kEnd)});
        PutChar(kOwn, kScript);
        Frame(kOwn);
      },
      "a called script rewrites its caller");
}

TEST_F(RewrittenScripts, ScriptsSharingACacheSlotAndScriptsRunOnThemselves) {
  // Two scripts 1024 events apart call each other's lines in turn.
  ExpectSameRun(
      [&] {
        PutScript(kScript, {L(kAdd, kB0, 0, 100), L(kCallScript, kFar), L(kAdd, kB0, 0, 200), L(kLoop, kB1, 3, 0),
                            L(kEnd)});
        PutScript(kFar, {L(kSub, kB0, 0, 50), L(kAdd, kI0, 0, 100), L(kEnd)});
        PutChar(kOwn, kScript);
        PutChar(kOther, kFar);
        Frame(kOwn);
        Frame(kOther);
        Frame(kOwn);
      },
      "scripts sharing a slot");
  // A script event run as its own event: its fields b0.. are its own lines 16.., so every
  // add to b1 changes the literal of line 16 (b0..b2 are that line's arguments).
  // Rounds 1 to 6 add 2 to 7 to b10.
  ExpectSameRun(
      [&] {
        std::vector<ScriptLine> lines(20, L(0));
        lines[0] = L(kAdd, kB1, 0, 10000);         // line 16's literal grows by 1.00
        lines[1] = L(kJump, 16);
        lines[14] = L(kScript);                    // the event's script field: itself
        lines[16] = L(kAdd, kB0 + 10, 0, 100, 0);  // b10 (line 18's second argument) grows
        lines[17] = L(kLoop, kG0, 5, 0, 19);
        lines[19] = L(kEnd);
        PutScript(kScript, lines);
        ASSERT_EQ(Get(kB1, kScript), 100.0f);  // line 16's literal is b1
        ScriptStepCounter = 0;
        RunScript(kScript);
      },
      "a script run on itself");
  const ScriptLine line16 = StoredLine(B(kScript), 16);
  EXPECT_EQ(line16.arg[2], 700);
  EXPECT_EQ(Get(kB0 + 10, kScript), 27.0f);
}

// Command 193 (mod)'s slot while a test replaces it: rewrites line 0 of the own script, then
// runs mod.
constexpr int32_t kMod = 193;
int32_t RewritingModCalls = 0;
void RewritingMod(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  if (++RewritingModCalls == 2) {
    const ScriptLine sub = L(kSub, kB0, 0, 1000);
    std::memcpy(script::BlockAt(base, 10), &sub, sizeof sub);
  }
  Original[kMod](base, g, s, own, a1, a2, a3, a4);
}

TEST_F(RewrittenScripts, HandlerLinesThatMayWriteScriptsAreHeard) {
  // A division into par_b0, whose parent is the script event: its b0 is line 16's second
  // argument, so the add on line 16 reads b1 from the second round on.
  constexpr int32_t kParB0 = 334, kCParent = 59, kB3 = 103;
  ExpectSameRun(
      [&] {
        std::vector<ScriptLine> lines(19, L(0));
        lines[0] = L(kJump, 16);
        lines[1] = L(kDiv, kB3, 0, 200, kParB0);  // par_b0 = 202 / 2 = 101 (b1)
        lines[2] = L(kJump, 16);
        lines[16] = L(kAdd, kB0, 0, 100);
        lines[17] = L(kLoop, kB2, 2, 1, 18);
        lines[18] = L(kEnd);
        PutScript(kScript, lines);
        PutChar(kOwn, kScript);
        Set(kCParent, kOwn, static_cast<float>(kScript - kOwn));
        Set(kB1, kOwn, 5.0f);
        Set(kB3, kOwn, 202.0f);
        CurrentEventIndex = kOwn;
        ScriptStepCounter = 0;
        RunScript(kOwn);
      },
      "a division into the parent's b0, which is script data");
  // Through the handlers: 1, then 5 twice.
  EXPECT_EQ(Get(kB0, kOwn), 11.0f);
  EXPECT_EQ(StoredLine(B(kScript), 16).arg[1], kB1);

  // A mod line (whose handler keeps the decoded lines) whose table slot a test replaced with
  // a handler that rewrites line 0: the next round runs line 0 as rewritten.
  const ScriptCommandHandler builtInMod = ScriptCommandTable[kMod];
  Original[kMod] = builtInMod;
  ScriptCommandTable[kMod] = &RewritingMod;
  ExpectSameRun(
      [&] {
        RewritingModCalls = 0;
        PutScript(kScript, {L(kAdd, kB0, 0, 100), L(kMod, kB2, kB3, 0, 700), L(kLoop, kB1, 3, 0), L(kEnd)});
        PutChar(kOwn, kScript);
        Frame(kOwn);
      },
      "a replaced mod");
  EXPECT_EQ(Get(kB0, kOwn), 1.0f + 1.0f - 10.0f - 10.0f);
  ScriptCommandTable[kMod] = builtInMod;
}

TEST_F(RewrittenScripts, HandlerLinesWritingOtherEventsAreHeard) {
  // The main script calls a second script, runs its line 16 (whose arguments are the main
  // script event's b0..b2) and loops back once through line 2, the handler line under test,
  // so both scripts' decoded lines run again after it. A line whose arguments are another
  // event's fields changes when that event is written; the second runs must see the change.
  constexpr int32_t kCallee = kScript + 1, kMod = 193, kLetInt = 294, kCParent = 59, kParB1 = 335, kB3 = 103,
                    kB5 = 105;
  std::vector<ScriptLine> main(19, L(0));
  main[0] = L(kCallScript, kCallee);
  main[1] = L(kJump, 16);
  main[3] = L(kCallScript, kCallee);
  main[4] = L(kJump, 16);
  main[16] = L(kAdd, kB0, 0, 100);      // b1 of the main script is its literal, b2 its result slot
  main[17] = L(kLoop, kB2, 1, 2, 18);   // b5 of the main script is its limit
  main[18] = L(kEnd);
  std::vector<ScriptLine> callee(18, L(0));
  callee[0] = L(kJump, 16);
  callee[16] = L(kAdd, kB1, 0, 100);    // b1 of the called script is its literal
  callee[17] = L(kEnd);
  // What the own b0 (the main script's adds) and b1 (the called script's adds) end as.
  const struct {
    ScriptLine writer;
    float b0, b1;
    const char* what;
  } cases[] = {
      {L(kLet, kB1, 0, 50000, kScript), 6, 2, "let into the running script: its add's literal"},
      {L(kLet, kB1, kB3, 0, kScript), 13, 2, "let of a variable into the running script"},
      {L(kLet, kB5, 0, 300, kScript), 4, 4, "let into the running script: its loop's limit"},
      {L(kLetInt, kB1, 500, kScript), 6, 2, "let_int into the running script"},
      // One byte of the add's arguments changed alone (from 100, 0 and 0).
      {L(kLetInt, kB1, 200, kScript), 3, 2, "let_int into the running script: the literal's low byte"},
      {L(kLetInt, kB1, 100 + (1 << 24), kScript), 167774, 2, "let_int into the running script: the literal's top byte"},
      {L(kLetInt, kB0, 1 << 24, kScript), 1, 2, "let_int into the running script: B's top byte, no slot"},
      {L(kLetInt, kB2, 1 << 24, kScript), 1, 2, "let_int into the running script: the result's top byte, no slot"},
      {L(kLet, kB1, 0, 50000, kCallee), 2, 6, "let into the called script"},
      {L(kLetInt, kB1, 500, kCallee), 2, 6, "let_int into the called script"},
      {L(kMod, kParB1, kB3, 0, 70000), 6, 2, "mod into the parent's b1, the parent being the running script"},
      {L(kLet, kB0, 0, 50000, kOther), 2, 2, "let into an event that is no script"},
      {L(kLet, kB0, 0, 50000, kOwn), 501, 2, "let into the own event by its number"},
      {L(kMod, kB0, kB3, 0, 70000), 501, 2, "mod into the own b0, which the add reads"},
      {L(kLetInt, kB0, 500), 501, 2, "let_int into the own b0"},
  };
  for (const auto& c : cases) {
    main[2] = c.writer;
    const auto scenario = [&] {
      // Decoded from nothing, as at start-up: a line decoded before as another command may
      // have been left to its handler for good.
      InitVariableGetters();
      InitVariableSetters();
      PutScript(kScript, main);
      PutScript(kCallee, callee);
      PutChar(kOwn, kScript);
      PutChar(kOther, kScript);
      Set(kB3, kOwn, 1200.0f);
      Set(kCParent, kOwn, static_cast<float>(kScript - kOwn));
      Frame(kOwn);
    };
    ExpectSameRun(scenario, c.what);
    RunScenario(scenario, false);
    EXPECT_EQ(Get(kB0, kOwn), c.b0) << c.what;
    EXPECT_EQ(Get(kB1, kOwn), c.b1) << c.what;
  }
}

// Answers every box after rewriting line 0 of the running script once, as a script may be
// changed while a box waits for its answer.
class RewritingPresenter : public host::MessageBoxPresenter {
 public:
  explicit RewritingPresenter(uint8_t* lines, const ScriptLine& now = L(kSub, kB0, 0, 1000))
      : lines_(lines), now_(now) {
    host::SetMessageBoxPresenter(this);
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v != nullptr, v ? v : ""});
    }
    // A display named (the presenter is what would open it).
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("DISPLAY", ":98765", 1);
  }
  ~RewritingPresenter() override {
    host::SetMessageBoxPresenter(nullptr);
    for (const auto& s : saved_) {
      if (s.set)
        ::setenv(s.name, s.value.c_str(), 1);
      else
        ::unsetenv(s.name);
    }
  }
  bool Show(std::string_view, std::string_view, uint32_t, int* answer) override {
    if (++shown == 1) StoreLine(lines_, 0, now_);
    *answer = host::IDOK;
    return true;
  }
  int shown = 0;

 private:
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  uint8_t* lines_;
  ScriptLine now_;
  std::vector<Saved> saved_;
};

TEST_F(RewrittenScripts, LinesRewrittenWhileAReportWaitsRunAsStored) {
  // Line 0 runs in place, line 1 reports (its box rewrites line 0 to a sub), and the loop
  // runs line 0 again: as the sub.
  const struct {
    ScriptLine reporter;
    const char* what;
  } cases[] = {
      {L(193, kB2, kB0, 0, 0), "mod by zero"},
      {L(186, kB2, kOther, 0, 0), "get_array from an event that is no array"},
      {L(184, kOther, 0, 0, 100), "let_array into an event that is no array"},
      {L(kDiv, kB2, 0, 0), "div by zero"},
  };
  for (const auto& c : cases) {
    int shown = 0;
    ExpectSameRun(
        [&] {
          InitVariableGetters();
          InitVariableSetters();
          PutScript(kScript, {L(kAdd, kB0, 0, 100), c.reporter, L(kLoop, kB1, 1, 0), L(kEnd)});
          PutChar(kOwn, kScript);
          PutChar(kOther, kScript);
          RewritingPresenter presenter(B(kScript));
          Frame(kOwn);
          shown = presenter.shown;
        },
        c.what);
    EXPECT_EQ(shown, 2) << c.what;
    // 1, then 10 off.
    EXPECT_EQ(Get(kB0, kOwn), -9.0f) << c.what;
  }
  // Each byte of a line changed alone while a division by zero reports.
  constexpr int32_t kB3 = kB0 + 3;
  for (const ByteChange& c : kByteChanges) {
    int shown = 0;
    ExpectRunAsStored(
        [&] {
          InitVariableGetters();
          InitVariableSetters();
          PutScript(kScript, {kByteChangedAdd, L(kDiv, kB2, 0, 0), L(kLoop, kB3, 1, 0), L(kEnd)});
          PutChar(kOwn, kScript);
          SetByteChangeStart();
          RewritingPresenter presenter(B(kScript), WithByte(kByteChangedAdd, c));
          Frame(kOwn);
          shown = presenter.shown;
        },
        c, " while a report waits");
    EXPECT_EQ(shown, c.reports ? 3 : 2) << Describe(c);
  }
}

TEST_F(RewrittenScripts, RandomScriptsMatchTheHandlers) {
  // Short scripts drawn from the commands the loop runs itself, a handler line and a line
  // that rewrites the script, with operands from edge values; each runs a few times from
  // near the end of the step budget.
  std::mt19937 draw(20261217);
  auto pick = [&](std::initializer_list<int32_t> from) {
    return *(from.begin() + std::uniform_int_distribution<size_t>(0, from.size() - 1)(draw));
  };
  auto slot = [&] { return pick({kB0, kB1, kB2, kI0, kF0, kF1, kG0, kEvtId, kAnimY}); };
  auto literal = [&] { return pick({0, 100, -100, 300, 150, -250, 1677721600, INT32_MIN, INT32_MAX}); };
  auto target = [&] { return pick({0, 1, 2, 3, 5, 8, 9, 10, -1, 50}); };
  auto line = [&]() -> ScriptLine {
    switch (std::uniform_int_distribution<int>(0, 14)(draw)) {
      case 0: return L(0);
      case 1: return L(kEnd);
      case 2: return L(kJump, target(), pick({0, 0, 0, kB0, kG0}));
      case 3: return L(kLoop, slot(), pick({0, 3, 7, 16777217}), target(), pick({0, 0, target()}));
      case 4: return L(kMul, slot(), pick({0, 0, slot()}), literal(), pick({0, 0, slot()}));
      case 5: return L(98, slot(), pick({0, 0, slot()}), pick({100, 300, 0}), pick({0, slot()}));
      case 6: return L(kRewrite, kScript, std::uniform_int_distribution<int>(0, 9)(draw));
      case 7: case 8: return L(kAdd, slot(), pick({0, 0, slot()}), literal(), pick({0, 0, slot()}));
      // let, also into another event (the script's own block included), and lines their
      // handlers run that keep what the loop decoded: add_lim and an array element written.
      case 11: return L(kLet, slot(), pick({0, 0, slot()}), literal(), pick({0, 0, 0, kOther, kScript}));
      case 12: return L(26, slot(), pick({0, slot()}), literal(), pick({100, -500, 0}));
      case 13: return L(184, kArray, pick({0, 3, 300, -1}), pick({0, slot()}), literal());
      default: return L(kSub, slot(), pick({0, 0, slot()}), literal(), pick({0, 0, slot()}));
    }
  };
  const float starts[] = {0.0f, 2.0f, -3.5f, 16777215.0f, -16777216.0f, 2147483648.0f, kNaN};
  for (int n = 0; n < 300; ++n) {
    std::vector<ScriptLine> lines;
    for (int k = 0; k < 10; ++k) lines.push_back(line());
    const ScriptLine replacement = line();
    float v[6];
    for (float& x : v) x = starts[std::uniform_int_distribution<size_t>(0, std::size(starts) - 1)(draw)];
    ExpectSameRun(
        [&] {
          Replacement = replacement;
          PutScript(kScript, lines);
          PutChar(kOwn, kScript);
          Set(kB0, kOwn, v[0]);
          Set(kB1, kOwn, v[1]);
          Set(kB2, kOwn, v[2]);
          Set(kI0, kOwn, v[3]);
          Set(kF0, kOwn, v[4]);
          Set(kG0, kOwn, v[5]);
          for (int run = 0; run < 3; ++run) {
            ScriptStepCounter = script::kStepLimit - 500;
            CurrentEventIndex = kOwn;
            RunScript(kOwn);
          }
        },
        "random script " + std::to_string(n));
  }
}

TEST_F(InlineCommands, PlainSlotsReadAndWriteAsTheirAccessors) {
  // Every slot the loop reaches in place stores and reads back as its setter and getter do.
  for (int32_t slot = 1; slot < script::kVariableCount; ++slot) {
    const script::PlainField f = script::PlainFieldTable[slot];
    if (f.kind == script::FieldKind::Other) continue;
    for (float v : kStartValues) {
      Set(slot, kOwn, 0.0f);
      Set(slot, kOwn, v);
      const float viaGetter = Get(slot, kOwn);
      float viaField = script::ReadPlain(f, B(kOwn), GlobalVariableBlock);
      EXPECT_TRUE(viaGetter == viaField || (std::isnan(viaGetter) && std::isnan(viaField))) << slot << " " << v;
      script::WritePlain(f, B(kOwn), GlobalVariableBlock, 0.0f);
      script::WritePlain(f, B(kOwn), GlobalVariableBlock, v);
      viaField = Get(slot, kOwn);
      EXPECT_TRUE(viaGetter == viaField || (std::isnan(viaGetter) && std::isnan(viaField))) << slot << " " << v;
    }
  }
  // The own line counter is never a plain slot.
  for (int32_t slot = 0; slot < script::kVariableCount; ++slot) {
    const script::PlainField f = script::PlainFieldTable[slot];
    if (f.kind == script::FieldKind::Int || f.kind == script::FieldKind::Real) {
      EXPECT_NE(f.at, CR::LineCounter.offset) << slot;
    }
  }
}

}  // namespace
}  // namespace script_test
