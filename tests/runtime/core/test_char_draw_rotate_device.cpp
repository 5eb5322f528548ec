// The Direct3D rotation and free-quad methods through the real (software) 3D
// device: their plain settings must put down the same pixels as the flat
// form of "Layer".
#include <gtest/gtest.h>

#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "flat_character_fixture.h"
#include "runtime/core/flat_scene.h"
#include "runtime/platform/geometry.h"
#include "runtime/script/angles.h"

namespace {


class RotateDevice : public velk_test::FlatCharacterDevice {
 protected:
  void SetUp() override {
    SetUpScene(0);
    SetAngleSteps(256);
    ev::SetF32(0, CR::dZoom, 100.0f);
    ev::SetI32(0, CR::dBlend, 100);
  }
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
