// The staging planner: which texels a chunk of pixel columns reads, where
// each group of eight loads them from, and the weights of the linear filter
// across, worked out once per chunk and shared by rows and by sprites of one
// size.

#include <algorithm>
#include <climits>

#include "host/d3d/rect_spans_parts.h"

namespace host::d3d_detail::spans {

namespace {

// Steps a fixed-point texture address across a chunk's columns and turns it into load positions,
// byte picks and filter weights for groups of eight pixels. PlanFor keeps one plan per thread and
// refills it through MakeStagePlan only when start address, step, length, filter or texture width
// changes. n must lie in 1..kSpanChunk.
void MakeStagePlan(const RectJob& j, int32_t xs, int32_t n, StagePlan* sp) {
  sp->runFrom = sp->runTo = 0;
  const TexPlane& p = j.plane;
  int64_t U = p.U(xs, p.ya) - (j.linear ? int64_t(1) << 31 : 0);
  const int32_t tw = j.texture->Width();
  // Stored before the loop below advances U, since PlanFor compares against the starting address.
  sp->fromU = U, sp->fromStep = p.dudx, sp->fromN = n, sp->fromLinear = j.linear, sp->fromTw = tw;
  int32_t ix[kSpanChunk + 8];
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = 0; i < n; ++i, U += p.dudx) {
    // The shift floors, so columns may be negative: a linear address of 0.25 texel becomes -0.25,
    // giving column -1 and fraction 0.75.
    ix[i] = int32_t(U >> 32);
    lo = std::min(lo, ix[i]), hi = std::max(hi, ix[i]);
    if (j.linear) {
      const uint32_t w = Weight8(U);
      const int g = i / 8, q = i % 8, half = (q & 2) ? 1 : 0, lane = (q & 1) + ((q & 4) ? 2 : 0);
      for (int c = 0; c < 4; ++c) sp->wx[g][half][lane / 2 * 8 + lane % 2 * 4 + c] = AcrossWeight(w);
    }
  }
  // Repeating the last column fills a partial group without lowering its minimum or reading unset
  // entries.
  for (int32_t i = n; i < n + 8; ++i) ix[i] = ix[n - 1];
  if (j.linear)
    for (int32_t i = n; i < (n + 7) / 8 * 8; ++i) {
      const int g = i / 8, q = i % 8, half = (q & 2) ? 1 : 0, lane = (q & 1) + ((q & 4) ? 2 : 0);
      for (int c = 0; c < 4; ++c) sp->wx[g][half][lane / 2 * 8 + lane % 2 * 4 + c] = 0;
    }
  sp->ixMin = lo;
  sp->count = hi - lo + (j.linear ? 2 : 1);
  sp->reach = 0;
  sp->anyGather = false;
  for (int32_t g = 0; g * 8 < n; ++g) {
    int32_t b = INT32_MAX;
    for (int q = 0; q < 8; ++q) b = std::min(b, ix[g * 8 + q]);
    sp->base[g] = b - lo;
    // Whole loads can run past count: a group with base 8 needs 17 texels when linear, 16
    // otherwise.
    sp->reach = std::max(sp->reach, b - lo + (j.linear ? 9 : 8));
    for (int q = 0; q < 8; ++q) {
      sp->idx[g * 8 + q] = ix[g * 8 + q] - b;
      sp->pick16[g][2 * q] = uint8_t(2 * (ix[g * 8 + q] - b));
      sp->pick16[g][2 * q + 1] = uint8_t(2 * (ix[g * 8 + q] - b) + 1);
    }
    if (j.linear) {
      sp->col[g] = b, sp->edge[g] = 0;
      // Linear needs nine texels, b..b+8. With tw 64, b = 55 ends at column 63, while b = 56 takes
      // its ninth from column 0.
      if (b >= 0 && b <= tw - 9) {
        sp->reads[g] = StagePlan::kInPlace;
      } else if (b >= 0 && b == tw - 8) {
        sp->reads[g] = StagePlan::kLastWraps, sp->edge[g] = Wrap(b + 8, tw);
      } else if (b == -1 && tw >= 8) {
        sp->reads[g] = StagePlan::kFirstWraps, sp->edge[g] = tw - 1;
      } else {
        sp->reads[g] = StagePlan::kGather, sp->anyGather = true;
      }
      for (int q = 0; q < 8; ++q) {
        sp->gl[g * 8 + q] = Wrap(ix[g * 8 + q], tw);
        sp->gr[g * 8 + q] = Wrap(ix[g * 8 + q] + 1, tw);
      }
      for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 4; ++k) {
          const int q = (k & 1) + 2 * half + (k & 2) * 2;  // pixels 0, 1, 4, 5 or 2, 3, 6, 7
          for (int c = 0; c < 8; ++c) sp->pick4[g][half][k * 8 + c] = uint8_t(2 * sp->idx[g * 8 + q] + (c & 1));
        }
    }
  }
  if (j.linear) {
    const int32_t groups = (n + 7) / 8;
    int32_t g = 0;
    while (g < groups && sp->reads[g] != StagePlan::kInPlace) ++g;
    // Only the first unbroken run is recorded; with no in-place group both ends equal groups.
    sp->runFrom = sp->runTo = g;
    while (sp->runTo < groups && sp->reads[sp->runTo] == StagePlan::kInPlace) ++sp->runTo;
  }
}

}  // namespace

// The plan for a chunk; sprites of one size drawn one after another share it.
const StagePlan& PlanFor(const RectJob& j, int32_t xs, int32_t n) {
  // The returned reference is overwritten by this thread's next call with a different key.
  thread_local StagePlan last;
  // Must match MakeStagePlan's start formula. Taking row ya drops the dudy term, so each row gets
  // the same key.
  const int64_t U = j.plane.U(xs, j.plane.ya) - (j.linear ? int64_t(1) << 31 : 0);
  if (last.fromN != n || last.fromU != U || last.fromStep != j.plane.dudx || last.fromLinear != j.linear ||
      last.fromTw != j.texture->Width())
    MakeStagePlan(j, xs, n, &last);
  return last;
}

}  // namespace host::d3d_detail::spans
