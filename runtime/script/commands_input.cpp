// Input commands: the own event's speed from the arrow keys, the joysticks or replayed input;
// joystick direction and button tests; keyboard scans and tests; joystick button assignment;
// presenting the frame at once. None reports an error: numbers out of range do nothing.
#include <cstdint>

#include "host/window/window.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_input.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

namespace script {
namespace {

using namespace ops;

constexpr int32_t kJoyFirst = 1, kJoyLast = 6;
constexpr int32_t kButtons = 12;
constexpr int32_t kFieldX = 0, kFieldY = 1;
// Virtual keys the scan command looks at.
constexpr int32_t kLastScanKey = 165;

// Held flags of the game keys, in the order the frame step keeps them.
enum GameKey { kUp, kRight, kDown, kLeft };

bool KeyHeld(int k) { return GameKeys[k] != 0; }
bool Replayed(int k) { return ReplayedInput[k] != 0; }

bool JoyOk(int32_t n) { return n >= kJoyFirst && n <= kJoyLast; }
bool ButtonOk(int32_t b) { return b >= 1 && b <= kButtons; }
int32_t* JoyRecord(int32_t n) { return kaSystem::InputAssign[n]; }

// A direction pair: -1 up or left, 1 down or right, 0 none.
struct Dir {
  int v = 0;
  int h = 0;
};

// Keys, replayed input and joystick 1 together. Opposite keys held together, or opposite
// replayed directions, cancel that axis; otherwise any source reporting a direction gives it.
Dir Combined() {
  const int32_t* j = JoyRecord(1);
  Dir d;
  if (!((Replayed(kUp) && Replayed(kDown)) || (KeyHeld(kUp) && KeyHeld(kDown)))) {
    if (Replayed(kUp) || KeyHeld(kUp) || j[kFieldY] < 0) d.v = -1;
    else if (Replayed(kDown) || KeyHeld(kDown) || j[kFieldY] > 0) d.v = 1;
  }
  if (!((Replayed(kLeft) && Replayed(kRight)) || (KeyHeld(kLeft) && KeyHeld(kRight)))) {
    if (Replayed(kLeft) || KeyHeld(kLeft) || j[kFieldX] < 0) d.h = -1;
    else if (Replayed(kRight) || KeyHeld(kRight) || j[kFieldX] > 0) d.h = 1;
  }
  return d;
}

Dir Arrows() {
  Dir d;
  d.v = KeyHeld(kUp) == KeyHeld(kDown) ? 0 : (KeyHeld(kUp) ? -1 : 1);
  d.h = KeyHeld(kLeft) == KeyHeld(kRight) ? 0 : (KeyHeld(kLeft) ? -1 : 1);
  return d;
}

// Joystick n (already checked): any non-zero axis value counts.
Dir Joystick(int32_t n) {
  const int32_t* j = JoyRecord(n);
  Dir d;
  d.v = j[kFieldY] < 0 ? -1 : (j[kFieldY] > 0 ? 1 : 0);
  d.h = j[kFieldX] < 0 ? -1 : (j[kFieldX] > 0 ? 1 : 0);
  return d;
}

// Speed argument: variable a2 when a2 is not 0, else the real literal a1.
double Speed(VariableGetter* g, uint8_t* o, int32_t a1, int32_t a2) { return ValueOr(g, o, a2, a1); }

void SetSpeeds(uint8_t* o, double x, double y) {
  WrF32(o, CR::cXadd, static_cast<float>(x));
  WrF32(o, CR::cYadd, static_cast<float>(y));
}

// Up and down win over left and right.
void Move4(uint8_t* o, Dir d, double s) {
  if (d.v != 0) SetSpeeds(o, 0.0, d.v * s);
  else SetSpeeds(o, d.h * s, 0.0);
}

void Move8(uint8_t* o, Dir d, double s) {
  const double diag = s * 7071 / 10000;
  const double m = (d.v != 0 && d.h != 0) ? diag : s;
  SetSpeeds(o, d.h * m, d.v * m);
}

enum class Source { Combined, Arrows, Joy1, Joy2 };

Dir Read(Source src) {
  switch (src) {
    case Source::Combined: return Combined();
    case Source::Arrows: return Arrows();
    case Source::Joy1: return Joystick(1);
    case Source::Joy2: return Joystick(2);
  }
  return {};
}

// 21, 146, 147, 148.
template <Source S>
void KeyMove4(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
              int32_t) {
  uint8_t* o = BlockAt(base, own);
  Move4(o, Read(S), Speed(g, o, a1, a2));
}

// 51, 149, 150, 151.
template <Source S>
void KeyMove8(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
              int32_t) {
  uint8_t* o = BlockAt(base, own);
  Move8(o, Read(S), Speed(g, o, a1, a2));
}

// 86: as key_move8, with the keypad code of the direction in cNowAnm.
void KeyMove8Dir(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                 int32_t) {
  uint8_t* o = BlockAt(base, own);
  WrI16(o, CR::cNowAnm, 5);
  const Dir d = Combined();
  Move8(o, d, Speed(g, o, a1, a2));
  // Keypad layout: 7 8 9 / 4 5 6 / 1 2 3.
  WrI16(o, CR::cNowAnm, static_cast<int16_t>(5 - 3 * d.v + d.h));
}

// 158, 159: joystick a3; an unknown joystick leaves the speeds as they are.
template <bool Eight>
void JoyMove(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t) {
  if (!JoyOk(a3)) return;
  uint8_t* o = BlockAt(base, own);
  const Dir d = Joystick(a3);
  if (Eight) Move8(o, d, Speed(g, o, a1, a2));
  else Move4(o, d, Speed(g, o, a1, a2));
}

// Horizontal speed v toward direction h (-1, 0, 1) with acceleration a, brake b and top speed m.
// Soft: a speed above the top speed sinks by the brake instead of being cut.
float Accelerate(float v, int h, float m, float a, float b, bool soft) {
  if (h == 0) {
    if (v < 0) v = v + b;
    if (v > 0) v = v - b;
    if (-b < v && v < b) v = 0;
    return v;
  }
  if (!soft) {
    if (h > 0) {
      v = v + a;
      if (v > m) v = m;
    } else {
      v = v - a;
      if (v < -m) v = -m;
    }
    return v;
  }
  if (h > 0) {
    if (m <= v && v < m + b) return m;
    const float next = v + a;
    return next <= m ? next : v - b;
  }
  if (-m - b < v && v <= -m) return -m;
  const float next = v - a;
  return next >= -m ? next : v + b;
}

void AccelX(VariableGetter* g, uint8_t* o, Dir d, float top, int32_t a3, int32_t a4, bool soft) {
  const float a = static_cast<float>(Lit(a3));
  const float b = a4 != 0 ? Get(g, o, a4) : a * 0.5f;
  WrF32(o, CR::cXadd, Accelerate(RdF32(o, CR::cXadd), d.h, top, a, b, soft));
}

// 83 (combined input, soft top speed), 152, 153, 154 (hard top speed).
template <Source S>
void KeyAccelX(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const float top = static_cast<float>(ValueOr(g, o, a2, a1));
  AccelX(g, o, Read(S), top, a3, a4, S == Source::Combined);
}

// 160: joystick a1; the top speed only from variable a2 (none: 0).
void JoyAccelX(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  if (!JoyOk(a1)) return;
  uint8_t* o = BlockAt(base, own);
  const float top = a2 != 0 ? Get(g, o, a2) : 0.0f;
  AccelX(g, o, Joystick(a1), top, a3, a4, false);
}

int32_t DirectionBits(int32_t n) {
  const int32_t* j = JoyRecord(n);
  return (j[kFieldY] < 0 ? 1 : 0) | (j[kFieldX] > 0 ? 2 : 0) | (j[kFieldY] > 0 ? 4 : 0) | (j[kFieldX] < 0 ? 8 : 0);
}

// 161.
void GetJoyDir(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t,
               int32_t) {
  if (!JoyOk(a2)) return;
  Set(s, BlockAt(base, own), a1, static_cast<float>(DirectionBits(a2)));
}

// Answer and jump of the three tests: the true or the false line, 0 meaning no jump.
void Branch(uint8_t* o, bool holds, int32_t ifTrue, int32_t ifFalse) {
  Answer(o, holds ? 1 : 0);
  JumpIfSet(o, holds ? ifTrue : ifFalse);
}

// 162: a2 is one direction bit; any other value is false.
void JoyDirChk(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  if (!JoyOk(a1)) return;
  const bool single = a2 == 1 || a2 == 2 || a2 == 4 || a2 == 8;
  Branch(o, single && (DirectionBits(a1) & a2) != 0, a3, a4);
}

// 163: assigned button a2 of joystick a1.
void JoyBtnChk(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  if (!JoyOk(a1) || !ButtonOk(a2)) return;
  Branch(o, JoyRecord(a1)[kaSystem::kAssignLogical + a2 - 1] != 0, a3, a4);
}

// The key is down now. (The high-order bit of the state; the low byte's 0x80 only mirrors it
// on some systems.)
bool KeyDown(int32_t virtualKey) { return host::GetKeyState(virtualKey) < 0; }

// 165.
void KeyChk(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
            int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Branch(o, KeyDown(IntOr(g, o, a4, a1)), a2, a3);
}

// 164: the highest held key of the range into variable a1. With a4, a key is reported only in
// the frame it becomes the highest held one; variable a4 remembers it.
void GetKey(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
            int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  Set(s, o, a1, 0.0f);
  const int32_t first = (a2 >= 1 && a2 <= kLastScanKey) ? a2 : 1;
  const int32_t last = (a3 == 0 || a3 < first || a3 > kLastScanKey) ? kLastScanKey : a3;
  int32_t key = 0, count = 0;
  for (int32_t k = first; k <= last; ++k) {
    if (!KeyDown(k)) continue;
    Set(s, o, a1, static_cast<float>(k));
    key = k;
    ++count;
  }
  if (a4 != 0) {
    if (Get(g, o, a4) == static_cast<float>(key)) {
      Set(s, o, a1, 0.0f);
      return;
    }
    Set(s, o, a4, static_cast<float>(key));
  }
  Answer(o, count);
}

// Physical button p (1-12) of joystick n drives exactly `mask`; whatever it held is let go first.
void Reassign(int32_t n, int32_t p, int32_t mask) {
  kaSystem::AssignButton(n, p - 1, 0);
  JoyRecord(n)[kaSystem::kAssignMasks + p - 1] = mask;
}

int32_t Bit(int32_t button) { return 1 << (button - 1); }

// 166: physical a2 drives assigned button a3 (or variable a4).
void JoyBtnSet(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  const int32_t assigned = IntOr(g, BlockAt(base, own), a4, a3);
  if (!JoyOk(a1) || !ButtonOk(a2) || !ButtonOk(assigned)) return;
  Reassign(a1, a2, Bit(assigned));
}

// 242: physical a3 (or variable a4) drives assigned button a2, or nothing when a2 is 0.
void JoyBtnMap(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  const int32_t physical = IntOr(g, BlockAt(base, own), a4, a3);
  if (!JoyOk(a1) || !ButtonOk(physical) || a2 < 0 || a2 > kButtons) return;
  Reassign(a1, physical, a2 == 0 ? 0 : Bit(a2));
}

// 239: the first held physical button takes assigned button a2 (or variable a3), alone or, with
// a4, in addition to what it drives already; its number is the answer.
void JoyBtnLearn(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t assigned = IntOr(g, o, a3, a2);
  if (!JoyOk(a1) || !ButtonOk(assigned)) return;
  Answer(o, 0);
  int32_t* j = JoyRecord(a1);
  for (int32_t p = 1; p <= kButtons; ++p) {
    if (j[kaSystem::kAssignPhysical + p - 1] == 0) continue;
    if (a4 != 0) j[kaSystem::kAssignMasks + p - 1] |= Bit(assigned);
    else Reassign(a1, p, Bit(assigned));
    Answer(o, p);
    return;
  }
}

// 142: presents the back buffer now, besides the frame step's own presentation.
void ScreenFlip(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  Platform.present();
}

}  // namespace

void RegisterInputCommands(ScriptCommandHandler* t) {
  t[21] = KeyMove4<Source::Combined>;
  t[51] = KeyMove8<Source::Combined>;
  t[83] = KeyAccelX<Source::Combined>;
  t[86] = KeyMove8Dir;
  t[142] = ScreenFlip;
  t[146] = KeyMove4<Source::Arrows>;
  t[147] = KeyMove4<Source::Joy1>;
  t[148] = KeyMove4<Source::Joy2>;
  t[149] = KeyMove8<Source::Arrows>;
  t[150] = KeyMove8<Source::Joy1>;
  t[151] = KeyMove8<Source::Joy2>;
  t[152] = KeyAccelX<Source::Arrows>;
  t[153] = KeyAccelX<Source::Joy1>;
  t[154] = KeyAccelX<Source::Joy2>;
  t[158] = JoyMove<false>;
  t[159] = JoyMove<true>;
  t[160] = JoyAccelX;
  t[161] = GetJoyDir;
  t[162] = JoyDirChk;
  t[163] = JoyBtnChk;
  t[164] = GetKey;
  t[165] = KeyChk;
  t[166] = JoyBtnSet;
  t[239] = JoyBtnLearn;
  t[242] = JoyBtnMap;
}

}  // namespace script
