#pragma once
// Ogg Vorbis files decoded to 16-bit little-endian PCM, for the sound effects
// and the streamed music of the runtime.
//
// Only the run of whole Ogg pages at the start of the file is handed to the
// decoder: bytes after it (junk appended to a file, a page cut short) are
// never searched, so opening takes time linear in the file's size, and a file
// whose stream ends early plays what it holds.
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class OggVorbisReader {
 public:
  OggVorbisReader();
  ~OggVorbisReader();
  OggVorbisReader(const OggVorbisReader&) = delete;
  OggVorbisReader& operator=(const OggVorbisReader&) = delete;

  // False when the file cannot be read or holds no Ogg Vorbis stream, or
  // is an Ogg file of more than `maxBytes` (then TooLarge()), refused before
  // its pages are walked.
  bool Open(const std::string& path, uint64_t maxBytes = UINT64_MAX);
  // The last Open refused an Ogg file for its size.
  bool TooLarge() const;
  void Close();
  bool IsOpen() const;

  int Channels() const;
  uint32_t Rate() const;
  // Sample frames of the whole stream; -1 when unknown.
  int64_t TotalFrames() const;

  // Decodes up to `bytes` bytes (interleaved int16); 0 at the end, < 0 on a
  // damaged stretch that cannot be decoded.
  long Read(uint8_t* destination, int bytes);
  // Moves to a time from the start; false when it cannot.
  bool SeekSeconds(double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Length of the run of whole Ogg pages at the start of `data`; 0 when it does
// not start with one. Exposed for tests and the benchmark.
uint64_t OggPagesLength(const uint8_t* data, uint64_t size);

}  // namespace host
