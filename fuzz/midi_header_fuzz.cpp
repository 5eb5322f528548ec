// The sequencer's check of a MIDI file's header before it is handed on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/audio/mci.h"
#include "host/audio/sound_buffer.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    // No loadable font: a file that passes the check is refused right after it.
    host::test::SetSoundFont(fuzz::TempFolder() + "none.sf2");
    host::test::SetManualMixer(true);
    if (host::AudioOpen() != 0) std::abort();
    return fuzz::TempFolder() + "m.mid";
  }();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (host::mciSendString("open \"" + file + "\" type sequencer alias fuzz", nullptr, nullptr) == 0)
    host::mciSendString("close fuzz", nullptr, nullptr);
  return 0;
}
