// The sample game's pictures and sounds, drawn and synthesised in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// A picture as 0xRRGGBB pixels, row by row from the top; 0 is transparent.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The chip sheet: kChipsPerRow chips of kChip pixels in one row (chip 0 blank).
Picture ChipSheet();
// The hero: four frames of a round face in a row (blinking, talking).
Picture HeroSheet();
// The walker that follows the path: two frames of a slime in a row.
Picture SlimeSheet();
// The star of scene 2.
Picture Star();
// The message window: its blank text picture and its frame.
Picture MessageText();
Picture MessageFrame();
// The choice cursor, a small arrow pointing right.
Picture Cursor();

// Mono 16-bit samples at kSampleRate.
inline constexpr int kSampleRate = 22050;
// The sound effect: a short bell whose lowest partial is kBellHz, a pitch
// the tune never plays (nor its overtones).
inline constexpr double kBellHz = 1244.5;
std::vector<int16_t> Bell();
// The music: a tune of a few seconds that loops without a seam, its melody
// sixteen eighth notes (MIDI note numbers) of kTuneNoteSamples each.
inline constexpr int kTuneMelody[16] = {72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 74, 71};
inline constexpr int kTuneNoteSamples = kSampleRate / 4;
std::vector<int16_t> Tune();
// Ogg Vorbis file of mono samples; empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, int sampleRate);

}  // namespace sample
