/*
 * Gives textures their alpha by rewriting texels in place while the surface is locked.
 * LoadTextureWithMask takes it from the picture itself, else from a mask object, else from the
 * colour key. The key path compares with the shared TextureKeyPixel, so ColorKeyToPixel or
 * KeyFromTopLeftTexel has to set that before ApplyColorKeyAlpha runs. Masks and shifts come from
 * D3D.AlphaTextureFormat, which must already describe the format the textures use.
 */
#include "runtime/platform/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/core/paths.h"
#include "host/core/results.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/image_pack.h"

namespace ka4D {

uint32_t TextureKeyPixel = 0;

namespace {

// Slot 0, a slot outside the table and an unnamed slot all give null. The pointer is borrowed: the
// object table keeps ownership.
host::Surface* TextureSurface(int32_t slot) {
  if (slot <= 0 || slot >= kaDraw::kObjectCount) return nullptr;
  kaDraw::DrawObject& o = kaDraw::DrawObjectTable[size_t(slot)];
  if (o.name[0] == 0) return nullptr;
  return o.surface.get();
}

// A 16-bit texel is widened with zero bits, so callers can apply the same 32-bit masks at either
// depth.
uint32_t Read(const uint8_t* row, int32_t x, bool is16) {
  if (is16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}

void Write(uint8_t* row, int32_t x, bool is16, uint32_t v) {
  if (is16) {
    const uint16_t w = uint16_t(v);
    std::memcpy(row + size_t(x) * 2, &w, 2);
  } else {
    std::memcpy(row + size_t(x) * 4, &v, 4);
  }
}

// trunc(v × max) without undefined behaviour for NaN or huge values.
uint32_t Scale(float v, uint32_t max) {
  const double d = double(v) * double(max);
  // Written as a negated comparison so that NaN, which fails every ordering test, also ends up as
  // 0.
  if (!(d >= 0.0)) return 0;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  return uint32_t(d);
}

}  // namespace

int32_t LoadTextureWithMask(const std::string& name, int32_t* hasAlpha) {
  int32_t alphaOut = 0;
  // Textures load in the alpha format when there is one.
  kaDraw::Textures.useAlphaFormat = true;
  // The alpha-mask companion is looked for in the current folder, loaded like any picture.
  const std::string maskName = name + "a.png";
  // Stays 0 when there is no companion; "hero.bmp" looks for "hero.bmpa.png", as the suffix goes
  // after the full name.
  int32_t mask = 0;
  if (host::StoredPathExists(host::CurrentFolder(), maskName)) mask = kaDraw::LoadObject(maskName, 1);
  // The picture itself, as a texture.
  int32_t pictureAlpha = 0;
  const int32_t texture = kaDraw::LoadObject(name, 3, &pictureAlpha);
  // Its alpha: its own (32-bit PNG into a 32-bit format), else the mask's,
  // else the colour key.
  if (pictureAlpha == 1 && D3D.AlphaTextureFormat.bitCount == 32) {
    alphaOut = 1;
  } else if (mask != 0) {
    MergeAlphaMask(texture, mask);
    alphaOut = 1;
  } else {
    // After a failed load the slot is 0, which TextureSurface refuses, so nothing is written.
    ApplyColorKeyAlpha(texture);
    alphaOut = 0;
  }
  // The mask has served.
  if (mask != 0) kaDraw::FreeObject(mask);
  if (hasAlpha) *hasAlpha = alphaOut;
  return texture;
}

void ColorKeyToPixel(float r, float g, float b) {
  const AlphaFormat& f = D3D.AlphaTextureFormat;
  // Each component is a fraction of its field's maximum: 0.5 with a maximum of 31 gives 15.5, cut
  // to 15, then shifted into place.
  TextureKeyPixel = (Scale(r, f.redMax) << f.redShift) | (Scale(g, f.greenMax) << f.greenShift) |
                    (Scale(b, f.blueMax) << f.blueShift);
}

int32_t ApplyColorKeyAlpha(int32_t slot) {
  host::Surface* s = TextureSurface(slot);
  if (!s) return 0;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (s->Lock(&bits, &pitch) != host::DD_OK) return 0;
  const uint32_t a = D3D.AlphaTextureFormat.alphaMask;
  const bool is16 = s->BitCount() == 16;
  for (int32_t y = 0; y < s->Height(); ++y) {
    uint8_t* row = static_cast<uint8_t*>(bits) + size_t(y) * size_t(pitch);
    for (int32_t x = 0; x < s->Width(); ++x) {
      // Alpha is cleared before the comparison because the key has no alpha bits. With alpha mask
      // 0x8000 and key 0x001F, texel 0x801F becomes 0x001F (transparent) and 0x7C00 becomes 0xFC00
      // (opaque).
      uint32_t p = Read(row, x, is16) & ~a;
      if (p != TextureKeyPixel) p |= a;
      Write(row, x, is16, p);
    }
  }
  s->Unlock();
  return 1;
}

int32_t MergeAlphaMask(int32_t texture, int32_t mask) {
  host::Surface* t = TextureSurface(texture);
  host::Surface* m = TextureSurface(mask);
  // One surface cannot serve as both sides, since it would have to be locked twice.
  if (!t || !m || t == m) return 0;
  const kaDraw::DrawObject& to = kaDraw::DrawObjectTable[size_t(texture)];
  const kaDraw::DrawObject& mo = kaDraw::DrawObjectTable[size_t(mask)];
  void* mb = nullptr;
  void* tb = nullptr;
  int32_t mp = 0, tp = 0;
  if (m->Lock(&mb, &mp) != host::DD_OK) return 0;
  if (t->Lock(&tb, &tp) != host::DD_OK) {
    m->Unlock();
    return 0;
  }
  // Texels are paired by position and read at one depth, so both sizes and the bit count must
  // agree. Both locks are held here and must be released before leaving.
  if (to.width != mo.width || to.height != mo.height || t->BitCount() != m->BitCount() ||
      t->Width() != m->Width() || t->Height() != m->Height()) {
    t->Unlock();
    m->Unlock();
    return 0;
  }
  const AlphaFormat& f = D3D.AlphaTextureFormat;
  const uint32_t A = f.alphaMask, B = f.blueMask;
  const bool is16 = t->BitCount() == 16;
  for (int32_t y = 0; y < t->Height(); ++y) {
    uint8_t* trow = static_cast<uint8_t*>(tb) + size_t(y) * size_t(tp);
    const uint8_t* mrow = static_cast<const uint8_t*>(mb) + size_t(y) * size_t(mp);
    for (int32_t x = 0; x < t->Width(); ++x) {
      const uint32_t px = Read(trow, x, is16), mk = Read(mrow, x, is16);
      uint32_t out;
      // At 16 bits any non-zero blue sets all alpha bits. Otherwise blue is shifted up as a level:
      // 0x80 with a shift of 24 gives 0x80000000. A shift of 32 or more would be undefined, so it
      // yields alpha 0.
      if (is16) out = (px & ~A) | ((mk & B) != 0 ? A : 0);
      else out = (px & ~A) | (f.alphaShift < 32 ? ((mk & B) << f.alphaShift) : 0);
      Write(trow, x, is16, out);
    }
  }
  t->Unlock();
  m->Unlock();
  return 1;
}

bool KeyFromTopLeftTexel(int32_t slot) {
  // Cleared first, so a failure leaves black and not the previous key.
  TextureKeyPixel = 0;
  host::Surface* s = TextureSurface(slot);
  if (!s || s->IsLost()) return false;
  const AlphaFormat& f = D3D.AlphaTextureFormat;
  const host::PixelFormatDesc d = host::Describe(s->Format());
  // The surface's own colour masks drop unused bits, and removing the alpha bits makes the key
  // comparable with what ApplyColorKeyAlpha tests.
  TextureKeyPixel = s->GetRaw(0, 0) & (d.redMask | d.greenMask | d.blueMask) & ~f.alphaMask;
  return true;
}

int32_t CreateTexture(int32_t width, int32_t height) { return kaDraw::CreateObject(width, height, 3); }
int32_t SwapTexture(const std::string& name, int32_t slot) { return kaDraw::SwapObject(name, slot, 3); }
void FreeTexture(int32_t slot) { kaDraw::FreeObject(slot); }
void SetPackFile(const std::string& name, int32_t) { kaDraw::SetPackFile(name); }
int32_t LoadPack(const std::string& name) { return kaDraw::LoadPack(name); }
int32_t SwapTexturePack(const std::string& name, int32_t slot) { return kaDraw::SwapPack(name, slot, 3); }

}  // namespace ka4D
