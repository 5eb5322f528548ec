/*
 * Encodes a sine tone in memory through libsndfile, builds crowded MIDI tracks byte by byte, and
 * measures how loud samples are. MakeMusic turns a table entry into a format code with Format, and
 * the callbacks of Memory collect what the encoder writes, so encoding needs no file on disk. Tags
 * and leading bytes are joined on only after the encoder has closed. DecoderPeakByName goes the
 * other way and decodes a file on disk, opened by its path.
 */
#include "tests/support/music/music_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/fixtures.h"

namespace velktest {
namespace {

// The writer's file, in memory.
struct Memory {
  std::vector<uint8_t> bytes;
  sf_count_t pos = 0;
  static Memory& Of(void* user) { return *static_cast<Memory*>(user); }
  static sf_count_t Length(void* user) { return sf_count_t(Of(user).bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Memory& m = Of(user);
    const sf_count_t base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? Length(user) : 0;
    // A position before the start is refused and the old one kept. One past the end is allowed: a
    // later write fills the gap with zeros.
    if (base + offset < 0) return -1;
    m.pos = base + offset;
    return m.pos;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* user) {
    Memory& m = Of(user);
    // Clamped at zero because the position may lie past the end, which would make the remainder
    // negative.
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, Length(user) - m.pos));
    if (n > 0) std::memcpy(out, m.bytes.data() + m.pos, size_t(n));
    m.pos += n;
    return n;
  }
  static sf_count_t Write(const void* in, sf_count_t count, void* user) {
    Memory& m = Of(user);
    // The buffer only grows. A write at an earlier position replaces bytes in place, as when an
    // encoder goes back to complete its header: 8 bytes at position 40 of 44 leave 48.
    if (size_t(m.pos + count) > m.bytes.size()) m.bytes.resize(size_t(m.pos + count));
    std::memcpy(m.bytes.data() + m.pos, in, size_t(count));
    m.pos += count;
    return count;
  }
  static sf_count_t Tell(void* user) { return Of(user).pos; }
};

int Format(const std::string& name, const std::string& extension) {
  if (extension == "wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (extension == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (extension == "ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (extension == "mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  if (extension == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  // Two kinds share this extension, so the name decides: "AU" gets a header, and other names fall
  // through to raw μ-law. This test must stay above the next one.
  if (extension == "au" && name == std::string("AU")) return SF_FORMAT_AU | SF_FORMAT_ULAW;
  if (extension == "au" || extension == "snd") return SF_FORMAT_RAW | SF_FORMAT_ULAW;
  if (extension == "vox" || extension == "vox6" || extension == "vox8") return SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
  if (extension == "gsm") return SF_FORMAT_RAW | SF_FORMAT_GSM610;
  throw std::invalid_argument("no music kind " + extension);
}

// An ID3v2.3 tag of one title frame, as tagging tools put before an MP3's frames.
std::vector<uint8_t> Id3Tag() {
  const char title[] = "song";
  // The size byte is 5: sizeof counts the terminating zero, which is not copied, and that makes
  // room for the text encoding byte at the end of this list.
  std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, uint8_t(sizeof title), 0, 0, 0};
  frame.insert(frame.end(), title, title + sizeof title - 1);
  // The tag size leaves out these ten bytes and holds 7 bits per byte. The frame is 15 bytes, so
  // one byte is enough; a frame of 128 or more would need the size split.
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, uint8_t(frame.size())};
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

}  // namespace

const std::vector<MusicKind>& MusicKinds() {
  static const std::vector<MusicKind> kinds = {
      {"WAV", "wav"},           {"FLAC", "flac"},          {"Ogg Vorbis", "ogg"},
      {"MP3", "mp3"},           {"ID3-tagged MP3", "mp3"}, {"AU", "au"},
      {"AIFF", "aiff"},         {"headerless μ-law", "au"}, {"headerless μ-law", "snd"},
      {"headerless VOX", "vox"}, {"headerless VOX", "vox6"}, {"headerless VOX", "vox8"},
      {"headerless GSM", "gsm"},
  };
  return kinds;
}

std::vector<uint8_t> MakeMusic(const MusicKind& kind, int rate, int frames) {
  const std::string ext = kind.extension;
  SF_INFO info{};
  info.samplerate = ext == "vox6" ? 6000 : rate;
  info.channels = 1;
  info.format = Format(kind.name, ext);
  // Raw data carries no sample rate, so the caller's rate is dropped for headerless kinds: 6000
  // for vox6, 8000 for the rest.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) info.samplerate = ext == "vox6" ? 6000 : 8000;
  Memory m;
  SF_VIRTUAL_IO io{&Memory::Length, &Memory::Seek, &Memory::Read, &Memory::Write, &Memory::Tell};
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &m);
  if (!f) throw std::runtime_error(std::string("cannot write ") + kind.name + ": " + sf_strerror(nullptr));
  // The tone uses the rate settled above, not the argument, so the pitch stays at 440 Hz for
  // headerless kinds too.
  std::vector<float> tone(static_cast<size_t>(frames));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / info.samplerate));
  sf_writef_float(f, tone.data(), frames);
  // Closing flushes the encoder and completes the header, so the bytes are whole only from here
  // on.
  sf_close(f);
  if (std::string(kind.name) == "ID3-tagged MP3") {
    std::vector<uint8_t> tagged = Id3Tag();
    tagged.insert(tagged.end(), m.bytes.begin(), m.bytes.end());
    return tagged;
  }
  return m.bytes;
}

std::vector<uint8_t> WithLeadingBytes(const std::vector<uint8_t>& file, size_t count, int fill) {
  std::vector<uint8_t> out(count, uint8_t(fill));
  // The pattern runs 11, 48, 85, 122, 31 and so on. The mask keeps each byte below 0x80, while an
  // MPEG frame header starts with 0xFF.
  if (fill < 0)
    for (size_t i = 0; i < count; ++i) out[i] = uint8_t((i * 37 + 11) & 0x7F);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

std::vector<uint8_t> MakeMidiBurst(int events) {
  std::vector<uint8_t> t = {0x00, 0x90, 60, 100};
  // Each event is a zero delta, a note and a velocity, with the status byte carried over from the
  // first note. Velocity runs from 1 to 127 and skips 0, which would mean note-off.
  for (int i = 0; i < events; ++i) t.insert(t.end(), {0x00, uint8_t(i % 128), uint8_t(1 + i % 127)});
  t.insert(t.end(), {0x01, 0xFF, 0x2F, 0x00});
  return MidiOfOneTrack(t);
}

std::vector<uint8_t> MakeMidiStorm(int triples) {
  std::vector<uint8_t> t;
  for (int i = 0; i < triples; ++i) {
    const uint8_t ch = uint8_t(i % 16);
    // Controller numbers stop at 119, because 120 to 127 are channel mode messages such as all
    // notes off. The message type changes each time, so each event writes its own status byte.
    t.insert(t.end(), {0x00, uint8_t(0xB0 | ch), uint8_t(i % 120), uint8_t(i % 128)});
    t.insert(t.end(), {0x00, uint8_t(0xC0 | ch), uint8_t(i % 128)});
    t.insert(t.end(), {0x00, uint8_t(0x90 | ch), uint8_t(i % 128), 100});
  }
  t.insert(t.end(), {0x01, 0xFF, 0x2F, 0x00});
  return MidiOfOneTrack(t);
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

int DecoderPeakByName(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return -1;
  // Sized in samples for 8192 frames; the read call counts frames, so the inner loop multiplies by
  // the channels.
  std::vector<float> buffer(8192 * size_t(std::max(info.channels, 1)));
  float peak = 0;
  for (sf_count_t n; (n = sf_readf_float(f, buffer.data(), 8192)) > 0;)
    for (sf_count_t i = 0; i < n * info.channels; ++i) peak = std::max(peak, std::fabs(buffer[size_t(i)]));
  sf_close(f);
  // Lossy decoding can overshoot full scale, so the peak is capped at 1.0 before scaling. A peak
  // of 0.5 gives 16384.
  return int(std::lrint(std::min(peak, 1.0f) * 32767));
}

}  // namespace velktest
