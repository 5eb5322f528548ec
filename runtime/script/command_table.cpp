// The command table: every built handler is listed here once; InitScriptCommands copies them
// into ScriptCommandTable. A command whose handler is not built yet reports itself as not
// available instead of silently doing nothing.
#include <array>
#include <utility>

#include "runtime/script/angles.h"
#include "runtime/script/call_commands.h"
#include "runtime/script/command_defs.h"
#include "runtime/script/flow_commands.h"
#include "runtime/script/runtime_link.h"
#include "runtime/script/script_machine.h"

using namespace script;

namespace {

struct Built {
  int32_t command;
  ScriptCommandHandler handler;
};

constexpr Built kBuilt[] = {
    {0, &EmptyCommand},
    {5, &CmdJump},
    {8, &CmdEnd},
    {17, &ResetEventMotion},
    {20, &CmdCallScript},
    {127, &CmdScopeCallsc},
    {206, &CmdThenCallsc},
};

template <int N>
void NotAvailable(uint8_t*, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  ReportScriptError(own, CommandDefinition(N).name, "この命令はこの版ではまだ使用できません。");
}

template <size_t... N>
constexpr std::array<ScriptCommandHandler, kCommandCount> MakeStubs(std::index_sequence<N...>) {
  return {&NotAvailable<N>...};
}
constexpr auto kStubs = MakeStubs(std::make_index_sequence<kCommandCount>());

constexpr int32_t kPlaySound = 13;

}  // namespace

ScriptCommandHandler script::BuiltCommandHandler(int32_t command) {
  for (const Built& b : kBuilt)
    if (b.command == command) return b.handler;
  return nullptr;
}

void InitScriptCommands() {
  for (int32_t k = 0; k < kCommandCount; ++k) {
    ScriptCommandHandler h = BuiltCommandHandler(k);
    ScriptCommandTable[k] = h ? h : kStubs[k];
  }
  // Without sound output the sound-effect command does nothing and reports nothing.
  bool sound = Link.soundAvailable != nullptr && *Link.soundAvailable != 0;
  if (!sound) ScriptCommandTable[kPlaySound] = &EmptyCommand;
}
