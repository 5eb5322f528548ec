// Handlers of the commands that run a script from inside another.
#pragma once

#include "runtime/script/script_types.h"
#include "runtime/state/events.h"

void CmdCallScript(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t);
void CmdScopeCallsc(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t);
void CmdThenCallsc(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t);
