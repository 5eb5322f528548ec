// Comparison and flow command handlers.
#pragma once

#include "runtime/script/script_types.h"

// Stores the target minus one, because the line loop adds 1 after the handler.
void CmdJump(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t);
void CmdEnd(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t);
