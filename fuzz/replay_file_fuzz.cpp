// A replay file "record<N>.dat" loaded by the script command and played back
// frame by frame, the way a script replays a recording.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/core/paths.h"
#include "runtime/core/frame_step.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_replay.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/runtime_globals.h"
#include "scratch_folder.h"

// Undefined behaviour is a finding too, not a line in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

constexpr int32_t kPlayInput = 100, kRecLoad = 102;
constexpr int kFramesPlayed = 512;

const ScriptCommandHandler* Table() {
  static ScriptCommandHandler table[script::kCommandCount] = {};
  static const bool ready = (script::RegisterReplayCommands(table), true);
  (void)ready;
  return table;
}

int32_t Run(int32_t command, uint8_t* base, int32_t literal) {
  Table()[command](base, nullptr, nullptr, 0, literal, 0, 0, 0);
  return script::RdI32(script::BlockAt(base, 0), formats::CharRecord::cRetVal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InScratchFolder scratch;
  {
    FILE* f = std::fopen("record7.dat", "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  std::fill(std::begin(GameKeys), std::end(GameKeys), 0);
  std::fill(std::begin(HoldCounters), std::end(HoldCounters), 0);
  script::ReplayLog = script::ReplayLogState{};
  for (auto& r : ReplayedInput) r = 0;
  static uint8_t events[script::kEventRecordBytes];
  if (Run(kRecLoad, events, 7) != 1) std::abort();  // the file is there
  if (script::ReplayLog.position != 0) std::abort();
  for (int frame = 0; frame < kFramesPlayed; ++frame) {
    const int32_t playing = Run(kPlayInput, events, 0);
    (void)script::CombinedInputBits();
    (void)script::InputChangeTest();
    for (auto& r : ReplayedInput) r = 0;
    if (!playing) break;
  }
  std::remove("record7.dat");
  return 0;
}
