// The device's point and wire-frame fills, dithering on 16-bit targets and
// specular highlights of lit vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "host/core/results.h"
#include "host/d3d/device.h"

namespace {

using host::PixelFormat;
using host::Surface;
using host::TLVertex;
namespace d3d = host::d3d;

struct Modes : ::testing::Test {
  Surface target{64, 48, PixelFormat::X8R8G8B8, host::MemoryKind::System};
  host::D3DDevice dev{&target, nullptr};

  void SetUp() override {
    dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
    // Added, so a pixel drawn twice shows.
    dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
    dev.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_ONE);
    dev.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ONE);
    ASSERT_EQ(dev.BeginScene(), host::D3D_OK);
  }
  std::map<uint32_t, int> Histogram() const {
    std::map<uint32_t, int> h;
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x) ++h[target.GetRaw(x, y) & 0xFFFFFF];
    return h;
  }
  // A clockwise right triangle with its corners at (10, 10), (30, 10), (10, 30).
  void Triangle(uint32_t fill, float offset = 0) {
    const TLVertex v[3] = {{10 + offset, 10, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {30 + offset, 10, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {10 + offset, 30, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    dev.SetRenderState(d3d::RS_FILLMODE, fill);
    ASSERT_EQ(dev.DrawIndexedTL(v, 3, idx, 3), host::D3D_OK);
  }
};

TEST_F(Modes, WireFrameDrawsEachEdgeOnceAndNothingInside) {
  Triangle(d3d::FILL_WIREFRAME);
  const auto h = Histogram();
  EXPECT_EQ(h.count(0x202020u), 0u) << "no pixel twice";
  ASSERT_EQ(h.count(0x101010u), 1u);
  EXPECT_EQ(h.at(0x101010u), 60);  // three edges of 20 steps
  for (const auto& [x, y] : {std::pair{10, 10}, {29, 10}, {30, 10}, {20, 20}, {10, 30}, {10, 20}})
    EXPECT_EQ(target.GetRaw(x, y) & 0xFFFFFF, 0x101010u) << x << "," << y;
  EXPECT_EQ(target.GetRaw(15, 15) & 0xFFFFFF, 0u) << "inside";
  EXPECT_EQ(target.GetRaw(31, 10) & 0xFFFFFF, 0u);
}

TEST_F(Modes, PointFillDrawsTheCornersOnly) {
  Triangle(d3d::FILL_POINT);
  const auto h = Histogram();
  ASSERT_EQ(h.count(0x101010u), 1u);
  EXPECT_EQ(h.at(0x101010u), 3);
  EXPECT_EQ(target.GetRaw(30, 10) & 0xFFFFFF, 0x101010u);
  EXPECT_EQ(target.GetRaw(10, 30) & 0xFFFFFF, 0x101010u);
}

TEST_F(Modes, OutlinesAreCulledAndClippedLikeSolidTriangles) {
  // Counter-clockwise: culled by default.
  const TLVertex ccw[3] = {{10, 10, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {10, 30, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {30, 10, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  dev.SetRenderState(d3d::RS_FILLMODE, d3d::FILL_WIREFRAME);
  ASSERT_EQ(dev.DrawIndexedTL(ccw, 3, idx, 3), host::D3D_OK);
  EXPECT_EQ(Histogram().size(), 1u);
  // Far past the edges of the target: only the visible part is drawn, quickly.
  const TLVertex far[3] = {{-1e9f, 5, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {1e9f, 5, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0},
                           {0, 1e9f, 0, 1, 0xFF101010u, 0xFF000000u, 0, 0}};
  ASSERT_EQ(dev.DrawIndexedTL(far, 3, idx, 3), host::D3D_OK);
  EXPECT_EQ(target.GetRaw(0, 5) & 0xFFFFFF, 0x101010u);
  EXPECT_EQ(target.GetRaw(63, 5) & 0xFFFFFF, 0x101010u);
  // A solid fill after the outlines still fills.
  dev.SetRenderState(d3d::RS_FILLMODE, d3d::FILL_SOLID);
  Triangle(d3d::FILL_SOLID, 30);
  EXPECT_EQ(target.GetRaw(45, 15) & 0xFFFFFF, 0x101010u);
}

TEST(DeviceDither, SixteenBitColoursBetweenLevelsSpreadOverNeighbours) {
  Surface target{16, 16, PixelFormat::R5G6B5, host::MemoryKind::System};
  host::D3DDevice dev{&target, nullptr};
  dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  ASSERT_EQ(dev.BeginScene(), host::D3D_OK);
  auto draw = [&](uint32_t diffuse) {
    const TLVertex v[4] = {{0, 16, 0, 1, diffuse, 0xFF000000u, 0, 0},
                           {0, 0, 0, 1, diffuse, 0xFF000000u, 0, 0},
                           {16, 16, 0, 1, diffuse, 0xFF000000u, 0, 0},
                           {16, 0, 0, 1, diffuse, 0xFF000000u, 0, 0}};
    const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(dev.DrawIndexedTL(v, 4, quad, 6), host::D3D_OK);
  };
  auto reds = [&] {
    std::map<uint32_t, int> h;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ++h[target.GetRaw(x, y) >> 11];
    return h;
  };
  // Red 128 / 255 lies at 15.56 of 31 levels.
  draw(0xFF800000u);
  EXPECT_EQ(reds(), (std::map<uint32_t, int>{{16, 256}})) << "without dithering every pixel rounds";
  dev.SetRenderState(d3d::RS_DITHERENABLE, 1);
  draw(0xFF800000u);
  EXPECT_EQ(reds(), (std::map<uint32_t, int>{{15, 7 * 16}, {16, 9 * 16}}));
  // Each 4 x 4 block holds the same mix.
  int high = 0;
  for (int y = 4; y < 8; ++y)
    for (int x = 8; x < 12; ++x) high += (target.GetRaw(x, y) >> 11) == 16;
  EXPECT_EQ(high, 9);
  // A colour on a level stays exact.
  draw(0xFFFFFFFFu);
  EXPECT_EQ(reds(), (std::map<uint32_t, int>{{31, 256}}));
}

TEST(DeviceDither, EveryPathGivesTheSameDitheredPixels) {
  // Textured rectangles and triangles in the states the quicker paths take,
  // drawn with them and without: the same pixels from the leaner loop, and
  // from the integer spans the same within the header's bound (one level with
  // point sampling, two with linear filtering).
  // 4-bit texels fall between the target's levels; 5-6-5 texels are its levels.
  Surface texture4{8, 8, PixelFormat::A4R4G4B4, host::MemoryKind::System};
  Surface texture565{8, 8, PixelFormat::R5G6B5, host::MemoryKind::System};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      texture4.PutRaw(x, y, uint32_t(0x8000 | (x * 2) << 8 | (y * 2) << 4 | 0x7));
      texture565.PutRaw(x, y, uint32_t((x * 3) << 11 | (y * 7) << 5 | 9));
    }
  const Surface* texture = nullptr;
  auto render = [&](int quick, uint32_t diffuse, bool blend, bool linear) {
    Surface target{24, 24, PixelFormat::R5G6B5, host::MemoryKind::System};
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) target.PutRaw(x, y, uint32_t(x * 2731 + y * 977) & 0xFFFF);
    host::D3DDevice dev{&target, nullptr};
    dev.fastSpans = quick >= 1;
    dev.rectSpans = quick >= 2;
    dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
    dev.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
    dev.SetTextureStageState(0, d3d::TSS_MAGFILTER, linear ? d3d::TFG_LINEAR : d3d::TFG_POINT);
    dev.SetTextureStageState(0, d3d::TSS_MINFILTER, linear ? d3d::TFN_LINEAR : d3d::TFN_POINT);
    dev.SetRenderState(d3d::RS_DITHERENABLE, 1);
    dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, blend ? 1 : 0);
    dev.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
    dev.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
    dev.SetTexture(0, texture);
    EXPECT_EQ(dev.BeginScene(), host::D3D_OK);
    const TLVertex rect[4] = {{2, 18, 0, 1, diffuse, 0xFF000000u, 0, 1},
                              {2, 2, 0, 1, diffuse, 0xFF000000u, 0, 0},
                              {18, 18, 0, 1, diffuse, 0xFF000000u, 1, 1},
                              {18, 2, 0, 1, diffuse, 0xFF000000u, 1, 0}};
    const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(dev.DrawIndexedTL(rect, 4, quad, 6), host::D3D_OK);
    const TLVertex tri[3] = {{5.3f, 6.1f, 0, 1, diffuse, 0xFF000000u, 0, 0},
                             {22.7f, 9.4f, 0, 1, diffuse, 0xFF000000u, 1, 0.2f},
                             {8.2f, 23.5f, 0, 1, diffuse, 0xFF000000u, 0.3f, 1}};
    const uint16_t one[3] = {0, 1, 2};
    EXPECT_EQ(dev.DrawIndexedTL(tri, 3, one, 3), host::D3D_OK);
    std::vector<uint32_t> px;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) px.push_back(target.GetRaw(x, y));
    return px;
  };
  for (const Surface* t : {&texture4, &texture565}) {
    texture = t;
    for (const uint32_t diffuse : {0xFFFFFFFFu, 0xC0807060u})
      for (const bool blend : {false, true})
        for (const bool linear : {false, true}) {
          const std::vector<uint32_t> general = render(0, diffuse, blend, linear);
          EXPECT_EQ(render(1, diffuse, blend, linear), general)
              << std::hex << diffuse << " blend " << blend << " linear " << linear << " 565 " << (t == &texture565);
          const std::vector<uint32_t> spans = render(2, diffuse, blend, linear);
          int most = 0;
          for (size_t i = 0; i < general.size(); ++i)
            for (const auto& [shift, bits] : {std::pair{11, 31u}, {5, 63u}, {0, 31u}})
              most = std::max(most, std::abs(int((general[i] >> shift) & bits) - int((spans[i] >> shift) & bits)));
          EXPECT_LE(most, linear ? 2 : 1) << std::hex << diffuse << " blend " << blend << " linear " << linear;
        }
  }
}

// Point-sampled sprites on an R5G6B5 target with dithering on, as the runtime
// starts the device: every pixel holds its texel's channels narrowed with the
// 4 x 4 ordered-dither threshold of its place, whichever loop draws it, and a
// clear texel under alpha blending keeps the target's bits. The reference
// works from each texel channel's own value: floor(v / vmax x lmax + (2b + 1)
// / 32), b the matrix entry in row y & 3, column x & 3.
TEST(DeviceDither, PointSampledSpritesHoldTheOrderedDitherOnEveryLoop) {
  constexpr int kW = 56, kH = 24, kTexW = 16, kTexH = 8;
  constexpr uint32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The integer spans take 16-bit texels through 8 bits, which may move a
  // level by one at some thresholds (the bound the device's header states);
  // 1-5-5-5 texels here use the 5-bit values that come out the same either
  // way, so every loop must give the reference exactly.
  constexpr uint32_t kRedBlue5[16] = {0, 1, 4, 5, 8, 9, 13, 14, 17, 18, 22, 23, 26, 27, 30, 31};
  constexpr uint32_t kGreen5[10] = {0, 4, 9, 13, 14, 17, 18, 22, 27, 31};
  struct Channel {
    uint32_t mask;
    int shift;
    uint32_t max;
  };
  auto channels = [](PixelFormat f) {
    const host::PixelFormatDesc d = host::Describe(f);
    std::vector<Channel> out;
    for (uint32_t mask : {d.redMask, d.greenMask, d.blueMask}) {
      int shift = 0;
      while (!((mask >> shift) & 1u)) ++shift;
      out.push_back({mask, shift, mask >> shift});
    }
    return out;
  };
  const std::vector<Channel> dst = channels(PixelFormat::R5G6B5);
  // (place, texel) -> the target pixel, dithered or rounded to nearest.
  auto narrow = [&](uint32_t texel, PixelFormat f, int x, int y, bool dither) {
    const std::vector<Channel> src = channels(f);
    uint32_t out = 0;
    for (size_t k = 0; k < 3; ++k) {
      const uint64_t v = (texel & src[k].mask) >> src[k].shift, vmax = src[k].max, lmax = dst[k].max;
      const uint64_t twice = dither ? 2 * kBayer[y & 3][x & 3] + 1 : 16;
      const uint64_t level = std::min<uint64_t>((v * lmax * 32 + vmax * twice) / (32 * vmax), lmax);
      out |= uint32_t(level) << dst[k].shift;
    }
    return out;
  };
  // Sprites as the runtime draws them: whole texels on whole pixels, a texel
  // a pixel or 2 x 2 pixels, one partly off the target's left edge.
  struct Sprite {
    int x, y, scale;
  };
  const Sprite sprites[] = {{3, 1, 1}, {22, 6, 2}, {-5, 15, 1}};
  auto background = [](int x, int y) { return uint32_t(x * 2731 + y * 977) & 0xFFFFu; };

  for (const PixelFormat format : {PixelFormat::A8R8G8B8, PixelFormat::A4R4G4B4, PixelFormat::A1R5G5B5}) {
    // Texels between the target's levels, a fifth of them clear.
    Surface texture{kTexW, kTexH, format, host::MemoryKind::System};
    for (int y = 0; y < kTexH; ++y)
      for (int x = 0; x < kTexW; ++x) {
        const uint32_t h = uint32_t(x * 0x9E3779B1u + y * 0x85EBCA77u) >> 7;
        const bool clear = (x + 3 * y) % 5 == 0;
        uint32_t t = 0;
        if (format == PixelFormat::A8R8G8B8)
          t = (clear ? 0u : 0xFF000000u) | (h & 0xFFFFFFu);
        else if (format == PixelFormat::A4R4G4B4)
          t = (clear ? 0u : 0xF000u) | (h & 0xFFFu);
        else
          t = (clear ? 0u : 0x8000u) | kRedBlue5[h & 15] << 10 | kGreen5[(h >> 4) % 10] << 5 | kRedBlue5[(h >> 8) & 15];
        texture.PutRaw(x, y, t);
      }
    for (const bool blend : {false, true}) {
      // What every pixel must hold, and how many of them dithering changes.
      std::vector<uint32_t> want;
      int drawn = 0, dithered = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          uint32_t px = background(x, y);
          for (const Sprite& s : sprites) {
            const int tx = (x - s.x) / s.scale, ty = (y - s.y) / s.scale;
            if (x < s.x || y < s.y || tx >= kTexW || ty >= kTexH) continue;
            const uint32_t texel = texture.GetRaw(tx, ty);
            if (blend && (texel & host::Describe(format).alphaMask) == 0) continue;
            px = narrow(texel, format, x, y, true);
            ++drawn;
            dithered += px != narrow(texel, format, x, y, false);
          }
          want.push_back(px);
        }
      // The fixture's colours lie between the target's levels: dithering moves
      // one pixel in eight or more off the nearest level.
      ASSERT_GT(dithered * 8, drawn) << "texture " << int(format);

      // general loop, leaner loop, integer spans eight pixels at a time and
      // four, and with texels gathered one by one.
      const struct {
        const char* what;
        bool fast, rect, narrowSimd, staged;
      } loops[] = {{"general loop", false, false, false, true},
                   {"leaner loop", true, false, false, true},
                   {"integer spans", true, true, false, true},
                   {"integer spans, four pixels at a time", true, true, true, true},
                   {"integer spans, texels gathered", true, true, false, false}};
      for (const auto& loop : loops) {
        Surface target{kW, kH, PixelFormat::R5G6B5, host::MemoryKind::System};
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) target.PutRaw(x, y, background(x, y));
        host::D3DDevice dev{&target, nullptr};
        dev.fastSpans = loop.fast;
        dev.rectSpans = loop.rect;
        host::test::SetD3DNarrowSimd(loop.narrowSimd);
        host::test::SetD3DStagedRows(loop.staged);
        dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
        dev.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
        dev.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
        dev.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_POINT);
        dev.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_POINT);
        dev.SetRenderState(d3d::RS_DITHERENABLE, 1);
        dev.SetRenderState(d3d::RS_ALPHABLENDENABLE, blend ? 1 : 0);
        dev.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
        dev.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
        dev.SetTexture(0, &texture);
        EXPECT_EQ(dev.BeginScene(), host::D3D_OK);
        for (const Sprite& s : sprites) {
          const float x0 = float(s.x), y0 = float(s.y), x1 = float(s.x + kTexW * s.scale),
                      y1 = float(s.y + kTexH * s.scale);
          const TLVertex v[4] = {{x0, y1, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 1},
                                 {x0, y0, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
                                 {x1, y1, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 1, 1},
                                 {x1, y0, 0, 1, 0xFFFFFFFFu, 0xFF000000u, 1, 0}};
          const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
          EXPECT_EQ(dev.DrawIndexedTL(v, 4, quad, 6), host::D3D_OK);
        }
        dev.EndScene();
        host::test::SetD3DNarrowSimd(false);
        host::test::SetD3DStagedRows(true);
        // The spans must have drawn every sprite, or they are not what is checked.
        if (loop.rect) {
          EXPECT_EQ(dev.rectTriangles, 2u * std::size(sprites)) << loop.what;
        }
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            const uint32_t got = target.GetRaw(x, y), expected = want[size_t(y * kW + x)];
            if (got != expected && wrong++ < 3)
              ADD_FAILURE() << loop.what << ", texture " << int(format) << (blend ? ", blended" : "") << ": ("
                            << x << ", " << y << ") holds " << std::hex << got << ", want " << expected << std::dec;
          }
        EXPECT_EQ(wrong, 0) << loop.what << ", texture " << int(format) << (blend ? ", blended" : "");
      }
    }
  }
}

TEST(DeviceSpecular, LitVerticesGetHighlightsOnlyWithSpecularOn) {
  Surface target{32, 32, PixelFormat::X8R8G8B8, host::MemoryKind::System};
  host::D3DDevice dev{&target, nullptr};
  dev.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  // A square facing the eye at the origin, lit head-on by a directional light.
  float data[4][8] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0},
                      {-1, 1, 0.5f, 0, 0, -1, 0, 0},
                      {1, -1, 0.5f, 0, 0, -1, 0, 0},
                      {1, 1, 0.5f, 0, 0, -1, 0, 0}};
  host::D3DVertexBuffer vb(d3d::FVF_VERTEX, 4, true);
  void* bits = nullptr;
  ASSERT_EQ(vb.Lock(&bits), host::D3D_OK);
  std::memcpy(bits, data, sizeof data);
  vb.Unlock();
  host::D3DLight light;
  light.type = d3d::LIGHT_DIRECTIONAL;
  light.direction[2] = 1;
  light.specular = {1, 0, 0, 1};
  dev.SetLight(0, light);
  dev.LightEnable(0, true);
  host::D3DMaterial m;
  m.specular = {1, 1, 1, 1};
  m.diffuse.a = 1;
  m.power = 8;
  dev.SetMaterial(m);
  dev.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
  // The eye far back on the axis (the view moves the scene 1000 away): every
  // corner sees the square head-on.
  host::D3DMatrix view;
  view.m[3][2] = 1000;
  dev.SetTransform(d3d::TS_VIEW, view);
  ASSERT_EQ(dev.BeginScene(), host::D3D_OK);
  const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
  auto centreRed = [&] {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) target.PutRaw(x, y, 0x123456);
    EXPECT_EQ(dev.DrawIndexedPrimitiveVB(vb, 0, 4, quad, 6), host::D3D_OK);
    const uint32_t c = target.GetRaw(16, 16) & 0xFFFFFF;
    EXPECT_EQ(c & 0xFFFF, 0u) << "a red light's highlight on a black material";
    return c >> 16;
  };
  EXPECT_EQ(centreRed(), 0u) << "no highlights while specular is off";
  dev.SetRenderState(d3d::RS_SPECULARENABLE, 1);
  EXPECT_GE(centreRed(), 0xFCu) << "head-on: the full highlight";
  m.power = 0;
  dev.SetMaterial(m);
  EXPECT_EQ(centreRed(), 0u) << "a material without power has no highlight";
  // Light from 45 degrees aside: N.H = cos 22.5, to the eighth power about 0.53.
  m.power = 8;
  dev.SetMaterial(m);
  light.direction[0] = 1;
  dev.SetLight(0, light);
  const uint32_t aside = centreRed();
  EXPECT_GE(aside, 128u);
  EXPECT_LE(aside, 142u);
}

}  // namespace
