// Scene, quit and save-slot commands on real slot files in a scratch folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/save_file.h"
#include "host/core/error_text.h"
#include "host/core/sjis.h"
#include "runtime/core/particles.h"
#include "runtime/core/save_file.h"
#include "runtime/platform/report.h"
#include "runtime/state/scene_tables.h"
#include "script_fixture.h"
#include "tests/support/folder_swap.h"
#include "tests/support/kill_during_write.h"
#include "tests/support/odd_files.h"

namespace {

using script_test::ScriptScene;
using velktest::Bytes;

constexpr int32_t kChgScene = 36, kQuit = 37, kSave = 137, kLoad = 138, kGetSaveInfo = 139, kSaveGlobal = 176,
                  kLoadEvt = 182, kSaveEvt = 183;
constexpr int32_t kI0 = 200, kI1 = 201, kRetVal = 288;
constexpr size_t kRecords = formats::SaveFile::kRecordsOffset;
constexpr size_t kMarkByte = 500;  // a byte inside each saved block that tells the records apart

class SaveCommands : public ScriptScene {
 protected:
  void SetUp() override {
    ScriptScene::SetUp();
    // Tests call SetUp again to start over: the old guard goes back first,
    // or the new one would remember the game folder as the place to return to.
    cd_.reset();
    cd_ = std::make_unique<velktest::ScopedChdir>(dir_.path());
    ReportReset();  // a new log: a refusal logged by an earlier test is news again
    SaveNameRows.clear();
    SceneRows.clear();
    SaveSlot = 0;
    PendingSave = PendingLoad = 0;
    SceneLoadRequest = 0;
    CurrentScene = 3;
    FreeParticleArrays();
  }
  void TearDown() override {
    FreeParticleArrays();
    SaveNameRows.clear();
    SceneRows.clear();
    cd_.reset();
    ScriptScene::TearDown();
  }
  void Run(int32_t cmd, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0, int32_t own = 1) {
    ScriptCommandTable[cmd](EventArray, VariableGetterTable, VariableSetterTable, own, a1, a2, a3, a4);
  }
  int32_t RetVal(int32_t own = 1) { return ev::I32(own, kRetVal); }
  // The scene's save-name rows: slot k saves to names[k].
  void NameSlots(const std::vector<std::string>& names) {
    SaveNameRows.clear();
    for (const std::string& name : names) {
      SceneRow row;
      row.scene = 3;
      row.code = kCodeSaveName;
      std::strcpy(row.text.data(), name.c_str());
      SaveNameRows.push_back(static_cast<int32_t>(SceneRows.size()));
      SceneRows.push_back(row);
    }
  }
  float Var(int32_t slot, int32_t own = 1) { return script::GetVar(VariableGetterTable, slot, ev::Block(own)); }
  void SetVar(int32_t slot, float v, int32_t own = 1) {
    script::SetVar(VariableSetterTable, slot, ev::Block(own), v);
  }
  std::string File(const char* name) { return dir_ / name; }
  // A full save of N records: scene, globals g_k = 100 + k, header, records
  // whose status is 1000 + k, trailer, then a tail of section bytes.
  Bytes FullSave(int32_t scene, int32_t n, const Bytes& tail = {'S', 'J', 1, 2, 3}) {
    Bytes b(kRecords + static_cast<size_t>(n) * kEventRecordSize + 20, 0);
    namespace SF = formats::SaveFile;
    ev::StoreI32(b.data(), int32_t(SF::kSceneOffset), scene);
    for (int k = 0; k < 100; ++k) ev::StoreI32(b.data(), int32_t(SF::kGlobalsOffset) + 4 * k, 100 + k);
    ev::StoreI32(b.data(), int32_t(SF::kHeaderOffset), n);  // the header's count
    for (int k = 0; k < n; ++k) {
      uint8_t* r = b.data() + kRecords + static_cast<size_t>(k) * kEventRecordSize;
      ev::StoreI32(r, formats::EventRecord::kStatusOffset, 1000 + k);
      ev::StoreI32(r, ev::kKindOffset, ev::kCharacter);
      r[formats::EventRecord::kBlockOffset + kMarkByte] = static_cast<uint8_t>(k + 1);
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  }

  velktest::TempDir dir_;
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

TEST_F(SaveCommands, ChgSceneAndQuitOnlyRequest) {
  Run(kChgScene, 0, 0);
  EXPECT_EQ(SceneLoadRequest, 0);
  EXPECT_EQ(CurrentScene, 3);
  Run(kChgScene, 3, 0);  // the current scene reloads
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(CurrentScene, 3);
  SetVar(kI0, 5.7f);
  Run(kChgScene, 2, kI0);  // the variable wins, truncated
  EXPECT_EQ(CurrentScene, 5);
  Run(kQuit);
  EXPECT_EQ(QuitFlag, 1);
}

TEST_F(SaveCommands, SaveLeavesARequestForTheSlot) {
  Run(kSave, 2);
  EXPECT_EQ(PendingSave, 1);
  EXPECT_EQ(SaveSlot, 2);
  SetVar(kI0, 4);
  Run(kSave, 2, kI0);
  EXPECT_EQ(SaveSlot, 4);
}

TEST_F(SaveCommands, SlotNamesComeFromTheSceneSaveRowsFirst) {
  NameSlots({".\\mine.sav"});
  velktest::WriteFile(File("mine.sav"), FullSave(7, 1));
  velktest::WriteFile(File("save2.dat"), FullSave(8, 1));
  Run(kGetSaveInfo, 0);
  EXPECT_EQ(RetVal(), 7);
  Run(kGetSaveInfo, 2);
  EXPECT_EQ(RetVal(), 8);
}

TEST_F(SaveCommands, LoadRequestsTheSavedSceneAndItsRestore) {
  velktest::WriteFile(File("save1.dat"), FullSave(6, 2));
  Run(kLoad, 1);
  EXPECT_EQ(CurrentScene, 6);
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(PendingLoad, 1);
  EXPECT_EQ(SaveSlot, 1);
  // A globals-only slot, a missing one and a stub shorter than its scene word do nothing.
  SetUp();
  Bytes globalsOnly(404, 0);
  ev::StoreI32(globalsOnly.data(), 0, -1);
  velktest::WriteFile(File("save2.dat"), globalsOnly);
  velktest::WriteFile(File("save3.dat"), Bytes{1, 0});
  for (int32_t slot : {2, 3, 4}) Run(kLoad, slot);
  EXPECT_EQ(SceneLoadRequest, 0);
  EXPECT_EQ(PendingLoad, 0);
  EXPECT_EQ(CurrentScene, 3);
}

TEST_F(SaveCommands, GetSaveInfo) {
  velktest::WriteFile(File("save1.dat"), FullSave(6, 1));
  Bytes globalsOnly(404, 0);
  ev::StoreI32(globalsOnly.data(), 0, -1);
  velktest::WriteFile(File("save2.dat"), globalsOnly);
  velktest::WriteFile(File("save3.dat"), Bytes(100, 1));  // cut inside the globals
  Run(kGetSaveInfo, 9);
  EXPECT_EQ(RetVal(), 0);
  Run(kGetSaveInfo, 2);
  EXPECT_EQ(RetVal(), -1);
  Run(kGetSaveInfo, 3);
  EXPECT_EQ(RetVal(), 0);
  Run(kGetSaveInfo, 1, 0, kI0, 505);
  EXPECT_EQ(RetVal(), 6);
  EXPECT_EQ(Var(kI0), 105.0f);
  // A global slot outside 500..599 writes nothing.
  SetVar(kI1, 1);
  Run(kGetSaveInfo, 1, 0, kI1, 600);
  EXPECT_EQ(Var(kI1), 1.0f);
}

TEST_F(SaveCommands, SaveGlobalCreatesAGlobalsOnlyFileForAMissingSlot) {
  SetVar(kI0, 7.9f);
  Run(kSaveGlobal, 1, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 1);
  const Bytes b = velktest::ReadFile(File("save1.dat"));
  ASSERT_EQ(b.size(), 404u);
  EXPECT_EQ(ev::LoadI32(b.data(), 0), -1);
  EXPECT_EQ(ev::LoadI32(b.data(), 4), 7);
  for (int k = 1; k < 100; ++k) EXPECT_EQ(ev::LoadI32(b.data(), 4 + 4 * k), 0);
  EXPECT_FALSE(velktest::HasTempFiles(File("")));
}

TEST_F(SaveCommands, SaveGlobalKeepsEveryByteAfterTheGlobals) {
  const Bytes before = FullSave(4, 3, {'S', 'P', 9, 9, 'S', 'J', 7});
  velktest::WriteFile(File("save0.dat"), before);
  SetVar(kI0, -12);
  Run(kSaveGlobal, 0, 0, 599, kI0);
  EXPECT_EQ(RetVal(), 1);
  Bytes expected = before;
  ev::StoreI32(expected.data(), 4 + 4 * 99, -12);
  EXPECT_EQ(velktest::ReadFile(File("save0.dat")), expected);
  // A damaged file (cut inside the globals) is left alone.
  velktest::WriteFile(File("save5.dat"), Bytes(40, 3));
  Run(kSaveGlobal, 5, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(velktest::ReadFile(File("save5.dat")), Bytes(40, 3));
}

TEST_F(SaveCommands, SaveGlobalKilledMidWriteLeavesTheOldOrTheNewFile) {
  velktest::WriteFile(File("save0.dat"), FullSave(4, 200));
  std::string expect[2];
  for (int k = 0; k < 2; ++k) {
    SetVar(kI0, float(k));
    Run(kSaveGlobal, 0, 0, 599, kI0);
    ASSERT_EQ(RetVal(), 1);
    const Bytes b = velktest::ReadFile(File("save0.dat"));
    expect[k].assign(b.begin(), b.end());
  }
  const auto report = velktest::KillDuringWrite(File("save0.dat"), expect, [&](int k) {
    SetVar(kI0, float(k));
    Run(kSaveGlobal, 0, 0, 599, kI0);
  }, 30, 5000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
}

TEST_F(SaveCommands, LoadEvtCopiesOneSavedRecord) {
  velktest::WriteFile(File("save0.dat"), FullSave(4, 8));
  Run(kLoadEvt, 0, 0, 10, 5);
  EXPECT_EQ(RetVal(), 4);
  EXPECT_EQ(ev::Status(10), 1005);
  EXPECT_EQ(ev::Block(10)[kMarkByte], 6);
  // Past the last record, a negative one, or a destination outside the scene: nothing.
  for (auto [dest, r] : {std::pair{11, 8}, std::pair{11, -1}, std::pair{EventCount, 0}, std::pair{-1, 0}}) {
    Run(kLoadEvt, 0, 0, dest, r);
    EXPECT_EQ(RetVal(), 0) << dest << " " << r;
  }
  EXPECT_EQ(ev::Status(11), 0);
  // A header that claims more records than the file holds is refused.
  Bytes lying = FullSave(4, 2);
  ev::StoreI32(lying.data(), 404, 30000);
  velktest::WriteFile(File("save1.dat"), lying);
  Run(kLoadEvt, 1, 0, 12, 1);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(ev::Status(12), 0);
}

TEST_F(SaveCommands, LoadEvtOfAParticleRecordRebuildsArraysWithoutTheStoredWord) {
  Bytes save = FullSave(4, 2);
  uint8_t* r1 = save.data() + kRecords + kEventRecordSize;
  ev::StoreI32(r1, ev::kKindOffset, ev::kParticle);
  namespace PDB = formats::ParticleDataBlock;
  uint8_t* slots = r1 + formats::EventRecord::kBlockOffset;
  ev::StoreI32(slots, int32_t(PDB::SlotOffset(PDB::kArrayHandle)), 0x12345678);  // an address from another process
  ev::StoreI32(slots, int32_t(PDB::SlotOffset(PDB::kCount)), 4);                 // four particles
  velktest::WriteFile(File("save0.dat"), save);
  Run(kLoadEvt, 0, 0, 20, 1);
  EXPECT_EQ(ev::Kind(20), ev::kParticle);
  EXPECT_EQ(PSlot(20, pslot::kArrayHandle), 0);
  ASSERT_NE(ParticleArrayOf(20), nullptr);
  EXPECT_EQ(ParticleArrayOf(20)->count, 4);
  // Overwriting the particle event with a character drops its array.
  Run(kLoadEvt, 0, 0, 20, 0);
  EXPECT_EQ(ev::Kind(20), ev::kCharacter);
  EXPECT_EQ(ParticleArrayOf(20), nullptr);
}

TEST_F(SaveCommands, SaveEvtRewritesOneRecordAndKeepsTheRest) {
  const Bytes before = FullSave(4, 3);
  velktest::WriteFile(File("save0.dat"), before);
  ev::SetStatus(9, 400);
  ev::Block(9)[10] = 0xAB;
  Run(kSaveEvt, 0, 0, 1, 9);
  EXPECT_EQ(RetVal(), 1);
  Bytes expected = before;
  std::memcpy(expected.data() + kRecords + kEventRecordSize, ev::Record(9), kEventRecordSize);
  EXPECT_EQ(velktest::ReadFile(File("save0.dat")), expected);
  // Past the last record the file is written back unchanged and answers 1.
  Run(kSaveEvt, 0, 0, 3, 9);
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(velktest::ReadFile(File("save0.dat")), expected);
  // A missing slot is not created; a bad source event writes nothing.
  Run(kSaveEvt, 6, 0, 0, 9);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_FALSE(velktest::FileExists(File("save6.dat")));
  Run(kSaveEvt, 0, 0, 0, -1);
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(SaveCommands, SlotNamesThatLeaveTheGameFolderAreRefused) {
  NameSlots({"..\\outside.dat"});
  SetVar(kI0, 1);
  Run(kSaveGlobal, 0, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_FALSE(velktest::FileExists(dir_.path() + "/../outside.dat"));
}

// The lines REPORT.TXT holds in the game folder.
std::vector<std::string> ReportLines(const std::string& folder) {
  const Bytes b = velktest::ReadFile(folder + "/REPORT.TXT");
  std::vector<std::string> lines;
  std::string text(b.begin(), b.end());
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

TEST_F(SaveCommands, SlotsBehindALinkedFolderLeadingOutWriteNothingThere) {
  velktest::TempDir outside;
  const Bytes saved = FullSave(4, 2);
  velktest::WriteFile(outside / "evil5.dat", saved);
  ASSERT_EQ(::symlink(outside.path().c_str(), File("out").c_str()), 0);
  NameSlots({".\\out\\evil5.dat", ".\\out\\evil6.dat"});
  SetVar(kI0, 9);
  // Reading through the link is the game's business; writing is refused.
  Run(kGetSaveInfo, 0);
  EXPECT_EQ(RetVal(), 4);
  Run(kSaveGlobal, 0, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 0);
  Run(kSaveEvt, 0, 0, 0, 1);
  EXPECT_EQ(RetVal(), 0);
  Run(kSaveGlobal, 1, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(velktest::ReadFile(outside / "evil5.dat"), saved);
  EXPECT_FALSE(velktest::FileExists(outside / "evil6.dat"));
  // One line for each file refused: save_evt's refusal of evil5.dat is the
  // one save_global's line says already.
  EXPECT_EQ(ReportLines(dir_.path()).size(), 2u);
}

// A failed save goes on as before (cRetVal 0, old file kept) and leaves one
// line in the log naming the file and the system's reason.
TEST_F(SaveCommands, FailedWritesLeaveALineInTheReport) {
  const Bytes saved = FullSave(4, 2);
  velktest::WriteFile(File("save1.dat"), saved);
  SetVar(kI0, 9);
  {
    // Room for the log line, not for a save.
    velktest::FileSizeLimit full(300);
    Run(kSaveGlobal, 1, 0, 500, kI0);
    EXPECT_EQ(RetVal(), 0);
    Run(kSaveEvt, 1, 0, 0, 1);
    EXPECT_EQ(RetVal(), 0);
    Run(kSaveGlobal, 2, 0, 500, kI0);  // a new globals-only file, 404 bytes
    EXPECT_EQ(RetVal(), 0);
  }
  EXPECT_EQ(velktest::ReadFile(File("save1.dat")), saved);
  EXPECT_FALSE(velktest::FileExists(File("save2.dat")));
  // save1.dat refused twice for the same reason is one line.
  const auto lines = ReportLines(dir_.path());
  ASSERT_EQ(lines.size(), 2u);
  const std::string reason = host::Utf8ToSjis(host::ErrorText(EFBIG));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NE(lines[k].find(k < 1 ? "save1.dat" : "save2.dat"), std::string::npos) << lines[k];
    EXPECT_NE(lines[k].find(reason), std::string::npos) << lines[k];
  }
  // A save that succeeds says nothing.
  Run(kSaveGlobal, 1, 0, 500, kI0);
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(ReportLines(dir_.path()).size(), 2u);
}

// save_global and save_evt keep the rest of the slot from the slot itself:
// read from the very folder they write to, while a thread keeps swapping
// that folder for a link to a folder outside holding a valid slot of its
// own. The slot's other values stay as they were, never the outside's,
// never lost to a fresh file.
TEST_F(SaveCommands, RewritesOfASlotInASwappedFolderKeepItsOwnValues) {
  velktest::TempDir outside;
  Bytes before = FullSave(4, 3);
  ev::StoreI32(before.data(), 4 + 4 * 1, 777);  // g1
  velktest::WriteFile(File("sub/slot0.dat"), before);
  Bytes foreign = FullSave(4, 3);
  ev::StoreI32(foreign.data(), 4 + 4 * 1, 12345);
  velktest::WriteFile(outside / "slot0.dat", foreign);
  const auto outsideBefore = velktest::TreeOf(outside.path());
  NameSlots({".\\sub\\slot0.dat"});
  ev::SetStatus(9, 4321);
  int32_t lastG0 = -1;
  bool recordSaved = false;
  {
    velktest::FolderSwapper swapper(dir_ / "sub", outside.path());
    // On a loaded machine the folder can be away at each of the first
    // looks: go on until a save has gone through.
    for (int32_t frame = 0; frame < 2000 || ((lastG0 < 0 || !recordSaved) && frame < 200000); ++frame) {
      // The script writes g0 each frame, and event 9 into record 1 every other.
      SetVar(kI0, float(frame));
      Run(kSaveGlobal, 0, 0, 500, kI0);
      if (RetVal() == 1) lastG0 = frame;
      if (frame % 2 == 0) {
        Run(kSaveEvt, 0, 0, 1, 9);
        recordSaved = recordSaved || RetVal() == 1;
      }
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  ASSERT_GE(lastG0, 0);
  ASSERT_TRUE(recordSaved);
  const Bytes after = velktest::ReadFile(File("sub/slot0.dat"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(ev::LoadI32(after.data(), 4 + 4 * 1), 777);
  Bytes expected = before;
  ev::StoreI32(expected.data(), 4, lastG0);
  std::memcpy(expected.data() + kRecords + kEventRecordSize, ev::Record(9), kEventRecordSize);
  EXPECT_TRUE(after == expected);
  EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore);
  EXPECT_EQ(velktest::TemporaryIn(dir_.path()), "");
}

// What holds the slot's name but cannot be read as a file (a folder, a pipe,
// a device, a link, also one to a valid slot): save_global and save_evt
// write nothing, leave it as it is, and the log says the save was not
// written because the old file could not be read.
TEST_F(SaveCommands, ASlotThatCannotBeReadIsNotRewritten) {
  velktest::TempDir outside;
  const Bytes foreign = FullSave(4, 2);
  velktest::WriteFile(outside / "slot.dat", foreign);
  struct Case {
    const char* what;
    std::optional<velktest::Odd> odd;  // none: a link to the outside slot
  };
  const std::vector<Case> cases = {
      {"a pipe nobody has open", velktest::Odd::kPipe}, {"a pipe held open", velktest::Odd::kHeldPipe},
      {"a device node", velktest::Odd::kDevice},        {"a socket", velktest::Odd::kSocket},
      {"a folder", velktest::Odd::kFolder},             {"a link to a pipe", velktest::Odd::kLinkToPipe},
      {"a link to a valid slot", std::nullopt},
  };
  const std::string head = host::Utf8ToSjis("セーブデータを書き込めませんでした: save0.dat (");
  const std::string reading = host::Utf8ToSjis("元のファイルを読み込めません: ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    velktest::OddFile odd;
    if (c.odd) {
      if (!odd.MakeForCase(*c.odd, File("save0.dat"), c.what)) continue;
    } else {
      ASSERT_EQ(::symlink((outside / "slot.dat").c_str(), File("save0.dat").c_str()), 0);
    }
    SetVar(kI0, 5);
    Run(kSaveGlobal, 0, 0, 500, kI0);
    EXPECT_EQ(RetVal(), 0);
    Run(kSaveEvt, 0, 0, 0, 1);
    EXPECT_EQ(RetVal(), 0);
    if (c.odd) {
      EXPECT_TRUE(odd.LeftAlone());
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(File("save0.dat")));
      EXPECT_EQ(velktest::ReadFile(outside / "slot.dat"), foreign);
    }
    // Both refusals have the one cause: one line.
    const auto lines = ReportLines(dir_.path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(head + reading, 0), 0u) << host::SjisToUtf8(lines[0]);
    EXPECT_FALSE(velktest::HasTempFiles(File("")));
    std::filesystem::remove(File("save0.dat"));
    if (!odd.Pipe().empty() && odd.Pipe() != File("save0.dat")) std::filesystem::remove(odd.Pipe());
  }
}

}  // namespace
