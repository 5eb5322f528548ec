#pragma once
// Music files of every kind the music slots play, made in code by the
// decoder library's own writers (its MP3 writer included), as authors bring
// them: each with a tone loud enough to hear.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velktest {

struct MusicKind {
  const char* name;       // for a failing case's message
  const char* extension;  // the name's ending, without the dot
};

// WAV, FLAC, Ogg Vorbis, MP3 (plain and tagged), AU, AIFF, and the headerless
// files the decoder takes by their extension alone (.au, .snd, .vox, .vox6,
// .vox8, .gsm).
const std::vector<MusicKind>& MusicKinds();

// `frames` frames of a half-scale 440 Hz tone, mono at `rate`, as `kind`.
std::vector<uint8_t> MakeMusic(const MusicKind& kind, int rate = 8000, int frames = 4000);

// Bytes put before a file's first: `count` of `fill`, or of a pattern of
// 7-bit bytes that holds no frame header when `fill` is negative.
std::vector<uint8_t> WithLeadingBytes(const std::vector<uint8_t>& file, size_t count, int fill);

// What stands before a file's first byte in the table tests: nothing, 100
// zero bytes, or 12 other bytes (WithLeadingBytes' `count` and `fill`). MP3s
// with such bytes before their first frame played when the decoder opened
// files by name (it takes an ".mp3" by that name alone).
struct LeadingBytes {
  const char* name;  // for a failing case's message: "" or " after ..."
  size_t count;
  int fill;
};
inline constexpr LeadingBytes kLeadingBytes[] = {
    {"", 0, 0}, {" after 100 zero bytes", 100, 0}, {" after 12 other bytes", 12, -1}};

// MIDI files that put far more events in a tick than any song, at 96 ticks a
// quarter and 120 beats a minute. A burst: one note-on, then `events`
// note-ons in running status in the same tick, the end one tick later. A
// storm: `triples` of (control change, program change, note-on) over all 16
// channels in one tick, the end one tick later.
std::vector<uint8_t> MakeMidiBurst(int events);
std::vector<uint8_t> MakeMidiStorm(int triples);

// The largest sample magnitude (0..32767) of interleaved 16-bit output.
int Peak(const std::vector<int16_t>& samples);

// What the decoder library gives opening `path` by its name, as the media
// player opened files before it read through its own open: -1 when it does
// not take the file, else the peak (0..32767) of all it reads from it.
int DecoderPeakByName(const std::string& path);

}  // namespace velktest
