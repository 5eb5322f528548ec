// The fixtures every later test builds on: what they write must read back
// through the product's own readers.
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/packed_event.h"
#include "formats/release_copy.h"

namespace velktest {
namespace {

// Scratch folders follow $TMPDIR, take nested files, and leave nothing behind.
TEST(TempDirFixture, LivesUnderTmpdirAndIsRemovedWithItsContents) {
  TempDir base;
  const char* old = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may go stale once setenv runs. Below, the
  // pointer serves only to tell a set variable from an unset one.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", base.path().c_str(), 1);
  std::string made;
  {
    // Built after the variable points at base, so its folder lands inside that one. The inner
    // scope ends its life while base still exists.
    TempDir dir;
    made = dir.path();
    WriteFile(dir / ".\\sub\\deep\\f.bin", "x");
    EXPECT_EQ(made.rfind(base.path() + "/", 0), 0u) << made;
    EXPECT_TRUE(FileExists(made + "/sub/deep/f.bin"));
  }
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  // The parent folder is still there, so the inner folder can be gone only because its own
  // destructor removed it.
  EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(GameFolderFixture, WritesAGameTheReadersAccept) {
  GameFolder game;
  game.Settings("Fixture", 320, 240);
  // Seven events: id 0 is drawing, 1 to 4 are data, 5 and 6 are characters. That is why
  // firstCharId must read back as 5. Id 0 is left unset on purpose, to check that an untouched
  // event stays dead.
  EventFileBuilder ev(1, 4, 2);
  ev.Set(1, ScriptEvent({{6, {100, 7, 0, 0}}, {8, {}}}))
      .Set(2, PathEvent(2.0f, {{1, 0, 10, 0}, {1, 0, 10, 10}}, true))
      .Set(3, AnimEvent({1, 3}))
      .Set(4, IncludeEvent(5, 2, ".\\inc.evd"))
      .Set(5, CharacterEvent({.x = 10, .y = 20, .action = 3, .scriptEvent = 1, .text = "hello"}))
      .Set(6, ArrayEvent({1.5f, 2.5f}, true));
  ev.Trailer().colorKeyMode = 2;
  // Both forms are written from the builder as it stands now, so events and trailer must be set
  // before this call.
  const std::string evd = game.WriteEvents("stage\\s1", ev);
  EXPECT_EQ(evd, ".\\stage\\s1.evd");
  game.Row(1, formats::kCodePackedEvents, evd);
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\a.bmp", 5, 3));
  game.Row(1, formats::kCode3dt, game.WritePng("pic\\b.png", 4, 4));
  game.Row(1, formats::kCodeSound, game.WriteWav("se.wav"));
  game.Row(1, formats::kCodeMap, game.WriteMap("m.map", MakeMap(4, 3, 1)));
  game.Row(1, formats::kCodeMessageText, game.WriteMessages("msg.txt", {"one", "two%p"}, true));
  game.WriteSceneFile();

  std::vector<formats::StageInfo> rows;
  ASSERT_EQ(formats::ParseSceneFile(ReadFile(game.Path("scene.scn")), rows), formats::SceneFileError::kNone);
  // Settings gives five rows (title, width, height, start mode, angle steps) and the Row calls
  // give six. Hence row 1 is the width and row 5 the first asset.
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[1].Number(), 320);
  EXPECT_EQ(rows[5].Text(), ".\\stage\\s1.evd");

  formats::EventFile file;
  ASSERT_EQ(formats::ParsePackedEventFile(ReadFile(game.Path(evd)), file), formats::EventFileError::kNone);
  // The file was stored with a backslash and is found here with a slash, so both spellings must
  // lead to one place.
  EXPECT_EQ(ReadFile(game.Path("stage/s1.evt")), ev.Evt());
  EXPECT_EQ(file.header.firstCharId, 5);
  EXPECT_EQ(file.records[0].status(), formats::velkIS_DEAD);
  EXPECT_EQ(file.records[5].block.Get(formats::CharRecord::cYnpos), 20.0f);
  EXPECT_EQ(file.records[5].block.Get(formats::CharRecord::ScriptEvent), 1);
  // Six bytes are compared, so the zero after the five letters is checked too.
  EXPECT_EQ(std::memcmp(file.records[5].block.bytes + formats::CharRecord::kTextOffset, "hello", 6), 0);
  EXPECT_EQ(file.records[6].status(), formats::velkIS_DATA_CARRY);
  EXPECT_EQ(formats::IncludeRecord::Path(file.records[4].block), ".\\inc.evd");
  // A pattern starts one past the last frame of the pattern before it: pattern 0 ends at frame 1,
  // so pattern 1 starts at 2.
  EXPECT_EQ(formats::AnimDataBlock::FirstFrame(file.records[3].block, 1), 2);
  EXPECT_EQ(file.trailer.colorKeyMode, 2);

  formats::MapFile map;
  ASSERT_EQ(formats::ParseMapFile(ReadFile(game.Path("m.map")), map), formats::MapFileError::kNone);
  // The last cell of the 4 by 3 map, which a short or misplaced cell array would not get right.
  EXPECT_EQ(map.Cell(3, 2), 1);
  EXPECT_EQ(map.hits[1].type, formats::kChipHitRect);

  // The text was written in complemented form, so the reader must restore it before splitting. A
  // single percent sign stays in its message, and the separator after the last message adds no
  // empty third one.
  EXPECT_EQ(formats::SplitMessages(formats::ReadMessageTextBytes(ReadFile(game.Path("msg.txt")))),
            (std::vector<std::string>{"one", "two%p"}));
  EXPECT_TRUE(formats::IsRiffWave(ReadFile(game.Path("se.wav"))));
}

TEST(PictureFixtures, BmpAndPngHoldTheirPixels) {
  // Each pixel has its own blue value: (0, 0) gives 0x102030 and (0, 1) gives 0x102040, so swapped
  // rows or channels show up.
  const Bytes bmp = MakeBmp(3, 2, [](int x, int y) { return uint32_t(0x102030 + x + 16 * y); });
  ASSERT_EQ(bmp.size(), 54u + 2 * 12u);  // rows padded to 12 bytes
  EXPECT_EQ(formats::LoadI32(bmp.data() + 18), 3);
  // Bottom-up: the file's first row is y = 1; pixels are B, G, R.
  EXPECT_EQ(bmp[54], 0x30 + 16);
  EXPECT_EQ(bmp[56], 0x10);
  EXPECT_EQ(bmp[54 + 12], 0x30);

  const Bytes png = MakePng(2, 2, [](int x, int y) { return x == 1 && y == 1 ? 0x80FF0000u : 0xFF0000FFu; });
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng needs the version set before the read begins. The wanted format is set after that,
  // since the begin call fills in the file's own.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(image.width, 2u);
  // The first pixel is opaque blue. The last one, 0x80FF0000, must come back as red with alpha
  // 128, which shows alpha moving from the front to the end.
  EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ((std::vector<uint8_t>(px.begin() + 12, px.end())), (std::vector<uint8_t>{255, 0, 0, 128}));
}

}  // namespace
}  // namespace velktest
