/*
 * Tests the DirectInput-style device layer by feeding it keyboard, mouse and joystick events and
 * reading back the buffered records. The usual order is create a device, set its buffer size,
 * acquire it, inject events, then drain them with ReadAll. Events come either from the host::test
 * injectors or as SDL events passed to HandleSdlEvent. The clock, the foreground flag and the
 * attached test joysticks are shared by the whole process, so the fixture resets them around each
 * test. Separate tests check the scan code table and the destruction of a device at process exit.
 */
#include "host/input/devices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

#include "host/core/clock.h"

namespace {

using host::DeviceObjectData;
namespace dio = host::dio;
namespace t = host::test;

// Drains up to 512 records, more than the largest buffer given as a number here (256). The count
// goes in as capacity and comes back as records read, so a failed read has to set it to 0 for the
// result to be empty.
std::vector<DeviceObjectData> ReadAll(host::InputDevice& d, int32_t* result = nullptr) {
  std::vector<DeviceObjectData> out(512);
  uint32_t n = uint32_t(out.size());
  int32_t r = d.GetDeviceData(out.data(), &n);
  if (result) *result = r;
  out.resize(n);
  return out;
}

class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts 16 ticks before the 32-bit clock wraps, so a test that advances by 20 sees time
    // stamps go from 0xFFFFFFF0 to 4.
    host::test::UseVirtualClock(0xFFFFFFF0u);
    host::SetInputForeground(true);
  }
  // Runs even when an assertion ended the test early, so a lost foreground or a leftover joystick
  // cannot leak into the next test.
  void TearDown() override {
    t::DetachJoysticks();
    host::SetInputForeground(true);
    host::test::UseRealClock();
  }
};

TEST_F(InputDevicesTest, KeyboardBuffersOnlyWhileAcquired) {
  auto kb = host::CreateKeyboard();
  ASSERT_TRUE(kb);
  ASSERT_EQ(kb->SetBufferSize(host::kDefaultBufferSize), host::DI_OK);
  t::InjectKey(0x1E, true);  // before acquiring: lost
  int32_t r = 0;
  EXPECT_TRUE(ReadAll(*kb, &r).empty());
  EXPECT_EQ(r, host::DIERR_NOTACQUIRED);

  ASSERT_EQ(kb->Acquire(), host::DI_OK);
  t::InjectKey(0x1E, true);
  host::test::AdvanceClock(20);  // across the 2^32 wrap
  t::InjectKey(0x1E, false);
  t::InjectKey(0xC8, true);  // up arrow, an extended key
  auto recs = ReadAll(*kb, &r);
  EXPECT_EQ(r, host::DI_OK);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].ofs, 0x1Eu);
  EXPECT_EQ(recs[0].data, 0x80u);
  EXPECT_EQ(recs[0].timeStamp, 0xFFFFFFF0u);
  EXPECT_EQ(recs[1].ofs, 0x1Eu);
  EXPECT_EQ(recs[1].data, 0u);
  EXPECT_EQ(recs[1].timeStamp, 4u);
  EXPECT_EQ(recs[2].ofs, 0xC8u);
  // Order has to come from the sequence number: across the wrap the later record has the smaller
  // time stamp, 4 against 0xFFFFFFF0.
  EXPECT_LT(recs[0].sequence, recs[1].sequence);
  EXPECT_LT(recs[1].sequence, recs[2].sequence);
  EXPECT_TRUE(ReadAll(*kb).empty());

  ASSERT_EQ(kb->Unacquire(), host::DI_OK);
  ReadAll(*kb, &r);
  EXPECT_EQ(r, host::DIERR_NOTACQUIRED);
}

TEST_F(InputDevicesTest, KeyRepeatIsNotReported) {
  auto kb = host::CreateKeyboard();
  kb->SetBufferSize(16);
  kb->Acquire();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  host::HandleSdlEvent(e);
  // With the repeat flag set, the same key-down must add nothing, so three events leave one
  // record.
  e.key.repeat = 1;
  host::HandleSdlEvent(e);
  host::HandleSdlEvent(e);
  EXPECT_EQ(ReadAll(*kb).size(), 1u);
}

TEST_F(InputDevicesTest, FullBufferKeepsOldestAndReportsOverflowOnce) {
  auto kb = host::CreateKeyboard();
  kb->SetBufferSize(256);
  kb->Acquire();
  // The first 256 events use code 0x10 and fill the buffer; the other 44 use 0x11 and find no
  // room. Alternating press and release makes each event a real change of state.
  for (int i = 0; i < 300; ++i) t::InjectKey(i < 256 ? 0x10 : 0x11, i % 2 == 0);
  std::vector<DeviceObjectData> out(100);
  uint32_t n = 100;
  // The overflow is reported with the first read, which still delivers its 100 records. The next
  // read returns the other 156 with a plain DI_OK.
  EXPECT_EQ(kb->GetDeviceData(out.data(), &n), host::DI_BUFFEROVERFLOW);
  EXPECT_EQ(n, 100u);  // a partial read leaves the rest
  int32_t r = 0;
  auto rest = ReadAll(*kb, &r);
  EXPECT_EQ(r, host::DI_OK);
  ASSERT_EQ(rest.size(), 156u);
  for (auto& rec : rest) EXPECT_EQ(rec.ofs, 0x10u);  // the newest (0x11) were lost
}

TEST_F(InputDevicesTest, LosingTheForegroundLosesTheDevices) {
  auto kb = host::CreateKeyboard();
  kb->SetBufferSize(16);
  kb->Acquire();
  t::InjectKey(0x01, true);
  // Losing the foreground drops the record already waiting and turns the state into input lost.
  // Acquire is refused until the foreground returns, after which the test acquires again itself.
  host::SetInputForeground(false);
  int32_t r = 0;
  EXPECT_TRUE(ReadAll(*kb, &r).empty());
  EXPECT_EQ(r, host::DIERR_INPUTLOST);
  EXPECT_EQ(kb->Acquire(), host::DIERR_OTHERAPPHASPRIO);
  host::SetInputForeground(true);
  EXPECT_EQ(kb->Acquire(), host::DI_OK);
  ReadAll(*kb, &r);
  EXPECT_EQ(r, host::DI_OK);
}

TEST_F(InputDevicesTest, MouseAxesButtonsAndWheel) {
  auto m = host::CreateMouse();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Caps().axes, 3);
  EXPECT_EQ(m->Caps().buttons, 4);
  m->SetBufferSize(32);
  m->Acquire();
  // A motion gives one record for each axis that moved, so (-7, 0) yields one and (3, 5) yields
  // two, X before Y. The wheel counts 120 a notch: -2 becomes -240. Buttons 0 to 3 sit at offsets
  // 12 to 15.
  t::InjectMouseMotion(-7, 0);
  t::InjectMouseMotion(3, 5);
  t::InjectMouseWheel(-2);
  for (int b = 0; b < 4; ++b) t::InjectMouseButton(b, true);
  t::InjectMouseButton(0, false);
  auto recs = ReadAll(*m);
  std::vector<std::pair<uint32_t, int32_t>> got;
  for (auto& r : recs) got.push_back({r.ofs, int32_t(r.data)});
  std::vector<std::pair<uint32_t, int32_t>> want = {
      {dio::kMouseX, -7}, {dio::kMouseX, 3}, {dio::kMouseY, 5}, {dio::kMouseZ, -240},
      {12, 0x80}, {13, 0x80}, {14, 0x80}, {15, 0x80}, {12, 0}};
  EXPECT_EQ(got, want);
}

TEST_F(InputDevicesTest, SdlRightAndMiddleButtonsLandOnTheirOffsets) {
  auto m = host::CreateMouse();
  m->SetBufferSize(8);
  m->Acquire();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  // SDL numbers the middle button 2 and the right one 3, while the device format puts right at 13
  // and middle at 14, so the two have to be swapped.
  for (uint8_t b : {SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X2}) {
    e.button.button = b;
    host::HandleSdlEvent(e);
  }
  auto recs = ReadAll(*m);
  ASSERT_EQ(recs.size(), 2u);  // a fifth button has no place in the 4-button format
  EXPECT_EQ(recs[0].ofs, 13u);
  EXPECT_EQ(recs[1].ofs, 14u);
}

// Attaches a test joystick and opens the last one listed, which relies on injected joysticks being
// listed after those of the system. Returns null if attaching or finding it fails. The injectors
// take the number among the attached test joysticks, 0 for the first, not the index from this
// list.
std::unique_ptr<host::InputDevice> OpenTestJoystick(int axes, int buttons, int hats) {
  int k = t::AttachJoystick("Pad", axes, buttons, hats);
  auto list = host::EnumJoysticks();
  for (auto& info : list)
    if (info.index == int(list.size()) - 1 && k >= 0) return host::CreateJoystick(info.index);
  return nullptr;
}

TEST_F(InputDevicesTest, JoystickAxesWithDeadZoneAndRange) {
  auto j = OpenTestJoystick(8, 12, 1);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->ProductName(), "Pad");
  j->SetBufferSize(64);
  for (uint32_t ofs : {dio::kJoyX, dio::kJoyY}) {
    // The dead zone is in ten-thousandths of the travel, so 5000 makes the inner half read as
    // centre.
    ASSERT_EQ(j->SetDeadZone(ofs, 5000), host::DI_OK);
    ASSERT_EQ(j->SetRange(ofs, -1000, 1000), host::DI_OK);
  }
  j->Acquire();
  struct Case {
    int32_t raw;
    int32_t want;  // INT32_MIN: no record (value unchanged)
  } cases[] = {
      {32767, 1000}, {-32768, -1000}, {16000, 0}, {-16383, INT32_MIN},  // inside half the range: centre
      {24575, 500}, {-24576, -500}, {0, 0}, {100, INT32_MIN},
  };
  // Order matters, because a record appears only when the scaled value changes. 16000 moves the
  // axis from -1000 to 0 and is recorded; -16383 is also centre and is not. 24575 lies about
  // halfway between the zone's edge near 16384 and the end at 32767, hence 500.
  for (auto& c : cases) {
    t::InjectJoystickAxis(0, 0, c.raw);
    auto recs = ReadAll(*j);
    if (c.want == INT32_MIN) {
      EXPECT_TRUE(recs.empty()) << c.raw;
    } else {
      ASSERT_EQ(recs.size(), 1u) << c.raw;
      EXPECT_EQ(recs[0].ofs, dio::kJoyX);
      EXPECT_EQ(int32_t(recs[0].data), c.want) << c.raw;
    }
  }
  // Axes without a range report the default 0 .. 65535; Y (axis 1) has the new range.
  t::InjectJoystickAxis(0, 6, 0);
  // Without a range or dead zone, raw 0 reads as 32767 and raw 32767 as 65535.
  t::InjectJoystickAxis(0, 6, 32767);
  t::InjectJoystickAxis(0, 1, -32768);
  auto recs = ReadAll(*j);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].ofs, dio::kJoySlider0);
  EXPECT_EQ(recs[0].data, 32767u);
  EXPECT_EQ(recs[1].data, 65535u);
  EXPECT_EQ(recs[2].ofs, dio::kJoyY);
  EXPECT_EQ(int32_t(recs[2].data), -1000);
}

TEST_F(InputDevicesTest, JoystickSettingsRefuseMissingAxesAndBadValues) {
  auto j = OpenTestJoystick(2, 4, 0);
  ASSERT_TRUE(j);
  // The joystick has only X and Y, so settings for Z and Rz must fail. So must a range whose ends
  // are equal, a dead zone above 10000, an offset that does not start an axis, and any axis
  // setting on a keyboard.
  EXPECT_NE(j->SetDeadZone(dio::kJoyZ, 5000), host::DI_OK);
  EXPECT_NE(j->SetRange(dio::kJoyRz, -1000, 1000), host::DI_OK);
  EXPECT_NE(j->SetRange(dio::kJoyX, 10, 10), host::DI_OK);
  EXPECT_NE(j->SetDeadZone(dio::kJoyX, 10001), host::DI_OK);
  EXPECT_NE(j->SetDeadZone(2, 100), host::DI_OK);
  auto kb = host::CreateKeyboard();
  EXPECT_NE(kb->SetDeadZone(dio::kJoyX, 100), host::DI_OK);
}

TEST_F(InputDevicesTest, JoystickButtonsAndHats) {
  auto j = OpenTestJoystick(2, 32, 2);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->Caps().povs, 2);
  j->SetBufferSize(64);
  j->Acquire();
  t::InjectJoystickButton(0, 0, true);
  t::InjectJoystickButton(0, 31, true);
  t::InjectJoystickButton(0, 0, false);
  auto recs = ReadAll(*j);
  ASSERT_EQ(recs.size(), 3u);
  // Buttons start at offset 48, one byte each, so button 31 is at 48 + 31 = 79.
  EXPECT_EQ(recs[0].ofs, 48u);
  EXPECT_EQ(recs[0].data, 0x80u);
  EXPECT_EQ(recs[1].ofs, 79u);
  EXPECT_EQ(recs[2].data, 0u);

  // Directions are hundredths of a degree clockwise from up, and centred is 0xFFFFFFFF. The map
  // iterates by key, so centred (0) is injected first and must give a record although no direction
  // was held before.
  const std::map<uint8_t, uint32_t> hats = {
      {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},    {SDL_HAT_RIGHT, 9000},
      {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},   {SDL_HAT_LEFTDOWN, 22500},
      {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500},    {SDL_HAT_CENTERED, 0xFFFFFFFFu}};
  for (auto [bits, want] : hats) {
    t::InjectJoystickHat(0, 1, bits);
    auto r = ReadAll(*j);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ofs, 36u);
    EXPECT_EQ(r[0].data, want) << int(bits);
  }
}

TEST_F(InputDevicesTest, EventsReachOnlyTheirJoystick) {
  t::AttachJoystick("A", 2, 4, 0);
  t::AttachJoystick("B", 2, 4, 0);
  auto list = host::EnumJoysticks();
  ASSERT_GE(list.size(), 2u);
  auto a = host::CreateJoystick(list[list.size() - 2].index);
  auto b = host::CreateJoystick(list[list.size() - 1].index);
  for (auto* d : {a.get(), b.get()}) {
    d->SetBufferSize(8);
    d->Acquire();
  }
  // Joystick 1 is "B", the second one attached; "A" must see nothing.
  t::InjectJoystickButton(1, 2, true);
  EXPECT_TRUE(ReadAll(*a).empty());
  EXPECT_EQ(ReadAll(*b).size(), 1u);
}

TEST_F(InputDevicesTest, UnpluggedJoystickIsLostForGood) {
  auto j = OpenTestJoystick(2, 4, 0);
  j->SetBufferSize(8);
  j->Acquire();
  // Unplugging is final: unlike after a lost foreground, acquiring again fails too. An index equal
  // to the list size is one past the end, so creating from it gives null.
  t::DetachJoysticks();
  int32_t r = 0;
  ReadAll(*j, &r);
  EXPECT_EQ(r, host::DIERR_INPUTLOST);
  EXPECT_NE(j->Acquire(), host::DI_OK);
  EXPECT_EQ(host::CreateJoystick(int(host::EnumJoysticks().size())), nullptr);
}

TEST(ScancodeTable, KnownKeys) {
  struct {
    SDL_Scancode sdl;
    uint8_t dik;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_LALT, 0x38},   {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_F10, 0x44},    {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_PAUSE, 0xC5},  {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (auto& c : cases) EXPECT_EQ(host::ScancodeToDik(c.sdl), c.dik) << c.sdl;
  // Values just outside the SDL range on either side must give 0, the same answer as for a key
  // without a code.
  EXPECT_EQ(host::ScancodeToDik(-1), 0);
  EXPECT_EQ(host::ScancodeToDik(SDL_NUM_SCANCODES), 0);
}

// Every scan code belongs to one key (the ISO key left of Enter shares the backslash's).
TEST(ScancodeTable, NoTwoKeysShareACode) {
  std::map<uint8_t, int> owner;
  int mapped = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    uint8_t dik = host::ScancodeToDik(sc);
    if (!dik) continue;
    ++mapped;
    // This key is counted as mapped but kept out of the owner map, where its shared code would
    // look like a duplicate.
    if (sc == SDL_SCANCODE_NONUSHASH) continue;
    EXPECT_TRUE(owner.emplace(dik, sc).second) << "code " << int(dik) << " for " << sc << " and " << owner[dik];
    // The reverse lookup is compared by code, so it has to lead to a key that maps back to the
    // same one.
    EXPECT_EQ(host::ScancodeToDik(host::DikToScancode(dik)), dik);
  }
  EXPECT_GT(mapped, 100);
}

}  // namespace

namespace {

// A joystick the system itself reports (SDL's virtual device), so the path
// through SDL's own joystick events is covered, not only the injection.
TEST_F(InputDevicesTest, SystemJoystickEventsReachTheDevice) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0);
  int sdlIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
  ASSERT_GE(sdlIndex, 0) << SDL_GetError();
  auto list = host::EnumJoysticks();
  // The SDL device index is used as a position in the list, so system joysticks have to be listed
  // in SDL's order.
  ASSERT_GT(int(list.size()), sdlIndex);
  auto j = host::CreateJoystick(list[size_t(sdlIndex)].index);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->Caps().buttons, 4);
  EXPECT_EQ(j->Caps().povs, 1);
  j->SetBufferSize(16);
  j->SetRange(dio::kJoyX, -1000, 1000);
  j->SetDeadZone(dio::kJoyX, 5000);
  ASSERT_EQ(j->Acquire(), host::DI_OK);
  // SDL finds a joystick by instance id only while it is open, so the device must exist first.
  SDL_Joystick* sj = SDL_JoystickFromInstanceID(j->SdlInstance());
  ASSERT_NE(sj, nullptr);
  SDL_JoystickSetVirtualButton(sj, 2, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(sj, 0, -32768);
  SDL_JoystickSetVirtualHat(sj, 0, SDL_HAT_DOWN);
  // The virtual values set above turn into queued events only with this update; the loop below
  // then passes them on.
  SDL_JoystickUpdate();
  SDL_Event e;
  while (SDL_PollEvent(&e)) host::HandleSdlEvent(e);
  auto recs = ReadAll(*j);
  // Keeps the last value for each offset, so extra records and the order of arrival do not matter.
  std::map<uint32_t, int32_t> got;
  for (auto& r : recs) got[r.ofs] = int32_t(r.data);
  EXPECT_EQ(got[dio::kJoyButton0 + 2], 0x80);
  EXPECT_EQ(got[dio::kJoyX], -1000);
  EXPECT_EQ(got[dio::kJoyPov0], 18000);
  // The device goes first, while the SDL joystick it uses is still attached.
  j.reset();
  SDL_JoystickDetachVirtual(sdlIndex);
}

}  // namespace

// A device held by a global outlives everything made after it: the runtime's
// own device holders are such globals, and a process may end without
// releasing them first.
std::unique_ptr<host::InputDevice> gDeviceHeldToExit;

// The statement runs in a child process, where std::exit destroys the global. Static objects first
// built during CreateKeyboard are destroyed before it, so the device's destructor must not depend
// on them. A crash there changes the exit status; code 3 means no keyboard was created.
TEST(DeviceLifetime, ADeviceHeldByAGlobalCanBeDestroyedAtExit) {
  EXPECT_EXIT(
      {
        gDeviceHeldToExit = host::CreateKeyboard();
        std::exit(gDeviceHeldToExit ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
