// The choice message command: registration.
#pragma once

#include "runtime/script/script_types.h"

namespace script {

// Fills the table slots of the command; the table has kCommandCount entries.
void RegisterChoiceCommands(ScriptCommandHandler* table);

}  // namespace script
