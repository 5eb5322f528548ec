/*
 * Builds meshes and lights on a started 64 by 48 screen and compares vertices, slots and pixels
 * with values worked out by hand. Mesh creators return an index into PrimitiveTable, or 0 on
 * failure. To place an object the tests set its position, then its translation, then apply the
 * world transform; projecting and drawing come after that.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/platform/d3d_meshes.h"
#include "test_d3d_fixture.h"

namespace {

using velk_test::D3dFixture;

struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Copies the vertex while the buffer is locked, as the pointer is valid just until the unlock. A
// refused lock gives an all-zero vertex. The caller keeps i below the vertex count.
MeshVertex VertexOf(int32_t record, int32_t i) {
  MeshVertex v{};
  if (ka4D::LockPrimitive(record)) {
    std::memcpy(&v, static_cast<const uint8_t*>(ka4D::PrimitiveTable[size_t(record)].vertices) + size_t(i) * 32, 32);
    ka4D::UnlockPrimitive(record);
  }
  return v;
}

class D3dMeshes : public D3dFixture {
 protected:
  void SetUp() override {
    D3dFixture::SetUp();
    ASSERT_EQ(Start(64, 48, 32), 1);
  }
};

TEST_F(D3dMeshes, CreatorsMakeTheirVertexAndIndexCounts) {
  // A sphere of n has n rings of 2n + 1 vertices plus two poles, and 12n² indices: 23 and 108 for
  // n = 3. A box face of n has (n + 1)² vertices and 6n² indices, and each mask bit adds a face,
  // so 0x5 gives two. A square of 2 by 3 cells has 3 * 4 vertices.
  struct Case {
    const char* name;
    int32_t record, vertices, indices;
  } cases[] = {
      {"sphere 3", ka4D::Primitive::Sphere(3, 0, 2, 0, 0), 3 * 7 + 2, 12 * 9},
      {"cube 2 all faces", ka4D::Primitive::Cube(2, 0x3F, 1, 1, 1), 6 * 9, 6 * 24},
      {"cube two faces", ka4D::Primitive::Cube(1, 0x5, 1, 1, 1), 2 * 4, 2 * 6},
      {"reverse cube", ka4D::Primitive::ReverseCube(3, 0x3F, 1, 2, 3), 6 * 16, 6 * 54},
      {"square 2 x 3", ka4D::Primitive::Square(2, 3, 4, 6), 12, 36},
      {"triangle", ka4D::Primitive::Triangle(2), 3, 3},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.record, 0) << c.name;
    const ka4D::PrimitiveRecord& r = ka4D::PrimitiveTable[size_t(c.record)];
    EXPECT_EQ(r.vertexFormat, host::d3d::FVF_VERTEX) << c.name;
    EXPECT_EQ(r.vertexCount, c.vertices) << c.name;
    EXPECT_EQ(r.indexCount, c.indices) << c.name;
    for (uint16_t i : r.indices) ASSERT_LT(i, c.vertices) << c.name;
  }
  // A mesh beyond 16-bit indices is refused with a report.
  EXPECT_EQ(ka4D::Primitive::Square(300, 300, 1, 1), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(D3dMeshes, ShapesFollowTheirFormulas) {
  const int32_t sq = ka4D::Primitive::Square(2, 3, 4, 6);
  // A row holds 3 + 1 vertices. x runs from -2 to 2 over two steps and z from -3 to 3 over three,
  // which puts this vertex at (0, 3).
  MeshVertex v = VertexOf(sq, 1 * 4 + 3);  // row 1, column 3
  EXPECT_FLOAT_EQ(v.x, 0);
  EXPECT_FLOAT_EQ(v.z, 3);
  EXPECT_FLOAT_EQ(v.u, 0.5f);
  EXPECT_FLOAT_EQ(v.v, 0);
  EXPECT_FLOAT_EQ(v.ny, 1);
  const int32_t tri = ka4D::Primitive::Triangle(2);
  v = VertexOf(tri, 1);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.z, 1, 1e-6);
  EXPECT_FLOAT_EQ(v.u, 0.5f);
  // Sphere: the last ring lies at the south pole; the poles come last.
  const int32_t sp = ka4D::Primitive::Sphere(2, 0, 4, 0, 0);
  // Size 2 gives two rings of five vertices, so the poles are 10 and 11. The third argument is the
  // diameter.
  v = VertexOf(sp, 5);  // ring 2 (t = π), column 0
  EXPECT_NEAR(v.y, -2, 1e-5);
  EXPECT_FLOAT_EQ(v.v, 1);
  v = VertexOf(sp, 1);  // ring 1 (t = π/2), column 1 (g = π/2)
  EXPECT_NEAR(v.x, 2, 1e-5);
  EXPECT_FLOAT_EQ(v.u, 0.75f);
  v = VertexOf(sp, 10);
  EXPECT_FLOAT_EQ(v.y, 2);
  EXPECT_FLOAT_EQ(v.u, 0.5f);
  // The reversed box's normals point inward.
  const int32_t rc = ka4D::Primitive::ReverseCube(1, 1, 2, 2, 2);
  EXPECT_FLOAT_EQ(VertexOf(rc, 0).ny, -1);
  EXPECT_FLOAT_EQ(VertexOf(rc, 0).y, 1);
}

TEST_F(D3dMeshes, LightsTakeFreeSlotsWithTheirTypeDefaults) {
  const int32_t spot = ka4D::Light::Create(2);
  const host::D3DLight& l = ka4D::LightTable[size_t(spot)].light;
  EXPECT_EQ(l.type, host::d3d::LIGHT_SPOT);
  EXPECT_FLOAT_EQ(l.falloff, 1.0f);
  EXPECT_FLOAT_EQ(l.attenuation0, 0.1f);
  EXPECT_FLOAT_EQ(l.range, std::sqrt(FLT_MAX));
  EXPECT_FLOAT_EQ(l.diffuse.r, 1.0f);
  EXPECT_TRUE(ka4D::Device()->LightEnabled(uint32_t(spot)));
  // Create takes the lowest free slot: the one after spot now, and spot's own again once it is
  // released.
  const int32_t point = ka4D::Light::Create(3);
  EXPECT_EQ(point, spot + 1);
  EXPECT_FLOAT_EQ(ka4D::LightTable[size_t(point)].light.attenuation1, 0.1f);
  ka4D::Light::Release(spot);
  EXPECT_FALSE(ka4D::Device()->LightEnabled(uint32_t(spot)));
  EXPECT_EQ(ka4D::Light::Create(1), spot);
  for (int32_t i = 0; i < ka4D::kLightCount; ++i) ka4D::LightTable[size_t(i)].used = 1;
  EXPECT_EQ(ka4D::Light::Create(1), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(D3dMeshes, ResetEmptiesEverySlotAndSwitchesLitOnesOff) {
  const int32_t lit = ka4D::Light::Create(2);
  const int32_t released = ka4D::Light::Create(3);
  ka4D::Light::Release(released);  // unused, its record left behind
  ka4D::LightTable[size_t(ka4D::kLightCount - 1)].light.range = 5;  // never used, yet written
  ka4D::ResetLights();
  // Compared byte for byte, so a leftover value shows up even in a slot not marked as used.
  const ka4D::LightSlot empty{};
  for (int32_t i = 0; i < ka4D::kLightCount; ++i)
    ASSERT_EQ(std::memcmp(&ka4D::LightTable[size_t(i)], &empty, sizeof empty), 0) << i;
  EXPECT_FALSE(ka4D::Device()->LightEnabled(uint32_t(lit)));
  EXPECT_EQ(ka4D::Light::Create(1), 0);
}

TEST_F(D3dMeshes, ProjectionOfPointsInFrontOfTheEye) {
  const int32_t rec = ka4D::Primitive::Triangle(2);
  ka4D::SetPrimitivePosition(rec, 0, 0, 10);
  ka4D::SetPrimitiveTranslation(rec);
  ka4D::ApplyWorldTransform(rec);
  float x = 0, y = 0, depth = 0;
  ASSERT_EQ(ka4D::ProjectOrigin(rec, &x, &y, &depth), 1);
  EXPECT_FLOAT_EQ(x, 32);
  EXPECT_FLOAT_EQ(y, 24);
  EXPECT_GT(depth, 0.0f);
  int32_t px = 0, py = 0;
  // This vertex lies at depth 11 on the same line of sight, hence the same pixel.
  ASSERT_EQ(ka4D::ProjectVertex(rec, 1, &px, &py, &depth), 1);  // (0, 0, 1) in the object
  EXPECT_EQ(px, 32);
  EXPECT_EQ(py, 24);
  EXPECT_EQ(ka4D::ProjectVertex(rec, 3, &px, &py, &depth), 0);
  // Behind the eye.
  ka4D::SetPrimitivePosition(rec, 0, 0, -10);
  ka4D::SetPrimitiveTranslation(rec);
  ka4D::ApplyWorldTransform(rec);
  EXPECT_EQ(ka4D::ProjectOriginToPixels(rec, &px, &py, &depth), 0);
}

TEST_F(D3dMeshes, LitBoxFaceIsDrawnThroughTheDevice) {
  const int32_t box = ka4D::Primitive::Cube(1, 1 << 3, 4, 4, 4);  // the face at −z, towards the eye
  ka4D::SetPrimitivePosition(box, 0, 0, 8);
  ka4D::SetPrimitiveTranslation(box);
  ka4D::ApplyWorldTransform(box);
  kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawPrimitiveLit(box);
  ka4D::EndScene();
  // Ambient only: 0.5 × 0.5 grey.
  const uint32_t unlit = Back(32, 24);
  EXPECT_NEAR(int(unlit & 0xFF), 0x3F, 1);
  // The face is 4 wide at depth 6 and reaches about 2 / 6 * 1.732 * 24 = 14 pixels from the
  // centre, so the corner stays black.
  EXPECT_EQ(Back(1, 1), 0u);
  const int32_t light = ka4D::Light::Create(1);
  ka4D::LightTable[size_t(light)].light.direction[2] = 1;  // shining along +z onto the face
  ka4D::ApplyLight(light);
  // Nothing is cleared between the frames, so this draw must replace pixels left at the same
  // depth.
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawPrimitiveLit(box);
  ka4D::EndScene();
  EXPECT_EQ(Back(32, 24), 0xFFFFFFu);
}

}  // namespace
