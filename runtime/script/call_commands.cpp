// Commands that run one script from inside another: call_script, scope_callsc, then_callsc.
#include "runtime/script/call_commands.h"

#include "runtime/script/script_machine.h"

using namespace script;

void CmdCallScript(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1,
                   int32_t a2, int32_t, int32_t) {
  int32_t target = a1;
  if (a2 != 0) target = TruncToInt32(GetVar(getters, a2, BlockAt(base, own)));
  CallScript(base, getters, setters, own, target, "call_script");
}

void CmdScopeCallsc(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1,
                    int32_t a2, int32_t a3, int32_t a4) {
  // The script is checked first, so a bad one is reported even when the value is out of range.
  if (!ev::Valid(a4) || ev::Kind(a4) != kKindScript) {
    ReportScriptError(own, "scope_callsc", "スクリプトデータを指定してください。");
    return;
  }
  int32_t v = TruncToInt32(GetVar(getters, a1, BlockAt(base, own)));
  if (a2 <= v && v < a3) CallScript(base, getters, setters, own, a4, "scope_callsc");
}

void CmdThenCallsc(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1,
                   int32_t a2, int32_t a3, int32_t) {
  float x = GetVar(getters, a1, BlockAt(base, own));
  // Not truncated: 0.5 and NaN both count as not 0.
  int32_t target = x != 0.0f ? a2 : a3;
  if (target == 0) return;
  CallScript(base, getters, setters, own, target, "then_callsc");
}
