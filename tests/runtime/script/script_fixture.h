// An in-memory scene for script tests: the event array, the three tables, captured boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/blocks.h"
#include "formats/event_record.h"
#include "host/core/msgbox.h"
#include "host/core/random.h"
#include "host/core/sjis.h"
#include "runtime/platform/system.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "tests/support/fixtures.h"

namespace script_test {

using formats::ScriptLine;

// Arguments left out are written as 0 here, so a test names only the ones its command reads.
inline ScriptLine L(int32_t cmd, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0) {
  ScriptLine l;
  l.command = cmd;
  l.arg[0] = a1; l.arg[1] = a2; l.arg[2] = a3; l.arg[3] = a4;
  return l;
}

// Command numbers used by the tests.
constexpr int32_t kJump = 5, kEnd = 8, kInitMotion = 17, kCallScript = 20, kScopeCallsc = 127,
                  kThenCallsc = 206, kPlaySound = 13;

// Every test gets a fresh array of 64 events from SetUp, and a test that needs another size calls
// Reset itself. The interpreter works on globals, so TearDown frees the events and clears the
// input state again.
class ScriptScene : public ::testing::Test {
 protected:
  void SetUp() override { Reset(64); }
  void TearDown() override {
    // Calls a test did not take are dropped here, before capturing is switched off.
    host::test::TakeMessageBoxCalls();
    host::test::CaptureMessageBoxes(false);
    ev::Free();
    ResetInputState();
  }

  // The frame step's and window procedure's input state that scripts read.
  static void ResetInputState() {
    // These globals outlive a test, so a key or mouse button left set would steer the scripts of
    // the next one.
    std::fill(std::begin(GameKeys), std::end(GameKeys), 0);
    std::fill(std::begin(HoldCounters), std::end(HoldCounters), 0);
    sMse_LC = sMse_RC = sMse_LP = sMse_RP = sMse_LD = sMse_RD = 0;
    GameMouseX = GameMouseY = 0;
    RequestedWindowMode = RequestedColor = 0;
    kaSystem::cursorConfined = 0;
  }

  void Reset(int32_t events) {
    ev::Allocate(events);
    ResetInputState();
    SetAngleSteps(256);
    InitAngleTables();
    InitScriptCommands();
    InitVariableGetters();
    InitVariableSetters();
    host::test::CaptureMessageBoxes(true);
    // Taken after capturing starts, so that the test begins with an empty list.
    host::test::TakeMessageBoxCalls();
    QuitFlag = 0;
    CurrentScene = 3;
    CurrentEventIndex = 0;
    ScriptStepCounter = 0;
    CurrentScriptEvent = 0;
    for (auto& r : ReplayedInput) r = 0;
  }

  // Copies the raw bytes over the whole record. The assertion stops the build if the struct and
  // the record differ in size, since the copy would then fall short or run into the next event.
  // The id is not checked here and must lie below the count given to Reset.
  void Put(int32_t id, const formats::EventRecord& r) {
    static_assert(sizeof(formats::EventRecord) == script::kEventRecordBytes);
    std::memcpy(ev::Record(id), &r, sizeof r);
  }
  // A character (kind 1) whose action method runs script `scriptId`.
  void PutChar(int32_t id, int32_t scriptId, int32_t status = ev::kActive, int32_t action = 3) {
    // Only the number of the script is stored, so the script event itself has to be put separately
    // with PutScript.
    velktest::CharSpec s;
    s.status = status;
    s.action = action;
    s.scriptEvent = scriptId;
    Put(id, velktest::CharacterEvent(s));
  }
  void PutScript(int32_t id, const std::vector<ScriptLine>& lines) { Put(id, velktest::ScriptEvent(lines)); }

  // Runs one event the way its frame routine does: a fresh step budget first.
  void Frame(int32_t id, bool withMotion = false) {
    ScriptStepCounter = 0;
    CurrentEventIndex = id;
    if (withMotion) RunScriptWithMotion(id); else RunScript(id);
  }

  uint8_t* B(int32_t id) { return ev::Block(id); }
  // Values pass through float in both directions, so integers beyond 16777216 may not come back
  // exactly.
  float Get(int32_t slot, int32_t id) { return VariableGetterTable[slot](B(id)); }
  void Set(int32_t slot, int32_t id, float v) { VariableSetterTable[slot](B(id), v); }

  std::vector<std::string> TakeBoxesUtf8() {
    std::vector<std::string> out;
    for (auto& c : host::test::TakeMessageBoxCalls()) out.push_back(host::SjisToUtf8(c.textSjis));
    return out;
  }
};

}  // namespace script_test
