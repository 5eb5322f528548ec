// Shared frame of the software blitters: the object's surface, the screen's
// channels, locking both surfaces, and the clipping of a positioned blitter.
// Internal to the blitter files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/video/surface.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"

namespace kaDraw::softblit {

inline host::Surface* ObjectSurface(int32_t object) {
  if (object < 0 || object >= kObjectCount) return nullptr;
  return DrawObjectTable[size_t(object)].surface.get();
}

// The three colour channels of the screen's pixel format.
struct Channels {
  uint32_t rs, gs, bs;  // shifts
  uint32_t rm, gm, bm;  // maxima
  bool Fits() const { return rm <= 255 && gm <= 255 && bm <= 255; }
  bool Is888() const { return rs == 16 && gs == 8 && bs == 0 && rm == 255 && gm == 255 && bm == 255; }
};

inline Channels ScreenChannels() {
  const PixelFormatInfo& p = ScreenPixelFormat;
  return {p.redShift, p.greenShift, p.blueShift, p.redMax, p.greenMax, p.blueMax};
}

// Locks the object's surface, then the target; unlocks in the same order.
template <typename Pixel>
class LockedPair {
 public:
  LockedPair(host::Surface* src, host::Surface* dst) : src_(src), dst_(dst) {
    if (!src || !dst) return;
    if (host::BytesPerPixel(src->Format()) != int(sizeof(Pixel)) ||
        host::BytesPerPixel(dst->Format()) != int(sizeof(Pixel)))
      return;
    void* bits = nullptr;
    if (src->Lock(&bits, &spitch_) != host::DD_OK) return;
    sbits_ = static_cast<uint8_t*>(bits);
    if (dst->Lock(&bits, &dpitch_) != host::DD_OK) {
      src->Unlock();
      sbits_ = nullptr;
      return;
    }
    dbits_ = static_cast<uint8_t*>(bits);
  }
  ~LockedPair() {
    if (!dbits_) return;
    src_->Unlock();
    dst_->Unlock();
  }
  LockedPair(const LockedPair&) = delete;
  LockedPair& operator=(const LockedPair&) = delete;

  bool ok() const { return dbits_ != nullptr; }
  const Pixel* SrcRow(int64_t y) const { return reinterpret_cast<const Pixel*>(sbits_ + y * spitch_); }
  Pixel* DstRow(int64_t y) const { return reinterpret_cast<Pixel*>(dbits_ + y * dpitch_); }
  int64_t SrcWidth() const { return src_->Width(); }
  int64_t SrcHeight() const { return src_->Height(); }
  int64_t DstWidth() const { return dst_->Width(); }
  int64_t DstHeight() const { return dst_->Height(); }

 private:
  host::Surface* src_;
  host::Surface* dst_;
  uint8_t* sbits_ = nullptr;
  uint8_t* dbits_ = nullptr;
  int32_t spitch_ = 0, dpitch_ = 0;
};

// A channel result limited as an unsigned comparison: anything below zero
// or above the maximum (NaN included) becomes the maximum.
inline uint32_t LimitTrunc(double v, uint32_t max) {
  if (v > -1.0 && v < double(max) + 1.0) return uint32_t(int32_t(v));
  return max;
}

// The rectangle a positioned blitter works on after clipping: source left
// and top, target X and Y, width and height.
struct Area {
  int64_t l, t, X, Y, w, h;
};

// The positioned frame: clip to clipRect (a negative size locks nothing and
// gives 1), lock the object and the target (failure gives 0), cut to both
// surfaces' real bounds, then fn(locks, area) when anything is left.
template <typename Pixel, typename Fn>
int32_t WithPositioned(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, Fn&& fn) {
  const int64_t cl = State.clipRect[0], ct = State.clipRect[1], cr = State.clipRect[2], cb = State.clipRect[3];
  int64_t X = x, Y = y, l = left, t = top;
  int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (X + w > cr) w = cr - X;
  if (Y + h > cb) h = cb - Y;
  if (X < cl) {
    l += cl - X;
    w -= cl - X;
    X = cl;
  }
  if (Y < ct) {
    t += ct - Y;
    h -= ct - Y;
    Y = ct;
  }
  if (w < 0 || h < 0) return 1;
  LockedPair<Pixel> lk(ObjectSurface(object), Target);
  if (!lk.ok()) return 0;
  // The real bounds: a source rectangle past the picture or a target smaller
  // than the clip rectangle must not reach memory outside either surface.
  if (l < 0) {
    X -= l;
    w += l;
    l = 0;
  }
  if (t < 0) {
    Y -= t;
    h += t;
    t = 0;
  }
  w = std::min(w, lk.SrcWidth() - l);
  h = std::min(h, lk.SrcHeight() - t);
  if (X < 0) {
    l -= X;
    w += X;
    X = 0;
  }
  if (Y < 0) {
    t -= Y;
    h += Y;
    Y = 0;
  }
  w = std::min(w, lk.DstWidth() - X);
  h = std::min(h, lk.DstHeight() - Y);
  if (w > 0 && h > 0) fn(lk, Area{l, t, X, Y, w, h});
  return 1;
}

}  // namespace kaDraw::softblit
