// Sound pack files: entries looked up, loaded whole and streamed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/audio/sound_buffer.h"
#include "host/core/msgbox.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/sound.h"
#include "scratch_folder.h"

// Writes the input as a pack file, then plays one entry loaded whole and another streamed over
// four rounds of mixing. The sound setup runs once per process, while the object table is reset
// after each input that gets that far.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kaDraw::AssetFolder = [] { return InScratchFolder::Folder(); };
    host::test::CaptureMessageBoxes(true);
    host::test::SetManualMixer(true);
    return kaSound::InitSound() == 1;
  }();
  if (!ready) return 0;
  InScratchFolder scratch;
  {
    // The inner block closes the file, flushing its bytes to disk before SetPackFile and the loads
    // below.
    std::ofstream out(InScratchFolder::Folder() + "p.pak", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kaSound::SetPackFile("p.pak");
  const int32_t whole = kaSound::LoadPack("A.WAV", 2);
  if (whole >= 0) kaSound::Play(whole, 0);
  // The first byte sets the last argument, up to 255 * 97 = 24735; empty input gives 0.
  const int32_t stream = kaSound::LoadStream("B.WAV", size > 0 ? data[0] * 97 : 0);
  if (stream >= 0) {
    kaSound::Play(stream, 0);
    for (int i = 0; i < 4; ++i) {
      (void)host::test::Mix(8192);
      kaSound::Streaming();
    }
    kaSound::ResetStream(stream);
  }
  kaSound::ResetObjectTable();
  host::test::TakeMessageBoxCalls();
  return 0;
}
