// Plane geometry of the 3D layer: the corner weights that make a flat's
// texture bend like a plane seen in perspective, line helpers, the direction
// tables, and a small two-component vector.
#pragma once

#include <cstdint>

namespace ka4D {

struct Point2 {
  float x = 0, y = 0;
};

// Weights of the corners top-left, top-right, bottom-left, bottom-right of
// `quad` (x, y of each, in that order), written as their vertices' rhw.
void QuadCornerRatios(float weights[4], const float quad[8]);
float PointLineDistance(Point2 a, Point2 b, Point2 p);
float SignedPointLineDistance(Point2 a, Point2 b, Point2 p);
// Intersection of the lines AB and CD; false only when they are parallel
// (`out` then untouched). `out` may be null.
bool LineIntersection(Point2* out, Point2 a, Point2 b, Point2 c, Point2 d);
// As LineIntersection, true only when the point lies on both segments.
bool SegmentCrossing(Point2* out, Point2 a, Point2 b, Point2 c, Point2 d);

struct Vector2 {
  float x = 0, y = 0;
  Vector2() = default;
  Vector2(float x_, float y_) : x(x_), y(y_) {}
  bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vector2& o) const { return !(*this == o); }
  Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  Vector2& operator+=(const Vector2& o) { x += o.x, y += o.y; return *this; }
  Vector2& operator-=(const Vector2& o) { x -= o.x, y -= o.y; return *this; }
  Vector2 operator*(float f) const { return {x * f, y * f}; }
  Vector2& operator*=(float f) { x *= f, y *= f; return *this; }
  Vector2 operator/(float f) const { return *this * (1.0f / f); }
  Vector2& operator/=(float f) { return *this *= (1.0f / f); }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2 Perpendicular() const { return {y, -x}; }
  float Dot(const Vector2& o) const { return x * o.x + y * o.y; }
  float Cross(const Vector2& o) const { return x * o.y - y * o.x; }
  Vector2 Normalized() const;
};
inline Vector2 operator*(float f, const Vector2& v) { return v * f; }

}  // namespace ka4D

namespace kaDraw {
constexpr int32_t kDirectionTableSize = 255 * 255;
// One direction table of `steps` per turn for offsets within ±127: entry
// (dy + 127) × 255 + (dx + 127), 0 straight up, clockwise on the screen.
void BuildAngleTable(uint8_t* table, int32_t steps);
}  // namespace kaDraw
