// Path interpreter: speeds, arrivals, point actions, rotation and the spline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "formats/blocks.h"
#include "runtime/core/path.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"

namespace {

struct Pt {
  int16_t action, value, dx, dy;
};

constexpr int kPathId = 1;
constexpr int kMover = 2;

namespace PDB = formats::ParticleDataBlock;
int32_t Slot(int n) { return int32_t(PDB::SlotOffset(uint32_t(n))); }

// A scene of n events: event 1 is the path, event 2 an active character on it.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override { ev::Allocate(8); }
  void TearDown() override {
    ev::Free();
    PathParticleStep = &StepParticleEmitter;
  }

  void SetPath(std::vector<Pt> pts, float initial, float add = 0, float dec = 0, int loop = 0) {
    ev::SetKind(kPathId, ev::kPath);
    ev::SetStatus(kPathId, ev::kData);
    namespace P = formats::PathDataBlock;
    formats::EventDataBlock b;
    b.Set(P::InitialSpeed, initial);
    b.Set(P::AddSpeed, add);
    b.Set(P::DecSpeed, dec);
    b.Set(P::Loop, loop);
    for (size_t k = 0; k < pts.size(); ++k)
      P::SetPoint(b, int(k), {int16_t(pts[k].action), int16_t(pts[k].value), int16_t(pts[k].dx), int16_t(pts[k].dy)});
    std::memcpy(ev::Block(kPathId), b.bytes, kEventBlockSize);
  }
  // Puts a character at its start with the path state a motion reset gives.
  void Start(int id, int x, int y) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::cInitX, x);
    ev::SetI32(id, CR::cInitY, y);
    ev::SetF32(id, CR::cXnpos, float(x));
    ev::SetF32(id, CR::cYnpos, float(y));
    ev::SetF32(id, CR::cXpos, float(x));
    ev::SetF32(id, CR::cYpos, float(y));
    ev::SetI32(id, CR::cPthEvt, kPathId);
    ev::SetI16(id, CR::cPtNPoi, 0);
    ev::SetI16(id, CR::cPtWait, 0);
    ev::SetI16(id, CR::PathOriginX, 0);
    ev::SetI16(id, CR::PathOriginY, 0);
    const uint8_t* p = ev::Block(kPathId);
    ev::SetF32(id, CR::cPtNSpd,
              ev::LoadI16(p, int32_t(formats::PathDataBlock::kPointsOffset)) == kPathSpline
                  ? 0.0f
                  : ev::LoadF32(p, formats::PathDataBlock::InitialSpeed));
  }
  // One frame: the path step, then the event pass's movement bookkeeping.
  void Frame(int id = kMover, double angle = 0.0, double sx = 1.0, double sy = 1.0) {
    MovePath(id, angle, sx, sy);
    ev::SetF32(id, CR::cXlsadd, X(id) - ev::F32(id, CR::cXpos));
    ev::SetF32(id, CR::cYlsadd, Y(id) - ev::F32(id, CR::cYpos));
    ev::SetF32(id, CR::cXpos, X(id));
    ev::SetF32(id, CR::cYpos, Y(id));
  }
  static float X(int id = kMover) { return ev::F32(id, CR::cXnpos); }
  static float Y(int id = kMover) { return ev::F32(id, CR::cYnpos); }
  static float Speed(int id = kMover) { return ev::F32(id, CR::cPtNSpd); }
  static int Point(int id = kMover) { return ev::I16(id, CR::cPtNPoi); }
  static int Wait(int id = kMover) { return ev::I16(id, CR::cPtWait); }
};

TEST_F(PathTest, MovePointsAtInitialSpeedAndSnapOnArrival) {
  SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, 10, 0}, {kPathMove, 0, 10, 10}}, 2.0f);
  Start(kMover, 100, 100);
  const float xs[] = {102, 104, 106, 108};
  for (float x : xs) {
    Frame();
    EXPECT_FLOAT_EQ(X(), x);
    EXPECT_FLOAT_EQ(Y(), 100);
  }
  // Arrives at (110, 100) and heads for the next point in the same call.
  Frame();
  EXPECT_EQ(Point(), 1);
  EXPECT_FLOAT_EQ(X(), 110);
  EXPECT_FLOAT_EQ(Y(), 102);
  EXPECT_FLOAT_EQ(Speed(), 2.0f);
}

TEST_F(PathTest, NonLoopingPathStaysAtItsLastPoint) {
  SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, 3, 4}}, 5.0f);
  Start(kMover, 0, 0);
  for (int i = 0; i < 4; ++i) {
    Frame();
    EXPECT_FLOAT_EQ(X(), 3);
    EXPECT_FLOAT_EQ(Y(), 4);
    EXPECT_EQ(Point(), 1);
  }
}

TEST_F(PathTest, LoopingPathGoesBackToPointZero) {
  SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, 8, 0}}, 4.0f, 0, 0, 1);
  Start(kMover, 0, 0);
  Frame();
  Frame();  // reaches point 1 and heads back towards point 0
  EXPECT_EQ(Point(), 1);
  EXPECT_FLOAT_EQ(X(), 4);
  Frame();  // reaches point 0 and heads for point 1 again
  EXPECT_EQ(Point(), 0);
  EXPECT_FLOAT_EQ(X(), 4);
}

TEST_F(PathTest, SpeedActionsChangeTheSpeedWhileMovingAway) {
  struct Case {
    const char* name;
    Pt first;
    float initial, add, dec;
    std::vector<float> speeds;
  };
  const Case cases[] = {
      {"ADD 500 by 0.5", {kPathAdd, 500, 0, 0}, 1.0f, 0.5f, 0, {1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5, 5}},
      {"DEC 100 by 0.5", {kPathDec, 100, 0, 0}, 3.0f, 0, 0.5f, {2.5f, 2, 1.5f, 1, 1, 1}},
      {"SPEED 250", {kPathSpeed, 250, 0, 0}, 1.0f, 0, 0, {2.5f, 2.5f}},
      {"MOVE from rest", {kPathMove, 0, 0, 0}, 1.5f, 0, 0, {1.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPath({c.first, {kPathMove, 0, 1000, 0}}, c.initial, c.add, c.dec);
    Start(kMover, 0, 0);
    if (c.first.action == kPathMove) ev::SetF32(kMover, CR::cPtNSpd, 0.0f);
    float x = 0;
    for (float s : c.speeds) {
      Frame();
      x += s;
      EXPECT_FLOAT_EQ(Speed(), s);
      EXPECT_NEAR(X(), x, 1e-4);
    }
  }
}

TEST_F(PathTest, WaitHoldsTheEventForValueMinusOneFrames) {
  SetPath({{kPathMove, 0, 0, 0}, {kPathWait, 3, 4, 0}, {kPathMove, 0, 100, 0}}, 2.0f);
  Start(kMover, 0, 0);
  Frame();
  Frame();  // frame k: reaches the WAIT point
  EXPECT_EQ(Point(), 1);
  EXPECT_FLOAT_EQ(X(), 4);
  Frame();  // k + 1
  EXPECT_FLOAT_EQ(X(), 4);
  Frame();  // k + 2
  EXPECT_FLOAT_EQ(X(), 4);
  Frame();  // k + 3 moves again
  EXPECT_FLOAT_EQ(X(), 6);
}

TEST_F(PathTest, AtMostTenArrivalsPerCall) {
  std::vector<Pt> pts(11, Pt{kPathMove, 0, 0, 0});
  pts.push_back({kPathMove, 0, 50, 0});
  SetPath(pts, 1.0f);
  Start(kMover, 0, 0);
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(Point(), 10);
  EXPECT_EQ(Wait(), 1);
  EXPECT_FLOAT_EQ(X(), 0);
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(Point(), 10);
  EXPECT_EQ(Wait(), 0);
  EXPECT_FLOAT_EQ(X(), 1);
}

TEST_F(PathTest, RotationAndScaleApplyToTheOffsets) {
  struct Case {
    double angle, sx, sy;
    int16_t dx, dy;
    float x, y;
  };
  const Case cases[] = {
      {std::numbers::pi / 2, 1, 1, 10, 0, 50, 60},  // a quarter turn: (10, 0) lies below the start
      {0, 2, 3, 10, 5, 70, 65},
      {std::numbers::pi, 1, 1, 10, 5, 40, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, c.dx, c.dy}}, 500.0f);
    Start(kMover, 50, 50);
    MovePath(kMover, c.angle, c.sx, c.sy);
    EXPECT_NEAR(X(), c.x, 1e-4);
    EXPECT_NEAR(Y(), c.y, 1e-4);
  }
}

// Catmull-Rom point between b and c, in double for comparison.
void CatmullRom(const double a[2], const double b[2], const double c[2], const double d[2], double t, double out[2]) {
  for (int i = 0; i < 2; ++i) {
    const double m1 = (c[i] - a[i]) * 0.5, m2 = (d[i] - b[i]) * 0.5;
    out[i] = (2 * b[i] - 2 * c[i] + m1 + m2) * t * t * t + (3 * c[i] - 3 * b[i] - 2 * m1 - m2) * t * t + m1 * t + b[i];
  }
}

TEST_F(PathTest, LoopingSplineTakesValuePlusOneCallsPerSegment) {
  SetPath({{kPathSpline, 9, 0, 0}, {kPathSpline, 9, 100, 0}, {kPathSpline, 9, 100, 100}, {kPathSpline, 9, 0, 100}},
          0.0f, 0, 0, 1);
  Start(kMover, 20, 30);
  const double p[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (int k = 1; k <= 10; ++k) {
    Frame();
    double want[2];
    CatmullRom(p[3], p[0], p[1], p[2], k / 10.0, want);
    EXPECT_NEAR(X(), want[0] + 20, 1e-3) << "call " << k;
    EXPECT_NEAR(Y(), want[1] + 30, 1e-3) << "call " << k;
    EXPECT_EQ(Point(), 0);
  }
  // The eleventh call passes point 1 and makes the first step of the next segment.
  Frame();
  EXPECT_EQ(Point(), 1);
  double want[2];
  CatmullRom(p[0], p[1], p[2], p[3], 0.1, want);
  EXPECT_NEAR(X(), want[0] + 20, 1e-3);
  EXPECT_NEAR(Y(), want[1] + 30, 1e-3);
}

TEST_F(PathTest, LoopingSplineRunBoundedByAWarpIsAClosedCurve) {
  SetPath({{kPathSpline, 1, 0, 0}, {kPathSpline, 1, 40, 0}, {kPathSpline, 1, 20, 30}, {kPathWarp, 0, 0, 0}}, 0.0f,
          0, 0, 1);
  Start(kMover, 0, 0);
  const double p[3][2] = {{0, 0}, {40, 0}, {20, 30}};
  // Call, then the four points of the segment it draws (indices into p), at t = 0.5.
  struct Step {
    int call, a, b, c, d, point;
  };
  const Step steps[] = {{1, 2, 0, 1, 2, 0}, {3, 0, 1, 2, 0, 1}, {5, 1, 2, 0, 1, 2}, {7, 2, 0, 1, 2, 0}};
  int call = 0;
  for (const Step& s : steps) {
    while (call < s.call) {
      Frame();
      ++call;
    }
    SCOPED_TRACE(call);
    double want[2];
    CatmullRom(p[s.a], p[s.b], p[s.c], p[s.d], 0.5, want);
    EXPECT_NEAR(X(), want[0], 1e-3);
    EXPECT_NEAR(Y(), want[1], 1e-3);
    EXPECT_EQ(Point(), s.point);
  }
}

TEST_F(PathTest, NonLoopingSplineRunStartsAgainFromItsFirstPoint) {
  SetPath({{kPathSpline, 1, 0, 0}, {kPathSpline, 1, 10, 0}, {kPathSpline, 1, 20, 0}}, 0.0f);
  Start(kMover, 0, 0);
  Frame();
  EXPECT_NEAR(X(), 5, 1e-4);  // the run's start mirrored: a straight line
  Frame();
  EXPECT_NEAR(X(), 10, 1e-4);
  Frame();  // passes point 1; its segment ends on the run's first point
  EXPECT_EQ(Point(), 1);
  EXPECT_NEAR(X(), 16.875, 1e-4);
  Frame();  // t reaches 1 on the last segment: back to point 0 without moving
  EXPECT_EQ(Point(), 0);
  EXPECT_FLOAT_EQ(Speed(), 0);
  EXPECT_NEAR(X(), 16.875, 1e-4);
  Frame();
  EXPECT_NEAR(X(), 5, 1e-4);
}

TEST_F(PathTest, SplineWithNegativeValueIsPassedAtOnce) {
  SetPath({{kPathSpline, -1, 0, 0}, {kPathMove, 0, 10, 0}, {kPathMove, 0, 20, 0}}, 3.0f);
  Start(kMover, 0, 0);
  Frame();
  EXPECT_EQ(Point(), 1);
}

TEST_F(PathTest, WarpRepeatStopAndEnd) {
  // WARP places the event on its target point without running that point's action.
  SetPath({{kPathMove, 0, 0, 0}, {kPathWarp, 3, 2, 0}, {kPathMove, 0, 5, 5}, {kPathWait, 9, 40, 40},
           {kPathMove, 0, 80, 40}},
          2.0f);
  Start(kMover, 0, 0);
  Frame();
  EXPECT_EQ(Point(), 3);
  EXPECT_EQ(Wait(), 0);
  EXPECT_FLOAT_EQ(X(), 40);
  EXPECT_FLOAT_EQ(Y(), 40);

  // REPEAT moves the origin so that the path goes on from where the event stands.
  SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, 10, 0}, {kPathRepeat, 1, 20, 0}}, 4.0f);
  Start(kMover, 0, 0);
  for (int i = 0; i < 5; ++i) Frame();  // the fifth frame reaches the REPEAT point at x 20
  EXPECT_EQ(Point(), 1);
  EXPECT_EQ(ev::I16(kMover, CR::PathOriginX), 10);
  EXPECT_FLOAT_EQ(X(), 24);
  Frame();
  Frame();
  EXPECT_EQ(Point(), 1);
  EXPECT_EQ(ev::I16(kMover, CR::PathOriginX), 20);
  EXPECT_FLOAT_EQ(X(), 34);

  // STOP holds the event at its point.
  SetPath({{kPathMove, 0, 0, 0}, {kPathStop, 0, 3, 0}, {kPathMove, 0, 50, 0}}, 5.0f);
  Start(kMover, 0, 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Point(), 1);
  EXPECT_FLOAT_EQ(X(), 3);
  EXPECT_FLOAT_EQ(Speed(), 0);

  // A WARP onto the end of the list ends the path: later calls do nothing.
  SetPath({{kPathMove, 0, 0, 0}, {kPathWarp, 2, 0, 0}, {kPathEnd, 0, 7, 7}}, 1.0f);
  Start(kMover, 0, 0);
  Frame();
  EXPECT_EQ(Point(), -1);
  EXPECT_FLOAT_EQ(X(), 7);
  ev::SetF32(kMover, CR::cXnpos, 99);
  Frame();
  EXPECT_FLOAT_EQ(X(), 99);
}

TEST_F(PathTest, KillAndSleepActions) {
  // Offsets 324 and 320 are a character's state word and run counter; 336 is
  // an emitter's derived-values flag.
  struct Case {
    const char* name;
    int16_t action, value;
    int target, kind;
    int status, nowFlg, scrCnt, derived;
  };
  const Case cases[] = {
      {"KILL self", kPathKill, 0, kMover, ev::kCharacter, ev::kDead, 2, 0, 1},
      {"KILL layer", kPathKill, 4, 4, ev::kLayer, ev::kDead, 2, 0, 1},
      {"KILL emitter", kPathKill, 4, 4, ev::kParticle, ev::kDead, 7, 5, 0},
      {"SLEEP other", kPathSleep, 4, 4, ev::kCharacter, ev::kSleep, 7, 0, 1},
      {"SLEEP emitter", kPathSleep, 4, 4, ev::kParticleNoEmit, ev::kSleep, 7, 5, 0},
      {"KILL array", kPathKill, 4, 4, ev::kArray, ev::kDead, 7, 5, 1},
      {"SLEEP asleep", kPathSleep, 4, 4, ev::kCharacter, ev::kSleep, 7, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPath({{kPathMove, 0, 0, 0}, {c.action, c.value, 0, 0}, {kPathMove, 0, 100, 0}}, 1.0f);
    Start(kMover, 0, 0);
    if (c.target != kMover) {
      ev::SetKind(c.target, c.kind);
      ev::SetStatus(c.target, std::string(c.name) == "SLEEP asleep" ? ev::kSleep : ev::kActive);
    }
    ev::SetI32(c.target, CR::cNowFlg, 7);
    ev::SetI32(c.target, CR::cScrCnt, 5);
    ev::SetI32(c.target, 84 * 4, 1);
    MovePath(kMover, 0, 1, 1);
    EXPECT_EQ(ev::Status(c.target), c.status);
    EXPECT_EQ(ev::I32(c.target, CR::cNowFlg), c.nowFlg);
    EXPECT_EQ(ev::I32(c.target, CR::cScrCnt), c.scrCnt);
    EXPECT_EQ(ev::I32(c.target, 84 * 4), c.derived);
  }
}

TEST_F(PathTest, ParticleActionSetsTheEmissionPointAndSteps) {
  static std::vector<int32_t> stepped;
  stepped.clear();
  PathParticleStep = [](int32_t id) { stepped.push_back(id); };
  ev::SetKind(5, ev::kParticle);
  ev::SetKind(6, ev::kCharacter);
  SetPath({{kPathMove, 0, 0, 0}, {kPathParticle, 5, 10, 0}, {kPathParticle, 6, 10, 0}, {kPathMove, 0, 90, 0}},
          20.0f);
  Start(kMover, 0, 0);
  ev::SetI32(kMover, CR::cCentX, 3);
  ev::SetI32(kMover, CR::cCentY, -2);
  ev::SetF32(kMover, CR::cYnpos, 0.5f);
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(stepped, std::vector<int32_t>{5});
  EXPECT_EQ(ev::I32(5, Slot(PDB::kEmitX)), 13);
  EXPECT_EQ(ev::I32(5, Slot(PDB::kEmitY)), -2);  // -2 + 0: the Y target snaps the event to 0
}

TEST_F(PathTest, ScriptActionIgnoresEventsThatAreNotScripts) {
  ev::SetKind(5, ev::kCharacter);
  ev::SetI32(kMover, CR::ScriptEvent, 7);
  SetPath({{kPathMove, 0, 0, 0}, {kPathScript, 5, 1, 0}, {kPathMove, 0, 90, 0}}, 5.0f);
  Start(kMover, 0, 0);
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(Point(), 1);
  EXPECT_EQ(ev::I32(kMover, CR::ScriptEvent), 7);
  EXPECT_EQ(ev::Status(5), 0);
}

TEST_F(PathTest, ScriptActionRunsTheNamedScriptForTheMovingEvent) {
  InitScriptCommands();
  ev::SetKind(5, ev::kScript);  // fifty empty lines
  ev::SetStatus(5, ev::kData);
  ev::SetI32(kMover, CR::ScriptEvent, 7);
  SetPath({{kPathMove, 0, 0, 0}, {kPathScript, 5, 1, 0}, {kPathMove, 0, 90, 0}}, 5.0f);
  Start(kMover, 0, 0);
  ev::SetI32(kMover, CR::cScrCnt, 1);
  ScriptStepCounter = 0;
  CurrentScriptEvent = 0;
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(ScriptStepCounter, 50);
  EXPECT_EQ(CurrentScriptEvent, 5);
  EXPECT_EQ(ev::I32(kMover, CR::ScriptEvent), 7);  // put back after the run
  EXPECT_EQ(ev::I32(kMover, CR::cScrCnt), 2);
}

TEST_F(PathTest, ActiveActionActivatesAndResetsTheNamedEvent) {
  SetPath({{kPathMove, 0, 0, 0}, {kPathActive, 4, 0, 0}, {kPathActive, 5, 0, 0}, {kPathActive, 0, 0, 0},
           {kPathMove, 0, 90, 0}},
          5.0f);
  Start(kMover, 0, 0);
  ev::SetKind(4, ev::kCharacter);
  ev::SetStatus(4, ev::kSleep);
  ev::SetI32(4, CR::cInitX, 7);
  ev::SetI32(4, CR::cInitY, 8);
  ev::SetF32(4, CR::cXnpos, 50);
  ev::SetKind(5, ev::kParticle);
  ev::SetStatus(5, ev::kDead);
  ev::SetI32(5, Slot(PDB::kDerivedFlag), 1);
  ev::SetI32(kMover, CR::cScrCnt, 9);
  MovePath(kMover, 0, 1, 1);
  EXPECT_EQ(ev::Status(4), ev::kActive);
  EXPECT_EQ(ev::I32(4, CR::cActEvt), kMover);  // remembers its activator
  EXPECT_FLOAT_EQ(ev::F32(4, CR::cXnpos), 7);
  EXPECT_FLOAT_EQ(ev::F32(4, CR::cYnpos), 8);
  EXPECT_EQ(ev::I32(4, CR::cScrCnt), 1);
  EXPECT_EQ(ev::Status(5), ev::kActive);
  EXPECT_EQ(ev::I32(5, Slot(PDB::kDerivedFlag)), 0);
  // The moving event was already active: it keeps its motion.
  EXPECT_EQ(ev::I32(kMover, CR::cScrCnt), 9);
  EXPECT_EQ(Point(), 3);
}

TEST_F(PathTest, ValuesOutsideThePathOrSceneDoNothing) {
  // Each of these must neither read nor write outside the records (ASan).
  const Pt bad[] = {{kPathWarp, 120, 0, 0},  {kPathWarp, -1, 0, 0},     {kPathRepeat, 500, 0, 0},
                    {kPathKill, 8, 0, 0},    {kPathKill, -3, 0, 0},     {kPathSleep, 32000, 0, 0},
                    {kPathActive, 9, 0, 0},  {kPathParticle, 8, 0, 0},  {kPathScript, -1, 0, 0},
                    {kPathScript, 8, 0, 0},  {99, 5, 0, 0}};
  for (const Pt& b : bad) {
    SCOPED_TRACE(b.action * 1000 + b.value);
    SetPath({{kPathMove, 0, 0, 0}, b, {kPathMove, 0, 9, 0}}, 4.0f);
    Start(kMover, 0, 0);
    MovePath(kMover, 0, 1, 1);
    EXPECT_EQ(Point(), 1);
    EXPECT_EQ(ev::Status(kMover), ev::kActive);
  }
  // A point index or path ID that the event holds out of range: the call returns.
  SetPath({{kPathMove, 0, 0, 0}, {kPathMove, 0, 9, 0}}, 4.0f);
  Start(kMover, 0, 0);
  ev::SetI16(kMover, CR::cPtNPoi, 300);
  MovePath(kMover, 0, 1, 1);
  EXPECT_FLOAT_EQ(X(), 0);
  for (int32_t pathId : {8, 9, 40000, -5}) {
    Start(kMover, 0, 0);
    ev::SetI32(kMover, CR::cPthEvt, pathId);
    MovePath(kMover, 0, 1, 1);
    EXPECT_FLOAT_EQ(X(), 0);
  }
  MovePath(8, 0, 1, 1);   // the scratch record: no path
  MovePath(-1, 0, 1, 1);  // no such event
  MovePath(100, 0, 1, 1);
}

TEST_F(PathTest, RandomPathsStayInsideTheirRecords) {
  // Hand-made event files can hold anything: every action with values in and
  // out of range, points and speeds the editor never writes. Nothing may be
  // read or written outside the records (ASan), and a path that was on a
  // point stays on a point or ends.
  InitScriptCommands();
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int32_t kinds[] = {ev::kCharacter, ev::kPath, ev::kScript, ev::kParticle, ev::kParticleNoEmit, ev::kLayer,
                           ev::kArray};
  for (int round = 0; round < 400; ++round) {
    for (int e = 3; e < 8; ++e) {
      ev::SetKind(e, kinds[pick(0, 6)]);
      ev::SetStatus(e, pick(0, 1) ? ev::kActive : ev::kSleep);
    }
    std::vector<Pt> pts;
    const int count = pick(1, 120);
    for (int k = 0; k < count; ++k) {
      const int16_t action = static_cast<int16_t>(pick(0, 10) == 0 ? 0 : pick(1, 16));
      pts.push_back({action, static_cast<int16_t>(pick(-3, 130)), static_cast<int16_t>(pick(-50, 50)),
                     static_cast<int16_t>(pick(-50, 50))});
    }
    SetPath(pts, float(pick(0, 40)) * 0.25f, 0.5f, 0.5f, pick(0, 1));
    Start(kMover, pick(-100, 100), pick(-100, 100));
    ev::SetI32(kMover, CR::cScrCnt, 1);
    ev::SetI32(kMover, CR::ScriptEvent, 0);
    ev::SetI16(kMover, CR::cPtNPoi, static_cast<int16_t>(pick(0, 119)));
    for (int call = 0; call < 30 && ev::I32(kMover, CR::cPthEvt) == kPathId; ++call) {
      Frame(kMover, pick(0, 3) * std::numbers::pi / 2, 1.0, 1.0);
      const int point = Point();
      ASSERT_TRUE(point >= -1 && point < 120) << "round " << round << " call " << call;
    }
    ev::SetStatus(kMover, ev::kActive);
  }
}

}  // namespace
