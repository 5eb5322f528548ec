#pragma once
// The decoders of the media player's music files other than the sample
// formats: MIDI through the synthesizer, WMA through its own decoder. Each
// reads the file only through the reader it is given, which outlives it.
#include <cstdint>
#include <memory>

namespace host {
class FileReader;
}

namespace host::detail {

class MusicDecoder {
 public:
  virtual ~MusicDecoder() = default;
  int Channels() const { return channels_; }  // 1 or 2
  int Rate() const { return rate_; }
  int64_t Frames() const { return frames_; }  // INT64_MAX while the length is unknown
  // Moves to `frame` (0..Frames()); false when the decoder cannot.
  virtual bool Seek(int64_t frame) = 0;
  // Decodes up to `frames` frames into `out` (interleaved, -1..1); how many,
  // 0 at the end.
  virtual size_t Read(float* out, size_t frames) = 0;

 protected:
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

// The decoder of a file whose first bytes say it is MIDI ("MThd") or WMA
// (the ASF header object); null for other files and for files of these
// kinds that cannot be decoded. Both decoders take only files that begin
// so, whatever their name.
std::unique_ptr<MusicDecoder> OpenMusicByContent(const FileReader& file);

std::unique_ptr<MusicDecoder> OpenMidiMusic(const FileReader& file);
std::unique_ptr<MusicDecoder> OpenWmaMusic(const FileReader& file);

}  // namespace host::detail
