#include "editor/shell/map_file_io.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "host/core/error_text.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/folder_swap.h"

namespace {

using namespace editor;

class MapFileTest : public edtest::ShellTest {
 protected:
  std::string WriteMap(const std::string& name, const formats::MapFile& m) {
    const std::string p = dir / name;
    velktest::WriteFile(p, formats::SerializeMapFile(m));
    return p;
  }
  velktest::TempDir dir;
  // A map editor whose palette lists `pictures` sheets.
  struct View : MapFileView {
    int palettePictureCount() override { return pictures; }
    void selectPalettePicture(int k) override { selected = k; }
    int pictures = 3;
    int selected = -1;
  } view;
};

// The writer's whole output for a small map, pinned by its FNV-1a.
TEST_F(MapFileTest, WrittenBytesStayAsTheyWere) {
  S().gMapHeader = {5, 3, 16, 2, 4, 7, 5, 3};
  S().gMapData.assign(15, 0);
  for (size_t i = 0; i < S().gMapData.size(); ++i) S().gMapData[i] = uint8_t(i * 17 + 1);
  S().gChipHits[1] = {1, 0, 0, 0.0f};
  S().gChipHits[200] = {3, -2, 5, -0.25f};
  const std::string p = dir / "pin.map";
  ASSERT_TRUE(WriteMapFile(p));
  const auto bytes = velktest::ReadFile(p);
  ASSERT_EQ(bytes.size(), 32u + 15 + 4 + 256 * 16);
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  EXPECT_EQ(h, 0xec2f2266239faea1ull);
}

TEST_F(MapFileTest, WriteAndReadBack) {
  S().gMapData[2 * 60 + 5] = 17;
  S().gChipHits[4] = {2, -1, 3, 1.5f};
  const std::string p = dir / "m.map";
  ASSERT_TRUE(WriteMapFile(p));
  const auto bytes = velktest::ReadFile(p);
  ASSERT_EQ(bytes.size(), 6832u);
  EXPECT_EQ(bytes[32 + 2 * 60 + 5], 17);

  InitModuleGlobals();
  ASSERT_TRUE(ReadMapFile(p, view));
  EXPECT_EQ(S().gMapHeader, (formats::MapHeader{60, 45, 32, 0, 8, 0, 10, 8}));
  EXPECT_EQ(S().gMapData[2 * 60 + 5], 17);
  EXPECT_EQ(S().gChipHits[4], (formats::ChipHit{2, -1, 3, 1.5f}));
  EXPECT_EQ(S().MapUndoRing.size(), 11u * 60 * 45);
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MapFileTest, FileEndingAfterCellsKeepsTheHitTable) {
  S().gChipHits[9] = {1, 0, 0, 0.0f};
  auto bytes = formats::SerializeMapFile(velktest::MakeMap(4, 3, 2));
  bytes.resize(32 + 12);
  velktest::WriteFile(dir / "c.map", bytes);
  ASSERT_TRUE(ReadMapFile(dir / "c.map", view));
  EXPECT_EQ(S().gChipHits[9].type, 1);
  EXPECT_EQ(S().gMapData, std::vector<uint8_t>(12, 2));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MapFileTest, PictureOutsideTheSceneIsShownButLoadsAsEditedMap) {
  const std::string p = WriteMap("p3.map", velktest::MakeMap(4, 4, 1, 16, 3));
  ASSERT_TRUE(ReadMapFile(p, view));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "このマップで使用するビットマップファイルが、シーンに定義されていません。\rシーン定義を確認してください。");
  boxes.clear();

  // As background map it is refused and the old one stays.
  S().gBackMapHeader.width = 77;
  EXPECT_FALSE(ReadReferenceMapFile(p, view));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("ビットマップID(3)に"), std::string::npos);
  EXPECT_EQ(S().gBackMapHeader.width, 77);
  EXPECT_FALSE(S().gbBackMapLoaded);

  view.pictures = 4;
  EXPECT_TRUE(ReadReferenceMapFile(p, view));
  EXPECT_TRUE(S().gbBackMapLoaded);
  EXPECT_EQ(S().gBackMapData.size(), 16u);
}

TEST_F(MapFileTest, BadFilesFail) {
  auto big = formats::SerializeMapFile(velktest::MakeMap(2, 2));
  formats::StoreI32(big.data(), 1 << 20);
  formats::StoreI32(big.data() + 4, 1 << 20);
  auto cut = formats::SerializeMapFile(velktest::MakeMap(8, 8));
  cut.resize(32 + 10);
  velktest::WriteFile(dir / "big.map", big);
  velktest::WriteFile(dir / "cut.map", cut);
  for (const char* name : {"big.map", "cut.map", "none.map"}) {
    EXPECT_FALSE(ReadMapFile(dir / name, view)) << name;
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"マップファイルの読み込みに失敗しました。"});
    EXPECT_FALSE(ReadBackgroundMapFile(dir / name)) << name;
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"背景マップの読み込みに失敗しました。"});
  }
  // The refused size did not reach the edited map.
  EXPECT_LE(S().gMapData.size(), 64u);
  EXPECT_FALSE(WriteMapFile(dir / "no/such/folder.map"));
  // The box names the file it could not write, and why.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"マップファイルの保存に失敗しました。\r\n「" +
                                                  (dir / "no/such/folder.map") + "」\r\n" + host::ErrorText(ENOENT)});
}

// The map a scene row names (".\\msub\\field.map"), saved again and again
// while a thread swaps its folder for a link to a folder outside and back:
// nothing outside is touched, a save reported written is the one in the
// work folder, a refused one is one box, and no temporary is left.
TEST_F(MapFileTest, ASceneMapSavedWhileItsFolderIsSwappedStaysInTheWorkFolder) {
  velktest::TempDir outside;
  S().gWorkFolder = dir.path();
  std::filesystem::create_directory(dir / "msub");
  velktest::WriteFile(outside / "field.map", std::string("outside's map"));
  const auto outsideBefore = velktest::TreeOf(outside.path());
  const std::string path = dir / "msub/field.map";
  int last = -1;
  {
    velktest::FolderSwapper swapper(dir / "msub", outside.path());
    // On a loaded machine the folder can be away at each of the first
    // looks: go on until a save has gone through.
    for (int k = 0; k < 2000 || (last < 0 && k < 200000); ++k) {
      S().gMapData[0] = uint8_t(k % 251);
      const bool saved = WriteMapFile(path, ".\\msub\\field.map");
      if (saved) last = k % 251;
      ASSERT_EQ(TakeBoxes().size(), saved ? 0u : 1u) << k;
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  ASSERT_GE(last, 0);
  const auto bytes = velktest::ReadFile(path);
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(bytes[32], last);
  EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore);
  EXPECT_EQ(velktest::TemporaryIn(dir.path()), "");
  EXPECT_EQ(velktest::TemporaryIn(outside.path()), "");
}

}  // namespace
