// Flow, value, math and counter commands: registration and the operand helpers they share.
#pragma once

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

// A + B, A - B or A * B of add, sub and mul, in double. With two NaN operands the processor
// keeps the NaN of whichever operand the compiler happened to put first, so which payload and
// sign survive is fixed here: add and mul keep B's, sub keeps A's. The handlers and the line
// loop both compute through this, so saved bytes and printed signs never depend on the path.
enum class ArithOp { Add, Sub, Mul };
template <ArithOp O>
inline double Arith(double a, double b) {
  const double r = O == ArithOp::Add ? a + b : O == ArithOp::Sub ? a - b : a * b;
  // Values converted from float are quiet NaNs already, so returning one as it is matches
  // what the arithmetic gives.
  if (r != r && a != a && b != b) [[unlikely]]
    return O == ArithOp::Sub ? a : b;
  return r;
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
