// A small edited map and the tools over it, for the map editor tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/map/map_cells.h"
#include "editor/map/map_tools.h"
#include "editor/shell/editor_state.h"
#include "tests/editor/shell/recording_ui.h"

namespace edmaptest {

using Cell = std::pair<int, int>;

// The window as the tools see it, counting what they ask it to show.
struct RecordingToolView : editor::map::MapToolView {
  void refreshAllMap() override { ++redraws; }
  void palettePickChip(int32_t chip) override { picked = chip; }
  void paletteSelectionFrame(bool shown) override { frames.push_back(shown); }
  void reshowPalette() override { ++reshows; }
  int redraws = 0, reshows = 0;
  int32_t picked = -1;
  std::vector<bool> frames;
};

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    editor::SetProjectDefaults();
    NewMap(12, 5);
    tools.setView(view);
  }

  // A w x h map of empty cells, 32-pixel chips, 16 chips per sheet row.
  void NewMap(int w, int h) {
    auto& s = S();
    s.gMapHeader = {};
    s.gMapHeader.chipSize = 32;
    s.gMapHeader.chipsPerRow = 16;
    ASSERT_TRUE(editor::map::SetMapSize(s, w, h));
    tools.undo.Reset(s);
  }
  editor::EditorState& S() { return editor::State(); }
  int At(int x, int y) { return editor::map::CellAt(S(), x, y); }
  void Put(int x, int y, int chip) { editor::map::SetCell(S(), x, y, uint8_t(chip)); }

  // Pixel at the middle of a cell at 100 % with no scrolling.
  static double Px(int cell) { return cell * 32 + 16; }
  void Down(int16_t b, int x, int y) { tools.MouseDown(b, 0, Px(x), Px(y)); }
  void Move(int16_t b, int x, int y) { tools.MouseMove(b, 0, Px(x), Px(y)); }
  void Up(int16_t b, int x, int y) { tools.MouseUp(b, 0, Px(x), Px(y)); }
  // Press, release and the button-less move that ends the stroke.
  void Click(int16_t b, int x, int y) {
    Down(b, x, y);
    Up(b, x, y);
    Move(0, x, y);
  }
  void Stroke(int16_t b, Cell from, Cell to) {
    Down(b, from.first, from.second);
    Move(b, to.first, to.second);
    Up(b, to.first, to.second);
    Move(0, to.first, to.second);
  }
  // Cells that are not 0.
  std::set<Cell> Used() {
    std::set<Cell> out;
    for (int y = 0; y < editor::map::MapHeight(S()); ++y)
      for (int x = 0; x < editor::map::MapWidth(S()); ++x)
        if (At(x, y) != 0) out.insert({x, y});
    return out;
  }
  std::vector<uint8_t> Snapshot() { return S().gMapData; }

  editor::map::MapEditTools tools{editor::State()};
  RecordingToolView view;
  edtest::RecordingUi ui;  // boxes answered with OK
};

}  // namespace edmaptest

namespace edmaptest {
constexpr int16_t kLeft = editor::map::kButtonLeft, kRight = editor::map::kButtonRight,
                  kMiddle = editor::map::kButtonMiddle;
}  // namespace edmaptest
