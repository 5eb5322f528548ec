// The script interpreter: command table, the two run loops, the step guard and the error report.
#pragma once

#include <cstdint>

#include "runtime/script/script_types.h"

extern ScriptCommandHandler ScriptCommandTable[script::kCommandCount];
extern VariableGetter VariableGetterTable[script::kVariableCount];
extern VariableSetter VariableSetterTable[script::kVariableCount];

// Lines run since the frame routine's last reset (the step guard's count).
extern int32_t ScriptStepCounter;
// The script-data event whose lines are running.
extern int32_t CurrentScriptEvent;
// Text (Shift-JIS) of the last error report.
extern char ScriptErrorText[512];
// Replayed input of the current frame: up, right, down, left, buttons 1 to 12.
extern int32_t ReplayedInput[16];

void InitScriptCommands();
void RunScript(int32_t index);
void RunScriptWithMotion(int32_t index);

// Command 0 (and 13 without sound output).
void EmptyCommand(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t);

namespace script {

// The 1,048,576th line of one budget ends the run.
constexpr int32_t kStepLimit = 1048576;
// Line loops nest on the native stack at most this deep (runs started by a path step inside
// a script); deeper ones end the run like the step guard. Called scripts inside a line loop
// do not count: their frames are kept on the heap and only the step guard bounds them.
constexpr int32_t kMaxNestedRuns = 200;

// False while command `command`'s slot holds the handler that reports it as not available.
bool IsCommandAvailable(int32_t command);

// Reads variable `slot` of the event whose block is `block`; a slot outside 0..679 reads 0.
inline float GetVar(VariableGetter* getters, int32_t slot, uint8_t* block) {
  if (slot < 0 || slot >= kVariableCount) return 0.0f;
  return getters[slot](block);
}
// Writes variable `slot`; a slot outside 0..679 is ignored.
inline void SetVar(VariableSetter* setters, int32_t slot, uint8_t* block, float value) {
  if (slot < 0 || slot >= kVariableCount) return;
  setters[slot](block, value);
}

// Reports a command's refusal: "スクリプトエラー" form with the scene, the own event, the running
// script, the own line counter, the command name and the explanation (UTF-8; stored and shown as
// Shift-JIS). Sets QuitFlag. The run goes on; the runtime stops after the frame.
void ReportScriptError(int32_t own, const char* commandName, const char* textUtf8);
// The event definition error ("イベント定義エラー") of the run loops.
void ReportDefinitionError(int32_t own, const char* actionUtf8, const char* textUtf8);
// The infinite-loop report; also used when called scripts nest too deep.
void ReportInfiniteLoop(int32_t own);

// Runs script `scriptEvent`'s lines for event `own` from the own line counter on (the line loop).
void RunLines(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t scriptEvent);
// Runs `target` as a called script: refuses one that is no script (reported under `name`),
// runs its lines for `own` from line 0 and then goes on after the calling line.
void CallScript(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t target,
                const char* name);

}  // namespace script
