// Ogg Vorbis files as the sound layer opens them (sound effects and streamed
// music): the whole stream decoded, then a seek back and a second read. A
// file that opens must report a usable format; reads never overfill.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/audio/ogg_vorbis.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The page scan the reader trusts: never longer than the input.
  if (host::OggPagesLength(data, size) > size) std::abort();

  static const std::string path = fuzz::TempFolder() + "in.ogg";
  fuzz::WriteTempFile("in.ogg", data, size);
  host::OggVorbisReader reader;
  if (!reader.Open(path)) {
    if (reader.IsOpen()) std::abort();
    return 0;
  }
  if (reader.Channels() < 1 || reader.Rate() == 0) std::abort();
  (void)reader.TotalFrames();

  uint8_t buffer[4096];
  // A damaged stretch reads < 0 and the decoder goes on after it; the bound
  // keeps one input's time small.
  for (int turns = 0; turns < 1024; ++turns) {
    const long got = reader.Read(buffer, int(sizeof buffer));
    if (got == 0) break;
    // 16-bit samples, never more than asked for.
    if (got > long(sizeof buffer) || (got > 0 && got % 2 != 0)) std::abort();
  }

  if (reader.SeekSeconds(0.0)) (void)reader.Read(buffer, int(sizeof buffer));
  reader.Close();
  if (reader.IsOpen()) std::abort();
  return 0;
}
