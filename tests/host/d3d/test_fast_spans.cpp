// The device draws the chips' common case through a leaner loop. It must give
// exactly the pixels of the general loop: these scenes are drawn with the
// leaner loop allowed and without, and compared pixel by pixel. Rectangles
// may go through integer spans instead, whose pixels must stay within the
// bound the device's header states: a third drawing checks that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/core/results.h"
#include "host/d3d/device.h"

namespace {

using host::PixelFormat;
using host::Surface;
using host::TLVertex;
namespace d3d = host::d3d;

constexpr int kW = 96, kH = 72;

struct Settings {
  PixelFormat target, texture;
  int texW, texH;
  uint32_t minFilter, magFilter;
  bool blend;
  uint32_t src, dest;
  bool perspective;
  bool z;  // a Z buffer with this test
  uint32_t zFunc;
  bool zWrite;
  bool dither = false;  // ordered dithering (16-bit targets)
  bool hardEdges = false;  // texels clear or opaque only, colours opaque: sprites cut from a keyed picture
};

// One random scene: quads of every size and turn, partly off the target,
// some on whole pixels with whole texels (every sample on a texel edge),
// texture coordinates inside, across and far outside 0..1.
struct Scene {
  std::vector<TLVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<uint32_t> texels;
  std::vector<uint32_t> background;
  std::vector<float> depths;
};

Scene MakeScene(uint32_t seed, const Settings& s) {
  std::mt19937 rng(seed);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  Scene sc;
  for (int i = 0; i < s.texW * s.texH; ++i) {
    uint32_t t = rng();
    if (pick(4) == 0) t &= 0x00FFFFFFu;  // fully transparent texels
    if (pick(4) == 0) t |= 0xFF000000u;  // opaque ones
    if (s.hardEdges) t = pick(3) == 0 ? t & 0x00FFFFFFu : t | 0xFF000000u;
    sc.texels.push_back(t);
  }
  for (int i = 0; i < kW * kH; ++i) sc.background.push_back(rng());
  for (int i = 0; i < kW * kH; ++i) sc.depths.push_back(pick(8) == 0 ? 0.5f : uni(0, 1));
  for (int q = 0; q < 40; ++q) {
    const int kind = pick(4);
    float cx, cy, hw, hh, angle = 0;
    if (kind == 0) {
      // On whole pixels, one texel a pixel or a whole multiple.
      const int w = s.texW * (1 + pick(2)), h = s.texH * (1 + pick(2));
      cx = float(pick(kW + 20) - 10) + w / 2.0f;
      cy = float(pick(kH + 20) - 10) + h / 2.0f;
      // Some off whole pixels, still on the 1/256 grid.
      if (pick(4) == 0) cx += 0.25f * float(pick(4)), cy += 0.5f * float(pick(2));
      hw = w / 2.0f, hh = h / 2.0f;
    } else {
      cx = uni(-15, kW + 15), cy = uni(-15, kH + 15);
      hw = uni(0.3f, 30), hh = uni(0.3f, 30);
      if (kind >= 2) angle = uni(0, 6.2832f);
    }
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (pick(3) == 0) u0 = uni(-3, 3), v0 = uni(-3, 3), u1 = uni(-3, 3), v1 = uni(-3, 3);
    if (pick(10) == 0) u0 = uni(-5000, 5000), u1 = u0 + uni(-2, 2);
    uint32_t diffuse[4];
    diffuse[0] = pick(4) == 0 ? 0xFFFFFFFFu : rng();
    for (int k = 1; k < 4; ++k) diffuse[k] = pick(5) == 0 ? rng() : diffuse[0];
    if (s.hardEdges)
      for (uint32_t& d : diffuse) d |= 0xFF000000u;
    const float c = std::cos(angle), sn = std::sin(angle);
    const float corner[4][2] = {{-hw, hh}, {-hw, -hh}, {hw, hh}, {hw, -hh}};
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
    // One depth for the whole quad (texels still land on pixel edges) or
    // one a corner.
    const float quadRhw = s.perspective && pick(2) ? uni(0.2f, 2.0f) : 1.0f;
    const bool rhwPerCorner = s.perspective && pick(2);
    // Rectangles at one depth half the time, as sprites are drawn.
    const bool oneDepth = kind == 0 && pick(2);
    const float quadDepth = pick(4) == 0 ? 0.5f : uni(0, 1);
    const auto base = uint16_t(sc.vertices.size());
    for (int k = 0; k < 4; ++k) {
      const float x = cx + corner[k][0] * c - corner[k][1] * sn, y = cy + corner[k][0] * sn + corner[k][1] * c;
      const float rhw = rhwPerCorner ? uni(0.2f, 2.0f) : quadRhw;
      const uint32_t specular = pick(8) == 0 ? 0xFF000000u | (rng() & 0x3F3F3Fu) : 0xFF000000u;
      // Some quads flat at the depth some Z values hold, for the equal tests.
      const float depth = kind == 1 ? 0.5f : oneDepth ? quadDepth : uni(0, 1);
      sc.vertices.push_back({x, y, depth, rhw, diffuse[k], specular, uv[k][0], uv[k][1]});
    }
    // Both windings, so culling is off in the draw.
    for (int k : {0, 1, 2, 1, 3, 2}) sc.indices.push_back(uint16_t(base + k));
  }
  return sc;
}

struct Drawn {
  std::vector<uint32_t> pixels;
  std::vector<float> depths;
  uint32_t fastTriangles, rectTriangles;
};

enum class Loop { kGeneral, kLeaner, kSpans };

Drawn Render(const Scene& sc, const Settings& s, Loop loop, bool specular) {
  Surface target(kW, kH, s.target, host::MemoryKind::System);
  Surface tex(s.texW, s.texH, s.texture, host::MemoryKind::System);
  const uint32_t targetMask = target.BitCount() == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  const uint32_t texMask = tex.BitCount() == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) target.PutRaw(x, y, sc.background[size_t(y * kW + x)] & targetMask);
  for (int y = 0; y < s.texH; ++y)
    for (int x = 0; x < s.texW; ++x) tex.PutRaw(x, y, sc.texels[size_t(y * s.texW + x)] & texMask);
  host::ZBuffer zb(kW, kH, 16);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) zb.Row(y)[x] = sc.depths[size_t(y * kW + x)];
  host::D3DDevice d(&target, s.z ? &zb : nullptr);
  d.fastSpans = loop != Loop::kGeneral;
  d.rectSpans = loop == Loop::kSpans;
  d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_MODULATE);
  d.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
  d.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  d.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
  d.SetTextureStageState(0, d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
  d.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
  d.SetTextureStageState(0, d3d::TSS_MINFILTER, s.minFilter);
  d.SetTextureStageState(0, d3d::TSS_MAGFILTER, s.magFilter);
  d.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
  d.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, s.perspective);
  d.SetRenderState(d3d::RS_SPECULARENABLE, specular);
  d.SetRenderState(d3d::RS_ALPHABLENDENABLE, s.blend);
  d.SetRenderState(d3d::RS_SRCBLEND, s.src);
  d.SetRenderState(d3d::RS_DESTBLEND, s.dest);
  d.SetRenderState(d3d::RS_ZFUNC, s.zFunc);
  d.SetRenderState(d3d::RS_ZWRITEENABLE, s.zWrite);
  d.SetRenderState(d3d::RS_DITHERENABLE, s.dither);
  d.SetTexture(0, &tex);
  host::D3DViewport vp;
  vp.x = 3, vp.y = 2, vp.width = kW - 7, vp.height = kH - 5;
  d.SetViewport(vp);
  EXPECT_EQ(d.BeginScene(), host::D3D_OK);
  EXPECT_EQ(d.DrawIndexedTL(sc.vertices.data(), uint32_t(sc.vertices.size()), sc.indices.data(),
                            uint32_t(sc.indices.size())),
            host::D3D_OK);
  d.EndScene();
  Drawn out{{}, {}, d.fastTriangles, d.rectTriangles};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      out.pixels.push_back(target.GetRaw(x, y));
      out.depths.push_back(zb.Row(y)[x]);
    }
  return out;
}

// The largest difference of one channel between two pixels of a format, in
// the channel's own units.
int ChannelDistance(uint32_t a, uint32_t b, PixelFormat f) {
  const host::PixelFormatDesc d = host::Describe(f);
  int most = 0;
  for (uint32_t mask : {d.redMask, d.greenMask, d.blueMask, d.alphaMask}) {
    if (!mask) continue;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    most = std::max(most, std::abs(int((a & mask) >> shift) - int((b & mask) >> shift)));
  }
  return most;
}

TEST(D3dFastSpans, LeanerLoopGivesTheGeneralLoopsPixels) {
  const PixelFormat targets[] = {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5};
  const PixelFormat textures[] = {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::A4R4G4B4,
                                  PixelFormat::A1R5G5B5, PixelFormat::R5G6B5};
  struct Blend {
    bool on;
    uint32_t src, dest;
  } blends[] = {{false, d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA},
                {true, d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA},
                {true, d3d::BLEND_SRCALPHA, d3d::BLEND_ONE},
                {true, d3d::BLEND_ZERO, d3d::BLEND_INVSRCALPHA}};  // not for the leaner loop
  const uint32_t filters[][2] = {{d3d::TFN_POINT, d3d::TFG_POINT},
                                 {d3d::TFN_LINEAR, d3d::TFG_LINEAR},
                                 {d3d::TFN_POINT, d3d::TFG_LINEAR},
                                 {d3d::TFN_LINEAR, d3d::TFG_POINT}};
  uint32_t seed = 1;
  uint32_t fastSeen = 0, rectSeen = 0;
  int worst = 0;
  for (PixelFormat target : targets)
    for (PixelFormat texture : textures)
      for (const Blend& b : blends)
        for (const auto& f : filters)
          {
              // Perspective and the specular switch alternate with the seed.
              const bool perspective = seed % 2 == 0, specular = seed % 4 < 2;
              const int sizes[][2] = {{16, 16}, {5, 3}, {1, 1}};
              const auto& size = sizes[seed % 3];
              // A Z buffer in two scenes of three, under each test in turn.
              const uint32_t zFuncs[] = {d3d::CMP_LESSEQUAL, d3d::CMP_LESS, d3d::CMP_GREATER, d3d::CMP_EQUAL,
                                         d3d::CMP_ALWAYS, d3d::CMP_NEVER};
              const bool z = seed % 3 != 0;
              Settings s{target, texture, size[0],   size[1],
                               f[0],   f[1],    b.on,      b.src,
                               b.dest, perspective, z, zFuncs[(seed / 3) % 6],
                               seed % 5 != 0};
              s.dither = seed % 7 < 3;
              const Scene sc = MakeScene(seed++, s);
              const Drawn general = Render(sc, s, Loop::kGeneral, specular);
              const Drawn fast = Render(sc, s, Loop::kLeaner, specular);
              const Drawn spans = Render(sc, s, Loop::kSpans, specular);
              // Four pixels at a time or eight: the same pixels.
              host::test::SetD3DNarrowSimd(true);
              const Drawn narrow = Render(sc, s, Loop::kSpans, specular);
              host::test::SetD3DNarrowSimd(false);
              if (narrow.pixels != spans.pixels || narrow.depths != spans.depths) {
                size_t at = 0;
                while (at < spans.pixels.size() && spans.pixels[at] == narrow.pixels[at]) ++at;
                ADD_FAILURE() << "four-pixel spans differ from eight-pixel ones; seed " << seed - 1 << " at " << at % kW
                              << "," << at / kW << std::hex << " eight " << (at < spans.pixels.size() ? spans.pixels[at] : 0)
                              << " four " << (at < spans.pixels.size() ? narrow.pixels[at] : 0) << std::dec << " filters "
                              << f[0] << "/" << f[1] << " blend " << b.src << "/" << b.dest << (b.on ? "" : " off")
                              << " texture " << int(texture) << " z " << s.z;
                return;
              }
              // Staged texel rows or texels gathered one by one: the same pixels.
              host::test::SetD3DStagedRows(false);
              const Drawn gathered = Render(sc, s, Loop::kSpans, specular);
              host::test::SetD3DStagedRows(true);
              if (gathered.pixels != spans.pixels || gathered.depths != spans.depths) {
                size_t at = 0;
                while (at < spans.pixels.size() && spans.pixels[at] == gathered.pixels[at]) ++at;
                ADD_FAILURE() << "staged texel rows differ from gathered texels; seed " << seed - 1 << " at "
                              << at % kW << "," << at / kW << std::hex << " staged "
                              << (at < spans.pixels.size() ? spans.pixels[at] : 0) << " gathered "
                              << (at < spans.pixels.size() ? gathered.pixels[at] : 0) << std::dec << " filters "
                              << f[0] << "/" << f[1] << " texture " << int(texture) << " target " << int(target);
                return;
              }
              EXPECT_EQ(general.fastTriangles + general.rectTriangles + fast.rectTriangles, 0u);
              fastSeen += fast.fastTriangles;
              rectSeen += spans.rectTriangles;
              // The integer spans: the same Z and within the stated bound.
              const int bound = f[0] == d3d::TFN_POINT && f[1] == d3d::TFG_POINT ? 1 : 2;
              for (size_t i = 0; i < general.pixels.size(); ++i) {
                const int dist = ChannelDistance(general.pixels[i], spans.pixels[i], target);
                worst = std::max(worst, dist);
                if (dist > bound) {
                  ADD_FAILURE() << "integer spans off by " << dist << " at (" << i % kW << ", " << i / kW
                                << "): general " << std::hex << general.pixels[i] << " spans " << spans.pixels[i]
                                << std::dec << "; seed " << seed - 1;
                  return;
                }
              }
              if (general.depths != spans.depths) {
                ADD_FAILURE() << "Z buffers differ with integer spans; seed " << seed - 1;
                return;
              }
              int differ = 0, first = -1;
              for (size_t i = 0; i < general.pixels.size(); ++i)
                if (general.pixels[i] != fast.pixels[i]) {
                  if (first < 0) first = int(i);
                  ++differ;
                }
              if (general.depths != fast.depths) {
                ADD_FAILURE() << "Z buffers differ; seed " << seed - 1;
                return;
              }
              if (differ) {
                ADD_FAILURE() << differ << " pixels differ, first at (" << first % kW << ", " << first / kW
                              << "): general " << std::hex << general.pixels[size_t(first)] << " leaner "
                              << fast.pixels[size_t(first)] << std::dec << "; seed " << seed - 1 << " target "
                              << int(target) << " texture " << int(texture) << " blend " << b.src << "/" << b.dest
                              << (b.on ? "" : " off") << " filters " << f[0] << "/" << f[1]
                              << (perspective ? " perspective" : "") << (specular ? " specular" : "")
                              << (s.z ? " Z func " + std::to_string(s.zFunc) : "");
                return;
              }
            }
  // The comparison means something only if the leaner loop drew a good share.
  EXPECT_GT(fastSeen, 1000u);
  EXPECT_GT(rectSeen, 300u);
  std::printf("integer spans drew %u triangles; largest channel difference %d\n", rectSeen, worst);
}

// Sprites whose texels are either clear or opaque under an opaque colour, as
// a keyed picture turned texture gives: groups of pixels mixing both take a
// blend without arithmetic, which must match the general loop's.
TEST(D3dFastSpans, HardEdgedSpritesBlendAsTheGeneralLoop) {
  uint32_t seed = 9001;
  int rects = 0;
  for (PixelFormat target : {PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::R5G6B5})
    for (PixelFormat texture : {PixelFormat::A8R8G8B8, PixelFormat::A1R5G5B5})
      for (uint32_t filter : {d3d::TFN_POINT, d3d::TFN_LINEAR}) {
        Settings s{target, texture, 16, 16, filter, filter == d3d::TFN_POINT ? d3d::TFG_POINT : d3d::TFG_LINEAR,
                   true, d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA, false, true, d3d::CMP_LESSEQUAL, true};
        s.hardEdges = true;
        const Scene sc = MakeScene(seed++, s);
        const Drawn general = Render(sc, s, Loop::kGeneral, false);
        const Drawn spans = Render(sc, s, Loop::kSpans, false);
        host::test::SetD3DStagedRows(false);
        const Drawn gathered = Render(sc, s, Loop::kSpans, false);
        host::test::SetD3DStagedRows(true);
        rects += int(spans.rectTriangles);
        EXPECT_EQ(gathered.pixels, spans.pixels) << "seed " << seed - 1;
        EXPECT_EQ(general.depths, spans.depths) << "seed " << seed - 1;
        const int bound = filter == d3d::TFN_POINT ? 1 : 2;
        for (size_t i = 0; i < general.pixels.size(); ++i)
          if (ChannelDistance(general.pixels[i], spans.pixels[i], target) > bound) {
            ADD_FAILURE() << "off at (" << i % kW << ", " << i / kW << "): general " << std::hex
                          << general.pixels[i] << " spans " << spans.pixels[i] << std::dec << "; seed " << seed - 1;
            break;
          }
      }
  EXPECT_GT(rects, 40);
}

// The device works out what its states mean for rectangles once, when they
// change. A device that drew before each change must draw as a new device
// given the same states from the start.
TEST(D3dFastSpans, StateChangesBetweenDrawsTakeEffect) {
  struct Change {
    const char* what;
    std::function<void(host::D3DDevice&)> set;
  };
  const Change changes[] = {
      {"blend off", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 0); }},
      {"blend on", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1); }},
      {"additive", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_ONE); }},
      {"blend the leaner loop lacks", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_ONE); }},
      {"alpha blend", [](host::D3DDevice& d) {
         d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
         d.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
       }},
      {"linear", [](host::D3DDevice& d) {
         d.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_LINEAR);
         d.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_LINEAR);
       }},
      {"point", [](host::D3DDevice& d) {
         d.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_POINT);
         d.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_POINT);
       }},
      {"Z less", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ZFUNC, d3d::CMP_LESS); }},
      {"Z not written", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ZWRITEENABLE, 0); }},
      {"Z off", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_FALSE); }},
      {"Z on", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_TRUE); }},
      {"viewport", [](host::D3DDevice& d) { d.SetViewport({10, 6, 50, 40, 0.0f, 1.0f}); }},
      {"culled", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_CW); }},
      {"not culled", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE); }},
      {"flat", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_SHADEMODE, d3d::SHADE_FLAT); }},
      {"specular", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_SPECULARENABLE, 1); }},
      {"alpha test", [](host::D3DDevice& d) {
         d.SetRenderState(d3d::RS_ALPHATESTENABLE, 1);
         d.SetRenderState(d3d::RS_ALPHAREF, 0x80);
         d.SetRenderState(d3d::RS_ALPHAFUNC, d3d::CMP_GREATER);
       }},
      {"no alpha test", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_ALPHATESTENABLE, 0); }},
      {"texture only", [](host::D3DDevice& d) { d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_SELECTARG1); }},
      {"modulate", [](host::D3DDevice& d) { d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_MODULATE); }},
      {"wire frame", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_FILLMODE, d3d::FILL_WIREFRAME); }},
      {"solid", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_FILLMODE, d3d::FILL_SOLID); }},
      {"dither", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_DITHERENABLE, 1); }},
      {"perspective", [](host::D3DDevice& d) { d.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, 1); }},
  };
  for (PixelFormat format : {PixelFormat::X8R8G8B8, PixelFormat::R5G6B5}) {
    Settings s{format, PixelFormat::A8R8G8B8, 16, 16, d3d::TFN_POINT, d3d::TFG_POINT, true, d3d::BLEND_SRCALPHA,
               d3d::BLEND_INVSRCALPHA, false, true, d3d::CMP_LESSEQUAL, true};
    // Sprites: rectangles on whole pixels at one depth each, a texel a
    // pixel or scaled, some under a colour, a few with a specular colour.
    Scene sc = MakeScene(77, s);
    sc.vertices.clear(), sc.indices.clear();
    std::mt19937 rng(5);
    for (int q = 0; q < 30; ++q) {
      const float x0 = float(int(rng() % (kW + 8)) - 8), y0 = float(int(rng() % (kH + 8)) - 8);
      const float w = float(8 + rng() % 24), h = float(8 + rng() % 24), z = float(rng() % 100) / 100.0f;
      const uint32_t diffuse = rng() % 2 ? 0xFFFFFFFFu : rng() | 0x40000000u;
      const uint32_t specular = rng() % 6 ? 0xFF000000u : 0xFF202020u;
      const auto base = uint16_t(sc.vertices.size());
      sc.vertices.push_back({x0, y0 + h, z, 1, diffuse, specular, 0, 1});
      sc.vertices.push_back({x0, y0, z, 1, diffuse, specular, 0, 0});
      sc.vertices.push_back({x0 + w, y0 + h, z, 1, diffuse, specular, 1, 1});
      sc.vertices.push_back({x0 + w, y0, z, 1, diffuse, specular, 1, 0});
      for (int k : {0, 1, 2, 1, 3, 2}) sc.indices.push_back(uint16_t(base + k));
    }
    Surface tex(s.texW, s.texH, s.texture, host::MemoryKind::System);
    for (int y = 0; y < s.texH; ++y)
      for (int x = 0; x < s.texW; ++x) tex.PutRaw(x, y, sc.texels[size_t(y * s.texW + x)]);
    const uint32_t mask = format == PixelFormat::R5G6B5 ? 0xFFFFu : 0xFFFFFFFFu;
    struct Canvas {
      Surface target;
      host::ZBuffer zb;
      host::D3DDevice device;
      explicit Canvas(PixelFormat f) : target(kW, kH, f, host::MemoryKind::System), zb(kW, kH, 16), device(&target, &zb) {}
    };
    auto start = [&](Canvas& c) {
      host::D3DDevice& d = c.device;
      d.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
      d.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
      d.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
      d.SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE);
      d.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, 0);
      d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
      d.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
      d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
      d.SetTexture(0, &tex);
    };
    // Each quad its own draw call, as sprites are drawn.
    auto draw = [&](Canvas& c) {
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          c.target.PutRaw(x, y, sc.background[size_t(y * kW + x)] & mask);
          c.zb.Row(y)[x] = sc.depths[size_t(y * kW + x)];
        }
      c.device.BeginScene();
      for (size_t q = 0; q + 5 < sc.indices.size(); q += 6)
        EXPECT_EQ(c.device.DrawIndexedTL(sc.vertices.data(), uint32_t(sc.vertices.size()), &sc.indices[q], 6),
                  host::D3D_OK);
      c.device.EndScene();
    };
    Canvas running(format);
    start(running);
    draw(running);
    for (size_t k = 0; k < std::size(changes); ++k) {
      changes[k].set(running.device);
      draw(running);
      Canvas fresh(format);
      start(fresh);
      for (size_t i = 0; i <= k; ++i) changes[i].set(fresh.device);
      draw(fresh);
      bool same = true;
      for (int y = 0; y < kH && same; ++y)
        for (int x = 0; x < kW && same; ++x)
          same = running.target.GetRaw(x, y) == fresh.target.GetRaw(x, y) &&
                 running.zb.Row(y)[x] == fresh.zb.Row(y)[x];
      EXPECT_TRUE(same) << "after \"" << changes[k].what << "\" on target " << int(format);
    }
    EXPECT_GT(running.device.rectTriangles, 500u);
  }
}

// Sprites drawn as the runtime's flats draw them: the texture's whole
// picture over a rectangle of its size, u from 0.5 / (W + 0.5) to 1, so a
// pixel steps a little under one texel and the last column's right
// neighbour (and the last row's lower one) wraps to the first. Some lie
// partly off the target, so rows start inside the texture too. Staged rows
// must give the gathered texels' pixels exactly (overlapping sprites on a
// dithering target drift from the general loop layer by layer, each layer
// within the bound; the scenes above hold that bound).
TEST(D3dFastSpans, RuntimeFlatsMatchGatheredTexels) {
  const int sizes[][2] = {{32, 32}, {13, 7}, {5, 3}, {80, 9}, {9, 40}};
  uint32_t seed = 4711;
  int rects = 0;
  for (PixelFormat target : {PixelFormat::X8R8G8B8, PixelFormat::R5G6B5})
    for (PixelFormat texture : {PixelFormat::A8R8G8B8, PixelFormat::A1R5G5B5, PixelFormat::R5G6B5})
      for (uint32_t filter : {d3d::TFN_POINT, d3d::TFN_LINEAR})
        for (const auto& size : sizes) {
          Settings s{target, texture, size[0], size[1], filter,
                     filter == d3d::TFN_POINT ? d3d::TFG_POINT : d3d::TFG_LINEAR, true, d3d::BLEND_SRCALPHA,
                     d3d::BLEND_INVSRCALPHA, true, true, d3d::CMP_LESSEQUAL, true};
          s.dither = target == PixelFormat::R5G6B5;
          Scene sc = MakeScene(seed++, s);  // texels, background and depths
          sc.vertices.clear(), sc.indices.clear();
          std::mt19937 rng(seed);
          const float W = float(size[0]), H = float(size[1]);
          const float uL = 0.5f / (W + 0.5f), vT = 0.5f / (H + 0.5f);
          for (int q = 0; q < 12; ++q) {
            const float x0 = float(int(rng() % uint32_t(kW + size[0])) - size[0] / 2);
            const float y0 = float(int(rng() % uint32_t(kH + size[1])) - size[1] / 2);
            const uint32_t diffuse = q % 3 == 0 ? 0xFFFFFFFFu : 0xFF000000u | rng();
            const auto base = uint16_t(sc.vertices.size());
            const TLVertex v[4] = {{x0, y0 + H, 0.25f, 0.99f, diffuse, 0xFF000000u, uL, 1},
                                   {x0, y0, 0.25f, 0.99f, diffuse, 0xFF000000u, uL, vT},
                                   {x0 + W, y0 + H, 0.25f, 0.99f, diffuse, 0xFF000000u, 1, 1},
                                   {x0 + W, y0, 0.25f, 0.99f, diffuse, 0xFF000000u, 1, vT}};
            sc.vertices.insert(sc.vertices.end(), v, v + 4);
            for (int k : {0, 1, 2, 1, 3, 2}) sc.indices.push_back(uint16_t(base + k));
          }
          const Drawn spans = Render(sc, s, Loop::kSpans, false);
          host::test::SetD3DStagedRows(false);
          const Drawn gathered = Render(sc, s, Loop::kSpans, false);
          host::test::SetD3DStagedRows(true);
          rects += int(spans.rectTriangles);
          EXPECT_EQ(gathered.pixels, spans.pixels) << "size " << size[0] << "x" << size[1] << " texture "
                                                   << int(texture) << " target " << int(target) << " filter " << filter;
          EXPECT_EQ(gathered.depths, spans.depths);
        }
  EXPECT_GT(rects, 300);
}

#if defined(__SSE2__)
// Steps of the integer spans taken as one multiply must give what the
// two-step forms give for every input.
// The linear filter mixes two 8-bit values a, b with an 8-bit weight w (0..256)
// of b as (a (256 - w) + b w + 128) >> 8; the spans take it as
// a + mulhrs(b - a, w x 128), with 32767 standing for 256 x 128.
__attribute__((target("ssse3"))) uint32_t RoundingMultiplyMismatches() {
  uint32_t mismatches = 0;
  for (int w = 0; w <= 256; ++w) {
    const __m128i weight = _mm_set1_epi16(int16_t(w == 256 ? 32767 : w * 128));
    for (int a = 0; a < 256; ++a) {
      const __m128i av = _mm_set1_epi16(int16_t(a));
      for (int b0 = 0; b0 < 256; b0 += 8) {
        const __m128i bv = _mm_add_epi16(_mm_set1_epi16(int16_t(b0)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        alignas(16) int16_t got[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(got),
                        _mm_add_epi16(av, _mm_mulhrs_epi16(_mm_sub_epi16(bv, av), weight)));
        for (int k = 0; k < 8; ++k)
          mismatches += got[k] != (a * (256 - w) + (b0 + k) * w + 128) >> 8;
      }
    }
  }
  return mismatches;
}

// The quotient by 255 rounded, (t + (t >> 8)) >> 8 with t = x + 128, taken
// as the high half of t x 257, for every product of two channels.
uint32_t QuotientMultiplyMismatches() {
  uint32_t mismatches = 0;
  for (int x = 0; x <= 255 * 255; x += 8) {
    const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_set1_epi16(int16_t(x)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)),
                                    _mm_set1_epi16(128));
    alignas(16) uint16_t got[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(got), _mm_mulhi_epu16(t, _mm_set1_epi16(257)));
    for (int k = 0; k < 8 && x + k <= 255 * 255; ++k) {
      const int tk = x + k + 128;
      mismatches += got[k] != (tk + (tk >> 8)) >> 8;
    }
  }
  return mismatches;
}

// The dithered level's quotient by 255, floor(y / 255) for y = c x max +
// threshold up to 255 x 63 + 247, taken as the high half of (y + 1) x 257.
uint32_t DitherQuotientMismatches() {
  uint32_t mismatches = 0;
  constexpr int kTop = 255 * 63 + 247;
  for (int y = 0; y <= kTop; y += 8) {
    const __m128i y1 = _mm_add_epi16(_mm_set1_epi16(int16_t(y + 1)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    alignas(16) uint16_t got[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(got), _mm_mulhi_epu16(y1, _mm_set1_epi16(257)));
    for (int k = 0; k < 8 && y + k <= kTop; ++k) mismatches += got[k] != (y + k) / 255;
  }
  return mismatches;
}

TEST(D3dFastSpans, OneMultiplyStepsAreExact) {
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3";
  EXPECT_EQ(RoundingMultiplyMismatches(), 0u);
  EXPECT_EQ(QuotientMultiplyMismatches(), 0u);
  EXPECT_EQ(DitherQuotientMismatches(), 0u);
}
#endif

}  // namespace
