// Comparison and flow commands: jumps, the end of a run, first-run branch, counted loop,
// comparisons, range and bit tests, and the test of another event's status.
#include <cmath>

#include "runtime/script/commands_basic.h"

namespace script {
namespace {

using namespace ops;

// Tests answer in cRetVal unless they jump; a jump leaves cRetVal alone and a failed test
// with a jump target runs the next line.
void JumpOrAnswer(uint8_t* own, bool holds, int32_t target) {
  if (target != 0) {
    if (holds) JumpTo(own, target);
    return;
  }
  Answer(own, holds ? 1 : 0);
}

void InitJump(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
              int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  if (StatusOf(base, own) == kStatusSleep) {
    EndRun(b);
    return;
  }
  if (RdI32(b, CR::cNowFlg) == 0) {
    JumpIfSet(b, a1);
    WrI32(b, CR::cNowFlg, 1);
  } else {
    JumpIfSet(b, a2);
  }
}

void IfVar(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  // Compared as a real: 0.5 and NaN both count as not 0.
  if (Get(g, b, a1) != 0.0f)
    JumpTo(b, a2);
  else
    JumpIfSet(b, a3);
}

void Jump(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
          int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  JumpTo(b, IntOr(g, b, a2, a1));
}

void End(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t,
         int32_t) {
  EndRun(BlockAt(base, own));
}

void Loop(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
          int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t n = TruncToInt32(Get(g, b, a1));
  if (n < a2) {
    Set(s, b, a1, static_cast<float>(n + 1));  // n < a2 <= INT32_MAX, so n + 1 fits
    JumpTo(b, a3);
  } else {
    JumpIfSet(b, a4);
  }
}

enum class Rel { Ne, Eq, Gt, Lt, Ge, Le };

template <class T>
bool Holds(Rel r, T l, T rv) {
  switch (r) {
    case Rel::Ne: return l != rv;  // true for a NaN operand
    case Rel::Eq: return l == rv;
    case Rel::Gt: return l > rv;
    case Rel::Lt: return l < rv;
    case Rel::Ge: return l >= rv;
    case Rel::Le: return l <= rv;
  }
  return false;
}

float RightAsFloat(VariableGetter* g, uint8_t* b, int32_t a2, int32_t a3) {
  return a2 != 0 ? Get(g, b, a2) : static_cast<float>(Lit(a3));
}

// Small left values compare in hundredths (truncated) so that values set from the same literal
// match; large or NaN left values compare as floats. The left variable is read twice.
template <Rel R>
void CompareWindowed(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
                     int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  float l0 = Get(g, b, a1);
  bool holds;
  if (l0 > -4096.0f && l0 < 4096.0f) {
    int32_t li = TruncToInt32(static_cast<double>(Get(g, b, a1)) * 100.0);
    int32_t ri = a2 != 0 ? TruncToInt32(static_cast<double>(Get(g, b, a2)) * 100.0) : a3;
    holds = Holds(R, li, ri);
  } else {
    float l = Get(g, b, a1);
    holds = Holds(R, l, RightAsFloat(g, b, a2, a3));
  }
  JumpOrAnswer(b, holds, a4);
}

template <Rel R>
void CompareFloat(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
                  int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  float l = Get(g, b, a1);
  JumpOrAnswer(b, Holds(R, l, RightAsFloat(g, b, a2, a3)), a4);
}

void IfActive(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
              int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t e = IntOr(g, b, a4, a3);
  if (e == 0) e = own;
  // An event outside the scene is not active.
  bool active = EventOk(e) && StatusOf(base, e) == kStatusActive;
  if (active)
    JumpTo(b, a1);
  else
    JumpIfSet(b, a2);
}

void IfRange(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t v = TruncToInt32(Get(g, b, a1));
  if (a2 <= v && v < a3) JumpTo(b, a4);
}

template <bool WantSet>
void IfBit(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t mask = IntOr(g, b, a2, a3);
  bool any = (TruncToInt32(Get(g, b, a1)) & mask) != 0;
  JumpOrAnswer(b, any == WantSet, a4);
}

}  // namespace

void RegisterFlowCommands(ScriptCommandHandler* t) {
  t[1] = InitJump;
  t[4] = IfVar;
  t[5] = Jump;
  t[8] = End;
  t[16] = Loop;
  t[39] = CompareWindowed<Rel::Ne>;
  t[40] = CompareWindowed<Rel::Eq>;
  t[41] = CompareFloat<Rel::Gt>;
  t[42] = CompareFloat<Rel::Lt>;
  t[43] = CompareWindowed<Rel::Ge>;
  t[44] = CompareWindowed<Rel::Le>;
  t[72] = IfActive;
  t[126] = IfRange;
  t[290] = IfBit<true>;
  t[291] = IfBit<false>;
}

}  // namespace script
