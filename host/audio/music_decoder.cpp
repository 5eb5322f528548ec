/*
 * Matches a file's first 16 bytes against two signatures and hands the same reader to the decoder
 * that fits.
 */
#include "host/audio/music_decoder.h"

#include <cstring>

#include "host/core/files.h"

namespace host::detail {

std::unique_ptr<MusicDecoder> OpenMusicByContent(const FileReader& file) {
  // The ASF header object's identifier, as it lies in the file.
  static constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  uint8_t head[16] = {};
  // A shorter file gives a smaller n, which each test checks first: 10 bytes can still match MThd,
  // never the 16-byte identifier.
  const size_t n = file.ReadUpTo(0, head, sizeof head);
  if (n >= 4 && std::memcmp(head, "MThd", 4) == 0) return OpenMidiMusic(file);
  if (n == sizeof head && std::memcmp(head, kAsfHeader, sizeof head) == 0) return OpenWmaMusic(file);
  return nullptr;
}

}  // namespace host::detail
