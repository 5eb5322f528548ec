// Array commands: single elements of arrays kept in consecutive array-data events, 256 floats each.
#include <cstdint>

#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"

namespace script {
namespace {

using namespace ops;

constexpr int32_t kKindArray = formats::kKindArrayData;
constexpr int32_t kElementsPerEvent = 256;
constexpr const char* kNoArray = "配列データイベント(又は正しい配列番号)を指定してください。";

// The element n of the array based at event `base`: null when the command must stop. A
// negative element number and one past the scene's last event stop silently; an event that is
// not array data (a base below 0 included) is reported.
uint8_t* Element(uint8_t* events, int32_t own, const char* name, int32_t arrayBase, int32_t n) {
  if (n < 0 || EventArray == nullptr) return nullptr;
  const int64_t e = static_cast<int64_t>(arrayBase) + n / kElementsPerEvent;
  if (e >= EventCount) return nullptr;
  if (e < 0 || KindOf(events, static_cast<int32_t>(e)) != kKindArray) {
    ReportScriptError(own, name, kNoArray);
    return nullptr;
  }
  return BlockAt(events, static_cast<int32_t>(e)) + 4 * (n % kElementsPerEvent);
}

void Store(uint8_t* events, VariableGetter* g, int32_t own, const char* name, int32_t arrayBase, int32_t n,
           int32_t valueSlot, int32_t literal) {
  uint8_t* o = BlockAt(events, own);
  Answer(o, 0);
  const auto value = static_cast<float>(ValueOr(g, o, valueSlot, literal));
  uint8_t* element = Element(events, own, name, arrayBase, n);
  if (element == nullptr) return;
  WrF32(element, 0, value);
  Answer(o, 1);
}

void LetArray(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  Store(base, g, own, "let_array", a1, a2, a3, a4);
}

void LetArray2(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  const int32_t n = TruncToInt32(Get(g, BlockAt(base, own), a2));
  Store(base, g, own, "let_array2", a1, n, a3, a4);
}

void GetArray(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  const int32_t n = IntOr(g, o, a3, a4);
  const uint8_t* element = Element(base, own, "get_array", a2, n);
  if (element == nullptr) return;
  Set(s, o, a1, RdF32(element, 0));
  Answer(o, 1);
}

}  // namespace

void RegisterArrayCommands(ScriptCommandHandler* t) {
  t[184] = LetArray;
  t[185] = LetArray2;
  t[186] = GetArray;
}

}  // namespace script
