// The runtime's 3D wiring on a real headless screen and software device: the
// per-event flats after a load, the scene's texture keys, the fade, and the
// flat operations the draw methods call.
#include <gtest/gtest.h>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/flat_scene.h"
#include "runtime/core/map_draw.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/flat.h"
#include "tests/runtime/platform/test_d3d_fixture.h"

using namespace runcore;

namespace {

class FlatScene : public velk_test::D3dFixture {
 protected:
  void SetUp() override {
    D3dFixture::SetUp();
    ResetRuntime();
    ASSERT_EQ(Start(64, 48, 32), 1);
    Use3D = 1;
    texture_ = kaDraw::CreateObject(8, 8, 3);
    ASSERT_GT(texture_, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Obj(texture_).PutRaw(x, y, 0xFF000000u | uint32_t(x * 16 + 1) << 8);
    kaDraw::PictureWidth[size_t(texture_)] = 8;
    kaDraw::PictureHeight[size_t(texture_)] = 8;
    pictureCount = 2;
    PictureTextureTable = {{texture_, 0, 0}, {0, 0, 1}, {}, {}};
    sScrOut = 0;
  }
  void TearDown() override {
    ResetRuntime();
    sScrOut = 0;
    FlatDraw = FlatDrawOps{};
    MapFlat = MapFlatOps{};
    NumberFlatDraw = NumberFlatOps{};
    QuadFlatDraw = QuadFlatOps{};
    D3dFixture::TearDown();
  }
  static void Character(int32_t id, int32_t method, int32_t picture) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetI32(id, CR::dDrawFn, method);
    ev::SetI32(id, CR::dBMPID, picture);
  }
  int32_t texture_ = 0;
};

TEST_F(FlatScene, EventsGetFlatsByKindMethodAndSetting) {
  struct Case {
    int32_t method, picture, setting;
    bool flat;
  } cases[] = {
      {27, 0, 0, true},  {44, 0, 0, true}, {0, 0, 0, false}, {0, 0, 1, true},   {37, 0, 1, false},
      {25, 0, 1, false}, {0, 1, 1, false},  // picture 1 has no texture
      {0, 2, 1, false},  {35, -1, 0, false},  // IDs that name no picture of the scene
  };
  for (const Case& c : cases) {
    ka4D::ReleaseAllObjects3D();
    ev::Allocate(2);
    Direct3DSetting = c.setting;
    Character(1, c.method, c.picture);
    BuildSceneFlats();
    ASSERT_EQ(EventFlatTable.size(), 2u);
    EXPECT_EQ(EventFlatTable[0], 0);
    EXPECT_EQ(EventFlatTable[1] != 0, c.flat) << "method " << c.method << " picture " << c.picture;
    if (c.flat) {
      EXPECT_EQ(ka4D::PrimitiveTable[size_t(EventFlatTable[1])].texture, texture_);
    }
  }
  // Map layers: the zoomed methods always, the others only with the setting.
  auto m = std::make_unique<MapRecord>();
  m->pictureId = 0;
  MapTable.push_back(std::move(m));
  for (int32_t setting : {0, 1}) {
    ev::Allocate(2);
    Direct3DSetting = setting;
    for (int32_t id : {0, 1}) {
      ev::SetKind(id, ev::kMapLayer);
      ev::SetI32(id, CR::MapNumber, 0);
    }
    ev::SetI32(0, CR::dDrawFn, mapdraw::kZoomSpBlend);
    ev::SetI32(1, CR::dDrawFn, mapdraw::kLayer);
    BuildSceneFlats();
    EXPECT_NE(EventFlatTable[0], 0);
    EXPECT_EQ(EventFlatTable[1] != 0, setting == 1);
  }
  Use3D = 0;
  EventFlatTable.clear();
  BuildSceneFlats();
  EXPECT_TRUE(EventFlatTable.empty());
}

TEST_F(FlatScene, SceneKeyReachesTexturesWithoutTheirOwnAlpha) {
  const int32_t own = kaDraw::CreateObject(2, 1, 3);
  Obj(own).PutRaw(0, 0, 0x00001100u);
  PictureTextureTable[1] = {own, 1, 1};
  ApplySceneTextureKeys(2, 0, 0x11, 0);
  EXPECT_EQ(Obj(texture_).GetRaw(1, 0) >> 24, 0x00u);  // x 1 is 0x1100: the key
  EXPECT_EQ(Obj(texture_).GetRaw(2, 0) >> 24, 0xFFu);
  EXPECT_EQ(Obj(own).GetRaw(0, 0), 0x00001100u);  // its own alpha stays
  NoAlpha = 1;
  ApplySceneTextureKeys(2, 0, 0x11, 0);
  EXPECT_EQ(Obj(own).GetRaw(0, 0), 0x00001100u);
  EXPECT_EQ(Obj(own).GetRaw(1, 0), 0xFF000000u);
  // Top-left mode: each texture keys its own corner colour.
  ApplySceneTextureKeys(1, 0, 0, 0);
  EXPECT_EQ(Obj(texture_).GetRaw(0, 0) >> 24, 0x00u);
  EXPECT_EQ(Obj(texture_).GetRaw(1, 0) >> 24, 0xFFu);
  // Other modes leave every texel.
  const uint32_t before = Obj(texture_).GetRaw(0, 0);
  ApplySceneTextureKeys(3, 0, 0, 0);
  EXPECT_EQ(Obj(texture_).GetRaw(0, 0), before);
}

TEST_F(FlatScene, FadeBrightensOrDarkensTheViewportInsideTheClip) {
  FullScreenFlat = ka4D::Flat::Create();
  ASSERT_GT(FullScreenFlat, 0);
  SceneViewport = {8, 8, 40, 40};
  kaDraw::SetClip(0, 0, 32, 48);
  struct Case {
    int32_t level;
    uint32_t inside;
  } cases[] = {{50, 0xBFBFBFu}, {-100, 0x000000u}, {-50, 0x202020u}, {0, 0x404040u}, {300, 0xFFFFFFu}};
  for (const Case& c : cases) {
    kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x404040);
    sScrOut = c.level;
    ASSERT_TRUE(ka4D::BeginScene());
    DrawScreenFade();
    ka4D::EndScene();
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(Back(10, 10) >> shift & 255), int(c.inside >> shift & 255), 1) << c.level;
    EXPECT_EQ(Back(33, 10), 0x404040u) << c.level;  // outside the clip
    EXPECT_EQ(Back(4, 4), 0x404040u) << c.level;    // outside the viewport
  }
  // The frame's 3D pass clears the viewport, runs the pass and ends the scene.
  static int passes;
  passes = 0;
  sScrOut = 0;
  RunPassIn3DScene([] {
    ++passes;
    EXPECT_TRUE(ka4D::Device()->InScene());
  });
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Back(10, 10), 0u);
  EXPECT_FALSE(ka4D::Device()->InScene());
}

TEST_F(FlatScene, DrawHooksReachTheDevice) {
  const int32_t flat = ka4D::Flat::Load(texture_);
  ASSERT_TRUE(ka4D::BeginScene());
  Platform.setTextureFilter(1, 1);
  FlatDraw.setBlendMode(0);
  FlatDraw.drawFlat(flat, 4, 4, 0, 0, 8, 8);
  ka4D::EndScene();
  EXPECT_EQ(Back(4, 4), 0x0100u);
  EXPECT_EQ(Back(11, 11), 0x7100u);
  // Free-quad weights come in corner order and land on their vertices.
  const float w[4] = {1, 2, 3, 4};  // top-left, top-right, bottom-left, bottom-right
  QuadFlatDraw.setFlatRhw(flat, w);
  ASSERT_EQ(ka4D::LockPrimitive(flat), 1);
  const host::TLVertex* v = ka4D::PrimitiveTable[size_t(flat)].TL();
  EXPECT_EQ(v[0].rhw, 3.0f);
  EXPECT_EQ(v[1].rhw, 1.0f);
  EXPECT_EQ(v[2].rhw, 4.0f);
  EXPECT_EQ(v[3].rhw, 2.0f);
  ka4D::UnlockPrimitive(flat);
  float tw = 0, th = 0;
  EXPECT_TRUE(MapFlat.textureSize(flat, &tw, &th));
  EXPECT_EQ(tw, 8.0f);
  ka4D::ReleasePrimitive(flat);
  EXPECT_FALSE(MapFlat.textureSize(flat, &tw, &th));
}

}  // namespace
