// Value and arithmetic commands: assignment (also across events), arithmetic, bounded
// additions, bit operations, random numbers, groups of consecutive variables, the date,
// and two writers of fixed event fields.
#include <chrono>
#include <cmath>
#include <ctime>

#include "runtime/script/commands_basic.h"

namespace script {
namespace {

using namespace ops;

// Shared by div and mod. The report made with it also sets QuitFlag, so a zero divisor costs more
// than the skipped line.
constexpr char kDivByZero[] = "0除算を検知しました。";

// ---- Assignment ----

// The value B of an assignment: a variable's real as it is (a NaN keeps its bits: no step
// through double, whose conversion the optimiser may or may not drop), else the literal.
float AssignedValue(VariableGetter* g, uint8_t* b, int32_t slot, int32_t literal) {
  // The literal is stored in hundredths: 250 gives 2.5.
  return slot != 0 ? Get(g, b, slot) : static_cast<float>(Lit(literal));
}

// B is read from the own event before the target is chosen, so a2 names an own variable even when
// a4 sends the result to another event. An a4 that EventOk refuses changes nothing.
void Let(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const float v = AssignedValue(g, b, a2, a3);
  if (a4 == 0) {
    Set(s, b, a1, v);
    return;
  }
  if (!EventOk(a4)) return;
  CurrentEventScope scope(a4);
  Set(s, BlockAt(base, a4), a1, v);
}

// Copies variable a3 of another event into own variable a1. For own event 5 and a4 = 0, a2 = -1
// reads event 4, a2 = 0 reads event 6 and a2 = 9 reads event 9; a nonzero a4 overrides a2 with the
// number held in that variable.
void LetFrom(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
             int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  // Held in 64 bits so that the neighbour of an extreme own index cannot overflow before the range
  // test below.
  int64_t e;
  if (a4 != 0)
    e = TruncToInt32(Get(g, b, a4));
  else if (a2 < 0)
    e = static_cast<int64_t>(own) - 1;
  else if (a2 == 0)
    e = static_cast<int64_t>(own) + 1;
  else
    e = a2;
  if (e < INT32_MIN || e > INT32_MAX || !EventOk(static_cast<int32_t>(e))) return;
  int32_t src = static_cast<int32_t>(e);
  float v;
  {
    // The braces end this scope before the write, so the own event's setter does not run with the
    // source as current event.
    CurrentEventScope scope(src);
    v = Get(g, BlockAt(base, src), a3);
  }
  Set(s, b, a1, v);
}

// The counterpart of LetFrom: own variable a4 holds the target's number. Here a number that
// truncates to 0 is refused, so event 0 cannot be reached this way.
void LetTo(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t e = TruncToInt32(Get(g, b, a4));
  if (e == 0 || !EventOk(e)) return;
  const float v = AssignedValue(g, b, a2, a3);
  CurrentEventScope scope(e);
  Set(s, BlockAt(base, e), a1, v);
}

// Unlike let, a2 is the number itself and not hundredths: 250 stores 250. It still passes through
// float, so whole numbers beyond 2^24 may round.
void LetInt(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
            int32_t a3, int32_t) {
  int32_t e = a3 == 0 ? own : a3;
  if (!EventOk(e)) return;
  Set(s, BlockAt(base, e), a1, static_cast<float>(a2));
}

// ---- Arithmetic ----

template <ArithOp O>
void ArithCommand(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
                  int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const float x = Get(g, b, a1);
  // Both operands are read before the write, so a4 may name either of them. The line loop in
  // script_machine.cpp runs plain-slot cases without calling this handler, so a change in meaning
  // must be made there too.
  Set(s, b, a4 != 0 ? a4 : a1, ops::Arith<O>(x, ValueOr(g, b, a2, a3)));
}

// A zero B leaves the result slot untouched. The line loop divides plain slots itself and sends a
// zero divisor here for the report.
void Div(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const float x = Get(g, b, a1);
  const double y = ValueOr(g, b, a2, a3);
  if (y == 0.0) {
    ReportScriptError(own, "div", kDivByZero);
    return;
  }
  Set(s, b, a4 != 0 ? a4 : a1, ops::Divide(x, y));
}

// The arguments differ from div: a1 only receives, a2 is the dividend, and a3 or the literal a4
// the divisor. Both are truncated first, so a divisor of 0.5 counts as zero, and -7.9 by 3 gives
// -1, with the dividend's sign.
void Mod(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t dividend = TruncToInt32(Get(g, b, a2));
  int32_t divisor = TruncToInt32(a3 != 0 ? Get(g, b, a3) : static_cast<float>(Lit(a4)));
  if (divisor == 0) {
    ReportScriptError(own, "mod", kDivByZero);
    return;
  }
  // INT32_MIN % -1 traps on the hardware; its remainder is 0.
  int32_t r = divisor == -1 ? 0 : dividend % divisor;
  Set(s, b, a1, static_cast<float>(r));
}

// Computes A * C + B, where C is always variable a4. With A = 2, C = 3 and a literal of 150 the
// result is 2 * 3 + 1.5 = 7.5.
void MulAdd(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
            int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  float x = Get(g, b, a1);
  float y = static_cast<float>(ValueOr(g, b, a2, a3));
  float c = Get(g, b, a4);
  Set(s, b, a1, static_cast<float>(static_cast<double>(x) * c + y));
}

// ---- Bounded additions ----

double Larger(double x, double y) { return x > y ? x : y; }
// With a NaN operand the test fails and y is returned, as in Larger. The callers below pass the
// bound as y, so a NaN value lands on the bound.
double Smaller(double x, double y) { return x < y ? x : y; }

// The limit has no variable form. The line loop's own version shares ops::AddLimited, so the
// limiting rule is kept in that one place.
void AddLim(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
            int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const float x = Get(g, b, a1);
  Set(s, b, a1, ops::AddLimited(x, ValueOr(g, b, a2, a3), Lit(a4)));
}

// The limit's sign picks its side: from 0 up it is a floor, below 0 a ceiling. 10 - 3 with limit 8
// gives 8; -10 - (-3) with limit -8 gives -8.
void SubLim(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
            int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  double diff = static_cast<double>(Get(g, b, a1)) - ValueOr(g, b, a2, a3);
  double lim = Lit(a4);
  Set(s, b, a1, static_cast<float>(lim >= 0 ? Larger(diff, lim) : Smaller(diff, lim)));
}

// Moves a value toward zero by B, stopping at the bound L on its own side.
void Decay(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  float x = Get(g, b, a1);
  float step = static_cast<float>(ValueOr(g, b, a2, a3));
  float lim = static_cast<float>(Lit(a4));
  // With step 2 and bound 1, 5 goes to 3, then 1, and stays there; -5 goes to -3, then -1.
  float r = x >= 0 ? static_cast<float>(Larger(x - step, lim)) : static_cast<float>(Smaller(x + step, -lim));
  Set(s, b, a1, r);
}

// One bound serves both signs: with B = 3, 5 becomes 3 and -5 becomes -3.
void Clamp(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  double x = Get(g, b, a1);
  double m = ValueOr(g, b, a2, a3);
  Set(s, b, a1, static_cast<float>(x < 0 ? Larger(x, -m) : Smaller(x, m)));
}

// ---- Bit operations ----

enum class Bits { And, Or, Xor };

// Here the variable form of the second operand is a4 and the literal a3, the reverse of the
// arithmetic commands. For 6 and 3 the results are 2, 7 and 5. They are stored through float, so
// 16777217 arrives as 16777216.
template <Bits B>
void BitOp(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t x = TruncToInt32(Get(g, b, a2));
  int32_t y = IntOr(g, b, a4, a3);
  int32_t r = B == Bits::And ? (x & y) : B == Bits::Or ? (x | y) : (x ^ y);
  Set(s, b, a1, static_cast<float>(r));
}

// The count a2 is a plain number, masked because C++ leaves shifts outside 0 to 31 undefined: 33
// shifts by 1. With a3 = 0 the result replaces a1.
void Shr(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  int32_t x = TruncToInt32(Get(g, b, a1));
  int32_t r = x >> (a2 & 31);  // arithmetic: sign bits come in
  Set(s, b, a3 != 0 ? a3 : a1, static_cast<float>(r));
}

void Shl(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  // Unsigned, so that shifting a negative value left or into the sign bit stays well defined.
  uint32_t x = static_cast<uint32_t>(TruncToInt32(Get(g, b, a1)));
  int32_t r = static_cast<int32_t>(x << (a2 & 31));  // bits leaving the word are lost
  Set(s, b, a3 != 0 ? a3 : a1, static_cast<float>(r));
}

// ---- Random numbers ----

void Rand(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
          int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  float lo = static_cast<float>(Lit(a2));
  float hi = static_cast<float>(Lit(a3));
  float r = DrawRandom();
  // With literals 100 and 300, a draw of 0.5 gives 1 + 0.5 * 2 = 2.
  Set(s, b, a1, lo + r * (hi - lo));
}

void AddRand(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
             int32_t a2, int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  float lo = static_cast<float>(Lit(a2));
  float hi = static_cast<float>(Lit(a3));
  float old = Get(g, b, a1);
  // Drawn even when both bounds are equal, so each run advances the generator by one call.
  float r = DrawRandom();
  Set(s, b, a1, old + lo + r * (hi - lo));
}

// The bounds are variables with no literal form; both are read before the write, so a1 may be one
// of them.
void RandVar(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
             int32_t a2, int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  float lo = Get(g, b, a2);
  float hi = Get(g, b, a3);
  float r = DrawRandom();
  Set(s, b, a1, lo + (hi - lo) * r);
}

// ---- Groups of consecutive variables ----

struct SlotValue {
  // Counted from the group's first variable. It must not be negative: WriteGroup checks only the
  // largest offset.
  int32_t offset;
  int32_t value;
};

// Writes the integers into V + offset; a block that runs past the last slot is refused whole.
template <size_t N>
void WriteGroup(VariableSetter* s, uint8_t* b, int32_t v, const SlotValue (&items)[N]) {
  int32_t last = 0;
  for (const SlotValue& it : items)
    if (it.offset > last) last = it.offset;
  // Tested before the first write, so a refused group leaves no part behind.
  if (!ValidSlotBlock(v, last)) return;
  for (const SlotValue& it : items) Set(s, b, v + it.offset, static_cast<float>(it.value));
}

// The low three bits of a4 are spread over three variables: 5 stores 1, 0, 1 at offsets 8, 9 and
// 10. A zero a3 becomes 24.
void MsgFont(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t a4) {
  WriteGroup(s, BlockAt(base, own), a1,
             {{6, a2}, {7, a3 != 0 ? a3 : 24}, {8, a4 & 1}, {9, (a4 >> 1) & 1}, {10, (a4 >> 2) & 1}});
}

// With the same a1, MsgFont, MsgColor and MsgStyle fill offsets 6 to 16 without overlap.
void MsgColor(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
              int32_t a3, int32_t a4) {
  WriteGroup(s, BlockAt(base, own), a1, {{11, a2}, {12, a3}, {13, a4}});
}

void MsgStyle(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
              int32_t a3, int32_t a4) {
  WriteGroup(s, BlockAt(base, own), a1, {{14, a2}, {15, a3}, {16, a4}});
}

template <int32_t K1, int32_t K2, int32_t K3>
void SelSet(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
            int32_t a3, int32_t a4) {
  // The offsets may leave gaps: SelSet<4, 5, 22> at a1 = 100 writes 104, 105 and 122.
  WriteGroup(s, BlockAt(base, own), a1, {{K1, a2}, {K2, a3}, {K3, a4}});
}

// The source event of the choice readers: below 1 means the own event. Its variables are read
// without moving CurrentEventIndex.
uint8_t* ChoiceSource(uint8_t* base, int32_t own, int32_t id) {
  int32_t e = id < 1 ? own : id;
  return EventOk(e) ? BlockAt(base, e) : nullptr;
}

// Both values are read before either is written, because the source may be the own event and a1
// may name a slot still to be read.
void SelGet1(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t a4) {
  uint8_t* src = ChoiceSource(base, own, a3);
  if (!src || !ValidSlotBlock(a4, 21)) return;
  uint8_t* b = BlockAt(base, own);
  float first = Get(g, src, a4 + 20);
  float second = Get(g, src, a4 + 21);
  Set(s, b, a1, first);
  Set(s, b, a2, second);
}

void SelGet2(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t) {
  uint8_t* src = ChoiceSource(base, own, a2);
  if (!src || !ValidSlotBlock(a3, 26)) return;
  Set(s, BlockAt(base, own), a1, Get(g, src, a3 + 26));
}

void SelGet3(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t a4) {
  uint8_t* src = ChoiceSource(base, own, a3);
  if (!src || !ValidSlotBlock(a4, 28)) return;
  uint8_t* b = BlockAt(base, own);
  float first = Get(g, src, a4 + 27);
  float second = Get(g, src, a4 + 28);
  Set(s, b, a1, first);
  Set(s, b, a2, second);
}

// ---- Date and time ----

void GetDate(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t,
             int32_t, int32_t) {
  if (!ValidSlotBlock(a1, 7)) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so the two cannot disagree. Before the epoch
  // the remainder is negative, and -1 becomes 999.
  int32_t ms = static_cast<int32_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  if (ms < 0) ms += 1000;
  // Zeroed so that a failed localtime still stores defined values: year 1900, month 1, day 0.
  std::tm local{};
  if (const std::tm* t = std::localtime(&secs)) local = *t;  // one thread: the static result is ours
  WriteGroup(s, BlockAt(base, own), a1,
             {{0, local.tm_year + 1900},
              {1, local.tm_mon + 1},
              {2, local.tm_mday},
              {3, local.tm_hour},
              {4, local.tm_min},
              {5, local.tm_sec},
              {6, ms},
              {7, local.tm_wday}});
}

// ---- Fixed fields ----

void SetHitRect(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  // The corners go into the block as given, neither scaled by hundredths nor sorted.
  WrI32(b, CR::cHitX1, a1);
  WrI32(b, CR::cHitY1, a2);
  WrI32(b, CR::cHitX2, a3);
  WrI32(b, CR::cHitY2, a4);
}

void SetTextCh(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
               int32_t a2, int32_t a3, int32_t a4) {
  // The cast turns a negative index into a huge one, so one test covers both ends of the text
  // field.
  if (static_cast<uint32_t>(a1) >= CR::kTextSize) return;
  int32_t e = a4 == 0 ? own : a4;
  if (!EventOk(e)) return;
  int32_t v = IntOr(g, BlockAt(base, own), a2, a3);
  // Only the low byte is kept: 321 stores 65.
  BlockAt(base, e)[CR::kTextOffset + a1] = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}

}  // namespace

// BuiltInHandlers in script_machine.cpp calls this again on its own table to detect replaced
// slots, so it must give the same handlers each time. The numbers must also agree with
// FastCommand, kDivCommand and QuietWrites there; QuietWrites lists which arguments name written
// variables, so a handler that gains another write needs its entry changed.
void RegisterValueCommands(ScriptCommandHandler* t) {
  t[6] = Let;
  t[7] = LetFrom;
  t[74] = LetTo;
  t[294] = LetInt;
  t[14] = ArithCommand<ArithOp::Add>;
  t[32] = ArithCommand<ArithOp::Sub>;
  t[15] = ArithCommand<ArithOp::Mul>;
  t[98] = Div;
  t[193] = Mod;
  t[114] = MulAdd;
  t[26] = AddLim;
  t[33] = SubLim;
  t[45] = Decay;
  t[109] = Clamp;
  t[22] = BitOp<Bits::And>;
  t[73] = BitOp<Bits::Or>;
  t[23] = BitOp<Bits::Xor>;
  t[69] = Shr;
  t[70] = Shl;
  t[18] = Rand;
  t[47] = AddRand;
  t[213] = RandVar;
  t[131] = MsgFont;
  t[132] = MsgColor;
  t[133] = MsgStyle;
  t[168] = SelSet<4, 5, 22>;
  t[169] = SelSet<14, 15, 17>;
  t[170] = SelSet<18, 29, 60>;
  t[171] = SelSet<23, 24, 25>;
  t[172] = SelGet1;
  t[173] = SelGet2;
  t[174] = SelGet3;
  t[187] = GetDate;
  t[136] = SetHitRect;
  t[237] = SetTextCh;
}

}  // namespace script
