// Event collision commands: hit tests of the own character against active characters of a
// range with boxes or circles (plain, in a depth window, or scaled by the drawing zoom), solid
// blocks that push the own event or the targets out, circles that bounce the movement angle,
// a two-body bounce, and group tests for the own event with its children. Answers: the number
// of hits in cRetVal, the last target in cHitEvt; each target gets the own index in its cHitEvt
// and, where a command gives one, a side or a direction in its cHitDir.
#include <cmath>
#include <cstdint>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_input.h"
#include "runtime/state/runtime_globals.h"

namespace script {
namespace {

using namespace ops;

// Zoom at which the drawn size comes from dSXsize and dSYsize instead.
constexpr float kZoomBySize = 9999.0f;
// Start of the group box: empty until a member widens it.
constexpr float kGroupBoxStart = 16777296.0f;

struct Box {
  float left, top, right, bottom;
};

float F(const uint8_t* b, int off) { return RdF32(b, off); }
float I(const uint8_t* b, int off) { return static_cast<float>(RdI32(b, off)); }

// The hit rectangle placed at (x, y); each bound rounded to 32 bits.
Box BoxAt(const uint8_t* b, float x, float y) {
  return {x + I(b, CR::cHitX1.offset), y + I(b, CR::cHitY1.offset), x + I(b, CR::cHitX2.offset), y + I(b, CR::cHitY2.offset)};
}
Box HitBox(const uint8_t* b) { return BoxAt(b, F(b, CR::cXnpos.offset), F(b, CR::cYnpos.offset)); }
Box BaseBox(const uint8_t* b) { return BoxAt(b, F(b, CR::cXpos.offset), F(b, CR::cYpos.offset)); }

// The hit rectangle scaled about the middle of the drawn picture.
Box ZoomedBox(const uint8_t* b) {
  const float hw = static_cast<float>(RdI32(b, CR::dDrawX2) - static_cast<int64_t>(RdI32(b, CR::dDrawX1))) * 0.5f;
  const float hh = static_cast<float>(RdI32(b, CR::dDrawY2) - static_cast<int64_t>(RdI32(b, CR::dDrawY1))) * 0.5f;
  const float zoom = F(b, CR::dZoom.offset);
  float sx, sy;
  if (zoom < kZoomBySize) {
    sx = sy = zoom * 0.01f;
  } else {
    // A sheet without a cell size gives no scale: the box is taken unscaled.
    const int32_t cw = RdI32(b, CR::CellWidth), ch = RdI32(b, CR::CellHeight);
    sx = cw != 0 ? F(b, CR::dSXsize.offset) / static_cast<float>(cw) : 1.0f;
    sy = ch != 0 ? F(b, CR::dSYsize.offset) / static_cast<float>(ch) : 1.0f;
  }
  const float x1 = I(b, CR::cHitX1.offset), y1 = I(b, CR::cHitY1.offset);
  Box r;
  r.left = hw + F(b, CR::cXnpos.offset) - sx * (hw - x1);
  r.right = r.left + sx * (I(b, CR::cHitX2.offset) - x1);
  r.top = hh + F(b, CR::cYnpos.offset) - sy * (hh - y1);
  r.bottom = r.top + sy * (I(b, CR::cHitY2.offset) - y1);
  return r;
}

bool Overlap(const Box& o, const Box& t, float m) {
  return o.left <= t.right + m && o.top <= t.bottom + m && o.right >= t.left - m && o.bottom >= t.top - m;
}
bool OverlapMargin(const Box& o, const Box& t) { return Overlap(o, t, HitCorrection); }

// Where the own base box lies against the target's: 1 below, 2 left, 4 above, 8 right.
int32_t SideBits(const uint8_t* own, const uint8_t* target) {
  const Box o = BaseBox(own), t = BaseBox(target);
  return (o.top > t.bottom ? 1 : 0) | (o.right < t.left ? 2 : 0) | (o.bottom < t.top ? 4 : 0) |
         (o.left > t.right ? 8 : 0);
}

struct Circle {
  float x, y;
  int32_t r;
};
Circle CircleOf(const uint8_t* b) {
  return {F(b, CR::cXnpos.offset) + I(b, CR::cCentX.offset), F(b, CR::cYnpos.offset) + I(b, CR::cCentY.offset), RdI32(b, CR::cHitRan)};
}
float Dist2(const Circle& a, const Circle& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}
int64_t Square(int64_t v) { return v * v; }
bool CirclesHit(const uint8_t* own, const uint8_t* target) {
  const Circle o = CircleOf(own), t = CircleOf(target);
  return static_cast<double>(Square(int64_t(o.r) + t.r)) > static_cast<double>(Dist2(o, t));
}

// The drawn circle: centre scaled about the middle of the picture, radius by the zoom.
struct ZoomCircle {
  float x, y, r;
};
ZoomCircle ZoomedCircle(const uint8_t* b) {
  const float hw = static_cast<float>(RdI32(b, CR::dDrawX2) - static_cast<int64_t>(RdI32(b, CR::dDrawX1))) * 0.5f;
  const float hh = static_cast<float>(RdI32(b, CR::dDrawY2) - static_cast<int64_t>(RdI32(b, CR::dDrawY1))) * 0.5f;
  const float zoom = F(b, CR::dZoom.offset);
  return {hw + F(b, CR::cXnpos.offset) - zoom * (hw - I(b, CR::cCentX.offset)) * 0.01f,
          hh + F(b, CR::cYnpos.offset) - zoom * (hh - I(b, CR::cCentY.offset)) * 0.01f, I(b, CR::cHitRan.offset) * zoom * 0.01f};
}

// A target of the collision commands: an active character.
bool Target(uint8_t* base, int32_t e) { return StatusOf(base, e) == kStatusActive && KindOf(base, e) == kKindChar; }

int32_t EventLimit() { return EventArray != nullptr ? EventCount : -1; }

// Visits the active characters of the range other than the own event.
template <class Fn>
void ForTargets(uint8_t* base, int32_t own, int32_t first, int32_t last, Fn&& visit) {
  ScanRange(base, EventLimit(), first, last, [&](int32_t e) {
    if (e != own && Target(base, e)) visit(e);
    return true;
  });
}

void Start(uint8_t* o) {
  WrI32(o, CR::cHitEvt, 0);
  Answer(o, 0);
}

// One hit: the target learns who hit it, the own event counts it.
void Hit(uint8_t* base, int32_t own, int32_t t) {
  WrI32(BlockAt(base, t), CR::cHitEvt, own);
  uint8_t* o = BlockAt(base, own);
  Answer(o, RdI32(o, CR::cRetVal) + 1);
  WrI32(o, CR::cHitEvt, t);
}
void HitWithDir(uint8_t* base, int32_t own, int32_t t, int32_t dir) {
  WrI32(BlockAt(base, t), CR::cHitDir, dir);
  Hit(base, own, t);
}

float DepthOf(int32_t literal) { return static_cast<float>(Lit(literal)); }
bool InDepth(const uint8_t* own, const uint8_t* t, float depth) {
  const float oz = F(own, CR::cZnpos.offset), tz = F(t, CR::cZnpos.offset);
  return oz - depth <= tz && tz <= oz + depth;
}

// 19: boxes with margin; range a1 (or var a3) to a2 (or var a4).
void HitChkRect(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t first = IntOr(g, o, a3, a1), last = IntOr(g, o, a4, a2);
  const Box ob = HitBox(o);
  Start(o);
  ForTargets(base, own, first, last, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    if (OverlapMargin(ob, HitBox(tb))) HitWithDir(base, own, t, SideBits(o, tb));
  });
}

// 105: the depth window a3 x 0.01 first, then boxes without margin.
void HitChkRectZ(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t) {
  uint8_t* o = BlockAt(base, own);
  const float depth = DepthOf(a3);
  const Box ob = HitBox(o);
  Start(o);
  ForTargets(base, own, a1, a2, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    if (InDepth(o, tb, depth) && Overlap(ob, HitBox(tb), 0.0f)) HitWithDir(base, own, t, SideBits(o, tb));
  });
}

// 210 and 212 (with the depth window a3 x 0.01): zoomed boxes without margin.
template <bool Depth>
void HitChkZoom(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t) {
  uint8_t* o = BlockAt(base, own);
  const float depth = DepthOf(a3);
  const Box ob = ZoomedBox(o);
  Start(o);
  ForTargets(base, own, a1, a2, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    if (Depth && !InDepth(o, tb, depth)) return;
    if (Overlap(ob, ZoomedBox(tb), 0.0f)) Hit(base, own, t);
  });
}

// 175: the own box against a literal rectangle, edges included, compared in whole pixels (the
// box's bounds truncated); only cRetVal answers.
void HitChkArea(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const Box b = HitBox(o);
  const bool in = a1 <= TruncToInt32(b.right) && a2 <= TruncToInt32(b.bottom) && a3 >= TruncToInt32(b.left) &&
                  a4 >= TruncToInt32(b.top);
  Answer(o, in ? 1 : 0);
}

// 53: circles; the target learns the direction from the own event to it.
void HitChkCir(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t first = IntOr(g, o, a3, a1), last = IntOr(g, o, a4, a2);
  Start(o);
  ForTargets(base, own, first, last, [&](int32_t t) {
    if (CirclesHit(o, BlockAt(base, t))) HitWithDir(base, own, t, AimAtEvent(base, own, t));
  });
}

// 211: zoomed circles; the direction still between the unzoomed centres.
void HitChkZoomCir(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                   int32_t) {
  uint8_t* o = BlockAt(base, own);
  const ZoomCircle oc = ZoomedCircle(o);
  Start(o);
  ForTargets(base, own, a1, a2, [&](int32_t t) {
    const ZoomCircle tc = ZoomedCircle(BlockAt(base, t));
    const float dx = tc.x - oc.x, dy = tc.y - oc.y;
    const float r = oc.r + tc.r;
    if (dx * dx + dy * dy < r * r) HitWithDir(base, own, t, AimAtEvent(base, own, t));
  });
}

// ---- Solid blocks (91, 93) ----

// The targets overlapping the own box, chained through their cHitEvt from the last found back
// to the first; returns the last one and the count.
struct Chain {
  int32_t last = 0;
  int32_t count = 0;
};
Chain CollectChain(uint8_t* base, int32_t own, int32_t first, int32_t last) {
  const Box ob = HitBox(BlockAt(base, own));
  Chain c;
  ForTargets(base, own, first, last, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    if (!OverlapMargin(ob, HitBox(tb))) return;
    WrI32(tb, CR::cHitEvt, c.count == 0 ? 0 : c.last);
    c.last = t;
    ++c.count;
  });
  return c;
}

// Walks the chain from the last target found to the first. The walk counts its steps rather
// than stopping at a link of 0, so event 0 can be a target like any other; a link that leads
// off the targets (a hand-made cycle of source links visits events twice) ends it.
template <class Fn>
void WalkChain(uint8_t* base, int32_t own, const Chain& c, Fn&& visit) {
  int32_t t = c.last;
  for (int32_t n = 0; n < c.count; ++n) {
    if (t == own || t < 0 || t > EventLimit() || !Target(base, t)) return;
    uint8_t* tb = BlockAt(base, t);
    const int32_t next = RdI32(tb, CR::cHitEvt);
    WrI32(tb, CR::cHitEvt, 0);
    visit(t);
    t = next;
  }
}

// One side of a resolved single hit: 1 below, 4 above, 2 left, 8 right, 0 unresolved.
int32_t ResolvedSide(int32_t masked) {
  switch (masked) {
    case 1: case 3: case 9: return 1;
    case 4: case 6: case 12: return 4;
    case 2: return 2;
    case 8: return 8;
    default: return 0;
  }
}

// The own event moved out of the target to `side`, that speed component stopped.
void PushOwnOut(uint8_t* o, const uint8_t* t, int32_t side) {
  switch (side) {
    case 1:
      WrF32(o, CR::cYnpos, F(t, CR::cYnpos.offset) + I(t, CR::cHitY2.offset) - I(o, CR::cHitY1.offset) + 1);
      WrF32(o, CR::cYadd, 0);
      break;
    case 4:
      WrF32(o, CR::cYnpos, F(t, CR::cYnpos.offset) + I(t, CR::cHitY1.offset) - I(o, CR::cHitY2.offset) - 1);
      WrF32(o, CR::cYadd, 0);
      break;
    case 2:
      WrF32(o, CR::cXnpos, F(t, CR::cXnpos.offset) + I(t, CR::cHitX1.offset) - I(o, CR::cHitX2.offset) - 1);
      WrF32(o, CR::cXadd, 0);
      break;
    case 8:
      WrF32(o, CR::cXnpos, F(t, CR::cXnpos.offset) + I(t, CR::cHitX2.offset) - I(o, CR::cHitX1.offset) + 1);
      WrF32(o, CR::cXadd, 0);
      break;
  }
}

// The target moved out of the own event, away from `side` (the own event's side of it).
void PushTargetOut(const uint8_t* o, uint8_t* t, int32_t side) {
  switch (side) {
    case 1: WrF32(t, CR::cYnpos, F(o, CR::cYnpos.offset) + I(o, CR::cHitY1.offset) - I(t, CR::cHitY2.offset) - 1); break;
    case 4: WrF32(t, CR::cYnpos, F(o, CR::cYnpos.offset) + I(o, CR::cHitY2.offset) - I(t, CR::cHitY1.offset) + 1); break;
    case 2: WrF32(t, CR::cXnpos, F(o, CR::cXnpos.offset) + I(o, CR::cHitX2.offset) - I(t, CR::cHitX1.offset) + 1); break;
    case 8: WrF32(t, CR::cXnpos, F(o, CR::cXnpos.offset) + I(o, CR::cHitX1.offset) - I(t, CR::cHitX2.offset) - 1); break;
  }
}

// With several hits the own event moves only while it still overlaps that side, so the
// corrections add up to the largest overlap. True when it moved.
bool PushOwnIfOverlapping(uint8_t* o, const uint8_t* t, int32_t side) {
  const bool vertical = side == 1 || side == 4;
  float c = 0;
  switch (side) {
    case 1: c = (F(t, CR::cYnpos.offset) + I(t, CR::cHitY2.offset)) - (I(o, CR::cHitY1.offset) + F(o, CR::cYnpos.offset)) + 1; break;
    case 4: c = (F(t, CR::cYnpos.offset) + I(t, CR::cHitY1.offset)) - (I(o, CR::cHitY2.offset) + F(o, CR::cYnpos.offset)) - 1; break;
    case 2: c = (F(t, CR::cXnpos.offset) + I(t, CR::cHitX1.offset)) - (I(o, CR::cHitX2.offset) + F(o, CR::cXnpos.offset)) - 1; break;
    case 8: c = (F(t, CR::cXnpos.offset) + I(t, CR::cHitX2.offset)) - (I(o, CR::cHitX1.offset) + F(o, CR::cXnpos.offset)) + 1; break;
    default: return false;
  }
  const bool push = (side == 1 || side == 8) ? c > 0 : c < 0;
  if (!push) return false;
  const int pos = vertical ? CR::cYnpos.offset : CR::cXnpos.offset;
  WrF32(o, pos, F(o, pos) + c);
  WrF32(o, vertical ? CR::cYadd.offset : CR::cXadd.offset, 0);
  return true;
}

// 91 (the own event is pushed out of solid targets) and 93 (the own event pushes them).
// Range a1 to a2; a3 receives the side bits, a4 masks the sides that are resolved.
template <bool PushTargets>
void HitBlock(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Start(o);
  const Chain chain = CollectChain(base, own, a1, a2);
  if (chain.count == 0) {
    Set(s, o, a3, 0.0f);
    return;
  }
  if (chain.count == 1) {
    const int32_t t = chain.last;
    uint8_t* tb = BlockAt(base, t);
    const int32_t bits = SideBits(o, tb);
    WrI32(tb, CR::cHitEvt, 0);
    const int32_t side = ResolvedSide(bits & a4);
    if (side != 0) {
      if (PushTargets) PushTargetOut(o, tb, side);
      else PushOwnOut(o, tb, side);
      HitWithDir(base, own, t, bits & a4);
    }
    Set(s, o, a3, static_cast<float>(bits));
    return;
  }
  // Several hits: only single sides are handled.
  int32_t total = 0, count = 0;
  WalkChain(base, own, chain, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    const int32_t bits = SideBits(o, tb);
    total |= bits;
    const int32_t side = bits & a4;
    if (side != 1 && side != 2 && side != 4 && side != 8) return;
    if (PushTargets) {
      PushTargetOut(o, tb, side);
      WrI32(o, CR::cHitEvt, t);
    } else if (PushOwnIfOverlapping(o, tb, side)) {
      WrI32(o, CR::cHitEvt, t);
    }
    WrI32(tb, CR::cHitEvt, own);
    WrI32(tb, CR::cHitDir, side);
    ++count;
  });
  Answer(o, count);
  Set(s, o, a3, static_cast<float>(total));
}

// ---- Circles that bounce (75, 117, 259) ----

// Angle sums wrap as the stored words always have, without overflow.
int32_t Masked(int64_t a) { return static_cast<int32_t>(static_cast<uint64_t>(a) & static_cast<uint32_t>(AngleMask)); }

// The movement angle mirrored at the tangent of the contact, the speed scaled by f.
void Reflect(uint8_t* o, int32_t away, int32_t toward, float f) {
  WrI32(o, CR::cMAngle, Masked(int64_t(away) + toward - RdI32(o, CR::cMAngle)));
  WrF32(o, CR::cMSpeed, F(o, CR::cMSpeed.offset) * f);
}

// 75 (the own circle kept outside each target's) and 117 (kept inside each target's; the own
// event is a target of its own, which never hits). Range a1 to a2, factor a3 x 0.01 or var a4.
template <bool Inside>
void HitReflect(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Start(o);
  const float f = static_cast<float>(ValueOr(g, o, a4, a3));
  ScanRange(base, EventLimit(), a1, a2, [&](int32_t t) {
    if (!Target(base, t) || (!Inside && t == own)) return true;
    uint8_t* tb = BlockAt(base, t);
    // Later targets meet the position the earlier ones left.
    const Circle oc = CircleOf(o), tc = CircleOf(tb);
    const float d2 = Dist2(oc, tc);
    const bool hit = Inside ? static_cast<double>(d2) > static_cast<double>(Square(int64_t(tc.r) - oc.r))
                            : static_cast<double>(Square(int64_t(oc.r) + tc.r)) > static_cast<double>(d2);
    if (!hit) return true;
    const float d100 = std::sqrt(d2) * 100.0f;
    const int32_t h = AimAtEvent(base, own, t);
    const int32_t away = Masked(int64_t(h) + AngleHalfTurn);
    if (!Inside) {
      const int64_t r = int64_t(oc.r) + tc.r;
      HitWithDir(base, own, t, h);
      MoveAlongAngle(base, own, away, TruncToInt32(static_cast<float>(r) * 100.0f - d100));
      Reflect(o, away, h, f);
    } else {
      HitWithDir(base, own, t, away);
      const float own100 = static_cast<float>(oc.r) * 100.0f, t100 = static_cast<float>(tc.r) * 100.0f;
      MoveAlongAngle(base, own, h, TruncToInt32(own100 - (t100 - d100)));
      Reflect(o, away, h, f);
    }
    return true;
  });
}

struct Vec {
  float x, y;
};

// Two bodies meeting along the line of their centres: masses m1, m2, restitution c x d, step e.
// Without a line (same centre) or without mass (masses adding up to 0) no impulse passes
// between them and each goes on with its own velocity.
void BounceEvents(Vec p1, Vec v1, Vec p2, Vec v2, float m1, float m2, float c, float d, float e, Vec* p1out,
                  Vec* v1out, Vec* p2out, Vec* v2out) {
  const float dx = p2.x - p1.x, dy = p2.y - p1.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float mass = m1 + m2;
  float j = 0;
  Vec n{0, 0};
  if (len > 0 && mass != 0) {
    n = {dx / len, dy / len};
    const float rel = (v1.x - v2.x) * n.x + (v1.y - v2.y) * n.y;
    j = rel * (c * d + 1) / mass;
  }
  *v1out = {v1.x - m2 * j * n.x, v1.y - m2 * j * n.y};
  *v2out = {v2.x + m1 * j * n.x, v2.y + m1 * j * n.y};
  *p1out = {p1.x + e * v1out->x, p1.y + e * v1out->y};
  *p2out = {p2.x + e * v2out->x, p2.y + e * v2out->y};
}

Vec Centre(const uint8_t* b) { return {F(b, CR::cXnpos.offset) + I(b, CR::cCentX.offset), F(b, CR::cYnpos.offset) + I(b, CR::cCentY.offset)}; }
Vec Speeds(const uint8_t* b) { return {F(b, CR::cXadd.offset), F(b, CR::cYadd.offset)}; }

void Settle(uint8_t* b, Vec centre, Vec v) {
  WrF32(b, CR::cXnpos, centre.x - I(b, CR::cCentX.offset));
  WrF32(b, CR::cYnpos, centre.y - I(b, CR::cCentY.offset));
  WrF32(b, CR::cXadd, v.x);
  WrF32(b, CR::cYadd, v.y);
  WrI32(b, CR::cMAngle, AngleAtan2(v.x, v.y));
  WrF32(b, CR::cMSpeed, std::sqrt(v.x * v.x + v.y * v.y));
}

// Variable `slot` of target e, read as e's own (1.0 without a slot).
float TargetFactor(VariableGetter* g, uint8_t* b, int32_t e, int32_t slot) {
  if (slot == 0) return 1.0f;
  CurrentEventScope scope(e);
  return Get(g, b, slot);
}

// 259: range a1 to a2; each event's mass in its variable a3, its restitution in its variable a4.
void HitBounce(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  Start(o);
  const float mo = a3 != 0 ? Get(g, o, a3) : 1.0f, co = a4 != 0 ? Get(g, o, a4) : 1.0f;
  ForTargets(base, own, a1, a2, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    if (!CirclesHit(o, tb)) return;
    const float mt = TargetFactor(g, tb, t, a3), ct = TargetFactor(g, tb, t, a4);
    const Vec v1 = Speeds(o);
    HitWithDir(base, own, t, AngleAtan2(v1.x, v1.y));
    Vec p1, w1, p2, w2;
    BounceEvents(Centre(o), v1, Centre(tb), Speeds(tb), mo, mt, co, ct, 1.0f, &p1, &w1, &p2, &w2);
    Settle(o, p1, w1);
    Settle(tb, p2, w2);
  });
}

// ---- Group tests (251, 252) ----

// The own event and the active characters whose parent it is.
bool Member(uint8_t* base, int32_t own, int32_t e) {
  return e == own || (Target(base, e) && int64_t(e) + RdI32(BlockAt(base, e), CR::cParent) == own);
}

struct Group {
  int32_t first, last;
};
Group FindGroup(uint8_t* base, int32_t own) {
  Group gr{own, own};
  for (int32_t e = 0; e < EventCount; ++e) {
    if (!Member(base, own, e)) continue;
    if (e < gr.first) gr.first = e;
    if (e > gr.last) gr.last = e;
  }
  return gr;
}
template <class Fn>
void ForMembers(uint8_t* base, int32_t own, const Group& gr, Fn&& visit) {
  for (int32_t e = gr.first; e <= gr.last; ++e)
    if (Member(base, own, e)) visit(e);
}

// Visits the targets of the range that are not in the own group.
template <class Fn>
void ForOutsiders(uint8_t* base, int32_t own, int32_t first, int32_t last, Fn&& visit) {
  ForTargets(base, own, first, last, [&](int32_t t) {
    if (!Member(base, own, t)) visit(t);
  });
}

// 251: boxes of the group; the group's bounding box lets far targets skip the member loop.
void HitGroupRect(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t first = IntOr(g, o, a3, a1), last = IntOr(g, o, a4, a2);
  Start(o);
  const Group gr = FindGroup(base, own);
  Box all{kGroupBoxStart, kGroupBoxStart, -kGroupBoxStart, -kGroupBoxStart};
  ForMembers(base, own, gr, [&](int32_t m) {
    const Box b = HitBox(BlockAt(base, m));
    all.left = std::fmin(all.left, b.left);
    all.top = std::fmin(all.top, b.top);
    all.right = std::fmax(all.right, b.right);
    all.bottom = std::fmax(all.bottom, b.bottom);
  });
  ForOutsiders(base, own, first, last, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    const Box tbox = HitBox(tb);
    if (!OverlapMargin(all, tbox)) return;
    bool any = false;
    ForMembers(base, own, gr, [&](int32_t m) {
      uint8_t* mb = BlockAt(base, m);
      if (!OverlapMargin(HitBox(mb), tbox)) return;
      WrI32(tb, CR::cHitEvt, own);
      WrI32(tb, CR::cHitDir, SideBits(mb, tb));
      any = true;
    });
    if (any) Hit(base, own, t);
  });
}

// 252: circles of the group; the target learns the direction from the last member that hit it.
void HitGroupCir(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t first = IntOr(g, o, a3, a1), last = IntOr(g, o, a4, a2);
  Start(o);
  const Group gr = FindGroup(base, own);
  ForOutsiders(base, own, first, last, [&](int32_t t) {
    uint8_t* tb = BlockAt(base, t);
    bool any = false;
    ForMembers(base, own, gr, [&](int32_t m) {
      if (!CirclesHit(BlockAt(base, m), tb)) return;
      WrI32(tb, CR::cHitDir, AimAtEvent(base, m, t));
      WrI32(tb, CR::cHitEvt, own);
      any = true;
    });
    if (any) Hit(base, own, t);
  });
}

}  // namespace

void RegisterCollideCommands(ScriptCommandHandler* t) {
  t[19] = HitChkRect;
  t[53] = HitChkCir;
  t[75] = HitReflect<false>;
  t[117] = HitReflect<true>;
  t[91] = HitBlock<false>;
  t[93] = HitBlock<true>;
  t[105] = HitChkRectZ;
  t[175] = HitChkArea;
  t[210] = HitChkZoom<false>;
  t[211] = HitChkZoomCir;
  t[212] = HitChkZoom<true>;
  t[251] = HitGroupRect;
  t[252] = HitGroupCir;
  t[259] = HitBounce;
}

}  // namespace script
