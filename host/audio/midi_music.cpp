// MIDI music: the sequence rendered by the MCI sequencer's synthesizer, with
// its length and positions taken from the file's own tempo map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/audio/midi_synth.h"
#include "host/audio/music_decoder.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"

namespace host::detail {

namespace {

// Where the tempo changes, and where the sequence ends.
struct TempoMap {
  struct Change {
    uint64_t tick;
    uint32_t usPerQuarter;
  };
  std::vector<Change> changes;  // by tick, the first at tick 0
  double ticksPerQuarter = 96;
  double smpteTicksPerSecond = 0;  // a time-code division: ticks are seconds' fractions
  uint64_t lastTick = 0;

  std::vector<double> startSeconds;  // when each change takes effect; filled by Index()

  // Where each change falls in seconds, so that a seek (on the game's thread)
  // looks its place up instead of walking every change before it.
  void Index() {
    startSeconds.assign(changes.size(), 0.0);
    double s = 0;
    for (size_t i = 0; i + 1 < changes.size(); ++i) {
      s += double(changes[i + 1].tick - changes[i].tick) * changes[i].usPerQuarter / 1e6 / ticksPerQuarter;
      startSeconds[i + 1] = s;
    }
  }

  double SecondsAt(uint64_t tick) const {
    if (smpteTicksPerSecond > 0) return double(tick) / smpteTicksPerSecond;
    // The last change before `tick`, and the time from it on.
    const auto after = std::lower_bound(changes.begin(), changes.end(), tick,
                                        [](const Change& c, uint64_t t) { return c.tick < t; });
    if (after == changes.begin()) return 0;
    const size_t i = size_t(after - changes.begin()) - 1;
    return startSeconds[i] + double(tick - changes[i].tick) * changes[i].usPerQuarter / 1e6 / ticksPerQuarter;
  }
  // The tick sounding at `seconds`, at most the last one.
  uint64_t TickAt(double seconds) const {
    auto within = [&](double tick) { return tick < double(lastTick) ? uint64_t(std::max(tick, 0.0)) : lastTick; };
    if (smpteTicksPerSecond > 0) return within(seconds * smpteTicksPerSecond);
    // The first change whose span reaches past `seconds`, else the last.
    const auto next = std::upper_bound(startSeconds.begin() + 1, startSeconds.end(), seconds);
    const size_t i = size_t(next - startSeconds.begin()) - 1;
    const double perTick = changes[i].usPerQuarter / 1e6 / ticksPerQuarter;
    return within(double(changes[i].tick) + (seconds - startSeconds[i]) / perTick);
  }
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Reads the header and every track's events for the tempo changes and the
// last event's tick. A track cut short ends at its last whole event, as the
// synthesizer's player takes it.
TempoMap ReadTempoMap(const std::vector<uint8_t>& f) {
  TempoMap m;
  const uint32_t hlen = Be32(&f[4]);
  const uint16_t division = uint16_t(f[12] << 8 | f[13]);
  if (division & 0x8000) {
    const int fps = -int(int8_t(division >> 8));
    m.smpteTicksPerSecond = double(fps == 29 ? 29.97 : fps) * (division & 0xFF);
    if (!(m.smpteTicksPerSecond > 0)) m.smpteTicksPerSecond = 0, m.ticksPerQuarter = 96;
  } else if (division > 0) {
    m.ticksPerQuarter = division;
  }
  m.changes.push_back({0, 500000});
  std::vector<TempoMap::Change> found;
  for (size_t at = 8 + size_t(hlen); at + 8 <= f.size();) {
    const uint64_t len = Be32(&f[at + 4]);
    const size_t begin = at + 8;
    const size_t end = size_t(std::min<uint64_t>(begin + len, f.size()));
    if (std::memcmp(&f[at], "MTrk", 4) == 0) {
      uint64_t tick = 0;
      uint8_t status = 0;
      size_t i = begin;
      auto varLen = [&](uint64_t* v) {
        *v = 0;
        for (int n = 0; n < 4; ++n) {
          if (i >= end) return false;
          const uint8_t b = f[i++];
          *v = *v << 7 | (b & 0x7F);
          if (!(b & 0x80)) return true;
        }
        return false;
      };
      while (i < end) {
        uint64_t delta, size;
        if (!varLen(&delta) || i >= end) break;
        uint8_t b = f[i];
        if (b & 0x80) {
          ++i;
        } else if (status) {
          b = status;
        } else {
          break;
        }
        if (b == 0xFF) {
          if (i >= end) break;
          const uint8_t type = f[i++];
          if (!varLen(&size) || size > end - i) break;
          tick += delta;
          if (type == 0x51 && size == 3) {
            const uint32_t us = uint32_t(f[i]) << 16 | uint32_t(f[i + 1]) << 8 | f[i + 2];
            if (us > 0) found.push_back({tick, us});
          }
          i += size_t(size);
          status = 0;
          m.lastTick = std::max(m.lastTick, tick);
          if (type == 0x2F) break;
          continue;
        }
        if (b == 0xF0 || b == 0xF7) {
          if (!varLen(&size) || size > end - i) break;
          i += size_t(size);
          status = 0;
        } else if (b >= 0x80 && b < 0xF0) {
          const size_t data = (b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2;
          if (data > end - i) break;
          i += data;
          status = b;
        } else {
          break;  // no other status belongs in a file
        }
        tick += delta;
        m.lastTick = std::max(m.lastTick, tick);
      }
    }
    if (len > f.size() - begin) break;
    at = begin + size_t(len);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  for (const auto& c : found) {
    if (c.tick == m.changes.back().tick) m.changes.back() = c;
    else m.changes.push_back(c);
  }
  m.Index();
  return m;
}

class MidiMusic final : public MusicDecoder {
 public:
  MidiMusic(std::unique_ptr<MidiSynth> synth, TempoMap map) : synth_(std::move(synth)), map_(std::move(map)) {
    channels_ = 2;
    rate_ = int(kMixRate);
    frames_ = FrameAt(map_.lastTick);
  }

  bool Seek(int64_t frame) override {
    frame = std::clamp<int64_t>(frame, 0, frames_);
    // Every step here is short: the synthesizer takes the jump at its next block.
    synth_->Restart();
    // What sounded before the jump stops there (after the reset, which
    // would let it ring out).
    synth_->Silence();
    // Until the player has read the file it takes any position.
    const uint64_t tick = frame == 0 ? 0 : map_.TickAt(double(frame) / rate_);
    if (tick > 0 && !synth_->Seek(int(std::min<uint64_t>(tick, INT32_MAX)))) return false;
    synth_->Play();
    pos_ = frame;
    return true;
  }

  size_t Read(float* out, size_t frames) override {
    const size_t n = size_t(std::clamp<int64_t>(frames_ - pos_, 0, int64_t(frames)));
    if (n == 0 || synth_->Done()) return 0;
    block_.resize(n * 2);
    synth_->Render(block_.data(), uint32_t(n));
    for (size_t i = 0; i < n * 2; ++i) out[i] = block_[i] / 32768.0f;
    pos_ += int64_t(n);
    return n;
  }

 private:
  // A length past any real file's (a year) is cut there, inside the 64-bit range.
  int64_t FrameAt(uint64_t tick) const {
    return int64_t(std::llround(std::min(map_.SecondsAt(tick), 365.0 * 86400.0) * rate_));
  }

  std::unique_ptr<MidiSynth> synth_;
  TempoMap map_;
  int64_t pos_ = 0;
  std::vector<int16_t> block_;
};

}  // namespace

std::unique_ptr<MusicDecoder> OpenMidiMusic(const FileReader& file) {
  // Read whole, as the synthesizer's player wants it.
  if (file.Size() > kMaxMidiBytes) return nullptr;
  std::vector<uint8_t> bytes(size_t(file.Size()));
  if (!file.ReadAt(0, bytes.data(), bytes.size())) return nullptr;
  if (!LooksLikeMidi(bytes)) return nullptr;
  TempoMap map = ReadTempoMap(bytes);
  auto synth = MidiSynth::Open(std::move(bytes));
  if (!synth) return nullptr;
  auto m = std::make_unique<MidiMusic>(std::move(synth), std::move(map));
  if (!m->Seek(0)) return nullptr;
  return m;
}

}  // namespace host::detail
