// Angle unit, sine and direction tables, the angle routines and the motion reset.
#pragma once

#include <cstdint>

#include "runtime/script/script_types.h"

// Steps per turn (256 or 4096) and the values derived from it.
extern int32_t AngleSteps;
extern int32_t AngleMask;
extern int32_t AngleHalfTurn;
extern double AngleStep;       // 2π / AngleSteps
extern float AngleStepF;       // the same rounded to 32 bits
extern int32_t AngleShift;     // 4 with 4096 steps, else 0

extern double SineTable256[320];
extern double SineTable4096[5120];

extern uint8_t DirectionTable128[255 * 255];
extern uint8_t DirectionTable64[255 * 255];
extern uint8_t DirectionTable32[255 * 255];
extern uint8_t DirectionTable16[255 * 255];
extern uint8_t DirectionTable8[255 * 255];

extern int32_t DirectionVectors128[128][2];
extern int32_t DirectionVectors64[64][2];
extern int32_t DirectionVectors32[32][2];
extern int32_t DirectionVectors16[16][2];

// Sets the unit; any value other than 4096 is taken as 256 (no table exists for others).
void SetAngleSteps(int32_t steps);
// Builds the sine, direction (kaDraw::BuildAngleTable) and direction-vector
// tables (idempotent).
void InitAngleTables();

double AngleSin(int32_t angle);
double AngleNegCos(int32_t angle);
int32_t AngleAtan2(double x, double y);
int32_t VectorToAngle(float x, float y, int32_t defaultAngle);
int32_t AimAtEvent(uint8_t* base, int32_t own, int32_t target);
void MoveAlongAngle(uint8_t* base, int32_t event, int32_t angle, int32_t amount);

// Command 17 `init_motion` and the first-frame reset of every action method.
void ResetEventMotion(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t index,
                      int32_t a1, int32_t a2, int32_t a3, int32_t a4);

namespace script {

// Rounds a quotient in steps to the nearest step (halves away from zero), wrapped into 0..n-1.
int32_t RoundSteps(double q, int32_t n);

// The range scan: first..last when last != 0, else first and its chain of source links.
// Indices outside 0..EventCount end the scan; a link chain ends after EventCount + 1 visits,
// so a hand-made cycle cannot loop forever. `visit` returns false to stop early.
template <class F>
void ScanRange(uint8_t* base, int32_t eventCount, int32_t first, int32_t last, F&& visit) {
  if (last != 0) {
    if (first < 0) first = 0;
    if (last > eventCount) last = eventCount;
    for (int32_t e = first; e <= last; ++e)
      if (!visit(e)) return;
    return;
  }
  int32_t e = first;
  for (int32_t n = 0; n <= eventCount; ++n) {
    if (e < 0 || e > eventCount) return;
    if (!visit(e)) return;
    int32_t link = RdI32(BlockAt(base, e), CR::CopyLink);
    if (link < 1) return;
    e = link;
  }
}

}  // namespace script
