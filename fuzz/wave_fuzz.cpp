// WAV bytes through the parser and, when accepted, into a sound object.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/audio/sound_buffer.h"
#include "host/core/msgbox.h"
#include "runtime/platform/sound.h"
#include "scratch_folder.h"

// Parses the bytes as a WAV file and ends there if they are refused; an accepted wave fills object
// 0, which is played and mixed once before the table is reset.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    host::test::CaptureMessageBoxes(true);
    host::test::SetManualMixer(true);
    return kaSound::InitSound() == 1;
  }();
  const std::vector<uint8_t> file(data, data + size);
  kaSound::WaveData w;
  // Parsing comes first in the test, so it runs even when InitSound failed.
  if (kaSound::ParseWave(file, &w) != 0 || !ready) return 0;
  InScratchFolder scratch;
  if (kaSound::detail::FillObject(0, 2, w, "fuzz") == 0) {
    kaSound::Play(0, 0);
    (void)host::test::Mix(64);
  }
  kaSound::ResetObjectTable();
  host::test::TakeMessageBoxCalls();
  return 0;
}
