// Input recording and replay: registration, the replay log and the input tests the choice
// command shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/script/script_types.h"

namespace script {

// Fills the table slots of the family; the table has kCommandCount entries.
void RegisterReplayCommands(ScriptCommandHandler* table);

// ---- Replay log ----
constexpr int32_t kReplayEntries = 65535;  // also the position meaning "ended" or "full"
constexpr int32_t kReplayEnd = 255;        // state that marks the end of a recording

struct ReplayEntry {
  int32_t state = 0;
  int32_t frames = 0;
};
struct ReplayLogState {
  std::array<ReplayEntry, kReplayEntries> entries{};
  int32_t position = 0;
  // Repeat counters of up, right, down, left and buttons 1-4 while replaying.
  std::array<int32_t, 8> repeat{};
};
extern ReplayLogState ReplayLog;

// The live input of this frame as recorded (16 bits; replayed input not included).
int32_t LiveInputBits();
// The live input ORed with the replayed flags.
int32_t CombinedInputBits();
// True when the combined input differs from the last test's (the state is shared by every caller).
bool InputChangeTest();
// Empty log at position 0, generator restarted from RandomSeed.
void ResetReplayLog();
// The replay file under a stored name in the game folder: seed, count,
// entries 0 .. position + 1.
bool SaveReplayFile(const std::string& nameSjis);
// Reads a replay file into the log (position 0) and seeds the generator from it; false when
// the file cannot be opened (the log is then unchanged).
bool LoadReplayFile(const std::string& hostPath);

}  // namespace script
