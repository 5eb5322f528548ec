/*
 * Checks plane geometry against values worked out by hand: the corner weights of a quad, line and
 * segment crossings, distances from a line, direction tables and a small vector type. The general
 * quad is checked through the line helpers, which have a test of their own, so a fault in those
 * can show up in both. Y grows downward throughout, so a negative dy points up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform/geometry.h"

namespace {

using ka4D::Point2;

// Corners come as top left, top right, bottom left, bottom right, and a weight is the corner's
// distance from a reference line. When top and bottom are parallel, the line runs parallel to them
// through the crossing of the diagonals. The trapezoid's diagonals cross at y = 50/3, which puts
// the top corners 16.7 away and the bottom ones 83.3.
TEST(GeometryQuad, WeightsFollowTheReferenceLine) {
  struct Case {
    const char* name;
    float quad[8];
    float weights[4];
  } cases[] = {
      {"rectangle", {0, 0, 100, 0, 0, 50, 100, 50}, {25, 25, 25, 25}},
      {"trapezoid", {40, 0, 60, 0, 0, 100, 100, 100}, {50.0f / 3, 50.0f / 3, 250.0f / 3, 250.0f / 3}},
      {"parallelogram", {10, 0, 110, 0, 0, 40, 100, 40}, {20, 20, 20, 20}},
  };
  for (const Case& c : cases) {
    float w[4];
    ka4D::QuadCornerRatios(w, c.quad);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-3) << c.name << " corner " << i;
  }
  // The trapezoid's top and bottom in the ratio of their widths.
  float w[4];
  const float trapezoid[8] = {40, 0, 60, 0, 0, 100, 100, 100};
  ka4D::QuadCornerRatios(w, trapezoid);
  EXPECT_NEAR(w[2] / w[0], 5.0f, 1e-4);
}

TEST(GeometryQuad, GeneralQuadUsesBothIntersections) {
  // No parallel sides: the line through the edge and diagonal intersections.
  const float quad[8] = {0, 0, 100, 10, 0, 100, 80, 120};
  Point2 x1, x2;
  // x1 is where the extended top and bottom edges meet, x2 where the diagonals cross.
  ASSERT_TRUE(ka4D::LineIntersection(&x1, {0, 0}, {100, 10}, {80, 120}, {0, 100}));
  ASSERT_TRUE(ka4D::LineIntersection(&x2, {0, 0}, {80, 120}, {100, 10}, {0, 100}));
  float w[4];
  ka4D::QuadCornerRatios(w, quad);
  EXPECT_NEAR(w[0], ka4D::PointLineDistance(x1, x2, {0, 0}), 1e-3);
  EXPECT_NEAR(w[3], ka4D::PointLineDistance(x1, x2, {80, 120}), 1e-3);
  // A degenerate quad gets equal weights rather than NaN.
  const float point[8] = {5, 5, 5, 5, 5, 5, 5, 5};
  ka4D::QuadCornerRatios(w, point);
  for (float v : w) EXPECT_EQ(v, 1.0f);
}

TEST(GeometryLines, IntersectionsAndDistances) {
  Point2 out{7, 7};
  // Parallel lines have no crossing, and the output point must keep its old value.
  EXPECT_FALSE(ka4D::LineIntersection(&out, {0, 0}, {1, 1}, {0, 1}, {1, 2}));
  EXPECT_EQ(out.x, 7);
  EXPECT_EQ(out.y, 7);
  EXPECT_TRUE(ka4D::LineIntersection(nullptr, {0, 0}, {1, 0}, {5, -1}, {5, 1}));
  EXPECT_TRUE(ka4D::LineIntersection(&out, {0, 0}, {1, 0}, {5, -1}, {5, 1}));
  EXPECT_FLOAT_EQ(out.x, 5);
  // The lines meet at x = 5, outside the first segment.
  EXPECT_FALSE(ka4D::SegmentCrossing(&out, {0, 0}, {1, 0}, {5, -1}, {5, 1}));
  EXPECT_TRUE(ka4D::SegmentCrossing(&out, {0, 0}, {10, 0}, {5, -1}, {5, 1}));
  EXPECT_FLOAT_EQ(ka4D::PointLineDistance({0, 0}, {10, 0}, {3, -4}), 4);
  // The sign tells the sides apart: for a line running toward +x, a point above it is positive.
  EXPECT_FLOAT_EQ(ka4D::SignedPointLineDistance({0, 0}, {10, 0}, {3, -4}), 4);
  EXPECT_FLOAT_EQ(ka4D::SignedPointLineDistance({0, 0}, {10, 0}, {3, 4}), -4);
}

TEST(GeometryDirections, TablesPointUpAndTurnClockwise) {
  std::vector<uint8_t> t(kaDraw::kDirectionTableSize);
  // Offsets run from -127 to 127 on both axes, 255 to a row, so (0, 0) sits at 127 * 255 + 127.
  auto at = [&](int dx, int dy) { return int(t[size_t((dy + 127) * 255 + (dx + 127))]); };
  kaDraw::BuildAngleTable(t.data(), 8);
  struct Case {
    int dx, dy, dir;
  } cases[] = {{0, -1, 0}, {1, 0, 2}, {0, 1, 4}, {-1, 0, 6}, {-1, -1, 7}, {1, -1, 1}, {0, 0, 0}, {127, 127, 3}};
  for (const Case& c : cases) EXPECT_EQ(at(c.dx, c.dy), c.dir) << c.dx << "," << c.dy;
  kaDraw::BuildAngleTable(t.data(), 128);
  EXPECT_EQ(at(1, 0), 32);
  EXPECT_EQ(at(-1, 0), 96);
  // One pixel below straight left is about 95.8 steps of 128, so the table has to round to the
  // nearest direction, not cut down to 95.
  EXPECT_EQ(at(-127, 1), 96);
  EXPECT_EQ(at(0, 1), 64);
}

TEST(GeometryVector, OperationsOfTheSmallVector) {
  ka4D::Vector2 a(3, 4), b(1, -2);
  EXPECT_EQ(a + b, ka4D::Vector2(4, 2));
  EXPECT_EQ(a - b, ka4D::Vector2(2, 6));
  EXPECT_EQ(2.0f * a, ka4D::Vector2(6, 8));
  EXPECT_EQ(a / 2, ka4D::Vector2(1.5f, 2));
  EXPECT_EQ(a.Perpendicular(), ka4D::Vector2(4, -3));
  EXPECT_FLOAT_EQ(a.Dot(b), -5);
  EXPECT_FLOAT_EQ(a.Cross(b), -10);
  EXPECT_EQ(a.Normalized(), ka4D::Vector2(0.6f, 0.8f));
  EXPECT_NE(a, -a);
}

}  // namespace
