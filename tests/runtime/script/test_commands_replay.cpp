// Input recording and replay run through the interpreter: the log's entries, the replay file's
// bytes, playback into the replayed flags and repeat counters, untrusted counts, the seed, the
// combined-input tests and the input clear.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands_scene.h"
#include "host/core/error_text.h"
#include "host/core/sjis.h"
#include "runtime/platform/input.h"
#include "runtime/script/commands_replay.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"

namespace {

using namespace cmdtest;

constexpr int32_t kRecInput = 99, kPlayInput = 100, kRecSave = 101, kRecLoad = 102, kRecReset = 103,
                  kRandSeed = 104, kInputChgChk = 107, kInputAnyChk = 108, kInputClear = 266,
                  kKbMove4 = 146;
constexpr int32_t kSCtU = 670;

class ReplayCmd : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    folder_.emplace();
    dir_ = folder_->path();
    ASSERT_TRUE(std::filesystem::is_directory(dir_)) << dir_;
    cwd_.emplace(dir_);
    for (auto& k : keys_) k = 0;
    for (auto& h : holds_) h = 0;
    kaSystem::ResetInputAssignments();
    for (auto& r : ReplayedInput) r = 0;
    script::ReplayLog = script::ReplayLogState{};
    InputChangeLast = 0;
    RandomSeed = 1;
  }
  void TearDown() override {
    for (auto& k : keys_) k = 0;
    for (auto& h : holds_) h = 0;
    kaSystem::ResetInputAssignments();
    for (auto& r : ReplayedInput) r = 0;
    script::ReplayLog = script::ReplayLogState{};
    RandomSeed = 1;
    cwd_.reset();
    folder_.reset();
    CommandScene::TearDown();
  }

  // One frame: the keys held, the line run, the frame step's clearing of the replayed flags.
  int32_t Frame(const Line& l, int up = 0) {
    keys_[0] = up;
    RunLine(l);
    return RetVal();
  }
  void EndFrame() {
    for (auto& r : ReplayedInput) r = 0;
  }
  std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  void WriteFile(const std::string& name, const std::vector<int32_t>& words, size_t cut = 0) {
    std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    if (cut) bytes.resize(cut);
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  static std::vector<uint8_t> Words(const std::vector<int32_t>& w) {
    const auto* p = reinterpret_cast<const uint8_t*>(w.data());
    return {p, p + w.size() * 4};
  }
  const script::ReplayEntry& Entry(int i) { return script::ReplayLog.entries[static_cast<size_t>(i)]; }

  // The frame step's game keys and hold counters.
  int32_t (&keys_)[9] = GameKeys;
  int32_t (&holds_)[9] = HoldCounters;
  std::string dir_;
  // Members, so the folder is left and removed even when SetUp or TearDown stops early.
  std::optional<velktest::TempDir> folder_;
  std::optional<velktest::ScopedChdir> cwd_;
};

TEST_F(ReplayCmd, RecordingSavingLoadingAndPlayingBack) {
  RandomSeed = 77;
  RunLine({kRecReset});
  for (int up : {0, 0, 0, 1, 1}) EXPECT_EQ(Frame({kRecInput}, up), 1);
  EXPECT_EQ(Entry(0).state, 0);
  EXPECT_EQ(Entry(0).frames, 3);
  EXPECT_EQ(Entry(1).state, 1);
  EXPECT_EQ(Entry(1).frames, 2);
  EXPECT_EQ(script::ReplayLog.position, 1);

  EXPECT_EQ(Frame({kRecSave, 7}), 1);
  EXPECT_EQ(FileBytes("record7.dat"), Words({77, 3, 0, 3, 1, 2, 255, 0}));

  // A fresh log and seed, then the file back.
  script::ReplayLog = script::ReplayLogState{};
  RandomSeed = 1;
  keys_[0] = 0;
  EXPECT_EQ(Frame({kRecLoad, 7}), 1);
  EXPECT_EQ(RandomSeed, 77);
  std::vector<int32_t> answers, ups, counters;
  for (int f = 0; f < 7; ++f) {
    answers.push_back(Frame({kPlayInput}));
    ups.push_back(ReplayedInput[0]);
    counters.push_back(static_cast<int32_t>(Var(kSCtU)));
    EndFrame();
  }
  EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(ups, (std::vector<int32_t>{0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(counters, (std::vector<int32_t>{0, 0, 0, 1, 2, 2, 2}));
}

TEST_F(ReplayCmd, FirstRecordedFrameWithInputSkipsTheEmptyEntry) {
  RunLine({kRecReset});
  EXPECT_EQ(Frame({kRecInput}, 1), 1);
  EXPECT_EQ(Entry(0).frames, 0);
  EXPECT_EQ(Entry(1).state, 1);
  EXPECT_EQ(Entry(1).frames, 1);
  script::ReplayLog.position = 0;
  EXPECT_EQ(Frame({kPlayInput}), 1);
  EXPECT_EQ(ReplayedInput[0], 1);
}

TEST_F(ReplayCmd, ARecordedStateOf255EndsPlayback) {
  WriteFile("record1.dat", {5, 2, 255, 4, 0, 1});
  EXPECT_EQ(Frame({kRecLoad, 1}), 1);
  EXPECT_EQ(Frame({kPlayInput}), 0);
  EXPECT_EQ(script::ReplayLog.position, script::kReplayEntries);
  EXPECT_EQ(ReplayedInput[0], 0);
}

TEST_F(ReplayCmd, TheFileCountIsNeverTrusted) {
  // A million claimed, two held: the rest stays at the end marker.
  WriteFile("record2.dat", {9, 1000000, 3, 1, 5, 2});
  EXPECT_EQ(Frame({kRecLoad, 2}), 1);
  EXPECT_EQ(Entry(0).state, 3);
  EXPECT_EQ(Entry(1).state, 5);
  EXPECT_EQ(Entry(2).state, 255);
  EXPECT_EQ(Entry(script::kReplayEntries - 1).state, 255);

  // A file cut inside an entry loads the whole entries only.
  WriteFile("record3.dat", {9, 3, 3, 1, 5, 2, 6, 6}, 4 * 6 + 2);
  EXPECT_EQ(Frame({kRecLoad, 3}), 1);
  EXPECT_EQ(Entry(1).state, 5);
  EXPECT_EQ(Entry(2).state, 255);

  // Too short for the count: no entries, yet the load answers 1.
  WriteFile("record4.dat", {42}, 4);
  EXPECT_EQ(Frame({kRecLoad, 4}), 1);
  EXPECT_EQ(RandomSeed, 42);
  EXPECT_EQ(Entry(0).state, 255);

  // Negative count: nothing loaded, nothing crashes.
  WriteFile("record5.dat", {9, -4, 1, 1});
  EXPECT_EQ(Frame({kRecLoad, 5}), 1);
  EXPECT_EQ(Entry(0).state, 255);
}

TEST_F(ReplayCmd, FrameCountsFromAFileAreNotTrustedEither) {
  // A recorder never writes a count below 0; a hand-made file may. The lowest one counts on
  // through the 32-bit range instead of overflowing, and the entry keeps playing.
  WriteFile("record6.dat", {9, 3, 1, INT32_MIN, 4, -1, 255, 0});
  EXPECT_EQ(Frame({kRecLoad, 6}), 1);
  EXPECT_EQ(Frame({kPlayInput}), 1);
  EXPECT_EQ(ReplayedInput[0], 1);
  EXPECT_EQ(Entry(0).frames, INT32_MAX);
  EndFrame();
  EXPECT_EQ(Frame({kPlayInput}), 1);
  EXPECT_EQ(Entry(0).frames, INT32_MAX - 1);
  EXPECT_EQ(script::ReplayLog.position, 0);
}

TEST_F(ReplayCmd, SaveKilledMidWriteLeavesTheOldOrTheNewRecording) {
  RunLine({kRecReset});
  script::ReplayLog.position = 5000;
  const std::string path = dir_ + "/record0.dat";
  std::string expect[2];
  for (int k = 0; k < 2; ++k) {
    script::ReplayLog.entries[0] = {k, k};
    ASSERT_TRUE(script::SaveReplayFile("record0.dat"));
    expect[k] = velktest::FileBytes(path);
  }
  const auto report = velktest::KillDuringWrite(path, expect, [&](int k) {
    script::ReplayLog.entries[0] = {k, k};
    script::SaveReplayFile("record0.dat");
  }, 30, 3000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
}

TEST_F(ReplayCmd, FileNumbersAndMissingFiles) {
  RunLine({kRecReset});
  SetVar(I(0), 3.7f);
  EXPECT_EQ(Frame({kRecSave, 99, I(0)}), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/record3.dat"));
  EXPECT_EQ(Frame({kRecSave, -1}), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/record-1.dat"));
  EXPECT_FALSE(velktest::HasTempFiles(dir_));

  // A missing file answers 0 and leaves the log and the seed alone.
  script::ReplayLog.entries[0] = {12, 34};
  RandomSeed = 5;
  EXPECT_EQ(Frame({kRecLoad, 8}), 0);
  EXPECT_EQ(Entry(0).state, 12);
  EXPECT_EQ(RandomSeed, 5);

  // A folder in the way of the file: the save answers 0 and the log says so.
  std::filesystem::create_directory(dir_ + "/record9.dat");
  EXPECT_EQ(Frame({kRecSave, 9}), 0);
  const velktest::Bytes report = velktest::ReadFile(dir_ + "/REPORT.TXT");
  const std::string line(report.begin(), report.end());
  EXPECT_NE(line.find("record9.dat ("), std::string::npos) << line;
  EXPECT_NE(line.find(host::Utf8ToSjis(host::ErrorText(EISDIR))), std::string::npos) << line;
  EXPECT_EQ(line.find("\r\n"), line.size() - 2) << line;  // one line
}

TEST_F(ReplayCmd, ARecordingThatIsALinkIsReplacedNotFollowed) {
  velktest::TempDir outside;
  velktest::WriteFile(outside / "victim", "not the game's");
  ASSERT_EQ(::symlink((outside / "victim").c_str(), (dir_ + "/record2.dat").c_str()), 0);
  RunLine({kRecReset});
  EXPECT_EQ(Frame({kRecSave, 2}), 1);
  const velktest::Bytes kept = velktest::ReadFile(outside / "victim");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "not the game's");
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "/record2.dat"));
}

TEST_F(ReplayCmd, AFullLogStopsRecording) {
  RunLine({kRecReset});
  script::ReplayLog.position = script::kReplayEntries - 1;
  script::ReplayLog.entries[script::kReplayEntries - 1] = {0, 1};
  EXPECT_EQ(Frame({kRecInput}, 1), 0);
  EXPECT_EQ(script::ReplayLog.position, script::kReplayEntries);
  EXPECT_EQ(Frame({kRecInput}, 1), 0);
  // The saved file then holds exactly the log's size.
  EXPECT_EQ(Frame({kRecSave, 1}), 1);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/record1.dat"), 8u + 8u * script::kReplayEntries);
}

TEST_F(ReplayCmd, RandSeedRestartsTheGenerator) {
  RunLine({kRandSeed, 12345});
  EXPECT_EQ(RandomSeed, 12345);
  const int first = host::rand();
  host::srand(static_cast<uint32_t>(RandomSeed));  // what a scene change does
  EXPECT_EQ(host::rand(), first);
  RunLine({kRandSeed, 0});
  EXPECT_GT(RandomSeed, 1000000);  // the time of day
  RunLine({kRecReset});  // reseeds from the stored seed
  const int a = host::rand();
  host::srand(static_cast<uint32_t>(RandomSeed));
  EXPECT_EQ(host::rand(), a);
}

TEST_F(ReplayCmd, CombinedInputTests) {
  EXPECT_EQ(Frame({kInputAnyChk}), 0);
  EXPECT_EQ(Frame({kInputChgChk}), 0);
  EXPECT_EQ(Frame({kInputChgChk}, 1), 1);
  EXPECT_EQ(Frame({kInputChgChk}, 1), 0);
  EXPECT_EQ(Frame({kInputAnyChk}, 1), 1);
  // Replayed input and joystick buttons count too.
  keys_[0] = 0;
  ReplayedInput[9] = 1;
  EXPECT_EQ(Frame({kInputChgChk}), 1);
  EXPECT_EQ(InputChangeLast, 1 << 9);
  ReplayedInput[9] = 0;
  kaSystem::InputAssign[1][kaSystem::kAssignLogical + 11] = 1;
  EXPECT_EQ(Frame({kInputAnyChk}), 1);
  EXPECT_EQ(script::LiveInputBits(), 0x8000);
}

TEST_F(ReplayCmd, InputClearDropsTheLiveStateRecordingReads) {
  keys_[1] = 1;   // right
  keys_[4] = 1;   // space is not cleared
  keys_[6] = 1;   // z
  kaSystem::InputAssign[1][0] = 1000;
  kaSystem::InputAssign[1][kaSystem::kAssignLogical + 3] = 1;
  kaSystem::InputAssign[2][0] = 1000;  // other joysticks stay
  ReplayedInput[2] = 1;
  Script({{kInputClear}, {kKbMove4, 500}});
  Run();
  EXPECT_EQ(keys_[1], 0);
  EXPECT_EQ(keys_[4], 1);
  EXPECT_EQ(keys_[6], 0);
  EXPECT_EQ(kaSystem::InputAssign[1][0], 0);
  EXPECT_EQ(kaSystem::InputAssign[1][kaSystem::kAssignLogical + 3], 0);
  EXPECT_EQ(kaSystem::InputAssign[2][0], 1000);
  EXPECT_EQ(ReplayedInput[2], 1);
  EXPECT_EQ(ev::F32(kOwn, CR::cXadd), 0.0f);  // the move saw no right input
}

}  // namespace
