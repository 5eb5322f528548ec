/*
 * Fills Motion's script entries, so that the runtime core reaches the script machine through that
 * table. Wrappers supply the global event array and variable tables. Installing builds no command
 * or variable table; that waits for initScriptTables.
 */
#include "runtime/script/script_install.h"

#include "runtime/core/events.h"
#include "runtime/core/platform_ops.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"

void InstallScriptMachine() {
  Motion.runScript = &RunScript;
  Motion.runScriptWithMotion = &RunScriptWithMotion;
  Motion.resetEventMotion = [](int32_t id) {
    ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, id, 0, 0, 0, 0);
  };
  Motion.initScriptTables = [] {
    InitScriptCommands();
    InitVariableGetters();
    InitVariableSetters();
  };
  Motion.initAngleTables = &InitAngleTables;
  Motion.resetScriptStepCount = [] { ScriptStepCounter = 0; };
  Motion.resetScriptFrameState = [] {
    for (auto& r : ReplayedInput) r = 0;
  };
}
