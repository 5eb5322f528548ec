// Scene, quit and save-slot commands: registration.
#pragma once

#include "runtime/script/script_types.h"

namespace script {

void RegisterSaveCommands(ScriptCommandHandler* table);

}  // namespace script
