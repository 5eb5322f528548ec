// Particle move methods, the map collision and the velocity reflection.
#include <memory>
#include <vector>

#include "formats/char_record.h"
#include "runtime/core/motion_ops.h"
#include "test_particle_fixture.h"
#include "tests/support/fixtures.h"

using namespace particle_test;
namespace CR = formats::CharRecord;

namespace {

// Runs the particle move methods one step at a time, without a screen, and checks the resulting
// position, velocity and direction. Move writes the method number to event 0 and calls the
// function table directly, so emission, aging and drawing play no part. The short accessors read
// particle 0 of event 0, which a test places by hand beforehand. Map turns event 1 into a map
// layer and replaces the global map table, after which cells are edited through the returned
// reference.
class ParticleMove : public ParticleScene {
 protected:
  // Event 0 the particle event, event 1 its target or origin.
  void SetUp() override {
    ParticleScene::SetUp();
    StartScene(3, 0);
    Emitter(0, 2, 2, 100, 1);
    // The derive call sets the derived flag, so Alloc skips event 0. A test that changes the delta
    // time later has to derive again.
    DeriveParticleValues(0);
    Alloc();
  }
  void Move(int32_t method, int32_t i = 0) {
    SetPSlot(0, pslot::kMoveMethod, method);
    ParticleMoveFunc[static_cast<size_t>(method)](0, i);
  }
  float X() { return Fld(0, 0, particle::kX); }
  float Y() { return Fld(0, 0, particle::kY); }
  float Vx() { return Fld(0, 0, particle::kVx); }
  float Vy() { return Fld(0, 0, particle::kVy); }
  float Dir() { return Fld(0, 0, particle::kDirection); }

  // A map layer (event 1) over a W x H map of chip size u, all chips `fill`.
  MapRecord& Map(int32_t w, int32_t h, int32_t u, uint8_t fill) {
    // The table owns the record. The next call clears the table, so a reference from an earlier
    // call dangles and a loop must take a fresh one per case.
    auto m = std::make_unique<MapRecord>();
    m->width = w;
    m->height = h;
    m->chipSize = u;
    m->cells.assign(static_cast<size_t>(w * h), fill);
    MapTable.clear();
    MapTable.push_back(std::move(m));
    ev::SetKind(1, ev::kMapLayer);
    ev::SetI32(1, CR::MapNumber.offset, 0);
    SetPSlot(0, pslot::kOriginDrawEvent, 1);
    return *MapTable[0];
  }
  static void SetCell(MapRecord& m, int32_t c, int32_t r, uint8_t chip) {
    // Cells are stored row by row: column 2, row 2 of a map 4 wide is index 10.
    m.cells[static_cast<size_t>(r * m.width + c)] = chip;
  }
};

TEST_F(ParticleMove, PlainMethods) {
  struct Case {
    int32_t method;
    float vx, vy;
    int32_t gravV, gravH;
    float wantX, wantY, wantVx, wantVy, wantDir;
  };
  // Start at (10, 10), direction 7; delta time 1.0 on both axes.
  const Case cases[] = {
      {0, 1, 2, 0, 0, 10, 10, 1, 2, 7},        // none
      {1, 1, 2, 50, 0, 11, 12, 1, 2, 7},       // add: no gravity, no turn
      {2, 0, 1, 100, 0, 10, 12, 0, 2, 128},    // gravity down, turned to the velocity
      {2, 0, 0, 0, 100, 11, 10, 1, 0, 64},     // gravity right
      {2, 0, 0, 0, 0, 10, 10, 0, 0, 7},        // no velocity: the direction stays
      {3, 0, 1, 100, 0, 10, 12, 0, 2, 128},    // map methods without a map layer origin
      {6, 0, 1, 100, 0, 10, 12, 0, 2, 128},    // move like 2 and 5
  };
  ev::SetKind(2, ev::kCharacter);
  SetPSlot(0, pslot::kOriginDrawEvent, 2);  // an origin that is no map layer
  for (const Case& c : cases) {
    // Place does not write the direction, so the next line resets it to 7; otherwise a turn to 128
    // in one case would carry into the following one.
    Place(0, 0, 2, 10, 10, c.vx, c.vy);
    SetFld(0, 0, particle::kDirection, 7);
    SetPSlot(0, pslot::kGravityV, c.gravV);
    SetPSlot(0, pslot::kGravityH, c.gravH);
    // Gravity is in hundredths and is added before the move: with velocity 1 and gravity 100, Vy
    // becomes 2 and Y goes from 10 to 12. Of 256 angle steps, 64 points right and 128 down.
    Move(c.method);
    EXPECT_FLOAT_EQ(X(), c.wantX) << c.method;
    EXPECT_FLOAT_EQ(Y(), c.wantY) << c.method;
    EXPECT_FLOAT_EQ(Vx(), c.wantVx) << c.method;
    EXPECT_FLOAT_EQ(Vy(), c.wantVy) << c.method;
    EXPECT_FLOAT_EQ(Dir(), c.wantDir) << c.method;
  }
}

TEST_F(ParticleMove, DeltaTimeScalesTheStepPerAxis) {
  SetPSlot(0, pslot::kDeltaTime, 50);
  SetPSlot(0, pslot::kYDeltaFactor, 100);  // Y twice the X delta time
  // SetUp derived its values from a delta time of 100, so they must be derived again. X then moves
  // 2 * 0.5 = 1, and Y, with its delta time doubled to 1.0, moves 2.
  DeriveParticleValues(0);
  Place(0, 0, 2, 0, 0, 2, 2);
  Move(1);
  EXPECT_FLOAT_EQ(X(), 1.0f);
  EXPECT_FLOAT_EQ(Y(), 2.0f);
}

TEST_F(ParticleMove, VectorMethodTurnsAndBoundsTheSpeed) {
  Place(0, 0, 2, 0, 0);
  SetFld(0, 0, particle::kDirection, 60);
  SetFld(0, 0, particle::kSpeed, 3);
  SetPSlot(0, pslot::kDirChange, 400);   // +4 steps per frame
  SetPSlot(0, pslot::kSpeedChange, 100);   // +1 speed per frame
  SetPSlot(0, pslot::kSpeedMax, 350);  // at most 3.5
  // Turn and speed change come before the displacement: 60 + 4 = 64 points right, and 3 + 1 = 4 is
  // cut to 3.5, so the whole 3.5 goes to X.
  Move(4);
  EXPECT_FLOAT_EQ(Dir(), 64.0f);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kSpeed), 3.5f);
  EXPECT_NEAR(X(), 3.5f, 1e-5);
  EXPECT_NEAR(Y(), 0.0f, 1e-5);
}

TEST_F(ParticleMove, VectorAsOffsetCirclesTheEmissionPoint) {
  Place(0, 0, 2, 20, 20);
  SetFld(0, 0, particle::kSpeed, 5);
  SetPSlot(0, pslot::kDirChange, 800);  // 8 steps a frame
  SetPSlot(0, pslot::kVectorAsOffset, 1);
  // The speed serves as the radius here, so the distance stays 5 instead of growing. 40 frames of
  // 8 steps make 320, past a full turn of 256, so angles beyond one turn are covered too.
  for (int f = 0; f < 40; ++f) {
    Move(4);
    EXPECT_NEAR(std::hypot(X() - 20.0f, Y() - 20.0f), 5.0f, 1e-4);
  }
}

TEST_F(ParticleMove, NaturalMethodAddsDriftThenGravity) {
  Place(0, 0, 2, 0, 0);
  SetPSlot(0, pslot::kEventDriftX, 3000);  // event drift X 0.3
  SetPSlot(0, pslot::kDriftYLow, -5000);  // per-particle Y drift +0.5 (no range)
  SetPSlot(0, pslot::kGravityV, 100);
  // Drifts are in ten-thousandths and gravity in hundredths. The low Y drift counts with its sign
  // reversed, so Vy is 0.5 + 1.0 = 1.5, and the position moves by the updated velocity.
  Move(5);
  EXPECT_NEAR(Vx(), 0.3f, 1e-6);
  EXPECT_NEAR(Vy(), 1.5f, 1e-6);
  EXPECT_NEAR(X(), 0.3f, 1e-6);
  EXPECT_NEAR(Y(), 1.5f, 1e-6);
}

TEST_F(ParticleMove, GatherMethodsPullTowardsAnActiveTarget) {
  ev::SetKind(1, ev::kCharacter);
  ev::SetI32(1, CR::cCentX.offset, 5);
  ev::SetF32(1, CR::dXdwpos.offset, 15.0f);  // drawn centre X 20
  ev::SetI32(1, CR::cCentY.offset, 5);
  ev::SetF32(1, CR::dYdwpos.offset, -5.0f);  // drawn centre Y 0
  SetPSlot(0, pslot::kGatherTarget, 1);
  SetPSlot(0, pslot::kGather1, 100);
  SetPSlot(0, pslot::kGather2, 200);
  struct Case {
    int32_t method, status;
    float wantVx, wantVy;
  };
  // The target is drawn at (20, 0) and the particle is at (10, 10). Method 8 pulls X by 1.00 to
  // the right, method 7 pulls Y by 2.00 upwards, and 9 does both. A sleeping target pulls nothing.
  for (const Case& c : {Case{8, ev::kActive, 1, 0}, Case{7, ev::kActive, 0, -2}, Case{9, ev::kActive, 1, -2},
                        Case{9, ev::kSleep, 0, 0}}) {
    ev::SetStatus(1, c.status);
    Place(0, 0, 2, 10, 10);
    Move(c.method);
    EXPECT_FLOAT_EQ(Vx(), c.wantVx) << c.method;
    EXPECT_FLOAT_EQ(Vy(), c.wantVy) << c.method;
    EXPECT_FLOAT_EQ(X(), 10 + c.wantVx) << c.method;
  }
}

TEST_F(ParticleMove, GatherVectorTurnsTheShorterWay) {
  ev::SetKind(1, ev::kCharacter);
  ev::SetStatus(1, ev::kActive);
  ev::SetF32(1, CR::cXnpos.offset, 10.0f);  // to the right of (0, 0): angle 64
  SetPSlot(0, pslot::kGatherTarget, 1);
  SetPSlot(0, pslot::kDirChange, 200);
  // The bearing to the target is 64 and the turn is 2 steps a frame, so 40 turns up to 42 and 100
  // turns down to 98.
  for (auto [from, want] : {std::pair{40.0f, 42.0f}, std::pair{100.0f, 98.0f}}) {
    Place(0, 0, 2, 0, 0);
    SetFld(0, 0, particle::kDirection, from);
    SetFld(0, 0, particle::kSpeed, 1);
    Move(10);
    EXPECT_FLOAT_EQ(Dir(), want) << from;
  }
}

// The script hook is a lambda without captures, so its call count has to live outside the test
// body.
int32_t scriptCalls = 0;

TEST_F(ParticleMove, ScriptMethodRunsOnTheScratchEventAndTakesItsMotionBack) {
  Place(0, 0, 1, 3, 4, 1, 1);
  SetFld(0, 0, particle::kSpeed, 2);
  scriptCalls = 0;
  // The scratch event sits at index EventCount, just past the scene's events. The particle's state
  // is copied in before the call and the script's results are copied back. Y stays 4 although Vy
  // is 1, so the method does not add the velocity itself.
  Motion.runScript = [](int32_t id) {
    ++scriptCalls;
    EXPECT_EQ(id, EventCount);
    EXPECT_EQ(ev::Kind(id), ev::kCharacter);
    EXPECT_EQ(ev::I32(id, CR::cScrCnt.offset), 1);
    EXPECT_EQ(ev::I32(id, CR::cNowFlg.offset), 0);
    EXPECT_FLOAT_EQ(ev::F32(id, CR::cXnpos.offset), 3.0f);
    ev::SetF32(id, CR::cXnpos.offset, 30.0f);
    ev::SetF32(id, CR::cMSpeed.offset, 9.0f);
    ev::SetI32(id, CR::cMAngle.offset, 17);
  };
  Move(12);
  EXPECT_EQ(scriptCalls, 1);
  EXPECT_FLOAT_EQ(X(), 30.0f);
  EXPECT_FLOAT_EQ(Y(), 4.0f);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kSpeed), 9.0f);
  EXPECT_FLOAT_EQ(Dir(), 17.0f);
  EXPECT_EQ(Age(0, 0), 1);

  Motion.runScript = [](int32_t id) { ev::SetStatus(id, ev::kData); };  // the script kills it
  Move(12);
  // A script that changes the status to kData ends the particle by raising its age to its life,
  // here from 1 to 100.
  EXPECT_EQ(Age(0, 0), Life(0, 0));
}

TEST_F(ParticleMove, ScriptThatFreesTheArraysDoesNotTouchFreedMemory) {
  Place(0, 0, 2, 3, 4);
  Motion.runScript = [](int32_t) { FreeParticleArrays(); };
  Move(12);
  // The array pointer is the one thing left to check: P and the accessors built on it would
  // dereference null here.
  EXPECT_EQ(ParticleArrayOf(0), nullptr);
}

TEST_F(ParticleMove, PathMethodFollowsThePathFromTheEmissionPoint) {
  // Path event 1: from (0, 0) to (20, 0) at speed 2.
  ev::SetKind(1, ev::kPath);
  ev::SetStatus(1, ev::kData);
  const formats::EventRecord path = velktest::PathEvent(2.0f, {{1, 0, 0, 0}, {1, 0, 20, 0}});
  std::memcpy(ev::Block(1), path.block.bytes, kEventBlockSize);
  SetPSlot(0, pslot::kScriptOrPathEvent, 1);
  ev::SetI32(EventCount, CR::ScriptEvent.offset, 1);  // as the kind routine prepares it
  Place(0, 0, 1, 10, 10);
  SetFld(0, 0, particle::kSpeed, 1.0f);
  SetFld(0, 0, particle::kDirection, 0.0f);
  std::vector<float> xs;
  for (int f = 0; f < 4; ++f) {
    // Path positions are relative to the emission point (10, 10), so X runs from 10 to 30 while Y
    // stays 10. Move does not age the particle, hence the manual increment in the loop.
    Move(13);
    xs.push_back(X());
    EXPECT_FLOAT_EQ(Y(), 10.0f);
    ev::StoreI32(P(0, 0), particle::kAge, Age(0, 0) + 1);
  }
  EXPECT_GT(xs[0], 10.0f);
  for (size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k], xs[k - 1]);  // the path state carries over
  EXPECT_LE(xs.back(), 30.0f);
  EXPECT_GT(xs.back(), xs[0]);
}

TEST(ParticleReflect, MirrorsAboutTheNormal) {
  const float pos[2] = {1, 1}, vel[2] = {2, -3}, n[2] = {0, 4};
  float op[2], ov[2];
  // The normal (0, 4) is not of unit length, yet the speed is kept: the normal part -3 becomes 3.
  // The new position is the old one plus the new velocity times 2: 1 + 2 * 2 = 5 and 1 + 3 * 2 =
  // 7.
  ASSERT_TRUE(ReflectVector(pos, vel, 1.0f, 2.0f, n, op, ov));
  EXPECT_FLOAT_EQ(ov[0], 2.0f);
  EXPECT_FLOAT_EQ(ov[1], 3.0f);
  EXPECT_FLOAT_EQ(op[0], 5.0f);
  EXPECT_FLOAT_EQ(op[1], 7.0f);
  ASSERT_TRUE(ReflectVector(pos, vel, 0.0f, 1.0f, n, op, ov));  // inelastic: the normal part stops
  EXPECT_FLOAT_EQ(ov[1], 0.0f);
  const float zero[2] = {0, 0};
  // A zero normal gives no direction to mirror about, so the call reports failure.
  EXPECT_FALSE(ReflectVector(pos, vel, 1.0f, 1.0f, zero, op, ov));
}

// ---- Map collision ----

TEST_F(ParticleMove, FallingOntoAFloorBouncesWithReflectanceAndFriction) {
  MapRecord& m = Map(4, 4, 10, 0);
  m.hitFlag = 1;
  m.hits[1].type = 1;
  for (int c = 0; c < 4; ++c) SetCell(m, c, 2, 1);  // row 2 solid
  SetPSlot(0, pslot::kReflectance, 50);
  SetPSlot(0, pslot::kFriction, 25);
  Place(0, 0, 2, 15, 17, 2, 4);  // bottom 18 -> after the move 22: inside row 2
  // Y comes to rest at 20 - 1 - 0.5 = 18.5. Reflectance 50 turns Vy 4 into -2, and friction 25
  // leaves 75 percent of Vx, 1.5. X still moves by the full 2, as friction acts after the step.
  Move(3);
  EXPECT_FLOAT_EQ(Y(), 20 - 1 - 0.5f);  // (or1 + 1) * u - b - 0.5
  EXPECT_FLOAT_EQ(Vy(), -2.0f);
  EXPECT_FLOAT_EQ(Vx(), 1.5f);
  EXPECT_FLOAT_EQ(X(), 17.0f);
  EXPECT_EQ(Dir(), float(AngleAtan2(1.5, -2.0)));
}

TEST_F(ParticleMove, ChipNumberModeRanges) {
  struct Case {
    int32_t first, last;
    uint8_t chip;
    bool solid;
  };
  // Without a hit table and both slots 0, chip 0 is solid.
  const Case cases[] = {{0, 0, 0, true}, {0, 0, 1, false}, {3, 5, 4, true},
                        {3, 5, 6, false}, {5, 2, 5, true},  {5, 2, 3, false}};
  // The map is filled with chip 9, outside the ranges used, so row 2 alone can stop the fall. In
  // the reversed pair 5..2, chip 5 is solid but 3 is not, so the ends are not swapped.
  for (const Case& c : cases) {
    MapRecord& m = Map(4, 4, 10, 9);
    for (int col = 0; col < 4; ++col) SetCell(m, col, 2, c.chip);
    SetPSlot(0, pslot::kHitChipFirst, c.first);
    SetPSlot(0, pslot::kHitChipLast, c.last);
    SetPSlot(0, pslot::kReflectance, 100);
    Place(0, 0, 2, 15, 17, 0, 4);
    Move(3);
    EXPECT_EQ(Vy() < 0, c.solid) << int(c.chip) << " in " << c.first << ".." << c.last;
  }
}

TEST_F(ParticleMove, CornerCellBouncesByTheLargerVelocityComponent) {
  struct Case {
    float vx, vy;
    bool wall;
  };
  // With velocity (1.5, 4) the particle reaches (19.5, 22), and its lower right corner (20.5, 23)
  // lies in cell (2, 2). The smaller component is the one that flips: X here, as at a wall, and Y
  // for (4, 1.5).
  for (const Case& c : {Case{1.5f, 4.0f, true}, Case{4.0f, 1.5f, false}}) {
    // Chip 5 is empty: in the corner test chip 0 would count as inside the range 0..0.
    MapRecord& m = Map(4, 4, 10, 5);
    m.hitFlag = 1;
    m.hits[1].type = 1;
    SetCell(m, 2, 2, 1);  // only the diagonal cell
    SetPSlot(0, pslot::kReflectance, 100);
    Place(0, 0, 2, 18, 18, c.vx, c.vy);
    Move(1);  // move first, then collide as method 3 does
    ParticleMapCollision(0, 0, 18, 18);
    if (c.wall) {
      EXPECT_LT(Vx(), 0) << "wall";
      EXPECT_GT(Vy(), 0);
    } else {
      EXPECT_GT(Vx(), 0) << "floor";
      EXPECT_LT(Vy(), 0);
    }
  }
}

TEST_F(ParticleMove, FloorSlopeLiftsAndMirrorsTheVelocity) {
  MapRecord& m = Map(4, 4, 10, 0);
  m.hitFlag = 1;
  m.hits[2] = ChipHit{2, 1, 1, 0.0f};  // y = x within the cell
  SetCell(m, 1, 1, 2);
  SetPSlot(0, pslot::kReflectance, 50);
  SetPSlot(0, pslot::kFriction, 50);
  Place(0, 0, 2, 15, 17, 0, 2);  // bottom 18, under the line y = 15 (cell top 10 + 5)
  SetFld(0, 0, particle::kY, 17);
  // The collision is called directly, without a move, so the particle stays at Y 17 until the
  // slope lifts it to 13.5.
  ParticleMapCollision(0, 0, 15, 15);
  EXPECT_FLOAT_EQ(Y(), 15 - 1 - 0.5f);
  // (0, 2) mirrored about the 45-degree line is (2, 0); X by 0.5, Y by 0.5.
  EXPECT_NEAR(Vx(), 1.0f, 1e-5);
  EXPECT_NEAR(Vy(), 0.0f, 1e-5);
}

TEST_F(ParticleMove, AfterCollisionActions) {
  struct Case {
    int32_t action;
    int emits;
    bool ends;
  };
  // Both emissions name event 2, so its live count adds them up: action 5 gives 2. The unknown
  // action 9 behaves like 0.
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 1, true}, Case{3, 1, false},
                        Case{4, 1, true}, Case{5, 2, true}, Case{9, 0, false}}) {
    MapRecord& m = Map(4, 4, 10, 0);  // every chip solid (chip 0, no table)
    (void)m;
    Emitter(2, 8, 1, 100, 0, 0, ev::kParticleNoEmit);
    // The live count is kept in a slot apart from the arrays, so both are reset to drop what the
    // previous case emitted.
    SetPSlot(2, pslot::kLiveCount, 0);
    FreeParticleArrays();
    Alloc();
    SetPSlot(0, pslot::kAfterHit, c.action);
    SetPSlot(0, pslot::kEmitEndEvent, 2);
    SetPSlot(0, pslot::kEmitEndCount, 1);
    SetPSlot(0, pslot::kEmitHitEvent, 2);
    SetPSlot(0, pslot::kEmitHitCount, 1);
    // A life of 50 makes the end visible: an ended particle has age 50, a surviving one keeps age
    // 2.
    Place(0, 0, 2, 15, 17, 0, 4, 50);
    ParticleMapCollision(0, 0, 15, 5);
    EXPECT_EQ(Live(2), c.emits) << c.action;
    EXPECT_EQ(Age(0, 0) == 50, c.ends) << c.action;
  }
}

TEST_F(ParticleMove, MapWithoutChipSizeIsNotCollided) {
  MapRecord& m = Map(4, 4, 0, 0);
  (void)m;
  Place(0, 0, 2, 15, 17, 0, 4);
  // Chip 0 would be solid here and the reflectance is 0, so a collision would stop the fall; an
  // unchanged Vy of 4 shows that none took place.
  ParticleMapCollision(0, 0, 15, 5);
  EXPECT_FLOAT_EQ(Vy(), 4.0f);
}

}  // namespace
