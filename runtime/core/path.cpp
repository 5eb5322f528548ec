// Path interpreter. The moving event heads for the next point at its path
// speed; reaching a point runs that point's action. Every point index and
// event ID that comes from the path data is checked before it is used.

#include "runtime/core/path.h"

#include <cmath>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "runtime/core/animation.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/script/commands_state.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"

namespace {

namespace PD = formats::PathDataBlock;
namespace CR = formats::CharRecord;
namespace PS = formats::ParticleDataBlock;

constexpr int kPoints = PD::kPoints;
constexpr int kPointsOffset = PD::kPointsOffset;
constexpr int kPointSize = PD::kPointSize;
constexpr int kMaxArrivals = 10;

// PathDataBlock fields.
constexpr int kInitialSpeed = PD::InitialSpeed.offset;
constexpr int kAddSpeed = PD::AddSpeed.offset;
constexpr int kDecSpeed = PD::DecSpeed.offset;
constexpr int kLoopFlag = PD::Loop.offset;

// Motion state in the moving event's block.
constexpr int kParticleDerivedFlag = 4 * PS::kDerivedFlag;
constexpr int kParticleEmitX = 4 * PS::kEmitX;
constexpr int kParticleEmitY = 4 * PS::kEmitY;

using script::TruncToInt32;
// Low 16 bits of the truncated value (the int16 origin offsets).
int16_t TruncToInt16(double v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncToInt32(v)) & 0xFFFFu));
}

bool IsParticleKind(int32_t kind) { return kind == ev::kParticle || kind == ev::kParticleNoEmit; }
bool IsCharacterKind(int32_t kind) { return kind == ev::kCharacter || (kind >= ev::kLayer && kind <= ev::kLayerByY); }

struct Point {
  int16_t action, value, dx, dy;
};

Point PointAt(const uint8_t* path, int k) {
  const int off = kPointsOffset + kPointSize * k;
  return Point{ev::LoadI16(path, off), ev::LoadI16(path, off + 2), ev::LoadI16(path, off + 4), ev::LoadI16(path, off + 6)};
}
int16_t ActionAt(const uint8_t* path, int k) { return ev::LoadI16(path, kPointsOffset + kPointSize * k); }
bool ValidPoint(int32_t k) { return k >= 0 && k < kPoints; }

struct Vec {
  double x, y;
};

// Rotation and scale of one call, and the origin of the moving event.
struct Geometry {
  double c, s, sx, sy;
  // R(k): the point's offset turned and scaled.
  Vec Offset(const Point& p) const {
    return Vec{c * p.dx * sx - s * p.dy * sy, s * p.dx * sx + c * p.dy * sy};
  }
};

Vec Origin(const uint8_t* e) {
  return Vec{static_cast<double>(ev::LoadI32(e, CR::cInitX)) + ev::LoadI16(e, CR::PathOriginX),
             static_cast<double>(ev::LoadI32(e, CR::cInitY)) + ev::LoadI16(e, CR::PathOriginY)};
}

// T(k) as the float32 position the event is placed at.
void Target(const uint8_t* e, const Geometry& g, const Point& p, float& tx, float& ty) {
  const Vec o = Origin(e);
  const Vec r = g.Offset(p);
  tx = static_cast<float>(o.x + r.x);
  ty = static_cast<float>(o.y + r.y);
}

// An event that a KILL, SLEEP or ACTIVE value may name: 0 stands for the
// moving event, anything else must be an event of the scene.
bool ResolveTarget(int32_t value, int32_t self, int32_t& target) {
  target = value == 0 ? self : value;
  if (target == self) return ev::Valid(self);
  return target >= 0 && target < EventCount;
}

// One step of the Catmull-Rom run through the spline point p. Returns true
// when the point is passed at once and the call goes on with the next
// iteration, false when this call's movement is done.
bool SplineStep(int32_t id, int32_t pathId, const Geometry& g, int p) {
  uint8_t* e = ev::Block(id);
  const uint8_t* path = ev::Block(pathId);

  int i0 = p - 1, i2 = p + 1, i3 = p + 2;
  int mode = 0;
  auto runEnd = [&](int16_t a) { return a == kPathEnd || a == kPathWarp; };
  // First point of the run that holds p.
  auto runFirst = [&]() {
    int k = p;
    while (k >= 0 && ActionAt(path, k) != kPathWarp) --k;
    return k + 1;
  };
  if (p == 0 || ActionAt(path, p - 1) == kPathWarp) {
    int k = p;
    while (k < kPoints && !runEnd(ActionAt(path, k))) ++k;
    i0 = k - 1;
    mode = -1;
  }
  if (p + 1 == kPoints || runEnd(ActionAt(path, p + 1))) {
    const int first = runFirst();
    i2 = first;
    i3 = first + 1;
    mode = 1;
  } else if (p + 2 == kPoints || runEnd(ActionAt(path, p + 2))) {
    i3 = runFirst();
    mode = 2;
  }
  // A run of one point at the array's end would name point 120.
  if (i3 >= kPoints) i3 = kPoints - 1;

  const int16_t divisions = PointAt(path, p).value;
  if (divisions < 0) {
    ev::StoreF32(e, CR::cPtNSpd, 1.0f);
    return true;
  }
  const float t = ev::LoadF32(e, CR::cPtNSpd) + 1.0f / static_cast<float>(divisions + 1);
  ev::StoreF32(e, CR::cPtNSpd, t);

  auto offset = [&](int k) {
    const Vec r = g.Offset(PointAt(path, k));
    return std::pair<float, float>{static_cast<float>(r.x), static_cast<float>(r.y)};
  };
  auto [ax, ay] = offset(i0);
  auto [bx, by] = offset(p);
  auto [cx, cy] = offset(i2);
  auto [dx, dy] = offset(i3);

  if (ev::LoadI32(path, kLoopFlag) == 0) {
    if (mode == 2 && t >= 1.0f) {
      ev::StoreF32(e, CR::cPtNSpd, 0.0f);
      ev::StoreI16(e, CR::cPtNPoi, static_cast<int16_t>(i3));
      return false;
    }
    if (mode == -1) {
      ax = bx - (cx - bx);
      ay = by - (cy - by);
    } else if (mode == 1) {
      dx = bx + (cx - bx);
      dy = by + (cy - by);
    }
  }

  const float m1x = (cx - ax) * 0.5f, m1y = (cy - ay) * 0.5f;
  const float m2x = (dx - bx) * 0.5f, m2y = (dy - by) * 0.5f;
  const float t2 = t * t, t3 = t2 * t;
  const Vec o = Origin(e);
  const float px = (2 * bx - 2 * cx + m1x + m2x) * t3 + (3 * cx - 3 * bx - 2 * m1x - m2x) * t2 + m1x * t + bx +
                   static_cast<float>(o.x);
  const float py = (2 * by - 2 * cy + m1y + m2y) * t3 + (3 * cy - 3 * by - 2 * m1y - m2y) * t2 + m1y * t + by +
                   static_cast<float>(o.y);
  ev::StoreF32(e, CR::cXnpos, px);
  ev::StoreF32(e, CR::cYnpos, py);
  return false;
}

// Movement towards the next point when it is not reached in this call.
// Returns true when the call goes on with the next iteration.
bool MovingStep(int32_t id, int32_t pathId, const Geometry& g, int p, float vx, float vy, float spd) {
  uint8_t* e = ev::Block(id);
  const uint8_t* path = ev::Block(pathId);
  const Point pt = PointAt(path, p);
  switch (pt.action) {
    case kPathMove:
      if (spd <= 0.0f) ev::StoreF32(e, CR::cPtNSpd, ev::LoadF32(path, kInitialSpeed));
      break;
    case kPathAdd: {
      const double u = pt.value * 0.01;
      const float next = spd + ev::LoadF32(path, kAddSpeed);
      ev::StoreF32(e, CR::cPtNSpd, next > u ? static_cast<float>(u) : next);
      break;
    }
    case kPathDec: {
      const double u = pt.value * 0.01;
      const float next = spd - ev::LoadF32(path, kDecSpeed);
      ev::StoreF32(e, CR::cPtNSpd, next < u ? static_cast<float>(u) : next);
      break;
    }
    case kPathSpeed:
      ev::StoreF32(e, CR::cPtNSpd, static_cast<float>(pt.value * 0.01));
      break;
    case kPathSpline:
      return SplineStep(id, pathId, g, p);
    default:
      break;
  }
  const float d = std::sqrt(vx * vx + vy * vy);
  const float speed = ev::LoadF32(e, CR::cPtNSpd);
  const float qx = d != 0.0f ? vx / d : 0.0f;
  const float qy = d != 0.0f ? vy / d : 0.0f;
  ev::StoreF32(e, CR::cXnpos, ev::LoadF32(e, CR::cXnpos) + qx * speed);
  ev::StoreF32(e, CR::cYnpos, ev::LoadF32(e, CR::cYnpos) + qy * speed);
  return false;
}

// KILL and SLEEP: the new status, and what a character or emitter must redo.
void SetTargetStatus(int32_t target, int32_t status) {
  if (ev::Status(target) == status) return;
  ev::SetStatus(target, status);
  const int32_t kind = ev::Kind(target);
  if (IsCharacterKind(kind)) {
    if (status == ev::kDead) ev::SetI32(target, CR::cNowFlg, 2);
    ev::SetI32(target, CR::cScrCnt, 0);
  } else if (IsParticleKind(kind)) {
    ev::SetI32(target, kParticleDerivedFlag, 0);
  }
}

// Runs the action of the point the event has just reached. Returns false
// when the call ends here (the path has ended).
bool RunPointAction(int32_t id, int32_t pathId, const Geometry& g, int q) {
  uint8_t* e = ev::Block(id);
  const uint8_t* path = ev::Block(pathId);
  const Point pt = PointAt(path, q);
  const int32_t w = pt.value;
  switch (pt.action) {
    case kPathEnd:
      ev::StoreI16(e, CR::cPtNPoi, -1);
      return false;
    case kPathWait:
      ev::StoreI16(e, CR::cPtWait, pt.value);
      break;
    case kPathWarp:
      if (!ValidPoint(w)) break;
      ev::StoreI16(e, CR::cPtNPoi, static_cast<int16_t>(w));
      {
        float tx, ty;
        Target(e, g, PointAt(path, w), tx, ty);
        ev::StoreF32(e, CR::cXnpos, tx);
        ev::StoreF32(e, CR::cYnpos, ty);
      }
      if (ActionAt(path, w) == kPathSpline) ev::StoreF32(e, CR::cPtNSpd, 0.0f);
      break;
    case kPathRepeat: {
      if (!ValidPoint(w)) break;
      ev::StoreI16(e, CR::cPtNPoi, static_cast<int16_t>(w));
      const Vec r = g.Offset(PointAt(path, w));
      ev::StoreI16(e, CR::PathOriginX,
               TruncToInt16(static_cast<double>(ev::LoadF32(e, CR::cXnpos)) - ev::LoadI32(e, CR::cInitX) - r.x));
      ev::StoreI16(e, CR::PathOriginY,
               TruncToInt16(static_cast<double>(ev::LoadF32(e, CR::cYnpos)) - ev::LoadI32(e, CR::cInitY) - r.y));
      if (ActionAt(path, w) == kPathSpline) ev::StoreF32(e, CR::cPtNSpd, 0.0f);
      break;
    }
    case kPathStop:
    case kPathSpline:
      ev::StoreF32(e, CR::cPtNSpd, 0.0f);
      break;
    case kPathKill:
    case kPathSleep: {
      int32_t target;
      if (ResolveTarget(w, id, target)) SetTargetStatus(target, pt.action == kPathKill ? ev::kDead : ev::kSleep);
      break;
    }
    case kPathActive: {
      int32_t target;
      // The activate command for the one event the point names, with its reset flag.
      if (ResolveTarget(w, id, target)) ActivateEventRange(EventArray, VariableGetterTable, VariableSetterTable, id, w, 1, 0, 0);
      break;
    }
    case kPathParticle:
      if (w >= 0 && w < EventCount && IsParticleKind(ev::Kind(w))) {
        const float px = static_cast<float>(ev::LoadI32(e, CR::cCentX)) + ev::LoadF32(e, CR::cXnpos);
        const float py = static_cast<float>(ev::LoadI32(e, CR::cCentY)) + ev::LoadF32(e, CR::cYnpos);
        ev::SetI32(w, kParticleEmitX, TruncToInt32(px));
        ev::SetI32(w, kParticleEmitY, TruncToInt32(py));
        PathParticleStep(w);
      }
      break;
    case kPathScript:
      if (w >= 0 && w < EventCount && ev::Kind(w) == ev::kScript) {
        const int32_t saved = ev::LoadI32(e, CR::ScriptEvent);
        ev::StoreI32(e, CR::ScriptEvent, w);
        RunScript(id);
        // The script may have replaced the scene's events; put the field back
        // only where the event still exists.
        ev::SetI32(id, CR::ScriptEvent, saved);
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void MovePath(int32_t id, double angle, double scaleX, double scaleY) {
  uint8_t* e = ev::Block(id);
  if (!e) return;
  const int32_t pathId = ev::LoadI32(e, CR::cPthEvt);
  if (pathId <= 0 || pathId >= EventCount) return;
  if (ev::LoadI16(e, CR::cPtNPoi) < 0) return;

  const int16_t wait = ev::LoadI16(e, CR::cPtWait);
  ev::StoreI16(e, CR::cPtWait, static_cast<int16_t>(wait > 0 ? wait - 1 : 0));

  const Geometry g{std::cos(angle), std::sin(angle), scaleX, scaleY};
  for (int iteration = 0;; ++iteration) {
    // Scripts run by the actions may change anything, the event array included.
    e = ev::Block(id);
    if (!e || pathId >= EventCount) return;
    const uint8_t* path = ev::Block(pathId);
    if (iteration == kMaxArrivals) {
      ev::StoreI16(e, CR::cPtWait, 1);
      return;
    }
    if (ev::LoadI16(e, CR::cPtWait) != 0) return;

    const int p = ev::LoadI16(e, CR::cPtNPoi);
    if (!ValidPoint(p)) return;
    const int16_t act = ActionAt(path, p);
    if (act == kPathStop) return;

    int n = p < kPoints - 1 ? p + 1 : 0;
    if (ActionAt(path, n) == kPathEnd) {
      if (ev::LoadI32(path, kLoopFlag) != 0) {
        n = 0;
      } else {
        ev::StoreF32(e, CR::cPtNSpd, 0.0f);
        n = p;
      }
    }
    float tx, ty;
    Target(e, g, PointAt(path, n), tx, ty);
    const float vx = tx - ev::LoadF32(e, CR::cXnpos);
    const float vy = ty - ev::LoadF32(e, CR::cYnpos);
    const float spd = ev::LoadF32(e, CR::cPtNSpd);

    const bool passed = act == kPathSpline ? spd >= 1.0f : spd * spd >= vx * vx + vy * vy;
    if (!passed) {
      if (MovingStep(id, pathId, g, p, vx, vy, spd)) continue;
      return;
    }

    // Arrival: the speed carries over as the length of the last frame's movement.
    const float lx = ev::LoadF32(e, CR::cXlsadd), ly = ev::LoadF32(e, CR::cYlsadd);
    ev::StoreF32(e, CR::cPtNSpd, std::sqrt(lx * lx + ly * ly));
    if (act == kPathSpline) {
      ev::StoreI16(e, CR::cPtNPoi, static_cast<int16_t>(ActionAt(path, n) != kPathEnd ? n : 0));
    } else {
      if (ActionAt(path, n) == kPathSpline) ev::StoreF32(e, CR::cPtNSpd, 0.0f);
      ev::StoreI16(e, CR::cPtNPoi, static_cast<int16_t>(n));
      ev::StoreF32(e, CR::cXnpos, tx);
      ev::StoreF32(e, CR::cYnpos, ty);
    }
    if (!RunPointAction(id, pathId, g, ev::LoadI16(e, CR::cPtNPoi))) return;
  }
}
