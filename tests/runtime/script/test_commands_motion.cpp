// Motion commands run through the interpreter: speeds along angles and table directions, the
// movement angle and speed beside them, and direct moves of the position.

#include "commands_scene.h"

namespace {

using namespace cmdtest;

// Runs motion commands on the own event and compares its position, speeds, movement angle and
// speed with worked values. Most tests walk a table of cases: write the start values, run the
// line, compare. The cases of a table share one scene, so the start values are written anew before
// each run. Angles count clockwise from up, a quarter turn being 64 in 256 steps and 1024 in 4096;
// y grows downwards, and literal speeds and distances are in hundredths.
constexpr int32_t kMoveAdd = 28, kMoveAddPar = 29, kSpeedAngle = 48, kAccelAngle = 49, kSpeedDir128 = 56,
                  kAccelDir128 = 57, kSpeedDir64 = 59, kSpeedDir32 = 62, kSpeedDir16 = 65, kAccelDir16 = 66,
                  kMoveToMouse = 84, kMoveByMotion = 85, kMovePolar = 90, kPutNextAngle = 106,
                  kAddMotionVec = 111, kAccelAngleDamp = 113, kSetPos = 134, kSetSpeed = 135,
                  kSpeedAngle4k = 207, kAccelAngle4k = 208, kMoveCarried = 258;
// Variable numbers of the own speeds, used to read them back through Var after set_speed instead
// of from the block.
constexpr int32_t kCXadd = 18, kCYadd = 19;

// The order matters for the brace lists below: {2, 0, 64, 2} is 2 to the right, angle 64, speed 2.
// The angle is in the unit last given to SetAngleSteps.
struct Motion {
  float xadd, yadd;
  int32_t angle;
  float speed;
};

class MotionCommands : public CommandScene {
 protected:
  // Writes the four values without making them agree. Cases rely on that: {9, 9, 0, 1} shows
  // whether a command starts from the two speeds or from the angle and speed.
  static void SetMotion(const Motion& m) {
    ev::SetF32(kOwn, CR::cXadd, m.xadd);
    ev::SetF32(kOwn, CR::cYadd, m.yadd);
    ev::SetI32(kOwn, CR::cMAngle, m.angle);
    ev::SetF32(kOwn, CR::cMSpeed, m.speed);
  }
  // The angle must match exactly, as wrapping and truncation are under test. The 1e-5 on the
  // speeds is tight enough to tell a table entry cut to four digits, 0.3826, from the sine
  // 0.38268.
  static void ExpectMotion(const Motion& want) {
    EXPECT_NEAR(ev::F32(kOwn, CR::cXadd), want.xadd, 1e-5);
    EXPECT_NEAR(ev::F32(kOwn, CR::cYadd), want.yadd, 1e-5);
    EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), want.angle);
    EXPECT_NEAR(ev::F32(kOwn, CR::cMSpeed), want.speed, 1e-4);
  }
  static float X(int32_t e = kOwn) { return ev::F32(e, CR::cXnpos); }
  static float Y(int32_t e = kOwn) { return ev::F32(e, CR::cYnpos); }
};

TEST_F(MotionCommands, SpeedsFromAnglesAndDirections) {
  struct Case {
    const char* what;
    int32_t steps;
    Motion before;
    std::vector<Line> lines;
    Motion want;
  };
  // No case expects angle 7, so a command that leaves the angle unwritten fails.
  const Motion rest{0, 0, 7, 0};
  // Accelerating adds a vector and derives angle and speed from the sum: (0, -1) plus (1, 0) is
  // (1, -1), angle 32, length 1.41421. Damping scales the old speeds first: (4, 2) times 0.5 plus
  // (0, -1) is (2, 0). A stored angle follows the scene's unit, so 1030 of 4096 steps is kept as
  // 1030 / 16 = 64 in 256 steps, while the speeds still come from the finer angle.
  const Case cases[] = {
      {"speed to the right", 256, rest, {{kSpeedAngle, 64, 0, 200}}, {2, 0, 64, 2}},
      {"speed to the right, 4096 steps", 4096, rest, {{kSpeedAngle, 64, 0, 200}}, {2, 0, 1024, 2}},
      {"angle taken modulo a turn", 256, rest, {{kSpeedAngle, 320, 0, 200}}, {2, 0, 64, 2}},
      {"angle and speed from variables", 256, rest, {{kSpeedAngle, 0, I(0), 0, F(0)}}, {0, 1.5f, 128, 1.5f}},
      {"4096-step angle kept in 256 steps", 256, rest, {{kSpeedAngle4k, 1030, 0, 100}}, {0.999958f, 0.0092038f, 64, 1}},
      {"4096-step angle in 4096 steps", 4096, rest, {{kSpeedAngle4k, 2048, 0, 100}}, {0, 1, 2048, 1}},
      {"accelerate from rest", 256, rest, {{kAccelAngle, 0, 0, 100}}, {0, -1, 0, 1}},
      {"accelerate back to rest: half turn", 256, rest, {{kAccelAngle, 0, 0, 100}, {kAccelAngle, 128, 0, 100}},
       {0, 0, 128, 0}},
      {"accelerate sideways", 256, {0, -1, 0, 1}, {{kAccelAngle, 64, 0, 100}}, {1, -1, 32, 1.41421f}},
      {"accelerate in 4096 steps", 4096, rest, {{kAccelAngle4k, 1024, 0, 100}}, {1, 0, 1024, 1}},
      {"damped with factor 0 replaces the speeds", 256, {5, 5, 0, 7}, {{kAccelAngleDamp, 64, 0, 100, 0}},
       {1, 0, 64, 1}},
      {"damped with a factor", 256, {4, 2, 0, 0}, {{kAccelAngleDamp, 0, 0, 100, F(1)}}, {2, 0, 64, 2}},
      {"direction 4 of 16", 256, rest, {{kSpeedDir16, 4, 0, 100}}, {1, 0, 64, 1}},
      {"direction 17 of 16 is direction 1", 256, rest, {{kSpeedDir16, 17, 0, 100}}, {0.3826f, -0.9238f, 16, 1}},
      {"direction 4 of 16, 4096 steps", 4096, rest, {{kSpeedDir16, 4, 0, 100}}, {1, 0, 1024, 1}},
      {"direction 1 of 128: truncated table", 256, rest, {{kSpeedDir128, 1, 0, 100}}, {0.049f, -0.9987f, 2, 1}},
      {"direction 16 of 64", 256, rest, {{kSpeedDir64, 16, 0, 300}}, {3, 0, 64, 3}},
      {"direction 8 of 32, from variables", 256, rest, {{kSpeedDir32, 0, I(1), 0, F(2)}}, {0.5f, 0, 64, 0.5f}},
      {"add direction 4 of 16", 256, {0, -1, 0, 1}, {{kAccelDir16, 4, 0, 100}}, {1, -1, 32, 1.41421f}},
      {"add direction 64 of 128", 256, rest, {{kAccelDir128, 64, 0, 100}}, {0, 1, 128, 1}},
  };
  // The fraction must be dropped: 128.7 acts as angle 128, straight down. Speeds from variables
  // are taken as they are, so 1.5 means 1.5 and not hundredths.
  SetVar(I(0), 128.7f);
  SetVar(F(0), 1.5f);
  SetVar(F(1), 0.5f);
  SetVar(I(1), 8);
  SetVar(F(2), 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAngleSteps(c.steps);
    SetMotion(c.before);
    Script({});
    int32_t n = 0;
    // All lines of a case go in before the one Run, so a second line works on what the first left:
    // 1 up and then 1 down ends at rest.
    for (const Line& l : c.lines) PutLine(n++, l);
    Run();
    ExpectMotion(c.want);
    EXPECT_EQ(ev::F32(kOwn, CR::cZadd), 0);
  }
}

TEST_F(MotionCommands, AddMotionVectorTruncatesTheAngle) {
  struct Case {
    const char* what;
    int32_t steps;
    Motion before;
    Line line;
    int32_t angle;
    float speed;
  };
  // Each vector is added to speed 1 at angle 0, and the 9s play no part. In the wrapping case 0.5
  // to the left gives -18.89 steps, which is cut to -18 before wrapping to 256 - 18 = 238;
  // wrapping first would give 237.
  const Case cases[] = {
      {"a quarter turn added to up", 256, {9, 9, 0, 1}, {kAddMotionVec, 64, 0, 100}, 32, 1.41421f},
      {"4096 steps", 4096, {9, 9, 0, 1}, {kAddMotionVec, 1024, 0, 100}, 512, 1.41421f},
      // The vector of 0.5 at 64 plus 1 at 0 lies at 26.56 degrees: 18.89 steps, truncated.
      {"not rounded", 256, {9, 9, 0, 1}, {kAddMotionVec, 64, 0, 50}, 18, 1.11803f},
      {"left of up wraps", 256, {9, 9, 0, 1}, {kAddMotionVec, 192, 0, 50}, 238, 1.11803f},
      {"opposite vectors cancel: half turn", 256, {9, 9, 0, 1}, {kAddMotionVec, 128, 0, 100}, 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAngleSteps(c.steps);
    SetMotion(c.before);
    RunLine(c.line);
    // The speeds are left for move_by_motion.
    ExpectMotion({9, 9, c.angle, c.speed});
  }
}

TEST_F(MotionCommands, MoveByMotionAppliesAngleAndSpeed) {
  // The angle is one turn too large: it must be stored back as 64, and the speeds worked out from
  // it before the position moves from 60 to 62.
  SetMotion({0, 0, 256 + 64, 2});
  RunLine({kMoveByMotion});
  ExpectMotion({2, 0, 64, 2});
  EXPECT_EQ(X(), 62);
  EXPECT_EQ(Y(), 30);
  SetAngleSteps(4096);
  // The position is not reset, but the first move was level, so y still starts at 30.
  SetMotion({0, 0, 4096 + 2048, 1});
  RunLine({kMoveByMotion});
  ExpectMotion({0, 1, 2048, 1});
  EXPECT_EQ(Y(), 31);
}

TEST_F(MotionCommands, PositionCommands) {
  struct Case {
    const char* what;
    int32_t steps;
    Line line;
    float x, y, z;  // expected position after the line, starting at (60, 30, 0)
  };
  // A variable argument of 0 selects the literal, in hundredths: 1050 is 10.5. Otherwise the
  // variable is used as it stands.
  const Case cases[] = {
      {"move_add", 256, {kMoveAdd}, 61.5f, 28, 4},
      {"move_add_par without parent", 256, {kMoveAddPar}, 61.5f, 28, 4},
      {"move_polar right", 256, {kMovePolar, 64, 0, 250}, 62.5f, 30, 0},
      {"move_polar keeps 256 steps in 4096", 4096, {kMovePolar, 64, 0, 250}, 62.5f, 30, 0},
      {"move_polar up from variables", 256, {kMovePolar, 0, I(0), 0, F(0)}, 60, 27.5f, 0},
      {"set_pos literals", 256, {kSetPos, 0, 0, 1050, -300}, 10.5f, -3, 0},
      {"set_pos variables first", 256, {kSetPos, F(0), F(1), 1050, -300}, 2.5f, -4, 0},
  };
  // A full turn, which must act as straight up: 30 - 2.5 = 27.5.
  SetVar(I(0), 256);
  SetVar(F(0), 2.5f);
  SetVar(F(1), -4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAngleSteps(c.steps);
    ev::SetF32(kOwn, CR::cXnpos, 60);
    ev::SetF32(kOwn, CR::cYnpos, 30);
    ev::SetF32(kOwn, CR::cZnpos, 0);
    // Speeds are set for every case, so move_polar or set_pos would be caught adding them as well.
    ev::SetF32(kOwn, CR::cXadd, 1.5f);
    ev::SetF32(kOwn, CR::cYadd, -2);
    ev::SetF32(kOwn, CR::cZadd, 4);
    RunLine(c.line);
    EXPECT_EQ(X(), c.x);
    EXPECT_EQ(Y(), c.y);
    EXPECT_EQ(ev::F32(kOwn, CR::cZnpos), c.z);
  }
  // x takes the literal 125 as 1.25, while y takes F(1), still -4 from above.
  RunLine({kSetSpeed, 0, F(1), 125, 0});
  EXPECT_EQ(Var(kCXadd), 1.25f);
  EXPECT_EQ(Var(kCYadd), -4);
}

TEST_F(MotionCommands, MoveAddParAddsParentSpeeds) {
  ev::SetF32(kOwn, CR::cXadd, 1);
  ev::SetF32(7, CR::cXadd, 10);
  ev::SetF32(7, CR::cYadd, 20);
  ev::SetF32(7, CR::cZadd, 30);
  ev::SetStatus(7, ev::kDead);  // whatever the parent's status
  // The parent is kept as an offset from the own ID, so 1 means event 7. Own and parent speeds are
  // both added: x is 60 + 1 + 10 = 71.
  ev::SetI32(kOwn, CR::cParent, 1);
  RunLine({kMoveAddPar});
  EXPECT_EQ(X(), 71);
  EXPECT_EQ(Y(), 50);
  EXPECT_EQ(ev::F32(kOwn, CR::cZnpos), 30);
  // A parent offset leading outside the scene adds the own speeds only.
  for (int32_t parent : {100000, -7, INT32_MAX}) {
    // INT32_MAX plus the own ID does not fit in 32 bits, so the range check has to hold for an
    // overflowing sum too.
    ev::SetI32(kOwn, CR::cParent, parent);
    RunLine({kMoveAddPar});
    EXPECT_EQ(X(), 72) << parent;
    // Undoes the step of 1, so that each offset expects 72 again.
    ev::SetF32(kOwn, CR::cXnpos, 71);
  }
}

TEST_F(MotionCommands, PutNextAnglePlacesFollowingRecord) {
  SetVar(I(0), 60);
  SetVar(I(1), 4.9f);
  // The two variables are added, the second cut to 4: 60 + 4 = 64, to the right. At distance 10
  // the next event lands at 60 + 10 = 70.
  RunLine({kPutNextAngle, I(0), I(1), 1000});
  EXPECT_FLOAT_EQ(X(kOwn + 1), 70);
  EXPECT_NEAR(Y(kOwn + 1), 30, 1e-6);
  EXPECT_EQ(Var(I(0), kOwn + 1), 64);   // the angle goes to the next event
  EXPECT_EQ(Var(I(0)), 60);
  // Distance from a variable, angle wrapped to the current unit.
  SetAngleSteps(4096);
  SetVar(I(0), 4096 + 2048);
  SetVar(I(1), 0);
  SetVar(F(0), 3);
  RunLine({kPutNextAngle, I(0), I(1), 0, F(0)});
  EXPECT_FLOAT_EQ(Y(kOwn + 1), 33);
  EXPECT_EQ(Var(I(0), kOwn + 1), 2048);
  // The last event places the scratch record; the scratch record itself has no next record.
  ScriptCommandTable[kPutNextAngle](EventArray, VariableGetterTable, VariableSetterTable, kEvents - 1, 0, 0, 500,
                                    0);
  // Event e stands at y = 5 * e, and angle 0 with distance 5 goes up by 5.
  EXPECT_FLOAT_EQ(Y(kEvents), 5 * (kEvents - 1) - 5);
  ScriptCommandTable[kPutNextAngle](EventArray, VariableGetterTable, VariableSetterTable, kEvents, 0, 0, 500, 0);
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(MotionCommands, MoveToMouseAndCarried) {
  GameMouseX = 123;
  GameMouseY = -4;
  RunLine({kMoveToMouse});
  EXPECT_EQ(X(), 123);
  EXPECT_EQ(Y(), -4);

  ev::SetF32(7, CR::cXlsadd, 1.5f);
  ev::SetF32(7, CR::cYlsadd, -2);
  SetVar(I(0), 7);
  struct Case {
    Line line;
    float dx, dy;
  };
  // The last argument picks the axes: 0 both, 1 only x, 2 only y, other values neither. An ID
  // outside the scene moves nothing.
  const Case cases[] = {
      {{kMoveCarried, 7, 0, 0}, 1.5f, -2}, {{kMoveCarried, 0, I(0), 1}, 1.5f, 0},
      {{kMoveCarried, 7, 0, 2}, 0, -2},    {{kMoveCarried, 7, 0, 3}, 0, 0},
      {{kMoveCarried, 7, 0, -1}, 0, 0},    {{kMoveCarried, 9999, 0, 0}, 0, 0},
      {{kMoveCarried, -3, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.a1 * 10 + c.line.a3);
    ev::SetF32(kOwn, CR::cXnpos, 10);
    ev::SetF32(kOwn, CR::cYnpos, 10);
    RunLine(c.line);
    EXPECT_EQ(X(), 10 + c.dx);
    EXPECT_EQ(Y(), 10 + c.dy);
  }
}

}  // namespace
