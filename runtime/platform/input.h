#pragma once
// kaSystem input: keyboard, mouse and up to 16 game controllers in buffered
// mode, merged once per tick into one input queue; the queue reader; the
// joystick button assignment records; window activation.
#include <cstdint>
#include <memory>

#include "formats/save_file.h"
#include "host/input/devices.h"

namespace kaSystem {

// One queued record (20 bytes, the device object record).
struct InputEvent {
  int32_t code = 0;        // InputCode
  int32_t value = 0;
  uint32_t timeStamp = 0;  // ms, system time of the event
  uint32_t sequence = 0;
  int32_t appData = 0;
};
static_assert(sizeof(InputEvent) == 20);

// InputCode bases.
constexpr int32_t kCodeMouseButton = 256;     // + offset 12..15
constexpr int32_t kCodeJoyButton = 512;       // + offset 48..79 (560 = button 0)
constexpr int32_t kCodeMouseAxis = 4096;      // + offset 0, 4, 8
constexpr int32_t kCodeJoyAxis = 8192;        // + offset 0..44 (8224 = hat 0)
constexpr uint16_t kCodeNone = 0xFFFF;

// Keyboard scan codes of the nine game keys.
constexpr int32_t kScanUp = 200, kScanRight = 205, kScanDown = 208, kScanLeft = 203;
constexpr int32_t kScanSpace = 57, kScanLeftShift = 42, kScanZ = 44, kScanX = 45, kScanC = 46;
// Joystick codes: the eight axes (X, Y, Z, Rx, Ry, Rz and the two sliders,
// 4 apart), the first two point-of-view hats, and the first button.
constexpr int32_t kCodeJoyFirstAxis = kCodeJoyAxis + int32_t(host::dio::kJoyX);
constexpr int32_t kCodeJoyLastAxis = kCodeJoyAxis + int32_t(host::dio::kJoySlider1);
constexpr int32_t kCodeJoyHat0 = kCodeJoyAxis + int32_t(host::dio::kJoyPov0);
constexpr int32_t kCodeJoyHat1 = kCodeJoyHat0 + 4;
constexpr int32_t kCodeJoyButton0 = kCodeJoyButton + int32_t(host::dio::kJoyButton0);

// InputDeviceMask bits.
constexpr int16_t kMaskKeyboard = 1, kMaskMouse = 2, kMaskMouseRaw = 4, kMaskJoysticks = 8;

constexpr int kInputQueueSize = 256;
constexpr int kMaxJoysticks = 16;

extern InputEvent InputQueue[kInputQueueSize];
extern int32_t inputCount;
// Joystick number + 1 of the joystick record at the same index.
extern uint8_t inputJoystick[kInputQueueSize];

struct CurrentInputRecord {
  uint8_t cls = 0;       // 0 none, 1 keyboard, 2 mouse, 3 joystick
  uint8_t joystick = 0;  // joystick number + 1 (joystick records only)
  uint16_t code = 0;
  int32_t value = 0;     // codes below 4096: the pressed bit; others: the raw value
  float age = 0.0f;      // seconds since the event, against TickTime
};
// What an empty queue yields: no class, no code.
inline constexpr CurrentInputRecord kNoInput{0, 0, kCodeNone, 0, 0.0f};
// The one decoded record, written by the queue reader and by the frame step.
extern CurrentInputRecord CurrentInput;
extern int32_t inputReadPos;

extern int16_t InputDeviceMask;
// The runtime's own mouse position (client pixels) and the request to queue
// the cursor position at the next poll.
extern int32_t mouseX, mouseY;
extern int32_t cursorMoved;
// 0 until input has started, then 1: the window procedure passes system keys on.
extern int32_t SystemKeyMode;

// Seven records of 46 int32: record j + 1 belongs to joystick j (j = 0..5).
// The layout is formats::InputAssignRecord, which save files carry too.
constexpr int kAssignRecords = formats::InputAssignRecord::kRecords;
constexpr int kAssignFields = formats::InputAssignRecord::kFields;
constexpr int kAssignLogical = formats::InputAssignRecord::kLogical;    // logical buttons 0..11
constexpr int kAssignPhysical = formats::InputAssignRecord::kPhysical;  // physical buttons 0..11
constexpr int kAssignMasks = formats::InputAssignRecord::kMasks;  // per physical button, the logical buttons it drives
constexpr int kAssignButtons = formats::InputAssignRecord::kButtons;
extern int32_t InputAssign[kAssignRecords][kAssignFields];

// Devices (from Init to Release).
extern std::unique_ptr<host::InputDevice> Keyboard;
extern std::unique_ptr<host::InputDevice> Mouse;
extern std::unique_ptr<host::InputDevice> JoystickDevices[kMaxJoysticks];
extern int32_t joystickCount;

int32_t Init();
// Sets up one game controller; returns true to go on enumerating.
bool JoystickCallback(const host::JoystickInfo& info);
void PollInput();
int32_t NextInputEvent();
// InputQueue[index] decoded (the callers keep it in CurrentInput).
CurrentInputRecord DecodeInputRecord(int32_t index);
void AssignButton(int32_t record, int32_t button, int32_t value);
// The window was activated (1) or deactivated (0): sets WindowActive, and on
// a change gives the sound layer the focus and pauses or resumes the scene's
// music; acquires or releases the devices.
void OnActivate(int32_t active);
void ReadCursor(int32_t flag);
void Release();
// 1 just pressed, 3 held, 2 just released, 0 up; *state carries the previous answer.
int32_t GetKeyEdge(int32_t virtualKey, int32_t* state);

// The last key (the last-key word, kaSystem::lastKey) and the last mouse
// button (1 left, 2 right) the window procedure saw go down, and whether each
// is still down.
extern int32_t lastKeyDown;
extern int32_t lastMouseButton;
extern int32_t lastMouseButtonDown;
// Called by the window procedure for key and button messages.
void RecordKey(int32_t virtualKey, bool down);
void RecordMouseButton(int32_t button, bool down);
// Waits, over successive calls, for one of the zero-terminated `codes` (1 and
// 2 the mouse buttons, others virtual keys) to be pressed and then released:
// returns that code once, on the call that sees it released, else 0.
int32_t WaitForKeyList(const int32_t* codes);

// Assignment records at start-up: everything 0, each physical button driving
// its own logical button.
void ResetInputAssignments();
// What scene start and teardown clear: the stick (0, 1) and the logical buttons.
void ClearInputAssignments();

}  // namespace kaSystem
