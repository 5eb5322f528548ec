// A scene run through the event pass: a character on a path and a character
// that animates once and goes to sleep.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixtures.h"
#include "formats/blocks.h"
#include "runcore_helpers.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/path.h"
#include "runtime/script/commands_path.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"

namespace {

// Events: 0 an empty drawing event, 1 path data, 2 animation data, 3 the
// walker (action "init only"), 4 the animated character (action "sleep after
// animation"), 5 a script character that steps the same path by command, 6
// its script, 7 a character whose script action steps it along the path, 8
// that character's empty script.
constexpr int32_t kPath = 1, kAnim = 2, kWalker = 3, kAnimated = 4, kScripted = 5, kScript = 6, kMotion = 7,
                  kEmptyScript = 8;

class PathSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runcore::ResetRuntime();
    InitScriptCommands();
    InitVariableGetters();
    InitVariableSetters();
    script::RegisterPathCommands(ScriptCommandTable);
    InitAngleTables();
    InitEventKindFunc();
    InitCharActionFunc();

    ev::Allocate(9);
    SceneEventHeader = SceneHeader{9, 1, 2, 6, 3, 6};

    // Path: right 10, then down 10, initial speed 2.
    ev::SetKind(kPath, ev::kPath);
    ev::SetStatus(kPath, ev::kData);
    const formats::EventRecord path = velktest::PathEvent(2.0f, {{1, 0, 0, 0}, {1, 0, 10, 0}, {1, 0, 10, 10}});
    std::memcpy(ev::Block(kPath), path.block.bytes, kEventBlockSize);

    // Animation: pattern 0 has frames 0 to 3.
    ev::SetKind(kAnim, ev::kAnimation);
    ev::SetStatus(kAnim, ev::kData);
    ev::SetI32(kAnim, int32_t(formats::AnimDataBlock::LastFrameOffset(0)), 3);

    Character(kWalker, 0, 100, 50);
    ev::SetI32(kWalker, CR::cPthEvt, kPath);

    Character(kAnimated, 6, 0, 0);
    ev::SetI32(kAnimated, CR::AnimEvent, kAnim);
    ev::SetI32(kAnimated, CR::cAnimSp, 1);
    ev::SetI32(kAnimated, CR::CellsPerRow, 4);
    ev::SetI32(kAnimated, CR::CellWidth, 16);
    ev::SetI32(kAnimated, CR::CellHeight, 16);

    // Script: path_step with a half turn, then the path's own data again.
    ev::SetKind(kScript, ev::kScript);
    ev::SetStatus(kScript, ev::kData);
    const int32_t line[5] = {257, 128, 0, 0, 0};
    std::memcpy(ev::Block(kScript), line, sizeof line);
    Character(kScripted, 3, 300, 300);
    ev::SetI32(kScripted, CR::cPthEvt, kPath);
    ev::SetI32(kScripted, CR::ScriptEvent, kScript);

    ev::SetKind(kEmptyScript, ev::kScript);
    ev::SetStatus(kEmptyScript, ev::kData);
    Character(kMotion, 1, 0, 0);
    ev::SetI32(kMotion, CR::cPthEvt, kPath);
    ev::SetI32(kMotion, CR::ScriptEvent, kEmptyScript);
  }
  void TearDown() override { runcore::ResetRuntime(); }

  static void Character(int32_t id, int32_t action, int32_t x, int32_t y) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::Action, action);
    ev::SetI32(id, CR::cInitX, x);
    ev::SetI32(id, CR::cInitY, y);
    ev::SetI32(id, CR::dLayer, 0);
  }
  static std::vector<float> Pos(int32_t id) { return {ev::F32(id, CR::cXnpos), ev::F32(id, CR::cYnpos)}; }
};

TEST_F(PathSceneTest, WalkerAndAnimationThroughTheEventPass) {
  struct Expect {
    int frame;
    std::vector<float> walker, scripted;
    int animFrame, animStatus;
  };
  // The walker moves 2 per frame, turns at (110, 50) in frame 5 and stops at
  // (110, 60). The animation shows each frame for two steps and goes to sleep
  // when it wraps back to frame 0. The script character walks the same path
  // turned by half a turn.
  const Expect expects[] = {
      {1, {102, 50}, {298, 300}, 0, ev::kActive},
      {2, {104, 50}, {296, 300}, 1, ev::kActive},
      {5, {110, 52}, {290, 298}, 2, ev::kActive},
      {7, {110, 56}, {290, 294}, 3, ev::kActive},
      {8, {110, 58}, {290, 292}, 0, ev::kSleep},
      {9, {110, 60}, {290, 290}, 0, ev::kSleep},
      {20, {110, 60}, {290, 290}, 0, ev::kSleep},
  };
  int frame = 0;
  for (const Expect& e : expects) {
    while (frame < e.frame) {
      RunEventPass();
      ++frame;
    }
    SCOPED_TRACE(frame);
    EXPECT_EQ(Pos(kWalker), e.walker);
    EXPECT_EQ(Pos(kMotion), (std::vector<float>{e.walker[0] - 100, e.walker[1] - 50}));
    const std::vector<float> s = Pos(kScripted);
    EXPECT_NEAR(s[0], e.scripted[0], 1e-4);
    EXPECT_NEAR(s[1], e.scripted[1], 1e-4);
    EXPECT_EQ(ev::I16(kAnimated, CR::cNowFrm), e.animFrame);
    EXPECT_EQ(ev::Status(kAnimated), e.animStatus);
    EXPECT_EQ(ev::I32(kAnimated, CR::dDrawX1), e.animFrame * 16);
    EXPECT_EQ(ev::I32(kAnimated, CR::dDrawX2), e.animFrame * 16 + 16);
  }
  EXPECT_EQ(ev::I16(kWalker, CR::cPtNPoi), 2);
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_TRUE(runcore::TakeBoxes().empty());
}

}  // namespace
