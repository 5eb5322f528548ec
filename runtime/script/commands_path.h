// Aiming, following and path commands; animation, size and picture-rectangle commands.
#pragma once

#include "runtime/script/script_types.h"

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterPathCommands(ScriptCommandHandler* table);
void RegisterAnimCommands(ScriptCommandHandler* table);

}  // namespace script
