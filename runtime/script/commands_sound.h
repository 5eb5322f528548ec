// Sound effect and music commands: registration and the outside music library's entries they use.
#pragma once

#include <cstdint>

#include "runtime/script/script_types.h"

namespace script {

void RegisterSoundCommands(ScriptCommandHandler* table);

// The outside music library's tune entries: an optional seam, since the library is a separate
// program part found at run time. Start-up fills every entry when it binds the library (all of
// its functions or none); a game without it leaves them empty and its tune commands stay silent.
// Tests put recording entries here and assign `Tune = TuneLink{}` when done.
struct TuneLink {
  int32_t (*isStreaming)() = nullptr;
  int32_t (*release)() = nullptr;
  int32_t (*load)(const char* pathSjis) = nullptr;  // 0 on failure
  int32_t (*setLoop)(int32_t loop) = nullptr;
  int32_t (*start)(int32_t position, int32_t fade) = nullptr;
  int32_t (*setVolume)(float volume) = nullptr;
  int32_t (*stop)() = nullptr;
  const char* (*lastError)() = nullptr;
};
extern TuneLink Tune;

// The two one-time tune-load warnings (loop set, loop clear) are shown again after this.
void ResetTuneWarnings();

}  // namespace script
