/*
 * Builds one 3D device over the current back buffer and turns simple requests (blend mode, filter,
 * viewport, depth test) into render and texture-stage states. Init runs the chain: enumeration
 * callbacks pick a device, a depth format and the usable texture formats from the capability
 * profile. Their results land in D3D, which the later steps and the setters read, and the texture
 * limits are passed on to kaDraw::Textures. State calls go through Device(), so they reach nothing
 * until Init has made the device. SetDevicePreference therefore belongs before Init, and Clear,
 * BeginScene and EndScene after it.
 */
#include "runtime/platform/d3d.h"

#include <cmath>

#include "host/core/results.h"
#include "runtime/platform/d3d_meshes.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/texture.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"

namespace ka4D {

// Shared beyond this layer's set-up: the mesh code reads the viewport, the matrices and the last
// texture slot from it.
Direct3DState D3D;

namespace {

using kaDraw::detail::Fail;
using kaDraw::detail::Log;
namespace d3d = host::d3d;

constexpr const char* kInit = "ka4D::Init";

// Counts the zero bits below the lowest set bit, so 0x0F00 gives 8. Mask 0 has to leave early,
// since the loop would find no bit to stop at.
uint16_t ShiftOf(uint32_t mask) {
  if (mask == 0) return 0;
  uint16_t s = 0;
  while (!((mask >> s) & 1u)) ++s;
  return s;
}

// A state set while Device() is null is dropped, not queued, so it has to be set again once a
// device exists.
void SetRS(uint32_t state, uint32_t value) {
  if (host::D3DDevice* d = Device()) d->SetRenderState(state, value);
}
void SetTSS(uint32_t type, uint32_t value) {
  if (host::D3DDevice* d = Device()) d->SetTextureStageState(0, type, value);
}

// One pass over the profile's devices; true when one was accepted.
bool EnumerateDevices() {
  const host::D3DProfile& p = host::CurrentD3DProfile();
  for (size_t i = 0; i < p.devices.size(); ++i)
    if (!DeviceEnumCallback(p.devices[i], int32_t(i))) break;
  // The callback clears DeviceFlags on entry and sets bit 0 only when it accepts, so the bit tells
  // how the last call ended.
  return (D3D.DeviceFlags & 1) != 0;
}

// Needs the device index stored by EnumerateDevices. The callback answers false when it takes a
// format, which is why false counts as success here.
bool EnumerateZFormats() {
  const host::D3DProfile& p = host::CurrentD3DProfile();
  if (D3D.deviceIndex < 0 || size_t(D3D.deviceIndex) >= p.devices.size()) return false;
  for (const host::D3DPixelFormat& f : p.devices[size_t(D3D.deviceIndex)].zFormats)
    if (!ZBufferFormatCallback(f, &D3D.zFormat)) return true;
  return false;
}

// Appends to the table without emptying it. Init clears it first, otherwise a second start would
// list the formats twice.
void EnumerateTextureFormats() {
  const host::D3DProfile& p = host::CurrentD3DProfile();
  if (D3D.deviceIndex < 0 || size_t(D3D.deviceIndex) >= p.devices.size()) return;
  for (const host::D3DPixelFormat& f : p.devices[size_t(D3D.deviceIndex)].textureFormats)
    if (!TextureFormatCallback(f)) break;
}

// The texture format of pictures with alpha, in three passes: the screen's
// depth other than 4-4-4-4 alpha, then any of the screen's depth, then any
// depth; the first format a pass finds wins.
void ChooseAlphaFormat() {
  const uint32_t depth = uint32_t(kaDraw::State.colorDepth);
  D3D.chosenFormat = -1;
  // On a 16-bit screen with 4-4-4-4 listed before 1-5-5-5, pass 1 skips the first by its alpha
  // mask 0xF000 and takes the second. With 4-4-4-4 alone, pass 2 takes it.
  for (int pass = 1; pass <= 3 && D3D.chosenFormat < 0; ++pass) {
    for (size_t i = 0; i < D3D.TextureFormatTable.size(); ++i) {
      const host::D3DPixelFormat& f = D3D.TextureFormatTable[i];
      if (!(f.flags & d3d::DDPF_ALPHAPIXELS)) continue;
      if (pass <= 2 && f.bitCount != depth) continue;
      if (pass == 1 && f.alphaMask == 0xF000) continue;
      D3D.chosenFormat = int32_t(i);
      break;
    }
  }
  AlphaFormat& a = D3D.AlphaTextureFormat;
  // Cleared before the test below, so that masks from an earlier start do not remain when no
  // format is found.
  a = AlphaFormat{};
  if (D3D.chosenFormat < 0) {
    // Without an alpha format textures stay in the screen's own format.
    kaDraw::Textures.alphaFormat = kaDraw::ScreenFormat();
    return;
  }
  const host::D3DPixelFormat& f = D3D.TextureFormatTable[size_t(D3D.chosenFormat)];
  a.bitCount = f.bitCount;
  a.alphaMask = f.alphaMask;
  a.redMask = f.redMask;
  a.greenMask = f.greenMask;
  a.blueMask = f.blueMask;
  // The shift moves a channel down to bit 0 and the maximum is its largest value there: mask
  // 0xF000 gives 12 and 15, mask 0x7C00 gives 10 and 31.
  a.alphaShift = ShiftOf(f.alphaMask);
  a.redShift = ShiftOf(f.redMask);
  a.greenShift = ShiftOf(f.greenMask);
  a.blueShift = ShiftOf(f.blueMask);
  a.alphaMax = f.alphaMask >> a.alphaShift;
  a.redMax = f.redMask >> a.redShift;
  a.greenMax = f.greenMask >> a.greenShift;
  a.blueMax = f.blueMask >> a.blueShift;
  host::PixelFormat hf;
  // The table holds only formats that already passed this conversion in TextureFormatCallback.
  if (host::SurfaceFormatOf(f, &hf)) kaDraw::Textures.alphaFormat = hf;
}

void ReportAlphaFormat() {
  const AlphaFormat& a = D3D.AlphaTextureFormat;
  if (D3D.chosenFormat < 0) {
    Log("アルファ付きテクスチャー = 使用不可\n");
    return;
  }
  Log("アルファ付きテクスチャー = %d ビット / %04x:%04x:%04x:%04x\n", int(a.bitCount), a.alphaMask, a.redMask,
      a.greenMask, a.blueMask);
  Log("%04x,%04x,%04x,%04x %04x,%04x,%04x,%04x %04x,%04x,%04x,%04x\n", a.alphaMask, a.redMask, a.greenMask,
      a.blueMask, a.alphaMax, a.redMax, a.greenMax, a.blueMax, unsigned(a.alphaShift), unsigned(a.redShift),
      unsigned(a.greenShift), unsigned(a.blueShift));
}

// What image objects of kind 3 must follow from now on.
void PublishTextureRules() {
  kaDraw::TextureRules& t = kaDraw::Textures;
  // Reads the flags and limits of the accepted device, so it has to follow a successful
  // enumeration.
  t.hardwareRasterization = (D3D.DeviceFlags & 2) != 0;
  t.powerOfTwo = (D3D.TextureLimits & 1) != 0;
  t.square = (D3D.TextureLimits & 2) != 0;
  t.minWidth = int32_t(D3D.minTextureWidth);
  t.minHeight = int32_t(D3D.minTextureHeight);
  t.maxWidth = int32_t(D3D.maxTextureWidth);
  t.maxHeight = int32_t(D3D.maxTextureHeight);
}

}  // namespace

host::D3DDevice* Device() {
  host::D3DDevice* d = D3D.device.get();
  // A device keeps the target it was made with. Once the screen has another back buffer the
  // comparison fails, and callers see no device instead of drawing on the old surface.
  if (!d || d->Target() != kaDraw::BackBuffer()) return nullptr;
  return d;
}

const char* DeviceName() {
  // A device with transform and lighting can carry the hardware raster bit too, so the stronger
  // one is tested first.
  if (D3D.DeviceFlags & 4) return "TnL HAL";
  if (D3D.DeviceFlags & 2) return "HAL";
  return "HEL";
}

// Channels are truncated, so 0.5 becomes 127. They must stay within 0..1, because the mask keeps
// only the low eight bits: 1.1 gives 280, which wraps to 24.
uint32_t PackColor(float r, float g, float b) {
  auto ch = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFFu; };
  return 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
}

bool DeviceEnumCallback(const host::D3DDeviceProfile& dev, int32_t index) {
  // Cleared for each candidate, so nothing from a rejected device carries over to the next one.
  // The early returns below answer true, which moves the search on.
  D3D.DeviceFlags = 0;
  D3D.TextureLimits = 0;
  const uint16_t pref = D3D.DevicePreference;
  const bool hw = (dev.devCaps & d3d::DEVCAPS_HWRASTERIZATION) != 0;
  // With neither the software nor the reference bit set, only hardware passes. The software bit
  // turns hardware away, and the reference bit turns away all but reference devices.
  if (!(pref & 3) && !hw) return true;
  if ((pref & 1) && hw) return true;
  if ((pref & 2) && !dev.reference) return true;
  if (pref & 4) {
    const int32_t depth = kaDraw::State.colorDepth;
    // The device must support the screen's depth both for rendering and for Z. A depth other than
    // 16, 24 or 32 gives no bit, so the match rejects every device.
    const uint32_t bit = depth == 16 ? d3d::DDBD_16 : depth == 24 ? d3d::DDBD_24 : depth == 32 ? d3d::DDBD_32 : 0;
    if (!(dev.renderDepths & bit) || !(dev.zDepths & bit)) return true;
  }
  if (hw) D3D.DeviceFlags |= 2;
  if (dev.devCaps & d3d::DEVCAPS_HWTRANSFORMANDLIGHT) D3D.DeviceFlags |= 4;
  if (dev.textureCaps & d3d::PTEXTURECAPS_POW2) D3D.TextureLimits |= 1;
  if (dev.textureCaps & d3d::PTEXTURECAPS_SQUAREONLY) D3D.TextureLimits |= 2;
  D3D.antialiasValue = (dev.rasterCaps & (d3d::PRASTERCAPS_ANTIALIASSORTDEPENDENT |
                                          d3d::PRASTERCAPS_ANTIALIASSORTINDEPENDENT))
                           ? d3d::ANTIALIAS_SORTINDEPENDENT
                           : 0;
  D3D.zEnableValue = (dev.rasterCaps & d3d::PRASTERCAPS_WBUFFER) ? d3d::ZB_USEW : d3d::ZB_TRUE;
  const uint32_t s = dev.srcBlendCaps, d = dev.destBlendCaps;
  auto has = [](uint32_t caps, uint32_t bit) { return (caps & bit) != 0; };
  // A mode counts as supported only when its source and its destination factor both are. The pairs
  // and their order must stay in step with kFactors in SetBlendMode, where mode m uses entry m -
  // 1.
  D3D.BlendCaps = {
      has(s, d3d::PBLENDCAPS_SRCALPHA) && has(d, d3d::PBLENDCAPS_INVSRCALPHA),
      has(s, d3d::PBLENDCAPS_SRCALPHA) && has(d, d3d::PBLENDCAPS_ONE),
      has(s, d3d::PBLENDCAPS_ZERO) && has(d, d3d::PBLENDCAPS_INVSRCALPHA),
      has(s, d3d::PBLENDCAPS_INVDESTCOLOR) && has(d, d3d::PBLENDCAPS_ZERO),
      has(s, d3d::PBLENDCAPS_DESTCOLOR) && has(d, d3d::PBLENDCAPS_SRCALPHA),
      has(s, d3d::PBLENDCAPS_ZERO) && has(d, d3d::PBLENDCAPS_SRCCOLOR),
  };
  D3D.minTextureWidth = dev.minTextureWidth;
  D3D.minTextureHeight = dev.minTextureHeight;
  D3D.maxTextureWidth = dev.maxTextureWidth;
  D3D.maxTextureHeight = dev.maxTextureHeight;
  if (D3D.TextureLimits) {
    Log("テクスチャーの制限 = ");
    if (D3D.TextureLimits & 1) Log("幅と高さは２の二乗");
    if ((D3D.TextureLimits & 3) == 3) Log("、");
    if (D3D.TextureLimits & 2) Log("正方形");
    Log("\n");
  }
  Log("テクスチャーサイズの範囲 = %d,%d ～ %d,%d\n", int(D3D.minTextureWidth), int(D3D.minTextureHeight),
      int(D3D.maxTextureWidth), int(D3D.maxTextureHeight));
  static const char* const kNames[6] = {" 通常", " 加算", " 減算", " 反転", " 明度", " 乗算"};
  bool any = false;
  for (int32_t c : D3D.BlendCaps) any = any || c;
  if (any) {
    Log("アルファブレンド =");
    for (int i = 0; i < 6; ++i)
      if (D3D.BlendCaps[size_t(i)]) Log("%s", kaDraw::detail::Sjis(kNames[i]).c_str());
    Log("\n");
  }
  // Bit 0 is set only after all the tests have passed. Returning false then ends the search, so
  // the first acceptable device in the profile's order wins.
  D3D.DeviceFlags |= 1;
  D3D.deviceIndex = index;
  D3D.deviceId = dev.id;
  return false;
}

bool ZBufferFormatCallback(const host::D3DPixelFormat& f, host::D3DPixelFormat* destination) {
  // An equality, not a bit test: a depth format with a further flag, such as stencil, is passed
  // over.
  if (f.flags != d3d::DDPF_ZBUFFER) return true;
  if ((D3D.DevicePreference & 4) && f.bitCount != uint32_t(kaDraw::State.colorDepth)) return true;
  *destination = f;
  D3D.zDepth = int32_t(f.bitCount);
  Log("Ｚバッファ = %dビット", int(f.bitCount));
  Log(D3D.zEnableValue == d3d::ZB_USEW ? " / ＷバッファOK\n" : "\n");
  return false;
}

bool TextureFormatCallback(const host::D3DPixelFormat& f) {
  // Formats with a four-character code are dropped because plain channel masks do not describe
  // their pixels.
  if (f.bitCount < 16 || f.fourCC != 0) return true;
  if (f.flags & (d3d::DDPF_PALETTEINDEXED8 | d3d::DDPF_LUMINANCE | d3d::DDPF_BUMPLUMINANCE | d3d::DDPF_BUMPDUDV))
    return true;
  // Our surfaces hold only the layouts the host knows; others cannot be textures here.
  host::PixelFormat hf;
  if (!host::SurfaceFormatOf(f, &hf)) return true;
  D3D.TextureFormatTable.push_back(f);
  // The sixteenth format is still stored, and only then does the answer end the enumeration.
  return D3D.TextureFormatTable.size() < kTextureFormatMax;
}

// Returns 1 when everything is up. Each failure leaves through Fail at once, and what earlier
// steps wrote to D3D stays there, including direct3D and any loosened preference.
int32_t Init() {
  // The 3D interface on the back buffer.
  const host::D3DProfile& profile = host::CurrentD3DProfile();
  host::Surface* back = kaDraw::BackBuffer();
  if (!profile.available || !back) return Fail(kInit, "Direct3D IMが取得できません", 0);
  D3D.direct3D = true;
  // A device, looked for again with a looser preference when none matches.
  if (!EnumerateDevices()) {
    if (D3D.DevicePreference & 4) {
      // The depth match is removed from the stored preference itself, so the Z format search
      // further down no longer asks for it either.
      D3D.DevicePreference &= uint16_t(~4u);
      EnumerateDevices();
    }
  }
  if (!(D3D.DeviceFlags & 1)) {
    if (D3D.DevicePreference & 1) return Fail(kInit, "Direct3D IMが見つかりません", 0);
    // The last resort is a software device. A preference of 6 (reference and depth match) has
    // become 2 above and becomes 1 here. If software was already asked for, nothing looser is left
    // to try.
    D3D.DevicePreference = uint16_t((D3D.DevicePreference & ~2u) | 1u);
    if (!EnumerateDevices()) return Fail(kInit, "Direct3D IMが見つかりません", 0);
  }
  PublishTextureRules();
  // A depth-buffer format.
  if (!EnumerateZFormats()) {
    bool found = false;
    // Reached with this bit still set when a device met the depth match but none of its listed Z
    // formats did.
    if (D3D.DevicePreference & 4) {
      D3D.DevicePreference &= uint16_t(~4u);
      found = EnumerateZFormats();
    }
    if (!found) return Fail(kInit, "Z Bufferが無効です", 0);
  }
  // The depth buffer, the size of the screen.
  if (profile.zBufferCreationFails)
    return Fail(kInit, "Z Bufferが生成できません", host::DDERR_OUTOFVIDEOMEMORY);
  // Made before the device, which receives a plain pointer to it, so the buffer has to outlive the
  // device.
  D3D.zbuffer = std::make_unique<host::ZBuffer>(kaDraw::State.screenWidth, kaDraw::State.screenHeight,
                                                uint32_t(D3D.zDepth));
  // The device drawing into the back buffer.
  if (profile.deviceCreationFails) return Fail(kInit, "Direct3D IMが使用できません", host::DDERR_GENERIC);
  D3D.device = std::make_unique<host::D3DDevice>(back, D3D.zbuffer.get());
  // Texture formats, and the one for pictures with alpha.
  D3D.TextureFormatTable.clear();
  EnumerateTextureFormats();
  ChooseAlphaFormat();
  ReportAlphaFormat();
  // No 3D objects and no lights yet.
  ResetObjects3D();
  ResetLights();
  // Viewport over the screen; projection with a 60-degree field of view.
  SetViewport(0, 0, kaDraw::State.screenWidth, kaDraw::State.screenHeight);
  // Height over width, because SetProjection scales x by it: 640 by 480 gives 0.75. A width of
  // zero falls back to 1 instead of dividing by it.
  const float w = float(D3D.viewport[2] - D3D.viewport[0]), h = float(D3D.viewport[3] - D3D.viewport[1]);
  SetProjection(1.0f, 1000.0f, w != 0.0f ? h / w : 1.0f, 1.0471976f);
  // Camera.
  ApplyCameraScale();
  ApplyViewTransform();
  // Render and texture-stage states.
  SetRS(d3d::RS_FOGENABLE, 0);
  SetRS(d3d::RS_FOGVERTEXMODE, d3d::FOG_LINEAR);
  SetTSS(d3d::TSS_COLOROP, d3d::TOP_MODULATE);
  SetTSS(d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
  SetTSS(d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
  D3D.PolygonCounter = 0;
  EnableZBuffer();
  SetRS(d3d::RS_DITHERENABLE, 1);
  SetRS(d3d::RS_SPECULARENABLE, 1);
  SetShadeFill(0);
  SetRS(d3d::RS_ANTIALIAS, d3d::ANTIALIAS_NONE);
  SetTextureAlphaModulate();
  SetRS(d3d::RS_TEXTUREPERSPECTIVE, 1);
  SetTSS(d3d::TSS_MINFILTER, d3d::TFN_LINEAR);
  SetTSS(d3d::TSS_MAGFILTER, d3d::TFG_LINEAR);
  SetRS(d3d::RS_COLORKEYENABLE, 0);
  // Clearing, texture management, clear colour and ambient light.
  D3D.clearFlags |= d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER;
  // Kept twice: the number is this layer's own, and the flag in kaDraw::Textures is what image
  // objects go by. EnableTextureManagement sets the same pair.
  D3D.textureManagement = 1;
  kaDraw::Textures.textureManagement = true;
  D3D.clearRectCount = 0;
  SetClearColor(0, 0, 0);
  SetAmbientRenderState(0.5f, 0.5f, 0.5f);
  // Video memory left after the 3D start.
  Log("3D初期化後のVRAM空き = %2.3f MB\n\n", double(kaDraw::detail::VideoMB()));
  return 1;
}

bool BeginScene() {
  // Overwritten even when there is no device, so the slot remembered from the previous scene never
  // carries over into this one.
  D3D.LastTexture = 65535;
  host::D3DDevice* d = Device();
  if (!d) return false;
  int32_t r = d->BeginScene();
  if (r == host::DDERR_SURFACELOST) {
    // A lost surface is restored and the scene tried once more, not in a loop. The device is
    // looked up again because it counts only while its target is the current back buffer.
    kaDraw::RestoreSurfaces();
    d = Device();
    if (!d) return false;
    r = d->BeginScene();
  }
  return r == host::D3D_OK;
}

int32_t EndScene() {
  host::D3DDevice* d = Device();
  return d ? d->EndScene() : host::DDERR_GENERIC;
}

// A rectangle count of 0 with no list clears the whole viewport. Depth is cleared to 1.0, the far
// end, so that anything nearer passes a less-or-equal test.
void Clear() {
  if (host::D3DDevice* d = Device()) d->Clear(uint32_t(D3D.clearRectCount), nullptr, D3D.clearFlags, D3D.clearColor,
                                              1.0f, 0);
}

void SetClearColor(float r, float g, float b) { D3D.clearColor = PackColor(r, g, b); }
void ClearWholeViewport() { D3D.clearRectCount = 0; }
void EnableClearTarget() { D3D.clearFlags |= d3d::CLEAR_TARGET; }
// Only exactly 1 turns depth clearing on; any other value turns it off.
void SetClearZ(int32_t on) {
  if (on == 1) D3D.clearFlags |= d3d::CLEAR_ZBUFFER;
  else D3D.clearFlags &= ~d3d::CLEAR_ZBUFFER;
}
void SetAmbientRenderState(float r, float g, float b) { SetRS(d3d::RS_AMBIENT, PackColor(r, g, b)); }

void SetBlendMode(int32_t mode) {
  static constexpr uint32_t kFactors[7][2] = {
      {0, 0},
      {d3d::BLEND_SRCALPHA, d3d::BLEND_INVSRCALPHA},
      {d3d::BLEND_SRCALPHA, d3d::BLEND_ONE},
      {d3d::BLEND_ZERO, d3d::BLEND_INVSRCALPHA},
      {d3d::BLEND_INVDESTCOLOR, d3d::BLEND_ZERO},
      {d3d::BLEND_DESTCOLOR, d3d::BLEND_SRCALPHA},
      {d3d::BLEND_ZERO, d3d::BLEND_SRCCOLOR},
  };
  if (mode < 0 || mode > 6) return;
  if (mode == 0) {
    SetRS(d3d::RS_ALPHABLENDENABLE, 0);
    return;
  }
  // On a device without the mode's factors blending is switched off, so the picture is drawn
  // opaque. The factors are still set, but have no effect until blending is enabled again.
  SetRS(d3d::RS_ALPHABLENDENABLE, D3D.BlendCaps[size_t(mode - 1)] ? 1u : 0u);
  SetRS(d3d::RS_SRCBLEND, kFactors[mode][0]);
  SetRS(d3d::RS_DESTBLEND, kFactors[mode][1]);
}

// 1 is point and 2 is linear; other values leave a filter as it was. A mag of -1 follows min, so
// (2, -1) makes both linear.
void SetTextureFilter(int32_t min, int32_t mag) {
  if (min == 1) SetTSS(d3d::TSS_MINFILTER, d3d::TFN_POINT);
  else if (min == 2) SetTSS(d3d::TSS_MINFILTER, d3d::TFN_LINEAR);
  if (mag == -1) mag = min;
  if (mag == 1) SetTSS(d3d::TSS_MAGFILTER, d3d::TFG_POINT);
  else if (mag == 2) SetTSS(d3d::TSS_MAGFILTER, d3d::TFG_LINEAR);
}

void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Stored as edges even without a device, since the projections in the mesh code map to the
  // screen through these four numbers.
  D3D.viewport[0] = left;
  D3D.viewport[1] = top;
  D3D.viewport[2] = right;
  D3D.viewport[3] = bottom;
  host::D3DViewport vp;
  vp.x = left;
  vp.y = top;
  vp.width = right - left;
  vp.height = bottom - top;
  if (host::D3DDevice* d = Device()) d->SetViewport(vp);
}

// Builds a left-handed projection for row vectors. farZ must differ from nearZ and fov must not be
// 0, or the divisions break down.
void SetProjection(float nearZ, float farZ, float aspect, float fov) {
  // The cotangent of half the angle: 60 degrees gives about 1.732, which an aspect of 0.75 turns
  // into an x scale of about 1.299.
  const float c = float(std::cos(double(fov) / 2.0) / std::sin(double(fov) / 2.0));
  const float q = farZ / (farZ - nearZ);
  host::D3DMatrix m;
  for (auto& row : m.m)
    for (float& v : row) v = 0.0f;
  m.m[0][0] = aspect * c;
  m.m[1][1] = c;
  m.m[2][2] = q;
  // Copies the view-space z into w, which makes the later division by w shrink distant points.
  // With planes at 1 and 1000, z = 1 ends at depth 0 and z = 1000 at depth 1.
  m.m[2][3] = 1.0f;
  m.m[3][2] = -q * nearZ;
  D3D.projection = m;
  if (host::D3DDevice* d = Device()) d->SetTransform(d3d::TS_PROJECTION, m);
}

void SetDevicePreference(uint16_t bits) {
  // Software and reference exclude each other, and reference wins: 3 is stored as 2, and 7 as 6.
  if ((bits & 3) == 3) bits &= uint16_t(~1u);
  D3D.DevicePreference = bits;
}

void EnableZBuffer() {
  SetRS(d3d::RS_ZENABLE, d3d::ZB_TRUE);
  D3D.clearFlags |= d3d::CLEAR_ZBUFFER;
}
void SetZBufferMode(int32_t on) {
  // Uses the value found at enumeration, which is the W buffer where the device has one, whereas
  // EnableZBuffer asks for the plain Z buffer.
  SetRS(d3d::RS_ZENABLE, on != 0 ? D3D.zEnableValue : d3d::ZB_FALSE);
  if (on == 1) D3D.clearFlags |= d3d::CLEAR_ZBUFFER;
  else D3D.clearFlags &= ~d3d::CLEAR_ZBUFFER;
}
void SetZWrite(int32_t v) { SetRS(d3d::RS_ZWRITEENABLE, uint32_t(v)); }
void SetZFunc(int32_t f) { SetRS(d3d::RS_ZFUNC, uint32_t(f)); }
void DisableAlphaTest() { SetRS(d3d::RS_ALPHATESTENABLE, 0); }
// A pixel is drawn only if its alpha compares with ref, on a scale of 0..255, as func demands.
void SetAlphaTest(int32_t func, uint8_t ref) {
  SetRS(d3d::RS_ALPHATESTENABLE, 1);
  SetRS(d3d::RS_ALPHAREF, ref);
  SetRS(d3d::RS_ALPHAFUNC, uint32_t(func));
}
// Output alpha is texture alpha times diffuse alpha, so 0.5 in each gives 0.25. This lets a
// material's diffuse alpha fade a textured mesh.
void SetTextureAlphaModulate() {
  SetTSS(d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
  SetTSS(d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
  SetTSS(d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
}
// Names the winding that is thrown away: nonzero culls clockwise triangles, 0 culls
// counter-clockwise ones.
void SetCullMode(int32_t cw) { SetRS(d3d::RS_CULLMODE, cw != 0 ? d3d::CULL_CW : d3d::CULL_CCW); }
void SetAntialias() { SetRS(d3d::RS_ANTIALIAS, D3D.antialiasValue); }
void SetShadeFill(int32_t mode) {
  static constexpr uint32_t kModes[4][2] = {{d3d::SHADE_GOURAUD, d3d::FILL_SOLID},
                                            {d3d::SHADE_FLAT, d3d::FILL_SOLID},
                                            {d3d::SHADE_FLAT, d3d::FILL_WIREFRAME},
                                            {d3d::SHADE_FLAT, d3d::FILL_POINT}};
  // Modes outside the table change nothing, which also keeps the index within its bounds.
  if (mode < 0 || mode > 3) return;
  SetRS(d3d::RS_SHADEMODE, kModes[mode][0]);
  SetRS(d3d::RS_FILLMODE, kModes[mode][1]);
}
void EnableSpecular() { SetRS(d3d::RS_SPECULARENABLE, 1); }
void EnableDither() { SetRS(d3d::RS_DITHERENABLE, 1); }
void DisableColorKey() { SetRS(d3d::RS_COLORKEYENABLE, 0); }
void EnablePerspective() { SetRS(d3d::RS_TEXTUREPERSPECTIVE, 1); }
void DisableFog() { SetRS(d3d::RS_FOGENABLE, 0); }
void EnableTextureManagement() {
  D3D.textureManagement = 1;
  kaDraw::Textures.textureManagement = true;
}

void RestoreZBuffer() {
  if (D3D.zbuffer && D3D.zbuffer->IsLost()) D3D.zbuffer->Restore();
}

void ReleaseForScreenEnd() {
  ReleaseAllObjects3D();
  // The device goes before the Z buffer, because it was given a plain pointer to that buffer.
  D3D.device.reset();
  D3D.zbuffer.reset();
}

namespace test {
void Reset() {
  // Released by hand in this order, because assigning a fresh state member by member would replace
  // the Z buffer while the device still points to it.
  D3D.device.reset();
  D3D.zbuffer.reset();
  D3D = Direct3DState{};
  ResetObjects3D();
  ResetLights();
  ka4D::test::ResetFlatReport();
  TextureKeyPixel = 0;
  kaDraw::Textures = kaDraw::TextureRules{};
}
}  // namespace test

}  // namespace ka4D
