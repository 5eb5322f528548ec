/*
 * Copies, stretches, fills and distorts pictures held in the draw object table, onto the current
 * target or from one object to another. Positioned copies are clipped in 64-bit arithmetic by
 * ClipPositioned and then handed to BltFast; the mirror, row-block, wave and tile effects are
 * built from many such keyed copies, often one row or column each. Per-pixel merges go through
 * PixelCopy, and solid fills of the target through FillTarget. Object 0 doubles as a scratch
 * picture for software stretching and for mirroring both ways, so its contents do not survive
 * those calls. The wave and scroll effects keep their phase and offset between calls and advance
 * them by the frame time after drawing.
 */
#include "runtime/platform/blits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gdi/pixels.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"

namespace kaDraw {

// The table slot that CopyScreenToObject writes into.
int32_t DrawWorkObjectSlot = 0;
// Read by FillRectColor at each call, with red in the low byte, then green, then blue. Null counts
// as colour 0, which is black.
const int32_t* PrimitiveColorRef = nullptr;

namespace {

// Gives null for an index outside the table and for an empty slot, so callers need only the one
// test. The table keeps ownership; the pointer is only borrowed.
host::Surface* ObjectSurface(int32_t object) {
  if (object < 0 || object >= kObjectCount) return nullptr;
  return DrawObjectTable[object].surface.get();
}

// A rectangle in 64-bit arithmetic, so values from scripts cannot overflow.
struct Box {
  // x and y are the target corner; l, t, r and b are the source rectangle, right and bottom
  // exclusive. The target size is not stored: it is r - l by b - t, so trimming the source trims
  // the target too.
  int64_t x, y, l, t, r, b;
};

// The clipping of a positioned blit against clipRect, then against both
// surfaces; false when nothing is left to draw.
bool ClipPositioned(Box& k, const host::Surface& dst, const host::Surface& src) {
  const int64_t cl = State.clipRect[0], ct = State.clipRect[1], cr = State.clipRect[2],
                cb = State.clipRect[3];
  // The copy ends at target column x + (r - l). With cr = 640, x = 630, l = 0 and r = 32, r
  // becomes 640 - 630 + 0 = 10, so ten columns remain.
  if (k.x + (k.r - k.l) > cr) k.r = cr - k.x + k.l;
  if (k.y + (k.b - k.t) > cb) k.b = cb - k.y + k.t;
  // The corner and the source edge move by the same amount, so the remaining pixels keep their
  // place on the target. With cl = 0, x = -10 and l = 0, l becomes 10 and x becomes 0.
  if (k.x < cl) {
    k.l += cl - k.x;
    k.x = cl;
  }
  if (k.y < ct) {
    k.t += ct - k.y;
    k.y = ct;
  }
  if (k.r < k.l || k.b < k.t) return false;
  // The real bounds: a source rectangle past the picture or a target
  // smaller than the clip must not reach memory outside them.
  if (k.l < 0) {
    // A negative source edge moves the corner the other way: l = -4 at x = 10 becomes l = 0 at x =
    // 14. The columns that lie before the picture are skipped and the others are not displaced.
    k.x -= k.l;
    k.l = 0;
  }
  if (k.t < 0) {
    k.y -= k.t;
    k.t = 0;
  }
  k.r = std::min<int64_t>(k.r, src.Width());
  k.b = std::min<int64_t>(k.b, src.Height());
  if (k.x < 0) {
    k.l -= k.x;
    k.x = 0;
  }
  if (k.y < 0) {
    k.t -= k.y;
    k.y = 0;
  }
  // The target's far edges are tested last because the source edges and the corner may have
  // changed above.
  if (k.x + (k.r - k.l) > dst.Width()) k.r = dst.Width() - k.x + k.l;
  if (k.y + (k.b - k.t) > dst.Height()) k.b = dst.Height() - k.y + k.t;
  return k.r >= k.l && k.b >= k.t;
}

// The common path of the four positioned copies. A null target or an empty object slot draws
// nothing.
void Positioned(host::Surface* dst, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                int32_t right, int32_t bottom, bool keyed) {
  host::Surface* src = ObjectSurface(object);
  if (!dst || !src) return;
  Box k{x, y, left, top, right, bottom};
  if (!ClipPositioned(k, *dst, *src)) return;
  const host::Rect r{int32_t(k.l), int32_t(k.t), int32_t(k.r), int32_t(k.b)};
  // An unscaled copy; with the key flag, source pixels equal to the source surface's own colour
  // key are left out. After a lost surface the surfaces are restored, but this copy is not
  // repeated here.
  const int32_t hr = dst->BltFast(int32_t(k.x), int32_t(k.y), *src, &r,
                                  host::kBltFastWait | (keyed ? host::kBltFastSrcColorKey : 0));
  if (hr == host::DDERR_SURFACELOST) RestoreSurfaces();
}

// One colour channel of a pixel format: its mask, the position of its lowest bit, and its largest
// value once shifted down.
struct Channel {
  uint32_t mask, shift, max;
};
// For the mask 0x07E0 the loop stops at shift 5 and max is 0x07E0 >> 5 = 63. The set bits must be
// adjacent for max to be the channel's full range.
Channel MakeChannel(uint32_t mask) {
  Channel c{mask, 0, 0};
  // An absent channel has to leave here, since the loop below stops only at a set bit.
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  c.max = mask >> c.shift;
  return c;
}

// The shared frame of the four pixel copies: the rectangle at the same place
// in both objects, both locked, each stepped by its own pitch.
template <typename Pixel, typename Fn>
void PixelCopy(int32_t dest, int32_t object, int32_t right, int32_t bottom, Fn fn) {
  host::Surface* d = ObjectSurface(dest);
  host::Surface* s = ObjectSurface(object);
  if (!d || !s) return;
  // Both surfaces must have pixels of exactly this size, or the casts below would read and write
  // across pixel borders.
  if (host::BytesPerPixel(d->Format()) != int(sizeof(Pixel)) ||
      host::BytesPerPixel(s->Format()) != int(sizeof(Pixel)))
    return;
  // Left and top come from the clip rectangle alone; the caller only limits the right and bottom
  // edges. The result is then cut to the smaller of the two surfaces.
  const int64_t l = std::max<int64_t>(0, State.clipRect[0]);
  const int64_t t = std::max<int64_t>(0, State.clipRect[1]);
  int64_t r = std::min<int64_t>(right, State.clipRect[2]);
  int64_t b = std::min<int64_t>(bottom, State.clipRect[3]);
  r = std::min<int64_t>({r, d->Width(), s->Width()});
  b = std::min<int64_t>({b, d->Height(), s->Height()});
  if (r < l || b < t) return;
  void* dbits = nullptr;
  void* sbits = nullptr;
  int32_t dpitch = 0, spitch = 0;
  if (d->Lock(&dbits, &dpitch) != host::DD_OK) return;
  // The first surface is already locked, so it must be released when the second lock fails.
  if (s->Lock(&sbits, &spitch) != host::DD_OK) {
    d->Unlock();
    return;
  }
  // The pitch is in bytes and may be larger than the width of a row, hence the byte arithmetic
  // before the cast. The right and bottom edges are exclusive.
  for (int64_t y = t; y < b; ++y) {
    Pixel* dp = reinterpret_cast<Pixel*>(static_cast<uint8_t*>(dbits) + y * dpitch);
    const Pixel* sp = reinterpret_cast<const Pixel*>(static_cast<uint8_t*>(sbits) + y * spitch);
    for (int64_t x = l; x < r; ++x) fn(sp[x], dp[x]);
  }
  s->Unlock();
  d->Unlock();
}

// Fills part of the target with a raw pixel value in the target's own format. It cuts only to the
// surface, not to clipRect, so a caller that wants clipRect respected has to apply it first. The
// 64-bit edges let callers add or subtract one without overflow.
void FillTarget(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t value) {
  host::Surface* dst = Target;
  if (!dst) return;
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, dst->Width());
  b = std::min<int64_t>(b, dst->Height());
  if (r <= l || b <= t) return;
  const host::Rect rect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
  dst->Blt(&rect, nullptr, nullptr, host::kBltColorFill | host::kBltWait, value);
}

}  // namespace

void BltObject(int32_t x, int32_t y, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b) {
  Positioned(Target, x, y, object, l, t, r, b, false);
}

void BltObjectKeyed(int32_t x, int32_t y, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b) {
  Positioned(Target, x, y, object, l, t, r, b, true);
}

// The target is an object here, yet State.clipRect still applies to it through ClipPositioned,
// just as for the screen.
void BltObjectToObject(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t l, int32_t t, int32_t r,
                       int32_t b) {
  Positioned(ObjectSurface(dest), x, y, object, l, t, r, b, false);
}

void BltObjectToObjectKeyed(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t l, int32_t t,
                            int32_t r, int32_t b) {
  Positioned(ObjectSurface(dest), x, y, object, l, t, r, b, true);
}

// With hardwareStretch set, the picture is scaled straight onto the target. Otherwise it is scaled
// into object 0 and copied from there, which also clips it to clipRect.
void DrawStretch(int32_t object, int32_t l, int32_t t, int32_t r, int32_t b, int32_t width, int32_t height) {
  host::Surface* src = ObjectSurface(object);
  if (!src || !Target) return;
  if (State.hardwareStretch) {
    // Not clipped to clipRect; our stretch still stays inside both surfaces.
    const int32_t hr = host::StretchSurface(*Target, {0, 0, width, height}, *src, {l, t, r, b});
    if (hr == host::DDERR_SURFACELOST) RestoreSurfaces();
    return;
  }
  // Overwrites whatever object 0 held. Without a surface in slot 0 nothing is drawn.
  host::Surface* buffer = ObjectSurface(0);
  if (!buffer) return;
  host::StretchSurface(*buffer, {0, 0, width, height}, *src, {l, t, r, b});
  BltObject(0, 0, 0, 0, 0, width, height);
}

void DrawStretchKeyed(int32_t x, int32_t y, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b,
                      int32_t width, int32_t height) {
  host::Surface* src = ObjectSurface(object);
  if (!src || !Target) return;
  if (State.hardwareStretch) {
    // Keyed stretch: stretch into a scratch surface keyed like the source,
    // then put it keyed, clipped to the target.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    host::Surface scratch(width, height, src->Format(), host::MemoryKind::System);
    uint32_t key = 0;
    const bool hasKey = src->GetColorKey(&key) == host::DD_OK;
    if (hasKey) {
      // Filling the scratch with the key first leaves every pixel that the stretch does not write
      // transparent in the final copy.
      for (int32_t yy = 0; yy < height; ++yy)
        for (int32_t xx = 0; xx < width; ++xx) scratch.PutRaw(xx, yy, key);
      scratch.SetColorKey(key);
    }
    if (host::StretchSurface(scratch, {0, 0, width, height}, *src, {l, t, r, b}) ==
        host::DDERR_SURFACELOST) {
      RestoreSurfaces();
      return;
    }
    host::Rect whole{0, 0, width, height};
    // Cuts the placed picture to the target, then turns the visible part back into scratch
    // coordinates. With x = -5 and width = 20, x0 is 0 and x1 is 15, so columns 5 to 20 of the
    // scratch are copied to column 0.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + width, Target->Width());
    const int64_t y1 = std::min<int64_t>(int64_t(y) + height, Target->Height());
    if (x1 <= x0 || y1 <= y0) return;
    whole = {int32_t(x0 - x), int32_t(y0 - y), int32_t(x1 - x), int32_t(y1 - y)};
    // Without a key on the source the copy is opaque.
    Target->BltFast(int32_t(x0), int32_t(y0), scratch, &whole, hasKey ? host::kBltFastSrcColorKey : 0);
    return;
  }
  host::Surface* buffer = ObjectSurface(0);
  if (!buffer) return;
  host::StretchSurface(*buffer, {0, 0, width, height}, *src, {l, t, r, b});
  // Transparency now depends on the colour key of object 0, not on that of the source object, so
  // object 0 must carry the matching key.
  BltObjectKeyed(x, y, 0, 0, 0, width, height);
}

// Blends source over destination by the source's alpha. The unnamed parameters are ignored: pixels
// meet at equal coordinates, limited by right and bottom.
void MergeObjectAlpha32(int32_t dest, int32_t, int32_t, int32_t object, int32_t, int32_t, int32_t right,
                        int32_t bottom) {
  // Channel positions come from the alpha texture format, while the upper limits in the blend come
  // from the screen format.
  const host::PixelFormatDesc f = host::Describe(Textures.alphaFormat);
  const Channel cr = MakeChannel(f.redMask), cg = MakeChannel(f.greenMask), cb = MakeChannel(f.blueMask),
                ca = MakeChannel(f.alphaMask);
  const PixelFormatInfo& p = ScreenPixelFormat;
  PixelCopy<uint32_t>(dest, object, right, bottom, [&](uint32_t s, uint32_t& d) {
    if (s == 0) return;
    // Dividing by 255 takes alpha as an 8-bit value. With alpha 128, source 200 and destination
    // 100, a is about 0.502 and the channel becomes 100.4 + 49.8, truncated to 150.
    const float a = float((s & ca.mask) >> ca.shift) / 255.0f;
    const float na = 1.0f - a;
    auto mix = [&](const Channel& c, uint32_t limit) {
      const float sc = float((s & c.mask) >> c.shift), dc = float((d & c.mask) >> c.shift);
      const uint32_t v = uint32_t(int32_t(sc * a + dc * na));
      return std::min(v, limit) << c.shift;
    };
    // The destination keeps its own alpha bits; the source alpha only weights the colours.
    d = mix(cr, p.redMax) | mix(cg, p.greenMax) | mix(cb, p.blueMax) | (d & ca.mask);
  });
}

// Works as a stencil: where the source has any alpha bit set, the destination pixel gets all bits
// set, and elsewhere it is left alone. The source colours are not used.
void MergeObjectAlpha16(int32_t dest, int32_t, int32_t, int32_t object, int32_t, int32_t, int32_t right,
                        int32_t bottom) {
  const uint32_t alphaMask = host::Describe(Textures.alphaFormat).alphaMask;
  PixelCopy<uint16_t>(dest, object, right, bottom, [&](uint16_t s, uint16_t& d) {
    if (s & alphaMask) d = 0xFFFF;
  });
}

// A source pixel of 0 counts as transparent and leaves the destination alone; any other is copied
// with its top eight bits set.
void CopyObjectOpaque32(int32_t dest, int32_t, int32_t, int32_t object, int32_t, int32_t, int32_t right,
                        int32_t bottom) {
  PixelCopy<uint32_t>(dest, object, right, bottom, [](uint32_t s, uint32_t& d) {
    if (s != 0) d = s | 0xFF000000u;
  });
}

void CopyObjectOpaque16(int32_t dest, int32_t, int32_t, int32_t object, int32_t, int32_t, int32_t right,
                        int32_t bottom) {
  const host::PixelFormatDesc f = host::Describe(Textures.alphaFormat);
  const Channel ca = MakeChannel(f.alphaMask);
  // Worked out once, at the first call, as it always was.
  static const uint32_t k = f.bitCount - ca.shift;
  const uint32_t rg = f.redMask | f.greenMask;
  const uint32_t alpha = ca.max << ca.shift;
  PixelCopy<uint16_t>(dest, object, right, bottom, [&](uint16_t s, uint16_t& d) {
    // Blue stays in place while red and green are shifted and masked. With masks 0x7C00, 0x03E0,
    // 0x001F and alpha 0x8000, a source of 0x07E0 gives 0x03F0 & 0x7FE0 = 0x03E0, and with alpha
    // 0x83E0. The mask drops the green bit that would otherwise fall into blue.
    if (s != 0) d = uint16_t(((uint32_t(s) >> k) & rg) | (s & f.blueMask) | alpha);
  });
}

void FillScreen() { FillTarget(0, 0, State.screenWidth, State.screenHeight, 0); }

void FillObject(int32_t object) {
  host::Surface* s = ObjectSurface(object);
  if (!s) return;
  const DrawObject& o = DrawObjectTable[object];
  // The size recorded in the table may differ from the surface's, so the smaller of each is
  // cleared.
  const host::Rect r{0, 0, std::min<int32_t>(o.width, s->Width()), std::min<int32_t>(o.height, s->Height())};
  s->Blt(&r, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
}

// Copies a piece of the back buffer into the work object. When the left or top is cut off, dx and
// dy move the target by the same amount, so each pixel lands where an uncut copy would put it.
// With left = 10 and cl = 30, l becomes 30 and dx becomes 20.
void CopyScreenToObject(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int64_t cl = State.clipRect[0], ct = State.clipRect[1], cr = State.clipRect[2],
                cb = State.clipRect[3];
  if (left > cr || right < cl || top > cb || bottom < ct) return;
  int64_t l = left, t = top, r = right, b = bottom, dx = 0, dy = 0;
  if (l < cl) {
    dx = cl - l;
    l = cl;
  }
  if (t < ct) {
    dy = ct - t;
    t = ct;
  }
  r = std::min(r, cr);
  b = std::min(b, cb);
  host::Surface* back = BackBuffer();
  host::Surface* work = ObjectSurface(DrawWorkObjectSlot);
  if (!back || !work) return;
  // Both surfaces' real bounds.
  if (l < 0) {
    dx -= l;
    l = 0;
  }
  if (t < 0) {
    dy -= t;
    t = 0;
  }
  // From column dx on, the work object has room for Width() - dx columns, so the source may reach
  // at most that far past l.
  r = std::min<int64_t>({r, back->Width(), l + (work->Width() - dx)});
  b = std::min<int64_t>({b, back->Height(), t + (work->Height() - dy)});
  if (r < l || b < t || dx > work->Width() || dy > work->Height()) return;
  const host::Rect rect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
  if (work->BltFast(int32_t(dx), int32_t(dy), *back, &rect, host::kBltFastWait) == host::DDERR_SURFACELOST)
    RestoreSurfaces();
}

// Records -1 in the table in place of a colour and passes the same value to SetColorKey, so the
// table and the surface call agree.
void SetObjectKeyFromCorner(int32_t object) {
  host::Surface* s = ObjectSurface(object);
  if (!s) return;
  DrawObjectTable[object].colorKey = -1;
  SetColorKey(s, -1);
}

void SetObjectKey(int32_t object, int32_t color) {
  host::Surface* s = ObjectSurface(object);
  if (!s) return;
  DrawObjectTable[object].colorKey = color;
  SetColorKey(s, color);
}

// Copies the raw key value, which is meaningful only if both surfaces share a pixel format. A
// source without a key leaves the destination's key as it was, and the table's colorKey entry is
// not touched.
void CopyObjectKey(int32_t dest, int32_t object) {
  host::Surface* d = ObjectSurface(dest);
  host::Surface* s = ObjectSurface(object);
  if (!d || !s) return;
  uint32_t key = 0;
  if (s->GetColorKey(&key) == host::DD_OK) d->SetColorKey(key);
}

void UseCornerColorKey() { LoadKeyFromCorner = 1; }

// Clearing the flag is what makes this undo UseCornerColorKey, which in turn leaves LoadColorKey
// untouched.
void UseColorKey(int32_t color) {
  LoadColorKey = uint32_t(color);
  LoadKeyFromCorner = 0;
}

// Averages each pixel of the clipped rectangle with one colour, given as a raw 16-bit pixel value.
// It gives 1 once the lock succeeds, even if clipping left nothing to tint.
int32_t HalfTintRect16(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t color) {
  host::Surface* dst = Target;
  if (!dst || host::BytesPerPixel(dst->Format()) != 2) return 0;
  const int64_t l = std::max<int64_t>({left, State.clipRect[0], 0});
  const int64_t t = std::max<int64_t>({top, State.clipRect[1], 0});
  const int64_t r = std::min<int64_t>({right, State.clipRect[2], dst->Width()});
  const int64_t b = std::min<int64_t>({bottom, State.clipRect[3], dst->Height()});
  void* bits = nullptr;
  int32_t pitch = 0;
  if (dst->Lock(&bits, &pitch) != host::DD_OK) return 0;
  const uint32_t half = ScreenPixelFormat.halfMask;
  // Shifting a whole pixel halves all channels at once, and the mask removes the bit that each
  // channel drops into its neighbour. With a 5-6-5 mask of 0x7BEF, white 0xFFFF halves to 0x7BEF.
  // Two such halves add up to 0xF7DE, so no channel can carry into the next.
  const uint32_t tint = (uint32_t(color) >> 1) & half;
  for (int64_t y = t; y < b; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * pitch);
    for (int64_t x = l; x < r; ++x) row[x] = uint16_t(((row[x] >> 1) & half) + tint);
  }
  dst->Unlock();
  return 1;
}

void FillScreenColor16(int32_t color) {
  FillTarget(0, 0, State.screenWidth, State.screenHeight, uint32_t(color) & 0xFFFF);
}

// Every colour bit set is white in the screen format. Like the other plain fills, this ignores
// clipRect.
void FillRectWhite(int32_t l, int32_t t, int32_t r, int32_t b) {
  FillTarget(l, t, r, b, ScreenPixelFormat.colorMask);
}

void FillScreenWhite() { FillTarget(0, 0, State.screenWidth, State.screenHeight, ScreenPixelFormat.colorMask); }

// Four black lines, one pixel thick and inside the rectangle: right and bottom are exclusive, so
// the last ones lie at r - 1 and b - 1.
void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  FillTarget(l, t, r, int64_t(t) + 1, 0);
  FillTarget(l, int64_t(b) - 1, r, b, 0);
  FillTarget(l, t, int64_t(l) + 1, b, 0);
  FillTarget(int64_t(r) - 1, t, r, b, 0);
}

void FillRectBlack(int32_t width, int32_t height) { FillTarget(0, 0, width, height, 0); }

// Mode 0 copies as is, 1 swaps left and right, 2 swaps top and bottom, 3 does both, and other
// values draw nothing. Each swap is made of keyed strips one pixel wide or high.
void BltObjectMirrored(int32_t x, int32_t y, int32_t mode, int32_t object, int32_t l, int32_t t, int32_t r,
                       int32_t b) {
  // Columns and rows past any surface draw nothing; don't walk them.
  if (int64_t(r) - l > 16384) r = l + 16384;
  if (int64_t(b) - t > 16384) b = t + 16384;
  switch (mode) {
    case 0: BltObjectKeyed(x, y, object, l, t, r, b); break;
    case 1:
      // Target column k takes source column r - 1 - k: with l = 0 and r = 32, column 0 shows
      // source column 31.
      for (int64_t k = 0; k < int64_t(r) - l; ++k)
        BltObjectKeyed(int32_t(x + k), y, object, int32_t(r - 1 - k), t, int32_t(r - k), b);
      break;
    case 2:
      for (int64_t k = 0; k < int64_t(b) - t; ++k)
        BltObjectKeyed(x, int32_t(y + k), object, l, int32_t(b - 1 - k), r, int32_t(b - k));
      break;
    case 3: {
      // The left-right swap goes into object 0 without a key, so key-coloured pixels are copied
      // too and cover what was there. The second pass then draws the rows bottom-up, and its
      // transparency follows object 0's own key.
      for (int64_t k = 0; k < int64_t(r) - l; ++k)
        BltObjectToObject(0, int32_t(k), 0, object, int32_t(r - 1 - k), t, int32_t(r - k), b);
      const int32_t h = b - t;
      for (int64_t k = 0; k < h; ++k)
        BltObjectKeyed(x, int32_t(y + k), 0, 0, int32_t(h - 1 - k), r - l, int32_t(h - k));
      break;
    }
    default: break;
  }
}

// Takes the two corners in any order and includes both, hence the + 1 on the far edges. It applies
// clipRect itself because FillTarget does not.
int32_t FillRectColor(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t l = std::max<int64_t>(std::min(x1, x2), State.clipRect[0]);
  const int64_t t = std::max<int64_t>(std::min(y1, y2), State.clipRect[1]);
  const int64_t r = std::min<int64_t>(int64_t(std::max(x1, x2)) + 1, State.clipRect[2]);
  const int64_t b = std::min<int64_t>(int64_t(std::max(y1, y2)) + 1, State.clipRect[3]);
  const uint32_t c = uint32_t(PrimitiveColorRef ? *PrimitiveColorRef : 0);
  const PixelFormatInfo& f = ScreenPixelFormat;
  // Scales each 8-bit channel to the screen's range. With redMax = 31, 255 gives 255 * 32 / 256 =
  // 31 and 128 gives 16, so the result never exceeds the channel's maximum.
  const uint32_t value = (((c & 0xFF) * (f.redMax + 1) / 256) << f.redShift) |
                         ((((c >> 8) & 0xFF) * (f.greenMax + 1) / 256) << f.greenShift) |
                         ((((c >> 16) & 0xFF) * (f.blueMax + 1) / 256) << f.blueShift);
  FillTarget(l, t, r, b, value);
  return 1;
}

// A vertical mosaic: each block of n target rows repeats the block's first source row. With t = 0
// and rows = 4, target rows 4 to 7 all show source row 4.
void DrawRowBlocks(int32_t x, int32_t y, int32_t rows, int32_t object, int32_t l, int32_t t, int32_t r,
                   int32_t b) {
  const int64_t n = std::max(rows, 1);  // a block of no rows would divide by zero
  const int64_t last = std::min<int64_t>(b, int64_t(t) + 16384);
  for (int64_t row = t; row < last; ++row) {
    const int64_t src = t + ((row - t) / n) * n;
    BltObjectKeyed(x, int32_t(y + (row - t)), object, l, int32_t(src), r, int32_t(src + 1));
  }
}

namespace {

// The shift of one wave row: amplitude × cos of (index / period + phase)
// degrees, the phase taken as its integer part.
int32_t WaveShift(int32_t amplitude, int32_t period, int64_t index, float phase) {
  // A period of 0 is taken as 1 to avoid dividing by zero. With amplitude 10, period 2, index 90
  // and phase 0, the angle is 45 degrees and the shift is 7.07, truncated to 7.
  const double step = period ? double(index) / double(period) : double(index);
  const double deg = step + std::trunc(double(phase));
  return int32_t(std::trunc(double(amplitude) * std::cos(2.0 * M_PI * deg / 360.0)));
}

// Scaling by the frame time keeps the wave's pace independent of the frame rate. One full turn at
// most is taken off per call, which cosine does not notice.
float AdvancePhase(float phase, float speed) {
  phase += kaSystem::frameDelta * speed;
  if (phase >= 360.0f) phase -= 360.0f;
  return phase;
}

// fmod keeps the sign of v, so a negative remainder is lifted by one size: -3 with size 8 gives 5.
// A size of 0 or less gives 0 instead of an undefined remainder.
float WrapInto(float v, float size) {
  if (size <= 0) return 0;
  v = std::fmod(v, size);
  return v < 0 ? v + size : v;
}

// One set of values per effect, not per picture. Two calls of the same effect in one frame share
// its phase and offset and advance them twice.
float g_bandPhase = 0, g_bandOffset = 0;
float g_rowsPhase = 0, g_rowsOffset = 0;
float g_tileX = 0, g_tileY = 0;
float g_linesPhase = 0;
int32_t g_linesSign = 1;

}  // namespace

void DrawWaveBand(int32_t first, int32_t end, int32_t amplitude, int32_t period, float phaseSpeed,
                  float scrollSpeed, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b) {
  const int64_t srcW = int64_t(r) - l, srcH = int64_t(b) - t;
  if (srcW <= 0 || srcH <= 0 || !ObjectSurface(object)) return;
  // The first copy starts between -2 * amplitude and 0, so extra copies are needed to reach the
  // right edge. With a 640-wide screen and a 100-wide picture there are 6 + 2 = 8, enough while
  // twice the amplitude is no more than the picture's width.
  const int64_t copies = State.screenWidth / srcW + 2;
  const int64_t count = std::min<int64_t>(int64_t(end) - first, 16384);
  for (int64_t i = 0; i < count; ++i) {
    // Source rows repeat downwards and are moved by the whole part of the scroll offset. With srcH
    // = 64, an offset of 60 and i = 10, 70 wraps to source row 6.
    const int64_t row = t + int64_t(WrapInto(float(i % srcH) + std::trunc(g_bandOffset), float(srcH)));
    const int64_t shift = WaveShift(amplitude, period, i, g_bandPhase);
    for (int64_t k = 0; k < copies; ++k)
      BltObjectKeyed(int32_t(-int64_t(amplitude) + shift + k * srcW), int32_t(first + i), object, l,
                     int32_t(row), r, int32_t(row + 1));
  }
  g_bandPhase = AdvancePhase(g_bandPhase, phaseSpeed);
  // The offset falls for a positive scrollSpeed, so the picture moves down the screen.
  g_bandOffset = WrapInto(g_bandOffset - kaSystem::frameDelta * scrollSpeed, float(srcH));
}

// Draws one swaying, scrolling copy of the rows firstRow to endRow, wrapping within that range.
// The target row is y + j with j starting at firstRow, so y is where source row 0 would fall, not
// where the band begins.
void DrawWaveRows(int32_t x, int32_t y, int32_t amplitude, int32_t period, float phaseSpeed, float scrollSpeed,
                  int32_t object, int32_t l, int32_t firstRow, int32_t r, int32_t endRow) {
  const int64_t rows = int64_t(endRow) - firstRow;
  if (rows <= 0 || !ObjectSurface(object)) return;
  for (int64_t j = firstRow; j < endRow && j < int64_t(firstRow) + 16384; ++j) {
    const int64_t src = firstRow + int64_t(WrapInto(float(j - firstRow) + std::trunc(g_rowsOffset), float(rows)));
    const int64_t shift = WaveShift(amplitude, period, j - firstRow, g_rowsPhase);
    BltObjectKeyed(int32_t(x + shift), int32_t(y + j), object, l, int32_t(src), r, int32_t(src + 1));
  }
  g_rowsPhase = AdvancePhase(g_rowsPhase, phaseSpeed);
  g_rowsOffset = WrapInto(g_rowsOffset - kaSystem::frameDelta * scrollSpeed, float(rows));
}

void DrawTiledScroll(int32_t object, int32_t l, int32_t t, int32_t r, int32_t b, float speedX, float speedY) {
  const int64_t w = int64_t(r) - l, h = int64_t(b) - t;
  if (w <= 0 || h <= 0 || !ObjectSurface(object)) return;
  // The offsets normally lie between minus one tile and 0, so the tiles start at or before the
  // screen's edge; the two extra ones cover the rounded-down division and that lead.
  const int64_t across = State.screenWidth / w + 2, down = State.screenHeight / h + 2;
  for (int64_t j = 0; j < down; ++j)
    for (int64_t i = 0; i < across; ++i)
      BltObjectKeyed(int32_t(i * w + int64_t(g_tileX)), int32_t(j * h + int64_t(g_tileY)), object, l, t, r, b);
  g_tileX += kaSystem::frameDelta * speedX;
  g_tileY += kaSystem::frameDelta * speedY;
  // Each test moves the offset by one tile at most, which is enough while a single frame's step
  // stays under a tile. The pattern repeats per tile, so the jump is not visible.
  if (g_tileX > 0) g_tileX -= float(w);
  if (g_tileX < -float(w)) g_tileX += float(w);
  if (g_tileY > 0) g_tileY -= float(h);
  if (g_tileY < -float(h)) g_tileY += float(h);
}

void DrawWaveLines(int32_t x, int32_t y, int32_t amplitude, int32_t period, float phaseSpeed, int32_t object,
                   int32_t l, int32_t t, int32_t r, int32_t b, int32_t alternate) {
  if (!ObjectSurface(object)) return;
  for (int64_t row = t; row < b && row < int64_t(t) + 16384; ++row) {
    // The wave follows the source row itself, not its distance from t, so a given row sways the
    // same whichever part of the picture is drawn.
    int64_t shift = WaveShift(amplitude, period, row, g_linesPhase);
    if (alternate) {
      // Neighbouring rows go opposite ways. The sign carries over to the next call, so with an odd
      // number of rows each row also changes sides from one call to the next.
      g_linesSign = -g_linesSign;
      shift *= g_linesSign;
    }
    BltObjectKeyed(int32_t(x + shift), int32_t(y + row - t), object, l, int32_t(row), r, int32_t(row + 1));
  }
  g_linesPhase = AdvancePhase(g_linesPhase, phaseSpeed);
}

}  // namespace kaDraw
