// Aiming, following and path commands, run through the interpreter.

#include <vector>

#include "formats/blocks.h"
#include "commands_scene.h"
#include "host/core/sjis.h"
#include "runtime/script/commands_path.h"

namespace {

using namespace cmdtest;

class PathCommands : public CommandScene {
 protected:
  static constexpr int32_t kTarget = 7;
  static constexpr int32_t kPath = 3;

  void SetUp() override {
    CommandScene::SetUp();
    script::RegisterPathCommands(ScriptCommandTable);
  }
  static void Place(int32_t e, float x, float y) {
    ev::SetF32(e, CR::cXnpos, x);
    ev::SetF32(e, CR::cYnpos, y);
    ev::SetF32(e, CR::cXpos, x);
    ev::SetF32(e, CR::cYpos, y);
  }
  // Only these events stay active characters; every other one is dead.
  static void OnlyActive(std::initializer_list<int32_t> ids) {
    for (int32_t e = 0; e < kEvents; ++e)
      if (e != kScript && e != kOwn) ev::SetStatus(e, ev::kDead);
    for (int32_t e : ids) ev::SetStatus(e, ev::kActive);
  }
  // A path event: MOVE points at the given offsets.
  static void MakePath(int32_t id, float speed, std::initializer_list<std::array<int16_t, 4>> points) {
    ev::SetKind(id, ev::kPath);
    ev::SetStatus(id, ev::kData);
    formats::EventDataBlock b;
    b.Set(formats::PathDataBlock::InitialSpeed, speed);
    int k = 0;
    for (const auto& pt : points) formats::PathDataBlock::SetPoint(b, k++, {pt[0], pt[1], pt[2], pt[3]});
    std::memcpy(ev::Block(id), b.bytes, kEventBlockSize);
  }
  static float X(int32_t e = kOwn) { return ev::F32(e, CR::cXnpos); }
  static float Y(int32_t e = kOwn) { return ev::F32(e, CR::cYnpos); }
};

TEST_F(PathCommands, AngleToEvent) {
  Place(kOwn, 100, 100);
  Place(kTarget, 150, 100);
  Place(8, 100, 100);
  struct Case {
    Line line;
    float want;
  };
  const Case cases[] = {
      {{55, kTarget, 0, 0, F(0)}, 64},   // straight to the right
      {{55, 8, 0, 0, F(0)}, 128},        // same centre: the zero vector
      {{55, kOwn, 0, 0, F(0)}, 128},     // the own event at its base position
      {{55, 0, I(0), 0, F(0)}, 64},      // target from a variable holding 7
      {{209, kTarget, 0, 0, F(0)}, 1024},
  };
  SetVar(I(0), kTarget);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.cmd * 100 + c.line.a1);
    SetVar(F(0), -1);
    RunLine(c.line);
    EXPECT_EQ(Var(F(0)), c.want);
  }
  // The answer is in 256 steps whatever the scene's unit.
  SetAngleSteps(4096);
  RunLine({55, kTarget, 0, 0, F(0)});
  EXPECT_EQ(Var(F(0)), 64);
  // The own event away from its base position aims back at it.
  SetAngleSteps(256);
  ev::SetF32(kOwn, CR::cXnpos, 90);
  RunLine({55, kOwn, 0, 0, F(0)});
  EXPECT_EQ(Var(F(0)), 64);
}

TEST_F(PathCommands, DirectionIndexTowardAnEvent) {
  Place(kOwn, 0, 0);
  struct Case {
    int32_t cmd;
    float tx, ty, want;
  };
  const Case cases[] = {
      {67, 100, -100, 2},   // from the 16-step table
      {67, 300, -300, 2},   // outside the table: the same by formula
      {58, 0, 10, 64},      // 128 steps, straight down
      {61, -50, 0, 48},     // 64 steps, left
      {64, 1000, 1, 8},     // 32 steps, right, by formula
      {67, 0.5f, 0.5f, 0},  // truncated to (0, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd * 10000 + c.tx);
    Place(kTarget, c.tx, c.ty);
    SetVar(F(1), -1);
    RunLine({c.cmd, kTarget, 0, F(1)});
    EXPECT_EQ(Var(F(1)), c.want);
  }
}

TEST_F(PathCommands, DirectionOfTheOwnSpeeds) {
  struct Case {
    int32_t cmd;
    float sx, sy;
    int32_t ret;
    float want;
  };
  const Case cases[] = {
      {110, 0.05f, 0.05f, 0, -1},  // below 0.1: nothing
      {110, 3, 0, 1, 4},
      {110, 20, 0, 1, 4},          // x 10 is too large: x 0.5 instead
      {110, 300, 0, 0, -1},        // 256 or more: nothing
      {143, 0, -2, 1, 0},
      {115, -1, 1, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd * 1000 + c.sx);
    ev::SetF32(kOwn, CR::cXadd, c.sx);
    ev::SetF32(kOwn, CR::cYadd, c.sy);
    SetVar(F(2), -1);
    ev::SetI32(kOwn, CR::cRetVal, 7);
    RunLine({c.cmd, F(2)});
    EXPECT_EQ(RetVal(), c.ret);
    EXPECT_EQ(Var(F(2)), c.want);
  }
}

TEST_F(PathCommands, NearestActiveCharacter) {
  OnlyActive({0, 7, 9, 10, 11});
  Place(kOwn, 0, 0);
  Place(0, 1, 0);    // nearest, but event 0 is skipped when a3 reads 0
  Place(7, 5, 0);
  Place(8, 2, 0);    // dead
  Place(9, 0, 4);    // ties with 10: met first
  Place(10, 4, 0);
  Place(11, 3, 3);   // layer 2
  ev::SetI32(11, CR::dLayer, 2);
  ev::SetKind(1, ev::kLayer);  // not a character, even when active
  ev::SetStatus(1, ev::kActive);
  Place(1, 0, 1);

  RunLine({50, 0, 11, 0});
  EXPECT_EQ(RetVal(), 9);
  SetVar(I(0), 9);
  RunLine({50, 0, 11, I(0)});
  EXPECT_EQ(RetVal(), 0);  // skipping 9: event 0 now counts, and it is nearest
  SetVar(I(0), 0);
  RunLine({50, 10, 11, I(0)});
  EXPECT_EQ(RetVal(), 10);
  RunLine({50, 3, 5, 0});  // nothing active in the range
  EXPECT_EQ(RetVal(), 0);

  RunLine({116, 0, 11, 2});
  EXPECT_EQ(RetVal(), 11);
  SetVar(I(1), 0);
  RunLine({116, 0, 11, 5, I(1)});  // layer 0 from the variable: event 0 is not skipped here
  EXPECT_EQ(RetVal(), 0);
  Place(0, 100, 100);
  RunLine({116, 0, 11, 5, I(1)});
  EXPECT_EQ(RetVal(), 9);
}

TEST_F(PathCommands, SpeedToEvent) {
  Place(kOwn, 10, 10);
  Place(kTarget, 40, 50);
  RunLine({46, kTarget, 500});
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 3);
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cYadd), 4);
  SetVar(F(0), 10);
  SetVar(I(0), kTarget);
  RunLine({46, 0, 0, I(0), F(0)});
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 6);
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cYadd), 8);
  RunLine({46, kOwn, 500});
  EXPECT_EQ(ev::F32(kOwn, CR::cXadd), 0);
  EXPECT_EQ(ev::F32(kOwn, CR::cYadd), 0);
}

TEST_F(PathCommands, FollowingTheParent) {
  // Without a parent the own event is its own parent: the offset adds up.
  Place(kOwn, 10, 10);
  ev::SetI32(kOwn, CR::cInitX, 1);
  ev::SetI32(kOwn, CR::cInitY, 2);
  SetVar(F(0), 5);
  SetVar(F(1), 6);
  RunLine({120, F(0), F(1)});
  EXPECT_FLOAT_EQ(X(), 16);
  EXPECT_FLOAT_EQ(Y(), 18);
  EXPECT_EQ(RetVal(), 1);
  Run();
  EXPECT_FLOAT_EQ(X(), 22);
  EXPECT_FLOAT_EQ(Y(), 26);

  // A parent one ID further on, asleep.
  ev::SetI32(kOwn, CR::cParent, 1);
  Place(kTarget, 100, 200);
  ev::SetStatus(kTarget, ev::kSleep);
  ev::SetF32(kTarget, CR::cXadd, 1.5f);
  ev::SetF32(kTarget, CR::cYadd, -2);
  RunLine({120, 0, 0});
  EXPECT_FLOAT_EQ(X(), 101);
  EXPECT_FLOAT_EQ(Y(), 202);
  EXPECT_EQ(RetVal(), 0);

  ev::SetI32(kTarget, CR::cCentX, 8);
  ev::SetI32(kOwn, CR::cCentX, 3);
  RunLine({231, F(0), 0});
  EXPECT_FLOAT_EQ(X(), 5 + 100 + 5);
  EXPECT_FLOAT_EQ(Y(), 200);

  ev::SetF32(kOwn, CR::cXadd, 0.5f);
  RunLine({121, F(2), F(3)});
  EXPECT_FLOAT_EQ(Var(F(2)), 1.5f);
  EXPECT_FLOAT_EQ(Var(F(3)), -2);
  RunLine({122, F(2), F(3)});
  EXPECT_FLOAT_EQ(Var(F(2)), 2);
  EXPECT_FLOAT_EQ(Var(F(3)), -2);
  EXPECT_EQ(RetVal(), 0);

  RunLine({232});
  EXPECT_EQ(ev::Status(kOwn), ev::kSleep);

  // A parent offset that leads outside the scene changes nothing.
  ev::SetStatus(kOwn, ev::kActive);
  ev::SetI32(kOwn, CR::cParent, 5000);
  RunLine({120, F(0), F(1)});
  RunLine({232});
  EXPECT_FLOAT_EQ(X(), 110);
  EXPECT_EQ(ev::Status(kOwn), ev::kActive);
  EXPECT_EQ(RetVal(), 0);
}

TEST_F(PathCommands, FollowParentTurned) {
  ev::SetI32(kOwn, CR::cParent, 1);
  Place(kTarget, 50, 50);
  ev::SetI32(kOwn, CR::cInitX, 0);
  ev::SetI32(kOwn, CR::cInitY, -10);  // the own centre 10 above the parent's
  struct Case {
    int32_t parentAngle, mode;
    float x, y;
  };
  const Case cases[] = {
      {0, 0, 50, 40},
      {0, 1, 50, 60},   // mirrored top to bottom
      {64, 0, 60, 50},  // turned a quarter clockwise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentAngle * 10 + c.mode);
    ev::SetI32(kTarget, CR::dAngle, c.parentAngle);
    ev::SetI32(kOwn, CR::dAngle, 0);
    RunLine({202, 0, 0, 1, c.mode});
    EXPECT_NEAR(X(), c.x, 1e-4);
    EXPECT_NEAR(Y(), c.y, 1e-4);
    EXPECT_EQ(ev::I32(kOwn, CR::dAngle), c.parentAngle);
    EXPECT_EQ(RetVal(), 1);
  }
}

TEST_F(PathCommands, ShowParentFrame) {
  ev::SetI32(kOwn, CR::RefFrame, 5);
  ev::SetStatus(kOwn, ev::kSleep);
  RunLine({236});  // no parent: nothing changes
  EXPECT_EQ(ev::Status(kOwn), ev::kSleep);

  ev::SetI32(kOwn, CR::cParent, 1);
  struct Case {
    int32_t parentStatus, parentFrame, want;
  };
  const Case cases[] = {
      {ev::kActive, 5, ev::kActive},
      {ev::kActive, 4, ev::kSleep},
      {ev::kSleep, 5, ev::kSleep},
  };
  for (const Case& c : cases) {
    ev::SetStatus(kTarget, c.parentStatus);
    ev::SetI16(kTarget, CR::cNowFrm, int16_t(c.parentFrame));
    RunLine({236});
    EXPECT_EQ(ev::Status(kOwn), c.want);
  }
}

TEST_F(PathCommands, PathStepTurnsAndScalesTheOwnPath) {
  MakePath(kPath, 100, {{1, 0, 0, 0}, {1, 0, 10, 0}});
  ev::SetI32(kOwn, CR::cPthEvt, kPath);
  struct Case {
    Line line;
    float scale;
    float x, y;
  };
  const Case cases[] = {
      {{257, 64}, 0, 20, 40},            // a quarter turn: (10, 0) lies below
      {{257, 0, F(0), F(1)}, 3, 50, 30},  // angle 0 from f0, x scale from f1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.a1);
    ev::SetI32(kOwn, CR::cInitX, 20);
    ev::SetI32(kOwn, CR::cInitY, 30);
    Place(kOwn, 20, 30);
    ev::SetI16(kOwn, CR::cPtNPoi, 0);
    ev::SetF32(kOwn, CR::cPtNSpd, 100);
    SetVar(F(0), 0);
    SetVar(F(1), c.scale);
    RunLine(c.line);
    EXPECT_NEAR(X(), c.x, 1e-4);
    EXPECT_NEAR(Y(), c.y, 1e-4);
  }
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PathCommands, PathCommandsRefuseEventsThatAreNotPaths) {
  const std::string text = host::Utf8ToSjis("パスデータを指定してください。");
  struct Case {
    const char* name;
    Line line;
  };
  const Case cases[] = {
      {"path_step without a path", {257}},
      {"path_step past the scene", {257}},
      {"path_step_var on a character", {298, F(0), F(1), 5, 0}},
      {"path_step_var past the scene", {298, F(0), F(1), 9999, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuitFlag = 0;
    ev::SetI32(kOwn, CR::cPthEvt, std::string(c.name) == "path_step past the scene" ? kEvents : 0);
    Place(kOwn, 1, 1);
    RunLine(c.line);
    EXPECT_EQ(QuitFlag, 1);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].textSjis.find(text), std::string::npos);
    EXPECT_NE(boxes[0].textSjis.find(host::Utf8ToSjis("【パスデータ】")), std::string::npos);
    EXPECT_FLOAT_EQ(X(), 1);
  }
  // Event 0 being a path makes a zero path ID acceptable (and the step empty).
  QuitFlag = 0;
  MakePath(0, 1, {{1, 0, 0, 0}, {1, 0, 10, 0}});
  ev::SetI32(kOwn, CR::cPthEvt, 0);
  RunLine({257});
  EXPECT_EQ(QuitFlag, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PathCommands, PathStepVarKeepsTheWalkerInVariables) {
  MakePath(kPath, 1.5f, {{1, 0, 0, 0}, {1, 0, 10, 0}, {1, 0, 10, 10}});
  ev::SetI32(kPath, formats::PathDataBlock::BaseX, 100);
  ev::SetI32(kPath, formats::PathDataBlock::BaseY, 200);
  SetVar(F(0), 100);
  SetVar(F(1), 200);
  SetVar(I(0), 1.5e9f);
  const Line step{298, F(0), F(1), kPath, I(0)};
  RunLine(step);
  EXPECT_FLOAT_EQ(Var(F(0)), 101.5f);
  EXPECT_FLOAT_EQ(Var(F(1)), 200);
  EXPECT_EQ(ev::I32(kOwn, CR::i(0)), 1500000000);
  for (int i = 0; i < 6; ++i) Run();  // the seventh step reaches point 1
  EXPECT_FLOAT_EQ(Var(F(0)), 110);
  EXPECT_EQ(Var(I(1)), 1);
  EXPECT_FLOAT_EQ(ev::F32(kEvents, CR::cXnpos), 110);

  // Without state variables the walker goes on from the scratch record's state.
  ev::SetF32(kEvents, CR::cPtNSpd, 2);
  ev::SetI16(kEvents, CR::cPtNPoi, 1);
  SetVar(F(1), 200);
  RunLine({298, F(0), F(1), kPath, 0});
  EXPECT_FLOAT_EQ(Var(F(0)), 110);
  EXPECT_FLOAT_EQ(Var(F(1)), 202);
}

TEST_F(PathCommands, PathStepVarSpeedTooLargeForAnIntegerVariable) {
  // SPEED 300 sets 3.0, which times 10^9 exceeds an int32 variable.
  MakePath(kPath, 1, {{4, 300, 0, 0}, {1, 0, 1000, 0}});
  SetVar(F(0), 0);
  SetVar(F(1), 0);
  RunLine({298, F(0), F(1), kPath, I(0)});
  EXPECT_FLOAT_EQ(Var(F(0)), 3);
  EXPECT_EQ(ev::I32(kOwn, CR::i(0)), INT32_MIN);  // the int32 store rule, as for every store
  // A real variable holds it as it is.
  SetVar(F(0), 0);
  RunLine({298, F(0), F(1), kPath, F(4)});
  EXPECT_FLOAT_EQ(Var(F(4)), 3e9f);
}

TEST_F(PathCommands, EventsAndSlotsOutsideTheTablesAreRefused) {
  // Each line names an event past the scene or a variable block that runs
  // off the slot table; none may touch memory outside them (ASan).
  MakePath(kPath, 1, {{1, 0, 0, 0}, {1, 0, 10, 0}});
  Place(kOwn, 5, 5);
  ev::SetF32(kOwn, CR::cXadd, 1);
  const Line lines[] = {
      {46, 99999, 100},      {46, -4, 100},          {55, 99999, 0, 0, F(0)}, {209, -1, 0, 0, F(0)},
      {67, 40000, 0, F(0)},  {58, -7, 0, F(0)},       {50, -5, 99999, 0},      {50, 99999, 0, 0},
      {116, 0, 99999, 0},    {298, 0, 0, kPath, 677}, {298, 0, 0, kPath, -3},  {110, 9999},
      {120, 700, -1},        {257, 0, 680, -9, 1000},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.cmd * 100000 + l.a1);
    RunLine(l);
  }
  EXPECT_FLOAT_EQ(ev::F32(kOwn, CR::cXadd), 1);  // speed_to_event toward no event leaves the speeds
  EXPECT_EQ(QuitFlag, 1);                       // only path_step without a path reports
  const auto boxes = Boxes();
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
