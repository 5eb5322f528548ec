// Placement and activation commands run through the interpreter: sleeping characters of a
// range placed at the own event, and action methods switched to idle codes and back.

#include <vector>

#include "commands_scene.h"

namespace {

using namespace cmdtest;

// Runs single placement and pause commands through the interpreter and checks the event state they
// leave behind. The fixture prepares sleeping characters with recognisable stale values and gives
// the own event a known position and motion. A test then adjusts a few fields, calls RunLine with
// a command number and its arguments, and reads the events back through ev. Because each line
// changes the same scene, later checks in a test often depend on which events earlier lines woke;
// tests that loop over cases put the pool back to sleep first.
constexpr int32_t kPutActive = 34, kPutActiveOfs = 77, kPutActiveRev = 87, kPutActiveOfsRev = 88,
                  kPutActiveFan = 123, kPutActive2d = 144, kPutChild = 180, kPutChildRev = 181,
                  kPauseRange = 264, kResumeRange = 265;

// The own event acts as the source of position and motion, and the pool events as the targets.
// Their starting values differ, so a check can tell a field that was copied from one that was
// cleared or left alone.
class PlaceCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    // Events 7..11 are the pool: sleeping characters, moved away from their initial position.
    for (int32_t e = 7; e < kEvents; ++e) {
      ev::SetStatus(e, ev::kSleep);
      // The stale values show whether a reset ran: a placed event ends with cScrCnt 1 instead of 4
      // and cXadd 0 or the own event's 1 instead of 9, while an event woken without a reset keeps
      // -1 and 4.
      ev::SetF32(e, CR::cXnpos, -1);
      ev::SetF32(e, CR::cXadd, 9);
      ev::SetI32(e, CR::cScrCnt, 4);
    }
    SetOwn(100.5f, 50.25f, 7.75f);
    ev::SetF32(kOwn, CR::cXadd, 1);
    ev::SetF32(kOwn, CR::cYadd, 2);
    ev::SetF32(kOwn, CR::cZadd, 3);
  }
  static void SetOwn(float x, float y, float z) {
    ev::SetF32(kOwn, CR::cXnpos, x);
    ev::SetF32(kOwn, CR::cYnpos, y);
    ev::SetF32(kOwn, CR::cZnpos, z);
  }
  // Lists active events in ascending number whatever order the command scanned in, so descending
  // cases show which events were chosen, not the sequence. The loop goes one past the last scene
  // event to catch a range that spills over the end.
  static std::vector<int32_t> Active() {
    std::vector<int32_t> out;
    for (int32_t e = 7; e <= kEvents; ++e)
      if (ev::Status(e) == ev::kActive) out.push_back(e);
    return out;
  }
  // Expects the position in both the cXnpos and cXpos groups and its whole part in the initial
  // position, so 7.75 gives cInitZ 7. Exact float comparison works because the coordinates used
  // are exactly representable in binary.
  static void ExpectPlaced(int32_t e, float x, float y, float z, int32_t ix, int32_t iy, int32_t iz) {
    SCOPED_TRACE(e);
    EXPECT_EQ(ev::Status(e), ev::kActive);
    EXPECT_EQ(ev::I32(e, CR::cActEvt), kOwn);
    EXPECT_EQ(ev::F32(e, CR::cXnpos), x);
    EXPECT_EQ(ev::F32(e, CR::cYnpos), y);
    EXPECT_EQ(ev::F32(e, CR::cZnpos), z);
    EXPECT_EQ(ev::F32(e, CR::cXpos), x);
    EXPECT_EQ(ev::F32(e, CR::cYpos), y);
    EXPECT_EQ(ev::F32(e, CR::cZpos), z);
    EXPECT_EQ(ev::I32(e, CR::cInitX), ix);
    EXPECT_EQ(ev::I32(e, CR::cInitY), iy);
    EXPECT_EQ(ev::I32(e, CR::cInitZ), iz);
    EXPECT_EQ(ev::I32(e, CR::cScrCnt), 1);  // reset
  }
};

// The count covers events actually woken, not events looked at: with count 2 over 7..11, event 7
// is taken, the active 8 is passed over and 9 is second. Descending with count 2, 11 is taken, the
// particle event 10 is passed over and 9 follows. A last number of 0 selects the chain through
// CopyLink, here 9 to 11 and back to 9, which has to end.
TEST_F(PlaceCommands, PutActiveTakesSleepingCharactersInScanOrder) {
  struct Case {
    const char* what;
    Line line;
    std::vector<int32_t> active;  // of events 7..12 afterwards
  };
  // 8 is active already, 10 is a sleeping particle event.
  const Case cases[] = {
      {"count 2 skips the active one", {kPutActive, 7, 11, 2, 1}, {7, 8, 9}},
      {"count 0 takes all", {kPutActive, 7, 11, 0, 1}, {7, 8, 9, 11}},
      {"negative count takes all", {kPutActive, 7, 11, -4, 1}, {7, 8, 9, 11}},
      {"first past last: nothing", {kPutActive, 11, 7, 0, 1}, {8}},
      {"descending, count 1", {kPutActiveRev, 7, 11, 1, 1}, {8, 11}},
      {"descending, first past last: nothing", {kPutActiveRev, 11, 7, 0, 1}, {8}},
      {"range past the scene ends at its end", {kPutActive, 9, 1 << 30, 0, 1}, {8, 9, 11}},
      {"descending from past the scene", {kPutActiveRev, -20, 1 << 30, 2, 1}, {8, 9, 11}},
      {"link chain with a cycle", {kPutActive, 9, 0, 0, 1}, {8, 9, 11}},
      {"first outside the scene", {kPutActive, -3, 0, 0, 1}, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases woke some of these events, and only sleeping ones can be taken, so the pool is
    // restored for each case.
    for (int32_t e = 7; e < kEvents; ++e) ev::SetStatus(e, ev::kSleep);
    ev::SetStatus(8, ev::kActive);
    ev::SetKind(10, 15);
    ev::SetI32(9, CR::CopyLink, 11);
    ev::SetI32(11, CR::CopyLink, 9);
    RunLine(c.line);
    EXPECT_EQ(Active(), c.active);
  }
  // Event 8 was active before every run, so an activator number here would mean it had been placed
  // again.
  EXPECT_EQ(ev::I32(8, CR::cActEvt), 0);
  EXPECT_EQ(ev::Kind(10), 15);
}

// Types 1 and 2 use the own position, 3 and 4 align the two centres; 2 and 4 also copy the own
// motion, while 1 and 3 leave it at 0. Centre alignment adds the own offset and subtracts the
// placed event's: x is 100.5 + 16 - 8 = 108.5 and y is 50 + 16 - 8 = 58.
TEST_F(PlaceCommands, PlacementTypes) {
  // Own centre offset (16, 16), the placed event's (8, 8).
  ev::SetI32(kOwn, CR::cCentX, 16);
  ev::SetI32(kOwn, CR::cCentY, 16);
  for (int32_t e = 7; e < kEvents; ++e) {
    ev::SetI32(e, CR::cCentX, 8);
    ev::SetI32(e, CR::cCentY, 8);
  }
  SetOwn(100.5f, 50, 7.75f);
  RunLine({kPutActive, 7, 7, 0, 1});
  ExpectPlaced(7, 100.5f, 50, 7.75f, 100, 50, 7);
  EXPECT_EQ(ev::F32(7, CR::cXadd), 0);
  RunLine({kPutActive, 8, 8, 0, 2});
  ExpectPlaced(8, 100.5f, 50, 7.75f, 100, 50, 7);
  EXPECT_EQ(ev::F32(8, CR::cXadd), 1);
  EXPECT_EQ(ev::F32(8, CR::cZadd), 3);
  RunLine({kPutActive, 9, 9, 0, 3});
  ExpectPlaced(9, 108.5f, 58, 7.75f, 108, 58, 7);
  EXPECT_EQ(ev::F32(9, CR::cYadd), 0);
  RunLine({kPutActive, 10, 10, 0, 4});
  ExpectPlaced(10, 108.5f, 58, 7.75f, 108, 58, 7);
  EXPECT_EQ(ev::F32(10, CR::cYadd), 2);
  // Type 0: activated where it is, no reset.
  RunLine({kPutActive, 11, 11, 0, 0});
  EXPECT_EQ(ev::Status(11), ev::kActive);
  EXPECT_EQ(ev::I32(11, CR::cActEvt), kOwn);
  EXPECT_EQ(ev::F32(11, CR::cXnpos), -1);
  EXPECT_EQ(ev::I32(11, CR::cScrCnt), 4);
}

TEST_F(PlaceCommands, PutActive2dLeavesDepthAndSkipsChildren) {
  ev::SetI32(7, CR::cParent, -1);  // has a parent
  for (int32_t e : {8, 9}) {
    // Both depth values differ from the own event's 7.75 and 3, so a copied depth would show up.
    ev::SetI32(e, CR::cInitZ, 20);
    ev::SetF32(e, CR::cZadd, 5);
  }
  RunLine({kPutActive2d, 7, 9, 0, 2});
  EXPECT_EQ(ev::Status(7), ev::kSleep);
  for (int32_t e : {8, 9}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(ev::Status(e), ev::kActive);
    EXPECT_EQ(ev::F32(e, CR::cXnpos), 100.5f);
    EXPECT_EQ(ev::F32(e, CR::cYnpos), 50.25f);
    EXPECT_EQ(ev::F32(e, CR::cXadd), 1);
    EXPECT_EQ(ev::I32(e, CR::cInitZ), 20);
    EXPECT_EQ(ev::F32(e, CR::cZnpos), 20);  // from its own initial Z by the reset
    EXPECT_EQ(ev::F32(e, CR::cZadd), 0);    // cleared by the reset, not copied
  }
}

TEST_F(PlaceCommands, PutActiveWithOffsetFromVariables) {
  SetVar(F(2), 10.5f);
  SetVar(F(3), -0.5f);
  // The last argument names the slot of the x offset, and the slot after it supplies y: 100.5 +
  // 10.5 = 111 and 50.25 - 0.5 = 49.75.
  RunLine({kPutActiveOfs, 7, 11, 2, F(2)});
  ExpectPlaced(7, 111, 49.75f, 7.75f, 111, 49, 7);
  ExpectPlaced(8, 111, 49.75f, 7.75f, 111, 49, 7);
  EXPECT_EQ(ev::Status(9), ev::kSleep);
  // Descending; slot 0 reads 0 and the next slot is cRetVal.
  ev::SetI32(kOwn, CR::cRetVal, 3);
  RunLine({kPutActiveOfsRev, 7, 11, 1, 0});
  ExpectPlaced(11, 100.5f, 53.25f, 7.75f, 100, 53, 7);
  EXPECT_EQ(ev::Status(10), ev::kSleep);
  // Slots past the table read 0.
  RunLine({kPutActiveOfs, 9, 9, 0, 680});
  ExpectPlaced(9, 100.5f, 50.25f, 7.75f, 100, 50, 7);
}

// Angle 0 points up, which is negative y, and a quarter of the step count points right. Each
// further event adds the step, wrapped to a full turn: 192 + 128 = 320 becomes 64 of 256.
TEST_F(PlaceCommands, PutActiveFanSendsEachAlongTheNextAngle) {
  struct Case {
    const char* what;
    int32_t steps;
    float count, angle, speed, step;
    std::vector<std::array<float, 3>> want;  // per placed event from 7: xadd, yadd, cMAngle
  };
  const Case cases[] = {
      {"up, right, down", 256, 3, 0, 2, 64, {{0, -2, 0}, {2, 0, 64}, {0, 2, 128}}},
      {"count 0 places one", 256, 0, 64, 1, 64, {{1, 0, 64}}},
      {"angle wraps", 256, 2, 192, 1, 128, {{-1, 0, 192}, {1, 0, 64}}},
      {"4096 steps", 4096, 2, 1024, 1, 1024, {{1, 0, 1024}, {0, 1, 2048}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAngleSteps(c.steps);
    for (int32_t e = 7; e < kEvents; ++e) ev::SetStatus(e, ev::kSleep);
    SetVar(F(0), c.count);
    SetVar(F(1), c.angle);
    SetVar(F(2), c.speed);
    SetVar(F(3), c.step);
    SetVar(F(4), 2);
    SetVar(F(5), 3);
    // F(0) starts four consecutive slots for count, angle, speed and step; F(4) starts the x and y
    // offset, which gives 102.5 and 53.25 below.
    RunLine({kPutActiveFan, 7, 11, F(0), F(4)});
    for (size_t k = 0; k < c.want.size(); ++k) {
      const auto e = static_cast<int32_t>(7 + k);
      SCOPED_TRACE(e);
      EXPECT_EQ(ev::Status(e), ev::kActive);
      EXPECT_EQ(ev::I32(e, CR::cActEvt), kOwn);
      EXPECT_EQ(ev::F32(e, CR::cXnpos), 102.5f);
      EXPECT_EQ(ev::F32(e, CR::cYnpos), 53.25f);
      // The motion comes from trigonometry, so components expected to be 0 may be off by a
      // rounding error.
      EXPECT_NEAR(ev::F32(e, CR::cXadd), c.want[k][0], 1e-6);
      EXPECT_NEAR(ev::F32(e, CR::cYadd), c.want[k][1], 1e-6);
      EXPECT_EQ(ev::I32(e, CR::cMAngle), c.want[k][2]);
      EXPECT_EQ(ev::F32(e, CR::cMSpeed), c.speed);
    }
    // The event after the last expected one must still sleep, otherwise too many were placed.
    EXPECT_EQ(ev::Status(static_cast<int32_t>(7 + c.want.size())), ev::kSleep);
  }
}

TEST_F(PlaceCommands, PutChildMakesOwnEventTheParent) {
  RunLine({kPutChild, 7, 11, 2});
  for (int32_t e : {7, 8}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(ev::Status(e), ev::kActive);
    // The parent is stored relative to the child, so adding cParent to the child's own number
    // gives the parent's number.
    EXPECT_EQ(ev::I32(e, CR::cParent), kOwn - e);
    EXPECT_EQ(ev::I32(e, CR::cActEvt), kOwn);
    // Reset from its own initial position, which stays.
    EXPECT_EQ(ev::F32(e, CR::cXnpos), 10.0f * e);
    EXPECT_EQ(ev::I32(e, CR::cInitX), 10 * e);
    EXPECT_EQ(ev::I32(e, CR::cScrCnt), 1);
  }
  EXPECT_EQ(ev::Status(9), ev::kSleep);
  RunLine({kPutChildRev, 7, 11, 1});
  EXPECT_EQ(ev::I32(11, CR::cParent), kOwn - 11);
  EXPECT_EQ(ev::Status(10), ev::kSleep);
  // A child placed before its parent: a positive offset.
  ev::SetStatus(3, ev::kSleep);
  RunLine({kPutChild, 3, 3, 0});
  EXPECT_EQ(ev::I32(3, CR::cParent), kOwn - 3);
}

// Pausing swaps an action code for its idle partner, for example 0 for 11 or 6 for 7, and resuming
// swaps it back. Action 2 has no partner and stays 2 throughout. For particle events the kind
// changes instead, between 15 and 16.
TEST_F(PlaceCommands, PauseAndResumeRange) {
  // Events 0..11: actions 0, 1, 3, 6, 8, 2 on 0, 1, 3, 4, 5, 7; 8 dead; 9 a particle event;
  // 10 an emitter already idle (kind 16); 11 an array-data event.
  const int32_t ids[] = {0, 1, 3, 4, 5, 7};
  const int32_t actions[] = {0, 1, 3, 6, 8, 2};
  const int32_t idle[] = {11, 4, 5, 7, 9, 2};
  for (int i = 0; i < 6; ++i) {
    ev::SetI32(ids[i], CR::Action, actions[i]);
    // Alternating statuses show that sleeping and active events are both paused; only the dead
    // event 8 is passed over.
    ev::SetStatus(ids[i], i % 2 ? ev::kActive : ev::kSleep);
  }
  ev::SetStatus(8, ev::kDead);
  ev::SetI32(8, CR::Action, 1);
  Put(9, velktest::ParticleEvent({}));
  Put(10, velktest::ParticleEvent({}));
  ev::SetKind(10, 16);
  Put(11, velktest::ArrayEvent({1, 2}));
  ev::SetStatus(11, ev::kActive);
  SetVar(I(0), 11);
  // The literal last number is 0, so the range reaches event 11 only through the variable in the
  // final argument.
  RunLine({kPauseRange, 0, 0, 0, I(0)});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev::I32(ids[i], CR::Action), idle[i]) << ids[i];
  EXPECT_EQ(ev::I32(kOwn, CR::Action), 3);  // the own event is skipped
  EXPECT_EQ(ev::I32(8, CR::Action), 1);
  EXPECT_EQ(ev::Kind(9), 16);
  EXPECT_EQ(ev::Kind(10), 16);
  // The first array value is read at this offset as a float and must survive the pause.
  EXPECT_EQ(ev::F32(11, CR::cInitX.offset), 1);
  // Paused twice stays paused.
  RunLine({kPauseRange, 0, 11});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev::I32(ids[i], CR::Action), idle[i]) << ids[i];
  RunLine({kResumeRange, 0, 11});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev::I32(ids[i], CR::Action), actions[i]) << ids[i];
  EXPECT_EQ(ev::Kind(9), 15);
  // Event 10 was idle before any pause, yet it wakes too: resuming goes by the current idle code
  // and keeps no record of what was paused.
  EXPECT_EQ(ev::Kind(10), 15);
  EXPECT_EQ(ev::I32(kOwn, CR::Action), 3);
  // Nothing when the first lies past the last, and nothing outside the scene.
  RunLine({kPauseRange, 5, 4});
  // Event 5 was resumed to 8 above; a pause would have made it 9.
  EXPECT_EQ(ev::I32(5, CR::Action), 8);
  RunLine({kPauseRange, -100, -1});
  RunLine({kPauseRange, 12, 1 << 30});
  EXPECT_EQ(ev::I32(0, CR::Action), 0);
  EXPECT_EQ(QuitFlag, 0);
}

}  // namespace
