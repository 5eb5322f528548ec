/*
 * Keeps a fixed table of numbered draw objects, each with a surface that is filled from a picture
 * or created blank. A load claims a slot, decodes the picture, lets Describe choose the surface's
 * size, format and memory, stretches the picture over it and sets the colour key last. A non-empty
 * name marks a slot as taken, so a failed load or creation has to release it. The load key and the
 * texture rules are shared state read at each load, so they must be set beforehand.
 */
#include "runtime/platform/image_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/release_copy.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/gdi/pixels.h"
#include "host/window/window.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/png_loader.h"
#include "runtime/platform/report.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sysfont.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"

namespace kaDraw {

// ClaimSlot looks at the name to find a free slot, while FreeObject and DestroyAllObjects look at
// the surface; code that empties a slot has to clear both.
std::array<DrawObject, kObjectCount> DrawObjectTable;
// Size of the picture as decoded, before Describe adapts the surface to the texture rules. The
// loading paths set it; CreateObject does not.
std::array<int32_t, kObjectCount> PictureWidth{};
std::array<int32_t, kObjectCount> PictureHeight{};
uint32_t LoadColorKey = 0;
// Non-zero takes the key from the picture's top-left pixel and ignores LoadColorKey.
int32_t LoadKeyFromCorner = 0;
TextureRules Textures;
std::string ExecutableFolder() { return kaSystem::GetBasePath(0); }
// Called anew for each path, for reading and writing alike, so a replacement takes effect from the
// next file on.
std::string (*AssetFolder)() = &ExecutableFolder;

using detail::Fail;
using detail::Log;

namespace {

struct SurfaceDesc {
  int32_t width, height;
  host::PixelFormat format;
  host::MemoryKind memory;
};

uint32_t NextPowerOfTwo(uint32_t v) {
  // The smallest power of two not below v: 100 gives 128, 256 stays, 0 gives 1. The limit of 1 <<
  // 30 in the loop keeps the shift from overflowing to 0 and never ending.
  uint32_t p = 1;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

// The description of a new surface for `kind`; textures follow the 3D
// device's rules and log their piece here, plain kinds when `logPlain`.
SurfaceDesc Describe(int32_t kind, int32_t w, int32_t h, bool useAlphaFormat, bool logPlain) {
  SurfaceDesc d{w, h, ScreenFormat(), host::MemoryKind::System};
  if (kind == 3) {
    if (Textures.hardwareRasterization) d.memory = host::MemoryKind::Video;
    if (useAlphaFormat && Textures.useAlphaFormat) d.format = Textures.alphaFormat;
    // The order matters: rounding, then the limits, then the square. A 300×100 picture with powers
    // of two, a maximum width of 256 and square textures goes to 512×128, 256×128 and finally
    // 256×256.
    if (Textures.powerOfTwo) {
      d.width = int32_t(NextPowerOfTwo(uint32_t(d.width)));
      d.height = int32_t(NextPowerOfTwo(uint32_t(d.height)));
    }
    // A limit of 0 or less means that the device sets none.
    if (Textures.minWidth > 0) d.width = std::max(d.width, Textures.minWidth);
    if (Textures.maxWidth > 0) d.width = std::min(d.width, Textures.maxWidth);
    if (Textures.minHeight > 0) d.height = std::max(d.height, Textures.minHeight);
    if (Textures.maxHeight > 0) d.height = std::min(d.height, Textures.maxHeight);
    if (Textures.square) d.width = d.height = std::max(d.width, d.height);
    Log("テクスチャー / ");
    return d;
  }
  if (kind == 2) {
    d.memory = host::MemoryKind::Video;
    if (logPlain) Log("デフォルト / ");
  } else if (logPlain) {
    Log("RAMを要求 / ");
  }
  return d;
}

// The caller owns the result and must check it for null.
host::Surface* Make(const SurfaceDesc& d) {
  return host::CreateSurface(d.width, d.height, d.format, d.memory);
}

int32_t ClaimSlot(const char* name) {
  for (int32_t i = kFirstFreeSlot; i < kObjectCount; ++i) {
    DrawObject& o = DrawObjectTable[i];
    if (o.name[0] == 0) {
      std::strncpy(o.name, name, kObjectNameMax);
      // strncpy writes no terminator when the name fills all kObjectNameMax bytes.
      o.name[kObjectNameMax] = 0;
      o.fromPack = 0;
      o.kind = 2;
      return i;
    }
  }
  return 0;
}

// Leaves width, height and key as they are; a caller that needs them cleared does so itself.
void ReleaseSlot(int32_t slot) {
  DrawObject& o = DrawObjectTable[slot];
  o.surface.reset();
  o.name[0] = 0;
}

// Must run after the picture is in the surface, since both the corner key and the key spans come
// from its pixels. The object remembers the requested colour, or -1 for the corner, not the value
// converted to the surface's format.
void ApplyLoadKey(DrawObject& o) {
  if (LoadKeyFromCorner) {
    SetColorKey(o.surface.get(), -1);
    o.colorKey = -1;
  } else {
    SetColorKey(o.surface.get(), int32_t(LoadColorKey));
    o.colorKey = int32_t(LoadColorKey);
  }
  // Keyed blits of the picture copy its opaque runs from now on.
  if (o.surface) o.surface->PrepareKeySpans();
}

void LogMemory() { Log("VRAM %2.3f MB / RAM %2.3f MB\n", double(detail::VideoMB()), double(detail::SystemMB())); }

std::string CodeTail(const std::string& name, int32_t code) {
  char buf[24];
  std::snprintf(buf, sizeof buf, ":code:%0X", uint32_t(code));
  return name + buf;
}

// The picture readers LoadObject tries for `slot`, in turn: a BMP file, the
// program's named bitmaps, a PNG file; the result code of a failure (0 when
// nothing recognised the picture).
struct Loaded {
  bool ok = false;
  int32_t code = 0;
};

// On failure the slot stays claimed, and the caller has to release it.
Loaded LoadInto(int32_t slot, const std::string& name, int32_t kind, int32_t* hasAlpha, bool swap) {
  DrawObject& o = DrawObjectTable[slot];
  const std::string path = ExePathOf(name);
  // Null covers a missing file, one that is no BMP and a surface that could not be made; each goes
  // on to the next readers. A BMP leaves hasAlpha as the caller set it.
  if (auto s = LoadBitmapFile(name, &o.width, &o.height, kind, slot)) {
    o.surface = std::move(s);
    ApplyLoadKey(o);
    return {true, 0};
  }
  std::optional<host::Dib> bitmap;
  // The program's own named bitmaps ("SYSFONT") come before a PNG file.
  if ((bitmap = RuntimeBitmapResource(name))) {
    Log("リソース / ");
  } else if ((bitmap = LoadPngBitmap(path))) {
    Log(swap ? "リソース / " : "PNGファイル / ");
  } else {
    Log("エラー / ");
    return {false, 0};
  }
  PictureWidth[slot] = bitmap->width;
  PictureHeight[slot] = bitmap->height;
  if (hasAlpha && bitmap->bitCount == 32) *hasAlpha = 1;
  const SurfaceDesc d = Describe(kind, bitmap->width, bitmap->height, true, true);
  // The object carries the surface's size, which may differ from the picture's: a 300×200 picture
  // rounded to powers of two is stretched over 512×256.
  o.width = uint16_t(d.width);
  o.height = uint16_t(d.height);
  o.surface.reset(Make(d));
  if (!o.surface) return {false, host::DDERR_OUTOFMEMORY};
  const int32_t r = BlitBitmapToSurface(o.surface.get(), &*bitmap);
  if (r != 0) return {false, r};
  ApplyLoadKey(o);
  return {true, 0};
}

}  // namespace

std::string ExePathOf(const std::string& nameSjis) {
  return host::ResolvePath(AssetFolder(), nameSjis);
}

// Gives a held place rather than a path, so the caller must see that it is Ready() before writing.
host::HeldPlace ExeWritePathOf(const std::string& nameSjis) {
  return host::PlaceBeneath(AssetFolder(), nameSjis);
}

// `width` and `height` may be null and receive the surface's size, even when creating the surface
// then fails. A slot outside the table, such as -1, loads the picture without recording its size.
std::unique_ptr<host::Surface> LoadBitmapFile(const std::string& nameSjis, uint16_t* width,
                                              uint16_t* height, int32_t kind, int32_t slot) {
  std::vector<uint8_t> bytes;
  if (!host::ReadWholeFile(ExePathOf(nameSjis), &bytes) || bytes.empty()) return nullptr;
  host::Dib dib;
  const std::span<const uint8_t> picture = formats::ReadPictureBytes(bytes);
  if (!host::DecodeBmp(picture.data(), picture.size(), &dib)) return nullptr;
  Log("BMPファイル / ");
  if (slot >= 0 && slot < kObjectCount) {
    PictureWidth[slot] = dib.width;
    PictureHeight[slot] = dib.height;
  }
  const SurfaceDesc d = Describe(kind, dib.width, dib.height, true, true);
  if (width) *width = uint16_t(d.width);
  if (height) *height = uint16_t(d.height);
  std::unique_ptr<host::Surface> s(Make(d));
  if (!s) return nullptr;
  BlitBitmapToSurface(s.get(), &dib);
  return s;
}

int32_t LoadObject(const std::string& nameSjis, int32_t kind, int32_t* hasAlpha) {
  if (hasAlpha) *hasAlpha = 0;
  Log("LoadObject = %s / ", nameSjis.c_str());
  // Checked before a slot is claimed, because ClaimSlot would silently cut a longer name. The
  // length counts bytes, so a double-byte character counts as two.
  if (nameSjis.size() > kObjectNameMax)
    return Fail("kaDraw::LoadObject", "ファイル名またはリソース名が長すぎます。:", 0, nameSjis);
  const int32_t slot = ClaimSlot(nameSjis.c_str());
  if (!slot) return Fail("kaDraw::LoadObject", "オブジェクト数が多過ぎます", 0);
  Log("No.%d / ", slot);
  const Loaded r = LoadInto(slot, nameSjis, kind, hasAlpha, false);
  if (!r.ok) {
    ReleaseSlot(slot);
    return Fail("kaDraw::LoadObject", "BMPファイルを読み込めません。:", r.code, CodeTail(nameSjis, r.code));
  }
  const DrawObject& o = DrawObjectTable[slot];
  Log("%d×%d / ", o.width, o.height);
  LogMemory();
  return slot;
}

int32_t SwapObject(const std::string& nameSjis, int32_t slot, int32_t kind) {
  Log("SwapObject = %s / ", nameSjis.c_str());
  Log("No.%d / ", slot);
  if (nameSjis.size() > kObjectNameMax)
    return Fail("kaDraw::SwapObject", "ファイル名またはリソース名が長すぎます", 0);
  // Reserved and out-of-range slots are never reloaded from a name.
  if (slot < kFirstFreeSlot || slot >= kObjectCount)
    return Fail("kaDraw::SwapObject", "BMPファイルを読み込めません。:", 0, CodeTail(nameSjis, 0));
  DrawObject& o = DrawObjectTable[slot];
  // The old surface goes before the new one is loaded, so both never take memory at once. A failed
  // load therefore leaves the slot empty, not with its former picture; the refusals above leave it
  // untouched.
  o.surface.reset();
  std::strncpy(o.name, nameSjis.c_str(), kObjectNameMax);
  o.name[kObjectNameMax] = 0;
  o.fromPack = 0;
  o.kind = 2;
  const Loaded r = LoadInto(slot, nameSjis, kind, nullptr, true);
  if (!r.ok) {
    ReleaseSlot(slot);
    return Fail("kaDraw::SwapObject", "BMPファイルを読み込めません。:", r.code, CodeTail(nameSjis, r.code));
  }
  Log("VRAM %2.3f MB\n", double(detail::VideoMB()));
  return 1;
}

int32_t CreateObject(int32_t width, int32_t height, int32_t kind) {
  Log("CreateObject = %d×%d / ", width, height);
  // A blank object has no file name, and "*" keeps its slot from counting as free.
  const int32_t slot = ClaimSlot("*");
  if (!slot) return Fail("kaDraw::CreateObject", "オブジェクト数が多過ぎます", 0);
  Log("No.%d / ", slot);
  const SurfaceDesc d = Describe(kind, width, height, false, false);
  if (d.width != width || d.height != height) Log("リサイズ %d×%d / ", d.width, d.height);
  if (kind != 3) Log(kind == 2 ? "デフォルト / " : "RAMを要求 / ");
  DrawObject& o = DrawObjectTable[slot];
  // The object's size fields hold 16 bits, so 70000 is recorded as 65535 and a negative size as 0.
  // The surface is still requested with the unclamped size.
  o.width = uint16_t(std::clamp(d.width, 0, 65535));
  o.height = uint16_t(std::clamp(d.height, 0, 65535));
  o.surface.reset(Make(d));
  if (!o.surface) {
    ReleaseSlot(slot);
    o.width = o.height = 0;
    return Fail("kaDraw::CreateObject", "スプライトを作成できません", 0);
  }
  ApplyLoadKey(o);
  LogMemory();
  return slot;
}

void FreeObject(int32_t slot) {
  if (slot < 0 || slot >= kObjectCount) return;
  DrawObject& o = DrawObjectTable[slot];
  // Freeing an empty slot does nothing, so a second call is harmless. Unlike SwapObject, this also
  // accepts the slots below kFirstFreeSlot.
  if (!o.surface) return;
  Log("FreeObject = ");
  Log("No.%d / ", slot);
  o.surface.reset();
  o.name[0] = 0;
  o.width = o.height = 0;
  o.colorKey = 0;
  LogMemory();
}

void DestroyAllObjects() {
  if (State.started) {
    // Starts at 0, so the reserved slots are emptied too, before the screen surfaces are released.
    for (int32_t i = 0; i < kObjectCount; ++i) {
      DrawObject& o = DrawObjectTable[i];
      if (!o.surface) continue;
      Log("DestroyObject = ");
      Log("%s / No.%d / ", o.name, i);
      o.surface.reset();
      o.name[0] = 0;
      o.fromPack = 0;
      o.kind = 2;
      o.colorKey = 0;
      o.width = o.height = 0;
      Log("VRAM %2.3f MB\n", double(detail::VideoMB()));
    }
    detail::ReleaseScreenSurfaces();
  }
  // Outside the started check: the window is minimised even when there was nothing to release.
  if ((State.fullScreen || State.desktopSized) && MainWindow) host::MinimizeWindow(MainWindow);
}

// A colour of -1 reads the corner pixel as it stands. Any other colour is written there, converted
// on the way, and read back raw: red, 0x0000FF to GDI, becomes 0xF800 on a 5-6-5 surface. A null
// surface or a failed lock gives 0xFFFFFFFF.
uint32_t GetColorKeyValue(host::Surface* surface, int32_t color) {
  if (!surface) return 0xFFFFFFFFu;
  // GDI converts the colour to the surface's format in the corner pixel. The
  // corner is put back as the raw value it held, alpha included, which a
  // round trip through GDI colours would lose.
  const bool usable = !surface->IsLost() && !surface->IsLocked();
  uint32_t remembered = 0;
  if (color != -1 && usable) {
    remembered = surface->GetRaw(0, 0);
    host::GdiSetPixel(*surface, 0, 0, uint32_t(color));
  }
  uint32_t value = 0xFFFFFFFFu;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (surface->Lock(&bits, &pitch) == host::DD_OK) {
    std::memcpy(&value, bits, 4);
    const uint32_t bpp = surface->BitCount();
    // Four bytes were copied, so at 16 bits the upper half belongs to the next pixel and is masked
    // off with 0xFFFF. At 32 bits the shift would be undefined, and nothing needs masking.
    if (bpp < 32) value &= (1u << bpp) - 1;
    surface->Unlock();
  }
  // Same condition as the write above; without it, a surface whose corner was never saved would
  // get a 0 there.
  if (color != -1 && usable) surface->PutRaw(0, 0, remembered);
  return value;
}

int32_t SetColorKey(host::Surface* surface, int32_t color) {
  if (!surface) return host::DDERR_INVALIDOBJECT;
  surface->SetColorKey(GetColorKeyValue(surface, color));
  return host::DD_OK;
}

int32_t BlitBitmapToSurface(host::Surface* surface, const host::Dib* bitmap) {
  if (!surface || !bitmap) return host::E_FAIL;
  // Comes first so that a lost surface has its memory back before the copy, which then covers the
  // whole surface.
  surface->Restore();
  return host::StretchDibToSurface(*bitmap, {0, 0, bitmap->width, bitmap->height}, *surface,
                                   {0, 0, surface->Width(), surface->Height()});
}

}  // namespace kaDraw
