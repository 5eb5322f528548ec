/*
 * Checks the script runtime's angle arithmetic, the direction tables, aiming and moving of events,
 * the motion reset and the scan over event ranges. Angles are whole steps of a full turn: 0 points
 * up, values rise clockwise and y grows downward. The number of steps is shared state, changed
 * through SetAngleSteps, and the sine lookups and vector conversions follow it. The event tests
 * fill fields of EventArray, run one operation and read the fields back.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/platform/geometry.h"
#include "script_fixture.h"

namespace script_test {
namespace {

class Angles : public ScriptScene {
 protected:
  void TearDown() override {
    // The step count outlives a test, and some tests end with 4096 set, so the usual 256 is put
    // back for whatever runs next.
    SetAngleSteps(256);
    ScriptScene::TearDown();
  }
};

TEST_F(Angles, AxisVectorsInBothUnits) {
  struct Case {
    int32_t steps;
    double x, y;
    int32_t angle;
  } cases[] = {
      {256, 10, 0, 64},    {256, 0, 10, 128},   {256, -10, 0, 192},  {256, 0, -10, 0},
      {4096, 10, 0, 1024}, {4096, 0, 10, 2048}, {4096, -10, 0, 3072}, {4096, 0, -10, 0},
      {256, 0, 0, 128},    {4096, 0, 0, 2048},  // the zero vector is the half turn
  };
  for (const Case& c : cases) {
    SetAngleSteps(c.steps);
    EXPECT_EQ(AngleAtan2(c.x, c.y), c.angle) << c.steps << " (" << c.x << ", " << c.y << ")";
    // The zero vector is left out because VectorToAngle answers it with its third argument, here
    // 37, instead of the half turn.
    if (c.x != 0 || c.y != 0) {
      EXPECT_EQ(VectorToAngle(float(c.x), float(c.y), 37), c.angle);
    }
  }
}

TEST_F(Angles, HalfStepsRoundAwayFromZeroAndWrap) {
  // -0.5 rounds to -1, which wraps to 255 in a 256-step turn; -0.49 rounds to 0.
  EXPECT_EQ(script::RoundSteps(-0.5, 256), 255);
  EXPECT_EQ(script::RoundSteps(0.5, 256), 1);
  EXPECT_EQ(script::RoundSteps(-0.49, 256), 0);
  EXPECT_EQ(AngleAtan2(std::nan(""), 1.0), 0);  // a NaN position still gives a valid angle
  EXPECT_EQ(VectorToAngle(std::nanf(""), 1.0f, 3), 0);
  // A vector a little more than half a step counter-clockwise of up.
  double a = -0.51 * AngleStep;
  // The pair (sin a, -cos a) is the unit vector at angle a when 0 is up. -0.51 steps rounds to -1
  // and wraps to 255; the mirrored vector gives 1.
  EXPECT_EQ(AngleAtan2(std::sin(a), -std::cos(a)), 255);
  EXPECT_EQ(AngleAtan2(std::sin(-a), -std::cos(-a)), 1);
}

TEST_F(Angles, VectorToAngleKeepsTheDefaultAtRest) {
  EXPECT_EQ(VectorToAngle(0.0f, 0.0f, 37), 37);
  // Negative zero compares equal to zero, so it counts as rest too.
  EXPECT_EQ(VectorToAngle(-0.0f, 0.0f, 37), 37);
  EXPECT_EQ(VectorToAngle(0.0f, -1.0f, 37), 0);
}

TEST_F(Angles, SineTablesAndVectors) {
  EXPECT_EQ(AngleSin(64), 1.0);
  EXPECT_EQ(AngleNegCos(0), -1.0);
  // The comparison is exact: computing the sine of pi in doubles leaves a tiny remainder, so the
  // table has to hold a true 0 here.
  EXPECT_EQ(AngleSin(128), 0.0);
  EXPECT_EQ(AngleSin(64 + 256 * 7), 1.0);  // masked
  // Masking also brings negative angles into range: -192 & 255 is 64, the quarter turn.
  EXPECT_EQ(AngleSin(-192), 1.0);
  SetAngleSteps(4096);
  EXPECT_EQ(AngleSin(1024), 1.0);
  EXPECT_EQ(AngleNegCos(2048), 1.0);
  // The shift relates the finer unit to the 256-step one: 256 << 4 is 4096.
  EXPECT_EQ(AngleShift, 4);
  EXPECT_EQ(AngleHalfTurn, 2048);
  SetAngleSteps(1000);  // no table for it: taken as 256
  EXPECT_EQ(AngleSteps, 256);

  // Components are scaled by 10000 and cut, not rounded: one step of 128 is 2.8125 degrees, whose
  // sine gives 490.67 and is stored as 490.
  const int32_t x128[] = {0, 490, 980, 1467, 1950}, y128[] = {-10000, -9987, -9951, -9891, -9807};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(DirectionVectors128[i][0], x128[i]);
    EXPECT_EQ(DirectionVectors128[i][1], y128[i]);
  }
  const int32_t x16[] = {0, 3826, 7071, 9238, 10000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DirectionVectors16[i][0], x16[i]);

  // The tables have 255 × 255 entries, row by row, for x and y from -127 to 127; adding 127 moves
  // the centre to index 127 in both directions.
  auto dir = [](const uint8_t* t, int x, int y) { return t[(y + 127) * 255 + (x + 127)]; };
  // The centre entry is 0, unlike AngleAtan2, which turns the zero vector into the half turn.
  EXPECT_EQ(dir(DirectionTable128, 0, 0), 0);
  EXPECT_EQ(dir(DirectionTable128, 10, 0), 32);
  EXPECT_EQ(dir(DirectionTable8, -127, -127), 7);
  EXPECT_EQ(dir(DirectionTable16, 0, 127), 8);
}

TEST_F(Angles, DirectionTablesMatchTheDrawingLayerBuildOverEveryEntry) {
  // Start-up builds the five tables together; each must equal the drawing layer's own build.
  const struct {
    const uint8_t* table;
    int32_t steps;
  } cases[] = {{DirectionTable128, 128}, {DirectionTable64, 64}, {DirectionTable32, 32},
               {DirectionTable16, 16},   {DirectionTable8, 8}};
  std::vector<uint8_t> plain(255 * 255);
  for (const auto& c : cases) {
    // The filler 0xEE is 238, above every direction number of a 128-step table, so an entry the
    // build skips shows up as a mismatch.
    std::fill(plain.begin(), plain.end(), uint8_t(0xEE));
    kaDraw::BuildAngleTable(plain.data(), c.steps);
    ASSERT_EQ(std::memcmp(plain.data(), c.table, plain.size()), 0) << c.steps << " steps";
  }
}

TEST_F(Angles, AimAndMove) {
  PutChar(5, 0);
  PutChar(6, 0);
  ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, 5, 0, 0, 0, 0);
  EXPECT_EQ(AimAtEvent(EventArray, 5, 5), 128);  // at its base position: the half turn

  ev::SetF32(5, CR::cXnpos, 100.0f);
  ev::SetF32(5, CR::cYnpos, 100.0f);
  ev::SetF32(6, CR::cXnpos, 90.0f);
  ev::SetF32(6, CR::cYnpos, 100.0f);
  // The centre offset decides the result: 90 + 30 - 100 is 20 to the right, while the bare
  // position 90 would lie to the left and give 192.
  ev::SetI32(6, CR::cCentX, 30);  // target centre at (120, 100): to the right
  EXPECT_EQ(AimAtEvent(EventArray, 5, 6), 64);
  EXPECT_EQ(AimAtEvent(EventArray, 5, 1 << 20), 128);  // outside the array: refused as a zero vector

  ev::SetF32(5, CR::cXnpos, 10.0f);
  ev::SetF32(5, CR::cYnpos, 10.0f);
  // The distance is in hundredths: 250 along angle 0 moves y up by 2.5, from 10 to 7.5, and leaves
  // x alone.
  MoveAlongAngle(EventArray, 5, 0, 250);
  EXPECT_EQ(ev::F32(5, CR::cXnpos), 10.0f);
  EXPECT_EQ(ev::F32(5, CR::cYnpos), 7.5f);
}

TEST_F(Angles, ResetTakesTheStartCellAndThePathSpeed) {
  Put(30, velktest::AnimEvent({3, 9}));
  Put(31, velktest::PathEvent(2.5f, {{13, 4, 0, 0}}));  // starts with a SPLINE point
  Put(32, velktest::PathEvent(2.5f, {{1, 0, 10, 0}}));
  PutChar(5, 0);
  uint8_t* b = B(5);
  script::WrI32(b, CR::AnimEvent, 30);
  script::WrI16(b, CR::StartFrame, 5);
  script::WrI16(b, CR::StartPattern, 1);
  script::WrI32(b, CR::CellsPerRow, 4);
  script::WrI32(b, CR::CellWidth, 32);
  script::WrI32(b, CR::CellHeight, 48);
  script::WrI32(b, CR::cAnimY, 10);
  script::WrI32(b, CR::cAnimSp, 6);
  script::WrI32(b, CR::cInitX, 7);
  script::WrI32(b, CR::cPthEvt, 31);
  // These fields start with values the reset would not produce, so the checks below can tell a
  // written field from one left alone.
  script::WrF32(b, CR::cPtNSpd, 9.0f);
  script::WrF32(b, CR::cXadd, 4.0f);
  script::WrI32(b, CR::cRetVal, 77);
  ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, 5, 0, 0, 0, 0);
  // Start cell 5 with 4 cells per row is column 1, row 1. That gives x from 32 to 64, and y from
  // 48 + 10 = 58 to 106.
  EXPECT_EQ(script::RdI32(b, CR::dDrawX1), 32);
  EXPECT_EQ(script::RdI32(b, CR::dDrawY1), 58);
  EXPECT_EQ(script::RdI32(b, CR::dDrawX2), 64);
  EXPECT_EQ(script::RdI32(b, CR::dDrawY2), 106);
  EXPECT_EQ(script::RdI16(b, CR::cNowAnm), 1);
  EXPECT_EQ(script::RdI32(b, CR::ShownPattern), 1);
  EXPECT_EQ(script::RdI32(b, CR::cAnmCnt), 6);
  // A path that starts with a SPLINE point gives speed 0: neither its own 2.5 nor the old 9
  // survives.
  EXPECT_EQ(script::RdF32(b, CR::cPtNSpd), 0.0f);
  EXPECT_EQ(script::RdF32(b, CR::cXnpos), 7.0f);
  EXPECT_EQ(script::RdF32(b, CR::cXpos), 7.0f);
  EXPECT_EQ(script::RdF32(b, CR::cXadd), 0.0f);
  EXPECT_EQ(script::RdI32(b, CR::cRetVal), 77);  // untouched
  EXPECT_EQ(script::RdI32(b, CR::cScrCnt), 1);
  EXPECT_EQ(script::RdI32(b, CR::cNowFlg), 0);

  script::WrI32(b, CR::cPthEvt, 32);
  script::WrI32(b, CR::CellsPerRow, 0);  // no cell layout: must not divide by zero
  ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, 5, 0, 0, 0, 0);
  EXPECT_EQ(script::RdF32(b, CR::cPtNSpd), 2.5f);
  script::WrI32(b, CR::cPthEvt, 1 << 24);  // outside the array: speed kept, nothing read
  ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, 5, 0, 0, 0, 0);
  // This 2.5 is the value left by the previous reset, so the order of the two calls matters.
  EXPECT_EQ(script::RdF32(b, CR::cPtNSpd), 2.5f);
}

TEST_F(Angles, InitMotionCommandResetsTheOwnEvent) {
  PutScript(10, {L(kInitMotion, 5, -9, 123, 7), L(kEnd)});
  PutChar(5, 10);
  Frame(5);
  // Moves the event off its base and raises the counter, so that the reset in the next frame has
  // something visible to undo.
  ev::SetF32(5, CR::cXnpos, 55.0f);
  ev::SetI32(5, CR::cScrCnt, 40);
  Frame(5);
  EXPECT_EQ(ev::F32(5, CR::cXnpos), ev::F32(5, CR::cXpos));
  EXPECT_EQ(ev::I32(5, CR::cScrCnt), 2);  // 1 from the reset, +1 for the active run
}

TEST_F(Angles, RangeScan) {
  PutChar(5, 0);
  PutChar(6, 0);
  PutChar(7, 0);
  ev::SetI32(5, CR::CopyLink, 6);
  ev::SetI32(6, CR::CopyLink, 7);
  ev::SetI32(7, CR::CopyLink, 5);  // a hand-made cycle
  auto scan = [&](int32_t f, int32_t l) {
    std::vector<int32_t> v;
    // A last value of 0 makes the scan follow CopyLink from the first event; otherwise it walks
    // the numbers from first to last, both included.
    script::ScanRange(EventArray, EventCount, f, l, [&](int32_t e) {
      v.push_back(e);
      return true;
    });
    return v;
  };
  EXPECT_EQ(scan(3, 5), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_TRUE(scan(5, 3).empty());
  // The upper end is clamped to EventCount, which is itself still visited.
  EXPECT_EQ(scan(62, 1000).back(), EventCount);
  auto chain = scan(5, 0);
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ((std::vector<int32_t>(chain.begin(), chain.begin() + 3)), (std::vector<int32_t>{5, 6, 7}));
  // The links run 5, 6, 7 and back to 5, so only a cap on the number of visits ends this scan.
  EXPECT_LE(chain.size(), static_cast<size_t>(EventCount) + 1);
  EXPECT_EQ(scan(-4, 0).size(), 0u);
}

}  // namespace
}  // namespace script_test
