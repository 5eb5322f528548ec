// A small running scene for command tests: a script-data event whose lines the test writes,
// a character running it through the real interpreter, and a few other events.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/core/msgbox.h"
#include "host/core/random.h"
#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "tests/support/fixtures.h"

namespace cmdtest {

// Variable slots used by the tests.
constexpr int32_t kRetVal = 1;
constexpr int32_t kNowFlg = 4;
constexpr int32_t kNowSt = 8;
constexpr int32_t kXnpos = 13, kYnpos = 14;
constexpr int32_t kMAngle = 53, kMSpeed = 54;
constexpr int32_t kMRand = 450;
inline constexpr int32_t B(int n) { return 100 + n; }   // b0..b63, int32
inline constexpr int32_t I(int n) { return 200 + n; }   // i0..i63, int32
inline constexpr int32_t L(int n) { return 300 + n; }   // l0..l31, int32
inline constexpr int32_t F(int n) { return 400 + n; }   // f0..f11, float32
inline constexpr int32_t G(int n) { return 500 + n; }   // g0..g99, global

struct Line {
  int32_t cmd, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

class CommandScene : public ::testing::Test {
 protected:
  static constexpr int32_t kEvents = 12;
  static constexpr int32_t kScript = 2;  // script-data event
  static constexpr int32_t kOwn = 6;     // the character running it

  void SetUp() override {
    SetAngleSteps(256);
    InitAngleTables();
    InitScriptCommands();
    InitVariableGetters();
    InitVariableSetters();
    ev::Allocate(kEvents);
    Put(kScript, velktest::ScriptEvent({}));
    for (int32_t e = 0; e < kEvents; ++e)
      if (e != kScript) Put(e, velktest::CharacterEvent({.x = 10 * e, .y = 5 * e}));
    // The own event runs the script without motion, already past its first-run reset.
    Put(kOwn, velktest::CharacterEvent({.x = 60, .y = 30, .action = 3, .scriptEvent = kScript}));
    ev::SetI32(kOwn, CR::cScrCnt, 1);
    QuitFlag = 0;
    CurrentScene = 1;
    CurrentEventIndex = kOwn;
    host::srand(1);
    host::test::CaptureMessageBoxes(true);
    host::test::TakeMessageBoxCalls();
  }

  void TearDown() override {
    host::test::TakeMessageBoxCalls();
    host::test::CaptureMessageBoxes(false);
    ev::Free();
    SetAngleSteps(256);
  }

  void Put(int32_t id, const formats::EventRecord& r) {
    static_assert(sizeof(formats::EventRecord) == 1032);
    std::memcpy(ev::Record(id), &r, sizeof r);
  }

  // Lines from line 0 on; every other line is empty.
  void Script(std::initializer_list<Line> lines) {
    uint8_t* b = ev::Block(kScript);
    std::memset(b, 0, 1000);
    int32_t n = 0;
    for (const Line& l : lines) PutLine(n++, l);
  }
  void PutLine(int32_t n, const Line& l) {
    uint8_t* b = ev::Block(kScript) + 20 * n;
    const int32_t v[5] = {l.cmd, l.a1, l.a2, l.a3, l.a4};
    std::memcpy(b, v, sizeof v);
  }
  // Marks every line from `from` to 49 with "b(line) = 1", so a test sees where a run went on.
  void MarkLines(int32_t from) {
    for (int32_t n = from; n < 50; ++n) PutLine(n, {294, B(n), 1});
  }
  bool Ran(int32_t line) { return Var(B(line)) == 1.0f; }
  void ClearMarks() {
    for (int32_t n = 1; n < 50; ++n) SetVar(B(n), 0);
  }

  // One frame's run of the own event's script through the interpreter.
  void Run() {
    ScriptStepCounter = 0;
    CurrentEventIndex = kOwn;
    RunScript(kOwn);
  }
  void RunLine(const Line& l) {
    Script({l});
    Run();
  }

  float Var(int32_t slot, int32_t event = kOwn) { return VariableGetterTable[slot](ev::Block(event)); }
  void SetVar(int32_t slot, float v, int32_t event = kOwn) {
    int32_t saved = CurrentEventIndex;
    CurrentEventIndex = event;
    VariableSetterTable[slot](ev::Block(event), v);
    CurrentEventIndex = saved;
  }
  int32_t RetVal() { return ev::I32(kOwn, CR::cRetVal); }
  int32_t LineCounter() { return ev::I32(kOwn, CR::LineCounter); }

  // Message boxes shown since the last call (texts are Shift-JIS).
  std::vector<host::test::MessageBoxCall> Boxes() { return host::test::TakeMessageBoxCalls(); }
};

}  // namespace cmdtest
