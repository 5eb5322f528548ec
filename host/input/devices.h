#pragma once
// Keyboard, mouse and joysticks shaped like buffered DirectInput 8 devices:
// each device reports {offset, data, time, sequence} records in the offsets of
// DirectInput's standard data formats, keeps up to its buffer size of them
// while acquired, and answers with DirectInput's result codes.
//
// The devices are fed by HandleSdlEvent, which the window's message pump calls
// for every SDL event, or by the injection functions in host::test.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/core/results.h"

union SDL_Event;

namespace host {

// One buffered record (DirectInput's object data record).
struct DeviceObjectData {
  uint32_t ofs = 0;        // element offset in the device's data format
  uint32_t data = 0;       // key/button: 0x80 pressed; axis: see below; hat: hundredths of a degree or 0xFFFFFFFF
  uint32_t timeStamp = 0;  // timeGetTime of the event
  uint32_t sequence = 0;   // increases across all devices
  int32_t appData = 0;
};

// Offsets of the standard data formats.
namespace dio {
// Mouse: relative X, Y and wheel (120 per notch), then 4 buttons.
constexpr uint32_t kMouseX = 0, kMouseY = 4, kMouseZ = 8, kMouseButton0 = 12;
constexpr int kMouseButtons = 4;
// Joystick: six axes, two sliders, four hats, 32 buttons.
constexpr uint32_t kJoyX = 0, kJoyY = 4, kJoyZ = 8, kJoyRx = 12, kJoyRy = 16, kJoyRz = 20;
constexpr uint32_t kJoySlider0 = 24, kJoySlider1 = 28, kJoyPov0 = 32, kJoyButton0 = 48;
constexpr int kJoyAxes = 8, kJoyPovs = 4, kJoyButtons = 32;
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;
}  // namespace dio

enum class DeviceKind { Keyboard, Mouse, Joystick };

struct DeviceCaps {
  int32_t axes = 0;
  int32_t buttons = 0;   // keys for the keyboard
  int32_t povs = 0;
  bool forceFeedback = false;
  bool polled = false;
};

constexpr uint32_t kDefaultBufferSize = 256;

class InputDevice {
 public:
  virtual ~InputDevice();

  DeviceKind Kind() const { return kind_; }
  const std::string& ProductName() const { return name_; }
  DeviceCaps Caps() const { return caps_; }

  // Records kept between reads; 0 turns buffering off. Only while unacquired.
  int32_t SetBufferSize(uint32_t records);
  // Acquiring needs the application in the foreground (non-exclusive,
  // foreground cooperation): DIERR_OTHERAPPHASPRIO otherwise.
  int32_t Acquire();
  int32_t Unacquire();
  bool Acquired() const { return acquired_; }

  // Moves up to *count records (oldest first) into out and sets *count to the
  // number moved. DI_BUFFEROVERFLOW when records were lost since the last
  // read; DIERR_NOTACQUIRED when never acquired or unacquired;
  // DIERR_INPUTLOST when the device was taken away (focus lost, unplugged).
  int32_t GetDeviceData(DeviceObjectData* out, uint32_t* count);
  // Joysticks need no polling here; kept for the call sequence.
  int32_t Poll();

  // Joystick axes (offsets kJoyX .. kJoySlider1). The dead zone is in
  // hundredths of a percent of the half range (5000 = 50 %); within it the
  // axis reads its centre, outside it scales from the zone's edge. The range
  // defaults to 0 .. 65535. DIERR_OBJECTNOTFOUND style failure
  // (E_INVALIDARG) for an axis the device lacks.
  int32_t SetDeadZone(uint32_t axisOfs, uint32_t deadZone);
  int32_t SetRange(uint32_t axisOfs, int32_t min, int32_t max);

  // Internal, for the event layer: one element change.
  void Deliver(uint32_t ofs, uint32_t data);
  // Joystick axis raw value (-32768 .. 32767); a record only when the scaled value changes.
  void DeliverAxis(int axisIndex, int32_t raw);
  void MarkLost(bool gone);
  int32_t SdlInstance() const { return instance_; }

  InputDevice(DeviceKind kind, std::string name, DeviceCaps caps, int32_t instance,
              void* sdlJoystick);

 private:
  struct Axis {
    bool present = false;
    int32_t min = 0, max = 65535;
    uint32_t deadZone = 0;
    int64_t last = INT64_MIN;  // last reported value
  };

  DeviceKind kind_;
  std::string name_;
  DeviceCaps caps_;
  int32_t instance_ = -1;     // SDL joystick instance, test joysticks below -1
  void* sdlJoystick_ = nullptr;
  bool acquired_ = false;
  bool lost_ = false;
  bool overflow_ = false;
  uint32_t bufferSize_ = 0;
  bool gone_ = false;         // unplugged: cannot be acquired again
  std::deque<DeviceObjectData> buffer_;
  Axis axes_[dio::kJoyAxes];
};

// The system keyboard and mouse. Null only when SDL's event system does not start.
std::unique_ptr<InputDevice> CreateKeyboard(int32_t* result = nullptr);
std::unique_ptr<InputDevice> CreateMouse(int32_t* result = nullptr);

struct JoystickInfo {
  int index = 0;            // enumeration position
  std::string productName;  // UTF-8 as the system names it
};
// Starts the system's controller support: a device scan and the controller
// mappings, a millisecond or more. EnumJoysticks starts it when it has not
// been; this lets a caller have it done earlier, at a moment of its choosing.
void StartJoysticks();
// The attached game controllers in enumeration order (system ones first,
// then test joysticks).
std::vector<JoystickInfo> EnumJoysticks();
// Opens the controller at enumeration position `index`; null when it is gone.
std::unique_ptr<InputDevice> CreateJoystick(int index, int32_t* result = nullptr);

// What a plain joystick read gives (the WinMM position query): X and Y from
// 0 to 65535 (centre 32768) and one bit per button, button 0 in bit 0.
struct JoystickPosition {
  uint32_t x = 32768, y = 32768;
  uint32_t buttons = 0;
};
// Reads the controller at enumeration position `index` as it is now, without
// a device object; false when there is no such controller.
bool GetJoystickPosition(int index, JoystickPosition* out);

// Routes one SDL event to the devices it concerns. Returns true when the
// event was an input event.
bool HandleSdlEvent(const SDL_Event& event);
// Foreground state of the application: devices lose acquisition when it ends.
void SetInputForeground(bool foreground);
bool InputForeground();

// SDL scancode → DirectInput keyboard scan code (0 when the key has none).
uint8_t ScancodeToDik(int sdlScancode);
// DirectInput scan code → SDL scancode (0 when none): the inverse for test injection.
int DikToScancode(uint8_t dik);

namespace test {
// Input as if from the devices; every call goes through HandleSdlEvent with a
// synthesised event, so the translation is the same as for real input.
void InjectKey(uint8_t dik, bool down);
void InjectMouseMotion(int32_t dx, int32_t dy);
void InjectMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle, 3 fourth
void InjectMouseWheel(int32_t notches);          // positive: away from the user
// Adds a game controller that EnumJoysticks lists after the system ones;
// returns its test number (0, 1, ...).
int AttachJoystick(const std::string& name, int axes, int buttons, int hats,
                   bool forceFeedback = false);
void DetachJoysticks();
void InjectJoystickAxis(int joystick, int axis, int32_t raw);  // raw -32768 .. 32767
void InjectJoystickButton(int joystick, int button, bool down);
void InjectJoystickHat(int joystick, int hat, uint8_t sdlHatBits);
}  // namespace test

}  // namespace host
