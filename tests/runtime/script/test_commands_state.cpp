// Event state commands run through the interpreter: status of ranges, finding and counting,
// pausing, areas and animation patterns.

#include <vector>

#include "commands_scene.h"
#include "formats/blocks.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/script/commands_state.h"
#include "runtime/state/scene_tables.h"

namespace {

using namespace cmdtest;

// Command numbers as they stand in script data, used as the first field of a Line.
constexpr int32_t kKill = 9, kSleep = 10, kActivate = 11, kFindDead = 24, kFindSleep = 25, kAreaKeep = 35,
                  kAnimSet = 54, kPause = 78, kResume = 79, kAnimLoop = 80, kAnimOnce = 81, kSleepCount = 82,
                  kCountActive = 89, kAreaActive = 177, kAreaSleep = 178, kAreaKill = 267;

// Runs state commands from the own event, kOwn, whose lines are held by the event kScript. Tests
// that change whole ranges leave kScript out.
class StateCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    // Area commands that name event 0 measure against this screen size, so the expected edges are
    // 640 and 480.
    SceneViewport = SceneRect{0, 0, 640, 480};
  }
  void TearDown() override {
    SceneViewport = SceneRect{};
    CommandScene::TearDown();
  }
  static int32_t Status(int32_t e) { return ev::Status(e); }
  static void SetStatuses(std::initializer_list<int32_t> ids, int32_t status) {
    for (int32_t e : ids) ev::SetStatus(e, status);
  }
  // Moves an event away from where a reset would put it.
  static void Displace(int32_t e) {
    // Neither value is one that WasReset accepts, so a reset that did not happen cannot pass for
    // one.
    ev::SetF32(e, CR::cXnpos, 999);
    ev::SetF32(e, CR::cXadd, 3);
  }
  // True only if the position is back at its initial X, the speed is 0 and the run counter is 1.
  // The 1 is what activation leaves; a kill with the reset flag leaves 0 instead, so this check
  // does not suit that case.
  static bool WasReset(int32_t e) {
    return ev::F32(e, CR::cXnpos) == static_cast<float>(ev::I32(e, CR::cInitX)) && ev::F32(e, CR::cXadd) == 0 &&
           ev::I32(e, CR::cScrCnt) == 1;
  }
  // Starts with the derived flag at 1, as if the emitter settings had been worked out already.
  // Tests read it back through kEmitterSetUp: 0 means they are to be derived again, 1 means they
  // were left alone.
  void MakeParticle(int32_t e, int32_t status) {
    Put(e, velktest::ParticleEvent({{formats::ParticleDataBlock::kDerivedFlag, 1}}));
    ev::SetStatus(e, status);
  }
};

// ---- kill, sleep, activate ----

TEST_F(StateCommands, KillWithoutArgumentsKillsOwnEventAndTheRunGoesOn) {
  // With no first event given, the command means the event that runs it. The marked lines after it
  // show whether the run was cut short.
  Script({{kKill}});
  MarkLines(1);
  Run();
  EXPECT_EQ(Status(kOwn), ev::kDead);
  EXPECT_EQ(ev::I32(kOwn, CR::cNowFlg), 2);
  EXPECT_TRUE(Ran(49));
  EXPECT_EQ(ev::I32(kOwn, CR::cScrCnt), 1);  // a dead event's run does not count
}

TEST_F(StateCommands, ActivateRangeFromVariableResetsOnlyThoseNotActive) {
  SetStatuses({7, 9}, ev::kSleep);
  MakeParticle(10, ev::kDead);
  // Event 8 is moved as well although it is active, so that its unchanged 999 shows that the
  // command passed it over.
  for (int32_t e : {7, 8, 9}) Displace(e);
  SetVar(I(0), 10);
  // The fields are first event, reset flag, variable for the first event and variable for the
  // last. Here the range is 7 to 10, with the 10 taken from I(0).
  RunLine({kActivate, 7, 1, 0, I(0)});
  for (int32_t e : {7, 9}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(Status(e), ev::kActive);
    EXPECT_EQ(ev::I32(e, CR::cActEvt), kOwn);
    EXPECT_TRUE(WasReset(e));
  }
  // Already active: untouched.
  EXPECT_EQ(ev::F32(8, CR::cXnpos), 999);
  EXPECT_EQ(ev::I32(8, CR::cActEvt), 0);
  // A particle event derives its emitter settings again.
  EXPECT_EQ(Status(10), ev::kActive);
  EXPECT_EQ(ev::I32(10, script::evcmd::kEmitterSetUp), 0);
  EXPECT_EQ(Status(11), ev::kActive);
}

TEST_F(StateCommands, StatusRangeCases) {
  struct Case {
    const char* what;
    Line line;
    std::vector<int32_t> changed;  // events that reach the command's status
  };
  // Without a last event only the first is meant: I(2) holds 4, so just event 4 goes to sleep.
  // Otherwise the ends are clipped to the scene: -5 to 1 becomes 0 to 1, and 10 to 1 << 30 becomes
  // 10 to 11.
  const Case cases[] = {
      {"last below first", {kActivate, 9, 0, 0, I(0)}, {}},                // I(0) holds 5
      {"first from a variable holding 0 means own", {kSleep, 3, 0, I(1), 0}, {kOwn}},
      {"first from a variable", {kSleep, 0, 0, I(2), 0}, {4}},              // I(2) holds 4
      {"negative first starts at event 0", {kKill, -5, 0, I(3), I(4)}, {0, 1}},  // I(3) -5, I(4) 1
      {"last past the scene stops at its end", {kKill, 10, 0, 0, I(5)}, {10, 11}},
      {"first past the scene is nothing", {kKill, 5000, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each event starts in a status other than the one the command sets, so a match afterwards is
    // a real change.
    for (int32_t e = 0; e < kEvents; ++e)
      if (e != kScript) ev::SetStatus(e, c.line.cmd == kActivate ? ev::kSleep : ev::kActive);
    SetVar(I(0), 5);
    SetVar(I(1), 0);
    SetVar(I(2), 4);
    SetVar(I(3), -5);
    SetVar(I(4), 1);
    SetVar(I(5), 1 << 30);
    // The own event has to be active again before the line runs, as the loop above may have put it
    // to sleep and an earlier case may have done so too.
    ev::SetStatus(kOwn, ev::kActive);
    RunLine(c.line);
    const int32_t want = c.line.cmd == kKill ? ev::kDead : c.line.cmd == kSleep ? ev::kSleep : ev::kActive;
    for (int32_t e = 0; e < kEvents; ++e) {
      if (e == kScript) continue;
      bool in = std::find(c.changed.begin(), c.changed.end(), e) != c.changed.end();
      if (in) {
        EXPECT_EQ(Status(e), want) << e;
      } else if (e != kOwn) {
        // The own event is left out because it was made active by hand; in the activate case it
        // already has the wanted status without being in the range.
        EXPECT_NE(Status(e), want) << e;
      }
    }
    EXPECT_EQ(ev::Status(EventCount), 0);  // the scratch record was not reached
  }
  // Odd ranges are no script errors: the run is not ended by any of the cases.
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(StateCommands, KillAndSleepResetFlagClearsRunCounter) {
  // 5 differs from both 0 and 1, so a cleared counter cannot be mistaken for an untouched one.
  for (int32_t e : {7, 8, 9, 10}) ev::SetI32(e, CR::cScrCnt, 5);
  MakeParticle(11, ev::kActive);
  // Two ranges in one run: 7 to 8 is killed with the reset flag, 9 to 11 is put to sleep without
  // it.
  Script({{kKill, 7, 1, 0, I(0)}, {kSleep, 9, 0, 0, I(1)}});
  SetVar(I(0), 8);
  SetVar(I(1), 11);
  Run();
  EXPECT_EQ(ev::I32(7, CR::cScrCnt), 0);
  EXPECT_EQ(ev::I32(8, CR::cNowFlg), 2);
  EXPECT_EQ(Status(9), ev::kSleep);
  EXPECT_EQ(ev::I32(9, CR::cScrCnt), 5);      // no reset flag
  EXPECT_EQ(ev::I32(11, script::evcmd::kEmitterSetUp), 1);   // no reset flag
  EXPECT_EQ(Status(11), ev::kSleep);
}

TEST_F(StateCommands, PathActivationResetsTheNamedEvent) {
  ev::SetStatus(9, ev::kSleep);
  Displace(9);
  // Calls the function directly, not through a script line: event 7 is the one moving, 9 is the
  // one to wake, and 7 is then recorded as the activator.
  ActivateEventRange(EventArray, VariableGetterTable, VariableSetterTable, 7, 9, 1, 0, 0);
  EXPECT_EQ(Status(9), ev::kActive);
  EXPECT_TRUE(WasReset(9));
  EXPECT_EQ(ev::I32(9, CR::cActEvt), 7);
  // Value 0 names the moving event itself, which does not become its own activator.
  ev::SetStatus(8, ev::kSleep);
  ActivateEventRange(EventArray, VariableGetterTable, VariableSetterTable, 8, 0, 1, 0, 0);
  EXPECT_EQ(Status(8), ev::kActive);
  EXPECT_EQ(ev::I32(8, CR::cActEvt), 0);
}

// ---- find and count ----

TEST_F(StateCommands, FindScansRangeOrSourceLinks) {
  struct Case {
    const char* what;
    Line line;
    int32_t want;
  };
  // Dead: 3 (particle kind), 5, 9, 10; sleeping: 4. Links: 3 -> 9, 4 -> 7 -> 4 (a cycle).
  const Case cases[] = {
      {"link followed past a non-character", {kFindDead, 3, 0}, 9},
      {"first beyond last checks first only", {kFindDead, 10, 5}, 10},
      {"first beyond last, no match", {kFindDead, 8, 5}, 0},
      {"ascending range", {kFindDead, 4, 11}, 5},
      {"link cycle ends", {kFindDead, 4, 0}, 0},
      {"sleeping", {kFindSleep, 0, 11}, 4},
      {"first outside the scene", {kFindDead, -3, 0}, 0},
      {"negative first, then from event 0", {kFindSleep, -3, 4}, 4},
  };
  // Kind 15 is no character, so event 3 is skipped although it is dead. With a last event of 0 the
  // search follows CopyLink instead of a range: from 3 it goes to 9, which is dead and a
  // character, and answers 9.
  ev::SetKind(3, 15);
  SetStatuses({3, 5, 9, 10}, ev::kDead);
  ev::SetStatus(4, ev::kSleep);
  ev::SetI32(3, CR::CopyLink, 9);
  ev::SetI32(4, CR::CopyLink, 7);
  // Closes the cycle 4 -> 7 -> 4. Neither event is dead, so the search has to notice that it is
  // going round and answer 0 instead of running forever.
  ev::SetI32(7, CR::CopyLink, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 0 is a proper answer, meaning nothing found, so -1 is set first to show that the command did
    // answer.
    ev::SetI32(kOwn, CR::cRetVal, -1);
    RunLine(c.line);
    EXPECT_EQ(RetVal(), c.want);
  }
}

TEST_F(StateCommands, CountActiveCountsCharactersOnly) {
  // Events 0..9: active characters 1, 3, 6 (own), 8; active particle events 4, 5.
  for (int32_t e = 0; e < 10; ++e)
    if (e != kScript) ev::SetStatus(e, ev::kSleep);
  // With the others asleep, these four characters are the whole count. The two active particle
  // events made next must not raise it to 6.
  SetStatuses({1, 3, kOwn, 8}, ev::kActive);
  MakeParticle(4, ev::kActive);
  MakeParticle(5, ev::kActive);
  RunLine({kCountActive, 0, 9, F(0)});
  EXPECT_EQ(RetVal(), 4);
  EXPECT_EQ(Var(F(0)), 4);
  // Without a destination only the answer.
  SetVar(F(0), 0);
  RunLine({kCountActive, 0, 3, 0});
  // The range 0 to 3 holds the active characters 1 and 3. F(0) was cleared before and stays 0,
  // since no destination was given.
  EXPECT_EQ(RetVal(), 2);
  EXPECT_EQ(Var(F(0)), 0);
}

TEST_F(StateCommands, SleepCountStopsAtLimit) {
  struct Case {
    int32_t limit, reset;
    std::vector<int32_t> asleep;
  };
  // The limit counts events put to sleep, not events looked at: with 2, events 7 and 9 go to
  // sleep, the dead 8 between them does not count, and 10 stays awake. Limits of 0 and -1 both
  // mean no limit.
  const Case cases[] = {{2, 0, {7, 9}}, {0, 1, {7, 9, 10}}, {-1, 0, {7, 9, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    SetStatuses({7, 9, 10}, ev::kActive);
    ev::SetStatus(8, ev::kDead);
    for (int32_t e : {7, 9, 10}) ev::SetI32(e, CR::cScrCnt, 3);
    RunLine({kSleepCount, 7, 10, c.limit, c.reset});
    for (int32_t e : {7, 9, 10}) {
      bool in = std::find(c.asleep.begin(), c.asleep.end(), e) != c.asleep.end();
      EXPECT_EQ(Status(e), in ? ev::kSleep : ev::kActive) << e;
      // The counter is cleared only for events that this command put to sleep, and only with the
      // reset flag.
      EXPECT_EQ(ev::I32(e, CR::cScrCnt), in && c.reset ? 0 : 3) << e;
    }
    EXPECT_EQ(Status(8), ev::kDead);
  }
}

// ---- pause and resume ----

TEST_F(StateCommands, PauseEveryEventButOwnAndResume) {
  // The three arrays belong together by index. Each running action has a paused one of its own: 0
  // and 11, 1 and 4, 3 and 5, 6 and 7, 8 and 9. As no two share a paused value, resume can find
  // the way back. Action 2 has none and stays 2.
  const int32_t actions[] = {0, 1, 3, 6, 8, 2};
  const int32_t idle[] = {11, 4, 5, 7, 9, 2};
  const int32_t events[] = {0, 1, 3, 4, 5, 7};
  for (int i = 0; i < 6; ++i) ev::SetI32(events[i], CR::Action, actions[i]);
  ev::SetStatus(8, ev::kDead);  // below 300: not paused
  ev::SetI32(8, CR::Action, 1);
  // A particle event is paused by its kind, 15 to 16, not by its action, and this happens even
  // while it is asleep.
  MakeParticle(9, ev::kSleep);
  Script({{kPause}});
  Run();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev::I32(events[i], CR::Action), idle[i]) << events[i];
  // Without an argument the own event is left out, so its action stays 3; otherwise it would have
  // become 5.
  EXPECT_EQ(ev::I32(kOwn, CR::Action), 3);
  EXPECT_EQ(ev::I32(8, CR::Action), 1);
  EXPECT_EQ(ev::Kind(9), 16);
  EXPECT_EQ(ev::Kind(kScript), 10);
  Script({{kResume}});
  Run();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ev::I32(events[i], CR::Action), actions[i]) << events[i];
  EXPECT_EQ(ev::Kind(9), 15);
}

TEST_F(StateCommands, PauseOneEventByLiteralOrVariable) {
  ev::SetI32(7, CR::Action, 1);
  ev::SetI32(8, CR::Action, 1);
  SetVar(I(0), 8);
  RunLine({kPause, 7, 0});
  EXPECT_EQ(ev::I32(7, CR::Action), 4);
  EXPECT_EQ(ev::I32(8, CR::Action), 1);
  // The variable goes before the literal: 8 is paused, and 7 keeps the 4 from the line before.
  RunLine({kPause, 7, I(0)});
  EXPECT_EQ(ev::I32(8, CR::Action), 4);
  EXPECT_EQ(ev::I32(7, CR::Action), 4);  // paused twice: still 4
  // The own event may be named; an ID outside the scene is nothing.
  RunLine({kPause, kOwn, 0});
  // Action 3 turns into its paused value 5, which shows that the own event is exempt only when no
  // event is named.
  EXPECT_EQ(ev::I32(kOwn, CR::Action), 5);
  ev::SetI32(kOwn, CR::Action, 3);
  RunLine({kPause, 4000, 0});
  RunLine({kResume, -2, 0});
  EXPECT_EQ(QuitFlag, 0);
}

// ---- areas ----

TEST_F(StateCommands, AreaActiveAndLeaveCases) {
  // Area: event 0 at (0, 0) with the scene's screen 640 x 480; own cell 32 x 32.
  struct Case {
    const char* what;
    float x, y;
    int32_t status;
    // Fields of kAreaActive: area event, margin, action, side mask. Action 1 kills, 2 puts to
    // sleep, 0 does nothing. Fields of kAreaSleep and kAreaKill: area event, reset flag, margin,
    // side mask. A mask of 0 means all sides.
    Line line;
    // The answers run opposite ways: kAreaActive gives 1 when the cell is inside, while the sleep
    // and kill commands give 1 when it has left on a side that counts.
    int32_t wantStatus, wantRet;
  };
  // Side bits are 1 above, 2 right, 4 below and 8 left, so the mask 14 is all but above. The own
  // cell is 32 high: at y -40 its lower edge is at -8 and it is outside, at -32 that edge is at 0
  // and it is not yet. A margin of 10 covers the -8.
  const Case cases[] = {
      {"inside wakes a sleeping event", 100, 100, ev::kSleep, {kAreaActive, 0, 0, 2, 0}, ev::kActive, 1},
      {"right outside, side not in mask", 700, 100, ev::kActive, {kAreaActive, 0, 0, 2, 8}, ev::kActive, 0},
      {"right outside, side in mask", 700, 100, ev::kActive, {kAreaActive, 0, 0, 2, 2}, ev::kSleep, 0},
      {"right outside, kill", 700, 100, ev::kActive, {kAreaActive, 0, 0, 1, 0}, ev::kDead, 0},
      {"right outside, no action", 700, 100, ev::kActive, {kAreaActive, 0, 0, 0, 0}, ev::kActive, 0},
      {"margin keeps it inside", 700, 100, ev::kActive, {kAreaActive, 0, 100, 2, 0}, ev::kActive, 1},
      {"on the right edge is outside", 640, 100, ev::kSleep, {kAreaActive, 0, 0, 2, 0}, ev::kSleep, 0},
      {"above", 100, -40, ev::kActive, {kAreaSleep, 0, 0, 0, 0}, ev::kSleep, 1},
      {"exactly one cell above sets no bit", 100, -32, ev::kActive, {kAreaSleep, 0, 0, 0, 0}, ev::kActive, 0},
      {"above within the margin", 100, -40, ev::kActive, {kAreaSleep, 0, 0, 10, 0}, ev::kActive, 0},
      {"above, mask without it", 100, -40, ev::kActive, {kAreaKill, 0, 0, 0, 14}, ev::kActive, 0},
      {"left, kill", -40, 100, ev::kActive, {kAreaKill, 0, 0, 0, 8}, ev::kDead, 1},
      {"below, already asleep", 100, 481, ev::kSleep, {kAreaSleep, 0, 0, 0, 4}, ev::kSleep, 1},
      {"area event outside the scene", 700, 100, ev::kActive, {kAreaSleep, 900, 0, 0, 0}, ev::kActive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ev::SetF32(kOwn, CR::cXnpos, c.x);
    ev::SetF32(kOwn, CR::cYnpos, c.y);
    // Some cases start asleep, as the area commands must work for a sleeping event too; otherwise
    // nothing could wake it.
    ev::SetStatus(kOwn, c.status);
    // The answers are 0 and 1, so -1 shows up a command that gave none.
    ev::SetI32(kOwn, CR::cRetVal, -1);
    RunLine(c.line);
    EXPECT_EQ(Status(kOwn), c.wantStatus);
    EXPECT_EQ(RetVal(), c.wantRet);
  }
}

TEST_F(StateCommands, AreaResetsOwnMotionWhenAsked) {
  ev::SetF32(kOwn, CR::cXnpos, 900);
  // 900 is past the right edge at 640 and the speed is not 0, so both leaving the area and the
  // reset can be seen.
  ev::SetF32(kOwn, CR::cXadd, 2);
  RunLine({kAreaSleep, 0, 1, 0, 0});
  EXPECT_EQ(Status(kOwn), ev::kSleep);
  // 60 is the X at which the own event starts; a reset puts it back there although it is now
  // asleep.
  EXPECT_EQ(ev::F32(kOwn, CR::cXnpos), 60);
  EXPECT_EQ(ev::F32(kOwn, CR::cXadd), 0);
  ev::SetStatus(kOwn, ev::kActive);
  ev::SetF32(kOwn, CR::cXnpos, 900);
  // kAreaActive has no separate reset flag here: action 3 is sleep together with the reset.
  RunLine({kAreaActive, 0, 0, 3, 0});
  EXPECT_EQ(Status(kOwn), ev::kSleep);
  EXPECT_EQ(ev::F32(kOwn, CR::cXnpos), 60);
}

TEST_F(StateCommands, AreaOfAnEventWithItsSourceRectangle) {
  // Event 7 at (70, 35) marks its source rectangle (0, 0)-(100, 50) as its area.
  ev::SetI32(7, CR::dDwType, 1);
  ev::SetI32(7, CR::dDrawX2, 100);
  ev::SetI32(7, CR::dDrawY2, 50);
  // The area event must have run at least once; with a counter of 0 it does not count as an area.
  ev::SetI32(7, CR::cScrCnt, 1);
  // The own cell now covers 50 to 82 by 60 to 92. Its corner lies outside the area but the cell
  // overlaps it, and that is enough to be inside.
  ev::SetF32(kOwn, CR::cXnpos, 50);
  ev::SetF32(kOwn, CR::cYnpos, 60);
  RunLine({kAreaActive, 7, 0, 2, 0});
  EXPECT_EQ(RetVal(), 1);
  ev::SetF32(kOwn, CR::cXnpos, 171);  // past 70 + 100
  RunLine({kAreaActive, 7, 0, 2, 0});
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(Status(kOwn), ev::kSleep);
}

TEST_F(StateCommands, AreaKeepPushesCellBackAndStopsThatAxis) {
  struct Case {
    const char* what;
    float x, y;
    Line line;
    float wantX, wantY, wantXadd, wantYadd;
  };
  // The cell is 32 x 32, so it is held at 480 - 32 = 448 and 640 - 32 = 608. In the last case the
  // margins turn the area inside out: left is 70 - 40 rather than 70 + 40 only for positive
  // margins, so X runs from 110 to 50 and Y from 45 to 35. Right and bottom are applied last and
  // give 50 - 32 = 18 and 35 - 32 = 3.
  const Case cases[] = {
      {"left and bottom", -10, 470, {kAreaKeep, 0, 0, 0}, 0, 448, 0, 0},
      {"top and right", 630, -5, {kAreaKeep, 0, 0, 0}, 608, 0, 0, 0},
      {"inside", 100, 100, {kAreaKeep, 0, 0, 0}, 100, 100, 2, 3},
      {"margins widen the area", -10, 470, {kAreaKeep, 0, 20, 30}, -10, 470, 2, 3},
      {"area smaller than the cell: right and bottom win", 5, 5, {kAreaKeep, 7, -40, -10}, 18, 3, 0, 0},
  };
  // Event 7 at (70, 35) with a source rectangle of 0..20 x 0..10 as its area.
  ev::SetI32(7, CR::dDwType, 1);
  ev::SetI32(7, CR::dDrawX2, 20);
  ev::SetI32(7, CR::dDrawY2, 10);
  ev::SetI32(7, CR::cScrCnt, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ev::SetF32(kOwn, CR::cXnpos, c.x);
    ev::SetF32(kOwn, CR::cYnpos, c.y);
    // The speeds are set anew for each case, because a push sets the speed on its axis to 0. Cases
    // that need no push must keep 2 and 3.
    ev::SetF32(kOwn, CR::cXadd, 2);
    ev::SetF32(kOwn, CR::cYadd, 3);
    RunLine(c.line);
    EXPECT_EQ(ev::F32(kOwn, CR::cXnpos), c.wantX);
    EXPECT_EQ(ev::F32(kOwn, CR::cYnpos), c.wantY);
    EXPECT_EQ(ev::F32(kOwn, CR::cXadd), c.wantXadd);
    EXPECT_EQ(ev::F32(kOwn, CR::cYadd), c.wantYadd);
  }
  // An area event that has not run yet keeps nothing.
  ev::SetI32(7, CR::cScrCnt, 0);
  ev::SetF32(kOwn, CR::cXnpos, -500);
  RunLine({kAreaKeep, 7, 0, 0});
  EXPECT_EQ(ev::F32(kOwn, CR::cXnpos), -500);
}

// ---- animation ----

class AnimPatternCommands : public StateCommands {
 protected:
  // The event that holds the animation data; the own event refers to it by this number.
  static constexpr int32_t kAnim = 9;
  void SetUp() override {
    StateCommands::SetUp();
    // Pattern 0: frames 0..3, pattern 1: 4..7, pattern 2: 8..8. Picture 0, cells 16 x 24.
    Put(kAnim, velktest::AnimEvent({3, 7, 8}));
    namespace A = formats::AnimDataBlock;
    // The block's fields are written as 32-bit words of the event record, so each word constant is
    // first turned into its offset there.
    ev::SetI32(kAnim, int32_t(A::WordOffset(A::kPictureWord)), 0);
    ev::SetI32(kAnim, int32_t(A::WordOffset(A::kCellWidthWord)), 16);
    ev::SetI32(kAnim, int32_t(A::WordOffset(A::kCellHeightWord)), 24);
    ev::SetI32(kOwn, CR::AnimEvent, kAnim);
    // With 4 cells per row, frame 4 is the first cell of the second row. Together with the offset
    // of 10 in cAnimY this gives the rectangles that the tests expect.
    ev::SetI32(kOwn, CR::CellsPerRow, 4);
    ev::SetI32(kOwn, CR::CellWidth, 16);
    ev::SetI32(kOwn, CR::CellHeight, 24);
    ev::SetI32(kOwn, CR::cAnimY, 10);
  }
  // The picture tables and the width of image object 5 are globals that one test fills; they are
  // emptied here for the tests that follow.
  void TearDown() override {
    PictureObjectTable.clear();
    PictureTextureTable.clear();
    pictureCount = 0;
    kaDraw::DrawObjectTable[5].width = 0;
    StateCommands::TearDown();
  }
  static int32_t Frame() { return ev::I16(kOwn, CR::cNowFrm); }
  // The source rectangle of the shown frame, as left, top, right, bottom.
  static std::array<int32_t, 4> Rect() {
    return {ev::I32(kOwn, CR::dDrawX1), ev::I32(kOwn, CR::dDrawY1), ev::I32(kOwn, CR::dDrawX2),
            ev::I32(kOwn, CR::dDrawY2)};
  }
};

TEST_F(AnimPatternCommands, AnimSetShowsFirstFrameOfPattern) {
  struct Case {
    Line line;
    int32_t pattern, frame;
    std::array<int32_t, 4> rect;
  };
  // Frame 4 is column 0 of row 1, so its top is 10 + 24 = 34. Frame 8 is column 0 of row 2, with
  // its top at 10 + 48 = 58. A pattern given by a variable replaces the literal.
  const Case cases[] = {
      {{kAnimSet, 1}, 1, 4, {0, 34, 16, 58}},
      {{kAnimSet, 0}, 0, 0, {0, 10, 16, 34}},
      {{kAnimSet, 0, I(0)}, 2, 8, {0, 58, 16, 82}},  // I(0) holds 2
  };
  SetVar(I(0), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ev::SetI32(kOwn, CR::cAnimSp, 6);
    // The counter starts at 0, so the 6 found afterwards shows that the command loaded it from
    // cAnimSp.
    ev::SetI32(kOwn, CR::cAnmCnt, 0);
    RunLine(c.line);
    EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), c.pattern);
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_EQ(Rect(), c.rect);
    EXPECT_EQ(ev::I32(kOwn, CR::ShownPattern), c.pattern);
    EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 6);
  }
}

TEST_F(AnimPatternCommands, AnimSetTakesAnimationEventAndItsPicture) {
  // Picture 0 is image object 5, 128 pixels wide: 8 cells of 16 per row.
  pictureCount = 1;
  // Picture 0 leads to image object 5, whose width then decides how many cells fit in a row.
  PictureObjectTable = {5, 0};
  PictureTextureTable.assign(2, PictureTexture{});
  kaDraw::DrawObjectTable[5].width = 128;
  // The own event starts without an animation and with 1 cell per row, so both new values must
  // come from the command.
  ev::SetI32(kOwn, CR::AnimEvent, 0);
  ev::SetI32(kOwn, CR::CellsPerRow, 1);
  SetVar(I(1), kAnim);
  RunLine({kAnimSet, 2, 0, 0, I(1)});
  EXPECT_EQ(ev::I32(kOwn, CR::AnimEvent), kAnim);
  EXPECT_EQ(ev::I32(kOwn, CR::CellsPerRow), 8);
  EXPECT_EQ(Frame(), 8);
  // With 8 cells per row, frame 8 is the first of row 1; with 4 per row it was in row 2.
  EXPECT_EQ(Rect(), (std::array<int32_t, 4>{0, 34, 16, 58}));
  // An event that is not animation data is not taken; the own animation stays.
  RunLine({kAnimSet, 1, 0, 7});
  EXPECT_EQ(ev::I32(kOwn, CR::AnimEvent), kAnim);
  // Pattern 1 is still shown, taken from the animation the event already had.
  EXPECT_EQ(Frame(), 4);
  // No animation event at all: nothing changes.
  ev::SetI32(kOwn, CR::AnimEvent, 0);
  RunLine({kAnimSet, 0});
  // Pattern 0 would have shown frame 0; the 4 is what the command before it left.
  EXPECT_EQ(Frame(), 4);
}

TEST_F(AnimPatternCommands, AnimSetRefusesPatternsAndEventsOutsideTables) {
  // The animation has three patterns, so 300 and -1 name none. The last two lines have a valid
  // pattern but an animation event outside the scene.
  const Line lines[] = {{kAnimSet, 300}, {kAnimSet, -1}, {kAnimSet, 1, 0, 5000}, {kAnimSet, 1, 0, -7}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.a1 * 10000 + l.a3);
    ev::SetI16(kOwn, CR::cNowFrm, 3);
    RunLine(l);
    // Only a refused pattern leaves the frame at 3. A refused animation event does not stop the
    // command, which goes on with the own animation.
    if (l.a3 == 0) {
      EXPECT_EQ(Frame(), 3);
    }
    EXPECT_EQ(ev::I32(kOwn, CR::AnimEvent), kAnim);
  }
  // An own animation ID outside the scene: the command stops.
  ev::SetI32(kOwn, CR::AnimEvent, 40000);
  RunLine({kAnimSet, 1});
  // The 4 dates from the last pass of the loop, where pattern 1 was shown; the stopped command has
  // not touched it.
  EXPECT_EQ(Frame(), 4);
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(AnimPatternCommands, AnimOnceStopsOnLastFrameAnimLoopWraps) {
  RunLine({kAnimSet, 1});
  // With speed and counter both at 0 there is no waiting, and each call is due for a step.
  ev::SetI32(kOwn, CR::cAnimSp, 0);
  ev::SetI32(kOwn, CR::cAnmCnt, 0);
  const int32_t onceFrames[] = {5, 6, 7, 7, 7};
  // The answer is 1 for each step taken, including the one onto the last frame, and 0 once the
  // pattern rests there.
  const int32_t onceRet[] = {1, 1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    RunLine({kAnimOnce});
    EXPECT_EQ(Frame(), onceFrames[i]) << i;
    EXPECT_EQ(RetVal(), onceRet[i]) << i;
  }
  // Frame 7 is column 3 of row 1, so its left edge is 3 * 16 = 48.
  EXPECT_EQ(Rect(), (std::array<int32_t, 4>{48, 34, 64, 58}));
  // Starts from the last frame, 7. The wrap back to 4 answers 0, and the ordinary step after it
  // answers 1 again.
  RunLine({kAnimLoop});
  EXPECT_EQ(Frame(), 4);
  EXPECT_EQ(RetVal(), 0);
  RunLine({kAnimLoop});
  EXPECT_EQ(Frame(), 5);
  EXPECT_EQ(RetVal(), 1);
}

TEST_F(AnimPatternCommands, AnimStepWaitsAndSleepingEventDoesNotStep) {
  RunLine({kAnimSet, 1});
  ev::SetI32(kOwn, CR::cAnimSp, 2);
  ev::SetI32(kOwn, CR::cAnmCnt, 2);
  // A counter of 2 makes two calls wait before the third steps and loads it again: 4, 4, 5, then
  // 5, 5, 6. Waiting calls answer 1 as well, since the animation is not over.
  const int32_t frames[] = {4, 4, 5, 5, 5, 6};
  for (int i = 0; i < 6; ++i) {
    RunLine({kAnimOnce});
    EXPECT_EQ(Frame(), frames[i]) << i;
    EXPECT_EQ(RetVal(), 1) << i;
  }
  ev::SetStatus(kOwn, ev::kSleep);
  for (int32_t cmd : {kAnimOnce, kAnimLoop}) {
    RunLine({cmd});
    EXPECT_EQ(Frame(), 6);
    EXPECT_EQ(RetVal(), 0);
  }
  // A pattern the animation does not have: answered, nothing read outside the block.
  ev::SetStatus(kOwn, ev::kActive);
  ev::SetI16(kOwn, CR::cNowAnm, 400);
  // Makes a step due at once, so the unchanged frame comes from the unknown pattern and not from
  // waiting.
  ev::SetI32(kOwn, CR::cAnmCnt, 0);
  RunLine({kAnimOnce});
  EXPECT_EQ(Frame(), 6);
}

}  // namespace
