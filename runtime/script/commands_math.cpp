// Math function and geometry commands: functions of one or two variables, the sine tables,
// distances, a signed distance from a line, a move along an angle and a turn with acceleration.
#include <cmath>
#include <numbers>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"

namespace script {
namespace {

using namespace ops;

// These commands form their real literal in 32-bit floats: a3 times the float nearest 0.01.
float LitF(int32_t a) { return static_cast<float>(a) * 0.01f; }

// Slot 0 means no variable was given, so the literal is used instead, counted in hundredths: slot
// 0 with literal 250 gives 2.5. With a non-zero slot the literal is ignored.
float ArgOrLitF(VariableGetter* g, uint8_t* b, int32_t slot, int32_t literal) {
  return slot != 0 ? Get(g, b, slot) : LitF(literal);
}

// Negative zero compares equal to 0 and so gives 0, not -1.
double SignOf(double x) {
  if (x == 0) return 0;
  if (x < 0) return -1;
  return 1;  // also for NaN
}

using UnaryFn = double (*)(double);

// The function is a template argument, so each instantiation is a plain function with the handler
// signature and fits straight into the command table. F works in double; the result is narrowed to
// float only when stored in a1.
template <UnaryFn F>
void Unary(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  double x = ArgOrLitF(g, b, a2, a3);
  Set(s, b, a1, static_cast<float>(F(x)));
}

// Wrappers with one double signature, because the std functions are overloaded while Unary needs a
// single function. Angles are in radians. Input outside a function's domain, such as Sqrt(-1) or
// Asin(2), yields NaN, which Unary stores like any other result.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Deg2Rad(double x) { return x * std::numbers::pi / 180.0; }
double Rad2Deg(double x) { return x * 180.0 / std::numbers::pi; }
double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }

// Takes its input from variable a2 only; there is no literal form as in Unary.
void Abs(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t, int32_t) {
  uint8_t* b = BlockAt(base, own);
  Set(s, b, a1, std::fabs(Get(g, b, a2)));
}

// a2 holds x and a3 holds y, the reverse of std::atan2's parameter order, hence the swap in the
// call. The result is in radians from -pi to pi: x = 0, y = 1 gives about 1.5708.
void Atan2(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  double x = Get(g, b, a2);
  double y = Get(g, b, a3);
  Set(s, b, a1, static_cast<float>(std::atan2(y, x)));
}

void Hypot(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
           int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  double x = Get(g, b, a2);
  double y = Get(g, b, a3);
  Set(s, b, a1, static_cast<float>(std::hypot(x, y)));
}

// The base is read from variable a2, while the exponent may be a literal in hundredths: a3 = 0
// with a4 = 50 means 0.5, a square root. A negative base with a fractional exponent gives NaN.
void Pow(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  double x = Get(g, b, a2);
  double e = ArgOrLitF(g, b, a3, a4);
  Set(s, b, a1, static_cast<float>(std::pow(x, e)));
}

void Max(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  float p = Get(g, b, a2);
  float q = Get(g, b, a3);
  // A comparison with NaN is false, so q is stored if either value is NaN. Min words its test as q
  // > p to get the same outcome; writing it as p < q ? q : p would change that.
  Set(s, b, a1, p > q ? p : q);
}

void Min(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
         int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  float p = Get(g, b, a2);
  float q = Get(g, b, a3);
  Set(s, b, a1, q > p ? p : q);
}

// Rounds A to a multiple of the integer step M: the next multiple above the truncated quotient
// (ceil_step) or the truncated quotient's multiple (floor_step). M = 0 gives 0.
template <bool Up>
void RoundStep(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
               int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t m = IntOr(g, b, a2, a3);
  int64_t r = 0;
  if (m != 0) {
    float x = Get(g, b, a1);
    // With M = 5, a value of 23 has quotient 4, so the result is 25 going up and 20 going down. An
    // exact 20 still goes up to 25. Truncation is toward zero, so -7 gives 0 going up and -5 going
    // down.
    int64_t q = TruncToInt32(x / static_cast<float>(m));
    // 64-bit arithmetic keeps q + 1 and the product from overflowing when the quotient is near the
    // 32-bit limit.
    r = static_cast<int64_t>(m) * (Up ? q + 1 : q);
  }
  // Without a target slot in a4 the rounded value replaces the input in a1.
  Set(s, b, a4 != 0 ? a4 : a1, static_cast<float>(r));
}

// Sine table lookups in their own fixed step counts, whatever the game's angle unit.
template <int32_t Steps, int32_t CosShift>
void SineLookup(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
                int32_t a2, int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  // The mask wraps any integer into one turn, negatives included (-1 becomes 255 of 256), and
  // needs Steps to be a power of two. The quarter-turn shift for cosine is added after it, so the
  // index can reach 319 or 5119 and the tables must extend that far.
  int32_t i = (IntOr(g, b, a2, a3) & (Steps - 1)) + CosShift;
  double v = Steps == 256 ? SineTable256[i] : SineTable4096[i];
  Set(s, b, a1, static_cast<float>(v));
}

// Centre of an event: its centre offset plus its current position, in 32-bit floats.
float CentreX(uint8_t* blk) { return static_cast<float>(RdI32(blk, CR::cCentX)) + RdF32(blk, CR::cXnpos); }
float CentreY(uint8_t* blk) { return static_cast<float>(RdI32(blk, CR::cCentY)) + RdF32(blk, CR::cYnpos); }

void GetDist(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
             int32_t a3, int32_t) {
  uint8_t* b = BlockAt(base, own);
  int32_t other = IntOr(g, b, a3, a2);  // 0 is event 0, not the own event
  // An invalid event number leaves a1 unchanged, and the check has to come before the number is
  // used to find a block.
  if (!EventOk(other)) return;
  uint8_t* o = BlockAt(base, other);
  float dx = CentreX(o) - CentreX(b);
  float dy = CentreY(o) - CentreY(b);
  // Squaring in double avoids the overflow that large float differences would cause.
  double dx2 = static_cast<double>(dx) * dx;
  double dy2 = static_cast<double>(dy) * dy;
  Set(s, b, a1, static_cast<float>(std::sqrt(dx2 + dy2)));
}

// Distance to the endless line through both points, not to the segment between them. For a line
// from (0, 0) to (0, 10), the point (3, 5) gives 3 and (-3, 5) gives -3; swapping the end points
// flips the sign.
void LineDist(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1,
              int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  // The end points occupy four consecutive slots, a4 to a4 + 3. If they don't all fit, a1 keeps
  // its old value.
  if (a4 != 0 && !ValidSlotBlock(a4, 3)) return;
  float px = Get(g, b, a2);
  float py = Get(g, b, a3);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (a4 != 0) {
    x1 = Get(g, b, a4);
    y1 = Get(g, b, a4 + 1);
    x2 = Get(g, b, a4 + 2);
    y2 = Get(g, b, a4 + 3);
  }
  float dx = x2 - x1;
  float dy = y2 - y1;
  float len = std::sqrt(dx * dx + dy * dy);
  // Every step in 32-bit floats; a line of length 0 gives NaN.
  float ux = dx / len;
  float uy = dy / len;
  float r = (px - x1) * uy - (py - y1) * ux;
  Set(s, b, a1, r);
}

// The angle is in 4096 steps whatever the game's unit: 0 up, 1024 right.
void MoveAngle(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
               int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t angle = IntOr(g, b, a2, a1) & 4095;
  double d = ValueOr(g, b, a4, a3);
  float mx = static_cast<float>(d * SineTable4096[angle]);
  // A quarter turn further on, the sine table gives the cosine. The index is not masked again, so
  // it runs up to 5119.
  float my = static_cast<float>(d * SineTable4096[angle + 1024]);
  WrF32(b, CR::cXnpos, RdF32(b, CR::cXnpos) + mx);
  // Subtracted because y grows downward: angle 0 with distance 10 lowers y by 10. The position
  // written here is the one GetDist measures from.
  WrF32(b, CR::cYnpos, RdF32(b, CR::cYnpos) - my);
}

void TurnAccel(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1,
               int32_t a2, int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  int32_t change = IntOr(g, b, a2, a1);
  float dv = a4 != 0 ? Get(g, b, a4) : static_cast<float>(Lit(a3));
  // Added as unsigned so that a sum past the 32-bit range wraps instead of being signed overflow.
  uint32_t angle = static_cast<uint32_t>(RdI32(b, CR::cMAngle)) + static_cast<uint32_t>(change);
  // Masking keeps the stored angle within 0 to AngleSteps - 1, also for negative turns, and relies
  // on AngleSteps being a power of two. With 256 steps, 250 + 10 would become 4.
  WrI32(b, CR::cMAngle, static_cast<int32_t>(angle & static_cast<uint32_t>(AngleSteps - 1)));
  // The speed is not limited here; a negative change can take it below zero.
  WrF32(b, CR::cMSpeed, RdF32(b, CR::cMSpeed) + dv);
}

}  // namespace

// The index is the command number scripts use, so moving an entry changes what existing scripts
// run. Only these entries are written, and the table must reach at least index 293.
void RegisterMathCommands(ScriptCommandHandler* t) {
  t[269] = Unary<Sin>;
  t[270] = Unary<Cos>;
  t[271] = Unary<Tan>;
  t[272] = Unary<Asin>;
  t[273] = Unary<Acos>;
  t[274] = Unary<Atan>;
  t[276] = Unary<Deg2Rad>;
  t[277] = Unary<Rad2Deg>;
  t[279] = Unary<Sqrt>;
  t[281] = Unary<Exp>;
  t[282] = Unary<Log>;
  t[283] = Unary<Log10>;
  t[284] = Unary<Ceil>;
  t[285] = Unary<Floor>;
  t[288] = Unary<SignOf>;
  t[141] = Abs;
  t[275] = Atan2;
  t[278] = Hypot;
  t[280] = Pow;
  t[286] = Max;
  t[287] = Min;
  t[292] = RoundStep<true>;
  t[293] = RoundStep<false>;
  // The second argument is the quarter turn for the step count: 0 makes the sine command, 64 of
  // 256 or 1024 of 4096 the cosine.
  t[194] = SineLookup<256, 0>;
  t[195] = SineLookup<256, 64>;
  t[204] = SineLookup<4096, 0>;
  t[205] = SineLookup<4096, 1024>;
  t[71] = GetDist;
  t[223] = LineDist;
  t[224] = MoveAngle;
  t[125] = TurnAccel;
}

}  // namespace script
