// Particle draw styles on a headless 16 and 32-bit screen.
#include <set>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "runtime/core/routine_tables.h"
#include "runtime/platform/primitives.h"
#include "test_particle_fixture.h"

using namespace particle_test;
namespace CR = formats::CharRecord;

namespace {

// The parameter is the colour depth of the screen. Expected colours go through Raw, which allows
// one set of numbers to serve both depths.
class ParticleDraw : public ParticleScene, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ParticleScene::SetUp();
    StartScene(4, GetParam());
    Emitter(0, 2, 4, 100);  // trail of 4 points
    Alloc();
    ClearBack();
  }
  // Draws one particle of event 0 with its own settings, inside a lock.
  void Draw(int32_t style, int32_t i = 0) {
    SetPSlot(0, pslot::kDrawMethod, style);
    // The style routines write to the locked screen, so the lock must match the depth and be
    // released afterwards. A failed lock leaves this helper before the style is called, but the
    // calling test goes on.
    ASSERT_NE(Is32() ? kaDraw::LockScreen32() : kaDraw::LockScreen16(), 0);
    ParticleDrawFunc[static_cast<size_t>(style)](0, i, 0);
    kaDraw::UnlockScreen();
  }
  // Trail point k at (10 + 4k, 10); the particle 4 pixels left of point 0.
  void Streak(int32_t age) {
    // With the particle at x 6 and trail points at 10, 14, 18 and 22, a full line covers x 6 to
    // 22. The points are written by hand, so the age alone decides how many are used.
    Place(0, 0, age, 6, 10);
    for (int32_t k = 0; k < 4; ++k) {
      ParticleArrayOf(0)->Trail(0, k)[0] = 10.0f + 4.0f * k;
      ParticleArrayOf(0)->Trail(0, k)[1] = 10.0f;
    }
  }
  int LitInRow(int y) const {
    int n = 0;
    for (int x = 0; x < kW; ++x) n += At(x, y) != 0;
    return n;
  }
  void Colours(int r1, int g1, int b1, int r2, int g2, int b2) {
    SetPSlot(0, pslot::kColor1R, r1);
    SetPSlot(0, pslot::kColor1G, g1);
    SetPSlot(0, pslot::kColor1B, b1);
    SetPSlot(0, pslot::kColor2R, r2);
    SetPSlot(0, pslot::kColor2G, g2);
    SetPSlot(0, pslot::kColor2B, b2);
    // The flag is cleared before the call so that DeriveParticleValues works from the six new
    // values and not from a result derived earlier.
    SetPSlot(0, pslot::kDerivedFlag, 0);
    DeriveParticleValues(0);
  }
};

TEST_P(ParticleDraw, TrailLineGrowsOneSegmentPerFrame) {
  struct Case {
    int32_t age;
    int lastX;  // the line reaches from x = 6 to here
  };
  Colours(255, 255, 255, 0, 0, 255);  // colour 2 visible: blue
  // The line ends at trail point min(age, 3), which is x 10 + 4 * min(age, 3). Age 1 gives 14, and
  // age 9 gives 22 just as age 3 does, because the trail has no more points.
  for (const Case& c : {Case{1, 14}, Case{2, 18}, Case{3, 22}, Case{9, 22}}) {
    ClearBack();
    Streak(c.age);
    Draw(3);
    EXPECT_EQ(LitInRow(10), c.lastX - 6 + 1) << "age " << c.age;
    EXPECT_NE(At(c.lastX, 10), 0u);
    EXPECT_EQ(At(6, 10), Raw(255, 255, 255));  // the head segment in colour 1
  }
}

TEST_P(ParticleDraw, FirstFrameOfATrailLineIsOnlyTheSegmentToTheLastPosition) {
  SetPSlot(0, pslot::kEmitX, 10);
  SetPSlot(0, pslot::kEmitY, 10);
  SetPSlot(0, pslot::kDirection, 64);   // to the right
  SetPSlot(0, pslot::kSpeed, 400);  // 4 pixels a frame
  SetPSlot(0, pslot::kEmitRepeat, 1);
  SetPSlot(0, pslot::kDrawMethod, 3);
  // DrawParticleEvent emits and moves the particle as well as drawing it, unlike Draw, so the
  // trail here is one the runtime has filled itself.
  DrawParticleEvent(0);
  EXPECT_EQ(CountLit(), 5);  // x = 10 .. 14
  ClearBack();
  DrawParticleEvent(0);
  EXPECT_EQ(CountLit(), 9);  // one more segment: x = 10 .. 18
}

TEST_P(ParticleDraw, DyingTrailDrawsOnlyItsOldestPart) {
  ClearBack();
  Colours(255, 255, 255, 255, 255, 255);
  Streak(-1);  // one frame into the drain of a trail of 4 points
  Draw(3);
  EXPECT_EQ(LitInRow(10), 5);  // segment 3 only: x = 18 .. 22
  EXPECT_EQ(At(6, 10), 0u);
  ClearBack();
  // Style 2 draws the trail points singly where style 3 joins them with lines. Two lit pixels, at
  // x 22 and 18, are therefore expected in place of five.
  Draw(2);
  EXPECT_EQ(LitInRow(10), 2);  // points 3 and 2
}

// Trail point k has the level 252 - 63 * (k + 1), from 189 at point 0 down to 0 at point 3. The
// particle itself keeps the full 252.
TEST_P(ParticleDraw, TrailColourRunsFromColourTwoToColourOne) {
  Colours(252, 252, 252, 0, 0, 0);  // step 63 per trail point
  // Age 5 is past the trail's length, so all four points are drawn.
  Streak(5);
  Draw(2);
  EXPECT_EQ(At(22, 10), Raw(0, 0, 0));  // the oldest point: colour 2, drawn as 0
  EXPECT_EQ(At(18, 10), Raw(63, 63, 63));
  EXPECT_EQ(At(14, 10), Raw(126, 126, 126));
  EXPECT_EQ(At(10, 10), Raw(189, 189, 189));
  EXPECT_EQ(At(6, 10), Raw(252, 252, 252));
}

// Over a life of 100 frames, red falls by 200 / 100 = 2 a frame and blue rises by 2. At age 50
// both have reached 100, while green is equal in both colours and stays.
TEST_P(ParticleDraw, LifeColourMovesTowardsColourTwo) {
  SetPSlot(0, pslot::kLife, 100);
  Colours(200, 100, 0, 0, 100, 200);
  for (auto [age, r, b] : {std::tuple{1, 198, 2}, std::tuple{50, 100, 100}}) {
    Place(0, 0, age, 5, 5);
    Draw(7);
    EXPECT_EQ(At(5, 5), Raw(r, 100, b)) << age;
  }
}

TEST_P(ParticleDraw, TrailStylesWithoutTrailDrawOnlyTheParticle) {
  SetPSlot(0, pslot::kHistoryMinus1, 0);
  // SetUp allocated the arrays with room for a trail. They are freed and allocated again so that
  // their layout matches the new history length of 0.
  FreeParticleArrays();
  Alloc();
  HalfFrameFlag = 1;
  for (int32_t style : {2, 3, 5, 12, 13, 14}) {
    ClearBack();
    Place(0, 0, 3, 20, 20);
    Draw(style);
    const int lit = CountLit();
    EXPECT_GE(lit, 1) << style;
    // Five pixels are a centre and its four neighbours, the largest mark a single particle may
    // leave in these styles.
    EXPECT_LE(lit, 5) << style;  // thick lines: a plus
    EXPECT_NE(At(20, 20), 0u) << style;
  }
}

TEST_P(ParticleDraw, GrainFlickersAndAdditiveGrainDoesNot) {
  SetPSlot(0, pslot::kHistoryMinus1, 0);
  FreeParticleArrays();
  Alloc();
  struct Case {
    int32_t style, half, lit;
  };
  // Styles 8 and 9 shrink from five pixels to one when the half-frame flag is 0. Styles 23 and 24
  // light five pixels in both halves.
  const Case cases[] = {{8, 1, 5}, {8, 0, 1}, {9, 1, 5}, {9, 0, 1}, {23, 1, 5}, {23, 0, 5}, {24, 1, 5}, {24, 0, 5}};
  for (const Case& c : cases) {
    ClearBack();
    HalfFrameFlag = c.half;
    Place(0, 0, 3, 20, 20);
    Draw(c.style);
    EXPECT_EQ(CountLit(), c.lit) << c.style << " half " << c.half;
  }
}

TEST_P(ParticleDraw, BlinkShowsColourTwoAboutHalfTheTime) {
  Colours(255, 0, 0, 0, 0, 255);
  Place(0, 0, 3, 5, 5);
  int second = 0;
  // At an even chance 400 draws give 200 on average with a standard deviation of 10. The limits
  // are six deviations away, so chance alone hardly ever fails the test. No clearing is needed,
  // because each draw overwrites the same pixel.
  for (int n = 0; n < 400; ++n) {
    Draw(6);
    second += At(5, 5) == Raw(0, 0, 255);
  }
  EXPECT_GT(second, 140);
  EXPECT_LT(second, 260);
}

TEST_P(ParticleDraw, CircleWithEightLinesIsAClosedOctagon) {
  SetPSlot(0, pslot::kEmitX, 30);  // emission point (30, 20)
  SetPSlot(0, pslot::kEmitY, 20);
  SetPSlot(0, pslot::kCircleLines, 8);
  // Eight lines of step 32 add up to 256, a full turn in units where direction 64 points right, so
  // the last line closes the figure.
  SetPSlot(0, pslot::kCircleStep, 32);
  Colours(255, 255, 255, 255, 255, 255);
  // The particle's distance from the emission point sets the radius. A radius of 10 about (30, 20)
  // puts corners 10 pixels above, right, below and left of it.
  Place(0, 0, 3, 40, 20);  // 10 pixels from the point
  Draw(11);
  for (auto [x, y] : {std::pair{30, 10}, std::pair{40, 20}, std::pair{30, 30}, std::pair{20, 20}})
    EXPECT_NE(At(x, y), 0u) << x << "," << y;
  EXPECT_EQ(At(30, 20), 0u);
  // With no lines nothing is lit, not even the particle's own pixel.
  SetPSlot(0, pslot::kCircleLines, 0);
  ClearBack();
  Draw(11);
  EXPECT_EQ(CountLit(), 0);
}

// These styles scatter their pixels, so the test checks a box and not exact places: every lit
// pixel must lie within 4 of (30, 20), and at least one must be lit.
TEST_P(ParticleDraw, ConfettiAndDustStayNearTheParticle) {
  for (int32_t style : {4, 10, 15, 22, 25}) {
    ClearBack();
    Place(0, 0, 3, 30, 20);
    Draw(style);
    int lit = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (At(x, y) != 0) {
          ++lit;
          EXPECT_LE(std::abs(x - 30), 4) << style;
          EXPECT_LE(std::abs(y - 20), 4) << style;
        }
    EXPECT_GE(lit, 1) << style;
  }
}

TEST_P(ParticleDraw, AdditiveStylesAddToTheScreenThroughTheWorkObject) {
  DrawWorkObject = kaDraw::CreateObject(kW, kW, 1);
  ASSERT_GT(DrawWorkObject, 0);
  // A grey screen makes adding visible. Red 64 on grey 64 gives (128, 64, 64), while a plain copy
  // would leave (64, 0, 0).
  Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, Raw(64, 64, 64));
  Colours(64, 0, 0, 64, 0, 0);
  SetPSlot(0, pslot::kDrawMethod, 20);
  ev::SetStatus(0, ev::kSleep);
  Place(0, 0, 3, 10, 10);
  DrawParticleEvent(0);
  EXPECT_EQ(At(10, 10), Raw(128, 64, 64));
  EXPECT_EQ(At(11, 10), Raw(64, 64, 64));
  // While the particles are drawn the target may be the work object. It must be the back buffer
  // again afterwards, or later drawing would miss the screen.
  EXPECT_EQ(kaDraw::Target, kaDraw::BackBuffer());
  // The shifting pixel adds the colour to its left neighbour's value.
  Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, Raw(64, 64, 64));
  // With the left neighbour black the sum is 0 + 64 red, which is (64, 0, 0). Adding to the
  // pixel's own grey would give (128, 64, 64), so the result shows which pixel was read.
  Back().PutRaw(9, 10, 0);
  SetPSlot(0, pslot::kDrawMethod, 21);
  DrawParticleEvent(0);
  EXPECT_EQ(At(10, 10), Raw(64, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Depths, ParticleDraw, ::testing::Values(16, 32));

// ---- Character styles ----

struct Seen {
  int32_t calls = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, angle = 0, blend = 0, frame = 0;
  float dx = 0, dy = 0, zoom = 0, w = 0;
};
Seen seen;

// Stands in for a character draw routine and copies the record's values during the call. The blend
// and zoom are put back after the draw, so reading them later would show the character's own
// values. Just the last call's values are kept, and calls counts them.
void RecordDraw(int32_t id) {
  ++seen.calls;
  seen.x1 = ev::I32(id, CR::dDrawX1.offset);
  seen.y1 = ev::I32(id, CR::dDrawY1.offset);
  seen.x2 = ev::I32(id, CR::dDrawX2.offset);
  seen.y2 = ev::I32(id, CR::dDrawY2.offset);
  seen.angle = ev::I32(id, CR::dAngle.offset);
  seen.blend = ev::I32(id, CR::dBlend.offset);
  seen.frame = ev::I16(id, CR::cNowFrm.offset);
  seen.dx = ev::F32(id, CR::dXdwpos.offset);
  seen.dy = ev::F32(id, CR::dYdwpos.offset);
  seen.zoom = ev::F32(id, CR::dZoom.offset);
  seen.w = ev::F32(id, CR::dSXsize.offset);
}

// The cells are 8 x 8, two to a row, starting at y 16 on the sheet, and the centre is (4, 4). The
// expected source rectangles and positions follow from these numbers.
class ParticleCharacterDraw : public ParticleScene {
 protected:
  // Event 0 particles drawn as character 1, whose animation is event 2.
  void SetUp() override {
    ParticleScene::SetUp();
    StartScene(3, 32);
    Emitter(0, 2, 3, 100, 1, 16);
    SetPSlot(0, pslot::kDrawChar, 1);
    ev::SetKind(1, ev::kCharacter);
    ev::SetI32(1, CR::dDrawFn.offset, 5);
    ev::SetI32(1, CR::CellsPerRow.offset, 2);
    ev::SetI32(1, CR::CellWidth.offset, 8);
    ev::SetI32(1, CR::CellHeight.offset, 8);
    ev::SetI32(1, CR::cAnimY.offset, 16);
    ev::SetI32(1, CR::cCentX.offset, 4);
    ev::SetI32(1, CR::cCentY.offset, 4);
    // Blend 77 and zoom 100 are the character's own values. They differ from what the particle
    // curves supply, so a missing restore would show.
    ev::SetI32(1, CR::dBlend.offset, 77);
    ev::SetF32(1, CR::dZoom.offset, 100.0f);
    ev::SetKind(2, ev::kAnimation);
    CharDrawFunc.fill(nullptr);
    // The recorder sits at index 5 to match the method given to character 1. The other entries are
    // null, so choosing a wrong index cannot pass unnoticed.
    CharDrawFunc[5] = &RecordDraw;
    seen = Seen{};
    Alloc();
  }
};

TEST_F(ParticleCharacterDraw, AnimationFrameFollowsTheAgeAndSpeed) {
  namespace A = formats::AnimDataBlock;
  ev::SetI32(2, int32_t(A::LastFrameOffset(0)), 3);  // first pattern: 4 frames
  ev::SetI32(2, int32_t(A::WordOffset(A::kCellHeightWord)), 1);  // not a frame count
  ev::SetI32(1, CR::AnimEvent.offset, 2);
  ev::SetI32(1, CR::cAnimSp.offset, 2);
  struct Case {
    int32_t age, frame;
  };
  // At speed 2 a frame lasts 3 ages and four frames repeat, so the frame is (age / 3) % 4: age 8
  // gives 2, age 9 gives 3 and age 12 is back at 0. Frame 3 is then cut from x 8, y 24.
  for (const Case& c : {Case{1, 0}, Case{3, 1}, Case{8, 2}, Case{9, 3}, Case{12, 0}}) {
    Place(0, 0, c.age, 20, 20);
    ParticleDrawCharacter(0, 0, 0);
    EXPECT_EQ(seen.x1, (c.frame % 2) * 8) << c.age;
    EXPECT_EQ(seen.y1, 16 + (c.frame / 2) * 8) << c.age;
    EXPECT_EQ(seen.x2, seen.x1 + 8);
    EXPECT_EQ(seen.y2, seen.y1 + 8);
  }
  // Style 18 runs the animation once over the life and stores the frame.
  Place(0, 0, 50, 20, 20, 0, 0, 99);
  ParticleDrawCharacterAnim(0, 0, 0);
  EXPECT_EQ(seen.frame, 2);  // 50 * 4 / 100
}

TEST_F(ParticleCharacterDraw, CharacterKeepsPositionButNotBlendOrZoom) {
  SetPSlot(0, pslot::kOriginX, 0);
  SetPSlotF(0, pslot::kOriginX, 3.0f);
  SetPSlot(0, pslot::kBlendCurveOn, 1);   // blend curve on: row 0, value 40
  SetPSlot(0, pslot::kBlend1, 40);
  SetPSlot(0, pslot::kZoomCurveOn, 1);  // zoom curve on: row 0, value 150
  SetPSlot(0, pslot::kZoom1, 150);
  SetPSlot(0, pslot::kAngleFlags, 1);   // the particle's direction
  Place(0, 0, 2, 20, 10);
  SetFld(0, 0, particle::kDirection, 33.0f);
  ParticleDrawCharacter(0, 0, 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.blend, 40);
  EXPECT_FLOAT_EQ(seen.zoom, 150.0f);
  EXPECT_EQ(seen.angle, 33);
  // The drawn position is the particle's 20 plus the origin offset 3 less the character's centre
  // 4, which is 19. Vertically there is no offset, so 10 - 4 = 6.
  EXPECT_FLOAT_EQ(seen.dx, 20 + 3 - 4);
  EXPECT_FLOAT_EQ(seen.dy, 10 - 4);
  // The particle's blend and zoom are lent to the character for the draw and then put back. Its
  // position and angle are not put back and keep the particle's values.
  EXPECT_EQ(ev::I32(1, CR::dBlend.offset), 77);
  EXPECT_FLOAT_EQ(ev::F32(1, CR::dZoom.offset), 100.0f);
  EXPECT_FLOAT_EQ(ev::F32(1, CR::cXnpos.offset), 20.0f);
  EXPECT_EQ(ev::I32(1, CR::dAngle.offset), 33);
  EXPECT_EQ(CharDrawStats[5].count, 1);
  // A negative drawn position is pushed a further 0.999 down.
  Place(0, 0, 2, -10, 10);
  ParticleDrawCharacter(0, 0, 0);
  // The plain sum is -10 + 3 - 4 = -11, so the stored position is -11.999.
  EXPECT_FLOAT_EQ(seen.dx, -10 + 3 - 4 - 0.999f);
}

TEST_F(ParticleCharacterDraw, TrailStyleDrawsEveryTrailPointThenTheParticle) {
  Place(0, 0, 5, 20, 10);
  ParticleDrawCharacterTrail(0, 0, 0);
  EXPECT_EQ(seen.calls, 3);  // trail points 1 and 0, then the particle
  // The recorder's count adds up over calls, so it is cleared before each of the three ages.
  seen = Seen{};
  Place(0, 0, 1, 20, 10);
  ParticleDrawCharacterTrail(0, 0, 0);
  EXPECT_EQ(seen.calls, 3);  // points min(age, 2 - 1) .. 0 and the particle
  seen = Seen{};
  Place(0, 0, -1, 20, 10);  // draining: point 2 only
  ParticleDrawCharacterTrail(0, 0, 0);
  EXPECT_EQ(seen.calls, 1);
}

// Goes through the whole event routine and not the style function: the particle moves from x 20 by
// its speed of 1 to 21, is drawn once through the character, and is counted under style 16, the
// last value SetUp gives to Emitter.
TEST_F(ParticleCharacterDraw, KindRoutineMovesAndDrawsThroughTheCharacter) {
  ev::SetStatus(0, ev::kSleep);
  Place(0, 0, 2, 20, 10, 1, 0);
  DrawParticleEvent(0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX), 21.0f);
  EXPECT_EQ(ParticleDrawStats[16].count, 1);
}

}  // namespace
