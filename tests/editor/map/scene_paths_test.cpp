/*
 * Checks how a scene's picture rows are looked up by index and how a stored Windows-style path
 * becomes a host path. The fixture's Row appends to the shared scene rows, so the order of its
 * calls is the order in which the lookup counts.
 */
#include "editor/map/scene_paths.h"

#include <gtest/gtest.h>

#include "map_test_support.h"

namespace {

namespace m = editor::map;

class ScenePathsTest : public edmaptest::MapTest {
 protected:
  void Row(int scene, int code, const char* value) {
    editor::SceneRow r;
    r.scene = scene;
    r.code = code;
    r.value = value;
    S().gSceneRows.push_back(r);
  }
};

TEST_F(ScenePathsTest, PictureIdsCountBothPictureCodesInRowOrder) {
  S().gSceneRows = {editor::SceneRow{}};
  Row(1, 100, ".\\pic\\a.png  ");
  Row(2, 100, ".\\pic\\other.png");
  Row(1, 500, ".\\map\\m.map");
  Row(1, 110, ".\\pic\\b.3dt");
  Row(1, 100, ".\\pic\\c.png");
  struct Case { int index; const char* want; };
  for (const auto& c : {Case{0, ".\\pic\\a.png"}, Case{1, ".\\pic\\b.3dt"}, Case{2, ".\\pic\\c.png"},
                        Case{3, nullptr}, Case{-1, nullptr}}) {
    // Codes 100 and 110 share one count, while scene 2's row and the code 500 row are passed over,
    // so b.3dt is index 1 and c.png index 2. The trailing spaces of a.png are gone from the
    // result.
    const auto v = m::ScenePictureValue(S(), 1, c.index);
    if (c.want) {
      ASSERT_TRUE(v.has_value()) << c.index;
      EXPECT_EQ(*v, c.want);
    } else {
      EXPECT_FALSE(v.has_value()) << c.index;
    }
  }
}

TEST(WorkFilePaths, StayInsideTheWorkFolder) {
  struct Case { const char* value; const char* want; };
  // Outer spaces, the leading ".\" and a doubled backslash drop out, and the other backslashes
  // become slashes below the work folder.
  for (const auto& c : {Case{".\\map\\a.map", "/nonexistent-velk/game/map/a.map"},
                        Case{"  .\\a.map ", "/nonexistent-velk/game/a.map"},
                        Case{".\\\\a.map", "/nonexistent-velk/game/a.map"},
                        Case{"", ""}, Case{".", ""}})
    EXPECT_EQ(m::WorkFileHostPath("/nonexistent-velk/game", c.value), c.want) << c.value;
}

}  // namespace
