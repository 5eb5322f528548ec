// Particle emission and hit-test commands, run through the interpreter.
#include <string>

#include "commands_scene.h"
#include "host/core/sjis.h"
#include "runtime/core/particles.h"
#include "runtime/script/commands_particle.h"

namespace {

using namespace cmdtest;


// Checks particle emission and the hit tests of particles against event rectangles and circles.
// SetUp registers the commands, makes one emitter and gives the own event a 20 x 20 rectangle at
// (60, 30). A test then sets emitter slots or plants particles straight into the array, runs one
// line, and reads the answer from RetVal, the slots and the particle fields. Emitter has to run
// before Particle for the same event, since it allocates the array that Particle writes to. Hits
// change particles unless the action only counts, so cases that need a fresh state build the
// emitter again.
class ParticleCommands : public CommandScene {
 protected:
  // kOther stays a character until a test calls Emitter on it; the script error test depends on
  // that.
  static constexpr int32_t kPart = 9, kOther = 10;

  void SetUp() override {
    CommandScene::SetUp();
    script::RegisterParticleCommands(ScriptCommandTable);
    Emitter(kPart, 8, 1);
    // The own event: a 20 x 20 rectangle at (60, 30), still where it was last frame.
    Own(60, 30);
    ev::SetI32(kOwn, CR::cHitX1, 0);
    ev::SetI32(kOwn, CR::cHitY1, 0);
    ev::SetI32(kOwn, CR::cHitX2, 20);
    ev::SetI32(kOwn, CR::cHitY2, 20);
  }
  void TearDown() override {
    FreeParticleArrays();
    CommandScene::TearDown();
  }
  // Current and last position get the same value, so in a hit test only the particle has moved.
  static void Own(float x, float y) {
    ev::SetF32(kOwn, CR::cXnpos, x);
    ev::SetF32(kOwn, CR::cYnpos, y);
    ev::SetF32(kOwn, CR::cXpos, x);
    ev::SetF32(kOwn, CR::cYpos, y);
  }
  // Clears the whole block first, so slots not set here, such as emit position and direction, are
  // 0. The slots must be filled before AllocParticleArray, which is given only the ID and has to
  // take the sizes from the block.
  static void Emitter(int32_t id, int32_t count, int32_t history, int32_t kind = ev::kParticle) {
    std::memset(ev::Block(id), 0, kEventBlockSize);
    ev::SetKind(id, kind);
    ev::SetStatus(id, ev::kActive);
    SetPSlot(id, pslot::kCount, count);
    SetPSlot(id, pslot::kHistoryMinus1, history - 1);
    SetPSlot(id, pslot::kLife, 100);
    SetPSlot(id, pslot::kPerStep, 1);
    SetPSlot(id, pslot::kDeltaTime, 100);
    AllocParticleArray(id);
  }
  // A live particle at (x, y) whose last frame was at (tx, ty).
  static void Particle(int32_t id, int32_t i, float x, float y, float tx, float ty, int32_t age = 5) {
    uint8_t* p = ParticleArrayOf(id)->Particle(i);
    // Age 0 marks a free place. It is tested before the new age is stored, so planting over a live
    // particle does not count it twice.
    if (ev::LoadI32(p, particle::kAge) == 0) SetPSlot(id, pslot::kLiveCount, PSlot(id, pslot::kLiveCount) + 1);
    ev::StoreI32(p, particle::kAge, age);
    ev::StoreI32(p, particle::kLife, 100);
    ev::StoreF32(p, particle::kX, x);
    ev::StoreF32(p, particle::kY, y);
    ParticleArray* a = ParticleArrayOf(id);
    // The whole trail is put on one point, so the last frame reads (tx, ty) and a trail test finds
    // either every point inside or none.
    for (int32_t k = 0; k < a->history; ++k) {
      a->Trail(i, k)[0] = tx;
      a->Trail(i, k)[1] = ty;
    }
  }
  static float Fld(int32_t id, int32_t i, int32_t off) { return ev::LoadF32(ParticleArrayOf(id)->Particle(i), off); }
  static void SetFld(int32_t id, int32_t i, int32_t off, float v) {
    ev::StoreF32(ParticleArrayOf(id)->Particle(i), off, v);
  }
  static int32_t Age(int32_t id, int32_t i) { return ev::LoadI32(ParticleArrayOf(id)->Particle(i), particle::kAge); }
  // Turns the box texts into UTF-8, so they can be searched for the literals in this file.
  static std::string Boxes() {
    std::string out;
    for (const auto& c : host::test::TakeMessageBoxCalls()) out += host::SjisToUtf8(c.textSjis);
    return out;
  }
};

TEST_F(ParticleCommands, TableHoldsEveryParticleCommand) {
  InitScriptCommands();
  for (int32_t cmd : {118, 119, 188, 189, 190, 191, 203, 240, 243, 244, 253, 254, 255, 256, 263})
    EXPECT_TRUE(script::IsCommandAvailable(cmd)) << cmd;
}

// ---- Emission ----

TEST_F(ParticleCommands, ParticleEmitsWithTheBlockSettingsAndAnswersTheCount) {
  SetPSlot(kPart, pslot::kPerStep, 5);
  SetPSlot(kPart, pslot::kEmitX, 11);
  // Zeros leave the block's own count and position in force, so 5 of the 8 places are filled from
  // x 11.
  RunLine({118, kPart, 0, 0, 0});
  EXPECT_EQ(RetVal(), 5);
  EXPECT_EQ(PSlot(kPart, pslot::kLiveCount), 5);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kX), 11.0f);
  RunLine({263, kPart, F(0), F(1), F(2)});
  EXPECT_EQ(Var(F(0)), 5.0f);
  EXPECT_EQ(Var(F(1)), 8.0f);
  EXPECT_EQ(Var(F(2)), 5.0f);
  // Only 3 are free now.
  RunLine({118, kPart, 5, 0, 0});
  // A request for more than is free is cut, not refused: 8 - 5 = 3.
  EXPECT_EQ(RetVal(), 3);
}

TEST_F(ParticleCommands, ParticleSetsPositionAndCountFromVariables) {
  Emitter(kPart, 8, 1, ev::kParticleNoEmit);  // a drawing-only event emits too
  // Cut toward zero, so the slot gets -3 and not -4.
  SetVar(F(0), -3.7f);
  SetVar(F(1), 20.0f);
  RunLine({118, kPart, 2, F(0), F(1)});
  EXPECT_EQ(PSlot(kPart, pslot::kEmitX), -3);
  EXPECT_EQ(PSlot(kPart, pslot::kEmitY), 20);
  EXPECT_EQ(PSlot(kPart, pslot::kPerStep), 2);
  EXPECT_EQ(RetVal(), 2);
}

TEST_F(ParticleCommands, ParticleVSetsDirectionAlsoToZero) {
  SetPSlot(kPart, pslot::kDirection, 50);
  SetVar(F(0), 7.0f);
  SetVar(F(1), 8.0f);
  // A 0 as position block would keep the position, but a 0 as direction is a value and replaces
  // the 50.
  RunLine({119, kPart, 0, F(0), 0});
  EXPECT_EQ(PSlot(kPart, pslot::kEmitX), 7);
  EXPECT_EQ(PSlot(kPart, pslot::kEmitY), 8);
  EXPECT_EQ(PSlot(kPart, pslot::kDirection), 0);
  EXPECT_EQ(Fld(kPart, 0, particle::kDirection), 0.0f);
  SetVar(F(2), 64.9f);
  RunLine({119, kPart, 0, 0, F(2)});
  EXPECT_EQ(PSlot(kPart, pslot::kDirection), 64);
}

TEST_F(ParticleCommands, ParticleV2TakesSevenSettings) {
  const float v[7] = {64, 250, 3, 32, 5, 4, 2};
  // The settings are read from seven variables in a row, F(2) to F(8), and the last one is the
  // count.
  for (int k = 0; k < 7; ++k) SetVar(F(2 + k), v[k]);
  SetVar(F(0), 30.0f);
  SetVar(F(1), 40.0f);
  RunLine({190, kPart, 0, F(0), F(2)});
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(PSlot(kPart, pslot::kPerStep), 2);
  EXPECT_EQ(PSlot(kPart, pslot::kEmitX), 30);
  EXPECT_EQ(PSlot(kPart, pslot::kEmitY), 40);
  // Direction advanced by the increment after the step; the rest as given.
  EXPECT_EQ(PSlot(kPart, pslot::kSpeed), 250);
  EXPECT_EQ(PSlot(kPart, pslot::kDirIncrement), 3);
  EXPECT_EQ(PSlot(kPart, pslot::kInnerRadius), 5);
  EXPECT_EQ(PSlot(kPart, pslot::kPosDirIncrement), 4);
  // The slot holds hundredths: 250 becomes 2.5 in the particle.
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kSpeed), 2.5f);
  EXPECT_EQ(Fld(kPart, 0, particle::kDirection), 64.0f);
  // A count of 0 from the variable emits nothing.
  SetVar(F(8), 0.0f);
  RunLine({190, kPart, 0, 0, F(2)});
  EXPECT_EQ(PSlot(kPart, pslot::kPerStep), 0);
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(ParticleCommands, VariableBlocksPastTheTableReadZero) {
  SetPSlot(kPart, pslot::kDirection, 50);
  // The block start is the largest int32, so adding an index to it would overflow. The count of 1
  // in the line wins over the seventh variable, which reads 0, and one particle is still emitted.
  RunLine({190, kPart, 1, 2147483647, 2147483647});
  EXPECT_EQ(PSlot(kPart, pslot::kEmitX), 0);
  EXPECT_EQ(PSlot(kPart, pslot::kSpeed), 0);
  EXPECT_EQ(RetVal(), 1);
}

TEST_F(ParticleCommands, GatherAndAimTargets) {
  RunLine({189, kPart, 0, 12, 0});
  EXPECT_EQ(PSlot(kPart, pslot::kGatherTarget), 12);
  SetVar(F(0), 4.9f);
  // The variable comes before the literal 12, which counts only when the variable argument is 0,
  // as in the line for command 189.
  RunLine({240, kPart, F(0), 12, 0});
  EXPECT_EQ(PSlot(kPart, pslot::kTargetChar), 4);
}

TEST_F(ParticleCommands, NonParticleEventIsAScriptError) {
  struct Case {
    int32_t cmd;
    const char* name;
  };
  const Case cases[] = {{118, "particle"},         {119, "particlev"},        {190, "particlev2"},
                        {189, "part_gather"},      {240, "part_target"},      {263, "get_particleinfo"},
                        {188, "hit_particle_ref"}, {191, "hit_part_cir_ref"}, {203, "hit_particle_h"}};
  for (const Case& c : cases) {
    QuitFlag = 0;
    // A marker value: a refused command must leave the last answer alone.
    ev::SetI32(kOwn, CR::cRetVal, 77);
    RunLine({c.cmd, kOther, 1, 0, 0});
    EXPECT_EQ(QuitFlag, 1) << c.name;
    EXPECT_EQ(RetVal(), 77) << c.name;
    const std::string text = Boxes();
    EXPECT_NE(text.find(std::string("【") + c.name + "】"), std::string::npos) << text;
    EXPECT_NE(text.find("パーティクル描画イベントを指定してください。"), std::string::npos) << c.name;
  }
  // An ID outside the scene is refused the same way, without reading past the array.
  QuitFlag = 0;
  RunLine({118, 5000, 1, 0, 0});
  EXPECT_EQ(QuitFlag, 1);
  Boxes();
}

// ---- Hit tests ----

TEST_F(ParticleCommands, RectangleHitIncludesTheEdges) {
  struct Case {
    float x;
    bool hit;
  };
  // The second argument widens the rectangle on each side: 60 - 4 = 56 and 80 + 4 = 84 still hit.
  // The emitter is rebuilt each time, or the particle of the last case would remain.
  for (const Case& c : {Case{56.0f, true}, Case{55.9f, false}, Case{84.0f, true}, Case{84.1f, false}}) {
    Emitter(kPart, 8, 1);
    Particle(kPart, 0, c.x, 40, c.x, 40);
    RunLine({188, kPart, 4, 100, 9});  // action 9: only counted
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0) << c.x;
  }
}

TEST_F(ParticleCommands, YoungParticlesAreNotTested) {
  // The position is well inside the rectangle, so only the age of 1 keeps it from being hit.
  Particle(kPart, 0, 70, 40, 70, 40, 1);
  RunLine({188, kPart, 1, 100, 9});
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(ParticleCommands, BounceFromAboveMirrorsDirectionAndSlows) {
  Particle(kPart, 0, 70, 31, 70, 20);  // came from above the own top (30)
  SetFld(kPart, 0, particle::kVy, 4.0f);
  SetFld(kPart, 0, particle::kVx, 1.0f);
  SetFld(kPart, 0, particle::kDirection, 96.0f);
  SetFld(kPart, 0, particle::kSpeed, 4.0f);
  // Size 2, 50 percent restitution, action 0 to bounce. The last y of 20 decides that the top side
  // was hit, so only vy turns round: 4 becomes -4 * 0.5 = -2.
  RunLine({188, kPart, 2, 50, 0});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kVy), -2.0f);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kVx), 1.0f);
  // Mirrored top to bottom, 96 (down right) becomes 128 - 96 = 32 (up right).
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kDirection), 32.0f);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kSpeed), 2.0f);
  // A negative restitution counts the hit and changes nothing.
  RunLine({188, kPart, 2, -50, 0});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kSpeed), 2.0f);
}

TEST_F(ParticleCommands, KillDrainsTheTrailOrFreesAtOnce) {
  // With one trail point the place is free at once. With 8 the age becomes -(8 - 1) = -7, and the
  // particle stays in the live count while its trail runs out.
  for (auto [history, want, live] : {std::tuple{1, 0, 0}, std::tuple{8, -7, 1}}) {
    Emitter(kPart, 8, history);
    Particle(kPart, 0, 70, 40, 70, 40);
    RunLine({188, kPart, 1, 0, 1});
    EXPECT_EQ(Age(kPart, 0), want);
    EXPECT_EQ(PSlot(kPart, pslot::kLiveCount), live);
  }
}

TEST_F(ParticleCommands, CollisionEmittersFireOnlyAtParticleEvents) {
  Emitter(kOther, 4, 1, ev::kParticleNoEmit);
  SetPSlot(kPart, pslot::kEmitEndEvent, 3);  // a character: skipped
  SetPSlot(kPart, pslot::kEmitEndCount, 1);
  SetPSlot(kPart, pslot::kEmitHitEvent, kOther);
  // This count is used instead of the emitter's own one per step, so two particles appear.
  SetPSlot(kPart, pslot::kEmitHitCount, 2);
  SetPSlot(kPart, pslot::kEmitHitInherit, 2);
  Particle(kPart, 0, 70.5f, 40.5f, 70, 40);
  SetFld(kPart, 0, particle::kSpeed, 1.5f);
  RunLine({188, kPart, 1, 0, 5});
  EXPECT_EQ(Age(kPart, 0), 0);  // killed all the same
  EXPECT_EQ(PSlot(kOther, pslot::kLiveCount), 2);
  EXPECT_EQ(PSlot(kOther, pslot::kEmitX), 70);
  EXPECT_EQ(PSlot(kOther, pslot::kEmitY), 40);
  // The inherited speed goes back into hundredths: 1.5 becomes 150. The position above is cut to
  // whole numbers, 70.5 to 70.
  EXPECT_EQ(PSlot(kOther, pslot::kSpeed), 150);
}

TEST_F(ParticleCommands, CircleHitIsStrictAndPutsTheParticleOnTheRim) {
  ev::SetI32(kOwn, CR::cHitRan, 10);
  ev::SetI32(kOwn, CR::cCentX, 0);
  ev::SetI32(kOwn, CR::cCentY, 0);
  Particle(kPart, 0, 60, 42, 60, 42);   // 12 below the centre: not inside
  Particle(kPart, 1, 71.9f, 30, 71.9f, 30);  // 11.9 to the right
  SetFld(kPart, 1, particle::kSpeed, 2.0f);
  // The size is added to the radius, 10 + 2 = 12. A distance of exactly 12 misses; the particle at
  // 11.9 is pushed outwards from the centre to 60 + 12 = 72.
  RunLine({191, kPart, 2, 100, 0});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_NEAR(Fld(kPart, 1, particle::kX), 72.0f, 1e-4);
  EXPECT_NEAR(Fld(kPart, 1, particle::kY), 30.0f, 1e-4);
  EXPECT_FLOAT_EQ(Fld(kPart, 0, particle::kY), 42.0f);
}

TEST_F(ParticleCommands, TrailTestCountsTrailPointsUpToN) {
  Emitter(kPart, 8, 6);
  // The head is far away; trail points 0..5 all inside the own rectangle.
  Particle(kPart, 0, 200, 200, 70, 40);
  struct Case {
    float n;
    int32_t want;
  };
  // The second variable limits how many trail points are tested, and -1 means all six. Each point
  // inside counts, so one particle can answer more than 1. Action 9 changes nothing, so the same
  // particle serves every case.
  for (const Case& c : {Case{3, 3}, Case{-1, 6}, Case{0, 0}}) {
    SetVar(F(0), 0.0f);
    SetVar(F(1), c.n);
    RunLine({203, kPart, 1, F(0), 9});
    EXPECT_EQ(RetVal(), c.want) << c.n;
  }
  RunLine({203, kPart, 1, 0, 9});  // no variables: no trail test
  EXPECT_EQ(RetVal(), 0);
  SetVar(F(1), 3.0f);
  RunLine({203, kPart, 1, F(0), 2});  // action 2 ends a particle hit by its trail
  // The age goes to -1 although the trail has six points.
  EXPECT_EQ(Age(kPart, 0), -1);
}

TEST_F(ParticleCommands, RangeSkipsOtherKindsSilently) {
  Emitter(7, 4, 1);
  // Makes event 10 an emitter too, so the range 7 to 10 holds three emitters and one character.
  Emitter(kOther, 4, 1);
  Particle(7, 0, 70, 40, 70, 40);
  Particle(kPart, 0, 70, 40, 70, 40);
  Particle(kOther, 0, 70, 40, 70, 40);
  RunLine({243, 7, kOther, 1, 9});  // event 8 is a character
  EXPECT_EQ(RetVal(), 3);
  EXPECT_EQ(QuitFlag, 0);
  // Unlike the commands for a single event, a range raises no error for an event of another kind.
  EXPECT_TRUE(Boxes().empty());
  ev::SetI32(kOwn, CR::cHitRan, 20);  // centre (60, 30): the particles lie 14.1 away
  ev::SetI32(kOwn, CR::cCentX, 0);
  ev::SetI32(kOwn, CR::cCentY, 0);
  // Action 1 still counts the particles it kills, so the answer is 3 again.
  RunLine({244, 7, kOther, 1, 1});
  EXPECT_EQ(RetVal(), 3);
  EXPECT_EQ(Age(7, 0), 0);  // killed with a trail of one point
}

TEST_F(ParticleCommands, GroupTestsTheOwnEventAndItsActiveChildren) {
  for (int32_t e = 0; e < kEvents; ++e)
    if (e != kOwn && e != kScript && e != kPart) ev::SetStatus(e, ev::kSleep);
  Particle(kPart, 0, 70, 40, 70, 40);    // inside the own rectangle
  Particle(kPart, 1, 150, 40, 150, 40);  // only inside the child's
  RunLine({253, kPart, kPart, 1, 9});
  EXPECT_EQ(RetVal(), 1);
  // An active child (event 7 with parent 7 - 1 = the own event) to the right.
  ev::SetStatus(7, ev::kActive);
  ev::SetI32(7, CR::cParent, -1);
  ev::SetF32(7, CR::cXnpos, 140);
  ev::SetF32(7, CR::cYnpos, 30);
  // The same 20 x 20 rectangle at x 140 covers 140 to 160, which takes in the second particle at
  // 150.
  for (auto f : {CR::cHitX1, CR::cHitY1, CR::cHitX2, CR::cHitY2}) ev::SetI32(7, f, ev::I32(kOwn, f));
  RunLine({253, kPart, kPart, 1, 9});
  EXPECT_EQ(RetVal(), 2);
  // An own event that is no active character, without children, hits nothing.
  ev::SetStatus(7, ev::kSleep);
  ev::SetStatus(kOwn, ev::kSleep);
  RunLine({253, kPart, kPart, 1, 9});
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(ParticleCommands, ZoomedRectangleGrowsAboutThePictureCentre) {
  // Zoom is in percent, so 200 doubles the size. The picture is given the same 0..16 as the hit
  // rectangle, which puts the fixed centre at 8.
  ev::SetF32(kOwn, CR::dZoom, 200.0f);
  ev::SetI32(kOwn, CR::cHitX2, 16);
  ev::SetI32(kOwn, CR::cHitY2, 16);
  ev::SetI32(kOwn, CR::dDrawX1, 0);
  ev::SetI32(kOwn, CR::dDrawY1, 0);
  ev::SetI32(kOwn, CR::dDrawX2, 16);
  ev::SetI32(kOwn, CR::dDrawY2, 16);
  struct Case {
    float x;
    bool hit;
  };
  // The rectangle 0..16 becomes -8..24 around the same centre: 52..84 at x 60.
  for (const Case& c : {Case{52, true}, Case{51.9f, false}, Case{84, true}, Case{84.1f, false}}) {
    Emitter(kPart, 8, 1);
    // y 38 is the middle of the zoomed rectangle, 30 + 8, so only x decides.
    Particle(kPart, 0, c.x, 38, c.x, 38);
    // Size 0 adds no margin, so the limits are those of the zoomed rectangle itself.
    RunLine({255, kPart, kPart, 0, 9});
    EXPECT_EQ(RetVal(), c.hit ? 1 : 0) << c.x;
  }
}

}  // namespace
