// The event pass: area order, direct draws, layer ordering, frame skip,
// action methods and the movement bookkeeping, with a recording draw table.
#include <gtest/gtest.h>

#include <utility>

#include "host/core/clock.h"
#include "runcore_helpers.h"
#include "runtime/core/event_runtime.h"

using namespace runcore;

namespace {

// A copy of the values at the moment of the draw; the pass changes position and zoom back
// afterwards, so the event itself would show other numbers.
struct Draw {
  int32_t id;
  float x, y, zoom;
};
std::vector<Draw> draws;
std::vector<std::pair<char, int32_t>> actions;  // ('a', id) per action call
std::vector<std::array<int32_t, 4>> clips;

void RecordDraw(int32_t id) {
  draws.push_back({id, ev::F32(id, CR::dXdwpos), ev::F32(id, CR::dYdwpos), ev::F32(id, CR::dZoom)});
}
void RecordAction(int32_t id) { actions.push_back({'a', id}); }
void RecordClip(int32_t l, int32_t t, int32_t r, int32_t b) { clips.push_back({l, t, r, b}); }
// Stands in for the real reset: sets the counter to 1, which marks the first run as done, and puts
// the event at its initial position.
void FakeReset(int32_t id) {
  ev::SetI32(id, CR::cScrCnt, 1);
  ev::SetF32(id, CR::cXnpos, static_cast<float>(ev::I32(id, CR::cInitX)));
  ev::SetF32(id, CR::cYnpos, static_cast<float>(ev::I32(id, CR::cInitY)));
}

// Runs the real event pass with drawing, clipping and motion reset replaced by recorders, so tests
// can check which events ran, in what order and with which values.
class EventPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntime();
    draws.clear();
    actions.clear();
    clips.clear();
    // Starts 256 counts below the 32-bit wrap, which is far from the 0 that LastSkipTestTime holds
    // after a reset.
    host::test::UseVirtualClock(0xFFFFFF00u);
    Motion.resetEventMotion = &FakeReset;
    InitEventKindFunc();
    InitCharActionFunc();
    // Must follow the Init calls above; with each slot replaced, an event is recorded whatever its
    // dDrawFn.
    for (auto& f : CharDrawFunc) f = &RecordDraw;
    Platform.setClipRect = &RecordClip;
    SceneViewport = SceneRect{0, 0, 640, 480};
  }
  void TearDown() override {
    host::test::UseRealClock();
    ResetRuntime();
  }
  // D drawing, A data, C character events, all dead.
  void Scene(int32_t d, int32_t a, int32_t c) {
    ev::Allocate(d + a + c);
    // IDs run through the areas in turn: Scene(3, 1, 3) gives drawing events 0 to 2, data event 3
    // and character events 4 to 6, so the first character ID is d + a = 4.
    SceneEventHeader = SceneHeader{d + a + c, d, a, c, d + a, c};
  }
  // Layer -1 means drawn directly. The counter starts at 1 so that the first-run reset does not
  // overwrite the position a test sets, and zoom is a percentage, 100 being natural size.
  void Event(int32_t id, int32_t kind, int32_t status, int32_t action = 0, int32_t layer = -1) {
    ev::SetKind(id, kind);
    ev::SetStatus(id, status);
    ev::SetI32(id, CR::Action, action);
    ev::SetI32(id, CR::dLayer, layer);
    ev::SetI32(id, CR::cScrCnt, 1);
    ev::SetF32(id, CR::dZoom, 100.0f);
  }
  // Sets the new position; the pass derives the draw position and the last movement from it.
  void At(int32_t id, float x, float y, float z = 0) {
    ev::SetF32(id, CR::cXnpos, x);
    ev::SetF32(id, CR::cYnpos, y);
    ev::SetF32(id, CR::cZnpos, z);
  }
  std::vector<int32_t> DrawnIds() const {
    std::vector<int32_t> ids;
    for (const Draw& d : draws) ids.push_back(d.id);
    return ids;
  }
};

TEST_F(EventPassTest, CharacterAreaRunsFirstAndDirectDrawsFollowTheDrawingAreaOrder) {
  Scene(3, 1, 3);
  CharActionFunc[5] = &RecordAction;
  Event(0, ev::kCharacter, ev::kActive, 5, -1);  // drawn directly
  Event(1, ev::kCharacter, ev::kActive, 5, 2);   // has a layer: run, never drawn
  Event(2, ev::kCharacter, ev::kActive, 5, -1);
  Event(3, ev::kCharacter, ev::kActive, 5, -1);  // data area: the pass never visits it
  Event(4, ev::kLayer, ev::kActive, 5);          // a layer event in the character area
  Event(5, ev::kCharacter, ev::kSleep, 5, -1);
  Event(6, ev::kCharacter, ev::kDead, 5, -1);
  RunEventPass();
  std::vector<int32_t> ran;
  for (auto& a : actions) ran.push_back(a.second);
  // Events 4 and 5 of the character area run before 0 to 2. The sleeper, 5, still runs its action
  // but is not drawn; the dead event 6 does not run.
  EXPECT_EQ(ran, (std::vector<int32_t>{4, 5, 0, 1, 2}));
  EXPECT_EQ(DrawnIds(), (std::vector<int32_t>{0, 2}));
}

TEST_F(EventPassTest, NegativeDrawPositionsGetTheFloorCorrection) {
  Scene(1, 0, 0);
  Event(0, ev::kCharacter, ev::kActive, 4);
  At(0, -0.5f, 3.0f);
  RunEventPass();
  ASSERT_EQ(draws.size(), 1u);
  // A negative position gets 0.999 taken off, so cutting the fraction gives the floor: -0.5
  // becomes -1.499, which cuts to -1.
  EXPECT_FLOAT_EQ(draws[0].x, -1.499f);
  EXPECT_FLOAT_EQ(draws[0].y, 3.0f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::dXdwpos), -1.499f);

  // Offsets are added for the draw and taken off again afterwards.
  draws.clear();
  ScreenOffsetX = 10;
  ScreenOffsetY = -20;
  RunEventPass();
  // -0.5 + 10 is positive, so no correction applies. Y is 3 - 20 = -17, corrected to -17.999, and
  // taking the offset off again leaves 2.001.
  EXPECT_FLOAT_EQ(draws[0].x, 9.5f);
  EXPECT_FLOAT_EQ(draws[0].y, -17.999f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::dXdwpos), -0.5f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::dYdwpos), 2.001f);
}

TEST_F(EventPassTest, LayersOrderByIdZOrY) {
  // Characters 2..6; layer events 0 (by Y), 1 (by Z).
  Scene(2, 0, 5);
  Event(0, ev::kLayerByY, ev::kActive, 4);
  ev::SetI32(0, CR::dLayer, 1);
  Event(1, ev::kLayerByZ, ev::kActive, 4);
  ev::SetI32(1, CR::dLayer, 2);
  // The Y key is a whole number: 10.9 and 10.1 both count as 10, so ID decides between 2 and 4.
  const struct {
    int32_t id, layer;
    float y, z;
    int32_t hitBottom;
  } chars[] = {
      {2, 1, 10.9f, 0, 0}, {3, 1, 5.0f, 0, 0}, {4, 1, 10.1f, 0, 0}, {5, 2, 0, 3.0f, 0}, {6, 2, 0, -1.0f, 0},
  };
  for (auto& c : chars) {
    Event(c.id, ev::kCharacter, ev::kActive, 4, c.layer);
    At(c.id, 0, c.y, c.z);
    ev::SetI32(c.id, CR::cHitY2, c.hitBottom);
  }
  RunEventPass();
  // By Y: 3 (key 5), then 2 and 4 (both key 10) in ID order; by Z: 6 then 5.
  EXPECT_EQ(DrawnIds(), (std::vector<int32_t>{3, 2, 4, 6, 5}));
  // The links that chain a layer's characters must be back at 0, as the next pass builds its
  // chains anew.
  for (int32_t id = 2; id <= 6; ++id) EXPECT_EQ(ev::I32(id, CR::OrderLink), 0) << id;

  // The hit rectangle bottom joins the Y key.
  draws.clear();
  // Raises the key of 3 from 5 to 5 + 6 = 11, so it now comes after the two with key 10.
  ev::SetI32(3, CR::cHitY2, 6);
  RunEventPass();
  EXPECT_EQ(DrawnIds(), (std::vector<int32_t>{2, 4, 3, 6, 5}));
}

TEST_F(EventPassTest, CharacterZeroTakesPartInOrderedLayers) {
  // No drawing or data area: the first character has ID 0.
  Scene(0, 0, 3);
  Event(0, ev::kCharacter, ev::kActive, 4, 1);
  At(0, 0, 50.0f);
  Event(1, ev::kCharacter, ev::kActive, 4, 1);
  At(1, 0, 10.0f);
  Event(2, ev::kLayerByY, ev::kActive, 4);
  ev::SetI32(2, CR::dLayer, 1);
  RunEventPass();
  // ID 0 must not be mistaken for the end of a chain: it has the larger Y, 50 against 10, and is
  // drawn last.
  EXPECT_EQ(DrawnIds(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(ev::I32(0, CR::OrderLink), 0);
  EXPECT_EQ(ev::I32(1, CR::OrderLink), 0);
}

TEST_F(EventPassTest, LayerDrawPositionsAndStats) {
  Scene(1, 0, 1);
  Event(0, ev::kLayer, ev::kActive, 4);
  ev::SetI32(0, CR::dLayer, 3);
  ev::SetI32(0, CR::LayerOffsetX, 100);
  ev::SetI32(0, CR::LayerOffsetY, 50);
  At(0, 20.5f, -3.5f);  // scroll
  Event(1, ev::kCharacter, ev::kActive, 4, 3);
  ev::SetI32(1, CR::dDrawFn, 7);
  At(1, 30.0f, 40.0f);
  RunEventPass();
  ASSERT_EQ(draws.size(), 1u);
  // The layer's offset plus the position minus the floored scroll: 100 + 30 - 20 = 110, and for Y
  // 50 + 40 + 4 = 94.
  EXPECT_FLOAT_EQ(draws[0].x, 100 + 30 - 20);
  EXPECT_FLOAT_EQ(draws[0].y, 50 + 40 - (-4));  // fl(-3.5) = -4
  // The layer offset is off again after the draw, leaving the position inside the layer.
  EXPECT_FLOAT_EQ(ev::F32(1, CR::dXdwpos), 30 - 20);
  EXPECT_EQ(CharDrawStats[7].count, 1);
  EXPECT_EQ(clips.size(), 1u);  // the viewport clip after the layer
}

TEST_F(EventPassTest, BlendCharacterOnAZoomedLayer) {
  Scene(1, 0, 1);
  Event(0, ev::kLayer, ev::kActive, 4);
  ev::SetI32(0, CR::dLayer, 1);
  ev::SetF32(0, CR::dZoom, 200.0f);
  ev::SetI32(0, CR::cCentX, 320);
  ev::SetI32(0, CR::cCentY, 240);
  Event(1, ev::kCharacter, ev::kActive, 4, 1);
  ev::SetI32(1, CR::dDrawFn, 35);
  ev::SetF32(1, CR::dZoom, 50.0f);
  At(1, 330.0f, 250.0f);  // 10, 10 from the layer centre
  RunEventPass();
  ASSERT_EQ(draws.size(), 1u);
  // The distance from the centre doubles at zoom 200: 320 + 10 * 2 = 340 and 240 + 10 * 2 = 260.
  // The character's own 50 becomes 50 * 200 / 100 = 100 for the draw only.
  EXPECT_FLOAT_EQ(draws[0].x, 340.0f);
  EXPECT_FLOAT_EQ(draws[0].y, 260.0f);
  EXPECT_FLOAT_EQ(draws[0].zoom, 100.0f);
  EXPECT_FLOAT_EQ(ev::F32(1, CR::dZoom), 50.0f);
}

TEST_F(EventPassTest, HalfFrameAlternatesWithoutSkipping) {
  Scene(1, 0, 0);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    RunEventPass();
    seen.push_back(HalfFrameFlag);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(FrameSkipFlag, 0);
}

TEST_F(EventPassTest, SkippedFrameRunsAndDrawsDirectlyButNotLayers) {
  Scene(2, 0, 1);
  Event(0, ev::kLayer, ev::kActive, 4);
  ev::SetI32(0, CR::dLayer, 1);
  Event(1, ev::kCharacter, ev::kActive, 4, -1);
  Event(2, ev::kCharacter, ev::kActive, 4, 1);
  ev::SetF32(1, CR::cXadd, 0);
  sFrmSkp = 1;
  VsyncMode = 1;
  // First test: LastSkipTestTime is 0, a long time ago.
  At(1, 5.0f, 0.0f);
  RunEventPass();
  EXPECT_EQ(FrameSkipFlag, 1);
  EXPECT_EQ(HalfFrameFlag, 0);
  EXPECT_EQ(DrawnIds(), std::vector<int32_t>{1});
  EXPECT_FLOAT_EQ(ev::F32(1, CR::cXpos), 5.0f);  // bookkeeping still done

  // Each step advances the clock since the previous pass. With VsyncMode 1 a gap of 18 still draws
  // and 19 skips; with VsyncMode 0 the limit lies between 32 and 33.
  struct Step {
    uint32_t advance;
    int32_t vsync;
    int32_t skipped;
  } steps[] = {{18, 1, 0}, {19, 1, 1}, {32, 0, 0}, {33, 0, 1}};
  for (const Step& s : steps) {
    draws.clear();
    VsyncMode = s.vsync;
    const int32_t half = HalfFrameFlag;
    host::test::AdvanceClock(s.advance);
    RunEventPass();
    EXPECT_EQ(FrameSkipFlag, s.skipped) << s.advance;
    // A skipped frame leaves the half-frame flag as it was; a drawn one flips it.
    EXPECT_EQ(HalfFrameFlag, s.skipped ? half : 1 - half) << s.advance;
    // Event 1 is drawn directly in both cases, event 2 only when its layer is not skipped.
    EXPECT_EQ(DrawnIds().size(), s.skipped ? 1u : 2u) << s.advance;
  }
}

TEST_F(EventPassTest, MovementBookkeepingIncludesSleepersButNotParticles) {
  Scene(0, 0, 3);
  Event(0, ev::kCharacter, ev::kSleep, 4);
  Event(1, ev::kParticle, ev::kActive, 4);
  Event(2, ev::kCharacter, ev::kDead, 4);
  for (int32_t id = 0; id < 3; ++id) {
    ev::SetF32(id, CR::cXpos, 1.0f);
    At(id, 4.0f, 6.0f, 2.0f);
  }
  RunEventPass();
  // The last movement is the new position minus the old, 4 - 1 = 3, after which the old position
  // catches up. The particle and the dead event keep their values.
  EXPECT_FLOAT_EQ(ev::F32(0, CR::cXlsadd), 3.0f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::cYlsadd), 6.0f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::cXpos), 4.0f);
  EXPECT_FLOAT_EQ(ev::F32(0, CR::cZpos), 2.0f);
  for (int32_t id : {1, 2}) {
    EXPECT_FLOAT_EQ(ev::F32(id, CR::cXlsadd), 0.0f) << id;
    EXPECT_FLOAT_EQ(ev::F32(id, CR::cXpos), 1.0f) << id;
  }
}

TEST_F(EventPassTest, FollowParentFrameTracksTheParentsState) {
  Scene(0, 0, 2);
  Event(0, ev::kCharacter, ev::kSleep, 4);
  At(0, 100.0f, 200.0f);
  ev::SetI16(0, CR::cNowFrm, 3);
  Event(1, ev::kCharacter, ev::kActive, 10, 5);
  // Resolves to event 0 here, which the child follows at its initial offset.
  ev::SetI32(1, CR::cParent, -1);
  ev::SetI32(1, CR::cInitX, 5);
  ev::SetI32(1, CR::cInitY, -5);
  // The child is awake only while its parent is active and shows this frame.
  ev::SetI32(1, CR::RefFrame, 3);
  // Two passes show that the offset is added to the parent's position anew, not piled up: 100 + 5
  // stays 105.
  for (int i = 0; i < 2; ++i) {
    RunEventPass();
    EXPECT_EQ(ev::Status(1), ev::kSleep);
    EXPECT_FLOAT_EQ(ev::F32(1, CR::cXnpos), 105.0f);
    EXPECT_FLOAT_EQ(ev::F32(1, CR::cYnpos), 195.0f);
  }
  ev::SetStatus(0, ev::kActive);
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kActive);
  // The counter started at 1 and moved only in the pass where the child was awake.
  EXPECT_EQ(ev::I32(1, CR::cScrCnt), 2);
  ev::SetI16(0, CR::cNowFrm, 4);
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kSleep);
  // A parent outside the scene leaves the event alone.
  ev::SetI32(1, CR::cParent, 50);
  ev::SetStatus(1, ev::kActive);
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kActive);
}

// What the fake animation step reports: non-zero while it is still going, 0 once it has ended.
int32_t animResult = 1;
int32_t AnimStep(uint8_t*) { return animResult; }

TEST_F(EventPassTest, SleepAfterAnimationAndItsPathCheck) {
  Scene(0, 1, 1);
  Motion.stepAnimation = &AnimStep;
  ev::SetKind(0, ev::kAnimation);
  ev::SetStatus(0, ev::kData);
  Event(1, ev::kCharacter, ev::kActive, 6);
  ev::SetI32(1, CR::AnimEvent, 0);
  RunEventPass();  // no animation event: nothing at all
  EXPECT_EQ(ev::I32(1, CR::cScrCnt), 1);

  ev::SetI32(1, CR::AnimEvent, 1);  // any non-zero ID
  ev::SetF32(1, CR::cXadd, 2.0f);
  animResult = 1;
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kActive);
  EXPECT_EQ(ev::I32(1, CR::cScrCnt), 2);
  // One step of cXadd from 0, taken because the animation is still going.
  EXPECT_FLOAT_EQ(ev::F32(1, CR::cXnpos), 2.0f);
  animResult = 0;
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kSleep);

  // Method 8 keeps going where 6 would sleep.
  ev::SetStatus(1, ev::kActive);
  // animResult is still 0, so the animation has ended here as well.
  ev::SetI32(1, CR::Action, 8);
  RunEventPass();
  EXPECT_EQ(ev::Status(1), ev::kActive);

  // A path field naming an event that is not path data.
  ev::SetI32(1, CR::Action, 6);
  ev::SetI32(1, CR::cPthEvt, 0);
  ev::SetI32(1, CR::cPthEvt, 1);  // itself, a character
  // The failed path check must come before any movement: the counter stays put, the quit flag is
  // set and one box names scene 7 and event 1.
  const int32_t count = ev::I32(1, CR::cScrCnt);
  CurrentScene = 7;
  RunEventPass();
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(ev::I32(1, CR::cScrCnt), count);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                             "イベント定義エラー\r　シーン:#7 イベント:1\r【パスデータ移動】\rパスデータを指定してください。"});
}

TEST_F(EventPassTest, FirstRunResetsOnceAndInitOnlyCounts) {
  Scene(0, 0, 1);
  Event(0, ev::kCharacter, ev::kSleep, 0);
  // A counter of 0 asks for the first-run reset, which happens even for a sleeping event.
  ev::SetI32(0, CR::cScrCnt, 0);
  ev::SetI32(0, CR::cInitX, 12);
  RunEventPass();
  EXPECT_EQ(ev::I32(0, CR::cScrCnt), 1);  // reset, asleep: no count
  EXPECT_FLOAT_EQ(ev::F32(0, CR::cXnpos), 12.0f);
  ev::SetStatus(0, ev::kActive);
  RunEventPass();
  RunEventPass();
  // Two active passes add one each to the 1 left by the reset; a second reset would have put it
  // back.
  EXPECT_EQ(ev::I32(0, CR::cScrCnt), 3);
}

TEST_F(EventPassTest, ClipHelpersIntersectAndOffset) {
  // The last two numbers are edges, not a size: right 600, bottom 460.
  SceneViewport = SceneRect{10, 20, 600, 460};
  ScreenOffsetX = 5;
  ScreenOffsetY = -30;
  SetViewportClip();
  SetClipRect(0, 100, 1000, 200);
  GameWidth = 320;
  SetViewportClip();
  ASSERT_EQ(clips.size(), 3u);
  // Offset by 5 and -30, the viewport is 15, -10, 605, 430, and the top is then held at the screen
  // edge, 0.
  EXPECT_EQ(clips[0], (std::array<int32_t, 4>{15, 0, 605, 430}));
  // The rectangle is offset too, to 5, 70, 1005, 170, and then cut to the viewport's 15 and 605.
  EXPECT_EQ(clips[1], (std::array<int32_t, 4>{15, 70, 605, 170}));
  // A game width of 320 now limits the right edge.
  EXPECT_EQ(clips[2], (std::array<int32_t, 4>{15, 0, 320, 430}));
}

struct MapCall {
  int32_t id, chipX, chipY, col, row, l, t, r, b;
};
std::vector<MapCall> mapCalls;
void RecordMap(int32_t id, int32_t cx, int32_t cy, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b) {
  mapCalls.push_back({id, cx, cy, col, row, l, t, r, b});
}

TEST_F(EventPassTest, MapLayerScrollAndMissingMap) {
  mapCalls.clear();
  MapDrawFunc[0] = &RecordMap;
  auto map = std::make_unique<MapRecord>();
  map->chipSize = 16;
  MapTable.push_back(std::move(map));
  Scene(1, 0, 0);
  Event(0, ev::kMapLayer, ev::kActive, 4);
  ev::SetI32(0, CR::MapNumber, 0);
  At(0, 40.0f, 7.0f);
  RunEventPass();
  ASSERT_EQ(mapCalls.size(), 1u);
  // A scroll of 40 over chips of 16 is two whole chips and 8 pixels. Drawing starts one chip
  // earlier, at column 2 - 1 = 1; a scroll of 7 is less than one chip, so the row is 0 - 1 = -1.
  EXPECT_EQ(mapCalls[0].chipX, 40 % 16);
  EXPECT_EQ(mapCalls[0].col, 40 / 16 - 1);
  EXPECT_EQ(mapCalls[0].row, -1);
  EXPECT_EQ(mapCalls[0].r, 640);
  // A map number naming no map draws nothing and does not crash.
  ev::SetI32(0, CR::MapNumber, 3);
  RunEventPass();
  EXPECT_EQ(mapCalls.size(), 1u);
}

}  // namespace
