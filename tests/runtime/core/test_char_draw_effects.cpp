// The line, tile and wipe methods on a headless screen in 16 and 32 bit,
// pixel for pixel; their Direct3D forms against recording flat ops.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "host/core/random.h"
#include "runtime/platform/soft_blit.h"
#include "test_char_draw_effects_fixture.h"

using namespace drawfx;

namespace {

class EffectDraw : public DrawFixture {
 protected:
  // The 4 x 4 cell at (4, 5) against a mask of '#' (the picture's pixel at
  // the same place of the cell) and '.' (background 0).
  void ExpectCell(const std::string& mask, const std::string& what) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t want = mask[size_t(y * 4 + x)] == '#' ? B(x, y) : 0u;
        EXPECT_EQ(At(4 + x, 5 + y), want) << what << " at " << x << "," << y;
      }
  }
  // Dest row 5 + r shows source row rows[r] (-1: nothing).
  void ExpectRows(const std::vector<int>& rows, const std::string& what) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(4 + x, 5 + int(r)), rows[r] < 0 ? 0u : B(x, rows[r])) << what << " row " << r;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Depths, EffectDraw, ::testing::Values(16, 32));

TEST_P(EffectDraw, WaveShiftsEachLineBySineOrCosine) {
  struct Case {
    int32_t mode, amplitude, size;
    float phase;
    int32_t sign;
    int offsets[4];
    int32_t signAfter;
  };
  const Case cases[] = {
      // Rows by the cosine of the row number in degrees.
      {0, 2, 0, 0.0f, 0, {2, 1, 1, 1}, 0},
      // Size 2: rows 0 and 1 share a degree; the phase's fraction is dropped.
      {0, 4, 2, 60.7f, 0, {2, 2, 1, 1}, 0},
      // Alternating rows with the sign word 0: nothing moves.
      {1, 2, 0, 0.0f, 0, {0, 0, 0, 0}, 0},
      {-1, 2, 0, 0.0f, 1, {2, -1, 1, -1}, 1},
      // Columns by the sine.
      {2, 2, 0, 90.0f, 0, {2, 1, 1, 1}, 0},
      {3, 2, 0, 90.0f, -1, {-2, 1, -1, 1}, -1},
  };
  for (const Case& c : cases) {
    FillBack(0);
    ev::SetI32(0, CR::dWaveMd, c.mode);
    ev::SetI32(0, CR::dWaveWt, c.amplitude);
    ev::SetI32(0, CR::dWaveSz, c.size);
    ev::SetI32(0, CR::dWaveSp, 0);
    ev::SetF32(0, CR::PrevZoom, c.phase);
    ev::SetI32(0, CR::PrevAngle, c.sign);
    Draw(8);
    const bool rows = c.mode < 2;
    for (int line = 0; line < 4; ++line)
      for (int k = 0; k < 4; ++k) {
        const int x = rows ? 4 + c.offsets[line] + k : 4 + line;
        const int y = rows ? 5 + line : 5 + c.offsets[line] + k;
        EXPECT_EQ(At(x, y), rows ? B(k, line) : B(line, k)) << "mode " << c.mode << " line " << line;
      }
    EXPECT_EQ(ev::I32(0, CR::PrevAngle), c.signAfter) << "mode " << c.mode;
  }
}

TEST_P(EffectDraw, PhasesAdvanceBySecondsNotFrames) {
  struct Case {
    int32_t method, dir, speed;
    float delta, before, after;
  };
  const Case cases[] = {
      {8, 0, 90, 0.5f, 10.0f, 55.0f},    // 90 degrees per second
      {8, 0, 90, 0.5f, 350.0f, 35.0f},   // wraps past 360 once
      {13, 3, 2, 1.0f, 0.5f, 2.5f},      // WaterFall forward
      {13, 3, 2, 1.0f, 3.5f, 1.5f},      // past the source's 4 pixels
      {13, 2, 2, 1.0f, 0.5f, 2.5f},      // backward, wrapping below 0
      {13, 0, 2, 0.25f, 1.0f, 0.5f},     // vertical backward
      {13, 2, 0, 1.0f, 0.5f, 0.5f},      // speed 0 shows the same half
  };
  for (const Case& c : cases) {
    ev::SetI32(0, CR::dDwType, c.dir);
    ev::SetI32(0, CR::dFallSp, c.speed);
    ev::SetI32(0, CR::dWaveSp, c.speed);
    ev::SetF32(0, CR::PrevZoom, c.before);
    FrameDelta = c.delta;
    Draw(c.method);
    EXPECT_FLOAT_EQ(ev::F32(0, CR::PrevZoom), c.after) << "method " << c.method << " from " << c.before;
  }
}

TEST_P(EffectDraw, WaterFallShowsTheNearSideOfTheCylinderUnkeyed) {
  // Half a pixel of phase: column 0 spreads over destination 0..3, columns 1
  // and 2 face away, column 3 comes round over 1..3.
  ev::SetF32(0, CR::PrevZoom, 0.5f);
  ev::SetI32(0, CR::dDwType, 2);
  FillBack(0);
  Draw(13);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(At(4, 5 + y), B(0, y));
    for (int x = 1; x < 4; ++x) EXPECT_EQ(At(4 + x, 5 + y), B(3, y)) << x;
    EXPECT_EQ(At(8, 5 + y), 0u);
  }
  // The same with rows, and without the colour key: a keyed blit would drop
  // the key-coloured pixel.
  Obj(blit_).SetColorKey(B(1, 3));
  ev::SetI32(0, CR::dDwType, 0);
  FillBack(0);
  Draw(13);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(At(4 + x, 5), B(x, 0));
    for (int y = 1; y < 4; ++y) EXPECT_EQ(At(4 + x, 5 + y), B(x, 3)) << y;
  }
}

TEST_P(EffectDraw, MosaicAndLineRepeatOrSkipRows) {
  struct Case {
    int32_t method, word, value;
    std::vector<int> rows;  // what dest rows 0.. show
    int32_t stored;
  };
  const Case cases[] = {
      {10, CR::dWaveSp.offset, 0, {0, 1, 2, 3, -1}, 1},       // 0 becomes 1: unchanged
      {10, CR::dWaveSp.offset, 2, {0, 0, 2, 2, -1}, 2},
      {10, CR::dWaveSp.offset, 3, {0, 0, 0, 3, 3, 3, -1}, 3},  // last block drawn whole
      {11, CR::dWaveMd.offset, 1, {-1, 1, 2, 3, -1}, 1},      // every row but the first
      {11, CR::dWaveMd.offset, 0, {-1, 1, 2, 3}, 0},          // 0 counts as 1
      {11, CR::dWaveMd.offset, 2, {-1, -1, 2, -1}, 2},
  };
  for (const Case& c : cases) {
    FillBack(0);
    ev::SetI32(0, c.word, c.value);
    Draw(c.method);
    ExpectRows(c.rows, "method " + std::to_string(c.method) + " " + std::to_string(c.value));
    EXPECT_EQ(ev::I32(0, c.word), c.stored);
  }
}

TEST_P(EffectDraw, LineWithANegativeIntervalSkipsAtRandom) {
  Source(0, 0, 0, 4, 8);
  ev::SetI32(0, CR::dWaveMd, -3);
  host::srand(11);
  std::vector<int> rows(8, -1);
  for (int r = host::rand() % 3 + 1; r < 8; r += host::rand() % 3 + 1) rows[size_t(r)] = r;
  host::srand(11);
  FillBack(0);
  Draw(11);
  ExpectRows(rows, "random gaps");
}

TEST_P(EffectDraw, WipePatterns) {
  struct Case {
    int32_t pattern, state, strip, delay;
    const char* mask;
  };
  const Case cases[] = {
      {0, 1, 0, 0, "#####..##..#####"},  {0, 5, 0, 0, "################"},
      {1, 1, 0, 0, ".....##..##....."},  {1, 0, 0, 0, "................"},
      {2, 1, 2, 1, "............####"},  {2, 2, 2, 1, "....############"},
      {2, 9, 0, 0, "................"},  // no strips
      {3, 2, 2, 1, "############...."},  {3, 5, 2, 1, "################"},
      {4, 2, 2, 1, "###.###.###.###."},  {5, 2, 2, 1, ".###.###.###.###"},
      {6, 1, 0, 0, "#..##..##..##..#"},  {6, 2, 0, 0, "################"},
      {7, 1, 0, 0, ".##..##..##..##."},  {8, 1, 0, 0, "####........####"},
      {9, 1, 0, 0, "....########...."},  {10, 4, 2, 0, "................"},
      {-1, 4, 2, 0, "................"},
  };
  for (const Case& c : cases) {
    FillBack(0);
    ev::SetI32(0, CR::dDwType, c.pattern);
    ev::SetI32(0, CR::dWaveSp, c.state);
    ev::SetI32(0, CR::dWaveMd, c.strip);
    ev::SetI32(0, CR::dGapSz, c.delay);
    Draw(24);
    ExpectCell(c.mask, "pattern " + std::to_string(c.pattern) + " state " + std::to_string(c.state));
    EXPECT_EQ(ev::I32(0, CR::dWaveSp), c.state) << "the state is the script's";
  }
}

TEST_P(EffectDraw, WipeFrameKeepsTheCellsProportions) {
  // 8 x 4: across min(4, 2) = 2, down trunc(2 / 4 x 2) = 1.
  ev::SetI32(0, CR::CellWidth, 8);
  Source(0, 0, 0, 8, 4);
  ev::SetI32(0, CR::dDwType, 0);
  ev::SetI32(0, CR::dWaveSp, 2);
  FillBack(0);
  Draw(24);
  const char* mask[] = {"########", "##....##", "##....##", "########"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(At(4 + x, 5 + y), mask[y][x] == '#' ? B(x, y) : 0u) << x << "," << y;
}

TEST_P(EffectDraw, TinyTileIsBuiltIntoABlockThatCoversTheScreen) {
  Source(0, 2, 3, 3, 4);  // the single pixel B(2, 3)
  FillBack(0);
  Draw(9);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(x, y), B(2, 3)) << x << "," << y;
  // The caller's clip holds, but the block is still built whole.
  kaDraw::State.clipRect[0] = 10;
  kaDraw::State.clipRect[1] = 12;
  kaDraw::State.clipRect[2] = 14;
  kaDraw::State.clipRect[3] = 20;
  FillBack(0);
  Draw(9);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(At(x, y), (x >= 10 && x < 14 && y >= 12 && y < 20) ? B(2, 3) : 0u) << x << "," << y;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Obj(DrawWorkObject).GetRaw(x, y), B(2, 3)) << x << "," << y;
  EXPECT_EQ(kaDraw::State.clipRect[0], 10);
}

TEST_P(EffectDraw, TilesFollowThePositionAndScroll) {
  // A 4 x 4 tile at (4, 5): the pattern starts at (0 - 4, 1 - 4).
  FillBack(0);
  Draw(9);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(x, y), B(x % 4, (y + 3) % 4)) << x << "," << y;
  // A big tile goes straight to the screen: 40 x 40 from its own picture.
  const int32_t big = kaDraw::CreateObject(40, 40, 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) Obj(big).PutRaw(x, y, 0x300u + uint32_t(y * 40 + x) % 0x100u);
  PictureObjectTable = {big, sys_};
  Source(0, 0, 0, 40, 40);
  ev::SetF32(0, CR::PrevWidth, -10.0f);  // scrolled 10 to the left: (4 - 10) % 40 - 40 = -46
  FillBack(0);
  Draw(9);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(At(x, y), 0x300u + uint32_t(((y + 35) % 40) * 40 + (x + 6) % 40) % 0x100u) << x << "," << y;

  struct Case {
    int32_t speed;
    float delta, before, after;
  };
  const Case cases[] = {
      {-30, 0.1f, 0.0f, -3.0f},   // 30 pixels per second to the left
      {-30, 0.1f, -39.0f, -2.0f},  // below -w: one tile back
      {30, 0.1f, -1.0f, -38.0f},  // above 0: one tile on
  };
  for (const Case& c : cases) {
    ev::SetF32(0, CR::PrevWidth, c.before);
    ev::SetI32(0, CR::dWaveWt, c.speed);
    FrameDelta = c.delta;
    Draw(9);
    EXPECT_FLOAT_EQ(ev::F32(0, CR::PrevWidth), c.after) << c.before;
  }
  // A long frame still leaves the offset within one tile.
  ev::SetF32(0, CR::PrevWidth, 0.0f);
  ev::SetI32(0, CR::dWaveWt, -3000);
  FrameDelta = 1.0f;
  Draw(9);
  EXPECT_GE(ev::F32(0, CR::PrevWidth), -40.0f);
  EXPECT_LE(ev::F32(0, CR::PrevWidth), 0.0f);
}

TEST_P(EffectDraw, EmptyTileDrawsNothingAndDoesNotScroll) {
  Source(0, 2, 2, 2, 4);
  ev::SetI32(0, CR::dWaveWt, 50);
  FrameDelta = 1.0f;
  FillBack(0);
  Draw(9);
  Draw(27);
  for (uint32_t v : Snapshot()) ASSERT_EQ(v, 0u);
  EXPECT_EQ(ev::F32(0, CR::PrevWidth), 0.0f);
}

TEST_P(EffectDraw, TileWaveWrapsEachRowAround) {
  // An 8 x 1 tile, so rows differ across: the area shows B((x + 4) % 8, 2).
  Source(0, 0, 2, 8, 3);
  ev::SetI32(0, CR::dWaveWt, 2);  // wave amplitude (and a tile speed, but no time passes)
  ev::SetI32(0, CR::dWaveSz, 0);
  ev::SetI32(0, CR::dWaveMd, 0);
  FillBack(0);
  Draw(25);
  for (int y = 0; y < 24; ++y) {
    const int off = y == 0 ? 2 : 1;  // trunc(2 cos(y degrees))
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(x, y), B((((x - off + 32) % 32) + 4) % 8, 2)) << x << "," << y;
  }
}

TEST_P(EffectDraw, TileRandomMovesColumnsSymmetrically) {
  // A 1 x 8 tile: the area shows B(2, (y + 3) % 8).
  Source(0, 2, 0, 3, 8);
  ev::SetI32(0, CR::dGapSz, -4);
  host::srand(9);
  int offsets[32];
  for (int& o : offsets) o = host::rand() % 8 - 4;
  host::srand(9);
  FillBack(0);
  Draw(26);
  for (int x = 0; x < 32; ++x) {
    ASSERT_GE(offsets[x], -4);
    ASSERT_LE(offsets[x], 3);
    for (int y = 0; y < 24; ++y)
      ASSERT_EQ(At(x, y), B(2, (((y - offsets[x] + 24) % 24) + 3) % 8)) << x << "," << y;
  }
}

TEST_P(EffectDraw, TileBlendMixesTheTiledAreaWithTheScreen) {
  Source(0, 2, 3, 3, 4);
  ev::SetI32(0, CR::dBlend, 50);
  const uint32_t grey = Is32() ? 0x808080u : 0x8410u;
  FillBack(grey);
  Draw(27);
  const auto got = Snapshot();
  // The same blend of a work object filled with the tile's pixel.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) Obj(DrawWorkObject).PutRaw(x, y, B(2, 3));
  FillBack(grey);
  (Is32() ? kaDraw::DrawSpBlend32 : kaDraw::DrawSpBlend16)(0, 0, 0.5f, DrawWorkObject, 0, 0, 32, 24);
  EXPECT_EQ(got, Snapshot());
  EXPECT_NE(got[0], grey);
  // Too wide for the game: nothing, though the tiling never uses the size.
  ev::SetF32(0, CR::dSXsize, 33.0f);
  FillBack(grey);
  Draw(27);
  Draw(28);
  Draw(25);
  Draw(26);
  for (uint32_t v : Snapshot()) ASSERT_EQ(v, grey);
}

TEST_P(EffectDraw, Direct3DLinesAreQuadsOfTheFlat) {
  Use3DDrawing();
  struct Case {
    int32_t method;
    int32_t word, value;
    size_t quads;
    int32_t mode;
  };
  const Case cases[] = {
      {8, CR::dWaveMd.offset, 0, 4, 1},    // a quad per row
      {8, CR::dWaveMd.offset, 2, 4, 1},    // a quad per column
      {10, CR::dWaveSp.offset, 2, 4, 1},   // Mosaic
      {11, CR::dWaveMd.offset, 2, 1, 1},   // Line
      {12, CR::dGapSz.offset, 0, 1, 1},   // Random without a range: the picture
      {12, CR::dGapSz.offset, 3, 4, 1},
      {13, CR::dDwType.offset, 2, 7, 0},  // WaterFall unblended: 4 columns of one line, 3 of another
      {24, CR::dDwType.offset, 7, 1, 1},  // Wipe centre strip
  };
  for (const Case& c : cases) {
    Calls().clear();
    ev::SetI32(0, CR::dWaveSp, 1);
    ev::SetI32(0, CR::dWaveMd, 0);
    ev::SetI32(0, CR::dGapSz, 0);
    ev::SetI32(0, CR::dDwType, 0);
    ev::SetF32(0, CR::PrevZoom, 0.5f);
    ev::SetI32(0, c.word, c.value);
    Draw(c.method);
    EXPECT_EQ(Calls().size(), c.quads) << "method " << c.method;
    for (const FlatCall& q : Calls()) {
      EXPECT_EQ(q.mode, c.mode) << c.method;
      EXPECT_EQ(q.alpha, 1.0f) << c.method;
    }
  }
  // Mosaic shows rows 0, 0, 2, 2 as one-row quads.
  Calls().clear();
  ev::SetI32(0, CR::dWaveSp, 2);
  Draw(10);
  ASSERT_EQ(Calls().size(), 4u);
  const float src[] = {0, 0, 2, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Calls()[i].t, src[i]);
    EXPECT_EQ(Calls()[i].y, 5.0f + float(i));
    EXPECT_EQ(Calls()[i].h, 1.0f);
  }
  // The wipe's centre strip: source columns 1..3 at x 5.
  Calls().clear();
  ev::SetI32(0, CR::dDwType, 7);
  ev::SetI32(0, CR::dWaveSp, 1);
  Draw(24);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].x, 5.0f);
  EXPECT_EQ(Calls()[0].l, 1.0f);
  EXPECT_EQ(Calls()[0].r, 3.0f);
}

TEST_P(EffectDraw, Direct3DTilingAndItsBlends) {
  Use3DDrawing();
  ev::SetI32(0, CR::dWaveSp, 3);  // cTexRev
  Draw(9);
  // (32 / 4 + 3) x (24 / 4 + 3) tiles.
  ASSERT_EQ(Calls().size(), 99u);
  EXPECT_EQ(Calls()[0].x, -4.0f);
  EXPECT_EQ(Calls()[0].y, -3.0f);
  EXPECT_EQ(Calls()[0].mirror, 3);
  EXPECT_EQ(Calls()[0].mode, 1);
  EXPECT_EQ(Calls()[0].alpha, 1.0f);
  struct Case {
    int32_t use3dSetting, method, blend;
    float sx;
    size_t quads;
    int32_t mode;
  };
  const Case cases[] = {
      {1, 27, -40, 0, 99, 6},  {1, 28, 40, 0, 99, 2},  {1, 28, -40, 0, 99, 3},
      {1, 27, 40, 33, 0, 0},   // the 3D entry of 27 tests the size
      {1, 28, 40, 33, 99, 2},  // that of 28 does not
      {0, 27, 40, 33, 99, 1},  // a flat without 3D drawing: no size test
  };
  for (const Case& c : cases) {
    Direct3DSetting = c.use3dSetting;
    Fill();
    Calls().clear();
    ev::SetI32(0, CR::dBlend, c.blend);
    ev::SetF32(0, CR::dSXsize, c.sx);
    Draw(c.method);
    EXPECT_EQ(Calls().size(), c.quads) << c.method << " " << c.blend;
    if (!Calls().empty()) {
      EXPECT_EQ(Calls()[0].mode, c.mode) << c.method << " " << c.blend;
      EXPECT_NEAR(Calls()[0].alpha, 0.4f, 1e-6);
    }
  }
}

TEST_P(EffectDraw, Direct3DFormsWithoutAFlatDrawNothingButStillAdvance) {
  Use3DDrawing();
  EventFlatTable = {0, 0};
  ev::SetI32(0, CR::dWaveSp, 90);
  FrameDelta = 1.0f;
  Draw(8);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::PrevZoom), 90.0f);
  ev::SetI32(0, CR::dWaveWt, -1);
  Draw(9);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::PrevWidth), -1.0f);
  for (int32_t method : {10, 11, 12, 13, 24, 27, 28}) Draw(method);
  EXPECT_TRUE(Calls().empty());
}

TEST_P(EffectDraw, AbsurdFieldsNeitherCrashNorRunAway) {
  // Values only a script writing the block can set; every method must stay
  // inside its surfaces and end.
  const int32_t methods[] = {6, 7, 8, 9, 10, 11, 12, 13, 24, 25, 26, 27, 28, 29, 30, 35, 36, 41, 44, 45, 48};
  const int32_t ints[] = {INT32_MIN, -1, INT32_MAX};
  const float floats[] = {NAN, -1e30f, 1e30f};
  // What the draws may read but never change: the pictures, the other
  // event's block and the object table's occupancy.
  auto pixels = [](int32_t slot) {
    std::vector<uint32_t> v;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) v.push_back(Obj(slot).GetRaw(x, y));
    return v;
  };
  auto taken = [] {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < kaDraw::kObjectCount; ++i)
      if (kaDraw::DrawObjectTable[size_t(i)].name[0]) v.push_back(i);
    return v;
  };
  Character(1, 9.0f, 9.0f);
  const std::vector<uint32_t> blitBefore = pixels(blit_), sysBefore = pixels(sys_);
  const std::vector<uint8_t> otherBefore(ev::Block(1), ev::Block(1) + kEventRecordSize);
  const std::vector<int32_t> objectsBefore = taken();
  // The methods' walks stop after 65536 steps (after-images after 4096, plus
  // the image): a draw past that is a loop running away.
  constexpr size_t kMostQuads = size_t{1} << 16;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) Use3DDrawing();
    QuadFlatDraw = QuadFlatOps{};
    for (int v = 0; v < 3; ++v) {
      const int32_t i = ints[v];
      for (ev::I32Field off : {CR::dAngle, CR::dDwType, CR::dFallSp, CR::dWaveWt, CR::dWaveSz, CR::dWaveSp, CR::dWaveMd,
                               CR::dGapSz, CR::dBlend, CR::PrevAngle})
        ev::SetI32(0, off, i);
      ev::SetI32(0, CR::CellWidth, i);
      ev::SetI32(0, CR::CellHeight, i);
      Source(0, v == 1 ? 0 : INT32_MIN, v == 1 ? 0 : INT32_MIN, INT32_MAX, v == 1 ? 5 : INT32_MAX);
      for (ev::F32Field off : {CR::dSXsize, CR::dSYsize, CR::dZoom, CR::dXdwpos, CR::dYdwpos, CR::PrevZoom, CR::PrevWidth,
                               CR::PrevHeight, CR::cXpos, CR::cXnpos})
        ev::SetF32(0, off, floats[v]);
      FrameDelta = v == 2 ? 1e30f : 0.016f;
      // Small words on the second pass, so the line walks really run.
      if (v == 1) {
        ev::SetI32(0, CR::dWaveMd, -2000000000);
        ev::SetI32(0, CR::dWaveSp, 1);
        ev::SetI32(0, CR::dGapSz, 7);
      }
      for (int32_t m : methods) {
        Calls().clear();
        Draw(m);
        EXPECT_LE(Calls().size(), kMostQuads) << "method " << m << " pass " << pass << " value " << v;
      }
    }
  }
  EXPECT_EQ(pixels(blit_), blitBefore);
  EXPECT_EQ(pixels(sys_), sysBefore);
  EXPECT_EQ(std::vector<uint8_t>(ev::Block(1), ev::Block(1) + kEventRecordSize), otherBefore);
  EXPECT_EQ(taken(), objectsBefore);
  EXPECT_EQ(kaDraw::Target, kaDraw::BackBuffer()) << "every method draws on the screen again afterwards";
}
