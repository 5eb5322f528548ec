#include "host/audio/ogg_vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/core/files.h"

namespace host {
namespace {

constexpr size_t kPageHeader = 27;

// Walks whole pages from the start: `read(offset, buffer, n)` gives the bytes
// at `offset`, fewer at the end. Stops at the first place that is no page
// or a page cut short.
template <class ReadAt>
uint64_t ScanPages(uint64_t size, ReadAt read, uint64_t at = 0) {
  uint8_t head[kPageHeader + 255];
  while (size - at >= kPageHeader) {
    if (read(at, head, kPageHeader) != kPageHeader) break;
    if (std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) break;
    const size_t segments = head[26];
    if (read(at + kPageHeader, head + kPageHeader, segments) != segments) break;
    uint64_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += head[kPageHeader + i];
    const uint64_t page = kPageHeader + segments + body;
    if (page > size - at) break;
    at += page;
  }
  return at;
}

// The decoder takes a stream whose first page begins within this many bytes
// of its start, and no other.
constexpr uint64_t kFirstPageReach = 65536;

// Offset of the first capture pattern "OggS" within that reach; the file's
// size if there is none: a file of anything else (a huge one included) is
// refused after one read.
uint64_t FirstPage(const FileReader& f) {
  uint8_t buf[kFirstPageReach + 3];
  const size_t have = f.ReadUpTo(0, buf, sizeof buf);
  for (size_t i = 0; i + 4 <= have && i < kFirstPageReach; ++i)
    if (std::memcmp(buf + i, "OggS", 4) == 0) return i;
  return f.Size();
}

}  // namespace

uint64_t OggPagesLength(const uint8_t* data, uint64_t size) {
  return ScanPages(size, [&](uint64_t at, uint8_t* out, size_t n) {
    const size_t have = at >= size ? 0 : size_t(std::min<uint64_t>(n, size - at));
    if (have) std::memcpy(out, data + at, have);
    return have;
  });
}

struct OggVorbisReader::Impl {
  // Opened without waiting, and only when the path names a plain file.
  std::unique_ptr<FileReader> file;
  uint64_t pos = 0;
  uint64_t end = 0;  // the decoder sees the file as ending here
  OggVorbis_File vf{};
  bool open = false;
  bool tooLarge = false;
  const vorbis_info* info = nullptr;

  static size_t Read(void* ptr, size_t size, size_t count, void* source) {
    auto* self = static_cast<Impl*>(source);
    if (size == 0 || self->pos >= self->end) return 0;
    const uint64_t left = self->end - self->pos;
    const size_t items = size_t(std::min<uint64_t>(count, left / size));
    const size_t got = self->file->ReadUpTo(self->pos, ptr, items * size);
    self->pos += got;
    return got / size;
  }
  static int Seek(void* source, ogg_int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(self->pos);
    else if (whence == SEEK_END) base = int64_t(self->end);
    const int64_t to = base + offset;
    if (to < 0 || uint64_t(to) > self->end) return -1;
    self->pos = uint64_t(to);
    return 0;
  }
  static long Tell(void* source) { return long(static_cast<Impl*>(source)->pos); }
};

OggVorbisReader::OggVorbisReader() : impl_(std::make_unique<Impl>()) {}

OggVorbisReader::~OggVorbisReader() { Close(); }

void OggVorbisReader::Close() {
  if (impl_->open) ov_clear(&impl_->vf);
  impl_->open = false;
  impl_->info = nullptr;
  impl_->file.reset();
  impl_->pos = impl_->end = 0;
}

bool OggVorbisReader::IsOpen() const { return impl_->open; }

bool OggVorbisReader::TooLarge() const { return impl_->tooLarge; }

bool OggVorbisReader::Open(const std::string& path, uint64_t maxBytes) {
  Close();
  impl_->tooLarge = false;
  Impl& m = *impl_;
  m.file = std::make_unique<FileReader>(path);
  const uint64_t size = m.file->Size();
  if (!m.file->Ready() || size == 0) {
    Close();
    return false;
  }
  // The decoder skips bytes before the first page itself; find it the same
  // way, reading forward once.
  const uint64_t first = FirstPage(*m.file);
  if (first < size && size > maxBytes) {
    Close();
    m.tooLarge = true;
    return false;
  }
  m.end = ScanPages(
      size, [&](uint64_t at, uint8_t* out, size_t n) { return m.file->ReadUpTo(at, out, n); }, first);
  m.pos = 0;
  if (m.end == first) {
    Close();
    return false;
  }
  const ov_callbacks callbacks{&Impl::Read, &Impl::Seek, nullptr, &Impl::Tell};
  if (ov_open_callbacks(&m, &m.vf, nullptr, 0, callbacks) != 0) {
    Close();
    return false;
  }
  m.open = true;
  m.info = ov_info(&m.vf, -1);
  if (!m.info || m.info->channels < 1 || m.info->rate <= 0) {
    Close();
    return false;
  }
  return true;
}

int OggVorbisReader::Channels() const { return impl_->info ? impl_->info->channels : 0; }

uint32_t OggVorbisReader::Rate() const { return impl_->info ? uint32_t(impl_->info->rate) : 0; }

int64_t OggVorbisReader::TotalFrames() const {
  if (!impl_->open) return -1;
  const ogg_int64_t total = ov_pcm_total(&impl_->vf, -1);
  return total < 0 ? -1 : int64_t(total);
}

long OggVorbisReader::Read(uint8_t* destination, int bytes) {
  if (!impl_->open || !destination || bytes <= 0) return 0;
  int section = 0;
  return ov_read(&impl_->vf, reinterpret_cast<char*>(destination), bytes, 0, 2, 1, &section);
}

bool OggVorbisReader::SeekSeconds(double seconds) {
  return impl_->open && ov_time_seek(&impl_->vf, seconds) == 0;
}

}  // namespace host
