#include "runtime/platform/screen.h"

#include <cmath>
#include <memory>

#include "host/core/random.h"
#include "host/gdi/text.h"
#include "host/input/devices.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/image_pack.h"
#include "runtime/platform/input.h"
#include "runtime/platform/present.h"
#include "runtime/platform/report.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/sound_cd_midi.h"
#include "runtime/platform/system.h"
#include "runtime/platform/text.h"
#include "runtime/state/runtime_globals.h"

namespace kaDraw {

ScreenState State;
int32_t WindowCloseState = 0;
PixelFormatInfo ScreenPixelFormat;
std::array<int32_t, 450> SineTable{};
std::vector<std::array<uint8_t, 3>> PixelDecode16;
std::vector<uint16_t> DivideBy3Table;
std::vector<uint8_t> NoiseTable;
host::Surface* Target = nullptr;

using detail::Fail;
using detail::Log;

namespace {

std::unique_ptr<host::Surface> g_back;

constexpr const char* kFunc = "kaDraw::Screen";

uint16_t TrailingZeros(uint32_t mask) {
  if (!mask) return 0;
  uint16_t n = 0;
  while (!((mask >> n) & 1)) ++n;
  return n;
}

void DrawProgress(const char* utf8Text) {
  if (g_back) g_back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
  DrawProgressText(detail::Sjis(utf8Text).c_str(), 4, State.screenHeight - 13);
  Present();
}

void BuildTables() {
  for (int i = 0; i < 450; ++i)
    SineTable[i] = int32_t(std::sin(double(i) * 2.0 * M_PI / 360.0) * 360.0);
  if (State.colorDepth != 16) return;
  const PixelFormatInfo& p = ScreenPixelFormat;
  PixelDecode16.assign(65536, {0, 0, 0});
  for (uint32_t r = 0; r <= p.redMax; ++r)
    for (uint32_t g = 0; g <= p.greenMax; ++g)
      for (uint32_t b = 0; b <= p.blueMax; ++b) {
        const uint32_t i = (r << p.redShift) + (g << p.greenShift) + b;
        if (i >= 65536) continue;
        PixelDecode16[i] = {uint8_t(p.redMax == 63 ? r >> 1 : r), uint8_t(p.greenMax == 63 ? g >> 1 : g),
                            uint8_t(p.blueMax == 63 ? b >> 1 : b)};
      }
  DivideBy3Table.resize(94);
  for (int s = 0; s < 94; ++s) DivideBy3Table[s] = uint16_t(s / 3);
  NoiseTable.resize(10000);
  for (uint8_t& n : NoiseTable) n = uint8_t(host::rand() % 3);
}

// Full-screen mode with its fallbacks; DD_OK or the last failure.
int32_t SetFullScreenMode(int32_t w, int32_t h, bool* scaledTried, int32_t* sw, int32_t* sh) {
  host::Display& display = host::Display::Get();
  int32_t r = display.SetDisplayMode(w, h, State.colorDepth, 60);
  if (r != host::DD_OK && State.colorDepth == 16) {
    State.colorDepth = 32;
    r = display.SetDisplayMode(w, h, 32, 60);
  }
  if (r == host::DD_OK) return r;
  State.colorDepth = 32;
  const float dw = float(host::DesktopWidth()), dh = float(host::DesktopHeight());
  const float a = dw > 2048.0f ? dw * 0.5f : dw;
  const float f = (float(w) / float(h) >= dw / dh) ? a / float(w) : (dh * 0.5f) / float(h);
  *scaledTried = true;
  *sw = int32_t(float(w) * f);
  *sh = int32_t(float(h) * f);
  r = display.SetDisplayMode(*sw, *sh, 32, 60);
  if (r == host::DD_OK) {
    State.displayWidth = *sw;
    State.displayHeight = *sh;
    return r;
  }
  if (w <= 800 && h <= 600) {
    r = display.SetDisplayMode(800, 600, 32, 60);
    if (r == host::DD_OK) {
      State.displayWidth = 800;
      State.displayHeight = 600;
    }
  }
  return r;
}


}  // namespace

host::Surface* BackBuffer() { return g_back.get(); }

host::PixelFormat ScreenFormat() {
  return State.colorDepth == 16 ? host::PixelFormat::R5G6B5 : host::PixelFormat::X8R8G8B8;
}

void AnalysePixelFormat(uint32_t red, uint32_t green, uint32_t blue, PixelFormatInfo* p) {
  p->redMask = red;
  p->greenMask = green;
  p->blueMask = blue;
  p->redShift = TrailingZeros(red);
  p->greenShift = TrailingZeros(green);
  p->blueShift = TrailingZeros(blue);
  p->redMax = red >> p->redShift;
  p->greenMax = green >> p->greenShift;
  p->blueMax = blue >> p->blueShift;
  p->red5Shift = uint16_t(p->redShift + (p->redMax == 63 ? 1 : 0));
  p->green5Shift = uint16_t(p->greenShift + (p->greenMax == 63 ? 1 : 0));
  p->blue5Shift = uint16_t(p->blueShift + (p->blueMax == 63 ? 1 : 0));
  p->halfMask = ((p->redMax >> 1) << p->redShift) | ((p->greenMax >> 1) << p->greenShift) |
                ((p->blueMax >> 1) << p->blueShift);
  p->halfMask2 = p->halfMask | (p->halfMask << 16);
  p->colorMask = red | green | blue;
}

namespace detail {

float VideoMB() { return float(host::VideoMemoryFree()) * (1.0f / 1024.0f) * (1.0f / 1024.0f); }
float SystemMB() { return float(host::SystemMemoryAvailable()) * (1.0f / 1024.0f) * (1.0f / 1024.0f); }

void ReleaseScreenSurfaces() {
  host::Display& display = host::Display::Get();
  display.ReleasePrimary();
  g_back.reset();
  Target = nullptr;
  display.Close();
  State.started = 0;
}

}  // namespace detail

int32_t Screen() {
  // Sizes.
  int32_t w = State.configuredWidth, h = State.configuredHeight;
  if (w == -1) {
    w = host::DesktopWidth();
    h = host::DesktopHeight();
  }
  State.screenWidth = w;
  State.screenHeight = h;
  if (State.displayWidth == 0) State.displayWidth = w;
  if (State.displayHeight == 0) State.displayHeight = h;
  if (State.videoCardName.empty()) State.videoCardName = detail::Sjis("不明");

  // Log start, unless the entry point started it before the options wrote
  // their first line.
  if (!State.logStarted) ReportReset();
  Log("Velk-Engine v2.8.5 Debug\n");
  Log("コマンド引数 ＝ %s\n", State.commandLine.c_str());
  Log("画面 = %d × %d / ", w, h);

  // Drawing clip.
  State.clipRect[0] = 0;
  State.clipRect[1] = 0;
  State.clipRect[2] = std::min(State.screenWidth, w);
  State.clipRect[3] = std::min(State.screenHeight, h);

  // Our one display device is a software one: no 3D hardware to accept.
  State.hardwareDevice = 0;

  // The display object.
  host::Display& display = host::Display::Get();
  int32_t r = display.Open(State.window, State.displayWidth, State.displayHeight);
  if (r != host::DD_OK) return Fail(kFunc, "DirectDrawが使用できません", r);
  State.started = 1;

  // Cooperative level.
  r = display.SetCooperativeLevel(State.fullScreen != 0);
  Log(State.fullScreen ? "フルスクリーン表示 / " : "ウィンドウ表示 / ");
  if (r != host::DD_OK) return Fail(kFunc, "フルスクリーン化できません", r);

  // Display mode.
  bool scaledTried = false;
  int32_t sw = 0, sh = 0;
  if (!State.fullScreen) {
    State.colorDepth = host::DesktopDepth();
  } else {
    r = SetFullScreenMode(w, h, &scaledTried, &sw, &sh);
    if (r != host::DD_OK) {
      if (scaledTried) Log("失敗 サイズ変更( %d × %d ) / ", sw, sh);
      Log("%dビットカラー\n", State.colorDepth);
      return Fail(kFunc, "解像度が変更できません", r);
    }
  }

  // Free video memory, size and depth.
  if (host::VideoMemoryFree() == 0)
    Fail(kFunc, "VRAMが確保できませんでした\nDirectXが正常に動作していない可能性があります", 0);
  if (scaledTried) Log("サイズ変更( %d × %d ) / ", sw, sh);
  Log("%dビットカラー\n", State.colorDepth);

  // Video memory left for the game.
  Log("使用可能VRAM = %2.3f MB\n\n", double(detail::VideoMB()));

  // Primary surface.
  Log("表画面の生成 = ");
  Log("VRAM\n");
  r = display.CreatePrimary();
  if (r != host::DD_OK) return Fail(kFunc, "表画面が生成できません", r);

  // Back buffer.
  g_back.reset(host::CreateSurface(w, h, ScreenFormat(), host::MemoryKind::Video));
  Log("裏画面の生成 = ");
  Log("VRAM\n");
  Log("画面生成後のVRAM空き = %2.3f MB\n\n", double(detail::VideoMB()));
  if (!g_back) return Fail(kFunc, "裏画面が生成できません", host::DDERR_OUTOFVIDEOMEMORY);
  Target = g_back.get();

  // The window's clipper: our display clips to the client area itself.
  if (!State.fullScreen) {
    Log("クリップの生成 = ");
    Log("OK / ");
    Log("表画面\n\n");
  }

  // Reserved objects.
  struct Reserved {
    const char* name;
    const char* log1;
    const char* log2;
    const char* failure;
  };
  static const Reserved reserved[4] = {
      {"内部用１", "描画バッファ用スプライトの生成(No.0) = ", "RAM\n", "Bufferスプライトが生成できません"},
      {"内部用２", "画面退避用スプライトの生成(No.1) = ", "RAM\n", "Screenスプライトが生成できません"},
      {"内部用３", "フォント用スプライトの生成(No.2) = RAM\n", nullptr, "Fontスプライトが生成できません"},
      {"内部用４", "フォントバッファ用スプライトの生成(No.3) = RAM\n", nullptr,
       "Fontバッファスプライトが生成できません"},
  };
  for (int i = 0; i < 4; ++i) {
    DrawObject& o = DrawObjectTable[i];
    o.surface.reset(host::CreateSurface(w, h, ScreenFormat(), host::MemoryKind::System));
    Log("%s", detail::Sjis(reserved[i].log1).c_str());
    if (reserved[i].log2) Log("%s", detail::Sjis(reserved[i].log2).c_str());
    if (!o.surface) return Fail(kFunc, reserved[i].failure, host::DDERR_OUTOFMEMORY);
    SetColorKey(o.surface.get(), 0);
    const std::string& name = detail::Sjis(reserved[i].name);
    std::snprintf(o.name, sizeof o.name, "%s", name.c_str());
    o.fromPack = 0;
    o.kind = 2;
    o.colorKey = 0;
    o.width = uint16_t(w);
    o.height = uint16_t(h);
  }

  // Video memory left after the reserved objects.
  Log("内部スプライト生成後のVRAM空き = %2.3f MB\n\n", double(detail::VideoMB()));

  // Our blits always stretch.
  State.hardwareStretch = 1;
  Log("ハードウェアサポート = 拡大縮小\n");

  // Pixel format of the back buffer.
  const host::PixelFormatDesc pf = host::Describe(g_back->Format());
  AnalysePixelFormat(pf.redMask, pf.greenMask, pf.blueMask, &ScreenPixelFormat);
  const PixelFormatInfo& p = ScreenPixelFormat;
  Log("ピクセル情報(R:G:B) = %x:%x:%x / %04x:%04x:%04x\n\n", p.redMax, p.greenMax, p.blueMax, p.redMask,
      p.greenMask, p.blueMask);

  // The sine table and the 16-bit pixel tables, and every object slot above
  // the reserved ones emptied.
  BuildTables();
  for (int32_t i = kFirstFreeSlot; i < kObjectCount; ++i) {
    DrawObject& o = DrawObjectTable[i];
    // Free slots are left unwritten: at the first start none has been
    // written, and rewriting their pages would copy each one.
    if (!o.surface && !o.name[0] && !o.fromPack && o.kind == 2 && !o.colorKey && !o.width && !o.height) continue;
    o.surface.reset();
    o.name[0] = 0;
    o.fromPack = 0;
    o.kind = 2;
    o.colorKey = 0;
    o.width = o.height = 0;
  }

  // Presentation copies the whole back buffer to the display rectangle.
  State.sourceRect = {0, 0, w, h};
  const auto [ox, oy] = display.ClientOrigin();
  State.displayRect = {ox, oy, ox + State.displayWidth, oy + State.displayHeight};

  // The system services read the screen's depth from here on.
  State.ready = 1;

  // Direct3D and the text renderer.
  ka4D::Init();
  // The text renderer waits here for the font configuration while a worker
  // still reads it. Meanwhile, work due soon that needs no fonts is done:
  // controller support for the system step below, then the pages of all
  // three frames, which the first "Initializing..." line writes.
  if (!host::FontSetupReady()) host::StartJoysticks();
  if (!host::FontSetupReady()) display.PrefaultFrame(*g_back);
  InitTextRenderer();

  // Sound, music, CD, system and joysticks, each announced on the screen.
  DrawProgress("Initializing... Sound");
  kaSound::InitSound();
  kaSound::ResetObjectTable();
  DrawProgress("Initializing... Music");
  kaSound::ResetMidiState();
  DrawProgress("Initializing... CD");
  kaSound::ResetCdState();
  DrawProgress("Initializing... System");
  kaSystem::Init();
  DrawProgress("Initializing... Joystick");
  kaSystem::InitJoysticks();
  DrawProgress("Initializing... OK");

  // Final report.
  Log("ビデオカード = %s\n", State.videoCardName.c_str());
  Log("DirectDraw ");
  Log(State.hardwareDevice ? "HAL\n" : "HEL\n");
  Log("Direct3D ");
  Log("%s\n", ka4D::DeviceName());
  Log("\n……　初期化完了　……\n\n");
  return 1;
}

void RestoreSurfaces() {
  host::Display& display = host::Display::Get();
  if (display.Primary()) display.Primary()->Restore();
  if (g_back && g_back->IsLost()) g_back->Restore();
  ka4D::RestoreZBuffer();
  ka4D::RecreateVertexBuffers();
  for (int i = 0; i < kFirstFreeSlot; ++i) {
    host::Surface* s = DrawObjectTable[i].surface.get();
    if (s && s->IsLost()) s->Restore();
  }
  for (int32_t i = kFirstFreeSlot; i < kObjectCount; ++i) {
    DrawObject& o = DrawObjectTable[i];
    if (!o.name[0] || !o.surface || !o.surface->IsLost()) continue;
    o.surface->Restore();
    if (o.name[0] == '*') continue;
    const std::string name = o.name;
    if (o.fromPack) {
      SwapPack(name, i, o.kind);
      continue;
    }
    LoadColorKey = uint32_t(o.colorKey);
    LoadKeyFromCorner = 0;
    SwapObject(name, i, o.kind);
  }
}

int32_t End() {
  if (State.ended) return 1;
  // Marked first, so a shut-down step that ends the screen again returns at once.
  State.ended = 1;
  EngineHooks.shutdownEngine();
  ka4D::ReleaseForScreenEnd();
  kaSystem::Release();
  kaSystem::UnclipCursor();
  FreeFontDescription();
  // The engine's end is the process's end (End works once).
  kaSound::ReleaseSound(true);
  DestroyAllObjects();
  if (WindowCloseState == 0 && MainWindow) host::PostMessage(MainWindow, host::WM_CLOSE, 0, 0);
  WindowCloseState = 2;
  Log("\n……　プログラム終了　……\n");
  return 1;
}

void SetDepth32() { State.colorDepth = 32; }

void SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  State.clipRect[0] = std::max(left, 0);
  State.clipRect[1] = std::max(top, 0);
  State.clipRect[2] = std::min(right, State.screenWidth);
  State.clipRect[3] = std::min(bottom, State.screenHeight);
}

namespace test {
void ResetScreen() {
  // What start-up brought up besides the display.
  kaSystem::Release();
  kaSound::ReleaseSound();
  FreeFontDescription();
  for (DrawObject& o : DrawObjectTable) o = DrawObject{};
  PictureWidth.fill(0);
  PictureHeight.fill(0);
  detail::ReleaseScreenSurfaces();
  State = ScreenState{};
  WindowCloseState = 0;
  ScreenPixelFormat = {};
  PixelDecode16.clear();
  DivideBy3Table.clear();
  NoiseTable.clear();
  LoadColorKey = 0;
  LoadKeyFromCorner = 0;
  Textures = {};
  ResetPresent();
}
}  // namespace test

}  // namespace kaDraw
