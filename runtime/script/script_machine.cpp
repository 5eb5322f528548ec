#include "runtime/script/script_machine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/script/angles.h"
#include "runtime/script/call_commands.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"
#include "runtime/script/engine_calls.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

ScriptCommandHandler ScriptCommandTable[kCommandCount];
int32_t ScriptStepCounter = 0;
int32_t CurrentScriptEvent = 0;
char ScriptErrorText[512];
int32_t ReplayedInput[16];

namespace {

// Line loops running inside other line loops on the native stack: runs started by a path
// step inside a script, and called scripts started outside any line loop. Called scripts
// inside a loop keep their frames on the loop's own heap stack and are bounded only by the
// step guard.
int32_t NestedRuns = 0;

// False (after ending the budget as the step guard does) when one more nested run would go
// deeper than the native stack allows.
bool EnterNested(int32_t own) {
  if (NestedRuns < kMaxNestedRuns) {
    ++NestedRuns;
    return true;
  }
  ReportInfiniteLoop(own);
  ScriptStepCounter = kStepLimit;
  return false;
}

// The innermost running line loop. A called script for that loop's event is handed to it
// (`callRequested`) instead of running inside the handler.
struct LineLoop {
  uint8_t* base;
  VariableGetter* getters;
  VariableSetter* setters;
  int32_t own;
  bool callRequested = false;
  int32_t callTarget = 0;
  int32_t callReturnLine = 0;
};
LineLoop* InnermostLoop = nullptr;

// Counts the reports shown: a box waits for its answer, and the line loop trusts nothing it
// decoded before one.
uint32_t ReportsShown = 0;

// Stores the report (cut to 511 bytes, never inside a double-byte character) and shows it.
void ShowReport(const std::string& utf8) {
  ++ReportsShown;
  std::string sjis = host::Utf8ToSjis(utf8);
  size_t n = 0;
  while (n < sjis.size()) {
    size_t step = host::IsDBCSLeadByte(static_cast<uint8_t>(sjis[n])) ? 2 : 1;
    if (n + step > sizeof(ScriptErrorText) - 1) break;
    n += step;
  }
  std::memcpy(ScriptErrorText, sjis.data(), n);
  ScriptErrorText[n] = '\0';
  host::MessageBox(std::string_view(ScriptErrorText, n), kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
}

std::string Num(int32_t v) { return std::to_string(v); }

bool IsScriptEvent(int32_t id) { return ev::Valid(id) && ev::Kind(id) == kKindScript; }

}  // namespace

void script::ReportScriptError(int32_t own, const char* commandName, const char* textUtf8) {
  int32_t line = ev::I32(own, CR::LineCounter);
  ShowReport("スクリプトエラー\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) + "\r　スクリプトデータ:" +
             Num(CurrentScriptEvent) + "　" + Num(line) + "行目【" + commandName + "】\r" + textUtf8);
  QuitFlag = 1;
}

void script::ReportDefinitionError(int32_t own, const char* actionUtf8, const char* textUtf8) {
  ShowReport("イベント定義エラー\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) + "\r【" + actionUtf8 +
             "】\r" + textUtf8);
  QuitFlag = 1;
}

void script::ReportInfiniteLoop(int32_t own) {
  // The flag goes up before the box, so a frame waiting on the box is already ending.
  QuitFlag = 1;
  ShowReport("スクリプト無限ループ検知\r　シーン:#" + Num(CurrentScene) + " イベント:" + Num(own) +
             "\r　スクリプトデータ:" + Num(CurrentScriptEvent) +
             "　\rスクリプト内に無限ループ箇所があるため、処理を中断します。");
}

void EmptyCommand(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

namespace {

// Commands the line loop runs itself while their table slots hold the built-in handlers.
enum FastCommand : int32_t { kFastEmpty = 0, kFastJump = 5, kFastLet = 6, kFastEnd = 8, kFastAdd = 14,
                             kFastMul = 15, kFastLoop = 16, kFastCall = 20, kFastAddLim = 26, kFastSub = 32,
                             kFastNe = 39, kFastEq = 40, kFastGt = 41, kFastLt = 42, kFastGe = 43, kFastLe = 44 };
constexpr int32_t kFastCommands[] = {kFastEmpty, kFastJump, kFastLet, kFastEnd, kFastAdd,   kFastMul,
                                     kFastLoop,  kFastCall, kFastAddLim, kFastSub, kFastNe, kFastEq,
                                     kFastGt,    kFastLt,   kFastGe,  kFastLe};
// div (98) lies past the mask's 64 bits: its op asks the table itself.
constexpr int32_t kDivCommand = 98;
constexpr uint64_t kFastSet = [] {
  uint64_t m = 0;
  for (int32_t k : kFastCommands) m |= uint64_t{1} << k;
  return m;
}();
// In the loop's mask: a handler ran since the mask was taken; the next line the loop could
// run itself takes it again (handler-only stretches never pay for it).
constexpr uint64_t kMaskStale = uint64_t{1} << 63;
static_assert((kFastSet & kMaskStale) == 0);

// The handlers the flow and value families register, to tell a replaced slot from a built-in one.
const ScriptCommandHandler* BuiltInHandlers() {
  static const auto* table = [] {
    static ScriptCommandHandler t[kCommandCount] = {};
    RegisterFlowCommands(t);
    RegisterValueCommands(t);
    RegisterMathCommands(t);
    RegisterArrayCommands(t);
    t[kFastEmpty] = &EmptyCommand;
    t[kFastCall] = &CmdCallScript;
    return t;
  }();
  return table;
}

// Bit k set: command k may run in the loop. Only with the runtime's own variable tables,
// whose plain slots PlainFieldTable describes.
uint64_t FastCommandMask(VariableGetter* getters, VariableSetter* setters) {
  if (getters != VariableGetterTable || setters != VariableSetterTable) return 0;
  const ScriptCommandHandler* builtIn = BuiltInHandlers();
  uint64_t mask = 0;
  for (int32_t k : kFastCommands)
    if (ScriptCommandTable[k] == builtIn[k]) mask |= uint64_t{1} << k;
  return mask;
}

// The plain field of a variable slot (1..679, as the commands count them), or `Other`.
inline PlainField PlainSlot(int32_t slot) {
  // Unsigned before the subtraction: a stored slot may be any int32, INT32_MIN included.
  return static_cast<uint32_t>(slot) - 1u < uint32_t(kVariableCount - 1) ? PlainFieldTable[slot]
                                                                         : PlainField{FieldKind::Other, 0};
}

// Arguments of a handler line that name variables it writes (bit n: argument n + 1).
constexpr uint8_t kWritesA1 = 1, kWritesA3 = 4, kWritesA4 = 8;
constexpr uint8_t kNotQuiet = 0xFF;

// Built-in handlers that can neither write script data nor replace a table slot: they write
// the own event's fields, the own variables their arguments name, elements of array-data
// events and the random generator's state, and report through the script error. Returns the
// arguments that name written variables, or kNotQuiet. Such a line keeps the decoded lines
// trusted and the command mask taken when each written variable is a plain field, a global
// or no variable (a setter with effects elsewhere may write any event).
uint8_t QuietWrites(int32_t command, int32_t a3, int32_t a4) {
  switch (command) {
    case 6:  // let into the own event
      return a4 == 0 ? kWritesA1 : kNotQuiet;
    case 294:  // let_int into the own event
      return a3 == 0 ? kWritesA1 : kNotQuiet;
    case 14: case 15: case 32: case 98:  // add, mul, sub, div
    case 292: case 293:                  // ceil_step, floor_step
      return kWritesA1 | kWritesA4;
    case 69: case 70:  // shr, shl
      return kWritesA1 | kWritesA3;
    case 18: case 22: case 23: case 26: case 33: case 45: case 47: case 73: case 109: case 114: case 193:
    case 213:  // rand, and, xor, add_lim, sub_lim, decay, add_rand, or, clamp, mul_add, mod, rand_var
    case 186:  // get_array
    case 71: case 141: case 194: case 195: case 204: case 205: case 223:  // get_dist, abs, sine tables, line_dist
      return kWritesA1;
    case 184: case 185:  // let_array, let_array2: elements of array-data events only
    case 125: case 224:  // turn_accel, move_angle: own fields
      return 0;
    default:
      // sin to sign: each writes its a1.
      return command >= 269 && command <= 288 ? kWritesA1 : kNotQuiet;
  }
}

// The counter after a jump to line `target`: the handler leaves target - 1 (clamped at
// INT32_MIN) and the loop adds 1.
inline int32_t JumpedLine(int32_t target) {
  return target == INT32_MIN ? INT32_MIN + 1 : target;
}

// Below this magnitude an int32 converts to float and back unchanged.
constexpr int32_t kExactInFloat = 1 << 24;

using ops::ArithOp;

// |v| <= 2^24: an int32 that float holds exactly, and whose sums with another such stay exact in double.
inline bool SmallInt(int32_t v) {
  return static_cast<uint32_t>(v) + uint32_t(kExactInFloat) <= uint32_t(2 * kExactInFloat);
}

// The int32 word an integer plain slot (a block field or a global) keeps its value in.
inline uint8_t* IntWord(PlainField f, uint8_t* block, int32_t* globals) {
  // A branch, not a select: the word's address is then known as soon as the slot's entry is.
  if (__builtin_expect(f.kind == FieldKind::Int, 1)) return block + f.at;
  return reinterpret_cast<uint8_t*>(globals + f.at);
}

// add, sub and mul: A (op) B, B a variable or a literal in hundredths, into the result slot
// or A, computed in double and stored through the slot's conversion.
template <ArithOp O>
inline bool FastArith(const uint8_t* l, uint8_t* block, int32_t* globals) {
  int32_t a1 = RdI32(l, SL::Arg1), a2 = RdI32(l, SL::Arg2), a4 = RdI32(l, SL::Arg4);
  PlainField fx = PlainSlot(a1);
  if (O != ArithOp::Mul && a2 == 0 && a4 == 0 && fx.kind == FieldKind::Int) [[likely]] {
    // The common counter step: an own integer field plus or minus a whole literal.
    const int32_t a3 = RdI32(l, SL::Arg3), k = a3 / 100, x = RdI32(block, fx.at);
    if (k * 100 == a3 && SmallInt(k) && SmallInt(x)) [[likely]] {
      const int32_t r = O == ArithOp::Add ? x + k : x - k;  // within 2^25
      if (SmallInt(r)) [[likely]] {
        WrI32(block, fx.at, r);
        return true;
      }
    }
  }
  if (fx.kind == FieldKind::Other) return false;
  PlainField fr = fx;
  if (a4 != 0) {
    fr = PlainSlot(a4);
    if (fr.kind == FieldKind::Other) return false;
  }
  PlainField fy{FieldKind::Other, 0};
  if (a2 != 0) {
    fy = PlainSlot(a2);
    if (fy.kind == FieldKind::Other) return false;
  }
  if (O != ArithOp::Mul && fx.kind != FieldKind::Real && fr.kind != FieldKind::Real &&
      fy.kind != FieldKind::Real) {
    // Integer slots and a whole B: while every value stays within 2^24 the float and double
    // steps are exact and the result is the integer sum or difference. A literal is whole
    // exactly when it is a multiple of 100 (its product with 0.01 then rounds to the quotient).
    int32_t k;
    bool whole;
    if (a2 == 0) {
      const int32_t a3 = RdI32(l, SL::Arg3);
      k = a3 / 100;
      whole = k * 100 == a3;
    } else {
      k = RdI32(IntWord(fy, block, globals), 0);
      whole = true;
    }
    const int32_t x = RdI32(IntWord(fx, block, globals), 0);
    if (whole && SmallInt(k) && SmallInt(x)) {
      const int32_t r = O == ArithOp::Add ? x + k : x - k;
      if (SmallInt(r)) {
        WrI32(IntWord(fr, block, globals), 0, r);
        return true;
      }
    }
  }
  const double y = a2 != 0 ? static_cast<double>(ReadPlain(fy, block, globals)) : RdI32(l, SL::Arg3) * 0.01;
  const float x = ReadPlain(fx, block, globals);
  WritePlain(fr, block, globals, ops::Arith<O>(x, y));
  return true;
}

// loop: while counter A < B, A + 1 and on at line C; else on at line D when D is not 0.
inline bool FastLoop(const uint8_t* l, uint8_t* block, int32_t* globals, int32_t line, int32_t& next) {
  PlainField f = PlainSlot(RdI32(l, SL::Arg1));
  int32_t n;
  const bool exact = f.kind == FieldKind::Int;
  if (exact) {
    // A counter field of moderate size passes through float unchanged.
    n = RdI32(block, f.at);
    if (n <= -kExactInFloat || n >= kExactInFloat) n = TruncToInt32(static_cast<float>(n));
  } else if (f.kind != FieldKind::Other) {
    n = TruncToInt32(ReadPlain(f, block, globals));
  } else {
    return false;
  }
  if (n < RdI32(l, SL::Arg2)) {
    // n < B <= INT32_MAX, so n + 1 fits; below 2^24 it is stored as it is.
    if (exact && n < kExactInFloat && n >= -kExactInFloat) WrI32(block, f.at, n + 1);
    else WritePlain(f, block, globals, static_cast<float>(n + 1));
    next = JumpedLine(RdI32(l, SL::Arg3));
  } else if (int32_t a4 = RdI32(l, SL::Arg4); a4 != 0) {
    next = JumpedLine(a4);
  } else {
    next = line + 1;
  }
  return true;
}

// What RunFast returns for a line it leaves to the command's handler; no line counter the
// loop stores after a line is INT32_MIN.
constexpr int32_t kNotRun = INT32_MIN;

// Runs `command` in place when it is one of the loop's own (bit set in `fast`) and its
// operands are plain slots or literals. Returns the line counter the loop would store after
// the handler, or kNotRun (nothing done). No plain slot aliases the own line counter.
inline int32_t RunFast(uint64_t fast, int32_t command, const uint8_t* l, uint8_t* block, int32_t line) {
  int32_t* const globals = GlobalVariableBlock;
  auto on = [fast](FastCommand c) { return (fast >> c & 1u) != 0; };
  switch (command) {
    case kFastEmpty:
      return on(kFastEmpty) ? line + 1 : kNotRun;
    case kFastEnd:
      return on(kFastEnd) ? kScriptLines + 1 : kNotRun;
    case kFastJump: {
      if (!on(kFastJump)) return kNotRun;
      int32_t a2 = RdI32(l, SL::Arg2);
      if (a2 == 0) return JumpedLine(RdI32(l, SL::Arg1));
      PlainField f = PlainSlot(a2);
      if (f.kind == FieldKind::Other) return kNotRun;
      return JumpedLine(TruncToInt32(ReadPlain(f, block, globals)));
    }
    case kFastAdd:
      return on(kFastAdd) && FastArith<ArithOp::Add>(l, block, globals) ? line + 1 : kNotRun;
    case kFastSub:
      return on(kFastSub) && FastArith<ArithOp::Sub>(l, block, globals) ? line + 1 : kNotRun;
    case kFastMul:
      return on(kFastMul) && FastArith<ArithOp::Mul>(l, block, globals) ? line + 1 : kNotRun;
    case kFastLoop: {
      if (!on(kFastLoop)) return kNotRun;
      int32_t next = kNotRun;
      FastLoop(l, block, globals, line, next);
      return next;
    }
    default:
      return kNotRun;
  }
}

[[gnu::noinline, gnu::cold]] void ReportNoCommand(int32_t own, int32_t command) {
  std::string name = "命令" + std::to_string(command);
  ReportScriptError(own, name.c_str(), "存在しない命令番号です。");
}

// Runs line `line` (bytes `l`) through the command table, or reports a command number
// outside it, with the step count and the line counter brought up to date around it.
// Returns the line counter the loop goes on from (plus 1 already) or that the handler asked
// for a called script, and the steps left.
struct Handled {
  int32_t next;
  bool called;
  int64_t budget;
};
static_assert(sizeof(Handled) == 16, "returned in two registers");
[[gnu::noinline]] Handled RunHandler(LineLoop& loop, uint8_t* block, const uint8_t* l, int32_t line,
                                     int64_t budget) {
  ScriptStepCounter = static_cast<int32_t>(kStepLimit - 1 - budget);
  WrI32(block, CR::LineCounter, line);
  const int32_t command = RdI32(l, SL::Command);
  if (command < 0 || command >= kCommandCount) [[unlikely]]
    ReportNoCommand(loop.own, command);
  else
    ScriptCommandTable[command](loop.base, loop.getters, loop.setters, loop.own, RdI32(l, SL::Arg1),
                                RdI32(l, SL::Arg2), RdI32(l, SL::Arg3), RdI32(l, SL::Arg4));
  // The handler may have counted steps or moved the counter.
  budget = int64_t{kStepLimit - 1} - ScriptStepCounter;
  if (loop.callRequested) return {0, true, budget};
  return {static_cast<int32_t>(static_cast<uint32_t>(RdI32(block, CR::LineCounter)) + 1u), false, budget};
}

// ---- Decoded lines ----
// A script's lines are decoded into ops with their variable fields, literals and jump
// targets resolved, so the common lines run without looking anything up. An op is trusted
// only after it has been compared with its line's stored bytes in the current epoch (lines
// left to their handlers are read as stored every time and need no comparison). A new
// epoch starts with every run, after every handler (anything that could write script
// data) and when a decoded slot changes hands between two scripts, so scripts that are
// rewritten or reloaded run as stored. Switching scripts through a call or its end keeps
// the epoch: no handler ran, so no line changed.

enum OpKind : uint8_t { kOpUndecoded, kOpRaw, kOpEmpty, kOpEnd, kOpJump, kOpAddLit, kOpSubLit, kOpAddVar,
                        kOpSubVar, kOpLoop, kOpArithF, kOpArithD, kOpNe, kOpEq, kOpGt, kOpLt, kOpGe, kOpLe, kOpCall,
                        kOpAddFrac, kOpAddLitG, kOpAddFracG, kOpMulLit, kOpLetWord, kOpLetInt, kOpLetVar, kOpHandler,
                        kOpDiv, kOpAddLim, kOpKinds };

struct Op {
  uint32_t epoch;   // the epoch in which the op was last compared with its line; 0: none
  uint8_t kind;     // OpKind
  uint8_t command;  // its bit in the fast mask
  FieldKind xKind;  // Arith/Compare: A's kind (Int, Real or Global)
  FieldKind yKind;  // Arith/Compare/Let: B's kind, Other for the literal
  FieldKind rKind;  // Arith/Let: the result's kind
  uint16_t x;       // A's field in the own block (or the global's index; for the ...G kinds, MulLit and
                    // LetWord/LetInt, where the kind says which, the global's byte offset)
  uint16_t y;       // AddVar/SubVar/Arith/Compare/Let: B's field
  uint16_t r;       // AddVar/SubVar/Arith/Let: the result's field
  int32_t k;        // AddLit/SubLit/MulLit: the signed whole literal; AddFrac: the signed literal's floor; Loop:
                    // the limit B; Compare: the literal as stored (hundredths); Call: the script event;
                    // LetWord: the word stored; Handler: the command
  int32_t lo;       // AddLit/SubLit/AddFrac: lowest A whose value and result both stay exact ...
  uint32_t span;    // ... and the width of that range
  int32_t next;     // byte offset from this op to the op that runs next
  int32_t other;    // Loop: byte offset from this op to the op after the last round; Compare: to the jump
                    // target, or kNoJump when the answer goes to cRetVal
  float litF;       // Compare: the literal as a real; ArithF: the literal B
  double lit;       // ArithD: the literal B (stored value times 0.01)
};
static_assert(sizeof(Op) == 48);

struct DecodedScript {
  // Decodes every line as "run it from its bytes": for a script whose lines the own
  // event's fields overlap, so that a write can change a line already compared.
  bool bytesOnly = false;
  // The lines the ops were last trusted for: another script taking the slot starts a new epoch.
  const uint8_t* owner = nullptr;
  // One op per line and the op past the last line (never trusted: reaching it ends the run).
  Op ops[kScriptLines + 1] = {};
  // The bytes each op was decoded from.
  uint8_t bytes[kScriptLines][kLineBytes] = {};
};

// Scripts by event index; two scripts sharing a slot only cost each other decoding.
constexpr int32_t kDecodedSlots = 1024;
std::unique_ptr<DecodedScript> DecodedScripts[kDecodedSlots];
DecodedScript SelfWritingScript{true};
uint32_t DecodeEpoch = 0;
uint32_t DecodedForFields = 0;  // PlainFieldGeneration the ops were decoded with

template <typename F>
void EachDecodedScript(F f) {
  for (auto& d : DecodedScripts)
    if (d) f(*d);
  f(SelfWritingScript);
}

[[gnu::noinline, gnu::cold]] uint32_t RestartEpochs() {
  // After 2^32 epochs the counter starts again, with no op trusted.
  EachDecodedScript([](DecodedScript& d) {
    for (Op& op : d.ops) op.epoch = 0;
  });
  return DecodeEpoch = 1;
}

inline uint32_t NewEpoch() {
  if (++DecodeEpoch == 0) [[unlikely]] return RestartEpochs();
  return DecodeEpoch;
}

// The 20 bytes of a line at `a` and `b` are the same (without a library call).
inline bool SameLine(const uint8_t* a, const uint8_t* b) {
  static_assert(kLineBytes == 20);
  uint64_t a0, a1, b0, b1;
  uint32_t a2, b2;
  std::memcpy(&a0, a, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&a2, a + 16, 4);
  std::memcpy(&b0, b, 8);
  std::memcpy(&b1, b + 8, 8);
  std::memcpy(&b2, b + 16, 4);
  return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
}

// The decoded ops for script `scriptEvent` (lines at `lines`) run for the event whose block
// is `block`. Starts a new epoch in `epoch` when the slot last served other lines.
DecodedScript& DecodedFor(int32_t scriptEvent, const uint8_t* lines, const uint8_t* block, uint32_t& epoch) {
  if (DecodedForFields != PlainFieldGeneration) {
    // The plain fields were filled again: decode everything anew.
    EachDecodedScript([](DecodedScript& d) {
      for (Op& op : d.ops) op = Op{};
    });
    DecodedForFields = PlainFieldGeneration;
  }
  const auto at = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  DecodedScript* d;
  if (at(block) < at(lines) + kScriptLines * kLineBytes && at(lines) < at(block) + kBlockBytes) {
    d = &SelfWritingScript;
  } else {
    auto& slot = DecodedScripts[static_cast<uint32_t>(scriptEvent) % kDecodedSlots];
    if (!slot) slot = std::make_unique<DecodedScript>();
    d = slot.get();
  }
  if (d->owner != lines) {
    d->owner = lines;
    epoch = NewEpoch();
  }
  return *d;
}

constexpr int32_t OpOffset(int32_t line) { return line * int32_t(sizeof(Op)); }
// The byte distance from the op of line `from` to that of line `to`: ops reach the next op
// from their own address, so the loop needs no register for the first op.
constexpr int32_t OpStep(int32_t from, int32_t to) { return OpOffset(to) - OpOffset(from); }
// A compare op's `other` when its answer goes to cRetVal.
constexpr int32_t kNoJump = INT32_MIN;
inline bool InScript(int32_t line) { return static_cast<uint32_t>(line) < uint32_t(kScriptLines); }

// An own integer field (not a global) for slot `slot`, or false.
inline bool OwnIntField(int32_t slot, uint16_t& at) {
  const PlainField f = PlainSlot(slot);
  at = f.at;
  return f.kind == FieldKind::Int;
}

// A plain slot's kind and field, or false.
inline bool PlainOperand(int32_t slot, FieldKind& kind, uint16_t& at) {
  const PlainField f = PlainSlot(slot);
  kind = f.kind;
  at = f.at;
  return f.kind != FieldKind::Other;
}

// A plain slot's value as its getter gives it.
inline float ReadOperand(FieldKind kind, uint16_t at, const uint8_t* block, const int32_t* globals) {
  return ReadPlain(PlainField{kind, at}, block, globals);
}

// An integer field or global plus a literal of `hundredths` that is not whole. The handler
// adds in double and rounds the sum to a real before truncating it: while the sum stays where
// a real's half step (plus the double sum's own rounding) is smaller than the literal's
// distance to the nearest whole number, that rounding cannot reach a whole number, so the
// truncated sum is A + floor(literal), plus 1 when the sum is below 0 (truncation goes
// towards 0). False for a whole literal.
bool DecodeAddFrac(Op& op, int64_t hundredths, bool global) {
  const double lit = static_cast<double>(hundredths) * 0.01;
  const double floorLit = std::floor(lit);
  const double frac = lit - floorLit;  // exact
  if (frac == 0) return false;
  const double gap = std::min(frac, 1.0 - frac);
  int bits = 24;  // sums stay within +-2^bits
  while (bits > 1 && std::ldexp(1.0, bits - 25) + std::ldexp(1.0, bits - 52) >= gap) --bits;
  const double limit = std::ldexp(1.0, bits);
  if (bits <= 1 || std::fabs(lit) >= limit) return false;
  // A >= -limit - floor(literal) and A <= limit - floor(literal) - 2 keep -limit < A + literal < limit;
  // A within +-2^24 reads into a real exactly.
  const double lo = std::max(-double{kExactInFloat}, -limit - floorLit);
  const double hi = std::min(double{kExactInFloat}, limit - floorLit - 2);
  if (lo > hi) return false;
  op.kind = global ? kOpAddFracG : kOpAddFrac;
  op.k = static_cast<int32_t>(floorLit);
  op.lo = static_cast<int32_t>(lo);
  op.span = static_cast<uint32_t>(static_cast<int64_t>(hi) - static_cast<int64_t>(lo));
  op.y = 0;
  // A + literal < 0 exactly when A < -floor(literal) (the literal has a fraction).
  op.other = -op.k;
  return true;
}

// An integer field or global for slot `slot`: its kind and, for a global, its byte offset.
inline bool IntWordOperand(int32_t slot, FieldKind& kind, uint16_t& at) {
  const PlainField f = PlainSlot(slot);
  kind = f.kind;
  at = f.kind == FieldKind::Global ? static_cast<uint16_t>(f.at * sizeof(int32_t)) : f.at;
  return f.kind == FieldKind::Int || f.kind == FieldKind::Global;
}

// The int32 word an IntWordOperand names.
inline uint8_t* IntWordAt(FieldKind kind, uint16_t at, uint8_t* block) {
  return (kind == FieldKind::Int ? block : reinterpret_cast<uint8_t*>(GlobalVariableBlock)) + at;
}

// A handler line that keeps the epoch (QuietWrites) when every variable it writes is plain.
void DecodeQuietHandler(Op& op, const uint8_t* l) {
  const int32_t command = RdI32(l, SL::Command);
  const int32_t args[4] = {RdI32(l, SL::Arg1), RdI32(l, SL::Arg2), RdI32(l, SL::Arg3), RdI32(l, SL::Arg4)};
  const uint8_t writes = QuietWrites(command, args[2], args[3]);
  if (writes == kNotQuiet) return;
  for (int n = 0; n < 4; ++n)
    if ((writes >> n & 1u) && static_cast<uint32_t>(args[n]) - 1u < uint32_t(kVariableCount - 1) &&
        PlainSlot(args[n]).kind == FieldKind::Other)
      return;
  op.kind = kOpHandler;
  op.k = command;
}

// Decodes line `line` (bytes `l`, command `command`, one the loop runs itself) into `op`.
// Shapes the ops below do not cover stay raw and run from the bytes (RunFast, else the
// handler), as do the ops' own cases outside their exact range.
void DecodeFast(Op& op, int32_t line, const uint8_t* l, int32_t command) {
  op.command = static_cast<uint8_t>(command);
  op.next = OpStep(line, line + 1);
  const int32_t a1 = RdI32(l, SL::Arg1), a2 = RdI32(l, SL::Arg2), a3 = RdI32(l, SL::Arg3), a4 = RdI32(l, SL::Arg4);
  // add, sub and mul on any plain slots: A (op) B into the result slot, through the
  // accessors' conversions.
  const auto generalArith = [&] {
    if (!PlainOperand(a1, op.xKind, op.x)) return;
    op.rKind = op.xKind;
    op.r = op.x;
    if (a4 != 0 && !PlainOperand(a4, op.rKind, op.r)) return;
    op.yKind = FieldKind::Other;
    if (a2 != 0 && !PlainOperand(a2, op.yKind, op.y)) return;
    op.lit = a3 * 0.01;
    op.litF = static_cast<float>(op.lit);
    // Two reals added, subtracted or multiplied in double and rounded to a real give the
    // real operation's own result (double holds more than twice a real's digits), so B as a
    // variable or a literal that a real holds exactly runs in single precision.
    op.kind = a2 != 0 || static_cast<double>(op.litF) == op.lit ? kOpArithF : kOpArithD;
  };
  switch (command) {
    case kFastEmpty:
      op.kind = kOpEmpty;
      return;
    case kFastEnd:
      op.kind = kOpEnd;
      return;
    case kFastJump:
      if (a2 == 0 && InScript(JumpedLine(a1))) {
        op.kind = kOpJump;
        op.next = OpStep(line, JumpedLine(a1));
      }
      return;
    case kFastLet: {
      // Into the own event: the value as it is read (a real keeps its bits), stored through the
      // destination's conversion.
      if (a4 != 0) return;
      const PlainField fr = PlainSlot(a1);
      if (fr.kind == FieldKind::Other) return;
      if (a2 == 0) {
        // A literal: the word the setter would store.
        const float v = static_cast<float>(a3 * 0.01);
        op.kind = kOpLetWord;
        op.k = fr.kind == FieldKind::Real ? std::bit_cast<int32_t>(v) : StoreInt(v);
        IntWordOperand(a1, op.rKind, op.r);
        if (op.rKind == FieldKind::Real) op.rKind = FieldKind::Int;  // a word of the own block
        return;
      }
      if (IntWordOperand(a1, op.rKind, op.r) && IntWordOperand(a2, op.yKind, op.y)) {
        op.kind = kOpLetInt;
        return;
      }
      if (!PlainOperand(a1, op.rKind, op.r) || !PlainOperand(a2, op.yKind, op.y)) return;
      op.kind = kOpLetVar;
      return;
    }
    case kFastAdd:
    case kFastSub: {
      const bool add = command == kFastAdd;
      const bool global = PlainSlot(a1).kind == FieldKind::Global;
      if (a2 == 0 && a4 == 0 && (global || PlainSlot(a1).kind == FieldKind::Int)) {
        // A plus or minus a literal, A stays the result.
        IntWordOperand(a1, op.xKind, op.x);
        const int32_t k = a3 / 100;
        if (k * 100 != a3) {
          if (DecodeAddFrac(op, add ? a3 : -static_cast<int64_t>(a3), global)) return;
          return generalArith();
        }
        if (!SmallInt(k)) return generalArith();
        const int32_t delta = add ? k : -k;
        // |A| <= 2^24 and |A + delta| <= 2^24.
        const int32_t lo = std::max(-kExactInFloat, -kExactInFloat - delta);
        const int32_t hi = std::min(kExactInFloat, kExactInFloat - delta);
        op.kind = global ? kOpAddLitG : add ? kOpAddLit : kOpSubLit;
        op.k = delta;
        op.lo = lo;
        op.span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
        return;
      }
      if (!OwnIntField(a1, op.x)) return generalArith();
      if (a2 == 0) return generalArith();
      op.r = op.x;
      if (!OwnIntField(a2, op.y) || (a4 != 0 && !OwnIntField(a4, op.r))) return generalArith();
      op.kind = add ? kOpAddVar : kOpSubVar;
      return;
    }
    case kFastMul:
      // An integer times a whole literal, A stays the result: exact while the product stays
      // within 2^24.
      if (a2 == 0 && a4 == 0 && a3 % 100 == 0 && SmallInt(a3 / 100) && IntWordOperand(a1, op.xKind, op.x)) {
        op.kind = kOpMulLit;
        op.k = a3 / 100;
        return;
      }
      return generalArith();
    case kFastLoop: {
      const int32_t after = a4 != 0 ? JumpedLine(a4) : line + 1;
      if (!OwnIntField(a1, op.x) || !InScript(JumpedLine(a3)) || !(InScript(after) || after == kScriptLines)) return;
      op.kind = kOpLoop;
      op.k = a2;
      op.next = OpStep(line, JumpedLine(a3));
      op.other = OpStep(line, after);
      return;
    }
    case kFastAddLim:
      // A + B up to the limit a4 into A, on plain slots.
      if (!PlainOperand(a1, op.xKind, op.x)) return;
      op.yKind = FieldKind::Other;
      if (a2 != 0 && !PlainOperand(a2, op.yKind, op.y)) return;
      op.kind = kOpAddLim;
      op.lit = a3 * 0.01;
      op.k = a4;
      return;
    case kFastCall:
      // A literal script event; whether it is a script is asked each time the line runs.
      if (a2 != 0) return;
      op.kind = kOpCall;
      op.k = a1;
      return;
    case kFastNe:
    case kFastEq:
    case kFastGt:
    case kFastLt:
    case kFastGe:
    case kFastLe:
      if (!PlainOperand(a1, op.xKind, op.x)) return;
      op.yKind = FieldKind::Other;
      if (a2 != 0 && !PlainOperand(a2, op.yKind, op.y)) return;
      if (a4 != 0 && !InScript(JumpedLine(a4))) return;
      op.k = a3;
      op.litF = static_cast<float>(a3 * 0.01);
      op.other = a4 != 0 ? OpStep(line, JumpedLine(a4)) : kNoJump;
      op.kind = static_cast<uint8_t>(kOpNe + (command - kFastNe));
      return;
    default:
      return;
  }
}

// Decodes line `line` from its bytes `l`.
void Decode(DecodedScript& d, int32_t line, const uint8_t* l) {
  std::memcpy(d.bytes[line], l, kLineBytes);
  Op& op = d.ops[line];
  op = Op{};
  op.kind = kOpRaw;
  if (d.bytesOnly) return;
  const int32_t command = RdI32(l, SL::Command);
  if (static_cast<uint32_t>(command) < 64u && (kFastSet >> command & 1u)) {
    DecodeFast(op, line, l, command);
    // An assignment or arithmetic left raw has an operand that is no plain slot: its handler
    // runs it, and may keep the epoch.
    const bool arith = command == kFastLet || command == kFastAdd || command == kFastSub || command == kFastMul ||
                       command == kFastAddLim;
    if (op.kind != kOpRaw || !arith) return;
  } else if (command == kDivCommand) {
    // A (/) B into the result slot, on plain slots; a B of 0 goes to the handler, which reports it.
    const int32_t a1 = RdI32(l, SL::Arg1), a2 = RdI32(l, SL::Arg2), a3 = RdI32(l, SL::Arg3), a4 = RdI32(l, SL::Arg4);
    op.rKind = FieldKind::Other;
    op.yKind = FieldKind::Other;
    if (PlainOperand(a1, op.xKind, op.x) && (a4 == 0 || PlainOperand(a4, op.rKind, op.r)) &&
        (a2 == 0 || PlainOperand(a2, op.yKind, op.y))) {
      if (a4 == 0) {
        op.rKind = op.xKind;
        op.r = op.x;
      }
      op.kind = kOpDiv;
      op.lit = a3 * 0.01;
      op.next = OpStep(line, line + 1);
      return;
    }
  }
  DecodeQuietHandler(op, l);
}

template <int32_t C, class T>
inline bool Holds(T l, T r) {
  if constexpr (C == kFastNe) return l != r;  // true for a NaN operand
  else if constexpr (C == kFastEq) return l == r;
  else if constexpr (C == kFastGt) return l > r;
  else if constexpr (C == kFastLt) return l < r;
  else if constexpr (C == kFastGe) return l >= r;
  else return l <= r;
}

// Whether comparison line C's relation holds, as its handler decides: gt and lt compare as
// reals; the others compare small left values in hundredths (truncated) so that values set
// from the same literal match, and large or NaN ones as reals.
template <int32_t C>
inline bool CompareHolds(const Op& op, const uint8_t* block, const int32_t* globals) {
  const float l = ReadOperand(op.xKind, op.x, block, globals);
  const bool plainB = op.yKind != FieldKind::Other;
  if constexpr (C != kFastGt && C != kFastLt) {
    if (l > -4096.0f && l < 4096.0f) {
      const int32_t li = TruncToInt32(static_cast<double>(l) * 100.0);
      const int32_t ri =
          plainB ? TruncToInt32(static_cast<double>(ReadOperand(op.yKind, op.y, block, globals)) * 100.0) : op.k;
      return Holds<C>(li, ri);
    }
  }
  const float r = plainB ? ReadOperand(op.yKind, op.y, block, globals) : op.litF;
  return Holds<C>(l, r);
}

// add, sub or mul of two reals as the handlers compute it (in double, then rounded).
template <ArithOp O>
inline float ArithInDouble(float x, double y) {
  return ops::Arith<O>(x, y);
}
// The same for a real B, in single precision: a real's add, subtract and multiply round to
// what the double steps round to; a NaN takes the handlers' bits.
template <ArithOp O>
inline float ArithInSingle(float x, float y) {
  const float r = O == ArithOp::Add ? x + y : O == ArithOp::Sub ? x - y : x * y;
  if (r != r) [[unlikely]] return ops::ArithNaN<O>(x, y);
  return r;
}

// DecodedFor with the epoch passed by value, so that the run loop keeps its own in a register.
inline DecodedScript* Decoded(int32_t scriptEvent, const uint8_t* lines, const uint8_t* block, uint32_t& epoch) {
  uint32_t e = epoch;
  DecodedScript* d = &DecodedFor(scriptEvent, lines, block, e);
  epoch = e;
  return d;
}

// The script a line loop is running, and the callers waiting for it (innermost last).
struct Caller {
  int32_t returnLine;
  int32_t script;
  const uint8_t* lines;
};
struct Running {
  int32_t script;
  const uint8_t* lines;
  std::vector<Caller> callers;
};

// A counter the loop op runs in place: strictly inside +-2^24, so it passes through float unchanged.
inline bool ExactCounter(int32_t n) {
  return static_cast<uint32_t>(n) + uint32_t(kExactInFloat - 1) <= uint32_t(2 * kExactInFloat - 2);
}

// Runs the running script's lines from `line` (within the script) until the run ends, the
// step guard ends it or a handler asks for a called script (`called`). Called scripts whose
// line the ops run (a literal script event) and their ends switch scripts here; the callers
// of a script that ended are resumed here too. Returns the line counter to store.
int32_t RunDecoded(LineLoop& loop, uint8_t* block, Running& run, int32_t line, uint64_t& fastInOut,
                   int64_t& budgetInOut, uint32_t& epochInOut, bool& called) {
  // Dispatch tables: while every command the loop runs itself holds its built-in handler
  // (and no handler ran since that was checked), ops run straight from their kind.
  // Undecoded ops (and the one past the last line) go to `verify`; ops that run from the
  // line's bytes need no comparison.
  static void* const kTrusted[kOpKinds] = {
      &&verify, &&raw, &&empty,  &&end,     &&jump,   &&addLit,  &&subLit,  &&addVar,  &&subVar,
      &&loopOp, &&arithF, &&arithD, &&ne, &&eq, &&gt, &&lt, &&ge, &&le, &&call, &&addFrac,
      &&addLitG, &&addFracG, &&mulLit, &&letWord, &&letInt, &&letVar, &&handler, &&divOp, &&addLim};
  // A handler line asks the table itself whether its handler is the built-in one.
  static void* const kChecked[kOpKinds] = {
      &&verify, &&raw,   &&check, &&check, &&check, &&check, &&check, &&check, &&check,
      &&check,  &&check, &&check, &&check, &&check, &&check, &&check, &&check, &&check, &&check, &&check,
      &&check,  &&check, &&check, &&check, &&check, &&check, &&handler, &&divOp, &&check};
  static_assert(kOpKinds == 29);
  uint64_t fast = fastInOut;
  // Lines this budget still allows before the guard; at 0 the next line trips it. Each line
  // takes its step before it runs, so the one that finds none left sends the loop to the guard.
  int64_t budget = budgetInOut;
  void* const* labels = fast == kFastSet ? kTrusted : kChecked;
  uint32_t epoch = epochInOut;
  const uint8_t* lines = run.lines;
  DecodedScript* d = Decoded(run.script, lines, block, epoch);
  Op* ops = d->ops;
  Op* op = ops + line;

#define VELK_DISPATCH()                        \
  do {                                         \
    if (--budget < 0) [[unlikely]] goto guard; \
    goto* labels[op->kind];                    \
  } while (0)
// Every decoded op starts with this: its fields hold only once compared in this epoch.
#define VELK_TRUST()                                  \
  do {                                                \
    if (op->epoch != epoch) [[unlikely]] goto verify; \
  } while (0)
#define VELK_AT(step) reinterpret_cast<Op*>(reinterpret_cast<char*>(op) + (step))

  VELK_DISPATCH();

verify: {
  // The line's step is counted already.
  const int32_t at = static_cast<int32_t>(op - ops);
  if (at >= kScriptLines) {
    ++budget;  // past the last line: no line ran
    line = at;
    goto ended;
  }
  const uint8_t* l = lines + at * kLineBytes;
  if (op->kind == kOpUndecoded || !SameLine(d->bytes[at], l)) [[unlikely]] Decode(*d, at, l);
  op->epoch = epoch;
  goto* labels[op->kind];
}

guard:
  ++budget;  // the line that found no step left does not run
  line = static_cast<int32_t>(op - ops);
  if (line >= kScriptLines) goto ended;  // past the last line: the script ended before the guard
  // Past the limit every further line of this budget is skipped without a second report.
  if (budget == 0) {
    budget = -1;
    ScriptStepCounter = kStepLimit;
    ReportInfiniteLoop(loop.own);
  }
  goto ended;

check:
  // A decoded op while a handler may have replaced command slots since the mask was taken.
  VELK_TRUST();
  if (fast & kMaskStale) {
    fast = FastCommandMask(loop.getters, loop.setters);
    if (fast == kFastSet) labels = kTrusted;
  }
  if (fast >> op->command & 1u) goto* kTrusted[op->kind];
  goto raw;

empty:
  VELK_TRUST();
  ++op;
  VELK_DISPATCH();

end:
  VELK_TRUST();
  line = kScriptLines + 1;
  goto ended;

jump:
  VELK_TRUST();
  op = VELK_AT(op->next);
  VELK_DISPATCH();

addLit:
subLit: {
  // Both only differ in the sign of k and in their bit in the mask.
  VELK_TRUST();
  const int32_t x = RdI32(block, op->x);
  if (static_cast<uint32_t>(x) - static_cast<uint32_t>(op->lo) > op->span) [[unlikely]] goto raw;
  WrI32(block, op->x, x + op->k);
  ++op;
  VELK_DISPATCH();
}

addFrac: {
  VELK_TRUST();
  const int32_t x = RdI32(block, op->x);
  if (static_cast<uint32_t>(x) - static_cast<uint32_t>(op->lo) > op->span) [[unlikely]] goto raw;
  WrI32(block, op->x, x + op->k + (x < op->other ? 1 : 0));
  ++op;
  VELK_DISPATCH();
}

addLitG: {
  VELK_TRUST();
  uint8_t* const w = reinterpret_cast<uint8_t*>(GlobalVariableBlock) + op->x;
  const int32_t x = RdI32(w, 0);
  if (static_cast<uint32_t>(x) - static_cast<uint32_t>(op->lo) > op->span) [[unlikely]] goto raw;
  WrI32(w, 0, x + op->k);
  ++op;
  VELK_DISPATCH();
}

addFracG: {
  VELK_TRUST();
  uint8_t* const w = reinterpret_cast<uint8_t*>(GlobalVariableBlock) + op->x;
  const int32_t x = RdI32(w, 0);
  if (static_cast<uint32_t>(x) - static_cast<uint32_t>(op->lo) > op->span) [[unlikely]] goto raw;
  WrI32(w, 0, x + op->k + (x < op->other ? 1 : 0));
  ++op;
  VELK_DISPATCH();
}

mulLit: {
  VELK_TRUST();
  uint8_t* const w = IntWordAt(op->xKind, op->x, block);
  const int32_t x = RdI32(w, 0);
  const int64_t r = int64_t{x} * op->k;  // |k| <= 2^24
  if (!SmallInt(x) || r < -kExactInFloat || r > kExactInFloat) [[unlikely]] goto raw;
  WrI32(w, 0, static_cast<int32_t>(r));
  ++op;
  VELK_DISPATCH();
}

letWord:
  VELK_TRUST();
  WrI32(IntWordAt(op->rKind, op->r, block), 0, op->k);
  ++op;
  VELK_DISPATCH();

letInt: {
  VELK_TRUST();
  const int32_t v = RdI32(IntWordAt(op->yKind, op->y, block), 0);
  // Through a real: whole numbers past 2^24 round.
  WrI32(IntWordAt(op->rKind, op->r, block), 0, SmallInt(v) ? v : StoreInt(static_cast<float>(v)));
  ++op;
  VELK_DISPATCH();
}

letVar: {
  VELK_TRUST();
  int32_t* const globals = GlobalVariableBlock;
  WritePlain(PlainField{op->rKind, op->r}, block, globals, ReadOperand(op->yKind, op->y, block, globals));
  ++op;
  VELK_DISPATCH();
}

handler: {
  // A handler that cannot write script data or replace a table slot: the decoded lines stay
  // trusted and the mask holds, unless it showed a report (a box waits for its answer).
  VELK_TRUST();
  const int32_t command = op->k;
  if (loop.getters != VariableGetterTable || loop.setters != VariableSetterTable ||
      ScriptCommandTable[command] != BuiltInHandlers()[command]) [[unlikely]]
    goto raw;
  line = static_cast<int32_t>(op - ops);
  const uint32_t reports = ReportsShown;
  const Handled h = RunHandler(loop, block, lines + line * kLineBytes, line, budget);
  budget = h.budget;
  if (ReportsShown != reports || h.called) [[unlikely]] {
    fast |= kMaskStale;
    labels = kChecked;
    epoch = NewEpoch();
    if (h.called) {
      called = true;
      goto out;
    }
  }
  if (!InScript(h.next)) {
    line = h.next;
    goto ended;
  }
  op = ops + h.next;
  VELK_DISPATCH();
}

addVar:
subVar: {
  VELK_TRUST();
  const int32_t x = RdI32(block, op->x), y = RdI32(block, op->y);
  if (!SmallInt(x) || !SmallInt(y)) [[unlikely]] goto raw;
  const int32_t r = op->kind == kOpAddVar ? x + y : x - y;  // within 2^25
  if (!SmallInt(r)) [[unlikely]] goto raw;
  WrI32(block, op->r, r);
  ++op;
  VELK_DISPATCH();
}

arithF: {
  VELK_TRUST();
  int32_t* const globals = GlobalVariableBlock;
  const float x = ReadOperand(op->xKind, op->x, block, globals);
  const float y = op->yKind != FieldKind::Other ? ReadOperand(op->yKind, op->y, block, globals) : op->litF;
  float r;
  switch (op->command) {
    case kFastAdd: r = ArithInSingle<ArithOp::Add>(x, y); break;
    case kFastSub: r = ArithInSingle<ArithOp::Sub>(x, y); break;
    default: r = ArithInSingle<ArithOp::Mul>(x, y); break;
  }
  WritePlain(PlainField{op->rKind, op->r}, block, globals, r);
  ++op;
  VELK_DISPATCH();
}

arithD: {
  VELK_TRUST();
  int32_t* const globals = GlobalVariableBlock;
  const float x = ReadOperand(op->xKind, op->x, block, globals);
  float r;
  switch (op->command) {
    case kFastAdd: r = ArithInDouble<ArithOp::Add>(x, op->lit); break;
    case kFastSub: r = ArithInDouble<ArithOp::Sub>(x, op->lit); break;
    default: r = ArithInDouble<ArithOp::Mul>(x, op->lit); break;
  }
  WritePlain(PlainField{op->rKind, op->r}, block, globals, r);
  ++op;
  VELK_DISPATCH();
}

divOp: {
  VELK_TRUST();
  if (loop.getters != VariableGetterTable || loop.setters != VariableSetterTable ||
      ScriptCommandTable[kDivCommand] != BuiltInHandlers()[kDivCommand]) [[unlikely]]
    goto raw;
  int32_t* const globals = GlobalVariableBlock;
  const double y = op->yKind != FieldKind::Other ? static_cast<double>(ReadOperand(op->yKind, op->y, block, globals))
                                                 : op->lit;
  if (y == 0.0) [[unlikely]] goto raw;  // the handler reports it
  WritePlain(PlainField{op->rKind, op->r}, block, globals,
             ops::Divide(ReadOperand(op->xKind, op->x, block, globals), y));
  ++op;
  VELK_DISPATCH();
}

addLim: {
  VELK_TRUST();
  int32_t* const globals = GlobalVariableBlock;
  const double y = op->yKind != FieldKind::Other ? static_cast<double>(ReadOperand(op->yKind, op->y, block, globals))
                                                 : op->lit;
  const PlainField fx{op->xKind, op->x};
  WritePlain(fx, block, globals, ops::AddLimited(ReadPlain(fx, block, globals), y, op->k * 0.01));
  ++op;
  VELK_DISPATCH();
}

loopOp: {
  VELK_TRUST();
  const int32_t n = RdI32(block, op->x);
  if (!ExactCounter(n)) [[unlikely]] goto raw;
  if (n < op->k) {
    WrI32(block, op->x, n + 1);
    op = VELK_AT(op->next);
  } else {
    op = VELK_AT(op->other);
  }
  VELK_DISPATCH();
}

#define VELK_COMPARE(label, C)                                   \
  label: {                                                       \
    VELK_TRUST();                                                \
    const bool holds = CompareHolds<C>(*op, block, GlobalVariableBlock); \
    if (op->other != kNoJump) {                                  \
      /* A jump leaves cRetVal alone; a failed test runs the next line. A branch, not a \
         select: the next op is then fetched before the test is done. */ \
      if (holds) {                                               \
        op = VELK_AT(op->other);                                 \
        VELK_DISPATCH();                                         \
      }                                                          \
      ++op;                                                      \
    } else {                                                     \
      WrI32(block, CR::cRetVal, holds ? 1 : 0);                  \
      ++op;                                                      \
    }                                                            \
    VELK_DISPATCH();                                             \
  }
  VELK_COMPARE(ne, kFastNe)
  VELK_COMPARE(eq, kFastEq)
  VELK_COMPARE(gt, kFastGt)
  VELK_COMPARE(lt, kFastLt)
  VELK_COMPARE(ge, kFastGe)
  VELK_COMPARE(le, kFastLe)
#undef VELK_COMPARE

call: {
  VELK_TRUST();
  const int32_t target = op->k;
  // A target that is no script is reported by the handler.
  if (!IsScriptEvent(target)) [[unlikely]] goto raw;
  run.callers.push_back({static_cast<int32_t>(op - ops), run.script, lines});
  CurrentScriptEvent = run.script = target;
  run.lines = lines = BlockAt(loop.base, target);
  d = Decoded(target, lines, block, epoch);
  ops = d->ops;
  op = ops;
  VELK_DISPATCH();
}

raw: {
  // The line as stored, through RunFast or its handler.
  line = static_cast<int32_t>(op - ops);
  const uint8_t* l = lines + line * kLineBytes;
  const int32_t command = RdI32(l, SL::Command);
  if (static_cast<uint32_t>(command) < 64u && (kFastSet >> command & 1u)) {
    if (op->kind == kOpRaw && op->epoch != epoch) {
      // A line left to its bytes that may have become one the ops run: decode it and run the op.
      if (!SameLine(d->bytes[line], l)) Decode(*d, line, l);
      op->epoch = epoch;
      if (op->kind != kOpRaw) goto* labels[op->kind];
    }
    if (fast & kMaskStale) {
      fast = FastCommandMask(loop.getters, loop.setters);
      labels = fast == kFastSet ? kTrusted : kChecked;
    }
  }
  int32_t next = RunFast(fast, command, l, block, line);
  if (next == kNotRun) {
    const Handled h = RunHandler(loop, block, l, line, budget);
    next = h.next;
    budget = h.budget;
    // The handler may also have replaced table slots or written script data.
    fast |= kMaskStale;
    labels = kChecked;
    epoch = NewEpoch();
    if (h.called) [[unlikely]] {
      called = true;
      goto out;
    }
  }
  if (!InScript(next)) {
    line = next;
    goto ended;
  }
  op = ops + next;
  VELK_DISPATCH();
}

ended:
  // The running script ended, normally or by the step guard: back to its caller, on with the
  // line after the call; a caller whose next line is past its end ends as well (after the
  // guard every resumed caller meets it again at once).
  while (!run.callers.empty()) {
    const Caller c = run.callers.back();
    run.callers.pop_back();
    CurrentScriptEvent = run.script = c.script;
    run.lines = lines = c.lines;
    line = static_cast<int32_t>(static_cast<uint32_t>(c.returnLine) + 1u);
    if (InScript(line)) {
      d = Decoded(run.script, lines, block, epoch);
      ops = d->ops;
      op = ops + line;
      VELK_DISPATCH();
    }
  }

#undef VELK_AT
#undef VELK_TRUST
#undef VELK_DISPATCH

out:
  fastInOut = fast;
  budgetInOut = budget;
  epochInOut = epoch;
  return line;
}

}  // namespace

void script::RunLines(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own,
                      int32_t scriptEvent) {
  LineLoop loop{base, getters, setters, own};
  LineLoop* const outer = InnermostLoop;
  InnermostLoop = &loop;

  uint8_t* block = BlockAt(base, own);
  Running run{scriptEvent, BlockAt(base, scriptEvent), {}};
  // The step count and the line counter live in the runner while it runs its own commands
  // (none of which reads either); the global and the block are brought up to date around
  // every handler and when the loop ends.
  uint64_t fast = FastCommandMask(getters, setters);
  int64_t budget = int64_t{kStepLimit - 1} - ScriptStepCounter;
  // Anything may have changed the scripts since the last run.
  uint32_t epoch = NewEpoch();
  for (;;) {
    bool called = false;
    int32_t line = RdI32(block, CR::LineCounter);
    // A counter below 0 (a hand-stored target) ends the run instead of reading before the block.
    if (InScript(line)) {
      line = RunDecoded(loop, block, run, line, fast, budget, epoch, called);
    }
    if (called) {
      // A handler asked for a called script: the running loop switches to it.
      loop.callRequested = false;
      run.callers.push_back({loop.callReturnLine, run.script, run.lines});
      CurrentScriptEvent = run.script = loop.callTarget;
      run.lines = BlockAt(base, loop.callTarget);
      WrI32(block, CR::LineCounter, 0);
      continue;
    }
    WrI32(block, CR::LineCounter, line);
    // A counter outside the script at the start: the script ends, and its callers as RunDecoded
    // resumes them.
    bool resumed = false;
    while (!resumed && !run.callers.empty()) {
      const Caller c = run.callers.back();
      run.callers.pop_back();
      CurrentScriptEvent = run.script = c.script;
      run.lines = c.lines;
      const uint32_t next = static_cast<uint32_t>(c.returnLine) + 1u;
      WrI32(block, CR::LineCounter, static_cast<int32_t>(next));
      resumed = static_cast<int32_t>(next) >= 0 && static_cast<int32_t>(next) < kScriptLines;
    }
    if (!resumed) break;
  }
  ScriptStepCounter = static_cast<int32_t>(kStepLimit - 1 - budget);
  InnermostLoop = outer;
}

void script::CallScript(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own,
                        int32_t target, const char* name) {
  if (!IsScriptEvent(target)) {
    ReportScriptError(own, name, "スクリプトデータを指定してください。");
    return;
  }
  if (ScriptStepCounter >= kStepLimit) return;
  uint8_t* block = BlockAt(base, own);
  LineLoop* loop = InnermostLoop;
  if (loop && loop->base == base && loop->own == own && loop->getters == getters && loop->setters == setters) {
    // The running loop switches to the target when this handler returns.
    loop->callRequested = true;
    loop->callTarget = target;
    loop->callReturnLine = RdI32(block, CR::LineCounter);
    return;
  }
  if (!EnterNested(own)) return;
  int32_t savedLine = RdI32(block, CR::LineCounter);
  int32_t savedScript = CurrentScriptEvent;
  CurrentScriptEvent = target;
  WrI32(block, CR::LineCounter, 0);
  RunLines(base, getters, setters, own, target);
  --NestedRuns;
  WrI32(block, CR::LineCounter, savedLine);
  CurrentScriptEvent = savedScript;
}

namespace {

// What both loops do before the first line: refuse an event without a valid script (with the
// definition error when it names one that is no script) and reset the motion on the first
// run. False when no line may run.
bool PrepareRun(int32_t index, const char* action) {
  if (!ev::Valid(index)) return false;
  int32_t s = ev::I32(index, CR::ScriptEvent);
  if (s == 0 && ev::Kind(0) != kKindScript) return false;
  if (!IsScriptEvent(s)) {
    ReportDefinitionError(index, action, "スクリプトデータを指定してください。");
    return false;
  }
  if (ev::I32(index, CR::cScrCnt) == 0)
    ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, index, 0, 0, 0, 0);
  return true;
}

// Runs the event's script from line 0 and counts the run in cScrCnt when the event is active.
void RunFromTop(int32_t index) {
  int32_t s = ev::I32(index, CR::ScriptEvent);
  if (!IsScriptEvent(s)) return;  // a path script may have changed it; nothing valid to run
  CurrentScriptEvent = s;
  ev::SetI32(index, CR::LineCounter, 0);
  if (!EnterNested(index)) return;
  RunLines(EventArray, VariableGetterTable, VariableSetterTable, index, s);
  --NestedRuns;
  if (ev::Status(index) == kStatusActive) ev::SetI32(index, CR::cScrCnt, ev::I32(index, CR::cScrCnt) + 1);
}

}  // namespace

void RunScript(int32_t index) {
  if (!PrepareRun(index, "スクリプト実行(計算なし)")) return;
  RunFromTop(index);
}

void RunScriptWithMotion(int32_t index) {
  if (!PrepareRun(index, "スクリプト実行")) return;
  if (ev::Status(index) == kStatusActive) {
    int32_t path = ev::I32(index, CR::cPthEvt);
    if (path != 0) {
      if (!ev::Valid(path) || ev::Kind(path) != kKindPath) {
        ReportDefinitionError(index, "パスデータ移動", "パスデータを指定してください。");
        return;
      }
      EngineCalls.movePath(index, 0.0, 1.0, 1.0);
    }
    uint8_t* b = ev::Block(index);
    if (!b) return;
    WrF32(b, CR::cXnpos, RdF32(b, CR::cXnpos) + RdF32(b, CR::cXadd));
    WrF32(b, CR::cYnpos, RdF32(b, CR::cYnpos) + RdF32(b, CR::cYadd));
    WrF32(b, CR::cZnpos, RdF32(b, CR::cZnpos) + RdF32(b, CR::cZadd));
  }
  RunFromTop(index);
}
