// The 32-bit software blitters against pixman on the same surfaces: additive
// blend, 50 % blend and rotate-zoom of a round 64 x 64 and 256 x 256 sprite
// onto a 640 x 480 target. Before timing, each pair is checked to give the
// same pixels. Each pixman peer works on the formats that get its fast path
// where the pixels come out the same:
//
//   additive   ours DrawAddBlend32      pixman ADD (saturating per channel) of
//                                       the sprite onto the target, both seen
//                                       as A8R8G8B8 (same memory: our fourth
//                                       byte is 0 in both, and 0 + 0 stays 0)
//   additive,  the same, pixman seeing  X8R8G8B8 has no fast path for ADD:
//   flattering both as X8R8G8B8         kept to compare with older runs only
//   50 %       ours DrawHalf32          pixman OVER of the sprite premultiplied
//                                       at alpha 128 (colour s >> 1, alpha 0
//                                       where the sprite is 0); d * 127 / 255
//                                       rounded equals d >> 1 for every d
//   rotozoom   ours DrawZoomRot32       pixman OVER, nearest, affine transform
//                                       of the same angle and zoom
//   60 %       ours DrawSpBlend32 at    pixman OVER of the keyed sprite (alpha
//              0.6                      255 inside, 0 outside) through a solid
//                                       60 % mask (timed only: pixman rounds
//                                       where we truncate)
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "host/video/surface.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kX = 101, kY = 77;

struct Setup {
  const int kSprite, kSlot;
  std::unique_ptr<host::Surface> target;
  host::Surface* sprite = nullptr;
  std::unique_ptr<host::Surface> premultiplied;  // pixman's 50 % input
  std::unique_ptr<host::Surface> alphaSprite;    // pixman's keyed input
  pixman_image_t* pixTarget = nullptr;
  pixman_image_t* pixSprite = nullptr;
  pixman_image_t* pixPremultiplied = nullptr;
  pixman_image_t* pixAlpha = nullptr;
  pixman_image_t* pixAlphaPlain = nullptr;  // the keyed sprite without the rotozoom's transform
  pixman_image_t* pixTargetA = nullptr;  // the target and the sprite seen as A8R8G8B8
  pixman_image_t* pixSpriteA = nullptr;

  Setup(int size, int slot) : kSprite(size), kSlot(slot) {
    kaDraw::AnalysePixelFormat(0xFF0000, 0xFF00, 0xFF, &kaDraw::ScreenPixelFormat);
    for (int i = 0; i < 450; ++i) kaDraw::SineTable[size_t(i)] = int32_t(std::sin(i * M_PI / 180.0) * 360.0);
    target = std::make_unique<host::Surface>(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
    auto& obj = kaDraw::DrawObjectTable[kSlot];
    obj.surface = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::X8R8G8B8,
                                                  host::MemoryKind::System);
    sprite = obj.surface.get();
    premultiplied = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::A8R8G8B8,
                                                    host::MemoryKind::System);
    alphaSprite = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::A8R8G8B8,
                                                  host::MemoryKind::System);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) {
        // A round sprite: transparent (0) outside the circle.
        const int dx = x - kSprite / 2, dy = y - kSprite / 2, r = kSprite * 15 / 32;
        const uint32_t s = dx * dx + dy * dy < r * r ? (next() >> 8) & 0xFFFFFF : 0;
        sprite->PutRaw(x, y, s);
        premultiplied->PutRaw(x, y, s ? 0x80000000u | ((s >> 1) & 0x7F7F7Fu) : 0);
        alphaSprite->PutRaw(x, y, s ? 0xFF000000u | s : 0);
      }
    Attach();
    kaDraw::State.clipRect[0] = 0;
    kaDraw::State.clipRect[1] = 0;
    kaDraw::State.clipRect[2] = kW;
    kaDraw::State.clipRect[3] = kH;
    pixTarget = Wrap(PIXMAN_x8r8g8b8, *target);
    pixSprite = Wrap(PIXMAN_x8r8g8b8, *sprite);
    pixPremultiplied = Wrap(PIXMAN_a8r8g8b8, *premultiplied);
    pixAlpha = Wrap(PIXMAN_a8r8g8b8, *alphaSprite);
    pixAlphaPlain = Wrap(PIXMAN_a8r8g8b8, *alphaSprite);
    pixTargetA = Wrap(PIXMAN_a8r8g8b8, *target);
    pixSpriteA = Wrap(PIXMAN_a8r8g8b8, *sprite);
  }
  ~Setup() {
    for (pixman_image_t* i : {pixTarget, pixSprite, pixPremultiplied, pixAlpha, pixAlphaPlain, pixTargetA, pixSpriteA})
      pixman_image_unref(i);
    kaDraw::Target = nullptr;
    kaDraw::DrawObjectTable[kSlot].surface.reset();
  }
  // The runtime draws onto this set-up's target.
  void Attach() { kaDraw::Target = target.get(); }
  static pixman_image_t* Wrap(pixman_format_code_t f, host::Surface& s) {
    return pixman_image_create_bits(f, s.Width(), s.Height(), reinterpret_cast<uint32_t*>(s.Row(0)), s.Pitch());
  }
  void Background() {
    uint32_t seed = 777;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) target->PutRaw(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  }
};

Setup& S(int size) {
  static Setup small(64, 10), large(256, 11);
  Setup& s = size == 64 ? small : large;
  s.Attach();
  return s;
}

// The transform pixman needs for our rotate-zoom of the whole sprite into
// the rectangle (kX, kY, kX + size, kY + size): destination to source,
// sampled at pixel centres.
void RotoTransform(Setup& st, int angle, float zoom) {
  // The same whole-number sine and cosine (scaled by 360) as ours.
  const int a = ((angle % 360) + 360) % 360;
  const double s = kaDraw::SineTable[size_t(a)] / 360.0, c = kaDraw::SineTable[size_t(a + 90)] / 360.0;
  const double hw = std::trunc(zoom * float(st.kSprite >> 1)), hh = hw;
  // Our mapping: u = ((1 - c) hw + s hh + c i - s j) / z and v = ((1 - c) hh - s hw + s i + c j) / z,
  // i and j relative to the rectangle. pixman samples at X + 0.5 and takes
  // floor(value - e); two units of e make that our truncation.
  const double m00 = c / zoom, m01 = -s / zoom, m10 = s / zoom, m11 = c / zoom;
  const double e2 = 2.0 / 65536.0;
  const double bx = ((1 - c) * hw + s * hh) / zoom - m00 * (kX + 0.5) - m01 * (kY + 0.5) + e2;
  const double by = ((1 - c) * hh - s * hw) / zoom - m10 * (kX + 0.5) - m11 * (kY + 0.5) + e2;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(m00);
  t.matrix[0][1] = pixman_double_to_fixed(m01);
  t.matrix[0][2] = pixman_double_to_fixed(bx);
  t.matrix[1][0] = pixman_double_to_fixed(m10);
  t.matrix[1][1] = pixman_double_to_fixed(m11);
  t.matrix[1][2] = pixman_double_to_fixed(by);
  pixman_image_set_transform(st.pixAlpha, &t);
  pixman_image_set_filter(st.pixAlpha, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(st.pixAlpha, PIXMAN_REPEAT_NONE);
}

using Op = void (*)(Setup&);

void OursAdd(Setup& s) { kaDraw::DrawAddBlend32(kX, kY, s.kSlot, 0, 0, s.kSprite, s.kSprite); }
void PixmanAdd(Setup& s) {
  pixman_image_composite32(PIXMAN_OP_ADD, s.pixSpriteA, nullptr, s.pixTargetA, 0, 0, 0, 0, kX, kY, s.kSprite,
                           s.kSprite);
}
void PixmanAddX8(Setup& s) {
  pixman_image_composite32(PIXMAN_OP_ADD, s.pixSprite, nullptr, s.pixTarget, 0, 0, 0, 0, kX, kY, s.kSprite,
                           s.kSprite);
}
void OursHalf(Setup& s) { kaDraw::DrawHalf32(kX, kY, s.kSlot, 0, 0, s.kSprite, s.kSprite); }
void PixmanHalf(Setup& s) {
  pixman_image_composite32(PIXMAN_OP_OVER, s.pixPremultiplied, nullptr, s.pixTarget, 0, 0, 0, 0, kX, kY,
                           s.kSprite, s.kSprite);
}
void OursSpBlend(Setup& s) { kaDraw::DrawSpBlend32(kX, kY, 0.6f, s.kSlot, 0, 0, s.kSprite, s.kSprite); }
void PixmanSpBlend(Setup& s) {
  static pixman_image_t* mask = [] {
    const pixman_color_t c{0, 0, 0, uint16_t(0.6 * 65535)};
    return pixman_image_create_solid_fill(&c);
  }();
  pixman_image_composite32(PIXMAN_OP_OVER, s.pixAlphaPlain, mask, s.pixTarget, 0, 0, 0, 0, kX, kY, s.kSprite,
                           s.kSprite);
}
int gAngle = 30;
float gZoom = 0.8f;
void OursRoto(Setup& s) {
  kaDraw::DrawZoomRot32(kX, kY, kX + s.kSprite, kY + s.kSprite, gAngle, gZoom, s.kSlot, 0, 0, s.kSprite, s.kSprite);
}
void PixmanRoto(Setup& s) {
  pixman_image_composite32(PIXMAN_OP_OVER, s.pixAlpha, nullptr, s.pixTarget, kX, kY, 0, 0, kX, kY, s.kSprite,
                           s.kSprite);
}

// Runs both on the same background and counts the differing pixels; with
// `whole`, all 32 bits of each pixel, else the colour channels only.
int Differences(Setup& s, Op ours, Op theirs, bool whole) {
  const uint32_t mask = whole ? 0xFFFFFFFFu : 0xFFFFFFu;
  s.Background();
  ours(s);
  std::vector<uint32_t> a(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) a[size_t(y) * kW + x] = s.target->GetRaw(x, y) & mask;
  s.Background();
  theirs(s);
  int diff = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((s.target->GetRaw(x, y) & mask) != a[size_t(y) * kW + x]) ++diff;
  return diff;
}

void Run(benchmark::State& state, int size, Op fn) {
  Setup& s = S(size);
  s.Background();
  for (auto _ : state) {
    fn(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * size * size);
}

struct Pair {
  const char* what;
  const char* name;
  Op ours, theirs;
  bool goal;
};
const Pair kPairs[] = {
    {"additive", "add", OursAdd, PixmanAdd, true},
    {"50% blend", "half", OursHalf, PixmanHalf, true},
    {"60% blend", "spblend", OursSpBlend, PixmanSpBlend, true},
    {"rotozoom", "rotozoom", OursRoto, PixmanRoto, true},
    {"additive, pixman on X8R8G8B8 (no fast path; flattering)", "add-x8", OursAdd, PixmanAddX8, false},
};

}  // namespace

int main(int argc, char** argv) {
  for (int size : {64, 256})
    for (const Pair& p : kPairs) {
      const std::string tail = std::string(p.name) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(("ours/" + tail).c_str(), Run, size, p.ours);
      benchmark::RegisterBenchmark(("pixman/" + tail).c_str(), Run, size, p.theirs);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int size : {64, 256}) {
    Setup& s = S(size);
    gAngle = 30;
    gZoom = 0.8f;
    RotoTransform(s, gAngle, gZoom);
    const int rotoDiff30 = Differences(s, OursRoto, PixmanRoto, false);
    // Angle 0 at zoom 0.5 maps exactly in both; other angles differ at edges
    // (our sine table is whole numbers scaled by 360).
    gAngle = 0;
    gZoom = 0.5f;
    RotoTransform(s, gAngle, gZoom);
    const int rotoDiff = Differences(s, OursRoto, PixmanRoto, false);
    gAngle = 30;
    gZoom = 0.8f;
    RotoTransform(s, gAngle, gZoom);
    const int addDiff = Differences(s, OursAdd, PixmanAdd, true);
    const int halfDiff = Differences(s, OursHalf, PixmanHalf, false);
    std::printf("%d x %d, same pixels: add (all 32 bits) %s (%d differ), 50%% %s (%d differ), rotozoom 0/0.5 %s "
                "(%d differ); rotozoom 30/0.8: %d of %d sprite pixels differ\n",
                size, size, addDiff ? "NO" : "yes", addDiff, halfDiff ? "NO" : "yes", halfDiff,
                rotoDiff ? "NO" : "yes", rotoDiff, rotoDiff30, size * size);
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int size : {64, 256}) {
    std::printf("\n%d x %d sprite onto 640 x 480, 32 bit (ratios of medians)\n", size, size);
    for (const Pair& p : kPairs) {
      const std::string tail = std::string(p.name) + "/" + std::to_string(size);
      const double a = reporter.Seconds("ours/" + tail), b = reporter.Seconds("pixman/" + tail);
      if (a <= 0 || b <= 0) continue;
      char label[96];
      std::snprintf(label, sizeof label, "%-10s ours %8.2f us  pixman %8.2f us  ours/pixman", p.what, a * 1e6, b * 1e6);
      if (p.goal) PrintRatio(label, a / b, 1.0);
      else PrintComparison(label, a / b);
    }
  }
  return 0;
}
