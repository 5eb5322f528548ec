/*
 * Converts between vectors and angles counted in steps per turn, and applies them to event blocks.
 * Angle 0 points towards negative y and a quarter turn towards positive x. SetAngleSteps picks the
 * unit and with it the sine table that AngleSin and AngleNegCos read; InitAngleTables must have
 * filled the tables before those are used. AimAtEvent and MoveAlongAngle work on the cXnpos/cYnpos
 * position, and ResetEventMotion puts an event back to its initial position, pattern and frame.
 */
#include "runtime/script/angles.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "runtime/platform/geometry.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

// These six values must agree with one another; the defaults equal what SetAngleSteps(256) sets.
int32_t AngleSteps = 256;
int32_t AngleMask = 255;
int32_t AngleHalfTurn = 128;
double AngleStep = 2.0 * std::numbers::pi / 256.0;
float AngleStepF = static_cast<float>(2.0 * std::numbers::pi / 256.0);
int32_t AngleShift = 0;

// A quarter turn longer than the circle (256 + 64, 4096 + 1024), so a cosine can be read as the
// sine a quarter further on without wrapping the index.
double SineTable256[320];
double SineTable4096[5120];
// One byte for each offset from -127 to 127 on both axes, row by row; the zero offset is at index
// 127 * 255 + 127 = 32512.
uint8_t DirectionTable128[255 * 255];
uint8_t DirectionTable64[255 * 255];
uint8_t DirectionTable32[255 * 255];
uint8_t DirectionTable16[255 * 255];
uint8_t DirectionTable8[255 * 255];
int32_t DirectionVectors128[128][2];
int32_t DirectionVectors64[64][2];
int32_t DirectionVectors32[32][2];
int32_t DirectionVectors16[16][2];

void SetAngleSteps(int32_t steps) {
  AngleSteps = steps == 4096 ? 4096 : 256;
  // Works as a wrapping mask only because both step counts are powers of two.
  AngleMask = AngleSteps - 1;
  AngleHalfTurn = AngleSteps / 2;
  AngleStep = 2.0 * std::numbers::pi / AngleSteps;
  AngleStepF = static_cast<float>(AngleStep);
  AngleShift = AngleSteps == 4096 ? 4 : 0;
}

namespace {

// Needs n divisible by 4 and count above n, because entry n is written too.
void FillSine(double* table, int count, int n) {
  for (int i = 0; i < count; ++i) table[i] = std::sin(2.0 * std::numbers::pi * i / n);
  // Quarter points exact, so axis-aligned motion carries no drift.
  table[n / 4] = 1.0;
  table[n / 2] = 0.0;
  table[3 * n / 4] = -1.0;
  table[n] = 0.0;
}

template <int N>
void FillVectors(int32_t (&v)[N][2]) {
  for (int i = 0; i < N; ++i) {
    double a = 2.0 * std::numbers::pi * i / N;
    // Components are scaled by 10000 and cut towards zero, which also removes the tiny residue at
    // quarter turns. Entry 2 of 16, an eighth of a turn, is (7071, -7071).
    v[i][0] = static_cast<int32_t>(std::trunc(10000.0 * std::sin(a)));
    v[i][1] = static_cast<int32_t>(std::trunc(-10000.0 * std::cos(a)));
  }
}

// The same entries kaDraw::BuildAngleTable gives each table, with one atan2 per cell shared by
// all five (and the left half of each row mirrored) instead of one per cell and table: start-up
// took 325,125 of them before.
void FillDirectionTables() {
  constexpr int32_t kSteps[5] = {128, 64, 32, 16, 8};
  uint8_t* const tables[5] = {DirectionTable128, DirectionTable64, DirectionTable32, DirectionTable16,
                              DirectionTable8};
  double step[5];
  // The angle of one step in radians: pi over half the step count.
  for (int t = 0; t < 5; ++t) step[t] = M_PI / (double(kSteps[t]) * 0.5);
  size_t i = 0;
  double row[128];
  // Rows run from 127 down to -127, so the top row's middle cell has direction 0.
  for (int32_t r = 127; r >= -127; --r) {
    // atan2 is odd in its first argument, so each row needs only its right half.
    for (int32_t c = 0; c <= 127; ++c) row[c] = std::atan2(double(c), double(r));
    for (int32_t c = -127; c <= 127; ++c, ++i) {
      const double angle = c < 0 ? -row[-c] : row[c];
      for (int t = 0; t < 5; ++t) {
        const double a = angle / step[t];
        // Rounds to the nearest step, then moves negative results up by one turn. In the 8-step
        // table the cell at c = -127, r = 0 gives -2, stored as 6.
        int64_t v = a >= 0 ? int64_t(a + 0.5) : int64_t(a - 0.5);
        if (v < 0) v += kSteps[t];
        tables[t][i] = uint8_t(v & 0xFF);
      }
    }
  }
}

}  // namespace

int32_t script::RoundSteps(double q, int32_t n) {
  // A position that went NaN or infinite gives direction 0, never an index outside the turn.
  if (!std::isfinite(q)) return 0;
  // Adding half a step away from zero before truncating rounds to nearest: with n = 256, -63.6
  // becomes -64.1, then -64, then 192. Only one turn is added, so the quotient must stay within a
  // turn; atan2 gives at most half a turn either way.
  double r = q >= 0 ? q + 0.5 : q - 0.5;
  int32_t k = TruncToInt32(r);
  if (k < 0) k += n;
  return k;
}

void InitAngleTables() {
  FillSine(SineTable256, 320, 256);
  FillSine(SineTable4096, 5120, 4096);
  // The drawing layer's direction tables serve the script machine too.
  FillDirectionTables();
  FillVectors(DirectionVectors128);
  FillVectors(DirectionVectors64);
  FillVectors(DirectionVectors32);
  FillVectors(DirectionVectors16);
}

// Masking wraps any angle, negative ones included: -64 & 255 is 192, whose sine is -1.
double AngleSin(int32_t angle) {
  if (AngleSteps == 4096) return SineTable4096[angle & 4095];
  return SineTable256[angle & 255];
}

// Uses cos(a) = sin(a + quarter turn). The highest indices are 319 and 5119, the last entries of
// the tables.
double AngleNegCos(int32_t angle) {
  if (AngleSteps == 4096) return -SineTable4096[(angle & 4095) + 1024];
  return -SineTable256[(angle & 255) + 64];
}

// Passing x first and -y second measures the angle from the negative y axis. A zero vector gives
// half a turn, since atan2 of 0 and -0.0 is pi.
int32_t AngleAtan2(double x, double y) { return RoundSteps(std::atan2(x, -y) / AngleStep, AngleSteps); }

// Unlike AngleAtan2, a zero vector returns the caller's default. The step and the quotient are
// also narrowed to 32 bits, which can tip a value near a half to the neighbouring step.
int32_t VectorToAngle(float x, float y, int32_t defaultAngle) {
  if (x == 0.0f && y == 0.0f) return defaultAngle;
  float q = static_cast<float>(std::atan2(double(x), -double(y)) / double(AngleStepF));
  return RoundSteps(q, AngleSteps);
}

int32_t AimAtEvent(uint8_t* base, int32_t own, int32_t target) {
  // An event outside the array is refused like a zero vector.
  if (own < 0 || own > EventCount || target < 0 || target > EventCount) return AngleHalfTurn;
  uint8_t* o = BlockAt(base, own);
  float ocx = static_cast<float>(RdF32(o, CR::cXnpos) + static_cast<float>(RdI32(o, CR::cCentX)));
  float ocy = static_cast<float>(RdF32(o, CR::cYnpos) + static_cast<float>(RdI32(o, CR::cCentY)));
  float dx, dy;
  // Aiming at itself would always be a zero vector, so the direction runs from cXnpos/cYnpos to
  // cXpos/cYpos instead. Where the two are equal, as after ResetEventMotion, the result is
  // AngleHalfTurn.
  if (target == own) {
    float bx = RdF32(o, CR::cXpos) + static_cast<float>(RdI32(o, CR::cCentX));
    float by = RdF32(o, CR::cYpos) + static_cast<float>(RdI32(o, CR::cCentY));
    dx = bx - ocx;
    dy = by - ocy;
  } else {
    uint8_t* t = BlockAt(base, target);
    float tcx = RdF32(t, CR::cXnpos) + static_cast<float>(RdI32(t, CR::cCentX));
    float tcy = RdF32(t, CR::cYnpos) + static_cast<float>(RdI32(t, CR::cCentY));
    dx = tcx - ocx;
    dy = tcy - ocy;
  }
  return AngleAtan2(dx, dy);
}

void MoveAlongAngle(uint8_t* base, int32_t event, int32_t angle, int32_t amount) {
  if (event < 0 || event > EventCount) return;
  uint8_t* b = BlockAt(base, event);
  // The amount is in hundredths: 250 at a quarter turn adds 2.5 to cXnpos and leaves cYnpos as it
  // was. A negative amount moves backwards.
  float d = static_cast<float>(amount * 0.01);
  float mx = static_cast<float>(d * AngleSin(angle));
  float my = static_cast<float>(d * AngleNegCos(angle));
  WrF32(b, CR::cXnpos, RdF32(b, CR::cXnpos) + mx);
  WrF32(b, CR::cYnpos, RdF32(b, CR::cYnpos) + my);
}

// Only base and index are used; an index outside 0..EventCount changes nothing.
void ResetEventMotion(uint8_t* base, VariableGetter*, VariableSetter*, int32_t index, int32_t, int32_t,
                      int32_t, int32_t) {
  if (index < 0 || index > EventCount) return;
  uint8_t* b = BlockAt(base, index);
  float x = static_cast<float>(RdI32(b, CR::cInitX));
  float y = static_cast<float>(RdI32(b, CR::cInitY));
  float z = static_cast<float>(RdI32(b, CR::cInitZ));
  // Both positions get the same value, so no displacement remains between them.
  WrF32(b, CR::cXnpos, x); WrF32(b, CR::cXpos, x);
  WrF32(b, CR::cYnpos, y); WrF32(b, CR::cYpos, y);
  WrF32(b, CR::cZnpos, z); WrF32(b, CR::cZpos, z);
  WrF32(b, CR::cXadd, 0); WrF32(b, CR::cYadd, 0); WrF32(b, CR::cZadd, 0);
  WrF32(b, CR::cXlsadd, 0); WrF32(b, CR::cYlsadd, 0);

  WrI16(b, CR::cPtNPoi, 0); WrI16(b, CR::cPtWait, 0);
  WrI16(b, CR::PathOriginX, 0); WrI16(b, CR::PathOriginY, 0);
  int32_t pth = RdI32(b, CR::cPthEvt);
  // Without a valid path event cPtNSpd keeps its old value. A path that opens with a spline action
  // starts at speed 0, not at its InitialSpeed.
  if (pth != 0 && pth > 0 && pth <= EventCount) {
    uint8_t* p = BlockAt(base, pth);
    float speed = RdI16(p, path::FirstAction) == path::ActionSpline ? 0.0f : RdF32(p, path::InitialSpeed);
    WrF32(b, CR::cPtNSpd, speed);
  }

  int16_t startPattern = RdI16(b, CR::StartPattern);
  WrI16(b, CR::cNowAnm, startPattern);
  WrI32(b, CR::ShownPattern, startPattern);
  int16_t f = RdI16(b, CR::StartFrame);
  WrI16(b, CR::cNowFrm, f);
  WrI32(b, CR::cAnmCnt, RdI32(b, CR::cAnimSp));

  if (RdI32(b, CR::AnimEvent) != 0) {
    int32_t c = RdI32(b, CR::CellsPerRow), w = RdI32(b, CR::CellWidth), h = RdI32(b, CR::CellHeight);
    // A sheet with no cells per row has no cell layout: the frame stays in the first row.
    int32_t col = c != 0 ? f % c : f;
    int32_t row = c != 0 ? f / c : 0;
    // Multiplied and added as unsigned, so overflow wraps instead of being undefined. Frame 6 with
    // 4 cells per row, 32 by 48 cells and cAnimY 100 is column 2, row 1: the rectangle runs from
    // (64, 148) to (96, 196).
    int32_t x1 = static_cast<int32_t>(static_cast<uint32_t>(col) * static_cast<uint32_t>(w));
    int32_t y1 = static_cast<int32_t>(static_cast<uint32_t>(RdI32(b, CR::cAnimY)) +
                                      static_cast<uint32_t>(row) * static_cast<uint32_t>(h));
    WrI32(b, CR::dDrawX1, x1);
    WrI32(b, CR::dDrawY1, y1);
    WrI32(b, CR::dDrawX2, static_cast<int32_t>(static_cast<uint32_t>(x1) + static_cast<uint32_t>(w)));
    WrI32(b, CR::dDrawY2, static_cast<int32_t>(static_cast<uint32_t>(y1) + static_cast<uint32_t>(h)));
  } else {
    // With no animation event the picture's own edges are used, but the top still comes from
    // cAnimY.
    WrI32(b, CR::dDrawX1, RdI32(b, CR::PicLeft));
    WrI32(b, CR::dDrawY1, RdI32(b, CR::cAnimY));
    WrI32(b, CR::dDrawX2, RdI32(b, CR::PicRight));
    WrI32(b, CR::dDrawY2, RdI32(b, CR::PicBottom));
  }

  // Fixed values, the same after every reset whatever the event held before.
  WrI32(b, CR::PrevAngle, 1);
  WrF32(b, CR::PrevZoom, 0.0f); WrF32(b, CR::PrevWidth, 0.0f); WrF32(b, CR::PrevHeight, 0.0f);
  WrI32(b, CR::cNowFlg, 0);
  WrI32(b, CR::cScrCnt, 1);
}
