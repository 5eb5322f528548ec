// The Direct3D rotation and free-quad methods through the real (software) 3D
// device: their plain settings must put down the same pixels as the flat
// form of "Layer".
#include <gtest/gtest.h>

#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/flat_scene.h"
#include "runtime/platform/geometry.h"
#include "runtime/script/angles.h"
#include "tests/runtime/platform/test_d3d_fixture.h"

namespace {


class RotateDevice : public velk_test::D3dFixture {
 protected:
  void SetUp() override {
    D3dFixture::SetUp();
    runcore::ResetRuntime();
    ASSERT_EQ(Start(64, 48, 32), 1);
    SetAngleSteps(256);
    texture_ = kaDraw::CreateObject(8, 8, 3);
    ASSERT_GT(texture_, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Obj(texture_).PutRaw(x, y, 0xFF000000u | uint32_t(x * 30 + 1) << 8 | uint32_t(y * 30));
    kaDraw::PictureWidth[size_t(texture_)] = 8;
    kaDraw::PictureHeight[size_t(texture_)] = 8;
    flat_ = ka4D::Flat::Load(texture_);
    ASSERT_GT(flat_, 0);
    ev::Allocate(1);
    ev::SetKind(0, ev::kCharacter);
    ev::SetStatus(0, ev::kActive);
    ev::SetF32(0, CR::dXdwpos, 20.0f);
    ev::SetF32(0, CR::dYdwpos, 10.0f);
    ev::SetI32(0, CR::dDrawX2, 8);
    ev::SetI32(0, CR::dDrawY2, 8);
    ev::SetI32(0, CR::CellWidth, 8);
    ev::SetI32(0, CR::CellHeight, 8);
    ev::SetF32(0, CR::dZoom, 100.0f);
    ev::SetI32(0, CR::dBlend, 100);
    EventFlatTable = {flat_};
  }
  void TearDown() override {
    runcore::ResetRuntime();
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    QuadFlatDraw = QuadFlatOps{};
    D3dFixture::TearDown();
  }
  static host::Surface& Obj(int32_t slot) { return *kaDraw::DrawObjectTable[size_t(slot)].surface; }
  // The back buffer after one draw in a 3D scene.
  template <typename Draw>
  std::vector<uint32_t> Frame(Draw draw) {
    kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
    EXPECT_TRUE(ka4D::BeginScene());
    ka4D::SetTextureFilter(1, 1);
    draw();
    ka4D::EndScene();
    std::vector<uint32_t> v;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) v.push_back(Back(x, y) & 0xFFFFFFu);
    return v;
  }
  int32_t texture_ = 0, flat_ = 0;
};

}  // namespace

TEST_F(RotateDevice, PlainSettingsDrawAsTheFlatLayer) {
  const auto layer = Frame([] { chardraw::Layer3D(0); });
  EXPECT_EQ(Back(20, 10) & 0xFFFFFFu, 0x000100u);
  EXPECT_EQ(Back(27, 17) & 0xFFFFFFu, 0x00D3D2u);

  const float cell[8] = {0, 0, 8, 0, 0, 8, 8, 8};
  for (int i = 0; i < 8; ++i) ev::SetF32(0, CR::f(i), cell[i]);
  EXPECT_EQ(Frame([] { chardraw::VertexNorBlend3D(0); }), layer) << "free quad on the cell's own corners";
  EXPECT_EQ(Frame([] { chardraw::NormalBlend3D(0); }), layer) << "zoom 100: W x H exactly";
  EXPECT_EQ(Frame([] { chardraw::Rotate3D(0); }), layer) << "angle 0";
  ev::SetI32(0, CR::dBlend, 0);
  EXPECT_EQ(Frame([] { chardraw::Flush3D(0); }), layer) << "flush with nothing to add";
  // One afterimage of a character standing still: two full copies on the spot.
  ev::SetI32(0, CR::dBlend, 100);
  ev::SetF32(0, CR::PrevZoom, 100.0f);
  ev::SetI32(0, CR::dWaveMd, 1);
  EXPECT_EQ(Frame([] { chardraw::NormalBlend3D(0); }), layer) << "afterimages";
}

TEST_F(RotateDevice, ExplicitSizeCoversItsCentredSquare) {
  ev::SetF32(0, CR::dZoom, 9999.0f);
  ev::SetF32(0, CR::dSXsize, 16.0f);
  ev::SetF32(0, CR::dSYsize, 16.0f);
  Frame([] { chardraw::NormalBlend3D(0); });
  // Centred on the cell (24, 14): 16 x 16 from (16, 6).
  EXPECT_NE(Back(16, 6) & 0xFFFFFFu, 0u);
  EXPECT_NE(Back(31, 21) & 0xFFFFFFu, 0u);
  EXPECT_EQ(Back(15, 6) & 0xFFFFFFu, 0u);
  EXPECT_EQ(Back(32, 21) & 0xFFFFFFu, 0u);
  EXPECT_EQ(Back(16, 22) & 0xFFFFFFu, 0u);
}
