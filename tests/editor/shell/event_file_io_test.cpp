#include "editor/shell/event_file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "editor/shell/event_list_file.h"
#include "formats/char_record.h"
#include "formats/packed_event.h"
#include "host/core/error_text.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/folder_swap.h"

namespace {

using namespace editor;
using velktest::Bytes;
namespace CR = formats::CharRecord;

class EventFileTest : public edtest::ShellTest {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string p = dir / name;
    velktest::WriteFile(p, bytes);
    return p;
  }
  velktest::TempDir dir;
};

// FNV-1a of a file's bytes: pins a writer's whole output in one number.
uint64_t Digest(const Bytes& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// A small scene holding every kind of row the writer treats apart: blocks of
// each editor kind (one re-committed, so the block arrays have a gap), an
// include with the row it covers, a copy of a source character, kind 6, a
// dead row and an unknown kind.
TEST_F(EventFileTest, WrittenBytesOfASmallSceneStayAsTheyWere) {
  velktest::EventFileBuilder ev(3, 8, 4);
  ev.Set(0, velktest::CharacterEvent({.x = 3, .kind = formats::kKindCharDraw, .picture = 2}));
  ev.Set(1, velktest::ParticleEvent({{0, 5}, {3, -7}}));
  ev.Set(2, velktest::CharacterEvent({.kind = formats::kKindCharDrawByY, .layer = 1}));
  ev.Set(3, velktest::ScriptEvent({{8, {1, 2, 3, 4}}, {2, {}}}));
  ev.Set(4, velktest::PathEvent(1.5f, {{1, 2}, {30, 40}}, true));
  ev.Set(5, velktest::AnimEvent({2, 5, 9}));
  ev.Set(6, velktest::ArrayEvent({1.5f, -2.0f, 8.0f}, true));
  ev.Set(7, velktest::IncludeEvent(2, 2, ".\\inc\\src.evd"));
  formats::EventRecord six;
  six.setStatus(300);
  six.block.SetI32(0, 99);
  six.setKind(6);
  ev.Set(9, six);
  formats::EventRecord unknown;
  unknown.setStatus(400);
  unknown.block.SetI32(4, 12);
  unknown.setKind(21);
  ev.Set(10, unknown);
  ev.Set(11, velktest::CharacterEvent({.x = 50, .y = 60, .picture = 7, .scriptEvent = 3, .text = "src"}));
  auto copy = velktest::CharacterEvent({.x = 5, .y = 6, .status = 300, .picture = 1, .text = "copy"});
  copy.block.Set(CR::CopyLink, 11);
  ev.Set(12, copy);
  ev.Set(13, velktest::CharacterEvent({.x = -4, .y = 9, .action = 3, .pathEvent = 4, .animEvent = 5}));
  ev.Trailer() = {1, 2, 639, 479, 2, 10, 20, 30};
  ASSERT_TRUE(LoadEventFile(Write("scene.evt", ev.Evt())));
  S().gEventInclude[8] = -2;
  S().CommitEvent(3, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);

  const Bytes written = BuildEventFile();
  ASSERT_EQ(written.size(), formats::EventFileSize(15));
  EXPECT_EQ(Digest(written), 0xb6cd9a0140dd0776ull);
  // The scene reaches the rows it was made for.
  formats::EventFile f;
  ASSERT_EQ(formats::ParseEventFile(written, f), formats::EventFileError::kNone);
  EXPECT_EQ(f.records[7].kind(), formats::kKindInclude);
  EXPECT_EQ(formats::IncludeRecord::Path(f.records[7].block), ".\\inc\\src.evd");
  EXPECT_EQ(f.records[8].kind(), formats::kKindEmpty);
  EXPECT_EQ(f.records[12].block.Get(CR::dBMPID), 7);
  const std::string out = dir / "out.evt";
  ASSERT_TRUE(WriteEventFile(out));
  EXPECT_EQ(velktest::ReadFile(out), written);
}

// The writer sends rows to the disk in chunks: a file of many chunks and a
// part one holds the same bytes as the whole file built in memory.
TEST_F(EventFileTest, AFileOfManyChunksIsWrittenAsBuilt) {
  velktest::EventFileBuilder ev(50, 50, 101);
  for (int id = 3; id < 201; id += 7) ev.Set(id, velktest::ScriptEvent({{1 + id % 9, {id, 2, 3, 4}}}));
  ev.Trailer() = {3, 4, 320, 240, 1, 0, 0, 0};
  ASSERT_TRUE(LoadEventFile(Write("many.evt", ev.Evt())));
  const std::string out = dir / "many-out.evt";
  ASSERT_TRUE(WriteEventFile(out));
  EXPECT_EQ(velktest::ReadFile(out), BuildEventFile());
  EXPECT_EQ(velktest::ReadFile(out), ev.Evt());
}

TEST_F(EventFileTest, SaveAndReadBackRenumbersBlocksDensely) {
  velktest::EventFileBuilder ev(2, 3, 5);
  ev.Set(2, velktest::ScriptEvent({{8, {1, 2, 3, 4}}}));
  ev.Set(3, velktest::ArrayEvent({1.5f, 2.5f}, true));
  ev.Set(6, velktest::CharacterEvent({.x = 10, .y = 20, .scriptEvent = 2, .text = "hero"}));
  ev.Trailer().colorKeyMode = 2;
  ev.Trailer().g = 77;
  const std::string path = Write("a.evt", ev.Evt());
  ASSERT_TRUE(LoadEventFile(path));
  EXPECT_EQ(S().EventCount(), 10);
  EXPECT_EQ(S().gEventTrailer, ev.File().trailer);

  // Re-commit the script: the first block goes unreferenced.
  S().CommitEvent(2, 10, 200, velktest::ScriptEvent({{9, {}}}).block);
  ASSERT_EQ(S().gScriptBlocks.size(), 2u);
  const std::string out = dir / "b.evt";
  ASSERT_TRUE(WriteEventFile(out));
  const Bytes written = velktest::ReadFile(out);
  EXPECT_EQ(written.size(), formats::EventFileSize(10));

  ASSERT_TRUE(LoadEventFile(out));
  EXPECT_EQ(S().gScriptBlocks.size(), 1u);
  EXPECT_EQ(S().gEventIndex[2], 0);
  EXPECT_EQ(formats::ScriptDataBlock::GetLine(S().gScriptBlocks[0], 0).command, 9);
  EXPECT_EQ(S().gEventStatus[3], formats::velkIS_DATA_CARRY);
  EXPECT_EQ(S().gCharRecords.at(size_t(S().gEventIndex[6])).Text(), "hero");
  // Unchanged records come back byte for byte.
  EXPECT_TRUE(std::equal(written.begin() + 24 + 6 * 1032, written.begin() + 24 + 7 * 1032,
                         ev.Evt().begin() + 24 + 6 * 1032));
}

TEST_F(EventFileTest, MissingTrailerTakesTheScreenAndTemplateAlwaysDoes) {
  S().gScreenWidth = 800;
  S().gScreenHeight = 600;
  velktest::EventFileBuilder ev(1, 1, 1);
  Bytes cut = ev.Evt();
  cut.resize(cut.size() - 20);
  ASSERT_TRUE(LoadEventFile(Write("cut.evt", cut)));
  EXPECT_EQ(S().gEventTrailer, (formats::EventFileTrailer{0, 0, 800, 600, 0, 0, 0, 0}));
  EXPECT_TRUE(boxes.empty());  // a missing trailer is no failure

  ev.Trailer() = {5, 6, 7, 8, 2, 1, 2, 3};
  Write("template.evt", ev.Evt());
  S().gAppFolder = dir.path() + "/";
  ASSERT_TRUE(OpenTemplateEventFile());
  EXPECT_EQ(S().gEventTrailer, (formats::EventFileTrailer{0, 0, 800, 600, 2, 1, 2, 3}));
  TakeBoxes();  // the template has no list file
}

TEST_F(EventFileTest, KindsWithoutEditorReadAsDeadAndWriteByTheirRules) {
  velktest::EventFileBuilder ev(0, 4, 0);
  for (int id = 0; id < 4; ++id) {
    formats::EventRecord r;
    r.setStatus(400);
    r.block.SetI32(0, 99);
    r.setKind(id == 0 ? 7 : id == 1 ? 6 : id == 2 ? 16 : -3);
    ev.Set(id, r);
  }
  ASSERT_TRUE(LoadEventFile(Write("k.evt", ev.Evt())));
  EXPECT_EQ(S().gEventStatus[0], 100);
  EXPECT_EQ(S().gEventStatus[1], 100);
  S().gEventStatus[1] = 300;  // kind 6 is written with its row's status
  const std::string out = dir / "k2.evt";
  ASSERT_TRUE(WriteEventFile(out));
  formats::EventFile f;
  ASSERT_EQ(formats::ParseEventFile(velktest::ReadFile(out), f), formats::EventFileError::kNone);
  const struct { int32_t status, kind; } want[] = {{100, 7}, {300, 6}, {100, 16}, {100, -3}};
  for (int id = 0; id < 4; ++id) {
    EXPECT_EQ(f.records[id].status(), want[id].status) << id;
    EXPECT_EQ(f.records[id].kind(), want[id].kind) << id;
    EXPECT_EQ(f.records[id].block, formats::EventDataBlock{}) << id;
  }
}

TEST_F(EventFileTest, BadFilesFailWithTheMessage) {
  velktest::EventFileBuilder ev(1, 1, 1);
  Bytes zero = ev.Evt();
  formats::StoreI32(zero.data(), 0);
  Bytes huge = ev.Evt();
  formats::StoreI32(huge.data(), 40000);
  Bytes cut = ev.Evt();
  cut.resize(24 + 1032 + 100);
  // A file refused at its header leaves the open file whole.
  const auto script = velktest::ScriptEvent({{3, {}}});
  S().CommitEvent(3, 10, 200, script.block);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{
           {"zero.evt", zero}, {"huge.evt", huge}, {"short.evt", Bytes{1, 2}}}) {
    EXPECT_FALSE(LoadEventFile(Write(name, bytes))) << name;
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"イベントファイルの読み込みに失敗しました。"}) << name;
  }
  EXPECT_FALSE(LoadEventFile(dir / "missing.evt"));
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(S().EventCount(), 100);
  EXPECT_EQ(S().FileBlockOf(3), script.block);

  // Records cut short: the header and the rows read so far are in.
  EXPECT_FALSE(LoadEventFile(Write("cut.evt", cut)));
  EXPECT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(S().EventCount(), 3);
  EXPECT_EQ(S().gEventHeader.total, 3);
}

TEST_F(EventFileTest, IncludeFillsItsRowAndCoversTheNext) {
  S().gWorkFolder = dir.path();
  velktest::EventFileBuilder src(0, 15, 0);
  for (int j = 10; j <= 12; ++j) {
    auto r = velktest::ScriptEvent({{j, {}}});
    r.setStatus(j == 10 ? 201 : 200);
    src.Set(j, r);
  }
  Write("sub/Lib.evt", src.Evt());
  Bytes srcList;
  std::string text;
  for (int j = 0; j < 15; ++j) text += "line" + std::to_string(j) + "\r\n";
  text += "0\r\n11\r\n0\r\nmemo of 11\r\n";
  velktest::WriteFile(dir / "sub/Lib.evt$_", text);

  velktest::EventFileBuilder ev(0, 6, 0);
  ev.Set(1, velktest::IncludeEvent(10, 3, ".\\SUB\\LIB.EVD"));
  const std::string path = Write("main.evt", ev.Evt());
  ASSERT_TRUE(OpenEventFile(path));  // no list file: one empty line per event
  ASSERT_EQ(TakeBoxes().size(), 1u);
  EXPECT_EQ(S().gEventInclude[1], 0);
  EXPECT_EQ(S().gEventInclude[2], -2);
  EXPECT_EQ(S().gEventInclude[3], -2);
  EXPECT_EQ(S().gEventKind[2], 10);
  EXPECT_EQ(S().gListLines[1], "line10");
  EXPECT_EQ(S().gListLines[3], "line12");
  ASSERT_GE(S().FindMemo(2), 0);
  EXPECT_EQ(S().gMemos[size_t(S().FindMemo(2))].text, "memo of 11");

  const std::string out = dir / "saved.evt";
  ASSERT_TRUE(WriteEventFile(out));
  formats::EventFile f;
  ASSERT_EQ(formats::ParseEventFile(velktest::ReadFile(out), f), formats::EventFileError::kNone);
  EXPECT_EQ(f.records[1].kind(), 5);
  EXPECT_EQ(f.records[1].status(), 201);  // the status of source event 10
  EXPECT_EQ(f.records[1].block, ev.File().records[1].block);
  for (int id : {2, 3}) {
    EXPECT_EQ(f.records[id].kind(), 0);
    EXPECT_EQ(f.records[id].status(), 100);
  }
}

TEST_F(EventFileTest, IncludeFailures) {
  S().gWorkFolder = dir.path();
  velktest::EventFileBuilder src(0, 5, 0);
  Write("lib.evt", src.Evt());
  velktest::WriteFile(dir / "lib.evt$_", std::string("a\r\nb\r\nc\r\nd\r\ne\r\n"));
  struct Case {
    const char* path;
    int32_t first, count;
    bool ok;
  } cases[] = {
      {".\\none.evd", 0, 1, false},  // no source
      {"noext", 0, 1, false},        // no extension to replace
      {".\\lib.evd", 0, 5, false},   // runs past the open file's last row
      {".\\lib.evd", 3, 9, true},    // a short source fills fewer rows
  };
  for (const auto& c : cases) {
    S().ResizeEvents(3);
    const bool ok = LoadIncludeFile(c.path, 1, c.first, c.count, false);
    EXPECT_EQ(ok, c.ok) << c.path;
    EXPECT_EQ(TakeBoxes().size(), c.ok ? 0u : 1u) << c.path;
  }
}

TEST_F(EventFileTest, CopyOfSourceCharacterTakesTheSourceAtSave) {
  velktest::EventFileBuilder ev(0, 0, 3);
  auto source = velktest::CharacterEvent({.x = 1, .y = 2, .picture = 7, .drawMethod = 5, .scriptEvent = 9});
  source.block.Set(CR::CopyLink, -1);
  source.setStatus(300);
  auto copy = velktest::CharacterEvent({.x = 50, .y = 60, .picture = 1});
  copy.block.Set(CR::StartPattern, int16_t(4));
  copy.block.Set(CR::cActEvt, 33);
  copy.block.Set(CR::CopyLink, 1);
  ev.Set(1, source);
  ev.Set(2, copy);
  ASSERT_TRUE(LoadEventFile(Write("c.evt", ev.Evt())));
  const std::string out = dir / "c2.evt";
  ASSERT_TRUE(WriteEventFile(out));
  formats::EventFile f;
  ASSERT_EQ(formats::ParseEventFile(velktest::ReadFile(out), f), formats::EventFileError::kNone);
  const auto& b = f.records[2].block;
  EXPECT_EQ(f.records[2].status(), 300);
  EXPECT_EQ(b.Get(CR::cInitX), 50);
  EXPECT_EQ(b.Get(CR::cInitY), 60);
  EXPECT_EQ(b.Get(CR::cXpos), 50.0f);
  EXPECT_EQ(b.Get(CR::cYnpos), 60.0f);
  EXPECT_EQ(b.Get(CR::StartPattern), 4);
  EXPECT_EQ(b.Get(CR::cActEvt), 33);
  EXPECT_EQ(b.Get(CR::CopyLink), 1);
  EXPECT_EQ(b.Get(CR::dBMPID), 7);
  EXPECT_EQ(b.Get(CR::ScriptEvent), 9);
  EXPECT_EQ(S().gEventStatus[2], copy.status());  // the row's own status stays

  // A link to a row that is not a character writes the row as it stands.
  ASSERT_TRUE(LoadEventFile(dir / "c.evt"));
  S().gEventKind[1] = 4;
  S().gEventIndex[1] = S().AppendBlock(4);
  ASSERT_TRUE(WriteEventFile(out));
  ASSERT_EQ(formats::ParseEventFile(velktest::ReadFile(out), f), formats::EventFileError::kNone);
  EXPECT_EQ(f.records[2].block.Get(CR::dBMPID), 1);
  EXPECT_EQ(f.records[2].status(), copy.status());
}

TEST_F(EventFileTest, HeaderCountBeyondTheTableIsNotWritten) {
  const std::string path = dir / "h.evt";
  velktest::WriteFile(path, std::string("keep"));
  S().gEventHeader.total = 150;
  EXPECT_FALSE(WriteEventFile(path));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"イベントファイルの保存に失敗しました。"});
  EXPECT_EQ(velktest::ReadFile(path).size(), 4u);
  S().gEventHeader.total = 50;  // fewer: the first 50 rows make the file
  ASSERT_TRUE(WriteEventFile(path));
  EXPECT_EQ(velktest::ReadFile(path).size(), formats::EventFileSize(50));
}

// A row whose block index points outside its array is found only when the
// writer reaches it, chunks after the first have gone to the temporary.
TEST_F(EventFileTest, ASaveStoppedByABadRowLeavesTheOldFiles) {
  velktest::EventFileBuilder ev(50, 50, 201);
  for (int id = 3; id < 201; id += 7) ev.Set(id, velktest::ScriptEvent({{1 + id % 9, {id, 2, 3, 4}}}));
  const std::string path = Write("bad.evt", ev.Evt());
  velktest::WriteFile(path + "$_", std::string("old list"));
  ASSERT_TRUE(LoadEventFile(path));
  S().gEventIndex[199] = 5000;
  EXPECT_FALSE(SaveEventFileWithBackup(path));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"イベントファイルの保存に失敗しました。"});
  EXPECT_EQ(velktest::ReadFile(path), ev.Evt());
  EXPECT_EQ(velktest::ReadFile(path + "$_"), Bytes({'o', 'l', 'd', ' ', 'l', 'i', 's', 't'}));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos) << entry.path();
}

TEST_F(EventFileTest, SaveKeepsBackupsAndWritesListFile) {
  const std::string path = dir / "s.evt";
  velktest::WriteFile(path, std::string("old"));
  velktest::WriteFile(path + "$_", std::string("old list"));
  S().gListLines[0] = "x";
  ASSERT_TRUE(SaveEventFileWithBackup(path));
  EXPECT_EQ(velktest::ReadFile(path + ".bak"), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(velktest::ReadFile(path + "$_.bak").size(), 8u);
  EXPECT_EQ(velktest::ReadFile(path).size(), formats::EventFileSize(100));
  EXPECT_TRUE(velktest::FileExists(path + "$_"));
}

// The packed copy is what the game plays: when it cannot be written after
// the event file was, the author is told which file, and the old one stays
// whole (the game would otherwise play the old events unannounced).
TEST_F(EventFileTest, APackedCopyNotWrittenIsNamedAndTheOldOneKept) {
  velktest::EventFileBuilder ev(2, 3, 40);
  ev.Set(3, velktest::ScriptEvent({{6, {100, 5, 0, 0}}}));
  struct Case {
    const char* name;
    const char* blocker;  // a folder where a file of the packing goes
    std::string reason;
  };
  const Case cases[] = {
      {"the packed file's name is a folder", "s.evd", host::ErrorText(EISDIR)},
      {"the packing's temporary name is a folder", "convtemp.dat_", host::ErrorText(EISDIR)},
  };
  for (const Case& c : cases) {
    velktest::TempDir game;
    velktest::ScopedChdir cd(game.path());  // the editor works in the game folder
    const std::string path = game / "s.evt";
    velktest::WriteFile(path, ev.Evt());
    velktest::WriteFile(path + "$_", std::string("old list"));
    const Bytes oldPacked = {'o', 'l', 'd'};
    if (std::string(c.blocker) != "s.evd") velktest::WriteFile(game / "s.evd", oldPacked);
    std::filesystem::create_directories(game / c.blocker);
    ASSERT_TRUE(LoadEventFile(path)) << c.name;
    S().gListLines[0] = "new";
    S().CommitEvent(5, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);
    const Bytes evt = BuildEventFile();

    const EventSaveResult saved = SaveEventFileWithBackup(path);
    EXPECT_FALSE(saved.all) << c.name;
    EXPECT_TRUE(saved.eventFile) << c.name;
    // The box says what was saved before what was not.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"イベントファイルを保存しました。\r\n「" + path +
                                                    "」\r\nパックしたイベントファイル（.evd）を作れませんでした。ゲームが読む .evd "
                                                    "は更新されていません。\r\n「" +
                                                    (game / "s.evd") + "」\r\n" + c.reason})
        << c.name;
    EXPECT_EQ(velktest::ReadFile(path), evt) << c.name;  // the event file and its list are saved
    EXPECT_EQ(velktest::ReadFile(path + ".bak"), ev.Evt()) << c.name;
    EXPECT_NE(velktest::ReadFile(path + "$_"), Bytes({'o', 'l', 'd', ' ', 'l', 'i', 's', 't'})) << c.name;
    if (std::string(c.blocker) != "s.evd") {
      EXPECT_EQ(velktest::ReadFile(game / "s.evd"), oldPacked) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(game / c.blocker)) << c.name;
    for (const auto& entry : std::filesystem::directory_iterator(game.path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos) << entry.path();

    // With the way clear, the next save writes it.
    std::filesystem::remove(game / c.blocker);
    EXPECT_TRUE(SaveEventFileWithBackup(path)) << c.name;
    EXPECT_TRUE(TakeBoxes().empty()) << c.name;
    EXPECT_EQ(velktest::ReadFile(game / "s.evd"), formats::PackEventBytes(evt)) << c.name;
  }
}

// A second name of the author's notes, or a pipe, where the packing's
// temporary goes: the save packs through a new file of its own, so the notes
// stay as they are and the save never waits on the pipe.
TEST_F(EventFileTest, TheSavesPackingNeverWritesThroughOrWaitsOnItsTemporaryName) {
  velktest::EventFileBuilder ev(2, 3, 40);
  ev.Set(3, velktest::ScriptEvent({{6, {100, 5, 0, 0}}}));
  struct Case {
    const char* name;
    bool pipe;
  };
  for (const Case& c : {Case{"a second name of the notes", false}, Case{"a pipe", true}}) {
    velktest::TempDir game;
    velktest::ScopedChdir cd(game.path());  // the editor works in the game folder
    const std::string path = game / "s.evt";
    velktest::WriteFile(path, ev.Evt());
    const Bytes notes(6116, 'n');
    velktest::WriteFile(game / "notes.txt", notes);
    const std::string temp = game / "convtemp.dat_";
    if (c.pipe)
      ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0) << c.name;
    else
      ASSERT_EQ(::link((game / "notes.txt").c_str(), temp.c_str()), 0) << c.name;
    ASSERT_TRUE(LoadEventFile(path)) << c.name;
    S().CommitEvent(5, 10, 200, velktest::ScriptEvent({{9, {5}}}).block);
    const Bytes evt = BuildEventFile();

    auto saving = std::async(std::launch::async, [&] { return SaveEventFileWithBackup(path); });
    // A guard, not a timing: a save stuck in open() is freed by opening the
    // pipe's other end.
    if (saving.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the save waited on the pipe";
      const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK);
      saving.wait();
      if (reader >= 0) ::close(reader);
    }
    EXPECT_TRUE(saving.get()) << c.name;
    EXPECT_TRUE(TakeBoxes().empty()) << c.name;
    EXPECT_EQ(velktest::ReadFile(game / "notes.txt"), notes) << c.name;
    EXPECT_EQ(velktest::ReadFile(game / "s.evd"), formats::PackEventBytes(evt)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp))) << c.name;
  }
}

// The event file a scene row names (".\\sub\\scene1.evd"), saved again
// and again while a thread swaps its folder for a link to a folder outside
// holding files of the same names and back: none of them is touched, nor is
// anything made beside them; every save reported written wrote the work
// folder's files, a refused one is one box, and no temporary is left.
TEST_F(EventFileTest, ASceneEventFileSavedWhileItsFolderIsSwappedStaysInTheWorkFolder) {
  velktest::TempDir outside;
  S().gWorkFolder = dir.path();
  const std::string path = dir / "sub/scene1.evt";
  velktest::WriteFile(path, std::string("old"));
  for (const char* name : {"scene1.evt", "scene1.evd", "scene1.evt$_", "scene1.evt.bak"})
    velktest::WriteFile(outside / name, std::string("outside's ") + name);
  const auto outsideBefore = velktest::TreeOf(outside.path());
  std::string last;
  {
    velktest::FolderSwapper swapper(dir / "sub", outside.path());
    // On a loaded machine the folder can be away at each of the first
    // looks: go on until a save has gone through.
    for (int k = 0; k < 1000 || (last.empty() && k < 100000); ++k) {
      S().gListLines[0] = "save" + std::to_string(k);
      const EventSaveResult saved = SaveEventFileWithBackup(path, ".\\sub\\scene1.evd");
      EXPECT_EQ(saved.eventFile, saved.all) << k;
      if (saved.all) last = S().gListLines[0];
      ASSERT_EQ(TakeBoxes().size(), saved.all ? 0u : 1u) << k;
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  ASSERT_FALSE(last.empty());
  const auto list = velktest::ReadFile(path + "$_");
  EXPECT_EQ(std::string(list.begin(), list.begin() + std::min(list.size(), last.size() + 2)), last + "\r\n");
  EXPECT_EQ(velktest::ReadFile(dir / "sub/scene1.evd"), formats::PackEventBytes(velktest::ReadFile(path)));
  EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore);
  EXPECT_EQ(velktest::TemporaryIn(dir.path()), "");
  EXPECT_EQ(velktest::TemporaryIn(outside.path()), "");
}

}  // namespace
