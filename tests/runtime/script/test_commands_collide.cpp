// Event collision commands run through the interpreter: box and circle tests with their
// bookkeeping, depth windows and zoom, solid blocks, reflecting circles, the two-body bounce and
// the group tests.

#include <cmath>
#include <vector>

#include "commands_scene.h"

namespace {

using namespace cmdtest;

constexpr int32_t kHitChkRect = 19, kHitChkCir = 53, kHitReflectCir = 75, kHitBlockRect = 91, kHitPushRect = 93,
                  kHitChkRectZ = 105, kHitReflectInCir = 117, kHitChkArea = 175, kHitChkZoom = 210,
                  kHitChkZoomCir = 211, kHitChkZoomZ = 212, kHitGroupRect = 251, kHitGroupCir = 252,
                  kHitBounce = 259;
constexpr int32_t kSHitCom = 97;


class CollideCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    HitCorrection = 0.999f;
    // Nothing is a target until a test makes it one; every answer field starts marked.
    for (int32_t e = 0; e <= kEvents; ++e) {
      if (e == kScript) continue;
      if (e != kOwn) ev::SetStatus(e, ev::kSleep);
      ev::SetI32(e, CR::cHitEvt, 77);
      ev::SetI32(e, CR::cHitDir, 77);
    }
    Char(kOwn, 0, 0);
  }
  void TearDown() override {
    HitCorrection = 0.999f;
    CommandScene::TearDown();
  }

  // An active character at (x, y), current and base position, with a 16 x 16 hit box at its
  // position, circle radius r around its position.
  static void Char(int32_t e, float x, float y, int32_t r = 0, int32_t status = ev::kActive) {
    ev::SetStatus(e, status);
    ev::SetKind(e, 1);
    Move(e, x, y);
    Base(e, x, y);
    HitRect(e, 0, 0, 16, 16);
    ev::SetI32(e, CR::cHitRan, r);
    ev::SetI32(e, CR::cCentX, 0);
    ev::SetI32(e, CR::cCentY, 0);
    ev::SetI32(e, CR::cParent, 0);
  }
  static void Move(int32_t e, float x, float y) {
    ev::SetF32(e, CR::cXnpos, x);
    ev::SetF32(e, CR::cYnpos, y);
  }
  static void Base(int32_t e, float x, float y) {
    ev::SetF32(e, CR::cXpos, x);
    ev::SetF32(e, CR::cYpos, y);
  }
  static void HitRect(int32_t e, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t v[4] = {x1, y1, x2, y2};
    for (int k = 0; k < 4; ++k) ev::SetI32(e, CR::cHitX1.offset + 4 * k, v[k]);
  }
  static void Speeds(int32_t e, float x, float y) {
    ev::SetF32(e, CR::cXadd, x);
    ev::SetF32(e, CR::cYadd, y);
  }
  static float X(int32_t e) { return ev::F32(e, CR::cXnpos); }
  static float Y(int32_t e) { return ev::F32(e, CR::cYnpos); }
  static int32_t HitEvt(int32_t e) { return ev::I32(e, CR::cHitEvt); }
  static int32_t HitDir(int32_t e) { return ev::I32(e, CR::cHitDir); }
};

TEST_F(CollideCommands, MarginMakesTouchingBoxesHit) {
  // Own box 0..10 across; the target's left edge at 10.5 or 11.
  HitRect(kOwn, 0, 0, 10, 16);
  struct Case {
    float targetX, correction;
    bool hit;
  } cases[] = {{10.5f, 0.999f, true}, {10.5f, 0.0f, false}, {11.0f, 0.999f, false}, {10.0f, 0.0f, true},
               {-16.5f, 0.999f, true}, {-16.5f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetX << " " << c.correction);
    Char(8, c.targetX, 0);
    SetVar(kSHitCom, c.correction);
    RunLine({kHitChkRect, 7, 9});
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0);
    EXPECT_EQ(HitEvt(kOwn), c.hit ? 8 : 0);
  }
}

TEST_F(CollideCommands, RectTestCountsTargetsAndLeavesSideBits) {
  Base(kOwn, 100, 100);
  // Current boxes all overlap the own one; base boxes lie around the own base box.
  struct Target {
    int32_t e;
    float bx, by;
    int32_t bits;
  } targets[] = {{0, 100, 50, 1}, {3, 150, 100, 2}, {5, 100, 150, 4}, {7, 50, 100, 8}, {8, 150, 50, 3},
                 {9, 104, 104, 0}};
  for (const Target& t : targets) {
    Char(t.e, 4, 4);
    Base(t.e, t.bx, t.by);
  }
  // Not targets: asleep, not a character, or too far.
  Char(10, 4, 4, 0, ev::kSleep);
  Char(11, 4, 4);
  ev::SetKind(11, 3);
  Char(1, 40, 0);
  RunLine({kHitChkRect, 0, 11});
  EXPECT_EQ(RetVal(), 6);
  EXPECT_EQ(HitEvt(kOwn), 9);
  for (const Target& t : targets) {
    EXPECT_EQ(HitEvt(t.e), kOwn) << t.e;
    EXPECT_EQ(HitDir(t.e), t.bits) << t.e;
  }
  for (int32_t e : {1, 10, 11}) EXPECT_EQ(HitEvt(e), 77) << e;
  // Ranges from variables; a range without hits clears the answer.
  SetVar(I(0), 7);
  SetVar(I(1), 8);
  RunLine({kHitChkRect, 0, 11, I(0), I(1)});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(HitEvt(kOwn), 8);
  RunLine({kHitChkRect, 10, 11});
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(HitEvt(kOwn), 0);
  // A link chain: event 7, then the event its source link names.
  ev::SetI32(7, CR::CopyLink, 9);
  RunLine({kHitChkRect, 7, 0});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(HitEvt(kOwn), 9);
  // The own event is never its own target; ranges past the scene stop at its end.
  RunLine({kHitChkRect, 6, 6});
  EXPECT_EQ(RetVal(), 0);
  RunLine({kHitChkRect, -50, 1 << 30});
  EXPECT_EQ(RetVal(), 6);
}

TEST_F(CollideCommands, DepthWindowThenBoxesWithoutMargin) {
  ev::SetF32(kOwn, CR::cZnpos, 10);
  struct Case {
    float x, z;
    bool hit;
  } cases[] = {{0, 5, true}, {0, 15, true}, {0, 15.5f, false}, {0, 4.9f, false}, {16, 10, true}, {16.5f, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
    Char(8, c.x, 0);
    ev::SetF32(8, CR::cZnpos, c.z);
    RunLine({kHitChkRectZ, 7, 9, 500});
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(HitDir(8), 0);
    }
  }
}

TEST_F(CollideCommands, ZoomedBoxesScaleAboutThePictureMiddle) {
  // 32 x 32 pictures with a full-size hit box.
  auto picture = [](int32_t e, float zoom) {
    HitRect(e, 0, 0, 32, 32);
    ev::SetI32(e, CR::dDrawX1, 0);
    ev::SetI32(e, CR::dDrawY1, 0);
    ev::SetI32(e, CR::dDrawX2, 32);
    ev::SetI32(e, CR::dDrawY2, 32);
    ev::SetI32(e, CR::CellWidth, 32);
    ev::SetI32(e, CR::CellHeight, 32);
    ev::SetF32(e, CR::dZoom, zoom);
  };
  struct Case {
    const char* what;
    float ownZoom, sx, sy;
    int32_t cellW;
    float targetX, targetZ;
    Line line;
    bool hit;
  } cases[] = {
      {"100%: touching edges hit", 100, 0, 0, 32, 32, 0, {kHitChkZoom, 7, 9}, true},
      {"100%: no margin", 100, 0, 0, 32, 32.5f, 0, {kHitChkZoom, 7, 9}, false},
      {"200%: box -16..48", 200, 0, 0, 32, 48, 0, {kHitChkZoom, 7, 9}, true},
      {"200%: just past it", 200, 0, 0, 32, 48.5f, 0, {kHitChkZoom, 7, 9}, false},
      {"50%: box 8..24", 50, 0, 0, 32, 24.5f, 0, {kHitChkZoom, 7, 9}, false},
      {"size given: 64 of 32 is 200%", 9999, 64, 64, 32, 48, 0, {kHitChkZoom, 7, 9}, true},
      {"size given: 32 of 32 is 100%", 9999, 32, 32, 32, 48, 0, {kHitChkZoom, 7, 9}, false},
      {"size given without a cell size: unscaled", 9999, 64, 64, 0, 32, 0, {kHitChkZoom, 7, 9}, true},
      {"depth window holds", 200, 0, 0, 32, 48, 3, {kHitChkZoomZ, 7, 9, 300}, true},
      {"depth window fails", 200, 0, 0, 32, 48, 3.5f, {kHitChkZoomZ, 7, 9, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picture(kOwn, c.ownZoom);
    ev::SetF32(kOwn, CR::dSXsize, c.sx);
    ev::SetF32(kOwn, CR::dSYsize, c.sy);
    ev::SetI32(kOwn, CR::CellWidth, c.cellW);
    Char(8, c.targetX, 0);
    picture(8, 100);
    ev::SetF32(8, CR::cZnpos, c.targetZ);
    ev::SetI32(8, CR::cHitDir, 77);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0);
    EXPECT_EQ(HitEvt(8), c.hit ? kOwn : 77);
    EXPECT_EQ(HitDir(8), 77);  // no direction from these tests
    ev::SetI32(8, CR::cHitEvt, 77);
  }
}

TEST_F(CollideCommands, AreaTestIsInclusiveAndAnswersOnly) {
  struct Case {
    float x, y;
    Line line;
    int32_t ret;
  } cases[] = {
      {0, 0, {kHitChkArea, 0, 0, 0, 0}, 1},       {10, 20, {kHitChkArea, 0, 0, 10, 20}, 1},
      {10, 20, {kHitChkArea, 26, 36, 99, 99}, 1}, {10, 20, {kHitChkArea, 27, 0, 99, 99}, 0},
      {10, 20, {kHitChkArea, 0, 37, 99, 99}, 0},  {10, 20, {kHitChkArea, 0, 0, 9, 99}, 0},
      {10, 20, {kHitChkArea, 0, 0, 99, 19}, 0},
      // Whole pixels: the box 10.5..26.5 counts as 10..26.
      {10.5f, 20, {kHitChkArea, 0, 0, 10, 99}, 1}, {10.5f, 20, {kHitChkArea, 27, 0, 99, 99}, 0},
      {10.5f, 20, {kHitChkArea, 0, 0, 9, 99}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.a1 << " " << c.line.a2 << " " << c.line.a3 << " " << c.line.a4);
    Move(kOwn, c.x, c.y);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), c.ret);
    EXPECT_EQ(HitEvt(kOwn), 77);
  }
}

TEST_F(CollideCommands, CirclesHitStrictlyAndTellTheDirection) {
  ev::SetI32(kOwn, CR::cHitRan, 10);
  struct Case {
    float x, y;
    int32_t steps;
    bool hit;
    int32_t dir;
  } cases[] = {{14.9f, 0, 256, true, 64},  {15, 0, 256, false, 0},   {0, 14, 256, true, 128},
               {-10, 0, 256, true, 192},   {0, -14, 4096, true, 0},  {0, 0, 256, true, 128},
               {10, 10, 4096, true, 1536}, {10.7f, 10.7f, 256, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.steps);
    SetAngleSteps(c.steps);
    Char(8, c.x, c.y, 5);
    RunLine({kHitChkCir, 7, 9});
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0);
    EXPECT_EQ(HitDir(8), c.hit ? c.dir : 77);
    ev::SetI32(8, CR::cHitDir, 77);
  }
  SetAngleSteps(256);
  // The centre offsets place the circles; the range may come from variables.
  Char(8, 40, 0, 5);
  ev::SetI32(8, CR::cCentX, -26);
  SetVar(I(0), 8);
  RunLine({kHitChkCir, 0, 0, I(0), I(0)});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(HitEvt(kOwn), 8);
}

TEST_F(CollideCommands, ZoomedCirclesScaleRadiusAndCentre) {
  auto picture = [](int32_t e, float zoom, int32_t r) {
    ev::SetI32(e, CR::dDrawX1, 0);
    ev::SetI32(e, CR::dDrawY1, 0);
    ev::SetI32(e, CR::dDrawX2, 32);
    ev::SetI32(e, CR::dDrawY2, 32);
    ev::SetI32(e, CR::cCentX, 16);
    ev::SetI32(e, CR::cCentY, 16);
    ev::SetI32(e, CR::cHitRan, r);
    ev::SetF32(e, CR::dZoom, zoom);
  };
  struct Case {
    float ownZoom, x;
    bool hit;
  } cases[] = {{200, 29, true}, {200, 30, false}, {100, 19, true}, {100, 20, false}, {9999, 1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ownZoom << " " << c.x);
    picture(kOwn, c.ownZoom, 10);
    Char(8, c.x, 0);
    picture(8, 100, 10);
    RunLine({kHitChkZoomCir, 7, 9});
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0);
    EXPECT_EQ(HitDir(8), c.hit ? 64 : 77);
    ev::SetI32(8, CR::cHitDir, 77);
  }
}

// Own box 16 x 16 below and left of a solid target (side bits 3), overlapping it now.
class CollideBlocks : public CollideCommands {
 protected:
  void SetUp() override {
    CollideCommands::SetUp();
    Char(kOwn, 10, 10);
    Base(kOwn, 0, 100);
    Speeds(kOwn, 3, 4);
    Char(8, 14, 2);
    Base(8, 20, 50);
  }
};

TEST_F(CollideBlocks, OneHitResolvesTheMaskedSide) {
  struct Case {
    const char* what;
    int32_t mask;
    float x, y, xadd, yadd;
    int32_t ret, dir;
  } cases[] = {
      {"below wins over left", 15, 10, 2 + 16 + 1, 3, 0, 1, 3},
      {"left only", 2, 14 - 16 - 1, 10, 0, 4, 1, 2},
      {"masked off", 4, 10, 10, 3, 4, 0, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    RunLine({kHitBlockRect, 7, 9, F(0), c.mask});
    EXPECT_FLOAT_EQ(X(kOwn), c.x);
    EXPECT_FLOAT_EQ(Y(kOwn), c.y);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), c.xadd);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cYadd), c.yadd);
    EXPECT_EQ(RetVal(), c.ret);
    EXPECT_EQ(HitEvt(kOwn), c.ret ? 8 : 0);
    EXPECT_EQ(HitEvt(8), c.ret ? kOwn : 0);
    EXPECT_EQ(HitDir(8), c.dir);
    EXPECT_FLOAT_EQ(Var(F(0)), 3);  // the unmasked side bits
  }
  // No hit: 0 into the variable.
  Move(8, 100, 100);
  RunLine({kHitBlockRect, 7, 9, F(0), 15});
  EXPECT_EQ(RetVal(), 0);
  EXPECT_FLOAT_EQ(Var(F(0)), 0);
}

TEST_F(CollideBlocks, OneHitPushesTheTarget) {
  struct Case {
    int32_t mask;
    float x, y;
  } cases[] = {{15, 14, 10 + 0 - 16 - 1}, {2, 10 + 16 - 0 + 1, 2}, {4, 14, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    SetUp();
    RunLine({kHitPushRect, 7, 9, F(0), c.mask});
    EXPECT_FLOAT_EQ(X(8), c.x);
    EXPECT_FLOAT_EQ(Y(8), c.y);
    EXPECT_FLOAT_EQ(X(kOwn), 10);
    EXPECT_FLOAT_EQ(Y(kOwn), 10);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 3);  // no speed changes
    EXPECT_FLOAT_EQ(ev::F32(8, CR::cYadd), 0);
    EXPECT_EQ(RetVal(), c.mask == 4 ? 0 : 1);
    EXPECT_FLOAT_EQ(Var(F(0)), 3);
  }
}

TEST_F(CollideBlocks, SeveralHitsAddUpTheLargestOverlap) {
  // The own event above two targets (F = 4 for both), overlapping them by 7 and 12 pixels.
  for (int32_t order : {0, 1}) {
    SCOPED_TRACE(order);
    SetUp();
    Char(kOwn, 0, 10);
    Base(kOwn, 0, 0);
    const int32_t a = order ? 8 : 7, b = order ? 7 : 8;
    Char(a, 0, 20);
    Base(a, 0, 50);
    Char(b, 4, 15);
    Base(b, 4, 50);
    RunLine({kHitBlockRect, 7, 9, F(0), 15});
    EXPECT_FLOAT_EQ(Y(kOwn), 15 - 16 - 1);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cYadd), 0);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 3);
    EXPECT_EQ(RetVal(), 2);
    for (int32_t e : {7, 8}) {
      EXPECT_EQ(HitEvt(e), kOwn) << e;
      EXPECT_EQ(HitDir(e), 4) << e;
    }
    EXPECT_FLOAT_EQ(Var(F(0)), 4);
  }
}

TEST_F(CollideBlocks, SeveralHitsHandleSingleSidesOnly) {
  // Target 8: side bits 3 (ignored with several hits); target 0: above the own event (4).
  Char(0, 10, 20);
  Base(0, 0, 150);
  RunLine({kHitBlockRect, 0, 9, F(0), 15});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(HitEvt(kOwn), 0);  // target 0 pushed the own event
  EXPECT_FLOAT_EQ(Y(kOwn), 20 + 0 - 16 - 1);
  EXPECT_EQ(HitEvt(0), kOwn);
  EXPECT_EQ(HitDir(0), 4);
  EXPECT_EQ(HitEvt(8), 0);
  EXPECT_EQ(HitDir(8), 77);
  EXPECT_FLOAT_EQ(Var(F(0)), 7);
  // Pushing: both targets of single sides move, event 0 included.
  SetUp();
  Char(0, 10, 20);
  Base(0, 0, 150);
  Base(8, 0, 50);  // now straight above the own base box: side 1
  RunLine({kHitPushRect, 0, 9, F(0), 15});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_FLOAT_EQ(Y(0), 10 + 16 - 0 + 1);
  EXPECT_FLOAT_EQ(Y(8), 10 + 0 - 16 - 1);
  EXPECT_EQ(HitDir(0), 4);
  EXPECT_EQ(HitDir(8), 1);
  EXPECT_EQ(HitEvt(0), kOwn);
  EXPECT_EQ(HitEvt(8), kOwn);
  EXPECT_EQ(HitEvt(kOwn), 0);  // the walk goes from the last found back to event 0
  EXPECT_FLOAT_EQ(Var(F(0)), 5);
}

TEST_F(CollideBlocks, LinkCycleCannotLeadTheWalkOffTheTargets) {
  // A hand-made cycle of source links visits 7 and 8 again and again; the walk back along the
  // hits must not reach event 0, which was never hit.
  for (int32_t cmd : {kHitBlockRect, kHitPushRect}) {
    SCOPED_TRACE(cmd);
    SetUp();
    Char(7, 10, 20);
    Base(7, 0, 150);
    ev::SetI32(7, CR::CopyLink, 8);
    ev::SetI32(8, CR::CopyLink, 7);
    RunLine({cmd, 7, 0, F(0), 15});
    EXPECT_GE(RetVal(), 1);
    EXPECT_EQ(HitEvt(0), 77);
    EXPECT_EQ(HitDir(0), 77);
    EXPECT_EQ(HitDir(7), 4);
    if (cmd == kHitBlockRect) {
      EXPECT_FLOAT_EQ(Y(kOwn), 20 - 16 - 1);
    } else {
      EXPECT_FLOAT_EQ(Y(7), 10 + 16 + 1);
    }
  }
}

TEST_F(CollideCommands, ReflectingCirclesMoveOutAndMirrorTheAngle) {
  struct Case {
    const char* what;
    float tx, ty;
    int32_t angle;
    float x, y;
    int32_t newAngle, dir;
  } cases[] = {
      {"head-on from the left", 15, 0, 64, -5, 0, 192, 64},
      {"head-on from below", 0, -15, 0, 0, 5, 128, 0},
      {"glancing", 15, 0, 32, -5, 0, 224, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Char(kOwn, 0, 0, 10);
    ev::SetI32(kOwn, CR::cMAngle, c.angle);
    ev::SetF32(kOwn, CR::cMSpeed, 4);
    Speeds(kOwn, 1, 2);
    Char(8, c.tx, c.ty, 10);
    RunLine({kHitReflectCir, 7, 9, 50});
    EXPECT_NEAR(X(kOwn), c.x, 1e-4);
    EXPECT_NEAR(Y(kOwn), c.y, 1e-4);
    EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), c.newAngle);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cMSpeed), 2);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 1);  // speeds untouched
    EXPECT_EQ(HitDir(8), c.dir);
    EXPECT_EQ(HitEvt(8), kOwn);
    EXPECT_EQ(RetVal(), 1);
  }
  // The factor from variable a4; later targets meet the moved position.
  Char(kOwn, 0, 0, 10);
  ev::SetF32(kOwn, CR::cMSpeed, 4);
  SetVar(F(3), 0.25f);
  Char(7, 15, 0, 10);
  Char(8, -8, 0, 4);
  RunLine({kHitReflectCir, 7, 9, 50, F(3)});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_NEAR(X(kOwn), 6, 1e-4);  // out of 7 to -5, then out of 8: 3 apart, 14 needed
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cMSpeed), 0.25f);
}

TEST_F(CollideCommands, ReflectingInsideKeepsTheOwnCircleIn) {
  Char(kOwn, 0, 0, 5);
  ev::SetI32(kOwn, CR::cMAngle, 192);
  ev::SetF32(kOwn, CR::cMSpeed, 2);
  Char(8, 18, 0, 20);
  Char(9, 1, 0, 20);  // holds the own circle: no hit
  RunLine({kHitReflectInCir, 5, 9, 150});
  EXPECT_EQ(RetVal(), 1);  // the own event, inside the range, never hits itself
  EXPECT_EQ(HitEvt(kOwn), 8);
  EXPECT_EQ(HitEvt(8), kOwn);
  EXPECT_EQ(HitDir(8), 192);
  EXPECT_NEAR(X(kOwn), 3, 1e-4);
  EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), 64);
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cMSpeed), 3);
  EXPECT_EQ(HitEvt(9), 77);
}

TEST_F(CollideCommands, BounceExchangesMomentumAlongTheNormal) {
  struct Case {
    const char* what;
    float ownMass, ownC, tMass, tC;
    float v1, v2;
  } cases[] = {
      {"equal masses, elastic", 1, 1, 1, 1, -2, 2},
      {"one restitution 0: same normal speed", 1, 1, 1, 0, 0, 0},
      {"the heavier changes less", 3, 1, 1, 1, 0, 4},
      {"masses adding up to 0: no impulse", 1, 1, -1, 1, 2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Char(kOwn, 0, 0, 10);
    Speeds(kOwn, 2, 0);
    Char(8, 15, 0, 10);
    Speeds(8, -2, 0);
    SetVar(F(0), c.ownMass);
    SetVar(F(1), c.ownC);
    SetVar(F(0), c.tMass, 8);
    SetVar(F(1), c.tC, 8);
    RunLine({kHitBounce, 7, 9, F(0), F(1)});
    EXPECT_EQ(RetVal(), 1);
    EXPECT_EQ(HitEvt(8), kOwn);
    EXPECT_EQ(HitDir(8), 64);  // the own speeds before the bounce
    EXPECT_NEAR(ev::F32(kOwn, CR::cXadd), c.v1, 1e-5);
    EXPECT_NEAR(ev::F32(8, CR::cXadd), c.v2, 1e-5);
    EXPECT_NEAR(X(kOwn), c.v1, 1e-5);  // moved one step with the new speed
    EXPECT_NEAR(X(8), 15 + c.v2, 1e-5);
    EXPECT_NEAR(ev::F32(kOwn, CR::cMSpeed), std::fabs(c.v1), 1e-5);
    EXPECT_EQ(ev::I32(kOwn, CR::cMAngle), c.v1 < 0 ? 192 : c.v1 > 0 ? 64 : 128);
    EXPECT_EQ(ev::I32(8, CR::cMAngle), c.v2 < 0 ? 192 : c.v2 > 0 ? 64 : 128);
  }
  // Without variables both count mass 1 and restitution 1.
  Char(kOwn, 0, 0, 10);
  Speeds(kOwn, 0, 3);
  Char(8, 0, 12, 10);
  Speeds(8, 0, 0);
  ev::SetI32(8, CR::cCentX, 5);
  ev::SetI32(kOwn, CR::cCentX, 5);
  RunLine({kHitBounce, 7, 9});
  EXPECT_NEAR(ev::F32(kOwn, CR::cYadd), 0, 1e-5);
  EXPECT_NEAR(ev::F32(8, CR::cYadd), 3, 1e-5);
  EXPECT_NEAR(Y(8), 15, 1e-5);
  EXPECT_NEAR(X(8), 0, 1e-5);  // the centre offset is taken off again
  // The same centre gives no normal: speeds kept, positions step on, nothing goes NaN.
  Char(kOwn, 0, 0, 10);
  Speeds(kOwn, 1, 0);
  Char(8, 0, 0, 10);
  Speeds(8, 0, 1);
  RunLine({kHitBounce, 7, 9});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_FLOAT_EQ(X(kOwn), 1);
  EXPECT_FLOAT_EQ(Y(8), 1);
  EXPECT_FALSE(std::isnan(ev::F32(kOwn, CR::cMSpeed)));
}

TEST_F(CollideCommands, BounceReadsEachTargetsVariablesAsItsOwn) {
  // par_f0 of an event without a parent is its own f0 only while the current event names it.
  constexpr int32_t kParF0 = 358;
  Char(kOwn, 0, 0, 10);
  Speeds(kOwn, 2, 0);
  Char(8, 15, 0, 10);
  Speeds(8, -2, 0);
  SetVar(F(0), 3);
  SetVar(F(0), 1, 8);
  RunLine({kHitBounce, 7, 9, kParF0});
  EXPECT_NEAR(ev::F32(kOwn, CR::cXadd), 0, 1e-5);
  EXPECT_NEAR(ev::F32(8, CR::cXadd), 4, 1e-5);
  EXPECT_EQ(CurrentEventIndex, kOwn);
}

// The own event 6 with children 3 (after it in no order) and 7; 5 is an asleep child.
class CollideGroups : public CollideCommands {
 protected:
  void SetUp() override {
    CollideCommands::SetUp();
    Char(kOwn, 0, 0, 5);
    Char(3, 100, 0, 5);
    ev::SetI32(3, CR::cParent, 3);
    Char(7, 0, 100, 5);
    ev::SetI32(7, CR::cParent, -1);
    Char(5, 200, 200, 5, ev::kSleep);
    ev::SetI32(5, CR::cParent, 1);
  }
};

TEST_F(CollideGroups, RectTestTreatsTheGroupAsOne) {
  Char(8, 108, 4);    // overlaps child 3 (own base box lies left of it)
  Base(8, 130, 0);
  Char(9, 4, 108);    // overlaps child 7 and nothing else
  Char(10, 50, 50);   // between the members: inside the group box, touching no member
  Char(11, 200, 200); // on the asleep child: not a member, so no hit
  RunLine({kHitGroupRect, 0, 11});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(HitEvt(kOwn), 9);
  EXPECT_EQ(HitEvt(8), kOwn);
  EXPECT_EQ(HitDir(8), 2);  // side bits of member 3 against 8
  EXPECT_EQ(HitEvt(9), kOwn);
  EXPECT_EQ(HitDir(9), 0);
  for (int32_t e : {3, 7, 10, 11}) EXPECT_EQ(HitEvt(e), 77) << e;  // children are never targets
  // The range from variables.
  SetVar(I(0), 9);
  RunLine({kHitGroupRect, 0, 0, I(0), I(0)});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(HitEvt(kOwn), 9);
}

TEST_F(CollideGroups, CircleTestAimsFromTheMemberThatHit) {
  Char(8, 100, 8, 5);  // below child 3
  Char(9, 0, 92, 5);   // above child 7
  Char(10, 50, 0, 5);
  RunLine({kHitGroupCir, 0, 11});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(HitEvt(kOwn), 9);
  EXPECT_EQ(HitDir(8), 128);
  EXPECT_EQ(HitDir(9), 0);
  EXPECT_EQ(HitEvt(10), 77);
  EXPECT_EQ(HitEvt(7), 77);
}

}  // namespace
