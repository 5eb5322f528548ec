// The sequencer's check of a MIDI file's header before it is handed on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/audio/mci.h"
#include "host/audio/sound_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    char tmpl[] = "/tmp/velk-fuzz-midi-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    // No loadable font: a file that passes the check is refused right after it.
    host::test::SetSoundFont(std::string(tmpl) + "/none.sf2");
    host::test::SetManualMixer(true);
    if (host::AudioOpen() != 0) std::abort();
    static std::string folder = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    return std::string(tmpl) + "/m.mid";
  }();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (host::mciSendString("open \"" + file + "\" type sequencer alias fuzz", nullptr, nullptr) == 0)
    host::mciSendString("close fuzz", nullptr, nullptr);
  return 0;
}
