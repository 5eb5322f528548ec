// Input commands (moves from keys, joysticks and replayed input; key, joystick and button tests;
// joystick button assignment; immediate present) and event collision commands: registration.
#pragma once

#include "runtime/script/script_types.h"

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterInputCommands(ScriptCommandHandler* table);
void RegisterCollideCommands(ScriptCommandHandler* table);

}  // namespace script
