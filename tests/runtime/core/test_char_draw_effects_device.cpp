// The line, tile and wipe methods' Direct3D forms through the real
// (software) 3D device: settings that leave the picture whole must put down
// the same pixels as the flat form of "Layer", line quads and all.
#include <gtest/gtest.h>

#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_effects.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "flat_character_fixture.h"
#include "runtime/core/flat_scene.h"

namespace {


class EffectDevice : public velk_test::FlatCharacterDevice {
 protected:
  void SetUp() override {
    SetUpScene(5);
  }
};

}  // namespace

TEST_F(EffectDevice, WholePictureSettingsDrawAsTheFlatLayer) {
  const auto layer = Frame([] { chardraw::Layer3D(0); });
  ASSERT_EQ(Back(27, 17) & 0xFFFFFFu, 0x00D3D7u);
  struct Case {
    const char* what;
    void (*draw)(int32_t);
    int32_t word, value;
  };
  const Case cases[] = {
      {"wave of amplitude 0", &chardraw::Wave3D, CR::dWaveWt.offset, 0},
      {"mosaic of 1", &chardraw::Mosaic3D, CR::dWaveSp.offset, 1},
      {"random of 0", &chardraw::Random3D, CR::dGapSz.offset, 0},
      {"wipe closed in from both sides", &chardraw::Wipe3D, CR::dDwType.offset, 6},
  };
  for (const Case& c : cases) {
    ev::SetI32(0, CR::dWaveWt, 0);
    ev::SetI32(0, CR::dWaveSp, 4);
    ev::SetI32(0, CR::dWaveMd, 0);
    ev::SetI32(0, CR::dGapSz, 0);
    ev::SetI32(0, CR::dDwType, 0);
    ev::SetI32(0, c.word, c.value);
    EXPECT_EQ(Frame([&] { c.draw(0); }), layer) << c.what;
  }
}

TEST_F(EffectDevice, TilesCoverTheScreen) {
  ev::SetI32(0, CR::dWaveWt, 0);
  ev::SetI32(0, CR::dWaveSz, 0);
  ev::SetI32(0, CR::dWaveSp, 0);  // no mirroring
  Frame([] { chardraw::Tile3D(0); });
  // The pattern starts at (20 % 8 - 8, 10 % 8 - 8) = (-4, -6).
  for (int y = 0; y < 48; y += 5)
    for (int x = 0; x < 64; x += 3) {
      const uint32_t tx = uint32_t((x + 4) % 8), ty = uint32_t((y + 6) % 8);
      ASSERT_EQ(Back(x, y) & 0xFFFFFFu, (tx * 30 + 1) << 8 | (ty * 30 + 5)) << x << "," << y;
    }
}
