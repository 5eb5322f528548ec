// Animation, size and picture-rectangle commands, run through the interpreter.

#include <vector>

#include "commands_scene.h"
#include "runtime/script/commands_path.h"
#include "formats/blocks.h"

namespace {

using namespace cmdtest;

// Gives the own event an animation of four patterns and a picture grid four cells wide, each cell
// 32 by 48, starting at y = 10. A test sets the fields with State, runs one line and reads the
// frame and the drawn rectangle back.
class AnimCommands : public CommandScene {
 protected:
  static constexpr int32_t kAnim = 3;

  void SetUp() override {
    CommandScene::SetUp();
    script::RegisterAnimCommands(ScriptCommandTable);
    // Patterns 0: 0-4, 1: 5-9, 2: 10-12, 3: 13-14.
    ev::SetKind(kAnim, ev::kAnimation);
    ev::SetStatus(kAnim, ev::kData);
    // Only last frames are stored. A pattern starts one after the last frame of the pattern before
    // it, and pattern 0 starts at 0.
    const int32_t lasts[] = {4, 9, 12, 14};
    // The word holds 3 for four patterns, the highest pattern number. The constant counts words,
    // so it is multiplied by 4 to get a byte offset.
    ev::SetI32(kAnim, 4 * formats::AnimDataBlock::kPatternCountWord, 3);
    for (int k = 0; k < 4; ++k) ev::SetI32(kAnim, 16 + 4 * k, lasts[k]);
    ev::SetI32(kOwn, CR::AnimEvent, kAnim);
    ev::SetI32(kOwn, CR::CellsPerRow, 4);
    ev::SetI32(kOwn, CR::CellWidth, 32);
    ev::SetI32(kOwn, CR::CellHeight, 48);
    ev::SetI32(kOwn, CR::cAnimY, 10);
  }
  // Pattern, frame, shown pattern, wait counter and wait.
  static void State(int pattern, int frame, int shown, int count = 0, int wait = 0) {
    // Pattern and frame are 16-bit fields while the others here are 32-bit, so tests must read
    // them back with I16.
    ev::SetI16(kOwn, CR::cNowAnm, int16_t(pattern));
    ev::SetI16(kOwn, CR::cNowFrm, int16_t(frame));
    ev::SetI32(kOwn, CR::ShownPattern, shown);
    ev::SetI32(kOwn, CR::cAnmCnt, count);
    ev::SetI32(kOwn, CR::cAnimSp, wait);
  }
  static int Frame() { return ev::I16(kOwn, CR::cNowFrm); }
  static std::vector<int32_t> Rect(int32_t e = kOwn) {
    return {ev::I32(e, CR::dDrawX1), ev::I32(e, CR::dDrawY1), ev::I32(e, CR::dDrawX2), ev::I32(e, CR::dDrawY2)};
  }
  // The cell of frame f in the fixture's grid.
  static std::vector<int32_t> Cell(int f) {
    // Frame 7 is column 3 of row 1, so x = 96 and y = 10 + 48 = 58, and the rectangle is 96, 58,
    // 128, 106.
    const int x = (f % 4) * 32, y = 10 + (f / 4) * 48;
    return {x, y, x + 32, y + 48};
  }
};

TEST_F(AnimCommands, AnimApplyBringsTheFrameIntoThePattern) {
  struct Case {
    const char* name;
    int pattern, frame;
    float status;
    int want;
  };
  // The status is 2 on the first frame, 3 on the last and 1 between them, judged after the frame
  // is brought into range. In pattern 1, frame 2 is raised to 5 and gives 2, while frame 20 is
  // lowered to 9 and gives 3.
  const Case cases[] = {
      {"before the pattern", 1, 2, 2, 5},
      {"on the first frame", 1, 5, 2, 5},
      {"inside", 1, 7, 1, 7},
      {"past the end", 1, 20, 3, 9},
      {"pattern 0 below zero", 0, -3, 2, 0},
      {"on the last frame", 2, 12, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A wait counter of 0 lets the command act at once, after which it is reloaded with the wait
    // of 6.
    State(c.pattern, c.frame, 0, 0, 6);
    RunLine({179, F(0)});
    EXPECT_EQ(Var(F(0)), c.status);
    EXPECT_EQ(Frame(), c.want);
    EXPECT_EQ(Rect(), Cell(c.want));
    EXPECT_EQ(ev::I32(kOwn, CR::ShownPattern), c.pattern);
    EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 6);
  }
}

TEST_F(AnimCommands, AnimApplyWaitsAndSkips) {
  State(1, 7, 1, 3);
  // Starts at 9 so that the 0 below proves the command wrote its answer.
  SetVar(F(0), 9);
  RunLine({179, F(0)});
  EXPECT_EQ(Var(F(0)), 0);
  EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 2);
  EXPECT_EQ(Frame(), 7);

  // Frame 2 lies outside pattern 1 and the counter is 0, so only the sleeping status can keep the
  // frame unchanged.
  State(1, 2, 0);
  ev::SetStatus(kOwn, ev::kSleep);
  RunLine({179, F(0)});
  EXPECT_EQ(Var(F(0)), 0);
  EXPECT_EQ(Frame(), 2);
}

TEST_F(AnimCommands, AnimChangeKeepsTheOffsetWhenItFits) {
  struct Case {
    int to, want;
  };
  // Frame 7 is 2 past the start of pattern 1. In pattern 2 that gives 10 + 2 = 12 and in pattern 0
  // it gives 2, but pattern 3 has only frames 13 and 14, so the change falls back to its first
  // frame.
  const Case cases[] = {{2, 12}, {3, 13}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    State(1, 7, 1, 4);
    RunLine({238, c.to});
    EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), c.to);
    EXPECT_EQ(Frame(), c.want);
    EXPECT_EQ(Rect(), Cell(c.want));
    EXPECT_EQ(ev::I32(kOwn, CR::ShownPattern), c.to);
    EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 4);
  }
  // To the pattern already shown: only the current pattern changes.
  State(1, 7, 2);
  // An impossible edge, which would be overwritten if the rectangle were computed again.
  ev::SetI32(kOwn, CR::dDrawX1, -1);
  SetVar(I(0), 2);
  RunLine({238, 0, I(0)});
  EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), 2);
  EXPECT_EQ(Frame(), 7);
  EXPECT_EQ(ev::I32(kOwn, CR::dDrawX1), -1);
  // A pattern outside the table is refused.
  RunLine({238, 250});
  RunLine({238, -1});
  EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), 2);
}

TEST_F(AnimCommands, StepsBackward) {
  struct Case {
    const char* name;
    int32_t cmd;
    int pattern, frame;
    int want, ret;
  };
  // The answer is 0 when the step starts on the first frame, where the loop wraps to the last
  // frame and the single run stays put. Otherwise it is 1, also when a frame outside the pattern
  // is brought to the last one.
  const Case cases[] = {
      {"loop wraps from the first frame", 225, 2, 10, 12, 0},
      {"loop steps back", 225, 2, 11, 10, 1},
      {"loop from past the end", 225, 2, 40, 12, 1},
      {"loop pattern 0 wraps", 225, 0, 0, 4, 0},
      {"once stops on the first frame", 226, 2, 10, 10, 0},
      {"once from outside the pattern", 226, 2, 3, 12, 1},
      {"once steps back", 226, 2, 12, 11, 1},
      {"once pattern 0 on frame 0", 226, 0, 0, 0, 0},
      {"once pattern 0 from below", 226, 0, -5, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State(c.pattern, c.frame, c.pattern, 0, 2);
    RunLine({c.cmd});
    EXPECT_EQ(Frame(), c.want);
    EXPECT_EQ(RetVal(), c.ret);
    EXPECT_EQ(Rect(), Cell(c.want));
    EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 2);
  }
  // Waiting: the count goes down and the answer is 1; asleep: 0 and nothing.
  State(2, 11, 2, 2, 2);
  RunLine({225});
  EXPECT_EQ(RetVal(), 1);
  EXPECT_EQ(Frame(), 11);
  EXPECT_EQ(ev::I32(kOwn, CR::cAnmCnt), 1);
  State(2, 11, 2);
  ev::SetStatus(kOwn, ev::kSleep);
  RunLine({226});
  EXPECT_EQ(RetVal(), 0);
  EXPECT_EQ(Frame(), 11);
}

TEST_F(AnimCommands, SetDrawRect) {
  ev::SetI32(kOwn, CR::PicLeft, 3);
  ev::SetI32(kOwn, CR::cAnimY, 4);
  ev::SetI32(kOwn, CR::PicRight, 50);
  ev::SetI32(kOwn, CR::PicBottom, 60);
  RunLine({197});  // all variables 0: the full picture rectangle
  EXPECT_EQ(Rect(), (std::vector<int32_t>{3, 4, 50, 60}));

  SetVar(F(0), 10.9f);
  SetVar(F(1), 20);
  SetVar(F(2), 5);
  SetVar(F(3), 6.5f);
  // The position comes from F(0) and the slot after it, the size from F(2) and F(3). Fractions are
  // cut off: 10.9 gives 10, 10.9 + 5 gives 15 and 20 + 6.5 gives 26.
  RunLine({197, 0, F(0), F(2), F(3)});
  EXPECT_EQ(Rect(), (std::vector<int32_t>{10, 20, 15, 26}));

  // Another event's rectangle, from the own variables.
  for (auto f : {CR::PicLeft, CR::cAnimY, CR::PicRight, CR::PicBottom}) ev::SetI32(8, f, 0);
  RunLine({197, 8, F(0), 0, 0});
  EXPECT_EQ(Rect(8), (std::vector<int32_t>{10, 20, 10, 20}));

  // A particle event: picture slots 80-83, drawn rectangle 85-88.
  ev::SetKind(9, ev::kParticle);
  namespace PDB = formats::ParticleDataBlock;
  auto slot = [](int n) { return int32_t(PDB::SlotOffset(uint32_t(n))); };
  ev::SetI32(9, slot(PDB::kClipLeft), 1);
  ev::SetI32(9, slot(PDB::kClipTop), 2);
  ev::SetI32(9, slot(PDB::kClipRight), 9);
  ev::SetI32(9, slot(PDB::kClipBottom), 12);
  // No position variable keeps left 1 and top 2, F(2) gives right 1 + 5 = 6, and the bottom stays
  // 12.
  RunLine({197, 9, 0, F(2)});
  EXPECT_EQ(ev::I32(9, slot(PDB::kClipCopyLeft)), 1);
  EXPECT_EQ(ev::I32(9, slot(PDB::kClipCopyTop)), 2);
  EXPECT_EQ(ev::I32(9, slot(PDB::kClipCopyRight)), 6);
  EXPECT_EQ(ev::I32(9, slot(PDB::kClipCopyBottom)), 12);

  // Nothing is compared afterwards; the two lines only have to run through.
  RunLine({197, 5000, F(0)});  // no such event: nothing
  RunLine({197, -1, F(0)});
}

TEST_F(AnimCommands, DisplaySizeAndDepthZoom) {
  struct SizeCase {
    Line line;
    float w, h;
  };
  SetVar(F(0), 150);
  // The size is a percentage of the 32 by 48 cell, and a negative one gives 0. A variable replaces
  // the fixed number: 150 gives 48 by 72, not 50 and 150 added.
  const SizeCase sizes[] = {
      {{112, 50}, 16, 24},
      {{112, -20}, 0, 0},
      {{112, 50, F(0)}, 48, 72},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.line.a1);
    RunLine(c.line);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::dSXsize), c.w);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::dSYsize), c.h);
  }

  struct DepthCase {
    Line line;
    float z, zoom;
  };
  // The results fit 1000 / (100 - z), so z = 80 gives 50. The arguments count in hundredths: 500 /
  // (200 - 150) = 10. The last case relies on the 10 left by the one before it, so the order
  // matters.
  const DepthCase depths[] = {
      {{201}, 0, 10},
      {{201}, 90, 100},
      {{201}, 80, 50},
      {{201, 50000, 20000}, 150, 10},
      {{201}, 100, 10},  // at the screen depth: the zoom stays as it was
  };
  for (const DepthCase& c : depths) {
    SCOPED_TRACE(c.z);
    ev::SetF32(kOwn, CR::cZnpos, c.z);
    RunLine(c.line);
    EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::dZoom), c.zoom);
  }
}

}  // namespace
