#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/window/window.h"
#include "runtime/platform/input.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#include "script_fixture.h"

namespace script_test {
namespace {

class Variables : public ScriptScene {};

TEST_F(Variables, EmptySlotsReadZeroAndIgnoreWrites) {
  PutChar(5, 0);
  std::vector<uint8_t> before(B(5), B(5) + 1024);
  for (int32_t slot : {0, 79, 164, 179, 189, 264, 332, 398, 412, 423, 466, 609, 614, 624, 639, 669, 679}) {
    Set(slot, 5, 123.0f);
    EXPECT_EQ(Get(slot, 5), 0.0f) << slot;
    EXPECT_STREQ(VariableNameTable[slot].name, "---") << slot;
    EXPECT_EQ(VariableNameTable[slot].type, ' ');
  }
  EXPECT_EQ(std::memcmp(before.data(), B(5), 1024), 0);
  // Out-of-table slots through the checked accessors.
  EXPECT_EQ(script::GetVar(VariableGetterTable, 680, B(5)), 0.0f);
  EXPECT_EQ(script::GetVar(VariableGetterTable, -1, B(5)), 0.0f);
  script::SetVar(VariableSetterTable, 5000, B(5), 1.0f);
}

// Each variable that stands for a character field reads and writes the field
// of its own name: the variable name table and the accessor table agree.
TEST_F(Variables, CharacterFieldVariablesUseTheFieldOfTheirName) {
  PutChar(5, 0);
  const auto slotOf = [](std::string_view name) {
    for (int32_t slot = 0; slot < script::kVariableCount; ++slot)
      if (name == VariableNameTable[size_t(slot)].name) return slot;
    return -1;
  };
  // Read-only variables and those whose setter does more than store are
  // only read here.
  const struct {
    const char* name;
    formats::Field<int32_t> field;
    bool write;
  } ints[] = {
      {"cRetVal", CR::cRetVal, true}, {"cAnmCnt", CR::cAnmCnt, true}, {"cAnimY", CR::cAnimY, false},
      {"cNowFlg", CR::cNowFlg, true}, {"cHitEvt", CR::cHitEvt, true}, {"cScrCnt", CR::cScrCnt, true},
      {"cAnimSp", CR::cAnimSp, true}, {"dAngle", CR::dAngle, true}, {"dDwType", CR::dDwType, true},
      {"dFallSp", CR::dFallSp, true}, {"dWaveWt", CR::dWaveWt, true}, {"dWaveSz", CR::dWaveSz, true},
      {"dWaveSp", CR::dWaveSp, true}, {"dWaveMd", CR::dWaveMd, true}, {"dTilXSp", CR::dTilXSp, true},
      {"dTilYSp", CR::dTilYSp, true}, {"dDwSize", CR::dDwSize, true}, {"dLineIv", CR::dLineIv, true},
      {"dGapSz", CR::dGapSz, true}, {"dBlend", CR::dBlend, true}, {"dDrawFn", CR::dDrawFn, true},
      {"cHitX1", CR::cHitX1, true}, {"cHitY1", CR::cHitY1, true}, {"cHitX2", CR::cHitX2, true},
      {"cHitY2", CR::cHitY2, true}, {"cMAngle", CR::cMAngle, true}, {"dLayer", CR::dLayer, true},
      {"dBMPID", CR::dBMPID, true}, {"cHitDir", CR::cHitDir, true}, {"cParent", CR::cParent, true},
      {"cHitRan", CR::cHitRan, true}, {"dDrawX1", CR::dDrawX1, true}, {"dDrawY1", CR::dDrawY1, true},
      {"dDrawX2", CR::dDrawX2, true}, {"dDrawY2", CR::dDrawY2, true}, {"cDataCp", CR::cDataCp, true},
      {"cInitX", CR::cInitX, true}, {"cInitY", CR::cInitY, true}, {"cActEvt", CR::cActEvt, true},
      {"cTexRev", CR::cTexRev, true}, {"cPthEvt", CR::cPthEvt, false}, {"dMBdiv", CR::dMBdiv, true},
      {"b63", CR::b(63), true}, {"i0", CR::i(0), true}, {"l31", CR::l(31), true},
  };
  const struct {
    const char* name;
    formats::Field<float> field;
    bool write;
  } reals[] = {
      {"cXpos", CR::cXpos, true},     {"cYpos", CR::cYpos, true},     {"cZpos", CR::cZpos, true},
      {"cXnpos", CR::cXnpos, true},   {"cYnpos", CR::cYnpos, true},   {"cZnpos", CR::cZnpos, true},
      {"dSXsize", CR::dSXsize, true}, {"dSYsize", CR::dSYsize, true}, {"cXadd", CR::cXadd, true},
      {"cYadd", CR::cYadd, true},     {"cZadd", CR::cZadd, true},     {"dZoom", CR::dZoom, true},
      {"cXlsadd", CR::cXlsadd, false}, {"cYlsadd", CR::cYlsadd, false}, {"dXdwpos", CR::dXdwpos, true},
      {"dYdwpos", CR::dYdwpos, true}, {"cMSpeed", CR::cMSpeed, true}, {"cPtNSpd", CR::cPtNSpd, true},
      {"f11", CR::f(11), true},
  };
  const struct {
    const char* name;
    formats::Field<int16_t> field;
  } shorts[] = {{"cNowAnm", CR::cNowAnm}, {"cNowFrm", CR::cNowFrm}, {"cPtNPoi", CR::cPtNPoi}, {"cPtWait", CR::cPtWait}};

  int32_t value = 1000;
  for (const auto& c : ints) {
    const int32_t slot = slotOf(c.name);
    ASSERT_GE(slot, 0) << c.name;
    script::WrI32(B(5), c.field, ++value);
    EXPECT_EQ(Get(slot, 5), float(value)) << c.name;
    if (!c.write) continue;
    Set(slot, 5, float(value + 500));
    EXPECT_EQ(script::RdI32(B(5), c.field), value + 500) << c.name;
  }
  for (const auto& c : reals) {
    const int32_t slot = slotOf(c.name);
    ASSERT_GE(slot, 0) << c.name;
    script::WrF32(B(5), c.field, float(++value) + 0.5f);
    EXPECT_EQ(Get(slot, 5), float(value) + 0.5f) << c.name;
    if (!c.write) continue;
    Set(slot, 5, float(value) + 0.25f);
    EXPECT_EQ(script::RdF32(B(5), c.field), float(value) + 0.25f) << c.name;
  }
  for (const auto& c : shorts) {
    const int32_t slot = slotOf(c.name);
    ASSERT_GE(slot, 0) << c.name;
    script::WrI16(B(5), c.field, int16_t(++value));
    EXPECT_EQ(Get(slot, 5), float(value)) << c.name;
    Set(slot, 5, float(value + 500));
    EXPECT_EQ(script::RdI16(B(5), c.field), value + 500) << c.name;
  }
}

TEST_F(Variables, Conversions) {
  PutChar(5, 0);
  struct Case {
    int32_t slot;
    float write;
    float read;
  } cases[] = {
      {105, 3.99f, 3.0f},            // b5: truncated toward zero
      {105, -3.99f, -3.0f},
      {105, 1e10f, -2147483648.0f},  // out of range
      {105, std::numeric_limits<float>::quiet_NaN(), -2147483648.0f},
      {105, -2147483648.0f, -2147483648.0f},
      {105, 16777217.0f, 16777216.0f},  // as float input
      {22, 70000.0f, 4464.0f},       // cNowFrm, int16: low 16 bits
      {22, 40000.0f, -25536.0f},
      {22, std::numeric_limits<float>::quiet_NaN(), 0.0f},  // INT_MIN's low bits
      {183, -1.5f, -1.0f},           // cPtWait
      {7, 2.5f, 1.0f},               // dHalfAB: any non-zero is 1
      {7, 0.4f, 0.0f},
      {631, 2.5f, 1.0f},             // sReload
      {410, 0.1f, 0.1f},             // f10: real stored as is
      {37, 150.5f, 150.5f},          // dZoom: a real behind an integer letter
      {540, -7.9f, -7.0f},           // g40
  };
  for (const Case& c : cases) {
    Set(c.slot, 5, c.write);
    EXPECT_EQ(Get(c.slot, 5), c.read) << "slot " << c.slot << " wrote " << c.write;
  }
  script::WrI32(B(5), CR::b(5), 16777217);
  EXPECT_EQ(Get(105, 5), 16777216.0f);
  EXPECT_EQ(GlobalVariableBlock[40], -7);
}

TEST_F(Variables, ParentAndActiveEvents) {
  PutChar(17, 0);
  PutChar(20, 0);
  PutChar(0, 0);
  script::WrI32(B(17), CR::i(2), 1234);  // i2 of event 17
  script::WrI32(B(20), CR::i(2), 55);
  script::WrI32(B(0), CR::b(0), 99);         // b0 of event 0
  CurrentEventIndex = 20;
  script::WrI32(B(20), CR::cParent, -3);
  EXPECT_EQ(Get(344, 20), 1234.0f);  // par_i2
  Set(344, 20, 8.0f);
  EXPECT_EQ(script::RdI32(B(17), 584 + 8), 8);
  EXPECT_EQ(Get(55, 20), 17.0f);  // cParID
  Set(55, 20, 18.0f);
  EXPECT_EQ(script::RdI32(B(20), CR::cParent), -2);
  script::WrI32(B(20), CR::cParent, 0);
  EXPECT_EQ(Get(344, 20), 55.0f);

  // Parent relative to CurrentEventIndex, not to the block's own event (particle scripts).
  CurrentEventIndex = 17;
  script::WrI32(B(20), CR::cParent, 3);
  EXPECT_EQ(Get(344, 20), 55.0f);

  EXPECT_EQ(Get(366, 20), 99.0f);  // act_b0 with cActEvt 0: event 0
  script::WrF32(B(17), 232 + 4 * 7, 2.5f);
  script::WrI32(B(20), CR::cActEvt, 17);
  EXPECT_EQ(Get(397, 20), 2.5f);  // act_f7

  // Parent or active outside the array: reads 0, writes are dropped.
  script::WrI32(B(20), CR::cParent, 100000);
  script::WrI32(B(20), CR::cActEvt, -4);
  EXPECT_EQ(Get(334, 20), 0.0f);
  EXPECT_EQ(Get(366, 20), 0.0f);
  Set(334, 20, 1.0f);
  Set(366, 20, 1.0f);
}

TEST_F(Variables, RandomSlotsShareTheGenerator) {
  PutChar(5, 0);
  host::srand(1);
  int r1 = host::rand(), r2 = host::rand();
  host::srand(1);
  EXPECT_EQ(Get(450, 5), r1 / 32768.0f);
  EXPECT_EQ(Get(451, 5), 2.0f * r2 / 32768.0f - 0.99999f);
  host::srand(1);
  float a = Get(450, 5);
  host::srand(1);
  EXPECT_EQ(Get(450, 5), a);
}

TEST_F(Variables, ConstantsAndRunCounterFractions) {
  PutChar(5, 0);
  Set(452, 5, 1.0f);
  EXPECT_EQ(Get(452, 5), 3.1415927f);
  EXPECT_EQ(Get(459, 5), 1.4142135f);
  EXPECT_EQ(Get(465, 5), 2.3025851f);
  script::WrI32(B(5), CR::cScrCnt, 25);
  EXPECT_EQ(Get(420, 5), 25 * 0.1f);
  EXPECT_EQ(Get(422, 5), 25 * 0.001f);
}

TEST_F(Variables, ComputedOwnFields) {
  PutChar(5, 0);
  uint8_t* b = B(5);
  script::WrF32(b, CR::cXpos, 100.0f);
  script::WrF32(b, CR::cXnpos, 40.0f);
  script::WrI32(b, CR::cCentX, 6);
  EXPECT_EQ(Get(47, 5), 106.0f);  // cCentX
  Set(47, 5, 10.0f);
  EXPECT_EQ(script::RdI32(b, CR::cCentX), 10);
  EXPECT_EQ(script::RdF32(b, CR::cXnpos), 40.0f);  // not moved
  Set(49, 5, 10.0f);                                          // cCentnX moves the event
  EXPECT_EQ(Get(49, 5), 10.0f);
  EXPECT_EQ(script::RdF32(b, CR::cXnpos), 0.0f);

  script::WrI32(b, CR::CellWidth, 32);
  script::WrF32(b, CR::cXnpos, 50.0f);
  script::WrF32(b, CR::dZoom, 100.0f);
  EXPECT_EQ(Get(184, 5), 50.0f);  // cZXnpos at natural size
  script::WrF32(b, CR::dZoom, 200.0f);
  EXPECT_EQ(Get(184, 5), 34.0f);
  script::WrF32(b, CR::dZoom, 9999.0f);
  script::WrF32(b, CR::dSXsize, 8.0f);
  EXPECT_EQ(Get(184, 5), 62.0f);  // the display width instead

  // cAnimY moves the drawn rectangle; frames per row 0 must not fault.
  script::WrI32(b, CR::cAnimY, 10);
  script::WrI32(b, CR::PicBottom, 58);
  script::WrI32(b, CR::CellsPerRow, 4);
  script::WrI32(b, CR::CellHeight, 48);
  script::WrI16(b, CR::cNowFrm, 5);
  Set(3, 5, 20.0f);
  EXPECT_EQ(script::RdI32(b, CR::PicBottom), 68);
  EXPECT_EQ(script::RdI32(b, CR::dDrawY1), 68);
  EXPECT_EQ(script::RdI32(b, CR::dDrawY2), 116);
  script::WrI32(b, CR::CellsPerRow, 0);
  Set(3, 5, 30.0f);
  EXPECT_EQ(script::RdI32(b, CR::dDrawY1), 30);

  // Status of CurrentEventIndex, and the event number.
  CurrentEventIndex = 5;
  EXPECT_EQ(Get(8, 5), 400.0f);
  Set(8, 5, 300.9f);
  EXPECT_EQ(ev::Status(5), 300);
  EXPECT_EQ(Get(9, 5), 5.0f);
  Set(9, 5, 77.0f);
  EXPECT_EQ(Get(9, 5), 5.0f);
  CurrentEventIndex = 1 << 20;  // outside: reads 0, writes nothing
  EXPECT_EQ(Get(8, 5), 0.0f);
  Set(8, 5, 100.0f);
}

TEST_F(Variables, PathSetterRestartsOnlyForANewPath) {
  Put(30, velktest::PathEvent(2.5f, {{1, 0, 10, 0}}));
  Put(31, velktest::PathEvent(4.0f, {{13, 3, 0, 0}}));
  PutChar(5, 0);
  uint8_t* b = B(5);
  Set(180, 5, 30.0f);
  EXPECT_EQ(Get(180, 5), 30.0f);
  EXPECT_EQ(Get(182, 5), 2.5f);
  script::WrI16(b, CR::cPtNPoi, 7);
  Set(180, 5, 30.0f);  // the current path: no restart
  EXPECT_EQ(Get(181, 5), 7.0f);
  Set(180, 5, 5.0f);  // not a path event
  Set(180, 5, 1e9f);  // outside the array
  EXPECT_EQ(Get(180, 5), 30.0f);
  Set(180, 5, 31.0f);  // SPLINE first: speed 0
  EXPECT_EQ(Get(181, 5), 0.0f);
  EXPECT_EQ(Get(182, 5), 0.0f);
}

TEST_F(Variables, InputSlots) {
  // The frame step's keys and hold counters, the input layer's assignment records.
  int32_t* keys = GameKeys;
  int32_t* holds = HoldCounters;
  int32_t* joy = &kaSystem::InputAssign[0][0];
  std::fill(joy, joy + 7 * 46, 0);
  PutChar(5, 0);

  holds[0] = 1;
  EXPECT_EQ(Get(660, 5), 1.0f);  // sTr_U on the first frame of a hold
  EXPECT_EQ(Get(670, 5), 1.0f);
  holds[0] = 2;
  EXPECT_EQ(Get(660, 5), 0.0f);
  EXPECT_EQ(Get(670, 5), 2.0f);

  int32_t* j1 = joy + 46;
  j1[22 + 2] = 1;
  j1[22 + 4] = 1;
  EXPECT_EQ(Get(619, 5), 0.0f);  // buttons 3 and 5: several down
  j1[22 + 2] = 0;
  EXPECT_EQ(Get(619, 5), 5.0f);

  EXPECT_EQ(Get(80, 5), 0.0f);
  j1[1] = -1000;
  EXPECT_EQ(Get(80, 5), 1.0f);  // joystick 1 up
  EXPECT_EQ(Get(610, 5), 1.0f);
  EXPECT_EQ(Get(641, 5), -1000.0f);
  j1[1] = 0;
  ReplayedInput[5] = 1;           // replayed button 2
  EXPECT_EQ(Get(86, 5), 1.0f);
  EXPECT_EQ(Get(606, 5), 0.0f);   // sKey_Z is keyboard only
  keys[3] = 1;
  EXPECT_EQ(Get(83, 5), 1.0f);
  EXPECT_EQ(Get(603, 5), 1.0f);

  j1[17] = 1;
  Mode360 = 1;
  EXPECT_EQ(Get(84, 5), 1.0f);
  Mode360 = 0;  // "-no360": the space button of the joystick does not count
  EXPECT_EQ(Get(84, 5), 0.0f);
  Mode360 = 1;
  kaSystem::ResetInputAssignments();
}

TEST_F(Variables, SettingSlots) {
  PutChar(5, 0);
  int32_t& windowRequest = RequestedWindowMode;
  int32_t& colorRequest = RequestedColor;

  FullScreenRequest = 1;
  Set(630, 5, 1.0f);
  EXPECT_EQ(windowRequest, 0);  // already full screen
  EXPECT_EQ(Get(630, 5), 1.0f);
  Set(630, 5, 3.0f);
  EXPECT_EQ(windowRequest, 4);  // w3 (a full-screen runtime always requests)
  windowRequest = 0;
  FullScreenRequest = 0;
  WindowModeOption = 2;
  Set(630, 5, 0.0f);
  EXPECT_EQ(windowRequest, 0);  // already a "window"
  Set(630, 5, 8.0f);
  EXPECT_EQ(windowRequest, 0);  // not a mode
  Set(630, 5, 1.0f);
  EXPECT_EQ(windowRequest, 1);
  WindowModeOption = 6;
  EXPECT_EQ(Get(630, 5), 5.0f);  // wh
  WindowModeOption = 0;

  Use32BitColor = 1;
  Set(632, 5, 5.0f);
  EXPECT_EQ(colorRequest, 0);
  Set(632, 5, 0.0f);
  EXPECT_EQ(colorRequest, 1);
  Use32BitColor = 0;

  float oldSound = SoundVolume;
  Set(633, 5, 50.0f);
  EXPECT_EQ(Get(633, 5), 50.0f);
  EXPECT_EQ(SoundVolume, 0.5f);
  SoundVolume = oldSound;

  EXPECT_EQ(Get(637, 5), 1.0f);  // sDebug
  Set(92, 5, 500.0f);
  EXPECT_EQ(sScrOut, 500);  // stored unchanged
  sScrOut = 0;

  // The refresh mode reaches the display and the runtime's copy, unless "-novsync".
  velktest::TempDir scratch;  // the change is logged
  velktest::ScopedChdir inScratch(scratch.path());
  kaDraw::test::ResetPresent();
  VsyncMode = kaDraw::VsyncMode = 1;
  NoVsync = 1;
  RefreshModeGiven = 0;
  Set(91, 5, 2.0f);
  EXPECT_EQ(kaDraw::VsyncMode, 1);
  EXPECT_EQ(RefreshModeGiven, 1);
  NoVsync = 0;
  Set(91, 5, 2.0f);
  EXPECT_EQ(kaDraw::VsyncMode, 2);
  EXPECT_EQ(VsyncMode, 2);
  RefreshModeGiven = 0;
  kaDraw::test::ResetPresent();
}

TEST_F(Variables, MouseSetters) {
  // The system cursor follows, placed in the client area of a window at (100, 50).
  GameMouseX = 3, GameMouseY = 4;
  ClientOriginX = 100, ClientOriginY = 50;
  kaDraw::State.screenWidth = 320, kaDraw::State.screenHeight = 240;
  auto cursor = [] {
    int32_t x = 0, y = 0;
    host::GetCursorPos(&x, &y);
    return std::pair{x, y};
  };
  PutChar(5, 0);
  Set(76, 5, 120.7f);
  EXPECT_EQ(cursor(), (std::pair{220, 54}));
  Set(77, 5, 80.0f);
  EXPECT_EQ(GameMouseX, 120);
  EXPECT_EQ(GameMouseY, 80);
  EXPECT_EQ(cursor(), (std::pair{220, 130}));
  EXPECT_EQ(Get(76, 5), 120.0f);
  // Slot 78 confines the cursor to the window (full screen here) and frees it.
  FullScreenActive = 1;
  Set(78, 5, 1.0f);
  EXPECT_EQ(Get(78, 5), 1.0f);
  host::WindowRect clip{};
  ASSERT_TRUE(host::CursorClipped(&clip));
  EXPECT_EQ(clip.right, 320);
  Set(78, 5, 0.0f);
  EXPECT_EQ(Get(78, 5), 0.0f);
  EXPECT_FALSE(host::CursorClipped(&clip));
  FullScreenActive = 0;
  ClientOriginX = ClientOriginY = 0;
  kaDraw::State = kaDraw::ScreenState{};
}

TEST_F(Variables, TablesAgreeWithTheCatalogue) {
  // Every named slot has a getter of its own; every empty slot the zero getter.
  VariableGetter zero = VariableGetterTable[79];
  VariableSetter none = VariableSetterTable[79];
  int named = 0, setters = 0;
  for (int s = 0; s < script::kVariableCount; ++s) {
    bool isNamed = VariableNameTable[s].type != ' ';
    named += isNamed;
    EXPECT_EQ(VariableGetterTable[s] != zero, isNamed) << s;
    setters += VariableSetterTable[s] != none;
  }
  EXPECT_EQ(named, 536);
  EXPECT_EQ(setters + 1, 423);  // slot 9's setter is the explicit do-nothing one
  EXPECT_EQ(VariableNameTable[37].type, 'i');
  EXPECT_EQ(VariableNameTable[90].type, 'i');
  EXPECT_EQ(VariableNameTable[182].type, 'f');
  EXPECT_STREQ(VariableNameTable[458].name, "m2/SQPI");
  EXPECT_STREQ(VariableNameTable[397].name, "act_f7");
  EXPECT_EQ(VariableNameTable[397].type, 'f');
  EXPECT_STREQ(VariableNameTable[563].name, "g63");
}

}  // namespace
}  // namespace script_test
