#include "runtime/script/angles.h"

#include <cmath>
#include <numbers>

#include "runtime/platform/geometry.h"
#include "runtime/script/runtime_link.h"

using namespace script;

int32_t AngleSteps = 256;
int32_t AngleMask = 255;
int32_t AngleHalfTurn = 128;
double AngleStep = 2.0 * std::numbers::pi / 256.0;
float AngleStepF = static_cast<float>(2.0 * std::numbers::pi / 256.0);
int32_t AngleShift = 0;

double SineTable256[320];
double SineTable4096[5120];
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
  AngleMask = AngleSteps - 1;
  AngleHalfTurn = AngleSteps / 2;
  AngleStep = 2.0 * std::numbers::pi / AngleSteps;
  AngleStepF = static_cast<float>(AngleStep);
  AngleShift = AngleSteps == 4096 ? 4 : 0;
}

namespace {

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
    v[i][0] = static_cast<int32_t>(std::trunc(10000.0 * std::sin(a)));
    v[i][1] = static_cast<int32_t>(std::trunc(-10000.0 * std::cos(a)));
  }
}

}  // namespace

int32_t script::RoundSteps(double q, int32_t n) {
  // A position that went NaN or infinite gives direction 0, never an index outside the turn.
  if (!std::isfinite(q)) return 0;
  double r = q >= 0 ? q + 0.5 : q - 0.5;
  int32_t k = TruncToInt32(r);
  if (k < 0) k += n;
  return k;
}

void InitAngleTables() {
  FillSine(SineTable256, 320, 256);
  FillSine(SineTable4096, 5120, 4096);
  // The drawing layer's direction tables serve the script machine too.
  kaDraw::BuildAngleTable(DirectionTable128, 128);
  kaDraw::BuildAngleTable(DirectionTable64, 64);
  kaDraw::BuildAngleTable(DirectionTable32, 32);
  kaDraw::BuildAngleTable(DirectionTable16, 16);
  kaDraw::BuildAngleTable(DirectionTable8, 8);
  FillVectors(DirectionVectors128);
  FillVectors(DirectionVectors64);
  FillVectors(DirectionVectors32);
  FillVectors(DirectionVectors16);
}

double AngleSin(int32_t angle) {
  if (AngleSteps == 4096) return SineTable4096[angle & 4095];
  return SineTable256[angle & 255];
}

double AngleNegCos(int32_t angle) {
  if (AngleSteps == 4096) return -SineTable4096[(angle & 4095) + 1024];
  return -SineTable256[(angle & 255) + 64];
}

int32_t AngleAtan2(double x, double y) { return RoundSteps(std::atan2(x, -y) / AngleStep, AngleSteps); }

int32_t VectorToAngle(float x, float y, int32_t defaultAngle) {
  if (x == 0.0f && y == 0.0f) return defaultAngle;
  float q = static_cast<float>(std::atan2(double(x), -double(y)) / double(AngleStepF));
  return RoundSteps(q, AngleSteps);
}

int32_t AimAtEvent(uint8_t* base, int32_t own, int32_t target) {
  // An event outside the array is refused like a zero vector.
  if (own < 0 || own > EventCount || target < 0 || target > EventCount) return AngleHalfTurn;
  uint8_t* o = BlockAt(base, own);
  float ocx = static_cast<float>(RdF32(o, off::Xnpos) + static_cast<float>(RdI32(o, off::CentOffX)));
  float ocy = static_cast<float>(RdF32(o, off::Ynpos) + static_cast<float>(RdI32(o, off::CentOffY)));
  float dx, dy;
  if (target == own) {
    float bx = RdF32(o, off::Xpos) + static_cast<float>(RdI32(o, off::CentOffX));
    float by = RdF32(o, off::Ypos) + static_cast<float>(RdI32(o, off::CentOffY));
    dx = bx - ocx;
    dy = by - ocy;
  } else {
    uint8_t* t = BlockAt(base, target);
    float tcx = RdF32(t, off::Xnpos) + static_cast<float>(RdI32(t, off::CentOffX));
    float tcy = RdF32(t, off::Ynpos) + static_cast<float>(RdI32(t, off::CentOffY));
    dx = tcx - ocx;
    dy = tcy - ocy;
  }
  return AngleAtan2(dx, dy);
}

void MoveAlongAngle(uint8_t* base, int32_t event, int32_t angle, int32_t amount) {
  if (event < 0 || event > EventCount) return;
  uint8_t* b = BlockAt(base, event);
  float d = static_cast<float>(amount * 0.01);
  float mx = static_cast<float>(d * AngleSin(angle));
  float my = static_cast<float>(d * AngleNegCos(angle));
  WrF32(b, off::Xnpos, RdF32(b, off::Xnpos) + mx);
  WrF32(b, off::Ynpos, RdF32(b, off::Ynpos) + my);
}

void ResetEventMotion(uint8_t* base, VariableGetter*, VariableSetter*, int32_t index, int32_t, int32_t,
                      int32_t, int32_t) {
  if (index < 0 || index > EventCount) return;
  uint8_t* b = BlockAt(base, index);
  float x = static_cast<float>(RdI32(b, off::InitX));
  float y = static_cast<float>(RdI32(b, off::InitY));
  float z = static_cast<float>(RdI32(b, off::InitZ));
  WrF32(b, off::Xnpos, x); WrF32(b, off::Xpos, x);
  WrF32(b, off::Ynpos, y); WrF32(b, off::Ypos, y);
  WrF32(b, off::Znpos, z); WrF32(b, off::Zpos, z);
  WrF32(b, off::Xadd, 0); WrF32(b, off::Yadd, 0); WrF32(b, off::Zadd, 0);
  WrF32(b, off::Xlsadd, 0); WrF32(b, off::Ylsadd, 0);

  WrI16(b, off::PtNPoi, 0); WrI16(b, off::PtWait, 0);
  WrI16(b, off::PathStep1, 0); WrI16(b, off::PathStep2, 0);
  int32_t pth = RdI32(b, off::PthEvt);
  if (pth != 0 && pth > 0 && pth <= EventCount) {
    uint8_t* p = BlockAt(base, pth);
    float speed = RdI16(p, path::FirstAction) == path::ActionSpline ? 0.0f : RdF32(p, path::InitialSpeed);
    WrF32(b, off::PtNSpd, speed);
  }

  int16_t startPattern = RdI16(b, off::StartPattern);
  WrI16(b, off::NowAnm, startPattern);
  WrI32(b, off::ShownPattern, startPattern);
  int16_t f = RdI16(b, off::StartFrame);
  WrI16(b, off::NowFrm, f);
  WrI32(b, off::AnmCnt, RdI32(b, off::AnimSp));

  if (RdI32(b, off::AnimEvent) != 0) {
    int32_t c = RdI32(b, off::CellsPerRow), w = RdI32(b, off::CellW), h = RdI32(b, off::CellH);
    // A sheet with no cells per row has no cell layout: the frame stays in the first row.
    int32_t col = c != 0 ? f % c : f;
    int32_t row = c != 0 ? f / c : 0;
    int32_t x1 = static_cast<int32_t>(static_cast<uint32_t>(col) * static_cast<uint32_t>(w));
    int32_t y1 = static_cast<int32_t>(static_cast<uint32_t>(RdI32(b, off::PicY1)) +
                                      static_cast<uint32_t>(row) * static_cast<uint32_t>(h));
    WrI32(b, off::DrawX1, x1);
    WrI32(b, off::DrawY1, y1);
    WrI32(b, off::DrawX2, static_cast<int32_t>(static_cast<uint32_t>(x1) + static_cast<uint32_t>(w)));
    WrI32(b, off::DrawY2, static_cast<int32_t>(static_cast<uint32_t>(y1) + static_cast<uint32_t>(h)));
  } else {
    WrI32(b, off::DrawX1, RdI32(b, off::PicX1));
    WrI32(b, off::DrawY1, RdI32(b, off::PicY1));
    WrI32(b, off::DrawX2, RdI32(b, off::PicX2));
    WrI32(b, off::DrawY2, RdI32(b, off::PicY2));
  }

  WrI32(b, off::Field44, 1);
  WrI32(b, off::Field48, 0); WrI32(b, off::Field52, 0); WrI32(b, off::Field56, 0);
  WrI32(b, off::NowFlg, 0);
  WrI32(b, off::ScrCnt, 1);
}
