// Software surfaces shaped after what the runtime asks of DirectDraw: a padded
// pitch, Lock/Unlock, a source colour key, BltFast/Blt and surface loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "host/core/results.h"

namespace host {

// Memory taken zeroed from the allocator, with new elements left as they are:
// a vector sized once holds zeros without writing them, so the system maps a
// large surface's pages only as something is drawn on them.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}  // calloc gave zero
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};


enum class PixelFormat : uint8_t { R5G6B5, X8R8G8B8, A1R5G5B5, A4R4G4B4, A8R8G8B8 };

struct PixelFormatDesc {
  uint32_t bitCount;
  uint32_t redMask, greenMask, blueMask, alphaMask;
};
// Constant, so that row loops can fix a format's shifts at compile time.
constexpr PixelFormatDesc Describe(PixelFormat f) {
  switch (f) {
    case PixelFormat::R5G6B5: return {16, 0xF800, 0x07E0, 0x001F, 0};
    case PixelFormat::X8R8G8B8: return {32, 0xFF0000, 0xFF00, 0xFF, 0};
    case PixelFormat::A1R5G5B5: return {16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    case PixelFormat::A4R4G4B4: return {16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    case PixelFormat::A8R8G8B8: return {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  }
  return {32, 0xFF0000, 0xFF00, 0xFF, 0};
}
constexpr int BytesPerPixel(PixelFormat f) { return int(Describe(f).bitCount / 8); }

enum class MemoryKind : uint8_t { System, Video };

// Exclusive right and bottom, like a Windows RECT.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// Blit flags (only the ones whose behaviour we model).
constexpr uint32_t kBltFastSrcColorKey = 0x1;
constexpr uint32_t kBltFastWait = 0x10;
constexpr uint32_t kBltColorFill = 0x400;
constexpr uint32_t kBltKeySrc = 0x8000;
constexpr uint32_t kBltWait = 0x1000000;

class Surface {
 public:
  Surface(int32_t width, int32_t height, PixelFormat format, MemoryKind memory);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  MemoryKind Memory() const { return memory_; }
  uint32_t BitCount() const { return Describe(format_).bitCount; }
  int32_t Pitch() const { return pitch_; }
  size_t ByteSize() const { return pixels_.size(); }  // the memory the surface holds

  // Lock gives the pixel memory and the pitch in bytes. A lost surface fails
  // with DDERR_SURFACELOST, a locked one with DDERR_SURFACEBUSY. The caller
  // may write through it, so the key spans are dropped.
  int32_t Lock(void** bits, int32_t* pitch);
  int32_t Unlock();
  bool IsLocked() const { return locked_; }

  void SetColorKey(uint32_t value);
  void ClearColorKey();
  bool HasColorKey() const { return hasKey_; }
  int32_t GetColorKey(uint32_t* value) const;

  // Positioned copy of srcRect (whole source when null) to (x, y). A rectangle
  // reaching outside either surface fails as a whole with DDERR_INVALIDRECT.
  int32_t BltFast(int32_t x, int32_t y, Surface& src, const Rect* srcRect, uint32_t flags);
  // Colour fill (src null, kBltColorFill) or a copy stretched with nearest
  // sampling from srcRect to dstRect. Null rectangles mean the whole surface.
  int32_t Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags,
              uint32_t fillValue = 0);

  bool IsLost() const { return lost_; }
  int32_t Restore();
  void MarkLost() {
    lost_ = true;
    DropKeySpans();
  }

  // Direct pixel access for this layer and for tests; ignores locking. The
  // writable row drops the key spans, as anything that may change a pixel does.
  uint8_t* Row(int32_t y) {
    DropKeySpans();
    return base_ + size_t(y) * size_t(pitch_);
  }
  const uint8_t* Row(int32_t y) const { return base_ + size_t(y) * size_t(pitch_); }

  // The display lends the back buffer the window's own pixels, so that the
  // picture drawn is the one shown: the contents move there and the pitch
  // becomes the window's. ReturnPixels moves them back into the surface's
  // own memory, with its own pitch.
  void BorrowPixels(uint8_t* pixels, int32_t pitch);
  void ReturnPixels();
  // Back in its own memory without the contents, which are gone with the pixels lent.
  void DropBorrowedPixels();
  bool Borrowed() const { return base_ != pixels_.data(); }
  uint32_t GetRaw(int32_t x, int32_t y) const;
  void PutRaw(int32_t x, int32_t y, uint32_t value);

  // Keyed blits from a picture copy its opaque runs and skip the rest. The
  // runs of each row are found from the pixels and the colour key, here (a
  // loader calls it once the picture is in place) or at the second keyed
  // blit since the last change. Anything that may change a pixel or the key
  // drops them.
  void PrepareKeySpans();
  bool HasKeySpans() const { return spans_.state == KeySpans::kBuilt; }

 private:
  bool RectInside(const Rect& r) const {
    return r.left >= 0 && r.top >= 0 && r.right <= width_ && r.bottom <= height_ && r.left <= r.right &&
           r.top <= r.bottom;
  }
  void DropKeySpans() {
    spans_.state = KeySpans::kStale;
    spans_.keyedUses = 0;
  }
  template <typename Pixel>
  void BuildKeySpans();
  template <typename Pixel>
  void BltKeySpans(int32_t x, int32_t y, const Surface& src, const Rect& s);

  // Per row the opaque runs, each (first column << 16 | length), in order.
  struct KeySpans {
    enum State : uint8_t { kStale, kBuilt, kNotWorth };
    State state = kStale;
    uint8_t keyedUses = 0;  // keyed blits from the picture since it changed
    std::vector<uint32_t> runs;
    std::vector<uint32_t> rowStart;  // height + 1 offsets into runs
  };

  int32_t width_, height_;
  PixelFormat format_;
  MemoryKind memory_;
  int32_t pitch_;
  int32_t ownPitch_;
  std::vector<uint8_t, ZeroedAllocator<uint8_t>> pixels_;  // sized once, at construction
  uint8_t* base_;  // pixels_'s, or those lent by the display
  bool locked_ = false;
  bool lost_ = false;
  bool hasKey_ = false;
  uint32_t key_ = 0;
  KeySpans spans_;
};

namespace detail {
// A surface holding the window's pixels is going away (the display stops lending them).
void BorrowerGone(Surface* surface);
}  // namespace detail

// Memory figures that the report log prints, in bytes.
uint64_t VideoMemoryFree();
uint64_t SystemMemoryAvailable();

namespace test {
// Marks every live surface lost, as a display switch would.
void LoseAllSurfaces();
// Fixes the memory figures (0 for either restores the computed one).
void SetMemoryFigures(uint64_t videoFree, uint64_t systemAvailable);
// Makes the next surface creations fail (Create* return null) while set.
void SetSurfaceCreationFails(bool fail);
// Keyed blits copy their runs in 64-byte moves where the processor has them
// (on, the default); off, in 16-byte moves as everywhere else, to compare.
void SetWideRunCopies(bool on);
}  // namespace test

// Creation that can fail (test hook or absurd sizes); null on failure.
Surface* CreateSurface(int32_t width, int32_t height, PixelFormat format, MemoryKind memory);

// A stretch of memory: a surface's pixels or those of a window.
struct MemoryRange {
  void* data = nullptr;
  size_t size = 0;
};
inline MemoryRange PixelsOf(Surface& s) { return {s.Row(0), size_t(s.Pitch()) * size_t(s.Height())}; }

// Maps the pages under these ranges for writing without changing what they
// hold, in one call per step instead of one fault per page as the first
// writes would. Where the system cannot, the first writes fault as usual.
void Prefault(std::initializer_list<MemoryRange> ranges);

}  // namespace host
