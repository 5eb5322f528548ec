// A frame of keyed sprites as the runtime draws it, against an SDL2 program
// doing the same work. Ours: the screen cleared (kaDraw::FillScreen) and the
// event pass run over N active characters, each running its action method
// (none) and drawn keyed (draw method 0) by one layer event, with the timing
// of each draw the pass keeps. The peers: the same sprite blitted N times at
// the same places with SDL_BlitSurface from a surface with a colour key and
// SDL_SetSurfaceRLE, as a game on SDL2 would, after clearing the frame surface
// either with memset (the fastest clear an SDL2 programmer writes for a black
// frame, which keeps the frame in the cache as ours does) or with SDL_FillRect
// (whose non-temporal stores push the frame out of the cache). The goal is
// set against the memset peer; the SDL_FillRect line is printed for
// comparison only. Both draw a round 32 x 32 sprite (transparent corners) on
// a 640 x 480 screen, 32 and 16 bit, 1,000 and 32,761 sprites (the most
// characters a scene holds beside its layer event); presenting is left out of
// both. Before timing, each pair is checked to give the same pixels, and the
// run stops if one does not. Prints the ratios of medians (ours / peer: below
// 1 is faster).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/scratch_folder.h"
#include "bench/round_sprite.h"
#include "host/core/desktop.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"
#include "host/video/display.h"
#include "host/video/surface.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/event_runtime.h"
#include "runtime/state/events.h"
#include "runtime/core/routine_tables.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"

namespace {

constexpr int kW = 640, kH = 480, kSprite = 32;
constexpr int32_t kNoAction = 5;  // an action code with no method
constexpr uint32_t kKeyColour = 0xFF00FF;  // magenta, the same as COLORREF and as 8-8-8

uint32_t Pixel565(uint32_t rgb) { return (rgb >> 8 & 0xF800) | (rgb >> 5 & 0x7E0) | (rgb >> 3 & 0x1F); }
uint32_t KeyPixel(int bits) { return bits == 16 ? Pixel565(kKeyColour) : kKeyColour; }

std::vector<uint32_t> RoundSprite(int bits) { return RoundSpritePixels(kSprite, bits, KeyPixel(bits)); }

struct Places {
  std::vector<int> x, y;
  explicit Places(int n) {
    uint32_t seed = 99;
    for (int i = 0; i < n; ++i) {
      x.push_back(int(((seed = seed * 1664525u + 1013904223u) >> 8) % (kW - kSprite)));
      y.push_back(int(((seed = seed * 1664525u + 1013904223u) >> 8) % (kH - kSprite)));
    }
  }
};

// The runtime with a started screen, one picture and a scene of one layer
// event (ID 0) and n characters on its layer.
class Runtime {
 public:
  Runtime(int bits, int n) : bits_(bits) {
    host::test::CaptureMessageBoxes(true);  // start-up boxes, if any, go nowhere
    host::test::SetDesktopMode({1920, 1200, bits});
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::State.configuredWidth = kW;
    kaDraw::State.configuredHeight = kH;
    kaDraw::State.colorDepth = bits;
    kaDraw::State.commandLine = "-wm window";
    kaDraw::VsyncMode = 0;
    ok_ = kaDraw::Screen() == 1;
    if (!ok_) return;
    GameWidth = kW;
    GameHeight = kH;
    const int32_t pic = kaDraw::CreateObject(kSprite, kSprite, 1);
    host::Surface* s = pic > 0 ? kaDraw::DrawObjectTable[size_t(pic)].surface.get() : nullptr;
    if (!s) {
      ok_ = false;
      return;
    }
    const std::vector<uint32_t> px = RoundSprite(bits);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) s->PutRaw(x, y, px[size_t(y) * kSprite + size_t(x)]);
    kaDraw::SetObjectKey(pic, int32_t(kKeyColour));
    s->PrepareKeySpans();  // as loading a picture does
    pictureCount = 1;
    PictureObjectTable = {pic, pic};
    bits == 16 ? InitCharDrawFunc16() : InitCharDrawFunc32();
    InitEventKindFunc();
    InitCharActionFunc();
    ev::Allocate(1 + n);
    SceneEventHeader = SceneHeader{1 + n, 1, 0, n, 1, n};
    SceneViewport = SceneRect{0, 0, kW, kH};
    Event(0, ev::kLayer);
    const Places p(n);
    for (int i = 0; i < n; ++i) {
      const int32_t id = 1 + i;
      Event(id, ev::kCharacter);
      ev::SetF32(id, CR::cXnpos, float(p.x[size_t(i)]));
      ev::SetF32(id, CR::cYnpos, float(p.y[size_t(i)]));
      ev::SetI32(id, CR::dDrawFn, 0);
      ev::SetI32(id, CR::dBMPID, 0);
      ev::SetI32(id, CR::dDrawX1, 0);
      ev::SetI32(id, CR::dDrawY1, 0);
      ev::SetI32(id, CR::dDrawX2, kSprite);
      ev::SetI32(id, CR::dDrawY2, kSprite);
      ev::SetI32(id, CR::CellWidth, kSprite);
      ev::SetI32(id, CR::CellHeight, kSprite);
    }
    SetViewportClip();
  }
  ~Runtime() {
    ev::Free();
    PictureObjectTable.clear();
    pictureCount = 0;
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
  }
  bool ok() const { return ok_; }
  void Frame() {
    kaDraw::FillScreen();
    RunEventPass();
  }
  const host::Surface& Back() const { return *kaDraw::BackBuffer(); }

 private:
  static void Event(int32_t id, int32_t kind) {
    ev::SetKind(id, kind);
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::Action, kNoAction);
    ev::SetI32(id, CR::dLayer, 0);
    ev::SetI32(id, CR::cScrCnt, 1);
    ev::SetF32(id, CR::dZoom, 100.0f);
  }
  int bits_;
  bool ok_ = false;
};

class SdlProgram {
 public:
  SdlProgram(int bits, int n, bool memsetClear) : memsetClear_(memsetClear), places_(n) {
    const Uint32 fmt = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
    frame_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
    sprite_ = SdlRoundSprite(kSprite, bits, KeyPixel(bits), true);
  }
  ~SdlProgram() {
    SDL_FreeSurface(sprite_);
    SDL_FreeSurface(frame_);
  }
  void Frame() {
    if (memsetClear_)
      std::memset(frame_->pixels, 0, size_t(frame_->pitch) * size_t(frame_->h));  // black is all-zero bytes
    else
      SDL_FillRect(frame_, nullptr, 0);
    for (size_t i = 0; i < places_.x.size(); ++i) {
      SDL_Rect d{places_.x[i], places_.y[i], 0, 0};
      SDL_BlitSurface(sprite_, nullptr, frame_, &d);
    }
  }
  const SDL_Surface& Surface() const { return *frame_; }

 private:
  bool memsetClear_;
  Places places_;
  SDL_Surface* frame_;
  SDL_Surface* sprite_;
};

// Both draw one frame: what is wrong, or empty when the pixels agree.
std::string Differences(int bits, int n, bool memsetClear) {
  Runtime ours(bits, n);
  SdlProgram peer(bits, n, memsetClear);
  if (!ours.ok()) return "the runtime's screen does not start";
  ours.Frame();
  peer.Frame();
  const size_t row = size_t(kW) * size_t(bits / 8);
  int rows = 0;
  for (int y = 0; y < kH; ++y)
    if (std::memcmp(ours.Back().Row(y), static_cast<const uint8_t*>(peer.Surface().pixels) + y * peer.Surface().pitch,
                    row) != 0)
      ++rows;
  return rows == 0 ? std::string() : std::to_string(rows) + " of " + std::to_string(kH) + " rows differ";
}

void Ours(benchmark::State& state, int bits, int n) {
  Runtime r(bits, n);
  if (!r.ok()) StopRun("before timing", "the runtime's screen does not start");
  for (auto _ : state) {
    r.Frame();
    benchmark::ClobberMemory();
  }
}

void Sdl(benchmark::State& state, int bits, int n, bool memsetClear) {
  SdlProgram p(bits, n, memsetClear);
  for (auto _ : state) {
    p.Frame();
    benchmark::ClobberMemory();
  }
}

}  // namespace

VELK_GCC12_STRING_WARNING_OFF  // the benchmark names below: GCC 12 false -Wrestrict
int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The runtime writes REPORT.TXT into the current folder: the run's
  // scratch folder.
  std::filesystem::current_path(ScratchFolder());
  kaDraw::AssetFolder = [] { return std::filesystem::current_path().string() + "/"; };

  for (int bits : {32, 16})
    for (int n : {1000, 32761}) {
      const std::string tail = "/" + std::to_string(bits) + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(("ours" + tail).c_str(), Ours, bits, n)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("sdl2-rle-memset" + tail).c_str(), Sdl, bits, n, true)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("sdl2-rle-fillrect" + tail).c_str(), Sdl, bits, n, false)
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int bits : {32, 16})
    for (int n : {1000, 32761})
      for (bool memsetClear : {true, false})
        if (const std::string wrong = Differences(bits, n, memsetClear); !wrong.empty())
          CheckBeforeTiming(false, std::to_string(bits) + " bit, " + std::to_string(n) + " sprites, SDL2 with " +
                                       (memsetClear ? "memset" : "SDL_FillRect") + " clear: " + wrong);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nwhole frame of keyed 32 x 32 sprites, 640 x 480 (ratios of medians)\n");
  for (int bits : {32, 16})
    for (int n : {1000, 32761}) {
      const std::string tail = "/" + std::to_string(bits) + "/" + std::to_string(n);
      const double a = reporter.Seconds("ours" + tail);
      for (const char* clear : {"memset", "fillrect"}) {
        const double b = reporter.Seconds(std::string("sdl2-rle-") + clear + tail);
        if (a <= 0 || b <= 0) continue;
        char label[128];
        std::snprintf(label, sizeof label, "%2d bit, %5d sprites: ours %7.3f ms / SDL2 RLE, %-8s clear %7.3f ms", bits,
                      n, a * 1e3, clear, b * 1e3);
        // The goal rests on the memset peer alone.
        if (std::strcmp(clear, "memset") == 0) PrintRatio(label, a / b, 1.0);
        else PrintComparison(label, a / b);
      }
    }
  return 0;
}
VELK_GCC12_STRING_WARNING_ON
