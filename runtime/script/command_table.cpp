// The command table. InitScriptCommands puts a "not available" handler in every slot, then the
// machine's own handlers, then each command family's registration; a command whose handler is
// not built yet reports itself by name instead of silently doing nothing.
#include <array>
#include <utility>

#include "runtime/platform/platform_ops.h"
#include "runtime/script/angles.h"
#include "runtime/script/call_commands.h"
#include "runtime/script/command_defs.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_choice.h"
#include "runtime/script/commands_draw.h"
#include "runtime/script/commands_input.h"
#include "runtime/script/commands_map.h"
#include "runtime/script/commands_message.h"
#include "runtime/script/commands_particle.h"
#include "runtime/script/commands_path.h"
#include "runtime/script/commands_replay.h"
#include "runtime/script/commands_save.h"
#include "runtime/script/commands_sound.h"
#include "runtime/script/commands_state.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

namespace {

struct Built {
  int32_t command;
  ScriptCommandHandler handler;
};

constexpr Built kBuilt[] = {
    {0, &EmptyCommand},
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

// Registration of every command family; each fills its own slots.
constexpr void (*kFamilies[])(ScriptCommandHandler*) = {
    &RegisterFlowCommands, &RegisterValueCommands, &RegisterMathCommands,
    &RegisterCounterCommands, &RegisterPathCommands, &RegisterAnimCommands, &RegisterSaveCommands,
    &RegisterStateCommands,
    &RegisterArrayCommands,
    &RegisterMotionCommands,
    &RegisterPlaceCommands,
    &RegisterInputCommands,
    &RegisterCollideCommands,
    &RegisterMapCommands,
    &RegisterMapHitCommands,
    &RegisterSoundCommands,
    &RegisterParticleCommands,
    &RegisterDrawCommands,
    &RegisterReplayCommands,
    &RegisterMessageCommands,
    &RegisterChoiceCommands,
};

ScriptCommandHandler OwnHandler(int32_t command) {
  for (const Built& b : kBuilt)
    if (b.command == command) return b.handler;
  return nullptr;
}

}  // namespace

void InitScriptCommands() {
  for (int32_t k = 0; k < kCommandCount; ++k) {
    ScriptCommandHandler h = OwnHandler(k);
    ScriptCommandTable[k] = h ? h : kStubs[k];
  }
  for (auto reg : kFamilies) reg(ScriptCommandTable);
  // Without sound output the sound-effect command does nothing and reports nothing.
  bool sound = Platform.soundAvailable();
  if (!sound) ScriptCommandTable[kPlaySound] = &EmptyCommand;
}

bool script::IsCommandAvailable(int32_t command) {
  return command >= 0 && command < kCommandCount && ScriptCommandTable[command] != kStubs[command];
}
