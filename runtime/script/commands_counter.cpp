// Counter, digit and status-branch commands. Their first jump targets are taken as they are:
// 0 continues at line 0.
#include "runtime/script/commands_basic.h"

namespace script {
namespace {

using namespace ops;

constexpr int32_t kStatusDead = formats::velkIS_DEAD;

// Index k >= 1 selects the k-th decimal digit from the right; index 0 acts as 1.
constexpr int32_t kPowersOfTen[11] = {1,      1,       10,       100,       1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};

void GetDigit(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
              int32_t a2, int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  // No table entry outside 0..10: no digit, and the position lies outside the number.
  if (a2 < 0 || a2 > 10) {
    Answer(b, 0);
    return;
  }
  int64_t v = TruncToInt32(Get(g, b, a1));
  if (v < 0) v = -v;  // in 64 bits, so INT32_MIN has a magnitude too
  int64_t p = kPowersOfTen[a2];
  Set(s, b, a3, static_cast<float>((v / p) % 10));
  Answer(b, (v < p && p > 1) ? 0 : 1);
}

// With the switch on the counter runs 1 .. a4 + 1 and starts again at 1 (answering 1 on each
// start); a start delay a3 > 0 makes a fresh counter begin at -a3.
void CountCycle(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
                int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  if (a1 == 0) return;
  if (TruncToInt32(Get(g, b, a1)) == 0) {
    Set(s, b, a2, 0.0f);
    return;
  }
  if (a2 == 0) return;
  int64_t d = TruncToInt32(Get(g, b, a2));
  if (d == 0) {
    d = -static_cast<int64_t>(a3) - 1;
    Answer(b, 1);
  }
  if (d + 1 == 0 || d + 1 > static_cast<int64_t>(a4) + 1) {
    Set(s, b, a2, 1.0f);
    Answer(b, 1);
  } else {
    Set(s, b, a2, static_cast<float>(d + 1));
  }
}

void LoopVar(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
             int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t v = TruncToInt32(Get(g, b, a1));
  int32_t lim = TruncToInt32(Get(g, b, a2));
  if (v < lim) {
    Set(s, b, a1, static_cast<float>(v + 1));  // v < lim, so v + 1 fits
    JumpTo(b, a3);
  } else {
    JumpIfSet(b, a4);
  }
}

void IfRangeVar(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
                int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t v = TruncToInt32(Get(g, b, a1));
  int32_t lo = TruncToInt32(Get(g, b, a2));
  int32_t hi = TruncToInt32(Get(g, b, a3));
  if (lo <= v && v < hi) JumpTo(b, a4);
}

// Jumps to a1 when the event has the status, else to a2 when it is not 0. An event outside
// the scene has no status.
template <int32_t Status>
void IfStatus(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
              int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t e = IntOr(g, b, a4, a3);
  if (e == 0) e = own;
  if (EventOk(e) && StatusOf(base, e) == Status)
    JumpTo(b, a1);
  else
    JumpIfSet(b, a2);
}

}  // namespace

void RegisterCounterCommands(ScriptCommandHandler* t) {
  t[68] = GetDigit;
  t[217] = CountCycle;
  t[261] = LoopVar;
  t[262] = IfRangeVar;
  t[233] = IfStatus<kStatusSleep>;
  t[234] = IfStatus<kStatusDead>;
}

}  // namespace script
