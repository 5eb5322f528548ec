// Music files as the music slots and the editor's sound check open them: the
// first byte picks the name's extension (the decoder takes some files by it),
// the rest is the file. An open file reports a length it can hold, seeks
// anywhere (far past the end included) land inside it, and playing reads
// through to the end within a bounded time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool audio = [] {
    host::test::SetManualMixer(true);
    return host::AudioOpen() == host::DS_OK;
  }();
  if (!audio) std::abort();
  if (size == 0) return 0;
  static const char* const kNames[] = {"in.wav", "in.mp3", "in.ogg", "in.flac", "in.au",
                                       "in.snd", "in.vox", "in.vox6", "in.gsm", "in"};
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const std::string path = fuzz::WriteTempFile(name, data + 1, size - 1);
  auto player = host::MediaPlayer::Open(path);
  std::remove(path.c_str());
  if (!player) return 0;

  const int64_t duration = player->Duration();
  if (duration < 0) std::abort();
  const int64_t past = duration < INT64_MAX ? duration + 1 : duration;
  for (const int64_t to : {int64_t(0), duration / 2, duration, past, int64_t(INT64_MAX), int64_t(-1)}) {
    player->SetPosition(to);
    const int64_t at = player->Position();
    if (at < 0 || (player->Duration() > 0 && at > player->Duration())) std::abort();
  }
  player->SetPosition(0);
  player->Run();
  // A few seconds of sound at most: enough to reach the end of a small input.
  for (int turns = 0; turns < 64 && !player->TakeEndEvent(); ++turns) (void)host::test::Mix(4096);
  if (player->Position() < 0 || player->Duration() < 0) std::abort();
  return 0;
}
