// A command scene on a headless 32-bit screen with the real text renderer, for
// the message and choice commands: the own event shows picture 0 (an object of
// the cell size), and the text area is the event's hit rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "commands_scene.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/text.h"
#include "runtime/state/scene_tables.h"
#include "tests/runtime/platform/screen_fixture.h"

namespace cmdtest {

class TextCommandScene : public CommandScene {
 protected:
  struct Screen : velk_test::ScreenFixture {
    void TestBody() override {}
    using velk_test::ScreenFixture::SetUp;
    using velk_test::ScreenFixture::Start;
    using velk_test::ScreenFixture::TearDown;
    using velk_test::ScreenFixture::dir_;
  };

  TextCommandScene(int32_t width, int32_t height, int32_t cellW, int32_t cellH)
      : w_(width), h_(height), cellW_(cellW), cellH_(cellH) {}

  // Screen, renderer, and picture 0 shown by the own event (no system copy).
  void StartTextScene() {
    CommandScene::SetUp();
    screen_.SetUp();
    kaDraw::test::ResetTextRenderer();
    ASSERT_EQ(screen_.Start(w_, h_, 32), 1);
    GameWidth = w_;
    GameHeight = h_;
    SceneViewport = {0, 0, w_, h_};
    pic_ = kaDraw::CreateObject(cellW_, cellH_, 1);
    DrawWorkObject = kaDraw::CreateObject(w_, w_, 1);
    pictureCount = 1;
    PictureObjectTable = {pic_, 0};
    PictureTextureTable.assign(2, PictureTexture{});
    ev::SetI32(kOwn, CR::dBMPID, 0);
    ev::SetI32(kOwn, CR::CellWidth, cellW_);
    ev::SetI32(kOwn, CR::CellHeight, cellH_);
  }
  void EndTextScene() {
    MessageTable.clear();
    PictureObjectTable.clear();
    PictureTextureTable.clear();
    pictureCount = 0;
    DrawWorkObject = 0;
    Platform = PlatformOps{};
    kaDraw::test::ResetTextRenderer();
    screen_.TearDown();
    CommandScene::TearDown();
  }

  void Hit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ev::SetI32(kOwn, CR::cHitX1, x1);
    ev::SetI32(kOwn, CR::cHitY1, y1);
    ev::SetI32(kOwn, CR::cHitX2, x2);
    ev::SetI32(kOwn, CR::cHitY2, y2);
  }
  // The pixels of an object of the cell size.
  std::vector<uint32_t> Pixels(int32_t slot) {
    host::Surface& s = *kaDraw::DrawObjectTable[slot].surface;
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < cellH_; ++y)
      for (int32_t x = 0; x < cellW_; ++x) out.push_back(s.GetRaw(x, y));
    return out;
  }

  const int32_t w_, h_, cellW_, cellH_;
  Screen screen_;
  int32_t pic_ = 0;
};

}  // namespace cmdtest
