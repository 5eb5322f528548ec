// Flow, value, math and counter commands: registration and the operand helpers they share.
#pragma once

#include <bit>
#include <cstdint>

#include "host/core/random.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/script_types.h"
#include "runtime/state/events.h"

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterFlowCommands(ScriptCommandHandler* table);
void RegisterValueCommands(ScriptCommandHandler* table);
void RegisterMathCommands(ScriptCommandHandler* table);
void RegisterCounterCommands(ScriptCommandHandler* table);

namespace ops {

// An event ID from a literal or a variable: the real events and the scratch record.
inline bool EventOk(int32_t id) { return ev::Valid(id); }

// A slot outside the tables is no variable: it reads 0 and ignores writes.
inline bool ValidSlot(int32_t slot) { return slot > 0 && slot < kVariableCount; }

// Slots first .. first + last lie inside the tables (a block of consecutive variables).
inline bool ValidSlotBlock(int32_t first, int32_t last) {
  return first >= 0 && static_cast<int64_t>(first) + last < kVariableCount;
}

inline float Get(VariableGetter* getters, uint8_t* block, int32_t slot) {
  return ValidSlot(slot) ? getters[slot](block) : 0.0f;
}
inline void Set(VariableSetter* setters, uint8_t* block, int32_t slot, float v) {
  if (ValidSlot(slot)) setters[slot](block, v);
}

// A real literal: the stored integer in hundredths.
inline double Lit(int32_t a) { return a * 0.01; }

// Value B of two-operand commands: variable `slot` when it is not 0, else the real literal.
inline double ValueOr(VariableGetter* getters, uint8_t* block, int32_t slot, int32_t literal) {
  return slot != 0 ? static_cast<double>(Get(getters, block, slot)) : Lit(literal);
}

// A + B, A - B or A * B of add, sub and mul: computed in double and rounded to a real. Which
// NaN a result that is not a number carries is written out in bits, not left to the processor
// or to the optimiser (which may narrow the double steps to single ones, drop a conversion that
// would have quieted a signalling NaN, or swap the operands of add and mul): with two NaN
// operands add and mul keep B's and sub keeps A's, with one that one, and with none (infinity
// minus infinity, zero times infinity) the processor's default NaN, negative; always quiet.
// The handlers and the line loop both compute through this, so saved bytes and printed signs
// never depend on the path or the build.
enum class ArithOp { Add, Sub, Mul };

// The bits of a real NaN: `b` rounded to a real keeps the sign and the top of the payload.
inline uint32_t RealNaNBits(double b) {
  const uint64_t u = std::bit_cast<uint64_t>(b);
  return static_cast<uint32_t>(u >> 63 << 31) | 0x7F800000u | (static_cast<uint32_t>(u >> 29) & 0x007FFFFFu);
}

template <ArithOp O>
[[gnu::noinline, gnu::cold]] float ArithNaN(float a, double b) {
  constexpr uint32_t kQuiet = 0x00400000u, kDefaultNaN = 0xFFC00000u;
  const bool nanA = a != a, nanB = b != b;
  uint32_t bits = kDefaultNaN;
  if (nanB && (!nanA || O != ArithOp::Sub)) bits = RealNaNBits(b);
  else if (nanA) bits = std::bit_cast<uint32_t>(a);
  return std::bit_cast<float>(bits | kQuiet);
}

template <ArithOp O>
inline float Arith(float a, double b) {
  const double x = a;
  const float r = static_cast<float>(O == ArithOp::Add ? x + b : O == ArithOp::Sub ? x - b : x * b);
  if (r != r) [[unlikely]] return ArithNaN<O>(a, b);
  return r;
}

// A / B of div, as Arith computes: with two NaN operands A's NaN, with one that one, with
// none (zero by zero, infinity by infinity) the default NaN; always quiet.
[[gnu::noinline, gnu::cold]] inline float DivideNaN(float a, double b) { return ArithNaN<ArithOp::Sub>(a, b); }
inline float Divide(float a, double b) {
  const float r = static_cast<float>(static_cast<double>(a) / b);
  if (r != r) [[unlikely]] return DivideNaN(a, b);
  return r;
}

// add_lim: A + B, then the smaller of that and L when L >= 0, else the larger (a sum that is
// not a number gives L).
inline float AddLimited(float a, double b, double lim) {
  const double sum = static_cast<double>(a) + b;
  return static_cast<float>(lim >= 0 ? (sum < lim ? sum : lim) : (sum > lim ? sum : lim));
}

// Integer argument: variable `slot` truncated when it is not 0, else the literal as stored.
inline int32_t IntOr(VariableGetter* getters, uint8_t* block, int32_t slot, int32_t literal) {
  return slot != 0 ? TruncToInt32(Get(getters, block, slot)) : literal;
}

// Continue at line t: the loop adds 1 after the handler. A target below 0 stays below 0,
// which the interpreter refuses.
inline void JumpTo(uint8_t* own, int32_t line) {
  int64_t t = static_cast<int64_t>(line) - 1;
  WrI32(own, CR::LineCounter, t < INT32_MIN ? INT32_MIN : static_cast<int32_t>(t));
}
inline void JumpIfSet(uint8_t* own, int32_t line) {
  if (line != 0) JumpTo(own, line);
}
inline void EndRun(uint8_t* own) { WrI32(own, CR::LineCounter, kScriptLines); }
inline void Answer(uint8_t* own, int32_t v) { WrI32(own, CR::cRetVal, v); }

// Next value 0..32767 of the runtime's one random generator, as a real in [0, 1).
inline float DrawRandom() { return static_cast<float>(host::rand()) / 32768.0f; }

// Points CurrentEventIndex at another event for one access and restores it.
class CurrentEventScope {
 public:
  explicit CurrentEventScope(int32_t event) : saved_(CurrentEventIndex) { CurrentEventIndex = event; }
  ~CurrentEventScope() { CurrentEventIndex = saved_; }
  CurrentEventScope(const CurrentEventScope&) = delete;
  CurrentEventScope& operator=(const CurrentEventScope&) = delete;

 private:
  int32_t saved_;
};

}  // namespace ops
}  // namespace script
