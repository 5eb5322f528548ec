// Motion commands: position, speeds, speeds along angles and table directions, and the
// movement angle and speed kept beside them.
#include <cmath>
#include <cstdint>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_state.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

namespace script {
namespace {

using namespace ops;
using namespace evcmd;

// The integer argument: `literal`, or variable `slot` truncated when the slot is not 0.
int32_t AngleArg(VariableGetter* g, uint8_t* o, int32_t literal, int32_t slot) { return IntOr(g, o, slot, literal); }
// The real argument: the literal in hundredths, or variable `slot`, rounded to 32 bits.
float RealArg(VariableGetter* g, uint8_t* o, int32_t literal, int32_t slot) {
  return static_cast<float>(ValueOr(g, o, slot, literal));
}

// Sine and cosine of step a in a fixed unit (a already reduced to one turn).
double Sin256(int32_t a) { return SineTable256[a]; }
double Cos256(int32_t a) { return SineTable256[a + 64]; }
double Sin4096(int32_t a) { return SineTable4096[a]; }
double Cos4096(int32_t a) { return SineTable4096[a + 1024]; }

// cMAngle and cMSpeed from the speeds just written: the angle rounded to the nearest step of
// the current unit.
void MotionFromSpeeds(uint8_t* o) {
  const double x = RdF32(o, CR::cXadd), y = RdF32(o, CR::cYadd);
  WrI32(o, CR::cMAngle, RoundSteps(std::atan2(x, -y) / AngleStep, AngleSteps));
  WrF32(o, CR::cMSpeed, static_cast<float>(std::sqrt(x * x + y * y)));
}

// Adds p to the float at `field`, the product already rounded to 32 bits.
void AddRounded(uint8_t* o, int field, double p) { WrF32(o, field, RdF32(o, field) + static_cast<float>(p)); }

void MoveAdd(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  WrF32(o, CR::cXnpos, RdF32(o, CR::cXnpos) + RdF32(o, CR::cXadd));
  WrF32(o, CR::cYnpos, RdF32(o, CR::cYnpos) + RdF32(o, CR::cYadd));
  WrF32(o, CR::cZnpos, RdF32(o, CR::cZnpos) + RdF32(o, CR::cZadd));
}

void MoveAddPar(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t, int32_t, int32_t,
                int32_t) {
  MoveAdd(base, g, s, own, 0, 0, 0, 0);
  uint8_t* o = BlockAt(base, own);
  const int32_t parent = RdI32(o, CR::cParent);
  const int64_t p = static_cast<int64_t>(own) + parent;
  // A parent offset that leads outside the event array names no parent.
  if (parent == 0 || !InScene(p)) return;
  const uint8_t* pb = BlockAt(base, static_cast<int32_t>(p));
  WrF32(o, CR::cXnpos, RdF32(o, CR::cXnpos) + RdF32(pb, CR::cXadd));
  WrF32(o, CR::cYnpos, RdF32(o, CR::cYnpos) + RdF32(pb, CR::cYadd));
  WrF32(o, CR::cZnpos, RdF32(o, CR::cZnpos) + RdF32(pb, CR::cZadd));
}

// 48 and 207: speeds from an angle in a fixed unit.
template <bool Fine>
void SpeedAngle(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t a = AngleArg(g, o, a1, a2) & (Fine ? 4095 : 255);
  const float sp = RealArg(g, o, a3, a4);
  const double sn = Fine ? Sin4096(a) : Sin256(a), cs = Fine ? Cos4096(a) : Cos256(a);
  WrF32(o, CR::cMSpeed, sp);
  WrF32(o, CR::cXadd, static_cast<float>(sp * sn));
  WrF32(o, CR::cYadd, static_cast<float>(-(sp * cs)));
  WrI32(o, CR::cMAngle, Fine ? a >> (4 - AngleShift) : a << AngleShift);
}

// 49 and 208: speeds plus the vector of an angle in a fixed unit.
template <bool Fine>
void AccelAngle(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t a = AngleArg(g, o, a1, a2) & (Fine ? 4095 : 255);
  const float sp = RealArg(g, o, a3, a4);
  const double sn = Fine ? Sin4096(a) : Sin256(a), cs = Fine ? Cos4096(a) : Cos256(a);
  AddRounded(o, CR::cXadd.offset, sp * sn);
  AddRounded(o, CR::cYadd.offset, -(sp * cs));
  MotionFromSpeeds(o);
}

// 113: speeds times a damping factor plus the vector of an angle (256 steps).
void AccelAngleDamp(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                    int32_t a3, int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t a = AngleArg(g, o, a1, a2) & 255;
  const auto sp = static_cast<float>(Lit(a3));
  const double f = Get(g, o, a4);
  WrF32(o, CR::cXadd, static_cast<float>(sp * Sin256(a) + f * RdF32(o, CR::cXadd)));
  WrF32(o, CR::cYadd, static_cast<float>(f * RdF32(o, CR::cYadd) - sp * Cos256(a)));
  MotionFromSpeeds(o);
}

// The direction-vector table of n directions.
template <int N>
const int32_t (&Vectors())[N][2] {
  if constexpr (N == 128) return DirectionVectors128;
  else if constexpr (N == 64) return DirectionVectors64;
  else if constexpr (N == 32) return DirectionVectors32;
  else return DirectionVectors16;
}

// 56, 59, 62, 65 (Add false) and 57, 60, 63, 66 (Add true).
template <int N, bool Add>
void SpeedDir(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t d = AngleArg(g, o, a1, a2) & (N - 1);
  const float sp = RealArg(g, o, a3, a4);
  const double vx = static_cast<double>(sp) * Vectors<N>()[d][0] * 0.0001;
  const double vy = static_cast<double>(sp) * Vectors<N>()[d][1] * 0.0001;
  if (Add) {
    AddRounded(o, CR::cXadd.offset, vx);
    AddRounded(o, CR::cYadd.offset, vy);
    MotionFromSpeeds(o);
    return;
  }
  WrF32(o, CR::cXadd, static_cast<float>(vx));
  WrF32(o, CR::cYadd, static_cast<float>(vy));
  WrF32(o, CR::cMSpeed, sp);
  WrI32(o, CR::cMAngle, d * (AngleSteps / N));
}

// 85: speeds from cMAngle and cMSpeed, then one step.
void MoveByMotion(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  const int32_t m = RdI32(o, CR::cMAngle) & AngleMask;
  WrI32(o, CR::cMAngle, m);
  const double sp = RdF32(o, CR::cMSpeed);
  const auto vx = static_cast<float>(sp * AngleSin(m));
  const auto vy = static_cast<float>(sp * AngleNegCos(m));
  WrF32(o, CR::cXadd, vx);
  WrF32(o, CR::cYadd, vy);
  WrF32(o, CR::cXnpos, RdF32(o, CR::cXnpos) + vx);
  WrF32(o, CR::cYnpos, RdF32(o, CR::cYnpos) + vy);
}

// 111: adds a polar vector to (cMAngle, cMSpeed); the angle is truncated, not rounded.
void AddMotionVec(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t a = AngleArg(g, o, a1, a2) & AngleMask;
  const double sp = RealArg(g, o, a3, a4);
  const int32_t m = RdI32(o, CR::cMAngle) & AngleMask;
  const double ms = RdF32(o, CR::cMSpeed);
  const double vx = sp * AngleSin(a) + ms * AngleSin(m);
  const double vy = sp * AngleNegCos(a) + ms * AngleNegCos(m);
  int32_t angle = TruncToInt32(std::atan2(vx, -vy) / AngleStep);
  if (angle == INT32_MIN) angle = 0;  // a speed that went NaN has no direction
  if (angle < 0) angle += AngleSteps;
  WrI32(o, CR::cMAngle, angle);
  WrF32(o, CR::cMSpeed, static_cast<float>(std::sqrt(vx * vx + vy * vy)));
}

// 90: one step along an angle in 256 steps, whatever the unit.
void MovePolar(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t a = AngleArg(g, o, a1, a2) & 255;
  const double d = RealArg(g, o, a3, a4);
  WrF32(o, CR::cXnpos, static_cast<float>(RdF32(o, CR::cXnpos) + d * Sin256(a)));
  WrF32(o, CR::cYnpos, static_cast<float>(RdF32(o, CR::cYnpos) - d * Cos256(a)));
}

// 106: places the next record at a polar offset from the own position and gives it the angle.
void PutNextAngle(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
                  int32_t a3, int32_t a4) {
  // The scratch record has no record after it.
  const int64_t next = static_cast<int64_t>(own) + 1;
  if (!InScene(next)) return;
  uint8_t* o = BlockAt(base, own);
  const int32_t a =
      Wrap(static_cast<int64_t>(TruncToInt32(Get(g, o, a1))) + TruncToInt32(Get(g, o, a2))) & AngleMask;
  const double d = RealArg(g, o, a3, a4);
  const auto n = static_cast<int32_t>(next);
  uint8_t* nb = BlockAt(base, n);
  WrF32(nb, CR::cXnpos, static_cast<float>(RdF32(o, CR::cXnpos) + d * AngleSin(a)));
  WrF32(nb, CR::cYnpos, static_cast<float>(RdF32(o, CR::cYnpos) + d * AngleNegCos(a)));
  CurrentEventScope scope(n);
  Set(s, nb, a1, static_cast<float>(a));
}

// 134 and 135: the variable first, the literal in hundredths second.
template <int FieldX, int FieldY>
void SetPair(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  WrF32(o, FieldX, static_cast<float>(ValueOr(g, o, a1, a3)));
  WrF32(o, FieldY, static_cast<float>(ValueOr(g, o, a2, a4)));
}

// 84: the mouse position in game-screen pixels.
void MoveToMouse(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  WrF32(o, CR::cXnpos, static_cast<float>(GameMouseX));
  WrF32(o, CR::cYnpos, static_cast<float>(GameMouseY));
}

// 258: the carried displacement of an event: mode 0 both axes, 1 x, 2 y.
void MoveCarried(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t) {
  uint8_t* o = BlockAt(base, own);
  const int32_t e = IntOr(g, o, a2, a1);
  if (!InScene(e) || a3 < 0 || a3 > 2) return;
  const uint8_t* eb = BlockAt(base, e);
  if (a3 != 2) WrF32(o, CR::cXnpos, RdF32(o, CR::cXnpos) + RdF32(eb, CR::cXlsadd));
  if (a3 != 1) WrF32(o, CR::cYnpos, RdF32(o, CR::cYnpos) + RdF32(eb, CR::cYlsadd));
}

}  // namespace

void RegisterMotionCommands(ScriptCommandHandler* t) {
  t[28] = MoveAdd;
  t[29] = MoveAddPar;
  t[48] = SpeedAngle<false>;
  t[207] = SpeedAngle<true>;
  t[49] = AccelAngle<false>;
  t[208] = AccelAngle<true>;
  t[113] = AccelAngleDamp;
  t[56] = SpeedDir<128, false>;
  t[57] = SpeedDir<128, true>;
  t[59] = SpeedDir<64, false>;
  t[60] = SpeedDir<64, true>;
  t[62] = SpeedDir<32, false>;
  t[63] = SpeedDir<32, true>;
  t[65] = SpeedDir<16, false>;
  t[66] = SpeedDir<16, true>;
  t[84] = MoveToMouse;
  t[85] = MoveByMotion;
  t[90] = MovePolar;
  t[106] = PutNextAngle;
  t[111] = AddMotionVec;
  t[134] = SetPair<CR::cXnpos.offset, CR::cYnpos.offset>;
  t[135] = SetPair<CR::cXadd.offset, CR::cYadd.offset>;
  t[258] = MoveCarried;
}

}  // namespace script
