#include "runtime/script/flow_commands.h"

#include "runtime/script/script_machine.h"

using namespace script;

// Continue at line a1, or at the line held by variable a2 when a2 is not 0 (0 goes to line 0).
void CmdJump(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
             int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  int32_t target = a2 != 0 ? TruncToInt32(GetVar(getters, a2, b)) : a1;
  WrI32(b, off::LineCounter, static_cast<int32_t>(static_cast<uint32_t>(target) - 1u));
}

// Ends this script's run for the frame (inside a called script: only the called script).
void CmdEnd(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  WrI32(BlockAt(base, own), off::LineCounter, kScriptLines);
}
