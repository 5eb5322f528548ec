#pragma once
// MCI-style command strings for the two devices the runtime uses: "cdaudio"
// (this host has no CD drive: media is never present and the device does not
// open) and MIDI sequences opened with "type sequencer" under an alias,
// played by FluidSynth with a General MIDI sound font into the mixer.
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 1;
constexpr uint32_t MCI_NOTIFY_SUPERSEDED = 2;
constexpr uint32_t MCI_NOTIFY_ABORTED = 4;
constexpr uint32_t MCI_NOTIFY_FAILURE = 8;

constexpr int32_t MCIERR_BASE = 256;
constexpr int32_t MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr int32_t MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr int32_t MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr int32_t MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr int32_t MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr int32_t MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr int32_t MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;

// Receives the notification of a command sent with "notify", as MM_MCINOTIFY
// carries it. May be called on the mixer's thread.
using MciNotify = void (*)(uint32_t code);

// Runs one command; 0 on success, else an MCIERR code. `reply` receives the
// answer of a status query ("true"/"false", a number, "playing"/"stopped").
// Understood: open "<file>" type sequencer alias <name>; seek <name> to start;
// play <name> [notify]; stop <name>; close <name>; status <name> mode;
// and "status cdaudio media present" / "ready" (both "false").
int32_t mciSendString(std::string_view command, std::string* reply, MciNotify notify);

namespace test {
// The sound font the sequencer loads; empty: the first General MIDI font installed.
void SetSoundFont(const std::string& path);
}  // namespace test

}  // namespace host
