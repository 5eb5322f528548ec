#include "host/video/surface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_set>

#if defined(__x86_64__) && defined(__GNUC__)
#define VELK_WIDE_RUNS 1
#define VELK_AVX512 __attribute__((target("avx512f")))
#else
#define VELK_WIDE_RUNS 0
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace host {
namespace {

std::unordered_set<Surface*>& LiveSurfaces() {
  static std::unordered_set<Surface*> live;
  return live;
}

uint64_t g_fixedVideoFree = 0;
uint64_t g_fixedSystem = 0;
bool g_creationFails = false;

// A card of 256 MB; video surfaces take from it.
constexpr uint64_t kVideoMemoryTotal = 256ull << 20;
// Rows larger than this are refused rather than allocated.
constexpr int32_t kMaxSide = 16384;
// One surface never takes more than this; larger requests fail like an
// exhausted card would.
constexpr uint64_t kMaxSurfaceBytes = uint64_t(256) << 20;

}  // namespace


Surface::Surface(int32_t width, int32_t height, PixelFormat format, MemoryKind memory)
    : width_(std::clamp(width, 1, kMaxSide)),
      height_(std::clamp(height, 1, kMaxSide)),
      format_(format),
      memory_(memory) {
  // The pitch is padded past the row so that code forgetting it shows.
  const int32_t rowBytes = width_ * BytesPerPixel(format_);
  pitch_ = ((rowBytes + 15) & ~15) + 16;
  ownPitch_ = pitch_;
  pixels_.resize(size_t(pitch_) * size_t(height_));  // zeroed by its allocator
  base_ = pixels_.data();
  LiveSurfaces().insert(this);
}

Surface::~Surface() {
  if (Borrowed()) detail::BorrowerGone(this);
  LiveSurfaces().erase(this);
}

void Surface::BorrowPixels(uint8_t* pixels, int32_t pitch) {
  const size_t rowBytes = size_t(width_) * size_t(BytesPerPixel(format_));
  for (int32_t y = 0; y < height_; ++y) std::memcpy(pixels + size_t(y) * size_t(pitch), Row(y), rowBytes);
  base_ = pixels;
  pitch_ = pitch;
}

void Surface::ReturnPixels() {
  if (!Borrowed()) return;
  const size_t rowBytes = size_t(width_) * size_t(BytesPerPixel(format_));
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(pixels_.data() + size_t(y) * size_t(ownPitch_), Row(y), rowBytes);
  DropBorrowedPixels();
}

void Surface::DropBorrowedPixels() {
  base_ = pixels_.data();
  pitch_ = ownPitch_;
}

Surface* CreateSurface(int32_t width, int32_t height, PixelFormat format, MemoryKind memory) {
  if (g_creationFails || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  const uint64_t need = uint64_t(width) * uint64_t(height) * uint64_t(BytesPerPixel(format));
  if (need > kMaxSurfaceBytes) return nullptr;
  if (memory == MemoryKind::Video && need > VideoMemoryFree()) memory = MemoryKind::System;
  try {
    return new Surface(width, height, format, memory);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t Surface::Lock(void** bits, int32_t* pitch) {
  if (lost_) return DDERR_SURFACELOST;
  if (locked_) return DDERR_SURFACEBUSY;
  locked_ = true;
  DropKeySpans();
  if (bits) *bits = base_;
  if (pitch) *pitch = pitch_;
  return DD_OK;
}

int32_t Surface::Unlock() {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  return DD_OK;
}

void Surface::SetColorKey(uint32_t value) {
  if (hasKey_ && key_ == value) return;
  hasKey_ = true;
  key_ = value;
  DropKeySpans();
}

void Surface::ClearColorKey() {
  hasKey_ = false;
  DropKeySpans();
}

int32_t Surface::GetColorKey(uint32_t* value) const {
  if (!hasKey_) return DDERR_NOCOLORKEY;
  if (value) *value = key_;
  return DD_OK;
}

int32_t Surface::Restore() {
  if (lost_) {
    // Contents of a restored surface are undefined; we give zeros.
    std::memset(base_, 0, size_t(pitch_) * size_t(height_));
    lost_ = false;
    DropKeySpans();
  }
  return DD_OK;
}

uint32_t Surface::GetRaw(int32_t x, int32_t y) const {
  const uint8_t* p = Row(y);
  if (BytesPerPixel(format_) == 2) {
    uint16_t v;
    std::memcpy(&v, p + x * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, p + x * 4, 4);
  return v;
}

void Surface::PutRaw(int32_t x, int32_t y, uint32_t value) {
  uint8_t* p = Row(y);  // drops the key spans
  if (BytesPerPixel(format_) == 2) {
    const uint16_t v = uint16_t(value);
    std::memcpy(p + x * 2, &v, 2);
  } else {
    std::memcpy(p + x * 4, &value, 4);
  }
}

namespace {
// Fewer bytes a run (with the gap before it) than this on average, and the
// spans cost more to walk (and to keep) than testing every pixel does.
constexpr int64_t kMinBytesPerRun = 32;

bool g_wideRunCopies = true;  // tests: off keeps the keyed runs to 16-byte moves

#if VELK_WIDE_RUNS
// Keyed runs move in 64-byte registers where the processor has AVX-512 and
// is of a generation (one with VBMI2) whose clock does not drop for them.
bool WideRuns() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vbmi2");
  return has && g_wideRunCopies;
}
#endif

// Bytes that move as one, through a register (no copy on the stack): 16
// bytes are an SSE2 register, 32 and 64 an AVX register in the row loop
// built for AVX-512.
template <size_t N>
__attribute__((always_inline)) inline void Move2(uint8_t* d, const uint8_t* s, size_t first, size_t second) {
  typedef uint8_t Bytes __attribute__((vector_size(N)));
  Bytes a, b;
  std::memcpy(&a, s + first, N);
  std::memcpy(&b, s + second, N);
  std::memcpy(d + first, &a, N);
  std::memcpy(d + second, &b, N);
}

// One run's copy: runs are short (a sprite row), so pairs of fixed-size
// moves of at most W bytes that may overlap instead of a call to memcpy;
// a run shorter than W takes the moves of half the size. n is at least 2.
template <size_t W>
__attribute__((always_inline)) inline void CopyRun(uint8_t* d, const uint8_t* s, size_t n) {
  if constexpr (W > 16) {
    if (n >= W) {
      size_t i = 0;
      for (; i + 2 * W < n; i += 2 * W) Move2<W>(d, s, i, i + W);
      Move2<W>(d, s, n - std::min(n, 2 * W), n - W);
    } else {
      CopyRun<W / 2>(d, s, n);
    }
  } else if (n > 32) {
    size_t i = 0;
    for (; i + 32 < n; i += 32) Move2<16>(d, s, i, i + 16);
    Move2<16>(d, s, n - 32, n - 16);
  } else if (n >= 16) {
    Move2<16>(d, s, 0, n - 16);
  } else if (n >= 8) {
    Move2<8>(d, s, 0, n - 8);
  } else if (n >= 4) {
    Move2<4>(d, s, 0, n - 4);
  } else {
    std::memcpy(d, s, 2);
  }
}

// The walk over the runs of the rows top .. bottom - 1, each cut to the
// columns L .. R - 1 and copied to out (the destination of column L), rows
// pitch bytes apart.
template <typename Pixel, size_t W>
__attribute__((always_inline)) inline void CopyRunsWith(const uint32_t* runs, const uint32_t* rowStart,
                                                        const uint8_t* in, int32_t inPitch, int32_t top,
                                                        int32_t bottom, uint32_t L, uint32_t R, uint32_t width,
                                                        uint8_t* out, int32_t pitch) {
  in += size_t(top) * size_t(inPitch);
  const uint32_t* run = runs + rowStart[top];
  if (L == 0 && R >= width) {
    // Whole rows: every run is copied as it is.
    for (int32_t r = top; r < bottom; ++r, out += pitch, in += inPitch) {
      for (const uint32_t* end = runs + rowStart[r + 1]; run < end; ++run) {
        const uint32_t a = *run >> 16, n = *run & 0xFFFF;
        CopyRun<W>(out + size_t(a) * sizeof(Pixel), in + size_t(a) * sizeof(Pixel), size_t(n) * sizeof(Pixel));
      }
    }
    return;
  }
  for (int32_t r = top; r < bottom; ++r, out += pitch, in += inPitch) {
    const Pixel* from = reinterpret_cast<const Pixel*>(in);
    Pixel* to = reinterpret_cast<Pixel*>(out);
    const uint32_t* end = runs + rowStart[r + 1];
    for (run = runs + rowStart[r]; run < end; ++run) {
      const uint32_t first = *run >> 16;
      if (first >= R) break;
      const uint32_t a = std::max(first, L), b = std::min(first + (*run & 0xFFFF), R);
      if (a < b)
        CopyRun<W>(reinterpret_cast<uint8_t*>(to + (a - L)), reinterpret_cast<const uint8_t*>(from + a),
                   size_t(b - a) * sizeof(Pixel));
    }
  }
}

#if VELK_WIDE_RUNS
template <typename Pixel>
VELK_AVX512 void CopyRunsWide(const uint32_t* runs, const uint32_t* rowStart, const uint8_t* in, int32_t inPitch,
                              int32_t top, int32_t bottom, uint32_t L, uint32_t R, uint32_t width, uint8_t* out,
                              int32_t pitch) {
  CopyRunsWith<Pixel, 64>(runs, rowStart, in, inPitch, top, bottom, L, R, width, out, pitch);
}
#endif

template <typename Pixel>
void CopyRuns(const uint32_t* runs, const uint32_t* rowStart, const uint8_t* in, int32_t inPitch, int32_t top,
              int32_t bottom, uint32_t L, uint32_t R, uint32_t width, uint8_t* out, int32_t pitch) {
#if VELK_WIDE_RUNS
  if (WideRuns()) {
    CopyRunsWide<Pixel>(runs, rowStart, in, inPitch, top, bottom, L, R, width, out, pitch);
    return;
  }
#endif
  CopyRunsWith<Pixel, 16>(runs, rowStart, in, inPitch, top, bottom, L, R, width, out, pitch);
}

}  // namespace

template <typename Pixel>
void Surface::BuildKeySpans() {
  KeySpans& k = spans_;
  k.runs.clear();
  k.rowStart.assign(size_t(height_) + 1, 0);
  const Pixel key = Pixel(key_);
  const int64_t limit = int64_t(width_) * height_ * int64_t(sizeof(Pixel)) / kMinBytesPerRun + 1;
  for (int32_t y = 0; y < height_; ++y) {
    k.rowStart[size_t(y)] = uint32_t(k.runs.size());
    const Pixel* row = reinterpret_cast<const Pixel*>(std::as_const(*this).Row(y));
    int32_t x = 0;
    while (x < width_) {
      while (x < width_ && row[x] == key) ++x;
      const int32_t first = x;
      while (x < width_ && row[x] != key) ++x;
      if (x > first) k.runs.push_back(uint32_t(first) << 16 | uint32_t(x - first));
    }
    if (int64_t(k.runs.size()) > limit) {
      k.runs = {};
      k.rowStart = {};
      k.state = KeySpans::kNotWorth;
      return;
    }
  }
  k.rowStart[size_t(height_)] = uint32_t(k.runs.size());
  k.state = KeySpans::kBuilt;
}

void Surface::PrepareKeySpans() {
  if (!hasKey_ || lost_ || locked_ || spans_.state != KeySpans::kStale) return;
  if (BytesPerPixel(format_) == 2)
    BuildKeySpans<uint16_t>();
  else
    BuildKeySpans<uint32_t>();
}

// The keyed copy of s (inside src) to (x, y) through src's spans: the part
// of each opaque run that lies inside the rectangle is copied.
template <typename Pixel>
void Surface::BltKeySpans(int32_t x, int32_t y, const Surface& src, const Rect& s) {
  const uint32_t* runs = src.spans_.runs.data();
  const uint32_t* rowStart = src.spans_.rowStart.data();
  uint8_t* out = base_ + size_t(y) * size_t(pitch_) + size_t(x) * sizeof(Pixel);
  const uint8_t* in = src.base_;
  CopyRuns<Pixel>(runs, rowStart, in, src.pitch_, s.top, s.bottom, uint32_t(s.left), uint32_t(s.right),
                      uint32_t(src.width_), out, pitch_);
}

int32_t Surface::BltFast(int32_t x, int32_t y, Surface& src, const Rect* srcRect, uint32_t flags) {
  if (lost_ || src.lost_) return DDERR_SURFACELOST;
  if (locked_ || src.locked_) return DDERR_SURFACEBUSY;
  // Read field by field: the caller has just stored them one by one, and a
  // single wide load of the four would wait for those stores to retire.
  const Rect s = srcRect ? Rect{srcRect->left, srcRect->top, srcRect->right, srcRect->bottom}
                         : Rect{0, 0, src.width_, src.height_};
  if (!src.RectInside(s)) return DDERR_INVALIDRECT;
  const int64_t dr = int64_t(x) + s.Width(), db = int64_t(y) + s.Height();
  if (x < 0 || y < 0 || dr > width_ || db > height_) return DDERR_INVALIDRECT;
  if (BytesPerPixel(format_) != BytesPerPixel(src.format_)) return DDERR_UNSUPPORTED;
  const int w = s.Width(), h = s.Height();
  if (w == 0 || h == 0) return DD_OK;
  const int bpp = BytesPerPixel(format_);
  const bool keyed = (flags & kBltFastSrcColorKey) && src.hasKey_;
  DropKeySpans();  // this surface's pixels change
  if (keyed && &src != this) {
    // The first keyed blit since the picture changed tests every pixel; the
    // next one finds its runs, which later blits reuse.
    if (src.spans_.state == KeySpans::kStale && src.spans_.keyedUses++ > 0) src.PrepareKeySpans();
    if (src.spans_.state == KeySpans::kBuilt) {
      if (bpp == 2)
        BltKeySpans<uint16_t>(x, y, src, s);
      else
        BltKeySpans<uint32_t>(x, y, src, s);
      return DD_OK;
    }
  }
  // Overlapping copies inside one surface go through a temporary.
  std::vector<uint8_t> tmp;
  const bool same = (&src == this);
  if (same) {
    tmp.resize(size_t(w) * bpp * h);
    for (int r = 0; r < h; ++r)
      std::memcpy(&tmp[size_t(r) * w * bpp], std::as_const(src).Row(s.top + r) + s.left * bpp, size_t(w) * bpp);
  }
  auto srcRow = [&](int r) -> const uint8_t* {
    return same ? &tmp[size_t(r) * w * bpp] : std::as_const(src).Row(s.top + r) + s.left * bpp;
  };
  if (!keyed) {
    for (int r = 0; r < h; ++r) std::memcpy(Row(y + r) + x * bpp, srcRow(r), size_t(w) * bpp);
    return DD_OK;
  }
  if (bpp == 2) {
    const uint16_t key = uint16_t(src.key_);
    for (int r = 0; r < h; ++r) {
      const uint16_t* sp = reinterpret_cast<const uint16_t*>(srcRow(r));
      uint16_t* dp = reinterpret_cast<uint16_t*>(Row(y + r) + x * 2);
      // A select rather than a branch, so the loop vectorises.
      for (int c = 0; c < w; ++c) dp[c] = sp[c] != key ? sp[c] : dp[c];
    }
  } else {
    const uint32_t key = src.key_;
    for (int r = 0; r < h; ++r) {
      const uint32_t* sp = reinterpret_cast<const uint32_t*>(srcRow(r));
      uint32_t* dp = reinterpret_cast<uint32_t*>(Row(y + r) + x * 4);
      for (int c = 0; c < w; ++c) dp[c] = sp[c] != key ? sp[c] : dp[c];
    }
  }
  return DD_OK;
}

int32_t Surface::Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags,
                     uint32_t fillValue) {
  if (lost_ || (src && src->lost_)) return DDERR_SURFACELOST;
  if (locked_ || (src && src->locked_)) return DDERR_SURFACEBUSY;
  const Rect d = dstRect ? *dstRect : Rect{0, 0, width_, height_};
  if (!RectInside(d)) return DDERR_INVALIDRECT;
  const int bpp = BytesPerPixel(format_);
  DropKeySpans();
  if (flags & kBltColorFill) {
    // A value of one repeated byte (black, above all) fills each row with
    // the library's memset, faster than a loop of pixels.
    const uint32_t b = fillValue & 0xFF;
    const bool oneByte = bpp == 2 ? (fillValue & 0xFFFF) == b * 0x0101u : fillValue == b * 0x01010101u;
    if (oneByte) {
      const size_t rowBytes = size_t(d.Width()) * size_t(bpp);
      if (d.left == 0 && d.right == width_ && d.bottom > d.top && size_t(pitch_) >= rowBytes) {
        // Whole rows (the clear of every frame): one memset from the first
        // to the last, over the padding between them too, which holds no pixel.
        std::memset(Row(d.top), int(b), size_t(d.Height() - 1) * size_t(pitch_) + rowBytes);
        return DD_OK;
      }
      for (int r = d.top; r < d.bottom; ++r)
        std::memset(Row(r) + size_t(d.left) * size_t(bpp), int(b), size_t(d.Width()) * size_t(bpp));
      return DD_OK;
    }
    for (int r = d.top; r < d.bottom; ++r) {
      if (bpp == 2) {
        uint16_t* p = reinterpret_cast<uint16_t*>(Row(r)) + d.left;
        std::fill(p, p + d.Width(), uint16_t(fillValue));
      } else {
        uint32_t* p = reinterpret_cast<uint32_t*>(Row(r)) + d.left;
        std::fill(p, p + d.Width(), fillValue);
      }
    }
    return DD_OK;
  }
  if (!src) return DDERR_INVALIDPARAMS;
  const Rect s = srcRect ? *srcRect : Rect{0, 0, src->width_, src->height_};
  if (!src->RectInside(s)) return DDERR_INVALIDRECT;
  if (bpp != BytesPerPixel(src->format_)) return DDERR_UNSUPPORTED;
  const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return DD_OK;
  const bool keyed = (flags & kBltKeySrc) && src->hasKey_;
  // Nearest sampling: destination pixel centre mapped into the source.
  std::vector<int32_t> colMap(static_cast<size_t>(dw));
  for (int c = 0; c < dw; ++c) colMap[c] = s.left + int32_t((int64_t(c) * sw) / dw);
  // A snapshot keeps a copy within one surface correct.
  Surface* from = src;
  std::unique_ptr<Surface> snap;
  if (src == this) {
    snap.reset(new Surface(width_, height_, format_, memory_));
    const size_t rowBytes = size_t(width_) * size_t(bpp);
    for (int32_t y = 0; y < height_; ++y) std::memcpy(snap->Row(y), Row(y), rowBytes);
    from = snap.get();
  }
  for (int r = 0; r < dh; ++r) {
    const int sy = s.top + int32_t((int64_t(r) * sh) / dh);
    for (int c = 0; c < dw; ++c) {
      const uint32_t v = from->GetRaw(colMap[c], sy);
      if (keyed && v == src->key_) continue;
      PutRaw(d.left + c, d.top + r, v);
    }
  }
  return DD_OK;
}

uint64_t VideoMemoryFree() {
  if (g_fixedVideoFree) return g_fixedVideoFree;
  uint64_t used = 0;
  for (Surface* s : LiveSurfaces())
    if (s->Memory() == MemoryKind::Video) used += s->ByteSize();
  return used >= kVideoMemoryTotal ? 0 : kVideoMemoryTotal - used;
}

uint64_t SystemMemoryAvailable() {
  if (g_fixedSystem) return g_fixedSystem;
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

void Prefault(std::initializer_list<MemoryRange> ranges) {
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // The mapping lock is held for a call: in steps, another thread's mapping
  // meanwhile waits for one step, not for all.
  constexpr uintptr_t kStep = 256 * 1024;
  for (const MemoryRange& r : ranges) {
    if (!r.data || r.size == 0) continue;
    // Whole pages: the first and last ones hold part of the range.
    const uintptr_t from = uintptr_t(r.data) & ~(page - 1);
    const uintptr_t to = (uintptr_t(r.data) + r.size + page - 1) & ~(page - 1);
    for (uintptr_t at = from; at < to; at += kStep)
      if (madvise(reinterpret_cast<void*>(at), std::min(kStep, to - at), MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
        return;  // an older kernel
  }
}

namespace test {
void LoseAllSurfaces() {
  for (Surface* s : LiveSurfaces()) s->MarkLost();
}
void SetMemoryFigures(uint64_t videoFree, uint64_t systemAvailable) {
  g_fixedVideoFree = videoFree;
  g_fixedSystem = systemAvailable;
}
void SetSurfaceCreationFails(bool fail) { g_creationFails = fail; }
void SetWideRunCopies(bool on) { g_wideRunCopies = on; }
}  // namespace test

}  // namespace host
