/*
 * Follows screen-aligned quads from the vertices they write to the pixels in the back buffer. A
 * flat is a record in PrimitiveTable with four vertices, ordered bottom-left, top-left,
 * bottom-right, top-right. Draw calls rewrite its positions and texture coordinates under a lock,
 * and a scene must be open for the pixels to be checked. The grid picture's colours spell out
 * their own coordinates, so a pixel read back tells which texel it came from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pictures.h"
#include "test_d3d_fixture.h"

namespace {

using host::PixelFormat;
using host::TLVertex;
using velk_test::D3dFixture;

// A picture whose pixel (x, y) is 0x00xxyy01 (never 0, never the key).
std::vector<uint8_t> GridBmp(int32_t w, int32_t h) {
  // Each coordinate gets one byte, so a side may be up to 256 pixels. Pixel (30, 26) becomes
  // 0x1E1A01.
  std::vector<uint32_t> px;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px.push_back(uint32_t(x) << 16 | uint32_t(y) << 8 | 1u);
  return velk_test::MakeBmp24(w, h, px);
}

class FlatDraw : public D3dFixture {
 protected:
  void SetUp() override {
    D3dFixture::SetUp();
  }
  // A 64 × 48 32-bit screen and a texture of the grid picture.
  int32_t StartWithTexture(int32_t w, int32_t h, host::D3DDeviceProfile device = {}) {
    if (device.textureFormats.empty()) device = Device(false, {PixelFormat::A8R8G8B8});
    UseDevices({device});
    // EXPECT is needed here, as ASSERT returns without a value and this function must return one.
    EXPECT_EQ(Start(64, 48, 32), 1);
    Write("g.bmp", GridBmp(w, h));
    int32_t alpha = 0;
    return ka4D::LoadTextureWithMask("g.bmp", &alpha);
  }
  static std::array<TLVertex, 4> Vertices(int32_t flat) {
    std::array<TLVertex, 4> out{};
    // A refused lock leaves the array zeroed and must not be followed by an unlock, which would
    // upset the count.
    if (!ka4D::LockPrimitive(flat)) return out;
    for (int i = 0; i < 4; ++i) out[size_t(i)] = ka4D::PrimitiveTable[size_t(flat)].TL()[i];
    ka4D::UnlockPrimitive(flat);
    return out;
  }
};

TEST_F(FlatDraw, LoadAndCreateSetTheirDefaults) {
  const int32_t tex = StartWithTexture(8, 4);
  ASSERT_GT(tex, 0);
  const int32_t flat = ka4D::Flat::Load(tex);
  ASSERT_GT(flat, 0);
  const ka4D::PrimitiveRecord& r = ka4D::PrimitiveTable[size_t(flat)];
  EXPECT_EQ(r.vertexFormat, host::d3d::FVF_TLVERTEX);
  EXPECT_EQ(r.indices, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(r.texture, tex);
  EXPECT_EQ(r.width, 8.0f);
  EXPECT_EQ(r.height, 4.0f);
  const auto v = Vertices(flat);
  for (const TLVertex& p : v) {
    EXPECT_EQ(p.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(p.specular, 0xFF000000u);
    EXPECT_FLOAT_EQ(p.rhw, 0.99f);
  }
  EXPECT_FLOAT_EQ(v[1].tu, 0.01f);
  EXPECT_FLOAT_EQ(v[2].tu, 0.99f);
  EXPECT_FLOAT_EQ(v[2].tv, 0.99f);
  const int32_t full = ka4D::Flat::Create();
  ASSERT_GT(full, flat);
  EXPECT_EQ(ka4D::PrimitiveTable[size_t(full)].texture, -1);
  const auto w = Vertices(full);
  EXPECT_EQ(w[1].tu, 0.0f);
  EXPECT_EQ(w[3].tu, 1.0f);
  EXPECT_EQ(w[0].tv, 1.0f);
}

TEST_F(FlatDraw, DrawFlatPlacesTheSourceRectangleTexelForTexel) {
  const int32_t tex = StartWithTexture(64, 64);
  const int32_t flat = ka4D::Flat::Load(tex);
  ASSERT_GT(flat, 0);
  kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
  ka4D::SetTextureFilter(1, 1);
  ka4D::SetBlendMode(0);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawFlat(flat, 10, 20, 0, 0, 32, 32);
  ka4D::EndScene();
  const auto v = Vertices(flat);
  const float xs[4] = {10, 10, 42, 42}, ys[4] = {52, 20, 52, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[size_t(i)].sx, xs[i]);
    EXPECT_EQ(v[size_t(i)].sy, ys[i]);
  }
  // Half a texel is added to both the edge and the divisor: (0 + 0.5) / (64 + 0.5) at the left,
  // (32 + 0.5) / 64.5 at the right.
  EXPECT_FLOAT_EQ(v[1].tu, 0.5f / 64.5f);
  EXPECT_FLOAT_EQ(v[3].tu, 32.5f / 64.5f);
  EXPECT_FLOAT_EQ(v[0].tv, 32.5f / 64.5f);
  EXPECT_EQ(Back(10, 20), 0x000001u);
  // Less the origin (10, 20) this is texel (30, 26). The quad covers columns 10 to 41, so 9 and 42
  // stay black.
  EXPECT_EQ(Back(40, 46), 30u << 16 | 26u << 8 | 1u);
  EXPECT_EQ(Back(9, 20), 0u);
  EXPECT_EQ(Back(42, 20), 0u);
}

TEST_F(FlatDraw, SourceRectangleDivisorsFollowPictureOrSurfaceSize) {
  host::D3DDeviceProfile d = Device(false, {PixelFormat::A8R8G8B8});
  d.textureCaps = host::d3d::PTEXTURECAPS_POW2 | host::d3d::PTEXTURECAPS_SQUAREONLY;
  const int32_t tex = StartWithTexture(100, 60, d);
  ASSERT_GT(tex, 0);
  ASSERT_EQ(kaDraw::DrawObjectTable[size_t(tex)].width, 128);
  const int32_t flat = ka4D::Flat::Load(tex);
  ka4D::DrawFlat(flat, 0, 0, 0, 0, 100, 60);
  auto v = Vertices(flat);
  EXPECT_FLOAT_EQ(v[3].tu, 100.5f / 100.5f);
  EXPECT_FLOAT_EQ(v[0].tv, 60.5f / 60.5f);
  // The 100 by 60 picture sits in a 128 by 128 surface. DrawFlat divides by the picture size and
  // reaches 1, while this call divides by the surface size, so the same rectangle gives different
  // coordinates.
  ka4D::SetFlatSourceRect(flat, 0, 0, 100, 60);
  v = Vertices(flat);
  EXPECT_FLOAT_EQ(v[3].tu, 100.5f / 128.5f);
  EXPECT_FLOAT_EQ(v[0].tv, 60.5f / 128.5f);
}

TEST_F(FlatDraw, RotatedQuadTurnsAboutItsCentreWithMirroredCoordinates) {
  const int32_t tex = StartWithTexture(64, 64);
  const int32_t flat = ka4D::Flat::Load(tex);
  ASSERT_GT(flat, 0);
  // Own size: half-texel offsets; a quarter turn clockwise.
  ka4D::DrawFlatRotated(flat, 0, 0, 0, float(M_PI / 2), 0, 0, 32, 16, 32, 16);
  auto v = Vertices(flat);
  EXPECT_NEAR(v[1].sx, 24, 1e-4);  // top-left goes to the top-right
  EXPECT_NEAR(v[1].sy, -8, 1e-4);
  EXPECT_NEAR(v[0].sx, 8, 1e-4);
  EXPECT_NEAR(v[0].sy, -8, 1e-4);
  EXPECT_FLOAT_EQ(v[1].tu, 0.5f / 64.5f);
  EXPECT_FLOAT_EQ(v[3].tu, 32.5f / 64.5f);
  // Double size: no offsets.
  ka4D::DrawFlatRotated(flat, 0, 0, 0, 0, 0, 0, 32, 16, 64, 32);
  v = Vertices(flat);
  EXPECT_FLOAT_EQ(v[1].tu, 0.0f);
  EXPECT_FLOAT_EQ(v[3].tu, 0.5f);
  EXPECT_FLOAT_EQ(v[0].tv, 0.25f);
  // Mirror modes: which corner gets which coordinate (u, v at the own size).
  const float uL = 0.5f / 64.5f, uR = 32.5f / 64.5f, vT = 0.5f / 64.5f, vB = 16.5f / 64.5f;
  // A mirrored axis takes the half texel off instead: (0 - 0.5) / (64 - 0.5) and (32 - 0.5) /
  // 63.5.
  const float umL = -0.5f / 63.5f, umR = 31.5f / 63.5f, vmT = -0.5f / 63.5f, vmB = 15.5f / 63.5f;
  struct Case {
    int32_t mode;
    float u1, v1, u2, v2;  // vertex 1 (top-left) and 2 (bottom-right)
  } cases[] = {{0, uL, vT, uR, vB}, {5, uL, vT, uR, vB}, {1, umR, vT, umL, vB}, {2, uL, vmB, uR, vmT},
               {3, umR, vmB, umL, vmT}};
  // Mode 1 mirrors u, 2 mirrors v and 3 both, with the offset chosen for each axis; 5 gives the
  // same as 0.
  for (const Case& c : cases) {
    ka4D::DrawFlatRotated(flat, c.mode, 0, 0, 0, 0, 0, 32, 16, 32, 16);
    v = Vertices(flat);
    EXPECT_FLOAT_EQ(v[1].tu, c.u1) << c.mode;
    EXPECT_FLOAT_EQ(v[1].tv, c.v1) << c.mode;
    EXPECT_FLOAT_EQ(v[2].tu, c.u2) << c.mode;
    EXPECT_FLOAT_EQ(v[2].tv, c.v2) << c.mode;
  }
}

TEST_F(FlatDraw, ColourAndOpacityRewriteDiffuseFromTheCornerFields) {
  const int32_t tex = StartWithTexture(4, 4);
  const int32_t flat = ka4D::Flat::Load(tex);
  ka4D::SetFlatColor(flat, 1, 0.5f, 0);
  ka4D::SetFlatAlpha(flat, 0.5f);
  ka4D::SetFlatCornerColor(flat, ka4D::kTopRight, 0, 0, 1);
  auto v = Vertices(flat);
  EXPECT_EQ(v[0].diffuse, 0x7FFF7F00u);
  EXPECT_EQ(v[3].diffuse, 0x7F0000FFu);
  // Out of range opacities are not clamped: the low byte stays.
  ka4D::SetFlatAlpha(flat, 1.5f);
  // 1.5 * 255 is cut to 382, which is 0x17E, and the byte keeps 0x7E.
  EXPECT_EQ(Vertices(flat)[0].diffuse >> 24, 0x7Eu);
  // Red is not a number and gives 0. Green is -127, whose low byte is 0x81. Blue is 510, or 0x1FE,
  // which leaves 0xFE.
  EXPECT_EQ(ka4D::CornerDiffuse(std::nanf(""), -0.5f, 2.0f, 1.0f), 0xFF0081FEu);
  ka4D::SetFlatRhw(flat, 1, 2, 3, 4);
  EXPECT_EQ(Vertices(flat)[3].rhw, 4.0f);
}

TEST_F(FlatDraw, LockCountsNestAndRefusesRecordsThatAreNoObjects) {
  StartWithTexture(4, 4);
  const int32_t flat = ka4D::Flat::Create();
  ka4D::PrimitiveRecord& r = ka4D::PrimitiveTable[size_t(flat)];
  EXPECT_EQ(ka4D::LockPrimitive(flat), 1);
  EXPECT_EQ(ka4D::LockPrimitive(flat), 1);
  // The counter rests at -1 when unlocked, so two locks bring it to 1. The buffer is let go when
  // it falls back to -1.
  EXPECT_EQ(r.mapCounter, 1);
  EXPECT_TRUE(r.vertexBuffer->IsLocked());
  ka4D::UnlockPrimitive(flat);
  EXPECT_TRUE(r.vertexBuffer->IsLocked());
  ka4D::UnlockPrimitive(flat);
  EXPECT_FALSE(r.vertexBuffer->IsLocked());
  EXPECT_EQ(r.mapCounter, -1);
  // The camera, a free record and an index off either end. A refused lock must leave the counter
  // at -1, or later locks would not balance.
  for (int32_t rec : {0, flat + 1, -1, ka4D::kPrimitiveCount}) {
    EXPECT_EQ(ka4D::LockPrimitive(rec), 0) << rec;
    if (ka4D::Record(rec)) {
      EXPECT_EQ(ka4D::Record(rec)->mapCounter, -1);
    }
  }
  // Flat operations on record 0 do nothing.
  ka4D::DrawFlat(0, 0, 0, 0, 0, 1, 1);
  ka4D::SetFlatAlpha(0, 0.5f);
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);
}

TEST_F(FlatDraw, TextureIsSetOnlyWhenItChanges) {
  const int32_t tex = StartWithTexture(4, 4);
  const int32_t a = ka4D::Flat::Load(tex), b = ka4D::Flat::Load(tex);
  host::D3DDevice* dev = ka4D::Device();
  ASSERT_TRUE(ka4D::BeginScene());
  const uint32_t before = dev->textureSets;
  EXPECT_EQ(ka4D::DrawPrimitive(a), 6);
  EXPECT_EQ(ka4D::DrawPrimitive(b), 6);
  EXPECT_EQ(dev->textureSets, before + 1);
  ka4D::EndScene();
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawPrimitive(a);
  // A new scene forgets the last texture, so the same picture is set again.
  EXPECT_EQ(dev->textureSets, before + 2);
  ka4D::EndScene();
  EXPECT_EQ(ka4D::D3D.PolygonCounter, 18u);
  EXPECT_EQ(ka4D::DrawPrimitive(0), 0);
}

TEST_F(FlatDraw, ASwappedPictureIsDrawnFromItsNewSurface) {
  const int32_t tex = StartWithTexture(4, 4);
  const int32_t flat = ka4D::Flat::Load(tex);
  ka4D::SetTextureFilter(1, 1);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawFlat(flat, 0, 0, 0, 0, 4, 4);
  // Mid-frame the slot gets another picture: the old surface is gone.
  auto& slot = kaDraw::DrawObjectTable[size_t(tex)].surface;
  // The slot number does not change, so comparing that number alone would keep the old picture in
  // use for the second draw.
  slot.reset(new host::Surface(4, 4, PixelFormat::A8R8G8B8, host::MemoryKind::System));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) slot->PutRaw(x, y, 0xFF00FF00u);
  ka4D::DrawFlat(flat, 8, 0, 0, 0, 4, 4);
  ka4D::EndScene();
  EXPECT_EQ(Back(1, 1), 0x010101u);
  EXPECT_EQ(Back(9, 1), 0x00FF00u);
}

TEST_F(FlatDraw, BlendedFullScreenFlatAddsThenLeavesBlendingOff) {
  StartWithTexture(4, 4);
  const int32_t full = ka4D::Flat::Create();
  ka4D::SetFlatCorners(full, 0, 0, 64, 0, 0, 48, 64, 48);
  ka4D::SetFlatColor(full, 1, 1, 1);
  ka4D::SetFlatAlpha(full, 0.5f);
  kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x102030);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawPrimitiveBlended(full, 3);
  ka4D::EndScene();
  // White at alpha 0x7F adds 0x7F to each channel, so 0x10 becomes 0x8F. Mode 3 adds here, whereas
  // in SetBlendMode adding is mode 2.
  EXPECT_EQ(Back(0, 0), 0x8F9FAFu);
  EXPECT_EQ(Back(63, 47), 0x8F9FAFu);
  EXPECT_EQ(ka4D::Device()->GetRenderState(host::d3d::RS_ALPHABLENDENABLE), 0u);
  // Black at half opacity with mode 4 halves the picture.
  ka4D::SetFlatColor(full, 0, 0, 0);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawPrimitiveBlended(full, 4);
  ka4D::EndScene();
  // Each channel keeps 128 / 255 of its value: 0x8F is 143 and becomes about 72, or 0x48.
  EXPECT_EQ(Back(5, 5), 0x485058u);
}

TEST_F(FlatDraw, FullTableReportsLoadOnceAndCreateEveryTime) {
  StartWithTexture(4, 4);
  // Record 0 is the camera's, so flats are handed out in order from 1 and the table holds
  // kPrimitiveCount - 1 of them.
  for (int32_t i = 1; i < ka4D::kPrimitiveCount; ++i) ASSERT_EQ(ka4D::Flat::Load(0), i);
  BoxTexts();
  EXPECT_EQ(ka4D::Flat::Load(0), 0);
  EXPECT_EQ(ka4D::Flat::Load(0), 0);
  auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("一部オブジェクトが描画されない可能性があります。"), std::string::npos);
  EXPECT_EQ(ka4D::Flat::Create(), 0);
  EXPECT_EQ(ka4D::Flat::Create(), 0);
  EXPECT_EQ(BoxTexts().size(), 2u);
  ka4D::ReleaseAllObjects3D();
  EXPECT_EQ(ka4D::PrimitiveTable[0].vertexFormat, ka4D::kCameraFormat);
  EXPECT_EQ(ka4D::FirstFreeRecord(), 1);
}

TEST_F(FlatDraw, FlatWithoutVertexBufferKeepsFieldsAndDrawsNothing) {
  const int32_t tex = StartWithTexture(4, 4);
  ka4D::test::SetVertexBufferCreationFails(true);
  const int32_t flat = ka4D::Flat::Load(tex);
  ASSERT_GT(flat, 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  ka4D::SetFlatAlpha(flat, 0.25f);
  // Setters store their value in the record even when there are no vertices to write it to.
  EXPECT_EQ(ka4D::PrimitiveTable[size_t(flat)].alpha[0], 0.25f);
  ASSERT_TRUE(ka4D::BeginScene());
  ka4D::DrawFlat(flat, 1, 2, 0, 0, 4, 4);
  ka4D::EndScene();
  EXPECT_EQ(ka4D::PrimitiveTable[size_t(flat)].x, 1.0f);
  EXPECT_EQ(ka4D::LockPrimitive(flat), 0);
  // Surface restore makes the buffer once creation works again.
  ka4D::test::SetVertexBufferCreationFails(false);
  // Restoring surfaces also makes the missing buffer, so the flat can be locked again without
  // being loaded anew.
  kaDraw::RestoreSurfaces();
  EXPECT_EQ(ka4D::LockPrimitive(flat), 1);
  ka4D::UnlockPrimitive(flat);
  ka4D::Flat::Release(flat);
  EXPECT_EQ(ka4D::PrimitiveTable[size_t(flat)].vertexFormat, 0u);
}

}  // namespace
