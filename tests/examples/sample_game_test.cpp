// The sample game opened as an author opens it in the editor: every file
// reads without a box, the event list shows a comment for each event and the
// scripts' memos, event 0 is free for entering path points, the include
// picker lists the events by name, and the maps and messages read back as
// written.
#include <gtest/gtest.h>

#include "editor/script/message_text.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/scene_store.h"
#include "examples/sample_game.h"
#include "formats/event_record.h"
#include "formats/map_file.h"
#include "formats/stage_info.h"
#include "host/core/paths.h"
#include "tests/editor/shell/shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

class SampleInEditor : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    game = dir.path() + "/sample";
    sample::MakeSampleGame(game);
    // Writing the game must not have shown anything either.
    ASSERT_EQ(TakeBoxes(), std::vector<std::string>());
    S().gWorkFolder = game;
  }
  velktest::TempDir dir;
  std::string game;
};

TEST_F(SampleInEditor, BothScenesOpenWithCommentsAndMemosAndNoBox) {
  struct Scene {
    const char* file;
    int32_t events;
    size_t memos;
  } scenes[] = {{"scene1.evt", 16, 3}, {"scene2.evt", 5, 1}};
  for (const Scene& sc : scenes) {
    SCOPED_TRACE(sc.file);
    const std::string path = game + "/" + sc.file;
    ASSERT_TRUE(editor::OpenEventFile(path));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>());
    ASSERT_EQ(S().EventCount(), sc.events);
    for (int32_t id = 0; id < sc.events; ++id)
      EXPECT_FALSE(S().gListLines[size_t(id)].empty()) << "event " << id << " has no comment";
    // The placement view enters path points only while event 0 is of kind 0 or 3.
    const int32_t kind0 = S().gEventKind[0];
    EXPECT_TRUE(kind0 == formats::kKindEmpty || kind0 == formats::kKindPathData);
    ASSERT_EQ(S().gMemoLast + 1, int32_t(sc.memos));
    for (int32_t k = 0; k <= S().gMemoLast; ++k) {
      const auto& memo = S().gMemos[size_t(k)];
      ASSERT_GE(memo.eventId, 0);
      EXPECT_EQ(S().gEventKind[size_t(memo.eventId)], formats::kKindScriptData);
      EXPECT_FALSE(memo.text.empty());
    }
    // The include picker lists every event by its comment.
    std::vector<std::string> names;
    EXPECT_EQ(editor::LoadIncludeSourceNames(path, names), sc.events - 1);
    EXPECT_EQ(names, std::vector<std::string>(S().gListLines.begin(), S().gListLines.begin() + sc.events));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>());
  }
  EXPECT_EQ(edtest::U8(S().gListLines[1]), "■1)洞窟のマップ") << "held as the event list shows it";
}

TEST_F(SampleInEditor, SceneFileMapsMessagesAndNamesReadBack) {
  editor::LoadSceneDefinition(game + "/scene.scn");
  editor::LoadSceneNameList(game + "/scene.scn");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>());
  // Line k names scene k.
  ASSERT_GE(editor::SceneNames().size(), 2u);
  EXPECT_EQ(edtest::U8(editor::SceneNames()[0]), "草原");
  EXPECT_EQ(edtest::U8(editor::SceneNames()[1]), "洞窟");
  // Every file a row names is there, the event files beside their packed forms.
  int files = 0;
  for (const auto& row : S().gSceneRows) {
    if (row.scene == 0 || row.code == formats::kCodeFree) continue;
    SCOPED_TRACE(row.value);
    ++files;
    const std::string path = host::ResolvePath(game, row.value);
    EXPECT_TRUE(velktest::FileExists(path));
    if (row.code == formats::kCodePackedEvents) {
      const std::string evt = path.substr(0, path.size() - 4) + ".evt";
      EXPECT_TRUE(velktest::FileExists(evt));
      EXPECT_TRUE(velktest::FileExists(evt + "$_"));
    }
  }
  EXPECT_EQ(files, 17);

  for (auto [file, chip] : {std::pair{"field", &sample::FieldChip}, std::pair{"cave", &sample::CaveChip}}) {
    SCOPED_TRACE(file);
    formats::MapFile map;
    const velktest::Bytes m = velktest::ReadFile(game + "/map/" + file + ".map");
    ASSERT_EQ(formats::ParseMapFile(m, map), formats::MapFileError::kNone);
    EXPECT_EQ(map.header.width, sample::kMapW);
    EXPECT_EQ(map.header.height, sample::kMapH);
    EXPECT_EQ(map.header.chipSize, sample::kChip);
    EXPECT_EQ(map.header.chipsPerRow, sample::kChipsPerRow);
    EXPECT_EQ(map.header.pictureId, 0) << "the chip sheet is each scene's first picture";
    for (int y = 0; y < sample::kMapH; ++y)
      for (int x = 0; x < sample::kMapW; ++x) ASSERT_EQ(map.Cell(x, y), chip(x, y)) << x << "," << y;
  }

  // The messages, with the page break shown as the editor shows it.
  const velktest::Bytes bytes = velktest::ReadFile(game + "/msg/scene1.txt");
  std::vector<std::string> messages;
  ASSERT_TRUE(editor::script::ParseMessageText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       messages));
  const auto expected = sample::MessagesUtf8();
  ASSERT_EQ(messages.size(), expected.size() + 1) << "the messages and the empty slot after them";
  EXPECT_NE(edtest::U8(messages[0]).find("㌻"), std::string::npos);
  EXPECT_NE(edtest::U8(messages[0]).find("%0:1"), std::string::npos);
  EXPECT_EQ(edtest::U8(messages[1]), expected[1]);
  // Saving them unchanged writes the same file.
  EXPECT_EQ(editor::script::BuildMessageText(messages) + "\r\n",
            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>());
}

}  // namespace
