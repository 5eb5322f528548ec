#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/core/results.h"
#include "host/d3d/device.h"

namespace {

using host::PixelFormat;
using host::Surface;
using host::TLVertex;
namespace d3d = host::d3d;

constexpr uint16_t kQuad[6] = {0, 1, 2, 1, 3, 2};

// The four vertices of an axis-aligned quad in the flat order: bottom-left,
// top-left, bottom-right, top-right.
void Quad(TLVertex v[4], float x0, float y0, float x1, float y1, uint32_t diffuse, float u0 = 0, float v0 = 0,
          float u1 = 1, float v1 = 1) {
  v[0] = {x0, y1, 0, 1, diffuse, 0xFF000000u, u0, v1};
  v[1] = {x0, y0, 0, 1, diffuse, 0xFF000000u, u0, v0};
  v[2] = {x1, y1, 0, 1, diffuse, 0xFF000000u, u1, v1};
  v[3] = {x1, y0, 0, 1, diffuse, 0xFF000000u, u1, v0};
}

struct DeviceFixture : ::testing::Test {
  Surface target{64, 48, PixelFormat::X8R8G8B8, host::MemoryKind::System};
  host::ZBuffer z{64, 48, 16};
  host::D3DDevice dev{&target, &z};

  void SetUp() override {
    // The runtime's stage set-up: texture × diffuse for colour and alpha.
    dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
    ASSERT_EQ(dev.BeginScene(), host::D3D_OK);
  }
  void Fill(uint32_t value) {
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) target.PutRaw(x, y, value);
  }
  void Draw(const TLVertex* v) { ASSERT_EQ(dev.DrawIndexedTL(v, 4, kQuad, 6), host::D3D_OK); }
  int Count(uint32_t value) {
    int n = 0;
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) n += target.GetRaw(x, y) == value;
    return n;
  }
};

TEST_F(DeviceFixture, QuadCoversItsPixelsOnceWithTheTopLeftRule) {
  Fill(0);
  dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
  dev.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_ONE);
  dev.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ONE);
  TLVertex v[4];
  Quad(v, 10, 20, 42, 36, 0xFF101010u);
  Draw(v);
  // Added once per pixel: the shared diagonal is not drawn twice.
  EXPECT_EQ(Count(0x101010u), 32 * 16);
  EXPECT_EQ(target.GetRaw(10, 20), 0x101010u);
  EXPECT_EQ(target.GetRaw(41, 35), 0x101010u);
  EXPECT_EQ(target.GetRaw(42, 20), 0u);
  EXPECT_EQ(target.GetRaw(10, 36), 0u);
  EXPECT_EQ(target.GetRaw(9, 20), 0u);
}

TEST_F(DeviceFixture, TurnedQuadsLeaveNoGapsAndNoDoubleCover) {
  dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
  dev.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_ONE);
  dev.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ONE);
  for (int turn = 0; turn < 24; ++turn) {
    Fill(0);
    const double a = turn * 0.27, c = std::cos(a), s = std::sin(a);
    const double cx = 31.3, cy = 23.7, hw = 14.2, hh = 9.6;
    auto corner = [&](double ox, double oy, TLVertex* v) {
      *v = {float(cx + ox * c - oy * s), float(cy + ox * s + oy * c), 0, 1, 0xFF010101u, 0xFF000000u, 0, 0};
    };
    TLVertex v[4];
    corner(-hw, hh, &v[0]);
    corner(-hw, -hh, &v[1]);
    corner(hw, hh, &v[2]);
    corner(hw, -hh, &v[3]);
    Draw(v);
    int covered = 0;
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) {
        const uint32_t px = target.GetRaw(x, y);
        ASSERT_LE(px, 0x010101u) << "turn " << turn << " at " << x << "," << y;
        // Pixels well inside the quad are all drawn.
        const double dx = x - cx, dy = y - cy;
        const double u = dx * c + dy * s, w = -dx * s + dy * c;
        if (std::fabs(u) < hw - 1 && std::fabs(w) < hh - 1) {
          ASSERT_EQ(px, 0x010101u) << turn << " " << x << "," << y;
        }
        covered += px != 0;
      }
    // The covered count is the area give or take the rim.
    EXPECT_NEAR(covered, 4 * hw * hh, 2 * (hw + hh) + 4) << "turn " << turn;
  }
}

// A rectangle's two halves may come in any order, turn and split: each way
// it is drawn as one rectangle, its texture the right way round, as its
// halves drawn by separate calls give it. Two triangles that make no
// rectangle so, or no one texture map, are drawn as triangles.
TEST_F(DeviceFixture, RectanglesAreFoundWhateverTheIndexOrder) {
  Surface tex(8, 8, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tex.PutRaw(x, y, 0xFF000000u | uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | 0x55u);
  dev.SetTexture(0, &tex);
  dev.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
  dev.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_FALSE);
  auto snapshot = [&] {
    std::vector<uint32_t> px;
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) px.push_back(target.GetRaw(x, y));
    return px;
  };
  // Drawn whole and half by half; whether the whole went as a rectangle.
  auto compare = [&](const TLVertex* v, const uint16_t* idx, bool rectangle, const char* what) {
    Fill(0);
    ASSERT_EQ(dev.DrawIndexedTL(v, 4, idx, 3), host::D3D_OK);
    ASSERT_EQ(dev.DrawIndexedTL(v, 4, idx + 3, 3), host::D3D_OK);
    const std::vector<uint32_t> halves = snapshot();
    Fill(0);
    const uint32_t before = dev.rectTriangles;
    ASSERT_EQ(dev.DrawIndexedTL(v, 4, idx, 6), host::D3D_OK);
    EXPECT_EQ(dev.rectTriangles - before, rectangle ? 2u : 0u) << what;
    EXPECT_TRUE(snapshot() == halves) << what << ": " << idx[0] << idx[1] << idx[2] << " " << idx[3] << idx[4] << idx[5];
  };
  // Corners around the rectangle: top-left, top-right, bottom-right, bottom-left.
  const TLVertex v[4] = {{8, 8, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
                         {24, 8, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 1, 0},
                         {24, 24, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 1, 1},
                         {8, 24, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 1}};
  const uint16_t turns[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  for (int diagonal = 0; diagonal < 2; ++diagonal) {
    // The diagonal's ends and the corner on either side of it.
    const uint16_t ends[2] = {uint16_t(diagonal), uint16_t(diagonal + 2)};
    const uint16_t sides[2] = {uint16_t(diagonal + 1), uint16_t((diagonal + 3) % 4)};
    for (int first = 0; first < 2; ++first)
      for (const auto& t1 : turns)
        for (const auto& t2 : turns) {
          const uint16_t a[3] = {ends[0], ends[1], sides[first]}, b[3] = {ends[0], ends[1], sides[1 - first]};
          const uint16_t idx[6] = {a[t1[0]], a[t1[1]], a[t1[2]], b[t2[0]], b[t2[1]], b[t2[2]]};
          compare(v, idx, true, "rectangle");
        }
  }
  // Halves sharing a side overlap: two triangles.
  const uint16_t side[6] = {0, 1, 2, 0, 1, 3};
  compare(v, side, false, "shared side");
  // A corner off the rectangle.
  TLVertex off[4] = {v[0], v[1], v[2], v[3]};
  off[3].sx = 9;
  const uint16_t split[6] = {0, 1, 3, 1, 2, 3};
  compare(off, split, false, "corner off");
  // Texture coordinates of no one affine map.
  TLVertex bent[4] = {v[0], v[1], v[2], v[3]};
  bent[2].tu = 0.75f;
  compare(bent, split, false, "bent map");
}

TEST_F(DeviceFixture, PointSamplingMapsTexelsOneToOneAndModulatesByDiffuse) {
  Surface tex(4, 2, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) tex.PutRaw(x, y, 0xFF000000u | uint32_t(x * 0x40) << 16 | uint32_t(y * 0xFF));
  dev.SetTexture(0, &tex);
  TLVertex v[4];
  Quad(v, 0, 0, 4, 2, 0xFFFFFFFFu);
  Draw(v);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.GetRaw(x, y), tex.GetRaw(x, y) & 0xFFFFFFu) << x << "," << y;
  // Diffuse half grey halves the texel.
  Quad(v, 10, 0, 14, 2, 0xFF808080u);
  Draw(v);
  EXPECT_EQ(target.GetRaw(13, 1), 0x600080u);
}

TEST_F(DeviceFixture, BlendFactorPairsGiveTheirResults) {
  struct Case {
    uint32_t src, dest;
    uint32_t expected;
  } cases[] = {
      {d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA, 0xC02020u},  // normal: 0.5 × src + 0.5 × dst
      {d3d::BLEND_SRCALPHA, d3d::BLEND_ONE, 0xFF4040u},          // add: dst + 0.5 × src
      {d3d::BLEND_ZERO, d3d::BLEND_INVSRCALPHA, 0x402020u},      // subtract: dst × (1 − alpha)
      {d3d::BLEND_INVDESTCOLOR, d3d::BLEND_ZERO, 0x7F0000u},     // invert: (1 − dst) × src
      {d3d::BLEND_DESTCOLOR, d3d::BLEND_SRCALPHA, 0xC02020u},    // brightness: src × dst + dst × alpha
      {d3d::BLEND_ZERO, d3d::BLEND_SRCCOLOR, 0x800000u},         // multiply: dst × src
  };
  for (const Case& c : cases) {
    Fill(0x804040u);
    dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
    dev.SetRenderState(d3d::RS_SRCBLEND, c.src);
    dev.SetRenderState(d3d::RS_DESTBLEND, c.dest);
    TLVertex v[4];
    Quad(v, 0, 0, 2, 2, 0x80FF0000u);  // red at alpha 128
    Draw(v);
    const uint32_t got = target.GetRaw(1, 1);
    for (int shift : {0, 8, 16}) {
      const int g = int((got >> shift) & 255), e = int((c.expected >> shift) & 255);
      EXPECT_NEAR(g, e, 1) << "factors " << c.src << "/" << c.dest << " shift " << shift;
    }
  }
}

TEST_F(DeviceFixture, WithoutBlendingTheQuadIsOpaque) {
  Fill(0x804040u);
  TLVertex v[4];
  Quad(v, 0, 0, 2, 2, 0x10FF0000u);
  Draw(v);
  EXPECT_EQ(target.GetRaw(0, 0), 0xFF0000u);
}

TEST_F(DeviceFixture, ZTestKeepsTheNearerQuad) {
  Fill(0);
  dev.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
  TLVertex v[4];
  Quad(v, 0, 0, 4, 4, 0xFF0000FFu);
  for (TLVertex& p : v) p.sz = 0.25f;
  Draw(v);
  Quad(v, 0, 0, 4, 4, 0xFFFF0000u);
  for (TLVertex& p : v) p.sz = 0.5f;
  Draw(v);
  EXPECT_EQ(target.GetRaw(2, 2), 0xFFu);
  dev.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_FALSE);
  Draw(v);
  EXPECT_EQ(target.GetRaw(2, 2), 0xFF0000u);
}

// Depths as the buffer's rows give them: each one 1.0 at first, then what
// the clears in turn set, whole (kept as one value) or in part.
TEST_F(DeviceFixture, DepthClearsWholeAndInPartLayerInOrder) {
  auto depth = [&](int x, int y) { return z.Row(y)[x]; };
  host::ZBuffer fresh{64, 48, 16};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(fresh.Row(y)[x], 1.0f) << x << "," << y;

  const host::D3DClearRect part{4, 4, 12, 10};
  ASSERT_EQ(dev.Clear(1, &part, d3d::CLEAR_ZBUFFER, 0, 0.25f, 0), host::D3D_OK);  // over the first fill
  EXPECT_EQ(depth(4, 4), 0.25f);
  EXPECT_EQ(depth(11, 9), 0.25f);
  EXPECT_EQ(depth(12, 9), 1.0f);
  EXPECT_EQ(depth(63, 47), 1.0f);
  ASSERT_EQ(dev.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 0.5f, 0), host::D3D_OK);
  ASSERT_EQ(dev.Clear(1, &part, d3d::CLEAR_ZBUFFER, 0, 0.75f, 0), host::D3D_OK);  // over a whole clear not yet written
  EXPECT_EQ(depth(5, 5), 0.75f);
  EXPECT_EQ(depth(0, 0), 0.5f);
  EXPECT_EQ(depth(63, 47), 0.5f);
  // A viewport short of the buffer clears only its part.
  dev.SetViewport({0, 0, 64, 40, 0.0f, 1.0f});
  ASSERT_EQ(dev.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 0.125f, 0), host::D3D_OK);
  EXPECT_EQ(depth(63, 39), 0.125f);
  EXPECT_EQ(depth(63, 40), 0.5f);
  // A whole clear followed by a draw: the test sees the cleared depth.
  dev.SetViewport({0, 0, 64, 48, 0.0f, 1.0f});
  Fill(0);
  ASSERT_EQ(dev.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 0.3f, 0), host::D3D_OK);
  TLVertex v[4];
  Quad(v, 0, 0, 4, 4, 0xFF0000FFu);
  for (TLVertex& p : v) p.sz = 0.4f;  // behind the cleared depth: hidden
  Draw(v);
  EXPECT_EQ(target.GetRaw(2, 2), 0u);
  for (TLVertex& p : v) p.sz = 0.2f;
  Draw(v);
  EXPECT_EQ(target.GetRaw(2, 2), 0xFFu);
  EXPECT_EQ(depth(2, 2), 0.2f);
  EXPECT_EQ(depth(40, 40), 0.3f);
}

TEST_F(DeviceFixture, CullingDropsCounterClockwiseTrianglesByDefault) {
  Fill(0);
  TLVertex v[4];
  Quad(v, 0, 0, 4, 4, 0xFFFFFFFFu);
  const uint16_t reversed[6] = {0, 2, 1, 1, 2, 3};
  ASSERT_EQ(dev.DrawIndexedTL(v, 4, reversed, 6), host::D3D_OK);
  EXPECT_EQ(Count(0xFFFFFFu), 0);
  dev.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
  ASSERT_EQ(dev.DrawIndexedTL(v, 4, reversed, 6), host::D3D_OK);
  EXPECT_EQ(Count(0xFFFFFFu), 16);
}

TEST_F(DeviceFixture, ViewportLimitsDrawingAndClearing) {
  Fill(0x123456u);
  dev.SetViewport({4, 4, 8, 6, 0.0f, 1.0f});
  ASSERT_EQ(dev.Clear(0, nullptr, d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0), host::D3D_OK);
  EXPECT_EQ(Count(0), 8 * 6);
  EXPECT_EQ(target.GetRaw(3, 4), 0x123456u);
  TLVertex v[4];
  Quad(v, -100, -100, 200, 200, 0xFFFFFFFFu);
  Draw(v);
  EXPECT_EQ(Count(0xFFFFFFu), 8 * 6);
  EXPECT_EQ(target.GetRaw(12, 4), 0x123456u);
}

TEST_F(DeviceFixture, PerspectiveCorrectTexturingFollowsRhw) {
  // A 2-texel strip stretched over 8 pixels; the right edge four times as far.
  Surface tex(2, 1, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  tex.PutRaw(0, 0, 0xFF0000FFu);
  tex.PutRaw(1, 0, 0xFFFF0000u);
  dev.SetTexture(0, &tex);
  TLVertex v[4];
  Quad(v, 0, 0, 8, 1, 0xFFFFFFFFu);
  v[2].rhw = v[3].rhw = 0.25f;
  Draw(v);
  // u = (x/8 · 0.25) / (1 − x/8 + x/8 · 0.25): reaches 0.5 only at x = 6.4.
  EXPECT_EQ(target.GetRaw(6, 0), 0xFFu);
  EXPECT_EQ(target.GetRaw(7, 0), 0xFF0000u);
  dev.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, 0);
  Draw(v);
  EXPECT_EQ(target.GetRaw(4, 0), 0xFF0000u);
  EXPECT_EQ(target.GetRaw(3, 0), 0xFFu);
}

TEST_F(DeviceFixture, FilterFollowsMagnificationOrMinification) {
  Surface tex(2, 1, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  tex.PutRaw(0, 0, 0xFF000000u);
  tex.PutRaw(1, 0, 0xFFFFFFFFu);
  dev.SetTexture(0, &tex);
  dev.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_POINT);
  dev.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_LINEAR);
  TLVertex v[4];
  // Enlarged four times: point sampling keeps the hard edge.
  Quad(v, 0, 0, 8, 1, 0xFFFFFFFFu);
  Draw(v);
  EXPECT_EQ(target.GetRaw(3, 0), 0u);
  EXPECT_EQ(target.GetRaw(4, 0), 0xFFFFFFu);
  // Both texels on one pixel: the linear minification filter mixes them.
  Quad(v, 20, 0, 21, 1, 0xFFFFFFFFu);
  Draw(v);
  const uint32_t mixed = target.GetRaw(20, 0) & 0xFF;
  EXPECT_GT(mixed, 0x40u);
  EXPECT_LT(mixed, 0xC0u);
  // Linear magnification blends between texel centres.
  dev.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_LINEAR);
  Quad(v, 0, 2, 8, 3, 0xFFFFFFFFu);
  Draw(v);
  auto grey = [&](int x) { return target.GetRaw(x, 2) & 0xFF; };
  EXPECT_LT(grey(2), grey(4));
  EXPECT_LT(grey(4), grey(6));
  EXPECT_GT(grey(4), 0u);
}

TEST_F(DeviceFixture, SixteenBitTargetsAndTexturesConvertChannels) {
  Surface t16(8, 8, PixelFormat::R5G6B5, host::MemoryKind::System);
  host::D3DDevice d16(&t16, nullptr);
  Surface tex(1, 1, PixelFormat::A1R5G5B5, host::MemoryKind::System);
  tex.PutRaw(0, 0, 0x8000u | 0x7C00u);  // opaque red
  d16.SetTexture(0, &tex);
  ASSERT_EQ(d16.BeginScene(), host::D3D_OK);
  TLVertex v[4];
  Quad(v, 0, 0, 2, 2, 0xFFFFFFFFu);
  ASSERT_EQ(d16.DrawIndexedTL(v, 4, kQuad, 6), host::D3D_OK);
  EXPECT_EQ(t16.GetRaw(1, 1), 0xF800u);
  EXPECT_EQ(t16.GetRaw(2, 2), 0u);
}

TEST_F(DeviceFixture, BadInputDrawsNothingAndFailsCleanly) {
  Fill(0);
  TLVertex v[4];
  Quad(v, 0, 0, 4, 4, 0xFFFFFFFFu);
  const uint16_t outOfRange[3] = {0, 1, 9};
  EXPECT_EQ(dev.DrawIndexedTL(v, 4, outOfRange, 3), host::D3D_OK);
  v[1].sx = std::nanf("");
  Draw(v);
  Quad(v, 1e30f, -1e30f, 2e30f, 1e30f, 0xFFFFFFFFu);
  Draw(v);
  EXPECT_EQ(Count(0xFFFFFFu), 0);
  EXPECT_EQ(dev.DrawIndexedTL(v, 4, nullptr, 6), host::DDERR_INVALIDPARAMS);
  dev.EndScene();
  EXPECT_EQ(dev.DrawIndexedTL(v, 4, kQuad, 6), host::D3DERR_SCENE_NOT_IN_SCENE);
}

TEST_F(DeviceFixture, SceneFailsOnALostTargetUntilRestored) {
  dev.EndScene();
  target.MarkLost();
  EXPECT_EQ(dev.BeginScene(), host::DDERR_SURFACELOST);
  target.Restore();
  EXPECT_EQ(dev.BeginScene(), host::D3D_OK);
  EXPECT_EQ(dev.BeginScene(), host::D3DERR_SCENE_IN_SCENE);
}

TEST(D3dVertexBuffer, LockedBufferCannotBeDrawnOrLockedTwice) {
  Surface target(4, 4, PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::D3DDevice dev(&target, nullptr);
  host::D3DVertexBuffer vb(d3d::FVF_TLVERTEX, 4, true);
  void* p = nullptr;
  ASSERT_EQ(vb.Lock(&p), host::D3D_OK);
  void* q = nullptr;
  EXPECT_EQ(vb.Lock(&q), host::DDERR_SURFACEBUSY);
  ASSERT_EQ(dev.BeginScene(), host::D3D_OK);
  EXPECT_EQ(dev.DrawIndexedPrimitiveVB(vb, 0, 4, kQuad, 6), host::D3DERR_VERTEXBUFFERLOCKED);
  vb.Unlock();
  EXPECT_EQ(dev.DrawIndexedPrimitiveVB(vb, 0, 5, kQuad, 6), host::DDERR_INVALIDPARAMS);
}

TEST(D3dProfile, FormatsRoundTripAndTestProfilesReplaceTheDefault) {
  host::PixelFormat f;
  ASSERT_TRUE(host::SurfaceFormatOf(host::FormatOf(PixelFormat::A4R4G4B4), &f));
  EXPECT_EQ(f, PixelFormat::A4R4G4B4);
  host::D3DPixelFormat odd = host::FormatOf(PixelFormat::A8R8G8B8);
  odd.blueMask = 0x3;
  EXPECT_FALSE(host::SurfaceFormatOf(odd, &f));
  host::D3DProfile none;
  none.available = false;
  host::test::SetD3DProfile(none);
  EXPECT_FALSE(host::CurrentD3DProfile().available);
  host::test::ResetD3DProfile();
  EXPECT_TRUE(host::CurrentD3DProfile().available);
  EXPECT_EQ(host::CurrentD3DProfile().devices.size(), 1u);
}

}  // namespace
