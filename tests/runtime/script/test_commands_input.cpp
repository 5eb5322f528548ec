// Input commands run through the interpreter: speeds from the game keys, replayed input and the
// joystick records; direction and button tests; keyboard scans through the window's key state;
// joystick button reassignment; the immediate present.

#include <SDL.h>

#include <string>
#include <vector>

#include "commands_scene.h"
#include "host/window/window.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"

namespace {

using namespace cmdtest;

// Command numbers, the first value of a Line. The operands a1 to a4 follow, and their meaning
// changes with the command: in kKbMove4 a1 is the speed in hundredths, in kJoyMove4 it is still
// the speed but a3 picks the joystick.
constexpr int32_t kKeyMove4 = 21, kKeyMove8 = 51, kKeyAccelX = 83, kKeyMove8Dir = 86, kScreenFlip = 142,
                  kKbMove4 = 146, kJoy1Move4 = 147, kJoy2Move4 = 148, kKbMove8 = 149, kJoy1Move8 = 150,
                  kJoy2Move8 = 151, kKbAccelX = 152, kJoy1AccelX = 153, kJoy2AccelX = 154, kJoyMove4 = 158,
                  kJoyMove8 = 159, kJoyAccelX = 160, kGetJoyDir = 161, kJoyDirChk = 162, kJoyBtnChk = 163,
                  kGetKey = 164, kKeyChk = 165, kJoyBtnSet = 166, kJoyBtnLearn = 239, kJoyBtnMap = 242;
// Field numbers that can stand where a command takes a variable. The keypad test passes kNowAnm
// this way, so the command reads its speed from the field it writes itself.
constexpr int32_t kXadd = 18, kYadd = 19, kNowAnm = 21;

// Game-key bits of a case: the frame step's order.
enum : int { U = 1, R = 2, D = 4, Lf = 8 };

// Returns a reference, so tests can both press and inspect. n indexes the table directly, without
// subtracting 1, which matches the joystick numbers the script commands use. Fields 0 and 1 are
// the x and y axes.
int32_t& Joy(int n, int field) { return kaSystem::InputAssign[n][field]; }

// Works on global input state: game keys, joystick records, replayed input and the platform hooks.
// These outlive a single test, so they are put back both before and after each one.
class InputCommands : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    for (auto& k : keys_) k = 0;
    kaSystem::ResetInputAssignments();
    for (auto& r : ReplayedInput) r = 0;
  }
  void TearDown() override {
    for (auto& k : keys_) k = 0;
    kaSystem::ResetInputAssignments();
    for (auto& r : ReplayedInput) r = 0;
    // Drops the present hook that the screen flip test installs, so that later tests do not count
    // into it.
    Platform = PlatformOps{};
    CommandScene::TearDown();
  }

  // Sets the four arrow keys together, so a call also releases those that are missing from bits. U
  // | Lf is 9, binary 1001: entries 0 and 3 become 1, entries 1 and 2 become 0.
  void Keys(int bits) {
    for (int k = 0; k < 4; ++k) keys_[k] = (bits >> k) & 1;
  }
  // Same bit order as Keys, but into the replay slots. Both sources can be set at once, which the
  // 4-way cases use to mix them.
  void Replay(int bits) {
    for (int k = 0; k < 4; ++k) ReplayedInput[k] = (bits >> k) & 1;
  }
  // Sets raw axis values; negative y is up. The move cases use uneven pairs such as 5 and 900 to
  // show that only the sign counts, not how far the stick is pushed.
  static void Stick(int n, int32_t x, int32_t y) {
    Joy(n, 0) = x;
    Joy(n, 1) = y;
  }
  void SetSpeeds(float x, float y) {
    ev::SetF32(kOwn, CR::cXadd, x);
    ev::SetF32(kOwn, CR::cYadd, y);
  }
  float Xadd() { return ev::F32(kOwn, CR::cXadd); }
  float Yadd() { return ev::F32(kOwn, CR::cYadd); }

  // Runs `line` once per frame with the arrow keys of `held` (one entry per frame); cXadd after each.
  std::vector<float> Frames(const Line& line, const std::vector<int>& held) {
    // The speed is not reset between frames or between calls, so each result builds on the last
    // one and a second call carries on where the first stopped. Set cXadd first to start
    // elsewhere.
    std::vector<float> out;
    for (int h : held) {
      Keys(h);
      RunLine(line);
      out.push_back(Xadd());
    }
    return out;
  }

  // One script line with the answer it must leave in cRetVal and the first marked line that must
  // run after it.
  struct TestCase {
    const char* what;
    Line line;
    int32_t ret;
    int32_t wentTo;  // 1: no jump
  };
  // Runs each test line on line 0; lines 1.. mark where the run went on.
  void RunTests(const std::vector<TestCase>& cases) {
    for (const TestCase& c : cases) {
      SCOPED_TRACE(c.what);
      Script({c.line});
      MarkLines(1);
      ClearMarks();
      // No case expects 55, so an answer of 0 proves that the command wrote it.
      ev::SetI32(kOwn, CR::cRetVal, 55);
      Run();
      EXPECT_EQ(RetVal(), c.ret);
      for (int32_t n : {1, 10, 20}) EXPECT_EQ(Ran(n), n >= c.wentTo) << "line " << n;
    }
  }

  // Bound to the global array itself, so a write through keys_ is what the commands read. Keys
  // touches just the first four entries; SetUp and TearDown clear all nine.
  int32_t (&keys_)[9] = GameKeys;  // the frame step's game keys
};

// Rows are filled by position: keys, replay bits, both sticks, then the expected speeds. The last
// two have no default, so a row has to spell out the zeros before them.
struct MoveCase {
  const char* what;
  Line line;
  int keys = 0, replay = 0;
  int32_t j1x = 0, j1y = 0, j2x = 0, j2y = 0;
  float x, y;
};

TEST_F(InputCommands, MovesTakeTheirDirectionSource) {
  // Operand 200 means a speed of 2. A diagonal scales each axis by 0.7071, and 2 * 0.7071 =
  // 1.4142.
  const float s = 2.0f, d = 1.4142f;
  const MoveCase cases[] = {
      {"8-way up-left", {kKeyMove8, 200}, U | Lf, 0, 0, 0, 0, 0, -d, -d},
      {"8-way up with both sides held", {kKeyMove8, 200}, U | Lf | R, 0, 0, 0, 0, 0, 0, -s},
      {"8-way down-right from the joystick", {kKeyMove8, 200}, 0, 0, 5, 900, 0, 0, d, d},
      {"8-way nothing held", {kKeyMove8, 200}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"4-way: up wins over the joystick's right", {kKeyMove4, 200}, U, 0, 1000, 0, 0, 0, 0, -s},
      {"4-way: opposite keys cancel the joystick's down", {kKeyMove4, 200}, U | D, 0, 0, 1000, 0, 0, 0, 0},
      {"4-way: opposite keys, the joystick still steers sideways", {kKeyMove4, 200}, U | D, 0, -3, 1000, 0, 0, -s, 0},
      {"4-way: replayed left", {kKeyMove4, 200}, 0, Lf, 0, 0, 0, 0, -s, 0},
      {"4-way: replayed up and down cancel", {kKeyMove4, 200}, 0, U | D, 0, -1000, 0, 0, 0, 0},
      {"4-way: replayed up with the down key", {kKeyMove4, 200}, D, U, 0, 0, 0, 0, 0, -s},
      {"keys only: joystick and replay ignored", {kKbMove4, 200}, 0, U, 1000, 1000, 0, 0, 0, 0},
      {"keys only: right", {kKbMove4, 200}, R, 0, 0, 0, 0, 0, s, 0},
      {"keys only 8-way: opposite keys cancel", {kKbMove8, 200}, U | D | R, 0, 0, 0, 0, 0, s, 0},
      {"keys only 8-way: down-left", {kKbMove8, 200}, D | Lf, 0, 0, 0, 0, 0, -d, d},
      {"joystick 1, 4-way: up wins", {kJoy1Move4, 200}, R, 0, 700, -1, 0, 0, 0, -s},
      {"joystick 2, 4-way: joystick 1 ignored", {kJoy2Move4, 200}, 0, 0, 1000, 0, -1000, 0, -s, 0},
      {"joystick 1, 8-way", {kJoy1Move8, 200}, 0, 0, -1, -1, 0, 0, -d, -d},
      {"joystick 2, 8-way down-left", {kJoy2Move8, 200}, 0, 0, 0, 0, -1, 1, -d, d},
      {"joystick a3 = 2, 8-way", {kJoyMove8, 200, 0, 2}, 0, 0, 0, 0, 4, 0, s, 0},
      {"joystick a3 = 1, 4-way", {kJoyMove4, 200, 0, 1}, 0, 0, 0, 9, 0, 0, 0, s},
      {"joystick 0 leaves the speeds", {kJoyMove4, 200, 0, 0}, 0, 0, 1000, 0, 0, 0, 9, 7},
      {"joystick 7 leaves the speeds", {kJoyMove8, 200, 0, 7}, 0, 0, 1000, 0, 0, 0, 9, 7},
      {"speed from a variable", {kKeyMove4, 200, F(0)}, D, 0, 0, 0, 0, 0, 0, 1.25f},
      {"negative speed reverses", {kKbMove4, -100}, Lf, 0, 0, 0, 0, 0, 1, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row rewrites all the input sources, so nothing held in one row leaks into the next and
    // rows can be reordered.
    Keys(c.keys);
    Replay(c.replay);
    Stick(1, c.j1x, c.j1y);
    Stick(2, c.j2x, c.j2y);
    // Start from speeds that no moving case expects. The rows with joystick 0 and 7 must still
    // find 9 and 7, while "nothing held" must find zeros.
    SetSpeeds(9, 7);
    // Read just by the row that names F(0). The variable replaces the operand and is taken as it
    // is, not in hundredths: 1.25 stays 1.25.
    SetVar(F(0), 1.25f);
    RunLine(c.line);
    // The tolerance is tight enough to tell the factor 0.7071 from the exact one: twice the square
    // root of one half is 1.414214, which is about 1.4e-5 away from 1.4142 and would fail.
    EXPECT_NEAR(Xadd(), c.x, 1e-5);
    EXPECT_NEAR(Yadd(), c.y, 1e-5);
  }
}

// Codes are laid out like a numeric keypad: 8 up, 6 right, 2 down, 4 left, corners between them
// and 5 for no direction. Opposite keys cancel, so four held arrows also give 5.
TEST_F(InputCommands, DirectionCodeFollowsTheKeypad) {
  struct Case {
    int keys;
    int16_t code;
    float x, y;
  } cases[] = {
      {0, 5, 0, 0},          {U, 8, 0, -1},         {U | R, 9, 0.7071f, -0.7071f}, {R, 6, 1, 0},
      {D | R, 3, 0.7071f, 0.7071f}, {D, 2, 0, 1}, {D | Lf, 1, -0.7071f, 0.7071f}, {Lf, 4, -1, 0},
      {U | Lf, 7, -0.7071f, -0.7071f}, {U | D | Lf | R, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Keys(c.keys);
    // 44 is no keypad code, so the neutral cases show that 5 is really written and not just left
    // over.
    ev::SetI16(kOwn, CR::cNowAnm, 44);
    RunLine({kKeyMove8Dir, 100});
    EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), c.code);
    EXPECT_NEAR(Xadd(), c.x, 1e-5);
    EXPECT_NEAR(Yadd(), c.y, 1e-5);
  }
  // The code 5 is in place before the speed variable is read.
  Keys(U);
  // The resulting speed tells when the field was read: 44 would give -44 and the final code 8
  // would give -8. The expected -5 pins the read between the two writes.
  ev::SetI16(kOwn, CR::cNowAnm, 44);
  RunLine({kKeyMove8Dir, 0, kNowAnm});
  EXPECT_FLOAT_EQ(Yadd(), -5);
  EXPECT_EQ(ev::I16(kOwn, CR::cNowAnm), 8);
}

void ExpectSeries(const std::vector<float>& got, const std::vector<float>& want) {
  // Stops this helper before the loop could index past the shorter series. A fatal assertion in a
  // helper returns from the helper only, so the calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i;
}

using InputAccel = InputCommands;

TEST_F(InputAccel, HardTopSpeedAndBrake) {
  // Top 3, acceleration 0.5, no brake variable: brake 0.25.
  const Line line{kKbAccelX, 300, 0, 50, 0};
  ev::SetF32(kOwn, CR::cYadd, 4);
  // Six steps of 0.5 reach the top speed of 3, then the speed holds there.
  ExpectSeries(Frames(line, std::vector<int>(8, R)),
               {0.5f, 1, 1.5f, 2, 2.5f, 3, 3, 3});
  // Braking from 3 by 0.25 takes twelve frames to reach 0; the thirteenth shows that it stays
  // there and does not swing to the other side.
  ExpectSeries(Frames(line, std::vector<int>(13, 0)),
               {2.75f, 2.5f, 2.25f, 2, 1.75f, 1.5f, 1.25f, 1, 0.75f, 0.5f, 0.25f, 0, 0});
  EXPECT_FLOAT_EQ(Yadd(), 4);  // only the horizontal speed changes
  // Left mirrors right; both arrow keys brake.
  ExpectSeries(Frames(line, {Lf, Lf, Lf | R, Lf | R}), {-0.5f, -1, -0.75f, -0.5f});
  // A brake variable replaces half the acceleration; the top speed may come from a variable.
  SetVar(F(1), 0.1f);
  SetVar(F(2), 1.2f);
  // From 0.35 the brake of 0.1 gives 0.25 and 0.15. The next step would leave 0.05, less than one
  // brake step, and the speed goes straight to 0. With the key held, 1 + 0.5 is cut to the 1.2
  // from F(2), not to the 3 of the operand.
  ev::SetF32(kOwn, CR::cXadd, 0.35f);
  ExpectSeries(Frames({kKbAccelX, 300, F(2), 50, F(1)}, {0, 0, 0, 0, R, R, R, R}),
               {0.25f, 0.15f, 0, 0, 0.5f, 1, 1.2f, 1.2f});
}

TEST_F(InputAccel, SoftTopSpeedSinksByTheBrake) {
  const Line line{kKeyAccelX, 300, 0, 50, 0};
  // Below the top, a step that would pass it brakes instead: 2.8 + 0.5 is over 3, so 2.55; 2.55 +
  // 0.5 is over, so 2.3; 2.3 + 0.5 = 2.8 fits. The speed therefore cycles and never settles at 3.
  ev::SetF32(kOwn, CR::cXadd, 2.8f);
  ExpectSeries(Frames(line, std::vector<int>(6, R)), {2.55f, 2.3f, 2.8f, 2.55f, 2.3f, 2.8f});
  ev::SetF32(kOwn, CR::cXadd, 10);
  std::vector<float> want;
  // A speed already above the top sinks by 0.25 a frame, from 9.75 down to 3.25. Quarters are
  // exact in a float, so the bound 3.2 cleanly separates 3.25 from 3. Having landed exactly on 3,
  // the speed holds, hence the two extra entries.
  for (float v = 9.75f; v > 3.2f; v -= 0.25f) want.push_back(v);
  want.push_back(3);
  want.push_back(3);
  ExpectSeries(Frames(line, std::vector<int>(want.size(), R)), want);
  // Mirrored to the left, fed by replayed input.
  Keys(0);
  // One brake step from -3.1 would give -2.85, but sinking stops at the top speed, so -3 is
  // expected at once.
  ev::SetF32(kOwn, CR::cXadd, -3.1f);
  std::vector<float> got;
  for (int i = 0; i < 2; ++i) {
    // Frames feeds only the arrow keys, so this loop is written out and sets the replay slots
    // before each run.
    Replay(Lf);
    RunLine(line);
    got.push_back(Xadd());
  }
  ExpectSeries(got, {-3, -3});
}

TEST_F(InputAccel, JoystickAcceleration) {
  // Joystick 1 and 2 with a hard top speed.
  Stick(1, 500, 0);
  // The third step would make 1.2 and is cut to the top speed of 1.
  ExpectSeries(Frames({kJoy1AccelX, 100, 0, 40, 0}, {0, 0, 0}), {0.4f, 0.8f, 1});
  Stick(2, -1, 0);
  // Frames continues from the current speed, so the result of joystick 1 has to be cleared first.
  // Its stick stays pushed right, which would show if the command read the wrong record.
  ev::SetF32(kOwn, CR::cXadd, 0);
  ExpectSeries(Frames({kJoy2AccelX, 100, 0, 40, 0}, {0, 0, 0}), {-0.4f, -0.8f, -1});
  // joy_accel_x: joystick a1, top speed only from variable a2 (none: 0).
  ev::SetF32(kOwn, CR::cXadd, 0);
  Stick(3, 1, 0);
  // a1 names the joystick here, so it cannot carry a top speed as in the other acceleration
  // commands. Without a variable in a2 the limit is 0 and a pushed stick does not move the event.
  ExpectSeries(Frames({kJoyAccelX, 3, 0, 50, 0}, {0, 0}), {0, 0});
  Stick(3, -1, 0);
  ExpectSeries(Frames({kJoyAccelX, 3, 0, 50, 0}, {0}), {0});
  SetVar(F(0), 2);
  // Accelerates by 1.5 to the left: -1.5, then -3 cut to -2, the limit from F(0).
  ExpectSeries(Frames({kJoyAccelX, 3, F(0), 150, 0}, {0, 0}), {-1.5f, -2});
  // An unknown joystick changes nothing.
  ExpectSeries(Frames({kJoyAccelX, 7, F(0), 150, 0}, {0}), {-2});
}

TEST_F(InputCommands, JoystickDirectionBits) {
  struct Case {
    int32_t x, y, bits;
  } cases[] = {{0, 0, 0}, {0, -1, 1}, {5, -5, 3}, {5, 0, 2}, {5, 5, 6}, {0, 5, 4}, {-5, 5, 12}, {-5, 0, 8}, {-1, -1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Stick(2, c.x, c.y);
    // The answer is a sum of 1 up, 2 right, 4 down and 8 left, the same bits as U, R, D and Lf: a
    // stick at 5, -5 gives 2 + 1 = 3.
    RunLine({kGetJoyDir, F(0), 2});
    EXPECT_FLOAT_EQ(Var(F(0)), c.bits);
  }
  // Joysticks outside 1 to 6 write nothing.
  Stick(1, -1, -1);
  for (int32_t n : {0, 7, -1}) {
    // 77 cannot be a sum of the four bits, so it can only remain if nothing was written. Joystick
    // 1 is pushed up-left, so falling back to it would show as 9.
    SetVar(F(0), 77);
    RunLine({kGetJoyDir, F(0), n});
    EXPECT_FLOAT_EQ(Var(F(0)), 77) << n;
  }
}

TEST_F(InputCommands, JoystickTestsAnswerAndJump) {
  Stick(3, 400, -2);  // up-right
  // Assigned button b sits at offset b - 1, so button 5 is at + 4.
  Joy(3, kaSystem::kAssignLogical + 4) = 1;  // assigned button 5 held
  // Operands are joystick, direction bit or button, line if true, line if false. An invalid
  // joystick or button answers 0 without taking the false jump, unlike a valid test that fails.
  // Bits 1 and 2 both hold here, yet their sum 3 does not.
  RunTests({
      {"up holds", {kJoyDirChk, 3, 1, 10, 20}, 1, 10},
      {"right holds", {kJoyDirChk, 3, 2, 10, 20}, 1, 10},
      {"down fails", {kJoyDirChk, 3, 4, 10, 20}, 0, 20},
      {"left fails", {kJoyDirChk, 3, 8, 10, 20}, 0, 20},
      {"two bits are never true", {kJoyDirChk, 3, 3, 10, 20}, 0, 20},
      {"true without a target runs on", {kJoyDirChk, 3, 1, 0, 20}, 1, 1},
      {"false without a target runs on", {kJoyDirChk, 3, 4, 10, 0}, 0, 1},
      {"joystick 7 only answers 0", {kJoyDirChk, 7, 1, 10, 20}, 0, 1},
      {"button 5 held", {kJoyBtnChk, 3, 5, 10, 20}, 1, 10},
      {"button 4 not held", {kJoyBtnChk, 3, 4, 10, 20}, 0, 20},
      {"button 13 only answers 0", {kJoyBtnChk, 3, 13, 10, 20}, 0, 1},
      {"button 0 only answers 0", {kJoyBtnChk, 3, 0, 10, 20}, 0, 1},
      {"joystick 0 only answers 0", {kJoyBtnChk, 0, 5, 10, 20}, 0, 1},
  });
}

TEST_F(InputCommands, ButtonReassignment) {
  int32_t* j = kaSystem::InputAssign[2];
  // One mask per physical button p; bit b - 1 set means that p drives assigned button b. A button
  // may drive several, or none when its mask is 0.
  auto mask = [&](int p) { return j[kaSystem::kAssignMasks + p - 1]; };
  auto logical = [&](int b) { return j[kaSystem::kAssignLogical + b - 1]; };
  // Physical button 3 is down and drives assigned button 3.
  j[kaSystem::kAssignPhysical + 2] = 1;
  j[kaSystem::kAssignLogical + 2] = 1;

  // Operands: joystick, physical button, assigned button, variable for the assigned button.
  // Assigned 7 becomes bit 6.
  RunLine({kJoyBtnSet, 2, 3, 7, 0});
  EXPECT_EQ(mask(3), 1 << 6);
  EXPECT_EQ(logical(3), 0);  // let go before the new mask
  SetVar(I(0), 2.9f);
  // 2.9 loses its fraction and counts as 2, which takes the place of the 7 in a3.
  RunLine({kJoyBtnSet, 2, 3, 7, I(0)});  // the variable wins: button 2
  EXPECT_EQ(mask(3), 1 << 1);

  // Out of range: no change.
  for (Line bad : {Line{kJoyBtnSet, 0, 3, 1}, Line{kJoyBtnSet, 7, 3, 1}, Line{kJoyBtnSet, 2, 13, 1},
                   Line{kJoyBtnSet, 2, 3, 0}, Line{kJoyBtnSet, 2, 3, 13}, Line{kJoyBtnMap, 2, 13, 3},
                   Line{kJoyBtnMap, 2, -1, 3}, Line{kJoyBtnMap, 2, 1, 0}, Line{kJoyBtnMap, 2, 1, 13}}) {
    // The mask is checked after each line, so a failure names the line that changed it.
    RunLine(bad);
    EXPECT_EQ(mask(3), 1 << 1) << bad.cmd << " " << bad.a1 << " " << bad.a2 << " " << bad.a3;
  }

  // joy_btn_map: physical from a3 or variable a4; assigned 0 frees the physical button.
  RunLine({kJoyBtnMap, 2, 12, 3, 0});
  EXPECT_EQ(mask(3), 1 << 11);
  RunLine({kJoyBtnMap, 2, 0, 3, 0});
  EXPECT_EQ(mask(3), 0);
  SetVar(I(1), 5);
  // The variable's 5 replaces physical button 1 from a3, so button 1 must keep its default mask.
  RunLine({kJoyBtnMap, 2, 4, 1, I(1)});
  EXPECT_EQ(mask(5), 1 << 3);
  EXPECT_EQ(mask(1), 1);  // untouched
  // A freed button drives nothing when it changes.
  kaSystem::AssignButton(2, 2, 1);
  for (int b = 1; b <= 12; ++b) EXPECT_EQ(logical(b), 0) << b;
}

TEST_F(InputCommands, ButtonLearning) {
  int32_t* j = kaSystem::InputAssign[1];
  auto mask = [&](int p) { return j[kaSystem::kAssignMasks + p - 1]; };
  // Nothing held: answer 0, masks as they were.
  ev::SetI32(kOwn, CR::cRetVal, 9);
  RunLine({kJoyBtnLearn, 1, 4, 0, 0});
  EXPECT_EQ(RetVal(), 0);
  // By default physical button p drives assigned button p alone, so its mask is 1 << (p - 1).
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(mask(p), 1 << (p - 1)) << p;
  // Buttons 6 and 9 held: the first one learns assigned button 4, alone.
  j[kaSystem::kAssignPhysical + 5] = 1;
  j[kaSystem::kAssignPhysical + 8] = 1;
  j[kaSystem::kAssignLogical + 5] = 1;
  RunLine({kJoyBtnLearn, 1, 4, 0, 0});
  // The answer is the physical button that learned, not the assigned one. Button 9 is held as well
  // but keeps its default mask.
  EXPECT_EQ(RetVal(), 6);
  EXPECT_EQ(mask(6), 1 << 3);
  EXPECT_EQ(j[kaSystem::kAssignLogical + 5], 0);
  EXPECT_EQ(mask(9), 1 << 8);
  // With a4 it drives several assigned buttons; the assigned button may come from variable a3.
  SetVar(I(0), 11);
  RunLine({kJoyBtnLearn, 1, 4, I(0), 1});
  EXPECT_EQ(RetVal(), 6);
  // The 11 from the variable replaces a2's 4, and its bit 10 joins bit 3 from the previous command
  // instead of replacing it.
  EXPECT_EQ(mask(6), (1 << 3) | (1 << 10));
  // Out of range: nothing, and the answer stays.
  for (Line bad : {Line{kJoyBtnLearn, 0, 4}, Line{kJoyBtnLearn, 7, 4}, Line{kJoyBtnLearn, 1, 0},
                   Line{kJoyBtnLearn, 1, 13}}) {
    // Buttons 6 and 9 are still held, so a command that accepted the bad operand would answer 6,
    // and one that found nothing would answer 0. A 9 means neither happened.
    ev::SetI32(kOwn, CR::cRetVal, 9);
    RunLine(bad);
    EXPECT_EQ(RetVal(), 9);
    EXPECT_EQ(mask(6), (1 << 3) | (1 << 10));
  }
}

TEST_F(InputCommands, ScreenFlipPresentsAtOnce) {
  // A local static can be used by the lambda without a capture. It is set to 0 separately because
  // its initialiser would run only once if the test is repeated in one process.
  static int presents;
  presents = 0;
  Platform.present = [] { ++presents; };
  Script({{kScreenFlip}, {kScreenFlip}});
  Run();
  EXPECT_EQ(presents, 2);
}

// Keys through the window's key state, as the system reports them.
class InputKeys : public InputCommands {
 protected:
  void SetUp() override {
    InputCommands::SetUp();
    host::test::ResetMessageState();
    host::WindowDesc d;
    window_ = host::CreateAppWindow(d);
    // A fatal failure in SetUp makes the test framework skip the test body.
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    host::DestroyWindow(window_);
    // Dispatches what is still queued after the window is destroyed, before the message state is
    // reset for the next test.
    Pump();
    host::test::ResetMessageState();
    InputCommands::TearDown();
  }
  static void Pump() {
    host::Msg m;
    while (host::PeekMessage(&m, true)) host::DispatchMessage(m);
  }
  // Pumps at once, so the key message has already been dispatched when the next script line scans
  // the keys.
  static void Press(int scancode, bool down) {
    host::test::PushKey(scancode, down);
    Pump();
  }
  host::Window* window_ = nullptr;
};

TEST_F(InputKeys, GetKeyScansTheRange) {
  Press(SDL_SCANCODE_A, true);  // 65
  Press(SDL_SCANCODE_Z, true);  // 90
  // A held key reads as negative because its high bit is set. If the press did not arrive, the
  // scans below would mean nothing, so the test stops here.
  ASSERT_LT(host::GetKeyState('A'), 0);
  struct Case {
    const char* what;
    Line line;
    float key;
    int32_t count;
  } cases[] = {
      {"whole range", {kGetKey, F(0), 0, 0}, 90, 2},
      {"range 60 to 70", {kGetKey, F(0), 60, 70}, 65, 1},
      {"last below first: to 165", {kGetKey, F(0), 80, 10}, 90, 1},
      {"last above 165: to 165", {kGetKey, F(0), 66, 400}, 90, 1},
      {"first above 165: from 1", {kGetKey, F(0), 166, 0}, 90, 2},
      {"nothing held in range", {kGetKey, F(0), 91, 165}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing expects 5, so the empty range shows that 0 is written when no key is held.
    SetVar(F(0), 5);
    RunLine(c.line);
    // The variable gets the highest held key of the range and cRetVal the number held. For 80 to
    // 10 the end becomes 165, so 90 is found and 65 lies below the start.
    EXPECT_FLOAT_EQ(Var(F(0)), c.key);
    EXPECT_EQ(RetVal(), c.count);
  }
  // Left shift shows as itself and as the generic shift key.
  Press(SDL_SCANCODE_LSHIFT, true);
  // Held now are 16, 65, 90 and 160, which makes four keys with 160 the highest.
  RunLine({kGetKey, F(0), 0, 0});
  EXPECT_FLOAT_EQ(Var(F(0)), 160);
  EXPECT_EQ(RetVal(), 4);
}

TEST_F(InputKeys, GetKeyWithMemoryReportsOnlyTheFirstFrame) {
  std::vector<std::pair<float, int32_t>> got;
  auto frame = [&] {
    // F(1) in a4 is the memory that carries the last key from one frame to the next. It must not
    // be changed between the frames.
    RunLine({kGetKey, F(0), 0, 0, F(1)});
    got.push_back({Var(F(0)), RetVal()});
  };
  Press(SDL_SCANCODE_SPACE, true);
  frame();
  frame();
  frame();
  // The frames after the release let the memory forget the key. That is why the second press is
  // reported again as 32.
  Press(SDL_SCANCODE_SPACE, false);
  frame();
  frame();
  Press(SDL_SCANCODE_SPACE, true);
  frame();
  const std::vector<std::pair<float, int32_t>> want{{32, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {32, 1}};
  EXPECT_EQ(got, want);
  // A higher key joining makes it the new report.
  Press(SDL_SCANCODE_B, true);
  frame();
  // Space (32) is still held, so the count is 2 although just one key is new.
  EXPECT_EQ(got.back(), (std::pair<float, int32_t>{66, 2}));
}

TEST_F(InputKeys, KeyCheckAnswersAndJumps) {
  Press(SDL_SCANCODE_RIGHT, true);
  SetVar(I(0), 'X');
  SetVar(I(1), host::VK_RIGHT);
  // Operands are the key, the line if held, the line if free and a variable that overrides the
  // key. -39 is the held right arrow's number negated, so dropping the sign would wrongly find it
  // held.
  RunTests({
      {"held key jumps to a2", {kKeyChk, host::VK_RIGHT, 10, 20}, 1, 10},
      {"free key jumps to a3", {kKeyChk, host::VK_LEFT, 10, 20}, 0, 20},
      {"the variable's key wins", {kKeyChk, host::VK_RIGHT, 10, 20, I(0)}, 0, 20},
      {"the variable's held key", {kKeyChk, 'X', 10, 20, I(1)}, 1, 10},
      {"held without a target runs on", {kKeyChk, host::VK_RIGHT, 0, 20}, 1, 1},
      {"keys outside the table are free", {kKeyChk, 100000, 10, 20}, 0, 20},
      {"negative keys are free", {kKeyChk, -39, 10, 20}, 0, 20},
  });
}

}  // namespace
