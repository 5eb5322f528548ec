// Math function and geometry commands, run through the interpreter.
#include <cmath>
#include <limits>
#include <numbers>

#include "tests/runtime/script/commands_scene.h"

namespace cmdtest {
namespace {

// The command number is the first field of each Line passed to RunLine; the fields after it are
// variable slots or literal integers, and their meaning depends on the command.
constexpr int32_t kGetDist = 71, kTurnAccel = 125, kAbs = 141, kSin256 = 194, kCos256 = 195;
constexpr int32_t kSin4096 = 204, kCos4096 = 205, kLineDist = 223, kMoveAngle = 224;
constexpr int32_t kSin = 269, kCos = 270, kTan = 271, kAsin = 272, kAcos = 273, kAtan = 274;
constexpr int32_t kAtan2 = 275, kDeg2Rad = 276, kRad2Deg = 277, kHypot = 278, kSqrt = 279;
constexpr int32_t kPow = 280, kExp = 281, kLog = 282, kLog10 = 283, kCeil = 284, kFloor = 285;
constexpr int32_t kMax = 286, kMin = 287, kSign = 288, kCeilStep = 292, kFloorStep = 293;

// NaN compares unequal even to itself, so wherever a result or input may be NaN the tests use
// std::isnan instead of an equality check.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using MathCmd = CommandScene;

// One-argument functions: the argument is a variable or a literal in hundredths formed in
// 32-bit floats.
TEST_F(MathCmd, FunctionsOfOneArgument) {
  // fromVar decides which source the command reads: slot F(1) holding x, or slot 0, which makes it
  // take the literal in hundredths (1600 is 16, so the square root gives 4).
  struct Case {
    int32_t cmd;
    float x;         // f1, when fromVar
    bool fromVar;
    int32_t literal;
    float expect;
  };
  // Formed with the same float multiplication as the command's argument, so the expected sine
  // starts from the same rounded input; 1.57f could differ in the last bit.
  const float lit157 = 157.0f * 0.01f;
  const Case cases[] = {
      {kSin, 0, false, 157, static_cast<float>(std::sin(static_cast<double>(lit157)))},
      {kCos, 0, false, 0, 1.0f},
      {kTan, 0.5f, true, 0, static_cast<float>(std::tan(0.5))},
      {kAsin, 1.0f, true, 0, static_cast<float>(std::numbers::pi / 2)},
      {kAcos, -1.0f, true, 0, static_cast<float>(std::numbers::pi)},
      {kAtan, 1.0f, true, 0, static_cast<float>(std::numbers::pi / 4)},
      {kDeg2Rad, 0, false, 18000, static_cast<float>(std::numbers::pi)},
      {kRad2Deg, static_cast<float>(std::numbers::pi), true, 0, 180.0f},
      {kSqrt, 0, false, 1600, 4.0f},
      {kExp, 0, false, 0, 1.0f},
      {kLog, 1.0f, true, 0, 0.0f},
      {kLog10, 0, false, 100000, 3.0f},
      {kCeil, 0, false, -150, -1.0f},
      {kCeil, 0, false, 101, 2.0f},
      {kFloor, 0, false, -150, -2.0f},
      {kSign, 0, false, -1, -1.0f},
      {kSign, 0, false, 0, 0.0f},
      {kSign, 3.0f, true, 0, 1.0f},
      {kSign, kNaN, true, 0, 1.0f},
      {kLog, 0.0f, true, 0, -kInf},
      {kExp, 1000.0f, true, 0, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " x " << c.x << " lit " << c.literal);
    // Set for literal rows too; those pass slot 0, so x goes unread there.
    SetVar(F(1), c.x);
    RunLine({c.cmd, F(0), c.fromVar ? F(1) : 0, c.literal, 0});
    EXPECT_FLOAT_EQ(Var(F(0)), c.expect);
  }
  // Checks the sine against a fixed number as well, because the table's expectation comes from
  // std::sin itself. The tolerance is under two float steps just below 1.
  RunLine({kSin, F(0), 0, 157});
  EXPECT_NEAR(Var(F(0)), 0.99999968f, 1e-7f);
}

TEST_F(MathCmd, OutsideTheDomainGivesNaNWithoutError) {
  // In hundredths these are the square root of -1, arcsine of 2, arccosine of -3 and logarithm of
  // -1. Each line overwrites F(0), so the sign check after the loop reads the NaN of the last one.
  for (const Line& l : {Line{kSqrt, F(0), 0, -100}, Line{kAsin, F(0), 0, 200}, Line{kAcos, F(0), 0, -300},
                        Line{kLog, F(0), 0, -100}}) {
    SCOPED_TRACE(l.cmd);
    RunLine(l);
    EXPECT_TRUE(std::isnan(Var(F(0))));
  }
  // QuitFlag still being 0 shows that none of the four lines stopped the game.
  EXPECT_EQ(QuitFlag, 0);
  // sign of the NaN left by sqrt(-1) is 1.
  RunLine({kSign, F(1), F(0)});
  EXPECT_EQ(Var(F(1)), 1.0f);
}

TEST_F(MathCmd, FunctionsOfTwoVariables) {
  // p and q are loaded into F(1) and F(2) before each line; commands of one operand leave q
  // unread.
  struct Case {
    Line line;
    float p, q;  // f1, f2
    float expect;
  };
  const float pi = static_cast<float>(std::numbers::pi);
  // The arctangent takes x from the first slot and y from the second, the reverse of std::atan2.
  // The literal exponent is in hundredths: 300 is 3, so 2 gives 8, while 0.5 in F(2) turns 9 into
  // 3 and not 729.
  const Case cases[] = {
      {{kAbs, F(0), F(1)}, -2.5f, 0, 2.5f},
      {{kAtan2, F(0), F(1), F(2)}, 0, 1, pi / 2},   // x = 0, y = 1
      {{kAtan2, F(0), F(1), F(2)}, -1, 0, pi},      // x = -1, y = 0
      {{kHypot, F(0), F(1), F(2)}, 3, 4, 5},
      {{kHypot, F(0), F(1), F(2)}, 3e38f, 2e38f, kInf},  // 3.6e38 is past float, not a NaN
      {{kHypot, F(0), F(1), F(2)}, 3e20f, 4e20f, 5e20f},  // no overflow in the squares
      {{kPow, F(0), F(1), 0, 300}, 2, 0, 8},
      {{kPow, F(0), F(1), F(2), 300}, 9, 0.5f, 3},   // the exponent variable wins
      {{kMax, F(0), F(1), F(2)}, 2, 7, 7},
      {{kMax, F(0), F(1), F(2)}, 7, 2, 7},
      {{kMin, F(0), F(1), F(2)}, 2, 7, 2},
      {{kMin, F(0), F(1), F(2)}, 7, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.line.cmd << " p " << c.p << " q " << c.q);
    SetVar(F(1), c.p);
    SetVar(F(2), c.q);
    RunLine(c.line);
    EXPECT_FLOAT_EQ(Var(F(0)), c.expect);
  }
  // Equal values: max and min both give q (which -0 and +0 show).
  SetVar(F(1), 0.0f);
  // Negative zero goes into q, so a result with its sign bit set can only have come from q. An
  // equality check could not tell, since -0 equals +0.
  SetVar(F(2), -0.0f);
  RunLine({kMax, F(0), F(1), F(2)});
  EXPECT_TRUE(std::signbit(Var(F(0))));
  RunLine({kMin, F(0), F(1), F(2)});
  EXPECT_TRUE(std::signbit(Var(F(0))));
}

TEST_F(MathCmd, RoundingToSteps) {
  // a is loaded into F(0), and a nonzero stepVar makes the command read the step from that slot
  // instead of the literal.
  struct Case {
    int32_t cmd;
    float a;
    int32_t stepVar;  // 0 = literal step
    float stepInVar;
    int32_t step;
    float expect;
  };
  // The quotient is truncated toward zero, and the ceiling form then adds one: 8 / 4 = 2 gives 3 *
  // 4 = 12, so an exact multiple still moves up. -5 / 4 truncates to -1, giving 0 for the ceiling
  // and -4 for the floor. A step variable of 0.5 truncates to 0 and gives 0, although the literal
  // is 4.
  const Case cases[] = {
      {kCeilStep, 8, 0, 0, 4, 12},
      {kCeilStep, 7.5f, 0, 0, 4, 8},
      {kCeilStep, -5, 0, 0, 4, 0},
      {kFloorStep, -5, 0, 0, 4, -4},
      {kFloorStep, 7.5f, 0, 0, 4, 4},
      {kFloorStep, 7.5f, F(1), 3.9f, 100, 6},  // the step variable truncates to 3
      {kCeilStep, 9, 0, 0, 0, 0},              // step 0 gives 0
      {kFloorStep, 9, F(1), 0.5f, 4, 0},
      {kCeilStep, kNaN, 0, 0, 4, -8589934588.0f},  // INT_MIN quotient, in 64 bits: 4 * (INT_MIN + 1)
      {kCeilStep, 3e15f, 0, 0, 1, -2147483647.0f},  // the quotient is past int32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " a " << c.a << " step " << c.step);
    SetVar(F(0), c.a);
    SetVar(F(1), c.stepInVar);
    RunLine({c.cmd, F(0), c.stepVar, c.step, F(2)});
    EXPECT_FLOAT_EQ(Var(F(2)), c.expect);
    if (!std::isnan(c.a)) {
      EXPECT_EQ(Var(F(0)), c.a);  // a1 is left when a4 names a destination
    }
  }
  SetVar(F(0), 8);
  RunLine({kCeilStep, F(0), 0, 4, 0});
  // With 0 as the destination slot the result replaces the input in F(0).
  EXPECT_EQ(Var(F(0)), 12.0f);
  // A product past int32 is written whole, not wrapped.
  SetVar(F(0), 1e15f);
  RunLine({kFloorStep, F(0), 0, 1000000, 0});
  // 1e15 / 1000000 is 1e9, which fits in int32, but multiplying back does not. The tolerance
  // allows for floats near 1e15 lying about 6.7e7 apart.
  EXPECT_NEAR(Var(F(0)), 1e15, 1e9);
}

TEST_F(MathCmd, SineTableLookupsUseFixedUnits) {
  // If the lookups followed this unit, index 64 of the 256-step sine would be far from a quarter
  // turn and the first row would fail.
  SetAngleSteps(4096);  // the lookups ignore the game's unit
  struct Case {
    int32_t cmd;
    int32_t index;
    float expect;
  };
  // Masking wraps the index both ways: 64 + 768 AND 255 is 64, and -64 AND 255 is 192, three
  // quarters of a turn. INT32_MIN AND 4095 is 0, hence a cosine of 1.
  const Case cases[] = {
      {kSin256, 64, 1.0f},
      {kSin256, 64 + 256 * 3, 1.0f},
      {kSin256, -64, -1.0f},
      {kCos256, 320, 0.0f},  // 320 AND 255 = 64: entry 128, exactly 0
      {kCos256, 0, 1.0f},
      {kSin256, 32, static_cast<float>(std::sin(std::numbers::pi / 4))},
      {kSin4096, 1024, 1.0f},
      {kSin4096, 2048, 0.0f},
      {kCos4096, 2048, -1.0f},
      {kCos4096, INT32_MIN, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " index " << c.index);
    // No row expects 99, so a command that wrote nothing could not pass on the previous row's
    // result.
    SetVar(F(0), 99);
    RunLine({c.cmd, F(0), 0, c.index});
    EXPECT_EQ(Var(F(0)), c.expect);
  }
  // The index from a variable, truncated; NaN truncates to INT_MIN (AND 255 = 0).
  SetVar(F(1), 64.9f);
  RunLine({kSin256, F(0), F(1), 0});
  // Rounding 64.9 to 65 would give a sine slightly below 1 and fail this exact comparison.
  EXPECT_EQ(Var(F(0)), 1.0f);
  SetVar(F(1), kNaN);
  RunLine({kSin256, F(0), F(1), 0});
  EXPECT_EQ(Var(F(0)), 0.0f);
}

TEST_F(MathCmd, DistanceBetweenCentres) {
  // A centre is the position plus the centre offset, so both parts must be set for each event.
  auto place = [](int32_t e, float x, float y, int32_t cx, int32_t cy) {
    ev::SetF32(e, CR::cXnpos, x);
    ev::SetF32(e, CR::cYnpos, y);
    ev::SetI32(e, CR::cCentX, cx);
    ev::SetI32(e, CR::cCentY, cy);
  };
  // The own centre is (14, 24). Event 0 has (41, 60), which is 27 and 36 away, a distance of 45;
  // event 8 has (14, 24), the same point.
  place(kOwn, 10, 20, 4, 4);
  place(0, 40, 60, 1, 0);
  place(8, 13, 24, 1, 0);
  struct Case {
    int32_t id, idVar;
    float varValue;
    float expect;
  };
  // A nonzero idVar overrides id: 8.7 truncates to event 8, and 0.0 selects event 0 although the
  // literal says 3.
  const Case cases[] = {
      {0, 0, 0, std::hypot(27.0f, 36.0f)},  // 0 is event 0, not the own event
      {8, 0, 0, 0.0f},
      {0, F(1), 8.7f, 0.0f},
      {3, F(1), 0.0f, std::hypot(27.0f, 36.0f)},
  };
  for (const Case& c : cases) {
    SetVar(F(1), c.varValue);
    RunLine({kGetDist, F(0), c.id, c.idVar});
    EXPECT_FLOAT_EQ(Var(F(0)), c.expect);
  }
  // No distance is negative, so -1 surviving shows that event number 500 wrote no result.
  SetVar(F(0), -1);
  RunLine({kGetDist, F(0), 500, 0});
  EXPECT_EQ(Var(F(0)), -1.0f);
}

TEST_F(MathCmd, SignedDistanceFromALine) {
  struct Case {
    float px, py, x1, y1, x2, y2;
    float expect;
  };
  // The values follow ((px - x1) * dy - (py - y1) * dx) / length, with dx and dy running from the
  // first point to the second. For (0, 5) and a line along +x this is -5 * 10 / 10 = -5, so
  // swapping the end points flips the sign.
  const Case cases[] = {
      {0, 5, 0, 0, 10, 0, -5},
      {0, -5, 0, 0, 10, 0, 5},
      {3, 7, 0, 0, 0, 10, 3},
      {2, 2, 0, 0, 4, 4, 0},
      {7, 9, 4, 5, 4, 5, kNaN},  // a line of length 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    SetVar(F(1), c.px);
    SetVar(F(2), c.py);
    SetVar(F(4), c.x1);
    SetVar(F(5), c.y1);
    SetVar(F(6), c.x2);
    SetVar(F(7), c.y2);
    // The last field names the first of four consecutive slots, x1, y1, x2, y2, here F(4) to F(7).
    RunLine({kLineDist, F(0), F(1), F(2), F(4)});
    if (std::isnan(c.expect))
      EXPECT_TRUE(std::isnan(Var(F(0))));
    else
      EXPECT_FLOAT_EQ(Var(F(0)), c.expect);
  }
  // Slot 0 stands for 0: the point (0, 0) against the zero line.
  RunLine({kLineDist, F(0), 0, 0, 0});
  EXPECT_TRUE(std::isnan(Var(F(0))));
  // Four slots that would run past slot 679 are refused.
  SetVar(F(0), -1);
  RunLine({kLineDist, F(0), F(1), F(2), 677});
  EXPECT_EQ(Var(F(0)), -1.0f);
}

TEST_F(MathCmd, MoveAngleUses4096StepsAndRoundsEachProduct) {
  // Under 256 steps an angle of 1024 would be four whole turns and move like angle 0, so the first
  // row catches a mix-up of units.
  SetAngleSteps(256);  // the command keeps its own unit
  struct Case {
    int32_t angle;
    int32_t distance;  // hundredths
    float dx, dy;
  };
  // Angle 0 points up, toward smaller y, and angles grow toward +x: dx is distance * sin and dy is
  // -distance * cos. Both 3072 + 4096 and -1024 come to three quarters of a turn.
  const Case cases[] = {
      {1024, 200, 2, 0},
      {0, 250, 0, -2.5f},
      {2048, 100, 0, 1},
      {3072 + 4096, 100, -1, 0},
      {-1024, 100, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    // The command adds to the position, so every row starts again from (10, 20).
    ev::SetF32(kOwn, CR::cXnpos, 10.0f);
    ev::SetF32(kOwn, CR::cYnpos, 20.0f);
    RunLine({kMoveAngle, c.angle, 0, c.distance, 0});
    EXPECT_EQ(Var(kXnpos), 10.0f + c.dx);
    EXPECT_EQ(Var(kYnpos), 20.0f + c.dy);
  }
  // Angle and distance from variables.
  ev::SetF32(kOwn, CR::cXnpos, 0.0f);
  ev::SetF32(kOwn, CR::cYnpos, 0.0f);
  SetVar(F(1), 512.0f);
  SetVar(F(2), 10.0f);
  // A distance from a variable is in whole units, not hundredths: F(2) = 10 moves by 10. Angle 512
  // is an eighth of a turn.
  RunLine({kMoveAngle, 0, F(1), 0, F(2)});
  EXPECT_FLOAT_EQ(Var(kXnpos), static_cast<float>(10.0 * std::sin(std::numbers::pi / 4)));
  EXPECT_FLOAT_EQ(Var(kYnpos), -static_cast<float>(10.0 * std::cos(std::numbers::pi / 4)));
}

TEST_F(MathCmd, TurnAccelWrapsInTheGameUnit) {
  struct Case {
    int32_t steps;
    int32_t angle;
    int32_t change;
    float speed, dv;
    int32_t expectAngle;
  };
  // The sum is wrapped into 0..steps-1: 250 + 10 = 260 becomes 4, and 3 - 5 = -2 becomes 254.
  // INT32_MAX + 1 is 2^31, a multiple of 4096, hence 0.
  const Case cases[] = {
      {256, 250, 10, 1.0f, 0.5f, 4},
      {256, 3, -5, 1.0f, -0.5f, 254},
      {4096, 4090, 10, 0.0f, 1.0f, 4},
      {4096, INT32_MAX, 1, 0.0f, 1.0f, 0},  // wraps without overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << " " << c.angle << " " << c.change);
    SetAngleSteps(c.steps);
    ev::SetI32(kOwn, CR::cMAngle, c.angle);
    ev::SetF32(kOwn, CR::cMSpeed, c.speed);
    // The speed change is passed in hundredths; the dv values used here convert exactly.
    RunLine({kTurnAccel, c.change, 0, static_cast<int32_t>(c.dv * 100), 0});
    EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), c.expectAngle);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cMSpeed), c.speed + c.dv);
  }
  // Change and speed from variables; the change truncates.
  SetAngleSteps(256);
  ev::SetI32(kOwn, CR::cMAngle, 0);
  ev::SetF32(kOwn, CR::cMSpeed, 0);
  SetVar(F(1), -1.9f);
  SetVar(F(2), 0.25f);
  // Both literals are overridden by their slots. -1.9 truncates to -1, so the angle goes from 0 to
  // 255, where rounding would give 254; the speed gains 0.25 and not 3.
  RunLine({kTurnAccel, 50, F(1), 300, F(2)});
  EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), 255);
  EXPECT_EQ(ev::F32(kOwn, CR::cMSpeed), 0.25f);
}

}  // namespace
}  // namespace cmdtest
