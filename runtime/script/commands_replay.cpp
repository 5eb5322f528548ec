// Input recording and replay: the one replay log, its files "record<N>.dat", the random seed,
// the combined-input tests and the command that clears the live input.
#include <ctime>
#include <string>
#include <vector>

#include "formats/replay_file.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/random.h"
#include "runtime/platform/game_writes.h"
#include "runtime/platform/input.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_replay.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

namespace script {

// Records the player's input as runs of equal state, plays it back, and keeps it in numbered files
// together with the random seed. RecInput extends the entry at the log's position and PlayInput
// counts the same entries down, so playback uses the log up and it must be loaded again before a
// second run. Resetting or loading moves the position to the start and reseeds the generator, so
// that random numbers repeat along with the input. The input tests at the end combine live and
// replayed input into one bit mask.
ReplayLogState ReplayLog;

namespace {

using namespace ops;

constexpr int32_t kRecInput = 99, kPlayInput = 100, kRecSave = 101, kRecLoad = 102, kRecReset = 103,
                  kRandSeed = 104, kInputChgChk = 107, kInputAnyChk = 108, kInputClear = 266;

// Game keys in the frame step's order, and joystick 1's assignment record fields.
constexpr int kKeyShift = 5;  // shift, z, x, c follow
constexpr int kJoyX = 0, kJoyY = 1;

int32_t KeyHeld(int k) { return GameKeys[k] != 0 ? 1 : 0; }
// Points into the assignment table itself, so InputClear changes the live joystick state through
// it.
int32_t* Joy1() { return kaSystem::InputAssign[1]; }

void Seed(int32_t seed) { host::srand(static_cast<uint32_t>(seed)); }

// The index is not checked here; callers keep it below kReplayEntries.
void SetEntry(int32_t i, int32_t state, int32_t frames) {
  ReplayLog.entries[i] = {state, frames};
}

// The file name is built here from a number; scripts never give a path.
std::string ReplayName(int32_t n) { return "record" + std::to_string(n) + ".dat"; }

std::string ReplayPath(int32_t n) { return host::ResolvePath(host::CurrentFolder(), ReplayName(n)); }

// Adds one frame of live input to the log and answers 1, or 0 once the log is full. Three idle
// frames and two with key 0 held give the entries {0, 3} and {1, 2}.
void RecInput(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  ReplayLogState& log = ReplayLog;
  if (log.position >= kReplayEntries) return;
  // Only live input is taken, so input being replayed does not get recorded again.
  const int32_t state = LiveInputBits();
  // A new state starts the next entry, whose frame count is still 0 after a reset. If a key is
  // down on the very first frame, entry 0 stays at 0 frames and PlayInput steps over it.
  if (state != log.entries[log.position].state) {
    ++log.position;
    if (log.position >= kReplayEntries) {
      log.position = kReplayEntries;
      return;
    }
    log.entries[log.position].state = state;
  }
  ++log.entries[log.position].frames;
  Answer(b, 1);
}

// Plays one frame per call and answers 0 when the recording is over. Entries {0, 3}, {1, 2} and an
// end mark give 1 for five calls, and the sixth reaches the mark.
void PlayInput(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 1);
  ReplayLogState& log = ReplayLog;
  if (log.position >= kReplayEntries || log.position < 0) {
    Answer(b, 0);
    return;
  }
  // The entry was used up by earlier calls, or never held a frame, so playback moves on before
  // reading the state.
  if (log.entries[log.position].frames == 0) {
    ++log.position;
    if (log.position >= kReplayEntries) {
      Answer(b, 0);
      return;
    }
  }
  ReplayEntry& e = log.entries[log.position];
  if (e.state == kReplayEnd) {
    Answer(b, 0);
    // Moves past the last entry so that later calls stop at the first test.
    log.position = kReplayEntries;
    return;
  }
  // A file's count may be anything; it counts down through the 32-bit range, wrapping as a
  // stored int32 does, rather than overflowing at the lowest value.
  e.frames = static_cast<int32_t>(static_cast<uint32_t>(e.frames) - 1u);
  for (int k = 0; k < 16; ++k)
    if ((e.state >> k) & 1) ReplayedInput[k] = 1;
  // Up, right, down, left, then buttons 1-4; the hold counters after space feed sCtB1Sh..sCtB4_C.
  for (int k = 0; k < 8; ++k) {
    // Counts the calls in a row with the input held and falls back to 0 on release; inputs 4 to 7
    // go to hold counters 5 to 8.
    int32_t& counter = log.repeat[k];
    counter = ReplayedInput[k] != 0 ? counter + 1 : 0;
    const int holdIndex = k < 4 ? k : k + 1;
    HoldCounters[holdIndex] = counter;
  }
}

void RecSave(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
             int32_t) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const int32_t n = IntOr(g, b, a2, a1);
  if (!SaveReplayFile(ReplayName(n))) return;
  Answer(b, 1);
}

void RecLoad(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
             int32_t) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const int32_t n = IntOr(g, b, a2, a1);
  if (!LoadReplayFile(ReplayPath(n))) return;
  Answer(b, 1);
}

void RecReset(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  ResetReplayLog();
}

void RandSeed(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
              int32_t) {
  uint8_t* b = BlockAt(base, own);
  int32_t seed = IntOr(g, b, a2, a1);
  // Zero and negative seeds ask for a seed from the clock. The value is stored in RandomSeed so
  // that saving and resetting can use the same one again.
  if (seed <= 0) seed = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  RandomSeed = seed;
  Seed(seed);
}

void InputChgChk(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t,
                 int32_t) {
  Answer(BlockAt(base, own), InputChangeTest() ? 1 : 0);
}

void InputAnyChk(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t,
                 int32_t) {
  Answer(BlockAt(base, own), CombinedInputBits() != 0 ? 1 : 0);
}

// Key 4 is left out, as LiveInputBits does not read it. Replayed input is not touched, so
// CombinedInputBits can still be nonzero afterwards.
void InputClear(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  for (int k = 0; k < 4; ++k) GameKeys[k] = 0;
  for (int k = 0; k < 4; ++k) GameKeys[kKeyShift + k] = 0;
  int32_t* j = Joy1();
  j[kJoyX] = 0;
  j[kJoyY] = 0;
  for (int k = 0; k < kaSystem::kAssignButtons; ++k) j[kaSystem::kAssignLogical + k] = 0;
}

}  // namespace

// Bits 0 to 3 are up, right, down and left, and buttons start at bit 4: key 0 with key 5 gives 1 +
// 16 = 17. The first four buttons come from keyboard or joystick, the rest from the joystick
// alone. Opposite directions can be set together.
int32_t LiveInputBits() {
  const int32_t* j = Joy1();
  int32_t bits = 0;
  if (KeyHeld(0) || j[kJoyY] < 0) bits |= 1;
  if (KeyHeld(1) || j[kJoyX] > 0) bits |= 2;
  if (KeyHeld(2) || j[kJoyY] > 0) bits |= 4;
  if (KeyHeld(3) || j[kJoyX] < 0) bits |= 8;
  for (int k = 0; k < 4; ++k)
    if (KeyHeld(kKeyShift + k) || j[kaSystem::kAssignLogical + k] != 0) bits |= 0x10 << k;
  for (int k = 4; k < kaSystem::kAssignButtons; ++k)
    if (j[kaSystem::kAssignLogical + k] != 0) bits |= 0x10 << k;
  return bits;
}

int32_t CombinedInputBits() {
  int32_t bits = LiveInputBits();
  for (int k = 0; k < 16; ++k)
    if (ReplayedInput[k] != 0) bits |= 1 << k;
  return bits;
}

// Remembers the state it reports, so a change is seen by one call only and the next call with the
// same input returns false.
bool InputChangeTest() {
  const int32_t state = CombinedInputBits();
  if (state == InputChangeLast) return false;
  InputChangeLast = state;
  return true;
}

// Entry 0 starts as an idle run of 0 frames that recording can extend; the rest are end marks, so
// whatever is recorded is followed by one. Reseeding lets a recording begin from the seed that
// will be saved with it.
void ResetReplayLog() {
  ReplayLog.position = 0;
  SetEntry(0, 0, 0);
  for (int32_t i = 1; i < kReplayEntries; ++i) SetEntry(i, kReplayEnd, 0);
  Seed(RandomSeed);
}

bool SaveReplayFile(const std::string& nameSjis) {
  const ReplayLogState& log = ReplayLog;
  // Saves entries 0 to position plus the one after, which holds the end mark in a freshly recorded
  // log: position 1 saves 3 entries. A full log has no room for the mark and is cut to
  // kReplayEntries.
  int64_t n = static_cast<int64_t>(log.position) + 2;
  if (n > kReplayEntries) n = kReplayEntries;
  if (n < 0) n = 0;
  std::vector<formats::ReplayFileEntry> entries(static_cast<size_t>(n));
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = {log.entries[i].state, log.entries[i].frames};
  // Replaced whole, so a failed write keeps the old recording; never outside
  // the game folder; a failure is logged.
  return WriteSaveData(nameSjis, formats::MakeReplayFile(RandomSeed, entries));
}

bool LoadReplayFile(const std::string& hostPath) {
  // Never more than a full log's worth is read, whatever the file holds.
  std::vector<uint8_t> file;
  // Reading comes first, so a file that cannot be read leaves the current log and seed unchanged.
  if (!host::ReadFileHead(hostPath, file, formats::ReplayFileSizeFor(kReplayEntries))) return false;
  const formats::ReplayFileContents c = formats::ReadReplayFile(file, kReplayEntries);
  // Filled with end marks before copying, so a short file ends properly and nothing of the
  // previous log remains behind it.
  for (int32_t i = 0; i < kReplayEntries; ++i) SetEntry(i, kReplayEnd, 0);
  // A file without a seed keeps the current one, and the generator is restarted from it all the
  // same.
  if (c.seed) RandomSeed = *c.seed;
  for (size_t i = 0; i < c.entries.size(); ++i) SetEntry(static_cast<int32_t>(i), c.entries[i].state, c.entries[i].frames);
  ReplayLog.position = 0;
  Seed(RandomSeed);
  return true;
}

void RegisterReplayCommands(ScriptCommandHandler* table) {
  table[kRecInput] = &RecInput;
  table[kPlayInput] = &PlayInput;
  table[kRecSave] = &RecSave;
  table[kRecLoad] = &RecLoad;
  table[kRecReset] = &RecReset;
  table[kRandSeed] = &RandSeed;
  table[kInputChgChk] = &InputChgChk;
  table[kInputAnyChk] = &InputAnyChk;
  table[kInputClear] = &InputClear;
}

}  // namespace script
