// Release forms of pictures, WAV sounds and message texts, and the reading
// rules that accept both the release and the plain form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

constexpr uint8_t kReleaseMarker = 'Q';
constexpr uint8_t kTextReleaseMarker = 0xFF;

// Picture: 'Q' then the file unchanged.
std::vector<uint8_t> MakeReleasePicture(std::span<const uint8_t> file);
// The picture file's own bytes: drops a leading 'Q'.
std::span<const uint8_t> ReadPictureBytes(std::span<const uint8_t> file);

// WAV: byte 8 becomes 'Q' ("QAVE"); shorter files get 'Q' appended, as the
// file library writes them.
std::vector<uint8_t> MakeReleaseWav(std::span<const uint8_t> file);
// True for a RIFF file of form type "WAVE" or "QAVE".
bool IsRiffWave(std::span<const uint8_t> file);

// Text: 0xFF then every byte complemented.
std::vector<uint8_t> MakeReleaseText(std::span<const uint8_t> text);
// The plain text of either form.
std::string ReadMessageTextBytes(std::span<const uint8_t> file);

// Message text: messages each ended by "%%"; text after the last "%%" is no
// message.
std::vector<std::string> SplitMessages(std::string_view text);

}  // namespace formats
