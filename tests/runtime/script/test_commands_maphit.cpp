// Map-hit commands run through the interpreter: floors, walls, corners, bounces, edge
// nudges, sloped cells and the single-cell slope commands.

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "commands_scene.h"
#include "host/core/sjis.h"
#include "runtime/state/scene_tables.h"

namespace {

using namespace cmdtest;

constexpr int32_t kHitAct = 76, kHitSlp = 92, kHitSlpUpd = 215, kHitAct2 = 227, kHitAct2Slp = 228,
                  kHitAct2Clg = 229, kHitAct3 = 260, kHitChk = 289, kHitAct4 = 300;
constexpr int32_t kMapEvent = 3;
constexpr int32_t kResult = I(10);

class MapHitCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    MapTable.clear();
    // 8 x 8 cells of 16 pixels, all chip 0; chip 1 is a solid rectangle in the hit table.
    auto m = std::make_unique<MapRecord>();
    m->width = 8;
    m->height = 8;
    m->cells.assign(64, 0);
    m->chipSize = 16;
    m->hitFlag = 1;
    m->hits[1].type = 1;
    MapTable.push_back(std::move(m));
    ev::SetKind(kMapEvent, 12);
    ev::SetI32(kMapEvent, CR::MapNumber, 0);
    Box(0, 0, 15, 15);
    ev::SetI32(kOwn, CR::cCentX, 8);
  }
  void TearDown() override {
    MapTable.clear();
    CommandScene::TearDown();
  }
  static MapRecord& Map() { return *MapTable[0]; }
  static void Put(int c, int r, uint8_t chip) { Map().cells[size_t(r * 8 + c)] = chip; }
  static void SolidRow(int r) {
    for (int c = 0; c < 8; ++c) Put(c, r, 1);
  }
  static void Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ev::SetI32(kOwn, CR::cHitX1, x1);
    ev::SetI32(kOwn, CR::cHitY1, y1);
    ev::SetI32(kOwn, CR::cHitX2, x2);
    ev::SetI32(kOwn, CR::cHitY2, y2);
  }
  // Previous position, current position and speeds.
  static void Move(float px, float py, float x, float y, float vx = 0, float vy = 0) {
    ev::SetF32(kOwn, CR::cXpos, px);
    ev::SetF32(kOwn, CR::cYpos, py);
    ev::SetF32(kOwn, CR::cXnpos, x);
    ev::SetF32(kOwn, CR::cYnpos, y);
    ev::SetF32(kOwn, CR::cXadd, vx);
    ev::SetF32(kOwn, CR::cYadd, vy);
  }
  static float X() { return ev::F32(kOwn, CR::cXnpos); }
  static float Y() { return ev::F32(kOwn, CR::cYnpos); }
  static float VX() { return ev::F32(kOwn, CR::cXadd); }
  static float VY() { return ev::F32(kOwn, CR::cYadd); }
  float Result() { return Var(kResult); }
  static void Answer(int32_t v) { ev::SetI32(kOwn, CR::cRetVal, v); }
};

}  // namespace

TEST_F(MapHitCommands, FallingOntoAFloorLandsOnItInTableAndRangeMode) {
  SolidRow(4);
  struct Case {
    const char* what;
    int32_t hitFlag, lo, hi;
  } cases[] = {{"hit table", 1, 0, 0}, {"chip range", 0, 1, 1}, {"range beats the table", 1, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map().hitFlag = c.hitFlag;
    Move(20, 40, 20, 52, 2, 5);
    RunLine({kHitAct, kMapEvent, kResult, c.lo, c.hi});
    EXPECT_EQ(RetVal(), 1);
    EXPECT_EQ(Result(), 4.0f);
    EXPECT_FLOAT_EQ(Y(), 4 * 16 - 15 - 0.5f);
    EXPECT_EQ(X(), 20.0f);
    EXPECT_EQ(VY(), 0.0f);
    EXPECT_EQ(VX(), 2.0f);
  }
}

// One hit each: the map, the move and the command, then where the event ends
// up, its speeds and the sides reported (NaN: not checked).
TEST_F(MapHitCommands, SingleHitsCorrectPositionSpeedsAndResult) {
  constexpr float kAny = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    void (*setUp)();
    float px, py, x, y, vx, vy;
    Line line;
    float wantResult, wantX, wantY, wantVX, wantVY;
  } cases[] = {
      {"a wall stops the run", [] { Put(5, 3, 1); }, 60, 48, 66, 48, 6, 0.5f,
       {kHitAct, kMapEvent, kResult, 0, 0}, 2, 5 * 16 - 15 - 0.5f, 48, 0, 0.5f},
      {"act2 stops at a wall and keeps the speeds", [] { Put(5, 3, 1); }, 60, 48, 66, 48, 6, 0.5f,
       {kHitAct2, kMapEvent, kResult, 0, 0}, 2, 64.5f, 48, 6, 0.5f},
      {"an inside corner stops both ways",
       [] {
         for (int c = 1; c <= 3; ++c) Put(c, 4, 1);  // floor
         for (int r = 2; r <= 4; ++r) Put(1, r, 1);  // wall on the left
       },
       36, 40, 30, 50, -2, 4, {kHitAct, kMapEvent, kResult, 0, 0}, 4 | 8, 32, 48.5f, 0, 0},
      {"landing while running right is a landing, not a wall", [] { SolidRow(4); }, 16, 40, 20, 52, 4, 12,
       {kHitAct, kMapEvent, kResult, 0, 0}, 4, 20, 48.5f, 4, 0},
      {"a bounce reflects the landing speed and brakes the other", [] { SolidRow(4); }, 20, 40, 20, 52, 2, 5,
       {kHitAct3, kMapEvent, kResult, 80, 10}, 4, 20, 48.5f, 0.9f * 2, -0.8f * 5},
      // Bottom at 75, the line at 4 * 16 + 8 = 72. The line acts before the
      // walls and again after them: each time it adds its 4.
      {"a floor line under the centre lifts the event",
       [] {
         Map().hits[2] = {2, 0, 1, 8.0f};
         Put(2, 4, 2);
       },
       32, 60, 32, 60, 0, 3, {kHitAct, kMapEvent, kResult, 0, 0}, 8, 32, 72 - 15, 0, 0},
      {"an event above the floor line stays",
       [] {
         Map().hits[2] = {2, 0, 1, 8.0f};
         Put(2, 4, 2);
       },
       32, 50, 32, 50, 0, 3, {kHitAct, kMapEvent, kResult, 0, 0}, 0, 32, 50, 0, 3},
      // Landing on row 4 leaves the feet at 63.5, in row 3, on a floor line at
      // 63: the slope step after the walls adds its 4 to the landing's 4.
      {"a landing under a floor line counts the bottom twice",
       [] {
         SolidRow(4);
         Map().hits[2] = {2, 0, 1, 15.0f};
         Put(2, 3, 2);
       },
       32, 40, 32, 52, 0, 12, {kHitAct, kMapEvent, kResult, 0, 0}, 8, 32, 48, 0, 0},
      // Head at 20, the line at 16 + 10 = 26; before and after the walls, 1 each.
      {"a ceiling line stops the head",
       [] {
         Map().hits[3] = {3, 0, 1, 10.0f};
         Put(2, 1, 3);
       },
       32, 20, 32, 20, 0, -2, {kHitAct, kMapEvent, kResult, 0, 0}, 2, 32, 26, 0, 0},
      {"result slot 0 still corrects", [] { SolidRow(4); }, 20, 40, 20, 52, 0, 5,
       {kHitAct, kMapEvent, 0, 0, 0}, kAny, 20, 48.5f, 0, 0},
      // Rows 45..60 are rows 2..3, only row 2 solid: 16 - (45 mod 16) = 3 pixels reached.
      {"edge nudge off a wall's end", [] { Put(4, 2, 1); }, 40, 45, 50, 45, 3, 0,
       {kHitAct4, kMapEvent, kResult, 2, 4}, 0, 4 * 16 - 15 - 0.5f, 48, 3, 0},
      // Columns 1..2 under the box, only column 2 solid: X + 15 + 1 = 33, 1 pixel reached.
      {"edge nudge off a ceiling", [] { Put(2, 1, 1); }, 17, 40, 17, 30, 0, -4,
       {kHitAct4, kMapEvent, kResult, 1, 4}, 0, 16, 32, 0, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map().cells.assign(64, 0);
    c.setUp();
    Move(c.px, c.py, c.x, c.y, c.vx, c.vy);
    Answer(77);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), 1);
    if (!std::isnan(c.wantResult)) {
      EXPECT_EQ(Result(), c.wantResult);
    }
    EXPECT_FLOAT_EQ(X(), c.wantX);
    EXPECT_FLOAT_EQ(Y(), c.wantY);
    EXPECT_FLOAT_EQ(VX(), c.wantVX);
    EXPECT_FLOAT_EQ(VY(), c.wantVY);
  }
}

TEST_F(MapHitCommands, CornerHitGoesToTheLargerSpeedTiesLand) {
  Put(2, 4, 1);  // touched only at the box's lower-left corner
  struct Case {
    float vx, vy;
    float wantResult, wantX, wantY;
  } cases[] = {{-1, 3, 8, 48, 50}, {-3, 3, 4, 44, 48.5f}, {-3, 1, 4, 44, 48.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vx << ", " << c.vy);
    Move(48, 40, 44, 50, c.vx, c.vy);
    RunLine({kHitAct, kMapEvent, kResult, 0, 0});
    EXPECT_EQ(Result(), c.wantResult);
    EXPECT_FLOAT_EQ(X(), c.wantX);
    EXPECT_FLOAT_EQ(Y(), c.wantY);
  }
}

TEST_F(MapHitCommands, ResultsWithoutCorrection) {
  struct Case {
    const char* what;
    void (*setUp)();
    Line line;
    int32_t wantAnswer;
    float wantResult;
  } cases[] = {
      {"standing inside a solid cell", [] { Put(1, 1, 1); }, {kHitAct, kMapEvent, kResult, 0, 0}, 1, 0},
      {"range 5..9 ignores the table", [] { Put(1, 1, 7); }, {kHitAct, kMapEvent, kResult, 5, 9}, 1, 0},
      {"chip outside the range", [] { Put(1, 1, 4); }, {kHitAct, kMapEvent, kResult, 5, 9}, 0, 0},
      {"no hit table: chip 0 is solid", [] { Map().hitFlag = 0; }, {kHitAct, kMapEvent, kResult, 0, 0}, 1, 0},
      {"hit table: chip 0 is empty", [] {}, {kHitAct, kMapEvent, kResult, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map().cells.assign(64, 0);
    Map().hitFlag = 1;
    c.setUp();
    Move(20, 20, 20, 20, 1, 1);
    SetVar(kResult, 99);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), c.wantAnswer);
    EXPECT_EQ(Result(), c.wantResult);
    EXPECT_EQ(X(), 20.0f);
    EXPECT_EQ(Y(), 20.0f);
    EXPECT_EQ(VX(), 1.0f);
    EXPECT_EQ(VY(), 1.0f);
  }
}

TEST_F(MapHitCommands, CheckReportsEveryBitAndCorrectsNothing) {
  SolidRow(4);
  Put(5, 3, 1);
  Map().hits[2] = {2, 0, 1, 8.0f};
  Put(3, 3, 2);
  Box(0, 0, 60, 15);
  Move(16, 40, 26, 52, 1, 1);  // cols 1..5, rows 3..4; before: cols 1..4, rows 2..3
  RunLine({kHitChk, kMapEvent, kResult, 0, 0});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(Result(), float(4 | 2 | 16));
  EXPECT_EQ(X(), 26.0f);
  EXPECT_EQ(Y(), 52.0f);
  EXPECT_EQ(VY(), 1.0f);
}

TEST_F(MapHitCommands, EdgeNudgeMovesOffALedgeWithinTheTolerance) {
  Put(3, 4, 1);  // of columns 1..3 under the box only the last is solid
  Box(0, 0, 37, 15);
  struct Case {
    int32_t sides, tolerance;
    float wantX, wantResult, wantVY;
  } cases[] = {
      {4, 6, 10, 0, 5},    // r = (16 + 37 + 1) mod 16 = 6 <= 6: moved left, no landing reported
      {4, 5, 16, 4, 0},    // past the tolerance: a landing like any other
      {1, 6, 16, 4, 0},    // the bottom is not among the sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sides << " " << c.tolerance);
    Move(16, 40, 16, 52, 0, 5);
    RunLine({kHitAct4, kMapEvent, kResult, c.sides, c.tolerance});
    EXPECT_EQ(X(), c.wantX);
    EXPECT_FLOAT_EQ(Y(), 48.5f) << "put onto the cell in every case";
    EXPECT_EQ(Result(), c.wantResult);
    EXPECT_EQ(VY(), c.wantVY);
  }
}

TEST_F(MapHitCommands, SlopedLinesRiseByDyOverDxAndAWidthlessLineIsFlat) {
  struct Case {
    ChipHit hit;
    float want;  // line height at the centre x 40 (8 pixels into column 2)
  } cases[] = {{{2, -1, 2, 12.0f}, 64 + 12 - 4}, {{2, 1, 1, 0.0f}, 64 + 8}, {{2, 5, 0, 6.0f}, 64 + 6}};
  for (const Case& c : cases) {
    Map().hits[2] = c.hit;
    Put(2, 4, 2);
    Move(32, 62, 32, 62);
    RunLine({kHitAct, kMapEvent, kResult, 0, 0});
    EXPECT_FLOAT_EQ(Y() + 15, c.want) << c.hit.dy << "/" << c.hit.dx;
  }
}

TEST_F(MapHitCommands, SingleCellSlopeCommandsUseTheirPoint) {
  Put(2, 4, 3);
  Put(2, 2, 3);
  Box(-6, 0, 10, 15);
  struct Case {
    const char* what;
    Line line;
    float x, y;
    int32_t wantAnswer;
    float wantY;
  } cases[] = {
      // Centre 42, 42 mod 16 = 10: y = 64 - 0.5 * 10 + 2 = 61; bottom to 61 - 0.5.
      {"floor under the centre", {kHitSlp, kMapEvent, 3, 50, 2}, 34, 60, 1, 61 - 15 - 0.5f},
      {"floor, event above", {kHitSlp, kMapEvent, 3, 50, 2}, 34, 40, 0, 40},
      {"floor over another chip", {kHitSlp, kMapEvent, 4, 50, 2}, 34, 60, 0, 60},
      // Head at 40 in row 2, centre 42: y = 32 - 5 = 27; head pushed to 27 + 0.5 only when above.
      {"ceiling above the centre", {kHitSlpUpd, kMapEvent, 3, 50, 0}, 34, 20, 0, 20},
      {"ceiling reached", {kHitSlpUpd, kMapEvent, 3, 50, 0}, 34, 40, 0, 40},
      {"ceiling pushes down", {kHitSlpUpd, kMapEvent, 3, -50, 10}, 34, 36, 1, 32 + 5 + 10 + 0.5f},
      // Rising slope: the right foot corner x + 10 = 44, 44 mod 16 = 12: y = 64 - 6.
      {"leading foot, rising", {kHitAct2Slp, kMapEvent, 3, 50, 0}, 34, 60, 1, 58 - 15 - 0.5f},
      // Falling slope: the left foot corner x - 6 = 38, 38 mod 16 = 6: y = 64 + 3.
      {"leading foot, falling", {kHitAct2Slp, kMapEvent, 3, -50, 0}, 44, 60, 1, 67 - 15 - 0.5f},
      // Ceiling corner with k < 0: the right corner x + 10 = 44 -> 12: y = 32 + 6.
      {"head corner", {kHitAct2Clg, kMapEvent, 3, -50, 0}, 34, 33, 1, 38 + 0.5f},
      {"outside the map", {kHitSlp, kMapEvent, 0, 50, 0}, -40, 60, 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Move(c.x, c.y, c.x, c.y, 1, 1);
    Answer(77);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), c.wantAnswer);
    EXPECT_FLOAT_EQ(Y(), c.wantY);
    EXPECT_EQ(X(), c.x);
    EXPECT_EQ(VX(), 1.0f);
    EXPECT_EQ(VY(), 1.0f);
  }
}

TEST_F(MapHitCommands, EveryCommandRefusesAnEventThatIsNoMapLayer) {
  SolidRow(4);
  for (int32_t cmd : {kHitAct, kHitAct2, kHitAct3, kHitAct4, kHitChk, kHitSlp, kHitSlpUpd, kHitAct2Slp,
                      kHitAct2Clg}) {
    SCOPED_TRACE(cmd);
    QuitFlag = 0;
    Move(20, 40, 20, 52, 0, 5);
    Answer(77);
    SetVar(kResult, 99);
    RunLine({cmd, 7, kResult, 0, 0});
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(host::SjisToUtf8(boxes[0].textSjis).find("マップ描画イベントを指定してください。"), std::string::npos);
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(RetVal(), 77);
    EXPECT_EQ(Result(), 99.0f);
    EXPECT_EQ(Y(), 52.0f);
  }
  QuitFlag = 0;
}
