// The particle emitter, the kind routines, particle-to-particle emission and
// the value curves.
#include <climits>
#include <cmath>

#include "formats/char_record.h"
#include "runtime/core/particle_draw.h"
#include "runtime/core/particle_move.h"
#include "runtime/core/path.h"
#include "runtime/platform/platform_ops.h"
#include "test_particle_fixture.h"

using namespace particle_test;
namespace CR = formats::CharRecord;

namespace {

// Checks how particles are emitted, aged, moved, drawn and ended, how one emitter triggers
// another, and how the value curves write to a character event. There is no common set-up: a test
// starts its scene, configures emitters through their slots, calls Alloc and then steps the
// emitter or the kind routine. Scenes of depth 0 look at particle fields alone, while the others
// also read pixels from the back buffer. Where emission would disturb the result, the event is put
// to sleep and its particle is placed by hand.
class ParticleSystem : public ParticleScene {};

// These sit outside the test because the sound hook is a lambda without captures.
int sounds = 0;
int32_t lastSound = -1;

TEST_F(ParticleSystem, EmitsOnlyIntoFreeSlotsAndAFullArrayIsSilent) {
  StartScene(2, 0);
  Emitter(0, 3, 1, 100);
  SetPSlot(0, pslot::kPerStep, 5);
  SetPSlot(0, pslot::kSoundRowPlus1, 1);  // sound row 1
  Alloc();
  SoundTable = {7};
  Platform.soundAvailable = [] { return true; };
  sounds = 0;
  ParticlePlatform.playSound = [](int32_t o) { ++sounds; lastSound = o; };

  // The step asks for 5 particles but the array holds 3, so it stops at 3 with age 1. The sound
  // plays once for the step, not per particle, and row 1 is index 0 of the table, sound 7.
  StepParticleEmitter(0);
  EXPECT_EQ(Ages(0), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(Live(0), 3);
  EXPECT_EQ(PSlot(0, pslot::kMostLive), 3);
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(lastSound, 7);

  StepParticleEmitter(0);  // full: nothing emitted, no sound
  EXPECT_EQ(Live(0), 3);
  EXPECT_EQ(sounds, 1);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ParticleSystem, SoundRowOutsideTheSceneStopsTheRunBeforeTheSleep) {
  StartScene(1, 0);
  Emitter(0, 2, 1, 10);
  // Row 3 means index 2, past the end of a table with one entry.
  SetPSlot(0, pslot::kSoundRowPlus1, 3);
  SetPSlot(0, pslot::kEmitRepeat, 1);
  Alloc();
  SoundTable = {7};
  Platform.soundAvailable = [] { return true; };
  StepParticleEmitter(0);
  // With an emission repeat of 1 the step would normally end by putting the event to sleep. The
  // sound error leaves the routine earlier, so the status is still active.
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(ev::Status(0), ev::kActive);  // the sleep of slot 48 is not reached
  const auto boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("範囲外のサウンドIDが指定されています。"), std::string::npos);
  EXPECT_NE(boxes[0].find("パーティクル描画イベント 生成時の初期情報"), std::string::npos);
}

TEST_F(ParticleSystem, EmissionRepeatOneSleepsAfterTheFirstStep) {
  StartScene(1, 0);
  Emitter(0, 4, 1, 10);
  SetPSlot(0, pslot::kEmitRepeat, 1);
  Alloc();
  // The repeat count of 1 is used up by this step, so the event sleeps although three slots are
  // still free.
  StepParticleEmitter(0);
  EXPECT_EQ(ev::Status(0), ev::kSleep);
}

TEST_F(ParticleSystem, FrameSkipStepsTheEmitterEveryNthFrame) {
  struct Case {
    int32_t skip, frames, emitted;
  };
  // A skip of n emits on one frame in n + 1, and the skipped frames come first: skip 1 over 5
  // frames gives 2, where starting with an emission would give 3.
  for (const Case& c : {Case{0, 6, 6}, Case{2, 6, 2}, Case{1, 5, 2}}) {
    StartScene(1, 0);
    Emitter(0, 20, 1, 100, 0);
    SetPSlot(0, pslot::kFrameSkip, c.skip);
    Alloc();
    for (int f = 0; f < c.frames; ++f) DrawParticleEvent(0);
    // With life 100 nothing dies within these frames and 20 slots are never filled, so the highest
    // live count equals the number emitted.
    EXPECT_EQ(PSlot(0, pslot::kMostLive), c.emitted) << "skip " << c.skip;
  }
}

TEST_F(ParticleSystem, DirectionIncrementPerStepOrPerParticleWithFan) {
  StartScene(1, 0);
  Emitter(0, 8, 1, 100);
  SetPSlot(0, pslot::kPerStep, 3);
  SetPSlot(0, pslot::kDirection, 100);
  SetPSlot(0, pslot::kDirIncrement, 10);
  Alloc();
  // Without the per-particle setting the three particles share direction 100, and the increment is
  // applied afterwards, ready for the next step.
  StepParticleEmitter(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fld(0, i, particle::kDirection), 100.0f);
  EXPECT_EQ(PSlot(0, pslot::kDirection), 110);  // once per step

  StartScene(1, 0);
  Emitter(0, 8, 1, 100);
  SetPSlot(0, pslot::kPerStep, 3);
  SetPSlot(0, pslot::kDirection, 100);
  SetPSlot(0, pslot::kDirIncrement, 10);
  SetPSlot(0, pslot::kDirIncPerParticle, 1);
  SetPSlot(0, pslot::kFanCorrection1, 1);
  Alloc();
  // The fan starts half its spread early: 3 particles 10 apart span 20, so it runs from 100 - 10 =
  // 90 to 110. Without restoring the slot, the whole fan would drift from step to step.
  StepParticleEmitter(0);
  EXPECT_EQ(Fld(0, 0, particle::kDirection), 90.0f);
  EXPECT_EQ(Fld(0, 1, particle::kDirection), 100.0f);
  EXPECT_EQ(Fld(0, 2, particle::kDirection), 110.0f);
  EXPECT_EQ(PSlot(0, pslot::kDirection), 100);  // the fan is centred and the direction restored
}

TEST_F(ParticleSystem, FirstParticleIncrementAndPositionFan) {
  StartScene(1, 0);
  Emitter(0, 8, 1, 100);
  SetPSlot(0, pslot::kPerStep, 2);
  SetPSlot(0, pslot::kDirection, 100);
  SetPSlot(0, pslot::kDirIncrement, 10);
  SetPSlot(0, pslot::kDirIncPerParticle, 1);
  SetPSlot(0, pslot::kFromFirstParticle, 1);  // the first particle already turned
  // Circular area: position direction fanned around 64 per particle.
  SetPSlot(0, pslot::kCircularArea, 1);
  SetPSlot(0, pslot::kInnerRadius, 10);
  SetPSlot(0, pslot::kPosDirection, 64);
  SetPSlot(0, pslot::kPosDirIncrement, 64);
  SetPSlot(0, pslot::kPosDirPerParticle, 1);
  SetPSlot(0, pslot::kFanCorrection2, 1);
  Alloc();
  // The increment comes before the first particle, giving 110 and 120 instead of 100 and 110. The
  // position fan is centred on its own: two particles 64 apart start at 64 - 32 = 32 and end at
  // 96.
  StepParticleEmitter(0);
  EXPECT_EQ(Fld(0, 0, particle::kDirection), 110.0f);
  EXPECT_EQ(Fld(0, 1, particle::kDirection), 120.0f);
  // Positions at directions 32 and 96: both right of the point, above and below.
  EXPECT_GT(Fld(0, 0, particle::kX), 0.0f);
  EXPECT_LT(Fld(0, 0, particle::kY), 0.0f);
  EXPECT_GT(Fld(0, 1, particle::kX), 0.0f);
  EXPECT_GT(Fld(0, 1, particle::kY), 0.0f);
  EXPECT_EQ(PSlot(0, pslot::kPosDirection), 64);  // restored after the step
}

// The life extension is a random addition from 0 up to and including its value, so 37 with
// extension 3 ranges from 37 to 40.
TEST_F(ParticleSystem, LifeExtensionZeroGivesExactLife) {
  StartScene(1, 0);
  Emitter(0, 16, 1, 37);
  SetPSlot(0, pslot::kPerStep, 16);
  Alloc();
  StepParticleEmitter(0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Life(0, i), 37);

  StartScene(1, 0);
  Emitter(0, 64, 1, 37);
  SetPSlot(0, pslot::kPerStep, 64);
  SetPSlot(0, pslot::kLifeExtension, 3);
  Alloc();
  // StartScene seeds the generator with 1, so the 64 draws are the same on each run and can be
  // required to hit both ends of the range.
  StepParticleEmitter(0);
  int lo = INT_MAX, hi = INT_MIN;
  for (int i = 0; i < 64; ++i) {
    lo = std::min(lo, Life(0, i));
    hi = std::max(hi, Life(0, i));
  }
  EXPECT_EQ(lo, 37);
  EXPECT_EQ(hi, 40);
}

TEST_F(ParticleSystem, GeometryPlacesScatterAndCircularArea) {
  StartScene(1, 0);
  Emitter(0, 1, 1, 10);
  SetPSlot(0, pslot::kEmitX, 20);
  SetPSlot(0, pslot::kEmitY, 30);
  SetPSlot(0, pslot::kCircularArea, 1);
  SetPSlot(0, pslot::kInnerRadius, 5);   // every particle exactly at radius 5
  SetPSlot(0, pslot::kPosDirection, 64);  // a quarter turn: to the right
  SetPSlot(0, pslot::kSpeed, 200);
  SetPSlot(0, pslot::kDirection, 128);  // moving down
  Alloc();
  // The step places the particle without moving it: the emission point (20, 30) plus radius 5 to
  // the right is (25, 30). Speed 200 is 2.0, and direction 128 puts all of it into Vy.
  StepParticleEmitter(0);
  EXPECT_NEAR(Fld(0, 0, particle::kX), 25.0f, 1e-4);
  EXPECT_NEAR(Fld(0, 0, particle::kY), 30.0f, 1e-4);
  EXPECT_NEAR(Fld(0, 0, particle::kVx), 0.0f, 1e-4);
  EXPECT_NEAR(Fld(0, 0, particle::kVy), 2.0f, 1e-4);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kSpeed), 2.0f);
  // The trail starts at the particle's own position. If it were left at zero, the first trail
  // drawn would run in from the origin.
  const float* t = ParticleArrayOf(0)->Trail(0, 0);
  EXPECT_NEAR(t[0], 25.0f, 1e-4);
}

TEST_F(ParticleSystem, TowardsTheEmissionPointTurnsEachParticleInwards) {
  StartScene(1, 0);
  Emitter(0, 1, 1, 10);
  SetPSlot(0, pslot::kCircularArea, 1);
  SetPSlot(0, pslot::kInnerRadius, 10);
  SetPSlot(0, pslot::kPosDirection, 64);  // placed to the right of the point
  SetPSlot(0, pslot::kTowardsEmit, 1);
  Alloc();
  StepParticleEmitter(0);
  // The particle lies at bearing 64 from the point, and half a turn further, 64 + 128 = 192, faces
  // back to it.
  EXPECT_EQ(Fld(0, 0, particle::kDirection), 192.0f);  // pointing left, back at the point
}

TEST_F(ParticleSystem, TargetCharacterIsAimedAtEveryStep) {
  StartScene(2, 0);
  Emitter(0, 4, 1, 100);
  ev::SetKind(1, ev::kCharacter);
  ev::SetF32(1, CR::cXnpos.offset, 10.0f);  // straight right of the point (0, 0)
  SetPSlot(0, pslot::kTargetChar, 1);
  Alloc();
  StepParticleEmitter(0);
  EXPECT_EQ(Fld(0, 0, particle::kDirection), 64.0f);
  ev::SetF32(1, CR::cXnpos.offset, 0.0f);
  ev::SetF32(1, CR::cYnpos.offset, 10.0f);  // now straight below
  // The first particle still holds slot 0, so this step fills slot 1. Its direction shows that the
  // aim is taken anew from the target's current position.
  StepParticleEmitter(0);
  EXPECT_EQ(Fld(0, 1, particle::kDirection), 128.0f);
}

TEST_F(ParticleSystem, EmittersNamingEachOtherEndAtTheDepthBound) {
  StartScene(2, 0);
  // Arrays of 1000 leave room for the chain to go on, and life 100 keeps its particles countable.
  Emitter(0, 1000, 1, 100);
  Emitter(1, 1000, 1, 100);
  SetPSlot(0, pslot::kEmitEachEvent, 1);
  SetPSlot(0, pslot::kEmitEachCount, 1);
  SetPSlot(1, pslot::kEmitEachEvent, 0);
  SetPSlot(1, pslot::kEmitEachCount, 1);
  Alloc();
  StepParticleEmitter(0);  // would recurse for ever without the bound
  EXPECT_GT(Live(0), 0);
  EXPECT_GT(Live(1), 0);
  // One particle is emitted per level of the chain, so the live total of both events cannot exceed
  // the depth bound.
  EXPECT_LE(Live(0) + Live(1), kMaxEmitterDepth);
}

TEST_F(ParticleSystem, EmissionWithEachParticleInheritsDirectionAndSpeed) {
  StartScene(2, 0);
  Emitter(0, 1, 1, 100);
  Emitter(1, 4, 1, 100, 1, 1, ev::kParticleNoEmit);
  SetPSlot(0, pslot::kEmitX, 11);
  SetPSlot(0, pslot::kEmitY, 12);
  SetPSlot(0, pslot::kDirection, 40);
  SetPSlot(0, pslot::kSpeed, 250);
  SetPSlot(0, pslot::kEmitEachEvent, 1);
  SetPSlot(0, pslot::kEmitEachCount, 2);
  // Inherit value 3 passes on both direction and speed.
  SetPSlot(0, pslot::kEmitEachInherit, 3);
  Alloc();
  // The receiver is of the kind that does not emit by itself, yet it emits when another event
  // tells it to. The count of 2 comes from the sender and overrides the receiver's own one per
  // step.
  StepParticleEmitter(0);
  EXPECT_EQ(Live(1), 2);
  EXPECT_EQ(PSlot(1, pslot::kEmitX), 11);
  EXPECT_EQ(PSlot(1, pslot::kEmitY), 12);
  EXPECT_EQ(Fld(1, 0, particle::kDirection), 40.0f);
  EXPECT_FLOAT_EQ(Fld(1, 0, particle::kSpeed), 2.5f);
}

TEST_F(ParticleSystem, ZeroLifeAndTrailDoNotDivideByZero) {
  StartScene(1, 0);
  Emitter(0, 2, 1, 0);
  SetPSlot(0, pslot::kHistoryMinus1, -1);  // a trail of no points
  SetPSlot(0, pslot::kColor1R, 200);
  SetPSlot(0, pslot::kBlend1, 50);
  // The per-frame and per-point steps divide by the life and the trail length, both zero here.
  // They have to come out as 0, not as infinity or NaN, and the derived flag is set all the same.
  DeriveParticleValues(0);
  for (int s : {51, 59, 96, 124}) EXPECT_EQ(PSlotF(0, s), 0.0f) << s;
  EXPECT_EQ(PSlot(0, pslot::kBlendTrailStep), 0);
  EXPECT_EQ(PSlot(0, pslot::kDerivedFlag), 1);
}

// ---- The kind routines on a screen ----

TEST_F(ParticleSystem, ParticleLivesItsLifeThenItsTrailDrains) {
  StartScene(1);
  Emitter(0, 1, 3, 4);  // trail of 3 points, life 4
  // Without this limit the slot would be filled again once the trail has drained, and the zeros at
  // the end of the age list would not appear.
  SetPSlot(0, pslot::kEmitRepeat, 1);   // one step only
  SetPSlot(0, pslot::kSpeed, 100);
  SetPSlot(0, pslot::kDirection, 64);
  Alloc();
  std::vector<int32_t> ages;
  for (int f = 0; f < 8; ++f) {
    DrawParticleEvent(0);
    ages.push_back(Age(0, 0));
  }
  // Emitted at 1 and aged in the same frame; past life 4 it drains 2 frames.
  EXPECT_EQ(ages, (std::vector<int32_t>{2, 3, 4, -2, -1, 0, 0, 0}));
  EXPECT_EQ(Live(0), 0);
  EXPECT_NEAR(Fld(0, 0, particle::kX), 4.0f, 1e-4);  // moved on frames of age 1 to 4
}

TEST_F(ParticleSystem, EndOfLifeEmitsButTheClipKillDoesNot) {
  // Both ways of dying leave event 0 empty, but only reaching the end of life triggers the end
  // emission. Event 1's own routine is not run, so its live count changes through that emission
  // alone.
  for (bool clipKill : {false, true}) {
    StartScene(2);
    Emitter(0, 1, 1, 2);
    Emitter(1, 4, 1, 100, 0, 0, ev::kParticleNoEmit);
    SetPSlot(0, pslot::kEmitRepeat, 1);
    SetPSlot(0, pslot::kEmitEndEvent, 1);
    SetPSlot(0, pslot::kEmitEndCount, 1);
    if (clipKill) {
      SetPSlot(0, pslot::kEmitX, -50);  // off the screen
      SetPSlot(0, pslot::kKillOutsideClip, 1);
    }
    Alloc();
    for (int f = 0; f < 4; ++f) DrawParticleEvent(0);
    EXPECT_EQ(Live(0), 0);
    EXPECT_EQ(Live(1), clipKill ? 0 : 1) << clipKill;
  }
}

TEST_F(ParticleSystem, SleepingEventMovesWithoutEmittingAndKind16Freezes) {
  StartScene(2);
  Emitter(0, 2, 1, 100);
  Emitter(1, 2, 1, 100, 1, 1, ev::kParticleNoEmit);
  ev::SetStatus(0, ev::kSleep);
  Alloc();
  Place(0, 0, 1, 5, 5, 1, 0);
  Place(1, 0, 1, 5, 5, 1, 0);
  // Event 0 goes from X 5 to 8 and from age 1 to 4 without gaining a particle. It moves before it
  // draws, so its first dot is at X 6 and the pixel checked at (5, 5) belongs to event 1.
  for (int f = 0; f < 3; ++f) {
    DrawParticleEvent(0);
    DrawParticleEventNoEmit(1);
  }
  EXPECT_EQ(Live(0), 1);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX), 8.0f);
  EXPECT_EQ(Age(0, 0), 4);
  EXPECT_FLOAT_EQ(Fld(1, 0, particle::kX), 5.0f);
  EXPECT_EQ(Age(1, 0), 1);
  EXPECT_EQ(At(5, 5), Raw(255, 255, 255));  // kind 16 still draws it
}

TEST_F(ParticleSystem, CharacterStyleWithoutDrawCharacterNeitherMovesNorAges) {
  StartScene(1);
  Emitter(0, 3, 1, 100, 1, 16);
  SetPSlot(0, pslot::kSpeed, 100);
  Alloc();
  // Five frames are more than the three slots need. The ages stay at 1 and X at 0 despite a speed
  // of 1.0, so the emitter ran while the particle update was left out.
  for (int f = 0; f < 5; ++f) DrawParticleEvent(0);
  EXPECT_EQ(Ages(0), (std::vector<int32_t>{1, 1, 1}));  // the emitter filled the array
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX), 0.0f);
}

TEST_F(ParticleSystem, SkippedFrameMovesButDrawsNothing) {
  StartScene(1);
  Emitter(0, 1, 1, 100);
  ev::SetStatus(0, ev::kSleep);
  Alloc();
  Place(0, 0, 2, 5, 5, 1, 0);
  // The skipped frame still moves the particle to X 6, so the next, drawn frame shows it at 7.
  // Motion thus keeps its pace whether or not frames are drawn.
  FrameSkipFlag = 1;
  DrawParticleEvent(0);
  EXPECT_EQ(CountLit(), 0);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX), 6.0f);
  FrameSkipFlag = 0;
  DrawParticleEvent(0);
  EXPECT_EQ(At(7, 5), Raw(255, 255, 255));
}

TEST_F(ParticleSystem, DrawBeforeMoveAndSkippedFirstFrame) {
  struct Case {
    int32_t before, skipFirst, age;
    int litX;  // -1: nothing drawn
  };
  // By default the move from 5 to 6 comes before drawing, and with the second setting the dot
  // appears at the old position 5. Skipping the first draw affects a particle of age 1 but not one
  // of age 2.
  for (const Case& c : {Case{0, 0, 2, 6}, Case{1, 0, 2, 5}, Case{0, 1, 1, -1}, Case{0, 1, 2, 6}}) {
    StartScene(1);
    Emitter(0, 1, 1, 100);
    ev::SetStatus(0, ev::kSleep);
    SetPSlot(0, pslot::kMoveAfterDraw, c.before);
    SetPSlot(0, pslot::kSkipFirstDraw, c.skipFirst);
    Alloc();
    Place(0, 0, c.age, 5, 5, 1, 0);
    DrawParticleEvent(0);
    EXPECT_EQ(CountLit(), c.litX < 0 ? 0 : 1) << c.before << c.skipFirst << c.age;
    if (c.litX >= 0) {
      EXPECT_NE(At(c.litX, 5), 0u);
    }
  }
}

TEST_F(ParticleSystem, ScrollCorrectionKeepsParticlesWhereTheyWereOnScreen) {
  StartScene(2);
  Emitter(0, 1, 1, 100, 0);
  ev::SetStatus(0, ev::kSleep);
  ev::SetKind(1, ev::kCharacter);
  SetPSlot(0, pslot::kOriginEvent, 1);
  SetPSlot(0, pslot::kScrollCorrection, 1);
  Alloc();
  Place(0, 0, 2, 5, 5);
  // This first frame lets the event take note of the origin at 0. The correction works on the
  // change since the previous frame, so it needs that starting value.
  DrawParticleEvent(0);
  for (float moved : {3.0f, 7.0f}) {
    ev::SetF32(1, CR::dXdwpos.offset, moved);  // the origin event moves right
    DrawParticleEvent(0);
    // The particle's X moves against the origin: origin 3 gives X 2, and origin 7 gives X -2.
    EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX) + PSlotF(0, pslot::kOriginX), 5.0f) << moved;
  }
}

TEST_F(ParticleSystem, DrawingFramesFollowTheHalfFrameFlag) {
  struct Case {
    int32_t setting, half;
    bool moves;
  };
  // Setting 0 runs on both half frames, 1 when the flag is set and 2 when it is clear. The
  // particle's move from 5 to 6 serves as the sign that the routine ran.
  for (const Case& c : {Case{0, 0, true}, Case{0, 1, true}, Case{1, 1, true}, Case{1, 0, false}, Case{2, 0, true},
                        Case{2, 1, false}}) {
    StartScene(1);
    Emitter(0, 1, 1, 100);
    ev::SetStatus(0, ev::kSleep);
    SetPSlot(0, pslot::kDrawFrames, c.setting);
    Alloc();
    Place(0, 0, 1, 5, 5, 1, 0);
    HalfFrameFlag = c.half;
    DrawParticleEvent(0);
    EXPECT_EQ(Fld(0, 0, particle::kX), c.moves ? 6.0f : 5.0f) << c.setting << " " << c.half;
  }
}

TEST_F(ParticleSystem, OriginFollowsTheOriginEventAndDrawOffset) {
  StartScene(2);
  Emitter(0, 1, 1, 100, 0);
  ev::SetStatus(0, ev::kSleep);
  ev::SetKind(1, ev::kCharacter);
  ev::SetI32(1, CR::cCentX.offset, 2);
  ev::SetI32(1, CR::cCentY.offset, 3);
  ev::SetF32(1, CR::dXdwpos.offset, 10.0f);
  ev::SetF32(1, CR::dYdwpos.offset, 20.0f);
  SetPSlot(0, pslot::kOriginEvent, 1);
  SetPSlot(0, pslot::kDrawOffsetX, 1);
  ScreenOffsetX = 4;
  Alloc();
  Place(0, 0, 1, 0, 0);
  // The X origin adds the origin event's centre 2 and drawn position 10, the draw offset 1 and the
  // screen offset 4, making 17. Y has no offsets: 3 + 20 = 23. The particle is at (0, 0), so its
  // pixel is the origin itself.
  DrawParticleEvent(0);
  EXPECT_FLOAT_EQ(PSlotF(0, pslot::kOriginX), 17.0f);
  EXPECT_FLOAT_EQ(PSlotF(0, pslot::kOriginY), 23.0f);
  EXPECT_EQ(At(17, 23), Raw(255, 255, 255));
}

TEST_F(ParticleSystem, ScriptMoveWithoutScriptDataIsAnEventDefinitionError) {
  for (int32_t method : {12, 13}) {
    StartScene(2);
    Emitter(0, 1, 1, 100, method);
    ev::SetStatus(0, ev::kSleep);
    // An array event is neither script nor path data, so both methods must refuse it, each with
    // its own message.
    ev::SetKind(1, ev::kArray);
    SetPSlot(0, pslot::kScriptOrPathEvent, 1);
    SetPSlot(0, pslot::kClipOn, 1);  // its own clip, which must not outlive the error
    Alloc();
    Place(0, 0, 1, 5, 5, 1, 0);
    DrawParticleEvent(0);
    EXPECT_EQ(QuitFlag, 1);
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(method == 12 ? "スクリプトデータを指定してください。" : "パスデータを指定してください。"),
              std::string::npos);
    // The error comes before the drawing is counted, and the clip's right edge is back at the
    // screen width, so later events are not cut by this event's clip.
    EXPECT_EQ(ParticleDrawStats[1].count, 0);
    EXPECT_EQ(kaDraw::State.clipRect[2], kW);
  }
}

TEST_F(ParticleSystem, PositionReferenceDrawsAnotherEventsParticlesWithOwnStyle) {
  StartScene(2);
  Emitter(0, 2, 1, 100, 1, 0);  // holds the particles, draws nothing
  // Move method 11 makes the event draw the particles of the event it refers to, using its own
  // style and colours.
  Emitter(1, 1, 1, 100, 11, 15);
  SetPSlot(1, pslot::kRefParticleEvent, 0);
  SetPSlot(1, pslot::kColor1R, 0);
  SetPSlot(1, pslot::kColor1G, 0);
  SetPSlot(1, pslot::kColor1B, 255);
  SetPSlot(1, pslot::kColor2B, 255);  // colour 2 the same: no fading
  ev::SetStatus(0, ev::kSleep);
  Alloc();
  // Slot 1 lies beyond event 1's own single particle, so drawing it requires the loop to run over
  // the referenced array's count.
  Place(0, 1, 1, 10, 10);
  DrawParticleEvent(1);
  EXPECT_EQ(At(10, 10), Raw(0, 0, 255));
  EXPECT_EQ(At(11, 11), Raw(0, 0, 255));
  EXPECT_EQ(Age(0, 1), 1);  // nothing moved or aged
  EXPECT_EQ(ParticleDrawStats[15].count, 1);
}

TEST_F(ParticleSystem, EmitAtParticleTakesTheLastMovement) {
  StartScene(2, 0);
  Emitter(0, 1, 2, 100);
  Emitter(1, 2, 1, 100);
  Alloc();
  Place(0, 0, 3, 10, 10);
  SetFld(0, 0, particle::kX, 13.0f);  // moved (3, 4) since trail point 0
  SetFld(0, 0, particle::kY, 14.0f);
  // The last movement is the current position less trail point 0: (3, 4), of length 5. It is
  // handed on as speed 500 in hundredths, along with its angle.
  EmitAtParticle(0, 0, 1, 1, 3);
  EXPECT_EQ(PSlot(1, pslot::kEmitX), 13);
  EXPECT_EQ(PSlot(1, pslot::kEmitY), 14);
  EXPECT_EQ(PSlot(1, pslot::kSpeed), 500);
  EXPECT_EQ(PSlot(1, pslot::kDirection), AngleAtan2(3, 4));
  EXPECT_EQ(Live(1), 1);
  // Only particle events can be told to emit.
  ev::SetKind(1, ev::kCharacter);
  SetPSlot(1, pslot::kEmitX, 0);
  // A character's block has another layout, so writing emitter slots into it would damage
  // unrelated fields. The cleared slot has to stay 0.
  EmitAtParticle(0, 0, 1, 1, 3);
  EXPECT_EQ(PSlot(1, pslot::kEmitX), 0);
}

TEST_F(ParticleSystem, StatisticsCountEachDrawingEvent) {
  StartScene(1);
  Emitter(0, 2, 1, 100, 1, 7);
  Alloc();
  DrawParticleEvent(0);
  DrawParticleEvent(0);
  // The count goes up once per drawn event and frame. Counting particles would give 1 + 2 = 3, as
  // the second frame has two of them.
  EXPECT_EQ(ParticleDrawStats[7].count, 2);
}

TEST_F(ParticleSystem, EventPassRunsParticleEventsThroughTheInstalledTables) {
  StartScene(1);
  Emitter(0, 4, 1, 100, 1, 1);
  SetPSlot(0, pslot::kEmitX, 10);
  SetPSlot(0, pslot::kEmitY, 10);
  SetPSlot(0, pslot::kDirection, 64);
  SetPSlot(0, pslot::kSpeed, 100);
  SetPSlot(0, pslot::kEmitRepeat, 1);
  Alloc();
  // The tables are emptied first, so the event pass depends on what the three init functions
  // install and not on entries left by StartScene.
  ParticleDrawFunc.fill(nullptr);
  ParticleMoveFunc.fill(nullptr);
  InitParticleMoveFunc();
  InitParticleDrawFunc32();
  InitEventKindFunc();
  // The particle is emitted at X 10 and moves in that same pass, so three passes bring it to 13.
  // The event falls asleep after the first emission but goes on moving and drawing.
  for (int f = 0; f < 3; ++f) RunEventPass();
  EXPECT_EQ(Live(0), 1);
  EXPECT_FLOAT_EQ(Fld(0, 0, particle::kX), 13.0f);
  EXPECT_EQ(At(13, 10), Raw(255, 255, 255));
}

TEST_F(ParticleSystem, HostileBlocksNeitherCrashNorOverflow) {
  // Every setting at an extreme, the named events out of range or a character
  // full of the same bytes; every move and draw method, and particles whose
  // own fields are extreme too. The sanitizers fail this test on any overflow;
  // the checks below catch writes that stay inside memory but not inside
  // what the particle code owns.
  for (int32_t fill : {INT32_MAX, INT32_MIN, -1}) {
    for (bool namesEvent1 : {false, true}) {
      StartScene(2);
      DrawWorkObject = kaDraw::CreateObject(kW, kW, 1);
      Emitter(0, 4, 3, 100);
      for (int32_t n = 3; n <= 148; ++n)
        if (n != 43 && n != 44) SetPSlot(0, n, fill);
      ev::SetKind(1, ev::kCharacter);
      ev::SetStatus(1, ev::kActive);
      for (int32_t off = 0; off < kEventBlockSize; off += 4) ev::SetI32(1, off, fill);
      if (namesEvent1)
        for (int32_t n : pslot::kEventIdSlots) SetPSlot(0, n, 1);
      // The arrays are allocated after the fill, so allocation has to cope with the extreme
      // settings as well.
      Alloc();
      // What no setting may change: the array's shape, the scene's event
      // count and which image objects exist. (The character styles place and
      // animate event 1, so its block may change.)
      const ParticleArray* array = ParticleArrayOf(0);
      ASSERT_NE(array, nullptr);
      const int32_t count = array->count, history = array->history;
      const int32_t events = EventCount;
      // Lists the indices of the table entries that have a name, so that an object created or
      // removed by a draw method shows up as a difference.
      auto objects = [] {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < kaDraw::kObjectCount; ++i)
          if (kaDraw::DrawObjectTable[size_t(i)].name[0]) v.push_back(i);
        return v;
      };
      const std::vector<int32_t> objectsBefore = objects();
      for (int32_t move = 0; move < kParticleMoveMethods; ++move)
        for (int32_t style = 0; style < kParticleDrawMethods; ++style) {
          SetPSlot(0, pslot::kMoveMethod, move);
          SetPSlot(0, pslot::kDrawMethod, style);
          ev::SetStatus(0, ev::kActive);
          // The status and quit flag are reset for each pair of methods, since an earlier step may
          // have put the event to sleep or raised an error.
          QuitFlag = 0;
          Place(0, 0, 5, 10, 10, 1, 1);
          // An age at the upper limit overflows if it is incremented without a check, and NaN or
          // 1e30 cannot be converted to a pixel coordinate. The next particle has a negative age,
          // which takes the trail-draining path.
          Place(0, 1, INT32_MAX, std::nanf(""), 1e30f, -1e30f, 0);
          Place(0, 2, INT32_MIN + 1, -1e30f, 1e30f, 0, 0);
          ev::StoreI32(P(0, 2), particle::kLife, INT32_MIN);
          // 3e9 is a finite float but lies outside the range of a 32-bit integer.
          ParticleArrayOf(0)->Trail(0, 1)[0] = 3e9f;
          StepParticleEmitter(0);
          DrawParticleEvent(0);
          DrawParticleEventNoEmit(0);
          // The event emits into itself, with the extreme value as both count and inherit setting.
          EmitAtParticle(0, 0, 0, fill, fill);
          ParticleCurveInt(1, 0, 0, 0);
          ParticleCurveFloat(1, 0, 0, 0);
          SCOPED_TRACE(::testing::Message() << "fill " << fill << " move " << move << " style " << style);
          // Comparing the pointer catches an array that was freed and allocated again, even if its
          // sizes are unchanged.
          ASSERT_EQ(ParticleArrayOf(0), array);
          ASSERT_EQ(array->count, count);
          ASSERT_EQ(array->history, history);
          ASSERT_EQ(array->records.size(), size_t(count) * kParticleSize);
          ASSERT_EQ(array->trails.size(), size_t(count));
          // A trail point is an x and a y, hence two floats per point of history.
          for (const auto& t : array->trails) ASSERT_EQ(t.size(), size_t(history) * 2);
        }
      EXPECT_EQ(EventCount, events);
      EXPECT_EQ(objects(), objectsBefore);
      // The settings may raise error boxes. They are taken here and dropped, as their number is
      // not part of this test.
      TakeBoxes();
    }
  }
}

TEST_F(ParticleSystem, LineToAFarPointDrawsItsVisiblePart) {
  StartScene(1);
  Emitter(0, 1, 2, 100, 0, 3);
  for (int32_t n : {pslot::kColor2R, pslot::kColor2G, pslot::kColor2B}) SetPSlot(0, n, 255);  // the trail in white too
  ev::SetStatus(0, ev::kSleep);
  Alloc();
  Place(0, 0, 5, 10, 10);
  // Where it was last frame, a billion pixels away (the update shifts it to point 1).
  ParticleArrayOf(0)->Trail(0, 0)[0] = 1.0e9f;
  DrawParticleEvent(0);
  // The line leaves the screen on the right, so its visible part is X 10 to 63. Pixel 9 must stay
  // dark, as the line has to start at the particle and not run the wrong way.
  for (int x = 10; x < kW; ++x) EXPECT_NE(At(x, 10), 0u) << x;
  EXPECT_EQ(At(9, 10), 0u);
}

// ---- Value curves ----

TEST_F(ParticleSystem, BlendCurves) {
  StartScene(2, 0);
  Emitter(0, 1, 1, 100);
  ev::SetKind(1, ev::kCharacter);
  Alloc();
  SetPSlot(0, pslot::kBlend1, 80);
  // The step is written after Alloc, so the curve works with this value and not with one derived
  // from the blend settings.
  SetPSlotF(0, pslot::kBlendLifeStep, 0.5f);
  SetPSlot(0, pslot::kBlendWaveSpeed, 100);  // k = 1
  struct Case {
    int32_t row, age;
    int32_t want;
  };
  // V = 80 - age * 0.5; tau = age / 60; s = sin(pi * age / life).
  const Case cases[] = {
      {0, 20, 70},
      {1, 30, 65},                                                 // (1 - cos pi) / 2 = 1
      {2, 0, 40},                                                  // 0.75 - 0.25
      {3, 0, 0},                                                   // atan 0
      {4, 0, 80},                                                  // starts at V
      {4, 60, static_cast<int32_t>((1 - std::atan(M_PI) / (M_PI / 2)) * 50)},  // falls
      {5, 50, 55},                                                 // |sin(pi/2)| = 1
      {6, 50, 0},
  };
  // Row 4 at age 60, for example: V is 80 - 30 = 50 and tau is 1, so atan(pi) / (pi / 2) is about
  // 0.80, and the remaining 0.196 * 50 = 9.8 is cut to 9.
  for (const Case& c : cases) {
    Place(0, 0, c.age, 0, 0, 0, 0, 100);
    // The -7 is a marker no curve here produces. It separates a written 0, as rows 3 and 6 expect,
    // from a blend that was left alone.
    ev::SetI32(1, CR::dBlend.offset, -7);
    SetPSlot(0, pslot::kBlendWave, c.row);
    ParticleCurveInt(1, 0, 0, 0);
    EXPECT_EQ(ev::I32(1, CR::dBlend.offset), c.want) << "row " << c.row;
  }
  // Row 7 has no curve, so the character keeps the blend it had.
  SetPSlot(0, pslot::kBlendWave, 7);
  ev::SetI32(1, CR::dBlend.offset, -7);
  ParticleCurveInt(1, 0, 0, 0);
  EXPECT_EQ(ev::I32(1, CR::dBlend.offset), -7);
}

TEST_F(ParticleSystem, ZoomCurvesWriteZoomOrExplicitSize) {
  StartScene(2, 0);
  Emitter(0, 1, 1, 100);
  ev::SetKind(1, ev::kCharacter);
  ev::SetI32(1, CR::CellWidth.offset, 20);
  ev::SetI32(1, CR::CellHeight.offset, 10);
  Alloc();
  SetPSlot(0, pslot::kZoom1, 200);
  SetPSlot(0, pslot::kZoomWaveSpeed, 100);
  Place(0, 0, 30, 0, 0, 0, 0, 100);  // rows 1 (and 5, 9): g = 1 at tau = 0.5
  SetPSlot(0, pslot::kZoomWave, 0);
  ParticleCurveFloat(1, 0, 0, 0);
  EXPECT_FLOAT_EQ(ev::F32(1, CR::dZoom.offset), 200.0f);
  // Row 5 sets an explicit size instead of a zoom: dZoom takes the marker value 99999, and the 20
  // x 10 cell at 200 percent becomes 40 x 20.
  SetPSlot(0, pslot::kZoomWave, 5);
  ParticleCurveFloat(1, 0, 0, 0);
  EXPECT_FLOAT_EQ(ev::F32(1, CR::dZoom.offset), 99999.0f);
  EXPECT_NEAR(ev::F32(1, CR::dSXsize.offset), 40.0f, 1e-3);
  EXPECT_NEAR(ev::F32(1, CR::dSYsize.offset), 20.0f, 1e-3);
  Place(0, 0, 60, 0, 0, 0, 0, 100);  // g = 0 at tau = 1
  // Row 9 applies the wave to the height alone, so at g = 0 the width stays 40 while the height
  // drops to 0.
  SetPSlot(0, pslot::kZoomWave, 9);
  ParticleCurveFloat(1, 0, 0, 0);
  EXPECT_NEAR(ev::F32(1, CR::dSXsize.offset), 40.0f, 1e-3);
  EXPECT_NEAR(ev::F32(1, CR::dSYsize.offset), 0.0f, 1e-3);
  Place(0, 0, 50, 0, 0, 0, 0, 100);
  // Row 14 writes the zoom itself again. At age 50, half the life, the value is 0 and replaces the
  // 99999 left by the rows before.
  SetPSlot(0, pslot::kZoomWave, 14);
  ParticleCurveFloat(1, 0, 0, 0);
  EXPECT_NEAR(ev::F32(1, CR::dZoom.offset), 0.0f, 1e-3);
}

}  // namespace
