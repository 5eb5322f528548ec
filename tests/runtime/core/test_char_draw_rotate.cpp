// Rotation, zoom and the blended 3D methods: the software forms against the
// blitters called with the arguments the methods must form, the Direct3D
// forms against recording flat ops.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/platform/soft_blit.h"
#include "test_char_draw_effects_fixture.h"

using namespace drawfx;

namespace {

class RotateDraw : public DrawFixture {
 protected:
  // Draws `method`, then the same back buffer through `expected` on a fresh
  // fill; both must give the same pixels.
  template <typename Expected>
  void ExpectSameAs(int32_t method, Expected expected) {
    // Both passes start from the same fill because the blended methods mix with what is already
    // there; without the second fill, `expected` would mix with the method's own result.
    FillBack(0);
    Draw(method);
    const auto got = Snapshot();
    FillBack(0);
    expected();
    EXPECT_EQ(got, Snapshot());
    // Two empty screens would also compare equal, so at least one pixel must have been drawn.
    bool any = false;
    for (uint32_t v : got) any |= v != 0;
    EXPECT_TRUE(any) << "the method drew nothing";
  }
};

// SetUp makes a full turn 256 steps, so 64 steps are kPi / 2 and one step is 2 * kPi / 256.
constexpr float kPi = 3.14159265358979f;

}  // namespace

INSTANTIATE_TEST_SUITE_P(Depths, RotateDraw, ::testing::Values(16, 32));

// With 256 steps to the turn the mask is 255: 261 becomes 5 and -1 becomes 255. The angle is set
// anew before each draw, since the method before it has already stored the masked value.
TEST_P(RotateDraw, AngleIsMaskedAndWrittenBackByEveryRotatingMethod) {
  for (int32_t method : {6, 7, 29, 30}) {
    ev::SetI32(0, CR::dAngle, 256 + 5);
    Draw(method);
    EXPECT_EQ(ev::I32(0, CR::dAngle), 5) << "method " << method;
  }
  Use3DDrawing();
  for (int32_t method : {6, 7, 35, 36, 41, 48}) {
    ev::SetI32(0, CR::dAngle, -1);
    Draw(method);
    EXPECT_EQ(ev::I32(0, CR::dAngle), 255) << "method " << method;
  }
}

TEST_P(RotateDraw, RotateTurnsTheSystemCopyTheOtherWayInWholeDegrees) {
  auto rotate = Is32() ? &kaDraw::DrawRotate32 : &kaDraw::DrawRotate16;
  // 0 steps: 360 becomes 0, the picture upright at the cell.
  ev::SetI32(0, CR::dAngle, 0);
  // This case is checked against the known pixels of the system copy and not against the blitter,
  // which fixes the cell's place and orientation independently of the calls below.
  FillBack(0);
  Draw(6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(4 + x, 5 + y), S(x, y)) << x << "," << y;
  // A quarter turn clockwise is 270 degrees for the blitter; 1 step is
  // 358.59.., truncated to 358.
  const struct {
    int32_t steps, degrees;
  } cases[] = {{64, 270}, {1, 358}, {128, 180}};
  // The blitter's angle is 360 - steps * 360 / 256. For 128 steps that is 360 - 180 = 180, and for
  // 1 step 360 - 1.40625 = 358.59375, cut to 358.
  for (const auto& c : cases) {
    ev::SetI32(0, CR::dAngle, c.steps);
    ExpectSameAs(6, [&] { rotate(4, 5, 8, 9, c.degrees, sys_, 0, 0, 4, 4); });
  }
}

TEST_P(RotateDraw, ZoomRotKeepsTheCellCentreAndClampsTheZoom) {
  auto zoomRot = Is32() ? &kaDraw::DrawZoomRot32 : &kaDraw::DrawZoomRot16;
  // 50 %: trunc(4 x 0.5) >> 1 = 1, W >> 1 = 2, so the rectangle moves by 1.
  ev::SetF32(0, CR::dZoom, 50.0f);
  ExpectSameAs(7, [&] { zoomRot(5, 6, 9, 10, 0, 0.5f, sys_, 0, 0, 4, 4); });
  // Method 7 holds the zoom between 1 and 100, while 29 and 30 allow 0 as the lower end. NaN
  // compares false with everything, so it needs its own row: it must end at 1. The limited value
  // is written back to the event, which is where the loop reads it.
  const struct {
    int32_t method;
    float in, out;
  } cases[] = {{7, 150.0f, 100.0f}, {7, 0.5f, 1.0f},  {7, -3.0f, 1.0f}, {7, NAN, 1.0f},
               {29, 0.0f, 0.0f},    {29, -3.0f, 0.0f}, {30, 250.0f, 100.0f}};
  for (const auto& c : cases) {
    ev::SetF32(0, CR::dZoom, c.in);
    Draw(c.method);
    EXPECT_EQ(ev::F32(0, CR::dZoom), c.out) << "method " << c.method << " zoom " << c.in;
  }
}

// The blend percentage becomes a factor by division by 100 and may pass 1: 50 gives 0.5 and 150
// gives 1.5. The 64 steps arrive as 270 degrees, as in the plain rotation.
TEST_P(RotateDraw, BlendedZoomRotPassesTheFactorUnclamped) {
  auto blend = Is32() ? &kaDraw::DrawZoomRotSpBlend32 : &kaDraw::DrawZoomRotSpBlend16;
  auto add = Is32() ? &kaDraw::DrawZoomRotSpAddBlend32 : &kaDraw::DrawZoomRotSpAddBlend16;
  ev::SetF32(0, CR::dZoom, 100.0f);
  ev::SetI32(0, CR::dAngle, 64);
  ev::SetI32(0, CR::dBlend, 50);
  ExpectSameAs(29, [&] {
    FillBack(0);
    blend(4, 5, 8, 9, 270, 1.0f, 0.5f, sys_, 0, 0, 4, 4);
  });
  ev::SetI32(0, CR::dBlend, 150);
  ExpectSameAs(30, [&] { add(4, 5, 8, 9, 270, 1.0f, 1.5f, sys_, 0, 0, 4, 4); });
}

TEST_P(RotateDraw, SoftwareFormsDrawNothingWithoutTheSystemCopy) {
  // The blit object stays in place, so this also shows that the methods do not fall back to it.
  PictureObjectTable = {blit_, 0};
  FillBack(0);
  for (int32_t method : {6, 7, 29, 30}) Draw(method);
  for (uint32_t v : Snapshot()) ASSERT_EQ(v, 0u);
}

// Truncation goes toward zero: 4.75 becomes 4 and -2.5 becomes -2, where rounding down would give
// -3. The anchor stays at (4, -2) even when the quad shrinks to 2 x 2; the software zoom moves its
// rectangle instead.
TEST_P(RotateDraw, Direct3DRotateAndZoomAnchorAtTheTruncatedPosition) {
  Use3DDrawing();
  ev::SetF32(0, CR::dXdwpos, 4.75f);
  ev::SetF32(0, CR::dYdwpos, -2.5f);
  ev::SetI32(0, CR::dAngle, 64);
  ev::SetI32(0, CR::dWaveSp, 3);  // cTexRev: the plain rotations ignore it
  Draw(6);
  ev::SetF32(0, CR::dZoom, 250.0f);
  Draw(7);
  ev::SetF32(0, CR::dZoom, 50.0f);
  Draw(7);
  ASSERT_EQ(Calls().size(), 3u);
  // The sizes are the plain rotation, a zoom of 250 held to 100, and a zoom of 50: 4 * 0.5 = 2.
  const float sizes[] = {4.0f, 4.0f, 2.0f};
  for (size_t i = 0; i < 3; ++i) {
    const FlatCall& c = Calls()[i];
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(c.mirror, 0);
    EXPECT_EQ(c.x, 4.0f);
    EXPECT_EQ(c.y, -2.0f);
    EXPECT_NEAR(c.angle, kPi / 2, 1e-6);
    EXPECT_EQ(c.w, sizes[i]);
    EXPECT_EQ(c.h, sizes[i]);
  }
  EXPECT_EQ(ev::F32(0, CR::dZoom), 50.0f);
  // Under Direct3D, 29 and 30 are 35 and 36: the zoom is not clamped.
  Calls().clear();
  // The cell's 4 pixels at 250 % give a width of 10.
  ev::SetF32(0, CR::dZoom, 250.0f);
  Draw(29);
  EXPECT_EQ(ev::F32(0, CR::dZoom), 250.0f);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].w, 10.0f);
}

// The sign of the blend picks the mode: 35 uses 1 or 6 and 36 uses 2 or 3, with the opacity taken
// as positive. Method 41 stays in mode 5 and keeps the sign, so -40 gives -0.4. A zoom of 9999
// takes the explicit 12 x 6 instead of a percentage, and centring then puts its corner at (6 - 6,
// 7 - 3) = (0, 4).
TEST_P(RotateDraw, BlendedFlatSizeBlendAndCentre) {
  Use3DDrawing();
  ev::SetF32(0, CR::dSXsize, 12.0f);
  ev::SetF32(0, CR::dSYsize, 6.0f);
  ev::SetI32(0, CR::dWaveSp, 2);  // mirroring
  struct Case {
    int32_t method, blend;
    float zoom;
    int32_t mode;
    float alpha, w, h;
  };
  const Case cases[] = {
      {35, 100, 100.0f, 1, 1.0f, 4, 4},   {35, -50, 100.0f, 6, 0.5f, 4, 4}, {35, 100, 9999.0f, 1, 1.0f, 12, 6},
      {35, 100, 200.0f, 1, 1.0f, 8, 8},   {36, 30, 50.0f, 2, 0.3f, 2, 2},   {36, -30, 100.0f, 3, 0.3f, 4, 4},
      {41, -40, 100.0f, 5, -0.4f, 4, 4},  {41, 40, 100.0f, 5, 0.4f, 4, 4},
  };
  for (const Case& c : cases) {
    Calls().clear();
    ev::SetI32(0, CR::dBlend, c.blend);
    ev::SetF32(0, CR::dZoom, c.zoom);
    Draw(c.method);
    ASSERT_EQ(Calls().size(), 1u) << c.method;
    const FlatCall& q = Calls()[0];
    EXPECT_EQ(q.mode, c.mode) << c.method << " " << c.blend;
    EXPECT_NEAR(q.alpha, c.alpha, 1e-6) << c.method << " " << c.blend;
    EXPECT_EQ(q.w, c.w) << c.method;
    EXPECT_EQ(q.h, c.h) << c.method;
    EXPECT_EQ(q.mirror, 2);
    // The quad keeps the cell's centre (4 + 2, 5 + 2).
    EXPECT_FLOAT_EQ(q.x + q.w / 2, 6.0f);
    EXPECT_FLOAT_EQ(q.y + q.h / 2, 7.0f);
  }
}

// MagFilterState truncates at 100 %, where MinFilterState leaves 4.5 alone; MinFilterState acts at
// 50 %, where 5.5 becomes 5. At 75 % the centred position is already whole. Truncation comes after
// centring: cutting 4.5 to 4 first would give 4 + 2 - 1.5 = 4.5 there.
TEST_P(RotateDraw, FilterStatesTruncateTheCentredPosition) {
  Use3DDrawing();
  ev::SetI32(0, CR::dBlend, 100);
  struct Case {
    int32_t mag, min;
    float zoom, x;
  };
  // 4.5 + 2 - 1.5 = 5.0 at 75 %, 4.5 + 2 - 1 = 5.5 at 50 %, 4.5 at 100 %.
  const Case cases[] = {{0, 0, 100.0f, 4.5f}, {1, 0, 100.0f, 4.0f}, {1, 0, 75.0f, 5.0f},
                        {0, 1, 100.0f, 4.5f}, {0, 1, 50.0f, 5.0f}};
  ev::SetF32(0, CR::dXdwpos, 4.5f);
  for (const Case& c : cases) {
    Calls().clear();
    MagFilterState = c.mag;
    MinFilterState = c.min;
    ev::SetF32(0, CR::dZoom, c.zoom);
    Draw(35);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].x, c.x) << c.mag << c.min << " " << c.zoom;
  }
}

// The move of 8 pixels is split over the 4 copies, 2 pixels a step. The first quad lies 1.5 steps
// back at 8 - 3 = 5, the others at 8 - 6, 8 - 4, 8 - 2 and 8. The oldest is drawn first, so the
// current position ends on top. Each of the four gets 100 / 4 = 25 %.
TEST_P(RotateDraw, AfterimagesStepBackFromTheCurrentState) {
  Use3DDrawing();
  // Moved from (0, 5) to (8, 5) in the last pass; position given as (8, 5).
  ev::SetF32(0, CR::cXpos, 0.0f);
  ev::SetF32(0, CR::cXnpos, 8.0f);
  ev::SetF32(0, CR::cYpos, 5.0f);
  ev::SetF32(0, CR::cYnpos, 5.0f);
  ev::SetF32(0, CR::dXdwpos, 8.0f);
  // The previous angle, zoom and size match the current ones, so that only the position changes
  // between copies.
  ev::SetI32(0, CR::PrevAngle, 0);
  ev::SetF32(0, CR::PrevZoom, 100.0f);
  ev::SetF32(0, CR::PrevWidth, 0.0f);
  ev::SetF32(0, CR::PrevHeight, 0.0f);
  ev::SetI32(0, CR::dWaveMd, 4);
  ev::SetI32(0, CR::dBlend, 100);
  Draw(35);
  // One copy at 1.5 steps back at full opacity, then 3, 2, 1, 0 at 0.25.
  ASSERT_EQ(Calls().size(), 5u);
  const float xs[] = {5.0f, 2.0f, 4.0f, 6.0f, 8.0f};
  const float alphas[] = {1.0f, 0.25f, 0.25f, 0.25f, 0.25f};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Calls()[i].x, xs[i]) << i;
    EXPECT_EQ(Calls()[i].alpha, alphas[i]) << i;
  }
  // Everything restored; the state kept for the next frame.
  EXPECT_EQ(ev::I32(0, CR::dWaveMd), 4);
  EXPECT_EQ(ev::I32(0, CR::dBlend), 100);
  EXPECT_EQ(ev::F32(0, CR::dXdwpos), 8.0f);
  EXPECT_EQ(ev::F32(0, CR::PrevZoom), 100.0f);
  EXPECT_EQ(ev::F32(0, CR::PrevWidth), 0.0f);

  // Method 36 with three copies: 100 / 3 + 0.999 = 34.33, opacity 0.34.
  Calls().clear();
  // Method 36 has no extra full-strength copy, so a count of 3 gives exactly 3 quads. The 34.33 is
  // cut to a whole 34 % before it becomes an opacity.
  ev::SetI32(0, CR::dWaveMd, 3);
  Draw(36);
  ASSERT_EQ(Calls().size(), 3u);
  for (const FlatCall& c : Calls()) {
    EXPECT_EQ(c.mode, 2);
    EXPECT_NEAR(c.alpha, 0.34f, 1e-6);
  }
}

// From 255 to 1 the short way is 2 steps forward, so two copies are 1 step apart and show angles 0
// and 1. Taking the plain difference of -254 would put the first copy at 128, half a turn off.
// Afterwards the current angle is stored as the previous one for the next frame.
TEST_P(RotateDraw, AfterimagesTurnTheShortWayAndNegativeCountsDrawLittle) {
  Use3DDrawing();
  ev::SetI32(0, CR::dBlend, 100);
  // From 255 to 1: through 0, not through half a turn.
  ev::SetI32(0, CR::PrevAngle, 255);
  ev::SetI32(0, CR::dAngle, 1);
  ev::SetI32(0, CR::dWaveMd, 2);
  Draw(36);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_NEAR(Calls()[0].angle, 0.0f, 1e-6);
  EXPECT_NEAR(Calls()[1].angle, 2 * kPi / 256, 1e-6);
  EXPECT_EQ(ev::I32(0, CR::PrevAngle), 1);
  EXPECT_EQ(ev::I32(0, CR::dAngle), 1);

  // With a negative count, 35 still puts down one quad while 36 and 41 put down none. The position
  // and the count must come back unchanged in either case.
  const struct {
    int32_t method;
    size_t quads;
  } cases[] = {{35, 1}, {36, 0}, {41, 0}};
  for (const auto& c : cases) {
    Calls().clear();
    ev::SetI32(0, CR::dWaveMd, -2);
    Draw(c.method);
    EXPECT_EQ(Calls().size(), c.quads) << c.method;
    EXPECT_EQ(ev::F32(0, CR::dXdwpos), 4.0f);
    EXPECT_EQ(ev::I32(0, CR::dWaveMd), -2);
  }
}

// The quad is first drawn in mode 1 at full opacity, whatever the blend. A positive blend repeats
// it in mode 2, a negative one in mode 4, with the magnitude as opacity: 40 gives 0.4 and -100
// gives 1. A blend of 0 adds no second quad.
TEST_P(RotateDraw, FlushDrawsTheQuadAgainAddedOrInverted) {
  Use3DDrawing();
  const struct {
    int32_t blend;
    std::vector<std::pair<int32_t, float>> draws;
  } cases[] = {
      {0, {{1, 1.0f}}},
      {40, {{1, 1.0f}, {2, 0.4f}}},
      {-100, {{1, 1.0f}, {4, 1.0f}}},
  };
  for (const auto& c : cases) {
    Calls().clear();
    ev::SetI32(0, CR::dBlend, c.blend);
    Draw(48);
    ASSERT_EQ(Calls().size(), c.draws.size()) << c.blend;
    for (size_t i = 0; i < c.draws.size(); ++i) {
      EXPECT_EQ(Calls()[i].mode, c.draws[i].first) << c.blend;
      EXPECT_NEAR(Calls()[i].alpha, c.draws[i].second, 1e-6) << c.blend;
      EXPECT_EQ(Calls()[i].x, 4.0f);
    }
  }
}

namespace {
// Kept at namespace scope because the recording lambdas capture nothing. Each call of setFlatRhw
// adds one group of four, so the order of the calls can be checked.
struct QuadLog {
  float corners[8] = {};
  float source[4] = {};
  std::vector<std::vector<float>> rhw;
  int draws = 0;
};
QuadLog quadLog;
}  // namespace

TEST_P(RotateDraw, VertexMethodsMapTheSourceOntoFreeCorners) {
  Use3DDrawing();
  quadLog = QuadLog{};
  QuadFlatDraw.setFlatSourceRect = [](int32_t, float l, float t, float r, float b) {
    quadLog.source[0] = l;
    quadLog.source[1] = t;
    quadLog.source[2] = r;
    quadLog.source[3] = b;
  };
  QuadFlatDraw.setFlatCorners = [](int32_t, const float (&xy)[8]) {
    for (int i = 0; i < 8; ++i) quadLog.corners[i] = xy[i];
  };
  QuadFlatDraw.quadCornerRatios = [](const float (&f)[8], float (&w)[4]) {
    for (int i = 0; i < 4; ++i) w[i] = f[2 * i] + 100.0f;
  };
  QuadFlatDraw.setFlatRhw = [](int32_t, const float (&rhw)[4]) {
    quadLog.rhw.emplace_back(rhw, rhw + 4);
  };
  QuadFlatDraw.drawPrimitive = [](int32_t) {
    ++quadLog.draws;
    // The ratios are set before the draw and put back to 1 after it, so an odd number of groups
    // means the draw falls between the two. An even number would mean it came too early or too
    // late.
    EXPECT_EQ(quadLog.rhw.size() % 2, 1u) << "drawn between the two locks";
  };
  ev::SetF32(0, CR::dXdwpos, 4.5f);
  // The corners are x, y pairs in the order top left, top right, bottom left, bottom right. They
  // are added to the position untruncated, so x = 4 lands on 4.5 + 4 = 8.5.
  const float f[8] = {0, 0, 4, 0, 0, 4, 4, 4};
  for (int i = 0; i < 8; ++i) ev::SetF32(0, CR::f(i), f[i]);
  ev::SetI32(0, CR::dBlend, -30);
  Draw(45);
  EXPECT_EQ(Mode(), 3);
  EXPECT_NEAR(Alpha(), 0.3f, 1e-6);
  EXPECT_EQ(quadLog.draws, 1);
  const float want[8] = {4.5f, 5, 8.5f, 5, 4.5f, 9, 8.5f, 9};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(quadLog.corners[i], want[i]) << i;
  EXPECT_EQ(quadLog.source[2], 4.0f);
  ASSERT_EQ(quadLog.rhw.size(), 2u);
  EXPECT_EQ(quadLog.rhw[0], (std::vector<float>{100, 104, 100, 104}));
  EXPECT_EQ(quadLog.rhw[1], (std::vector<float>{1, 1, 1, 1}));
  ev::SetI32(0, CR::dBlend, 100);
  Draw(44);
  EXPECT_EQ(Mode(), 1);
  EXPECT_EQ(Alpha(), 1.0f);
}

TEST_P(RotateDraw, Direct3DFormsDrawNothingWithoutAFlat) {
  Use3DDrawing();
  // A flat of 0 means the event has none. This must follow Use3DDrawing, which gives event 0 flat
  // 7.
  EventFlatTable = {0, 0};
  for (int32_t method : {6, 7, 29, 30, 35, 36, 41, 44, 45, 48}) Draw(method);
  EXPECT_TRUE(Calls().empty());
}
