// The media player's MIDI and WMA decoders as a scene's music row opens a
// file: the decoder chosen by its first bytes (the MIDI tempo map and the
// ASF demuxer with the WMA codecs), then its length, a play to the end or a
// bound, seeks to the middle, the end and the start, and reads after each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/audio/mci.h"
#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // No loadable font: a MIDI file is read for its tempo map, then refused
    // without the synthesizer's time of loading a font for each input.
    host::test::SetSoundFont(fuzz::TempFolder() + "none.sf2");
    host::test::SetManualMixer(true);
    return host::AudioOpen() == 0;
  }();
  if (!ready) std::abort();
  const std::string path = fuzz::WriteTempFile("in.wma", data, size);
  auto player = host::MediaPlayer::Open(path);
  if (!player) return 0;
  const int64_t duration = player->Duration();
  if (duration < 0) std::abort();
  player->Run();
  // At most four seconds of output for one input.
  for (int i = 0; i < 40 && !player->TakeEndEvent(); ++i) host::test::Mix(host::kMixRate / 10);
  for (int64_t at : {duration / 2, duration, int64_t(0)}) {
    player->SetPosition(at);
    if (player->Position() < 0 || player->Position() > duration) std::abort();
    host::test::Mix(host::kMixRate / 20);
  }
  return 0;
}
