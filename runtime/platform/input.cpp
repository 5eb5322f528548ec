/*
 * Turns buffered keyboard, mouse and joystick records into one queue per tick and hands it out one
 * decoded record at a time. Init creates the devices and sets the device mask; PollInput then
 * refills InputQueue from index 0, and NextInputEvent steps through it with inputReadPos, leaving
 * its result in CurrentInput. PollInput adds a base to mouse and joystick offsets, so the code
 * alone later tells the device class. While WindowActive is 0, polling only empties the queue.
 * Beside the queue, RecordKey and RecordMouseButton feed WaitForKeyList, and GetKeyEdge asks the
 * host for the key state directly.
 */
#include "runtime/platform/input.h"

#include <algorithm>
#include <cstdlib>

#include "host/audio/sound_buffer.h"
#include "host/core/sjis.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/report.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"

namespace kaSystem {

InputEvent InputQueue[kInputQueueSize];
int32_t inputCount = 0;
uint8_t inputJoystick[kInputQueueSize];
CurrentInputRecord CurrentInput;
int32_t inputReadPos = -1;
int16_t InputDeviceMask = 0;
int32_t mouseX = 0, mouseY = 0;
int32_t cursorMoved = 0;
int32_t SystemKeyMode = 0;
int32_t InputAssign[kAssignRecords][kAssignFields];
std::unique_ptr<host::InputDevice> Keyboard;
std::unique_ptr<host::InputDevice> Mouse;
std::unique_ptr<host::InputDevice> JoystickDevices[kMaxJoysticks];
int32_t joystickCount = 0;

namespace {

bool gInputStarted = false;     // the "DirectInput interface" exists
// Kept per axis as a numerator over the shown size, in the range 0 to shown - 1; see
// MotionInModePixels.
int64_t gMotionRest[2] = {};    // full screen: desktop motion not yet a whole mode pixel
bool gEmptyReported = false;    // NextInputEvent gave the empty record
// -1 matches neither 0 nor 1, so the first activation message of either kind counts as a change.
int32_t gLastActive = -1;

// Log texts, kept as the Shift-JIS bytes REPORT.TXT has always held:
//   kLogKeyboard       "キーボード = %d キー"
//   kLogMouse          "マウス = %d 軸 / %d ボタン"
//   kLogJoystick       "ジョイスティック = No.%d / %s / "
//   kLogJoyCounts      "%d 軸 / %d ボタン"
//   kLogForceFeedback  " / フォースフィードバック"
//   kLogPolled         " / バッファリング性能低下"
//   kMsgNoInput        "DirectInputが使用できません"
constexpr const char kLogKeyboard[] = "\x83L\x81[\x83{\x81[\x83h = %d \x83L\x81[\n";
// The literals are split wherever a hex escape is followed by a character that is itself a hex
// digit, such as E: unsplit, the escape would swallow that digit and give a different value.
constexpr const char kLogMouse[] = "\x83}\x83""E\x83X = %d \x8E\xB2 / %d \x83{\x83^\x83\x93\n";
constexpr const char kLogJoystick[] =
    "\x83W\x83\x87\x83""C\x83X\x83""e\x83""B\x83""b\x83N = No.%d / %s / ";
constexpr const char kLogJoyCounts[] = "%d \x8E\xB2 / %d \x83{\x83^\x83\x93";
constexpr const char kLogForceFeedback[] =
    " / \x83t\x83H\x81[\x83X\x83t\x83""B\x81[\x83h\x83o\x83""b\x83N";
constexpr const char kLogPolled[] =
    " / \x83o\x83""b\x83t\x83@\x83\x8A\x83\x93\x83O\x90\xAB\x94\x5C\x92\xE1\x89\xBA";
constexpr const char kMsgNoInput[] =
    "DirectInput\x82\xAA\x8Eg\x97p\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// Reads buffered records into the queue from `at`; on failure acquires the
// device and tries once more. Returns the number read (0 when the device
// delivers nothing this tick).
int32_t ReadDevice(host::InputDevice& d, int32_t at) {
  host::DeviceObjectData recs[kInputQueueSize];
  uint32_t n = uint32_t(kInputQueueSize - at);
  if (d.GetDeviceData(recs, &n) < 0) {
    if (d.Acquire() < 0) return 0;
    // The count goes in as room and comes out as records read, so it is set again before the
    // second try.
    n = uint32_t(kInputQueueSize - at);
    if (d.GetDeviceData(recs, &n) < 0) return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    InputEvent& e = InputQueue[at + int32_t(i)];
    // The code is still the bare device offset here. Keyboard records keep it, which leaves them
    // below 256; PollInput rebases the others.
    e.code = int32_t(recs[i].ofs);
    e.value = int32_t(recs[i].data);
    e.timeStamp = recs[i].timeStamp;
    e.sequence = recs[i].sequence;
    e.appData = recs[i].appData;
  }
  return int32_t(n);
}

// Does not check for room: the caller must see inputCount below kInputQueueSize first. The stamp
// is TickTime, so the record decodes with age 0 within the same tick.
void Append(int32_t code, int32_t value) {
  InputEvent& e = InputQueue[inputCount++];
  e = InputEvent{};
  e.code = code;
  e.value = value;
  e.timeStamp = TickTime;
}

// Full screen shows the mode scaled onto the desktop, and the mouse reports
// its motion in desktop pixels: counted in the mode's pixels instead, so the
// position follows the cursor over the picture at every scale.
int32_t MotionInModePixels(int axis, int32_t count) {
  const host::PictureFit fit = host::Display::Get().Fit();
  const int64_t mode = axis == 0 ? fit.pictureWidth : fit.pictureHeight;
  const int64_t shown = axis == 0 ? fit.width : fit.height;
  if (mode == shown) return count;
  // With a 640-wide mode shown 1920 wide, three counts of 1 give totals 640, 1280 and 1920: two
  // results of 0, then 1 with rest 0. Without the carried rest, slow motion would be lost
  // altogether.
  const int64_t total = int64_t(count) * mode + gMotionRest[axis];
  int64_t whole = total / shown;
  // C++ division truncates toward zero, so a negative inexact quotient is lowered by one to keep
  // the rest non-negative. In the same 640 to 1920 case a count of -1 gives -1 with rest 1280, and
  // the next two give 0, so three counts still add up to -1.
  if (total % shown != 0 && total < 0) --whole;  // toward minus infinity
  gMotionRest[axis] = total - whole * shown;
  return int32_t(whole);
}

// The ranges follow the code bases, buttons below 4096 and axes above: 268 is a mouse button, 560
// a joystick button, 4100 a mouse axis and 8224 a joystick hat.
int32_t ClassOf(int32_t code) {
  if (code < 256) return 1;
  if (code < 512) return 2;
  if (code < 4096) return 3;
  if (code < 8192) return 2;
  return 3;
}

void ForEachDevice(int16_t mask, void (*fn)(host::InputDevice&)) {
  if ((mask & kMaskKeyboard) && Keyboard) fn(*Keyboard);
  if ((mask & (kMaskMouse | kMaskMouseRaw)) && Mouse) fn(*Mouse);
  if (mask & kMaskJoysticks)
    for (int i = 0; i < joystickCount && i < kMaxJoysticks; ++i)
      if (JoystickDevices[i]) fn(*JoystickDevices[i]);
}

}  // namespace

void ResetInputAssignments() {
  for (auto& rec : InputAssign) {
    std::fill(std::begin(rec), std::end(rec), 0);
    // Physical button 3 gets mask 8, which drives logical button 3 alone.
    for (int b = 0; b < kAssignButtons; ++b) rec[kAssignMasks + b] = 1 << b;
  }
}

// The physical buttons and the masks stay as they are, so the player's button mapping survives the
// clearing.
void ClearInputAssignments() {
  for (auto& rec : InputAssign) {
    rec[0] = 0;
    rec[1] = 0;
    std::fill(rec + kAssignLogical, rec + kAssignLogical + kAssignButtons, 0);
  }
}

// Returning true without storing the device skips it and goes on; false ends the enumeration. The
// slot is taken only at the end, so a skipped controller leaves no gap in JoystickDevices.
bool JoystickCallback(const host::JoystickInfo& info) {
  if (joystickCount >= kMaxJoysticks) return false;
  int32_t slot = joystickCount;
  auto dev = host::CreateJoystick(info.index);
  if (!dev || dev->SetBufferSize(host::kDefaultBufferSize) < 0) return true;
  namespace dio = host::dio;
  if (dev->SetDeadZone(dio::kJoyX, 5000) < 0 || dev->SetDeadZone(dio::kJoyY, 5000) < 0) return true;
  // Only X and Y are required. Results for the other axes are ignored, so a controller that
  // refuses those settings is still accepted.
  dev->SetDeadZone(dio::kJoyZ, 5000);
  if (dev->SetRange(dio::kJoyX, -1000, 1000) < 0 || dev->SetRange(dio::kJoyY, -1000, 1000) < 0)
    return true;
  for (uint32_t ofs : {dio::kJoyZ, dio::kJoyRx, dio::kJoyRy, dio::kJoyRz})
    dev->SetRange(ofs, -1000, 1000);
  host::DeviceCaps caps = dev->Caps();
  std::string name = host::Utf8ToSjis(dev->ProductName());
  ReportPrintf(kLogJoystick, slot + 1, name.c_str());
  ReportPrintf(kLogJoyCounts, caps.axes, caps.buttons);
  if (caps.povs > 0) ReportPrintf(" / %d POV", caps.povs);
  if (caps.forceFeedback) ReportPrintf("%s", kLogForceFeedback);
  if (caps.polled) ReportPrintf("%s", kLogPolled);
  ReportPrintf("\n");
  JoystickDevices[slot] = std::move(dev);
  ++joystickCount;
  return joystickCount < kMaxJoysticks;
}

int32_t Init() {
  bool failed = false;
  gInputStarted = true;

  int32_t r = 0;
  Keyboard = host::CreateKeyboard(&r);
  if (!Keyboard || Keyboard->SetBufferSize(host::kDefaultBufferSize) < 0) {
    failed = true;
  } else {
    ReportPrintf(kLogKeyboard, Keyboard->Caps().buttons);
  }
  Mouse = host::CreateMouse(&r);
  if (!Mouse || Mouse->SetBufferSize(host::kDefaultBufferSize) < 0) {
    failed = true;
  } else {
    ReportPrintf(kLogMouse, Mouse->Caps().axes, Mouse->Caps().buttons);
  }

  for (auto& j : JoystickDevices) j.reset();
  joystickCount = 0;
  for (const host::JoystickInfo& info : host::EnumJoysticks())
    if (!JoystickCallback(info)) break;
  ReportPrintf("\n");

  // Reported only after every device was tried, so the log still lists the ones that were found.
  // The queue, mask and key state below are then left untouched.
  if (failed) return kaDraw::Error("kaSystem::Init", kMsgNoInput, 0);

  inputCount = 0;
  std::fill(std::begin(waitSlots), std::end(waitSlots), kWaitNotArmed);
  InputDeviceMask = int16_t(kMaskKeyboard | kMaskMouse | (joystickCount > 0 ? kMaskJoysticks : 0));
  keyCapture = 0;
  lastKey = 0;
  SystemKeyMode = 1;
  if (!IsWindowed()) ClipCursorToWindow();
  return 1;
}

void PollInput() {
  // Returns before cursorMoved is looked at, so a pending cursor request waits for the first poll
  // with the window active.
  if (!WindowActive) {
    inputCount = 0;
    inputReadPos = -1;
    return;
  }
  inputCount = 0;
  const int16_t mask = InputDeviceMask;

  if ((mask & kMaskKeyboard) && Keyboard) inputCount += ReadDevice(*Keyboard, inputCount);

  if ((mask & (kMaskMouse | kMaskMouseRaw)) && Mouse && inputCount < kInputQueueSize) {
    int32_t first = inputCount;
    inputCount += ReadDevice(*Mouse, inputCount);
    const bool windowed = IsWindowed() != 0;
    int32_t cx = 0, cy = 0;
    // The cursor is read once per poll, so the horizontal motion records of one windowed tick all
    // carry the same x.
    if (windowed && (mask & kMaskMouse)) {
      int32_t sx = 0, sy = 0;
      host::GetCursorPos(&sx, &sy);
      CursorToClient(sx, sy, &cx, &cy);
    }
    for (int32_t i = first; i < inputCount; ++i) {
      InputEvent& e = InputQueue[i];
      const int32_t ofs = e.code;
      if (ofs >= 12 && ofs <= 15) {
        e.code = kCodeMouseButton + ofs;
        continue;
      }
      int32_t v = e.value;
      if (v >= 5 || v <= -5) v *= 2;  // large moves count double
      if (mask & kMaskMouse) {
        if (!windowed) {
          // In full screen the motion is summed into the runtime's own position, and the event
          // then carries that position instead of the distance moved.
          int32_t& pos = ofs == 0 ? mouseX : mouseY;
          pos += ofs == 8 ? v : MotionInModePixels(ofs == 0 ? 0 : 1, v);
          // The right and bottom edges are exclusive, hence the - 1. The max keeps the upper bound
          // from falling below the lower one, which std::clamp does not allow: with left and right
          // both 100 it gives 100, not 99.
          if (cursorConfined) {
            if (ofs == 0)
              pos = std::clamp(pos, cursorClipRect.left,
                               std::max(cursorClipRect.left, cursorClipRect.right - 1));
            else
              pos = std::clamp(pos, cursorClipRect.top,
                               std::max(cursorClipRect.top, cursorClipRect.bottom - 1));
          }
          v = pos;
        } else {
          v = ofs == 0 ? cx : cy;
        }
      }
      e.value = v;
      e.code = kCodeMouseAxis + ofs;
    }
  }

  if (mask & kMaskJoysticks) {
    for (int slot = 0; slot < kMaxJoysticks && inputCount < kInputQueueSize; ++slot) {
      host::InputDevice* d = JoystickDevices[slot].get();
      if (!d) continue;
      d->Poll();
      int32_t first = inputCount;
      inputCount += ReadDevice(*d, inputCount);
      for (int32_t i = first; i < inputCount; ++i) {
        InputEvent& e = InputQueue[i];
        inputJoystick[i] = uint8_t(slot + 1);
        e.code = (e.code >= 48 && e.code <= 79) ? kCodeJoyButton + e.code : kCodeJoyAxis + e.code;
      }
    }
  }

  if (cursorMoved) {
    // The request is used up here even when the queue has no room for the two records.
    cursorMoved = 0;
    int32_t cx = 0, cy = 0, x = 0, y = 0;
    host::GetCursorPos(&cx, &cy);
    CursorToClient(cx, cy, &x, &y);
    if (inputCount < kInputQueueSize) Append(kCodeMouseAxis + 0, x);
    if (inputCount < kInputQueueSize) Append(kCodeMouseAxis + 4, y);
  }
  // NextInputEvent increments before it reads, so -1 makes index 0 the first record.
  inputReadPos = -1;
}

CurrentInputRecord DecodeInputRecord(int32_t index) {
  const InputEvent& e = InputQueue[index];
  CurrentInputRecord r;
  r.cls = uint8_t(ClassOf(e.code));
  // Only joystick records own their byte; the others would show a stale one.
  r.joystick = r.cls == 3 ? inputJoystick[index] : 0;
  r.code = uint16_t(e.code);
  // Keys and buttons report a press in bit 7: 0x80 becomes 1 and 0 becomes 0. Axis values pass
  // unchanged.
  r.value = e.code < kCodeMouseAxis ? (e.value >> 7) & 1 : e.value;
  // Signed difference: stamps and TickTime both wrap at 2^32.
  r.age = float(int32_t(TickTime - e.timeStamp)) / 1000.0f;
  return r;
}

// An empty queue yields kNoInput with 1 once, then 0, so a loop over this runs its body at least
// once per tick. Read until it returns 0: gEmptyReported is not cleared by PollInput. At the end
// of a filled queue CurrentInput keeps the last record.
int32_t NextInputEvent() {
  if (gEmptyReported) {
    gEmptyReported = false;
    return 0;
  }
  if (inputCount == 0) {
    gEmptyReported = true;
    CurrentInput = kNoInput;
    return 1;
  }
  ++inputReadPos;
  if (inputReadPos >= inputCount) return 0;
  CurrentInput = DecodeInputRecord(inputReadPos);
  return 1;
}

// Writes the value to each logical button whose bit is set in the physical button's mask: mask 5
// sets logical 0 and 2. If two physical buttons share a logical one, the last call decides.
// Out-of-range arguments are ignored.
void AssignButton(int32_t record, int32_t button, int32_t value) {
  if (record < 0 || record >= kAssignRecords || button < 0 || button >= kAssignButtons) return;
  int32_t* rec = InputAssign[record];
  for (int k = 0; k < kAssignButtons; ++k)
    if (rec[kAssignMasks + button] & (1 << k)) rec[kAssignLogical + k] = value;
}

void OnActivate(int32_t active) {
  WindowActive = active;
  // The music call is a toggle, so a repeated message with the same state must not reach it. The
  // device calls below are outside this check and do repeat.
  if (active != gLastActive) {
    // Effects out of focus go quiet unless "-nostop", and the scene's music
    // pauses or resumes.
    host::SetAudioFocus(active != 0);
    TogglePauseSceneMusic();
    gLastActive = active;
  }
  if (!gInputStarted) return;
  if (active == 1)
    ForEachDevice(InputDeviceMask, [](host::InputDevice& d) { d.Acquire(); });
  else if (active == 0)
    ForEachDevice(InputDeviceMask, [](host::InputDevice& d) { d.Unacquire(); });
}

void ReadCursor(int32_t flag) {
  int32_t cx = 0, cy = 0;
  host::GetCursorPos(&cx, &cy);
  if (InputDeviceMask & kMaskMouse) cursorMoved = flag;
  // Sets the position outright, so later full-screen motion is added from where the system cursor
  // really is.
  CursorToClient(cx, cy, &mouseX, &mouseY);
}

void Release() {
  if (Keyboard) Keyboard->Unacquire();
  Keyboard.reset();
  if (Mouse) Mouse->Unacquire();
  Mouse.reset();
  for (auto& j : JoystickDevices) {
    if (j) j->Unacquire();
    j.reset();
  }
  joystickCount = 0;
  // From here OnActivate leaves the devices alone until the next Init.
  gInputStarted = false;
  gMotionRest[0] = gMotionRest[1] = 0;
  UnclipCursor();
}

int32_t lastKeyDown = 0;
int32_t lastMouseButton = 0;
int32_t lastMouseButtonDown = 0;

// Only the newest key is tracked. Press A, press B, release A: lastKey stays B and lastKeyDown
// stays 1.
void RecordKey(int32_t virtualKey, bool down) {
  if (down) {
    lastKey = virtualKey;
    lastKeyDown = 1;
  } else if (virtualKey == lastKey) {
    lastKeyDown = 0;
  }
}

void RecordMouseButton(int32_t button, bool down) {
  if (down) {
    lastMouseButton = button;
    lastMouseButtonDown = 1;
  } else if (button == lastMouseButton) {
    lastMouseButtonDown = 0;
  }
}

namespace {
int32_t WaitedCode = 0;  // the listed code seen going down, waiting for its release
}

// Works in two phases across calls, with WaitedCode holding the state between them. The call that
// notices the press returns 0 even if the release follows at once. If several listed codes are
// down, the first in the list wins.
int32_t WaitForKeyList(const int32_t* codes) {
  if (!codes) return 0;
  auto isMouse = [](int32_t c) { return c == 1 || c == 2; };
  if (WaitedCode == 0) {
    for (const int32_t* c = codes; *c != 0; ++c) {
      const bool pressed = isMouse(*c) ? (lastMouseButton == *c && lastMouseButtonDown)
                                       : (lastKey == *c && lastKeyDown);
      if (pressed) {
        WaitedCode = *c;
        break;
      }
    }
    return 0;
  }
  // From here the remembered code counts, not the list passed in this time.
  const int32_t c = WaitedCode;
  // A key pressed since then took the last-key word: the key's own state tells.
  const bool stillDown = isMouse(c)   ? (lastMouseButton == c && lastMouseButtonDown)
                         : lastKey == c ? lastKeyDown != 0
                                        : host::GetKeyState(c) < 0;
  if (stillDown) return 0;
  // Released: the press is used up.
  WaitedCode = 0;
  if (isMouse(c)) lastMouseButton = 0;
  else lastKey = 0;
  return c;
}

int32_t GetKeyEdge(int32_t virtualKey, int32_t* state) {
  if (!state) return 0;
  // Clearing the state during capture means a key held through it reads as 1, newly pressed,
  // afterwards.
  if (keyCapture) {
    *state = 0;
    return 0;
  }
  // A negative key state means the key is down. Over successive calls a press and release run 1,
  // 3, 2, 0; pressing again while the state is 2 gives 1.
  bool down = host::GetKeyState(virtualKey) < 0;
  bool was = *state == 1 || *state == 3;
  *state = down ? (was ? 3 : 1) : (was ? 2 : 0);
  return *state;
}

}  // namespace kaSystem
