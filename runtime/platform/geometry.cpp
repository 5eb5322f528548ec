/*
 * Finds distances to lines, line crossings and the corner weights that draw a quad in perspective,
 * and fills direction tables. Intersect solves for the position along both lines, and the line and
 * segment tests build on it. The weights are the corners' distances from a reference line through
 * two such crossings.
 */
#include "runtime/platform/geometry.h"

#include <cmath>

namespace ka4D {

float SignedPointLineDistance(Point2 a, Point2 b, Point2 p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Negative for P below a rightward line on a y-down screen: A (0,0), B (1,0), P (0,1) gives -1.
  // A and B must differ, or this divides by zero.
  return (p.y - a.y) * (-dx / length) + (p.x - a.x) * (dy / length);
}

float PointLineDistance(Point2 a, Point2 b, Point2 p) { return std::fabs(SignedPointLineDistance(a, b, p)); }

namespace {
bool Intersect(Point2 a, Point2 b, Point2 c, Point2 d, float* t, float* s) {
  const float den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
  if (den == 0.0f) return false;
  *t = ((d.y - c.y) * (c.x - a.x) - (d.x - c.x) * (c.y - a.y)) / den;
  *s = ((b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y)) / den;
  return true;
}
}  // namespace

bool LineIntersection(Point2* out, Point2 a, Point2 b, Point2 c, Point2 d) {
  float t, s;
  if (!Intersect(a, b, c, d, &t, &s)) return false;
  if (out) *out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  return true;
}

bool SegmentCrossing(Point2* out, Point2 a, Point2 b, Point2 c, Point2 d) {
  float t, s;
  if (!Intersect(a, b, c, d, &t, &s)) return false;
  // The ends B and D are excluded, so a crossing at a joint of a chain counts once, for the
  // segment that starts there.
  if (!(t >= 0 && t < 1 && s >= 0 && s < 1)) return false;
  if (out) *out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  return true;
}

void QuadCornerRatios(float weights[4], const float quad[8]) {
  const Point2 p[4] = {{quad[0], quad[1]}, {quad[2], quad[3]}, {quad[4], quad[5]}, {quad[6], quad[7]}};
  Point2 x1, x2;
  const bool found1 = LineIntersection(&x1, p[0], p[1], p[3], p[2]);
  const bool found2 = LineIntersection(&x2, p[0], p[3], p[1], p[2]);
  Point2 a, b;
  if (found1 && found2) {
    a = x1;
    b = x2;
  } else if (found1) {
    a = x1;
    b = {x1.x + (p[3].x - p[0].x), x1.y + (p[3].y - p[0].y)};
  } else if (found2) {
    a = x2;
    b = {x2.x + (p[1].x - p[0].x), x2.y + (p[1].y - p[0].y)};
  } else {
    for (int i = 0; i < 4; ++i) weights[i] = 1.0f;
    return;
  }
  // A reference line of no length (a self-crossing quad) has no weights:
  // draw such a quad affinely.
  if (a.x == b.x && a.y == b.y) {
    for (int i = 0; i < 4; ++i) weights[i] = 1.0f;
    return;
  }
  for (int i = 0; i < 4; ++i) weights[i] = PointLineDistance(a, b, p[i]);
}

Vector2 Vector2::Normalized() const {
  const float length = std::sqrt(x * x + y * y);
  return {x / length, y / length};
}

}  // namespace ka4D

namespace kaDraw {

void BuildAngleTable(uint8_t* table, int32_t steps) {
  if (!table || steps <= 0) return;
  const double step = M_PI / (double(steps) * 0.5);
  size_t i = 0;
  for (int32_t r = 127; r >= -127; --r) {
    for (int32_t c = -127; c <= 127; ++c) {
      const double a = std::atan2(double(c), double(r)) / step;
      // Rounds to the nearest step, then wraps the left half: with 256 steps, due right gives 64
      // and due left -64, stored as 192.
      int64_t v = a >= 0 ? int64_t(a + 0.5) : int64_t(a - 0.5);
      if (v < 0) v += steps;
      table[i++] = uint8_t(v & 0xFF);
    }
  }
}

}  // namespace kaDraw
