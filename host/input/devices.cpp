/*
 * Turns SDL input events into DirectInput-style buffered records. HandleSdlEvent translates an
 * event and offers it to the matching entries of the live device list, which constructors and
 * destructors maintain. Deliver stores a record only while its device is acquired and has a buffer
 * size above 0, so a caller sets the size, acquires, and then drains records with GetDeviceData.
 * Losing the foreground or unplugging a controller ends acquisition through MarkLost, and the
 * caller must acquire again. Injected test input takes the same route, while GetJoystickPosition
 * bypasses devices and reads controller state directly.
 */
#include "host/input/devices.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/core/clock.h"

namespace host {

namespace {

// Lives to the process's end: devices held by globals are destroyed at exit,
// after statics made later than they were.
std::vector<InputDevice*>& LiveDevices() {
  static auto* devices = new std::vector<InputDevice*>;
  return *devices;
}

// Shared by all devices, so records from different devices can be merged in order of arrival. It
// advances only when a record is stored.
uint32_t gSequence = 0;
bool gForeground = true;

// A simulated controller. The counts feed the capabilities of a device made from it, while axisRaw
// and buttonBits exist for GetJoystickPosition, which has no event stream to read.
struct TestJoystick {
  std::string name;
  int axes = 0, buttons = 0, hats = 0;
  bool forceFeedback = false;
  int32_t axisRaw[2] = {0, 0};  // X and Y as last injected
  uint32_t buttonBits = 0;
};
std::vector<TestJoystick>& TestJoysticks() {
  static std::vector<TestJoystick> list;
  return list;
}
// Test joysticks use instance numbers SDL never hands out.
constexpr int32_t kTestInstanceBase = -100;

// SDL_WasInit returns the subset of the flags already running, so the comparison demands all of
// them. Returning early also keeps SDL's per-subsystem reference count from growing with each
// call.
bool StartSdl(uint32_t flags) {
  if (SDL_WasInit(flags) == flags) return true;
  return SDL_InitSubSystem(flags) == 0;
}

// Gives 0 when SDL fails to start or reports an error, so callers can use the result directly as
// the enumeration position of the first test joystick.
int SystemJoystickCount() {
  if (!StartSdl(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS)) return 0;
  int n = SDL_NumJoysticks();
  return n < 0 ? 0 : n;
}

// Directions are hundredths of a degree clockwise from up, so right is 9000. A centred hat, or a
// bit pattern outside the eight directions, yields kPovCentred.
uint32_t PovFromHat(uint8_t bits) {
  switch (bits) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return dio::kPovCentred;
  }
}

// SDL numbers its mouse buttons 1 left, 2 middle, 3 right, 4 and 5 extra;
// the 4-button format has left, right, middle, fourth.
int MouseButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

// The instance number matters for joysticks only; mouse callers pass 0, which is ignored. fn must
// not create or destroy devices, because that would change the list during the iteration.
void ForEach(DeviceKind kind, int32_t instance, void (*fn)(InputDevice*, const SDL_Event&),
             const SDL_Event& e) {
  for (InputDevice* d : LiveDevices()) {
    if (d->Kind() != kind) continue;
    if (kind == DeviceKind::Joystick && d->SdlInstance() != instance) continue;
    fn(d, e);
  }
}

}  // namespace

// Registers the device for events at once, but nothing is recorded yet: it starts unacquired with
// a buffer size of 0. Axes are numbered without gaps, so a two-axis controller has offsets 0 and
// 4, and offset 8 is refused by SetRange and SetDeadZone.
InputDevice::InputDevice(DeviceKind kind, std::string name, DeviceCaps caps, int32_t instance,
                         void* sdlJoystick)
    : kind_(kind), name_(std::move(name)), caps_(caps), instance_(instance),
      sdlJoystick_(sdlJoystick) {
  if (kind_ == DeviceKind::Joystick) {
    for (int i = 0; i < std::min(caps_.axes, dio::kJoyAxes); ++i) axes_[i].present = true;
  }
  LiveDevices().push_back(this);
}

// The pointer must leave the live list, or the next event would reach a destroyed object. The
// device owns its SDL handle and closes it here; test joysticks, the keyboard and the mouse carry
// a null handle.
InputDevice::~InputDevice() {
  auto& v = LiveDevices();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (sdlJoystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(sdlJoystick_));
}

int32_t InputDevice::SetBufferSize(uint32_t records) {
  if (acquired_) return E_FAIL;  // only while unacquired
  bufferSize_ = records;
  return DI_OK;
}

// An unplugged device fails first, whatever the foreground state. A successful call starts with an
// empty buffer and clears the lost and overflow marks, so no record from an earlier acquisition
// survives; a repeated call returns S_FALSE and leaves the buffered records alone.
int32_t InputDevice::Acquire() {
  if (gone_) return DIERR_INPUTLOST;
  if (!gForeground) return DIERR_OTHERAPPHASPRIO;
  if (acquired_) return S_FALSE;
  acquired_ = true;
  lost_ = false;
  overflow_ = false;
  buffer_.clear();
  return DI_OK;
}

int32_t InputDevice::Unacquire() {
  if (!acquired_) return S_FALSE;
  acquired_ = false;
  buffer_.clear();
  overflow_ = false;
  return DI_OK;
}

// A device that was not acquired does not become lost, but `gone` is still noted, so later Acquire
// calls fail. With `gone` false, as on a focus change, Acquire can succeed again once the
// foreground returns.
void InputDevice::MarkLost(bool gone) {
  if (gone) gone_ = true;
  if (!acquired_) return;
  acquired_ = false;
  lost_ = true;
  buffer_.clear();
  overflow_ = false;
}

int32_t InputDevice::GetDeviceData(DeviceObjectData* out, uint32_t* count) {
  if (!count) return E_INVALIDARG;
  // Tested before acquired_, since MarkLost clears that flag too and the caller would otherwise
  // see DIERR_NOTACQUIRED. The lost state lasts until a successful Acquire; Unacquire does not
  // clear it.
  if (lost_) {
    *count = 0;
    return DIERR_INPUTLOST;
  }
  if (!acquired_) {
    *count = 0;
    return DIERR_NOTACQUIRED;
  }
  uint32_t n = std::min<uint32_t>(*count, uint32_t(buffer_.size()));
  // A null `out` discards the records instead of copying them. With 10 buffered and *count 4, the
  // oldest 4 are removed and 6 stay for the next read.
  if (out) std::copy_n(buffer_.begin(), n, out);
  buffer_.erase(buffer_.begin(), buffer_.begin() + n);
  *count = n;
  // The overflow is reported once, together with whatever records were moved, so DI_BUFFEROVERFLOW
  // does not mean that the read delivered nothing.
  int32_t r = overflow_ ? DI_BUFFEROVERFLOW : DI_OK;
  overflow_ = false;
  return r;
}

int32_t InputDevice::Poll() {
  if (lost_) return DIERR_INPUTLOST;
  if (!acquired_) return DIERR_NOTACQUIRED;
  return S_FALSE;  // an interrupt-driven device: nothing to poll
}

// The bounds tests come before the axes_ lookup and protect it. A zone of 10000 is accepted and
// holds the axis at its centre throughout.
int32_t InputDevice::SetDeadZone(uint32_t axisOfs, uint32_t deadZone) {
  if (kind_ != DeviceKind::Joystick || axisOfs % 4 != 0 || axisOfs / 4 >= dio::kJoyAxes ||
      !axes_[axisOfs / 4].present || deadZone > 10000)
    return E_INVALIDARG;
  axes_[axisOfs / 4].deadZone = deadZone;
  return DI_OK;
}

int32_t InputDevice::SetRange(uint32_t axisOfs, int32_t min, int32_t max) {
  if (kind_ != DeviceKind::Joystick || axisOfs % 4 != 0 || axisOfs / 4 >= dio::kJoyAxes ||
      !axes_[axisOfs / 4].present || min >= max)
    return E_INVALIDARG;
  axes_[axisOfs / 4].min = min;
  axes_[axisOfs / 4].max = max;
  return DI_OK;
}

void InputDevice::Deliver(uint32_t ofs, uint32_t data) {
  if (!acquired_ || bufferSize_ == 0) return;
  if (buffer_.size() >= bufferSize_) {
    overflow_ = true;  // the newest record is the one lost
    return;
  }
  DeviceObjectData r;
  r.ofs = ofs;
  r.data = data;
  r.timeStamp = timeGetTime();
  r.sequence = ++gSequence;
  buffer_.push_back(r);
}

// Maps the raw value to -1 .. 1, applies the dead zone, then scales to the axis range. Dividing by
// 32767 puts -32768 slightly below -1, hence the clamp.
void InputDevice::DeliverAxis(int axisIndex, int32_t raw) {
  if (axisIndex < 0 || axisIndex >= dio::kJoyAxes || !axes_[axisIndex].present) return;
  Axis& a = axes_[axisIndex];
  double f = std::clamp(double(raw) / 32767.0, -1.0, 1.0);
  double dz = a.deadZone / 10000.0;
  double mag = std::fabs(f);
  if (mag <= dz || dz >= 1.0) {
    f = 0.0;
  } else {
    // Stretches the travel outside the zone over the full range, so there is no jump at its edge.
    // With a zone of 5000, a deflection of 0.75 becomes (0.75 - 0.5) / 0.5 = 0.5; copysign
    // restores the direction.
    f = std::copysign((mag - dz) / (1.0 - dz), f);
  }
  // Computed in 64 bits, because the distance between two int32_t limits can exceed int32_t.
  int64_t span = int64_t(a.max) - a.min;
  // Rounded half down, so the centre of 0 .. 65535 reads 32767.
  int64_t v = a.min + int64_t(std::ceil((f + 1.0) * double(span) / 2.0 - 0.5));
  v = std::clamp<int64_t>(v, a.min, a.max);
  // Small raw movements often scale to the same value, above all inside the dead zone; dropping
  // them keeps them from filling the buffer.
  if (v == a.last) return;
  a.last = v;
  Deliver(uint32_t(axisIndex) * 4, uint32_t(int32_t(v)));
}

std::unique_ptr<InputDevice> CreateKeyboard(int32_t* result) {
  if (!StartSdl(SDL_INIT_EVENTS)) {
    if (result) *result = E_FAIL;
    return nullptr;
  }
  DeviceCaps caps;
  // The keyboard's button count is the number of SDL scancodes that have a DirectInput code.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    if (ScancodeToDik(sc) != 0) ++caps.buttons;
  if (result) *result = DI_OK;
  return std::make_unique<InputDevice>(DeviceKind::Keyboard, "Keyboard", caps, -1, nullptr);
}

std::unique_ptr<InputDevice> CreateMouse(int32_t* result) {
  if (!StartSdl(SDL_INIT_EVENTS)) {
    if (result) *result = E_FAIL;
    return nullptr;
  }
  DeviceCaps caps;
  caps.axes = 3;
  caps.buttons = dio::kMouseButtons;
  if (result) *result = DI_OK;
  return std::make_unique<InputDevice>(DeviceKind::Mouse, "Mouse", caps, -1, nullptr);
}

void StartJoysticks() { StartSdl(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS); }

// Positions run through the system controllers and then the test joysticks: with 2 system
// controllers, test joystick 0 is at position 2. CreateJoystick and GetJoystickPosition split an
// index the same way, so the three must agree.
std::vector<JoystickInfo> EnumJoysticks() {
  std::vector<JoystickInfo> list;
  int system = SystemJoystickCount();
  for (int i = 0; i < system; ++i) {
    const char* name = SDL_JoystickNameForIndex(i);
    list.push_back({i, name ? name : ""});
  }
  for (size_t k = 0; k < TestJoysticks().size(); ++k)
    list.push_back({system + int(k), TestJoysticks()[k].name});
  return list;
}

std::unique_ptr<InputDevice> CreateJoystick(int index, int32_t* result) {
  // Set in advance so that each early return below reports failure; only the two success paths
  // overwrite it.
  if (result) *result = E_FAIL;
  int system = SystemJoystickCount();
  if (index < 0) return nullptr;
  if (index < system) {
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return nullptr;
    DeviceCaps caps;
    // Counts are capped at what the data format has offsets for; the constructor relies on this
    // for its axis array.
    caps.axes = std::min(SDL_JoystickNumAxes(j), dio::kJoyAxes);
    caps.buttons = std::min(SDL_JoystickNumButtons(j), dio::kJoyButtons);
    caps.povs = std::min(SDL_JoystickNumHats(j), dio::kJoyPovs);
    caps.forceFeedback = SDL_JoystickHasRumble(j) == SDL_TRUE;
    const char* name = SDL_JoystickName(j);
    if (result) *result = DI_OK;
    // The new device takes over the handle. The instance number, unlike the enumeration index, is
    // what later SDL events carry.
    return std::make_unique<InputDevice>(DeviceKind::Joystick, name ? name : "", caps,
                                         SDL_JoystickInstanceID(j), j);
  }
  size_t k = size_t(index - system);
  if (k >= TestJoysticks().size()) return nullptr;
  const TestJoystick& t = TestJoysticks()[k];
  DeviceCaps caps;
  caps.axes = std::min(t.axes, dio::kJoyAxes);
  caps.buttons = std::min(t.buttons, dio::kJoyButtons);
  caps.povs = std::min(t.hats, dio::kJoyPovs);
  caps.forceFeedback = t.forceFeedback;
  if (result) *result = DI_OK;
  return std::make_unique<InputDevice>(DeviceKind::Joystick, t.name, caps,
                                       kTestInstanceBase - int32_t(k), nullptr);
}

bool GetJoystickPosition(int index, JoystickPosition* out) {
  if (index < 0 || !out) return false;
  // Shifts the signed range to unsigned: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
  // Device ranges and dead zones play no part here.
  auto scale = [](int32_t raw) { return uint32_t(std::clamp(raw, -32768, 32767) + 32768); };
  const int system = SystemJoystickCount();
  if (index < system) {
    // Kept open for later reads; SDL updates its state from the event pump.
    static std::vector<SDL_Joystick*> open;
    if (open.size() < size_t(system)) open.resize(size_t(system), nullptr);
    SDL_Joystick*& j = open[size_t(index)];
    // A handle whose controller was unplugged is closed and reopened, so that a controller now at
    // this position can be read.
    if (j && !SDL_JoystickGetAttached(j)) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
    if (!j) j = SDL_JoystickOpen(index);
    if (!j) return false;
    SDL_JoystickUpdate();
    // A missing axis reads as raw 0, that is the centre 32768.
    out->x = scale(SDL_JoystickNumAxes(j) > 0 ? SDL_JoystickGetAxis(j, 0) : 0);
    out->y = scale(SDL_JoystickNumAxes(j) > 1 ? SDL_JoystickGetAxis(j, 1) : 0);
    out->buttons = 0;
    // Limited to 32 because each button takes one bit of a 32-bit mask.
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b)
      if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
    return true;
  }
  const size_t k = size_t(index - system);
  if (k >= TestJoysticks().size()) return false;
  const TestJoystick& t = TestJoysticks()[k];
  out->x = scale(t.axisRaw[0]);
  out->y = scale(t.axisRaw[1]);
  out->buttons = t.buttonBits;
  return true;
}

// Regaining the foreground only permits Acquire again; devices do not reacquire by themselves.
void SetInputForeground(bool foreground) {
  gForeground = foreground;
  if (!foreground)
    for (InputDevice* d : LiveDevices()) d->MarkLost(false);
}

bool InputForeground() { return gForeground; }

// Input events return true even when no device takes them, such as key repeats or keys without a
// DirectInput code.
bool HandleSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return true;  // held keys report once
      uint8_t dik = ScancodeToDik(e.key.keysym.scancode);
      if (dik == 0) return true;
      for (InputDevice* d : LiveDevices())
        if (d->Kind() == DeviceKind::Keyboard) d->Deliver(dik, e.type == SDL_KEYDOWN ? 0x80 : 0);
      return true;
    }
    case SDL_MOUSEMOTION:
      // One motion event can give two records, X before Y, and an axis that did not move gives
      // none. Negative movement is stored as its two's complement bits.
      ForEach(DeviceKind::Mouse, 0, [](InputDevice* d, const SDL_Event& ev) {
        if (ev.motion.xrel) d->Deliver(dio::kMouseX, uint32_t(ev.motion.xrel));
        if (ev.motion.yrel) d->Deliver(dio::kMouseY, uint32_t(ev.motion.yrel));
      }, e);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ForEach(DeviceKind::Mouse, 0, [](InputDevice* d, const SDL_Event& ev) {
        int b = MouseButtonIndex(ev.button.button);
        if (b >= 0)
          d->Deliver(dio::kMouseButton0 + uint32_t(b), ev.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0);
      }, e);
      return true;
    case SDL_MOUSEWHEEL:
      ForEach(DeviceKind::Mouse, 0, [](InputDevice* d, const SDL_Event& ev) {
        int32_t y = ev.wheel.y;
        // Flipped scrolling arrives with its sign reversed, so it is undone before scaling. One
        // notch towards the user gives -120, stored as 0xFFFFFF88.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y) d->Deliver(dio::kMouseZ, uint32_t(y * 120));
      }, e);
      return true;
    case SDL_JOYAXISMOTION:
      ForEach(DeviceKind::Joystick, e.jaxis.which, [](InputDevice* d, const SDL_Event& ev) {
        d->DeliverAxis(ev.jaxis.axis, ev.jaxis.value);
      }, e);
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      ForEach(DeviceKind::Joystick, e.jbutton.which, [](InputDevice* d, const SDL_Event& ev) {
        if (ev.jbutton.button < dio::kJoyButtons)
          d->Deliver(dio::kJoyButton0 + ev.jbutton.button, ev.jbutton.state ? 0x80 : 0);
      }, e);
      return true;
    case SDL_JOYHATMOTION:
      ForEach(DeviceKind::Joystick, e.jhat.which, [](InputDevice* d, const SDL_Event& ev) {
        // Each hat takes four bytes in the data format, so hat 1 reports at offset 36.
        if (ev.jhat.hat < dio::kJoyPovs)
          d->Deliver(dio::kJoyPov0 + 4u * ev.jhat.hat, PovFromHat(ev.jhat.value));
      }, e);
      return true;
    case SDL_JOYDEVICEREMOVED:
      // For a removal, SDL's `which` is the instance number, so it can be matched against open
      // devices.
      ForEach(DeviceKind::Joystick, e.jdevice.which, [](InputDevice* d, const SDL_Event&) {
        d->MarkLost(true);
      }, e);
      return true;
    default:
      return false;
  }
}

namespace test {

void InjectKey(uint8_t dik, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_Scancode(DikToScancode(dik));
  HandleSdlEvent(e);
}

void InjectMouseMotion(int32_t dx, int32_t dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  HandleSdlEvent(e);
}

// The table is the inverse of MouseButtonIndex, so button 1 goes out as SDL's right button and
// arrives at offset 13.
void InjectMouseButton(int button, bool down) {
  static const uint8_t kSdl[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                 SDL_BUTTON_X1};
  if (button < 0 || button > 3) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = kSdl[button];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  HandleSdlEvent(e);
}

void InjectMouseWheel(int32_t notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  HandleSdlEvent(e);
}

int AttachJoystick(const std::string& name, int axes, int buttons, int hats, bool forceFeedback) {
  TestJoystick t;
  t.name = name;
  t.axes = axes, t.buttons = buttons, t.hats = hats;
  t.forceFeedback = forceFeedback;
  TestJoysticks().push_back(t);
  return int(TestJoysticks().size()) - 1;
}

// Removal events go out before the list is cleared. The next AttachJoystick reuses number 0 and
// instance -100, but devices opened earlier are marked gone and cannot be acquired to receive its
// input.
void DetachJoysticks() {
  for (size_t k = 0; k < TestJoysticks().size(); ++k) {
    SDL_Event e{};
    e.type = SDL_JOYDEVICEREMOVED;
    e.jdevice.which = kTestInstanceBase - int32_t(k);
    HandleSdlEvent(e);
  }
  TestJoysticks().clear();
}

// Axes 0 and 1 are also stored for GetJoystickPosition; others travel only as events. Clamping
// comes before the int16_t cast, so 40000 becomes 32767 instead of wrapping to a negative value.
void InjectJoystickAxis(int joystick, int axis, int32_t raw) {
  if (joystick >= 0 && size_t(joystick) < TestJoysticks().size() && axis >= 0 && axis < 2)
    TestJoysticks()[size_t(joystick)].axisRaw[axis] = std::clamp(raw, -32768, 32767);
  SDL_Event e{};
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = kTestInstanceBase - joystick;
  e.jaxis.axis = uint8_t(axis);
  e.jaxis.value = int16_t(std::clamp(raw, -32768, 32767));
  HandleSdlEvent(e);
}

// Updates the button mask that GetJoystickPosition reads, then sends the event for open devices.
// Pressing button 3 sets bit value 8.
void InjectJoystickButton(int joystick, int button, bool down) {
  if (joystick >= 0 && size_t(joystick) < TestJoysticks().size() && button >= 0 && button < 32) {
    uint32_t& bits = TestJoysticks()[size_t(joystick)].buttonBits;
    bits = down ? bits | 1u << button : bits & ~(1u << button);
  }
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = kTestInstanceBase - joystick;
  e.jbutton.button = uint8_t(button);
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  HandleSdlEvent(e);
}

void InjectJoystickHat(int joystick, int hat, uint8_t sdlHatBits) {
  SDL_Event e{};
  e.type = SDL_JOYHATMOTION;
  e.jhat.which = kTestInstanceBase - joystick;
  e.jhat.hat = uint8_t(hat);
  e.jhat.value = sdlHatBits;
  HandleSdlEvent(e);
}

}  // namespace test

}  // namespace host
