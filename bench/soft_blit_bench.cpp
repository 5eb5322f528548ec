// The 32-bit software blitters against pixman on the same surfaces: additive
// blend, 50 % blend, 60 % blend and rotate-zoom of a round 64 x 64 and
// 256 x 256 sprite onto a 640 x 480 target. Each pixman peer works on the
// formats that get its fast path where the pixels come out the same:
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
//   60 %       ours DrawSpBlend32 at    pixman OVER of the keyed sprite (alpha
//              0.6                      255 inside, 0 outside) through a solid
//                                       60 % mask
//   rotozoom   ours DrawZoomRot32, a    pixman OVER, nearest, affine transform
//              keyed copy turned 30     of the same angle and zoom, of the
//              degrees at zoom 0.8      keyed sprite (alpha 255 inside, 0
//                                       outside: OVER copies the sprite's
//                                       pixels and keeps the target's where
//                                       the key is)
//
// Before timing, each pair runs once on the same background, with the
// arguments that are timed, and the run stops when the two differ beyond
// what the pair allows:
//   additive, 50 %       none: the same pixels (additive: all 32 bits)
//   60 %                 one step of a colour channel (pixman rounds each of
//                        its two products, we truncate their sum); pixels
//                        outside the sprite unchanged
//   rotozoom             each pixel drawn from a source pixel at most one
//                        pixel away, on each axis, from the other's (we step
//                        the turned position in whole pixels before dividing
//                        by the zoom, pixman divides the exact position): a
//                        pixel that one draws and the other leaves lies at
//                        the sprite's edge, one pixel from its key. Turned by
//                        0 degrees at zoom 0.5, where both map exactly, the
//                        pixels must be the same.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// The target after drawing once on the background, colour channels only
// (with `whole`, all 32 bits).
std::vector<uint32_t> DrawnOnce(Setup& s, Op fn, bool whole = false) {
  const uint32_t mask = whole ? 0xFFFFFFFFu : 0xFFFFFFu;
  s.Background();
  fn(s);
  std::vector<uint32_t> v(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) v[size_t(y) * kW + size_t(x)] = s.target->GetRaw(x, y) & mask;
  return v;
}

std::vector<uint32_t> BackgroundPixels(Setup& s) {
  s.Background();
  std::vector<uint32_t> v(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) v[size_t(y) * kW + size_t(x)] = s.target->GetRaw(x, y) & 0xFFFFFFu;
  return v;
}

// Checks: what is wrong, or empty.
std::string SamePixels(Setup& s, Op ours, Op theirs, bool whole) {
  const std::vector<uint32_t> a = DrawnOnce(s, ours, whole), b = DrawnOnce(s, theirs, whole);
  size_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff += a[i] != b[i];
  return diff ? std::to_string(diff) + " pixels differ" : std::string();
}

std::string WithinOneStep(Setup& s, Op ours, Op theirs) {
  const std::vector<uint32_t> a = DrawnOnce(s, ours), b = DrawnOnce(s, theirs), bg = BackgroundPixels(s);
  size_t far = 0, outside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = size_t(y) * kW + size_t(x);
      const bool in = x >= kX && x < kX + s.kSprite && y >= kY && y < kY + s.kSprite &&
                      s.sprite->GetRaw(x - kX, y - kY) != 0;
      if (!in) {
        outside += a[i] != bg[i] || b[i] != bg[i];
        continue;
      }
      for (int k = 0; k < 24; k += 8)
        if (std::abs(int(a[i] >> k & 0xFF) - int(b[i] >> k & 0xFF)) > 1) {
          ++far;
          break;
        }
    }
  if (!far && !outside) return {};
  return std::to_string(far) + " sprite pixels differ by more than one step, " + std::to_string(outside) +
         " pixels outside the sprite changed";
}

// The rotozoom's tolerance: see the top of the file.
std::string WithinOnePixel(Setup& s, Op ours, Op theirs) {
  const std::vector<uint32_t> a = DrawnOnce(s, ours), b = DrawnOnce(s, theirs), bg = BackgroundPixels(s);
  const int n = s.kSprite;
  // Where each colour lies in the sprite (a colour may occur more than once).
  std::unordered_multimap<uint32_t, int> where;
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u)
      if (const uint32_t c = s.sprite->GetRaw(u, v)) where.emplace(c, v * n + u);
  auto key = [&](int u, int v) { return u < 0 || v < 0 || u >= n || v >= n || s.sprite->GetRaw(u, v) == 0; };
  auto nearKey = [&](int p) {
    for (int dv = -1; dv <= 1; ++dv)
      for (int du = -1; du <= 1; ++du)
        if (key(p % n + du, p / n + dv)) return true;
    return false;
  };
  size_t drawn = 0, differ = 0, wrong = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    drawn += a[i] != bg[i];
    if (a[i] == b[i]) continue;
    ++differ;
    const auto ra = where.equal_range(a[i]), rb = where.equal_range(b[i]);
    const bool aSprite = a[i] != bg[i], bSprite = b[i] != bg[i];
    bool ok = false;
    if ((aSprite && ra.first == ra.second) || (bSprite && rb.first == rb.second)) {
      ok = false;  // a colour that is neither the background's nor the sprite's
    } else if (aSprite && bSprite) {
      for (auto p = ra.first; p != ra.second && !ok; ++p)
        for (auto q = rb.first; q != rb.second && !ok; ++q)
          ok = std::abs(p->second % n - q->second % n) <= 1 && std::abs(p->second / n - q->second / n) <= 1;
    } else {
      for (auto p = aSprite ? ra.first : rb.first; p != (aSprite ? ra.second : rb.second) && !ok; ++p)
        ok = nearKey(p->second);
    }
    wrong += !ok;
  }
  if (drawn == 0) return "ours drew nothing";
  if (wrong == 0) return {};
  return std::to_string(wrong) + " of " + std::to_string(differ) +
         " differing pixels come from source pixels more than one pixel apart";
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
    const std::string where = std::to_string(size) + " x " + std::to_string(size) + ", ";
    auto check = [&](const char* what, const std::string& wrong) {
      CheckBeforeTiming(wrong.empty(), where + what + ": " + wrong);
    };
    // Turned by 0 degrees at zoom 0.5 both map exactly.
    gAngle = 0;
    gZoom = 0.5f;
    RotoTransform(s, gAngle, gZoom);
    check("rotozoom 0/0.5", SamePixels(s, OursRoto, PixmanRoto, false));
    // The rest with the arguments that are timed.
    gAngle = 30;
    gZoom = 0.8f;
    RotoTransform(s, gAngle, gZoom);
    check("rotozoom 30/0.8", WithinOnePixel(s, OursRoto, PixmanRoto));
    check("additive", SamePixels(s, OursAdd, PixmanAdd, true));
    check("additive, X8R8G8B8", SamePixels(s, OursAdd, PixmanAddX8, false));
    check("50% blend", SamePixels(s, OursHalf, PixmanHalf, false));
    check("60% blend", WithinOneStep(s, OursSpBlend, PixmanSpBlend));
  }
  std::printf("checked before timing: each pair on one background, within the tolerance the top of "
              "soft_blit_bench.cpp states\n");

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int size : {64, 256}) {
    std::printf("\n%d x %d sprite onto 640 x 480, 32 bit (ratios of medians)\n", size, size);
    for (const Pair& p : kPairs) {
      const std::string tail = std::string(p.name) + "/" + std::to_string(size);
      const double a = reporter.Seconds("ours/" + tail), b = reporter.Seconds("pixman/" + tail);
      if (a <= 0 || b <= 0) continue;
      char label[192];
      std::snprintf(label, sizeof label, "%-10s ours %8.2f us  pixman %8.2f us  ours/pixman", p.what, a * 1e6, b * 1e6);
      if (p.goal) PrintRatio(label, a / b, 1.0);
      else PrintComparison(label, a / b);
    }
  }
  return 0;
}
