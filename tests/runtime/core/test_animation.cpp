// Animation step: frame sequences, wrap results, waits and the cell rectangle.

#include <gtest/gtest.h>

#include <vector>

#include "formats/blocks.h"
#include "runtime/core/animation.h"
#include "runtime/state/events.h"

namespace {

// The scene has four events, 0 to 3, so 4 is the first id past its end; a later test relies on
// that.
constexpr int kAnim = 1;
constexpr int kChar = 2;

// StepAnimation works on the raw words of an event block, so the helpers write and read those
// words directly. Patterns fills the animation event, Grid and Show fill the character that refers
// to it.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ev::Allocate(4);
    ev::SetKind(kAnim, ev::kAnimation);
    ev::SetKind(kChar, ev::kCharacter);
    ev::SetStatus(kChar, ev::kActive);
    ev::SetI32(kChar, CR::AnimEvent, kAnim);
    Grid(4, 32, 48, 0);
  }
  void TearDown() override { ev::Free(); }

  // Last frames of patterns 0, 1, ...
  static void Patterns(std::vector<int32_t> lasts) {
    // The block stores the pattern count minus one, then one last frame per pattern from byte 16
    // on. A pattern starts one past the last frame of the one before it: with {3, 7, 11} pattern 2
    // covers 8 to 11.
    ev::SetI32(kAnim, 4 * formats::AnimDataBlock::kPatternCountWord, int32_t(lasts.size()) - 1);
    for (size_t k = 0; k < lasts.size(); ++k) ev::SetI32(kAnim, 16 + 4 * int(k), lasts[k]);
  }
  static void Grid(int perRow, int w, int h, int originY) {
    ev::SetI32(kChar, CR::CellsPerRow, perRow);
    ev::SetI32(kChar, CR::CellWidth, w);
    ev::SetI32(kChar, CR::CellHeight, h);
    ev::SetI32(kChar, CR::cAnimY, originY);
  }
  // Marks the pattern as already shown and clears the wait counter, so the next step is an
  // ordinary one that advances at once.
  static void Show(int pattern, int frame, int wait = 0) {
    ev::SetI16(kChar, CR::cNowAnm, int16_t(pattern));
    ev::SetI16(kChar, CR::cNowFrm, int16_t(frame));
    ev::SetI32(kChar, CR::ShownPattern, pattern);
    ev::SetI32(kChar, CR::cAnimSp, wait);
    ev::SetI32(kChar, CR::cAnmCnt, 0);
  }
  static int Frame() { return ev::I16(kChar, CR::cNowFrm); }
  static int Step() { return StepAnimation(ev::Block(kChar)); }
  static int RetVal() { return ev::I32(kChar, CR::cRetVal); }
  static std::vector<int32_t> Rect() {
    return {ev::I32(kChar, CR::dDrawX1), ev::I32(kChar, CR::dDrawY1), ev::I32(kChar, CR::dDrawX2),
            ev::I32(kChar, CR::dDrawY2)};
  }
};

TEST_F(AnimationTest, FrameSequencesAndWrapResults) {
  struct Case {
    const char* name;
    std::vector<int32_t> lasts;
    int pattern, start;
    std::vector<int> frames, results;
  };
  // Result 0 reports a wrap. A frame before the range goes to the first frame with 1, but one at
  // or past the last goes there with 0. A single-frame pattern therefore stays on its frame and
  // reports a wrap on each step.
  const Case cases[] = {
      {"pattern 0 loops", {3}, 0, 0, {1, 2, 3, 0, 1}, {1, 1, 1, 0, 1}},
      {"pattern 0 from a negative frame", {3}, 0, -5, {0, 1}, {1, 1}},
      {"pattern 2 from before its range", {3, 7, 11}, 2, 3, {8, 9, 10, 11, 8}, {1, 1, 1, 1, 0}},
      {"pattern 2 from its last frame", {3, 7, 11}, 2, 11, {8}, {0}},
      {"pattern 2 from past its range", {3, 7, 11}, 2, 30, {8}, {0}},
      {"single-frame pattern", {3, 4}, 1, 4, {4, 4}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Patterns(c.lasts);
    Show(c.pattern, c.start);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(Step(), c.results[i]) << "step " << i;
      EXPECT_EQ(Frame(), c.frames[i]) << "step " << i;
      // The result is also left in the event, so both copies are compared.
      EXPECT_EQ(RetVal(), c.results[i]) << "step " << i;
      EXPECT_EQ(ev::I32(kChar, CR::ShownPattern), c.pattern);
    }
  }
}

TEST_F(AnimationTest, CellRectangleFromTheGrid) {
  Patterns({20});
  Grid(4, 32, 48, 100);
  Show(0, 5);
  Step();
  EXPECT_EQ(Frame(), 6);
  // Frame 6 with 4 cells per row is column 2, row 1: x is 2 * 32 = 64 and y is 100 + 48 = 148. The
  // far edges add one cell, 96 and 196.
  EXPECT_EQ(Rect(), (std::vector<int32_t>{64, 148, 96, 196}));
}

TEST_F(AnimationTest, WaitShowsEachFrameForWaitPlusOneSteps) {
  Patterns({3});
  Show(0, 0, 2);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Frame(), 1);
  // Advancing reloads the counter with the wait. The next two steps count 2 down to 0, and the
  // third one advances again.
  EXPECT_EQ(ev::I32(kChar, CR::cAnmCnt), 2);
  const std::vector<int32_t> rect = Rect();
  for (int i = 0; i < 2; ++i) {
    ev::SetI32(kChar, CR::dDrawX1, -7);  // a waiting step must not touch the rectangle
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(ev::I32(kChar, CR::dDrawX1), -7);
    ev::SetI32(kChar, CR::dDrawX1, rect[0]);
  }
  EXPECT_EQ(ev::I32(kChar, CR::cAnmCnt), 0);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Frame(), 2);
}

TEST_F(AnimationTest, PatternChangeTakesEffectDespiteTheWait) {
  Patterns({3, 7});
  Show(0, 2, 5);
  // Four steps of waiting remain, yet the step below must act, because cNowAnm no longer equals
  // ShownPattern. Frame 2 lies before pattern 1, so it moves to 3 + 1 = 4 and the counter restarts
  // at 5.
  ev::SetI32(kChar, CR::cAnmCnt, 4);
  ev::SetI16(kChar, CR::cNowAnm, 1);  // a script switches the pattern
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Frame(), 4);
  EXPECT_EQ(ev::I32(kChar, CR::ShownPattern), 1);
  EXPECT_EQ(ev::I32(kChar, CR::cAnmCnt), 5);
}

TEST_F(AnimationTest, ReverseStep) {
  Patterns({3, 7, 11});
  struct Case {
    int pattern, start, frame, result;
  };
  // Stepping back from the first frame, 8 or 0, goes to the last with the wrap result 0. A frame
  // past the range, 30, also goes to the last but reports 1, the mirror of the forward case.
  const Case cases[] = {
      {2, 10, 9, 1}, {2, 8, 11, 0}, {2, 30, 11, 1}, {0, 0, 3, 0}, {0, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern * 100 + c.start);
    Show(c.pattern, c.start);
    EXPECT_EQ(StepAnimationBack(ev::Block(kChar)), c.result);
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_EQ(RetVal(), c.result);
  }
}

TEST_F(AnimationTest, UnusableDataLeavesFrameAndRectangleAlone) {
  Patterns({3});
  struct Case {
    const char* name;
    int32_t animId, perRow;
    int16_t pattern;
  };
  const Case cases[] = {
      {"no columns", kAnim, 0, 0},          {"negative columns", kAnim, -4, 0},
      {"pattern past the table", kAnim, 4, 250}, {"negative pattern", kAnim, 4, -1},
      {"animation event past the scene", 4, 4, 0}, {"negative animation event", -9, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.pattern, 1);
    // Set after Show and in each round, so one case's bad link or column count does not carry over
    // to the next.
    ev::SetI32(kChar, CR::AnimEvent, c.animId);
    ev::SetI32(kChar, CR::CellsPerRow, c.perRow);
    // A marker: the rectangle must still hold 55 after both directions were tried.
    ev::SetI32(kChar, CR::dDrawX1, 55);
    // Unusable data reports 1, so it does not look like the end of a pattern.
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(StepAnimationBack(ev::Block(kChar)), 1);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(ev::I32(kChar, CR::dDrawX1), 55);
  }
}

TEST_F(AnimationTest, HugeWordsDoNotOverflow) {
  // Words from a hand-made file: a first frame past INT32_MAX, huge cells.
  namespace A = formats::AnimDataBlock;
  ev::SetI32(kAnim, int32_t(A::LastFrameOffset(0)), 5);
  ev::SetI32(kAnim, int32_t(A::LastFrameOffset(1)), INT32_MAX);
  ev::SetI32(kAnim, int32_t(A::LastFrameOffset(2)), INT32_MIN);
  // One cell per row makes the row equal to the frame number, which gives the largest products.
  Grid(1, INT32_MAX, INT32_MAX, INT32_MAX);

  // Pattern 2 starts at INT32_MAX + 1 and ends below it: back to its first
  // frame (kept to 16 bits: 0) with the wrap result.
  Show(2, 0);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(ev::I32(kChar, CR::ShownPattern), 2);
  // Row 0, the cell origin at INT32_MAX: the bottom wraps as an int32 word.
  EXPECT_EQ(Rect(), (std::vector<int32_t>{0, INT32_MAX, INT32_MAX, -2}));

  // Pattern 1 runs from 6 to INT32_MAX: frame 3 moves to 6, whose row lies
  // 6 cells of INT32_MAX down: 7 x INT32_MAX and 8 x INT32_MAX, kept to 32 bits.
  Show(1, 3);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Frame(), 6);
  // 7 * INT32_MAX is 7 * 2^31 - 7, which leaves 2^31 - 7 = 2147483641 in 32 bits; 8 * INT32_MAX
  // leaves -8.
  EXPECT_EQ(Rect(), (std::vector<int32_t>{0, 2147483641, INT32_MAX, -8}));

  // The last 16-bit frame steps on to -32768 (the stored half-word), not past it.
  Show(1, 32767);
  // 32768 is still inside pattern 1, so this is an ordinary advance with result 1; the sign
  // changes when the frame is stored in 16 bits.
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Frame(), -32768);
  EXPECT_EQ(RetVal(), 1);
}

}  // namespace
