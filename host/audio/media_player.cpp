#include "host/audio/media_player.h"

#include <sched.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "host/audio/mixer.h"
#include "host/audio/music_decoder.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"

namespace host {

namespace {
// Given a stream without a name, the decoder still looks for a resource fork
// of it in the working folder ("._", ".AppleDouble/"): a file there changes
// how the stream is read, and a pipe there makes the open wait for good. So
// the open runs on a thread of its own whose working folder holds nothing
// and takes nothing: the process's open files seen as a folder, whose
// entries are numbers.
constexpr const char* kNoNeighbours = "/proc/self/fdinfo";

SNDFILE* OpenWithoutNeighbours(SF_VIRTUAL_IO* io, SF_INFO* info, void* user) {
  SNDFILE* file = nullptr;
  try {
    std::thread([&] {
      // A thread shares the process's working folder until it takes its own.
      // Where the system refuses that (some container sandboxes), the open
      // is made where the process stands, as before. Without /proc (some
      // build roots and containers) it is made in the root folder, which only
      // the system's owner can write to; failing that, where it stands.
      auto enter = [](const char* folder) { return ::chdir(folder) == 0; };
      if (::unshare(CLONE_FS) == 0 && !enter(kNoNeighbours)) enter("/");
      file = sf_open_virtual(io, SFM_READ, info, user);
    }).join();
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: not opened, as a file that cannot be read
  }
  return file;
}
}  // namespace

struct MediaPlayer::Decoder {
  // The decoder reads through this reader: opened without waiting, and only
  // when the path names a plain file. Declared first, so it outlives `file`.
  std::unique_ptr<FileReader> source;
  uint64_t base = 0;  // the decoder's stream starts here in the file
  sf_count_t pos = 0;
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::vector<float> chunk;  // decoded frames, interleaved in the file's channels
  size_t at = 0;             // next frame in chunk
  size_t have = 0;           // frames in chunk
  int64_t next = 0;          // index of the frame read next
  // MIDI and WMA, which the sample decoder does not read; `info` then holds
  // their channels, rate and length.
  std::unique_ptr<detail::MusicDecoder> music;
  ~Decoder() {
    if (file) sf_close(file);
  }

  bool OpenMusic() {
    music = detail::OpenMusicByContent(*source);
    if (!music) return false;
    info.channels = music->Channels();
    info.samplerate = music->Rate();
    info.frames = music->Frames();
    return true;
  }
  // True when the decoder now stands at `frame`.
  bool SeekFrame(sf_count_t frame) {
    return music ? music->Seek(frame) : sf_seek(file, frame, SEEK_SET) == frame;
  }
  sf_count_t ReadFrames(float* out, sf_count_t frames) {
    return music ? sf_count_t(music->Read(out, size_t(frames))) : sf_readf_float(file, out, frames);
  }

  bool OpenSource() {
    pos = 0;
    file = OpenWithoutNeighbours(&kIo, &info, this);
    return file != nullptr;
  }

  // The decoder's file operations on `source`, as on a file it opened itself.
  static Decoder& Of(void* user) { return *static_cast<Decoder*>(user); }
  static sf_count_t Length(void* user) {
    const Decoder& d = Of(user);
    return sf_count_t(d.source->Size() - d.base);
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Decoder& d = Of(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = d.pos;
    else if (whence == SEEK_END) base = Length(user);
    else if (whence != SEEK_SET) return -1;
    if (offset < 0 ? base + offset < 0 : offset > INT64_MAX - base) return -1;
    d.pos = base + offset;
    return d.pos;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* user) {
    Decoder& d = Of(user);
    if (count <= 0) return 0;
    const size_t n = d.source->ReadUpTo(d.base + uint64_t(d.pos), out, size_t(count));
    d.pos += sf_count_t(n);
    return sf_count_t(n);
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).pos; }
  static inline SF_VIRTUAL_IO kIo = {&Length, &Seek, &Read, &Write, &Tell};
};

namespace {
constexpr size_t kChunkFrames = 2048;
float Gain(int32_t hundredthsDb) {
  if (hundredthsDb <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// True when no format the decoder knows took the file it just failed to
// open: its log of that open names the file's length and nothing else (a
// format that took the file and then refused it logs what it read).
bool NoFormatTookIt() {
  char log[2048] = {};
  sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log - 1);
  for (const char* line = log; *line;) {
    const char* end = std::strchr(line, '\n');
    const size_t n = end ? size_t(end - line) : std::strlen(line);
    if (n && std::strncmp(line, "Length", 6) != 0) return false;
    line += end ? n + 1 : n;
  }
  return true;
}

// The name's extension in lower case; "" when it has none.
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A file no format takes, which the decoder took by its name's extension
// alone when it opened files by name: raw 8 kHz mono in the codec the
// extension names. False for any other name.
bool HeaderlessByName(const std::string& path, SF_INFO* info) {
  const std::string ext = Extension(path);
  int codec = 0, rate = 8000;
  if (ext == "au" || ext == "snd") codec = SF_FORMAT_ULAW;
  else if (ext == "vox" || ext == "vox8") codec = SF_FORMAT_VOX_ADPCM;
  else if (ext == "vox6") codec = SF_FORMAT_VOX_ADPCM, rate = 6000;
  else if (ext == "gsm") codec = SF_FORMAT_GSM610;
  else return false;
  *info = SF_INFO{};
  info->format = SF_FORMAT_RAW | codec;
  info->channels = 1;
  info->samplerate = rate;
  return true;
}

// The other file the decoder took by its name alone: an ".mp3" whose first
// frame comes after other bytes. Its frame decoder skips up to 64 KiB of
// them; the format's detection from the stream looks at the first bytes
// only. So the stream is offered again from each place within that reach
// where a frame header may begin (sync, a known version, layer, bit rate
// and sample rate), a bounded number of times.
constexpr uint64_t kMpegLeadingReach = 65536;
constexpr int kMpegTries = 64;

bool MayBeMpegHeader(const uint8_t* h) {
  return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x18) != 0x08 && (h[1] & 0x06) != 0 &&
         (h[2] & 0xF0) != 0xF0 && (h[2] & 0x0C) != 0x0C;
}

// Media time (100 ns units) of a frame index, saturated; and back, clamped to >= 0.
int64_t MediaTime(int64_t frame, int rate) {
  const double t = static_cast<double>(frame) * 1e7 / rate;
  return t >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(t);
}
int64_t FrameAt(int64_t mediaTime, int rate) {
  const double f = static_cast<double>(std::max<int64_t>(mediaTime, 0)) * rate / 1e7;
  return f >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(f);
}

// A decoded sample as the mixer takes it: float formats hold any value,
// infinities and NaN included; far beyond full scale is clipped anyway.
float Sample(float v) { return std::isfinite(v) ? std::clamp(v, -8.0f, 8.0f) : 0.0f; }
}  // namespace

bool MediaPlayer::OpenPastLeadingBytes(Decoder& d) {
  std::vector<uint8_t> head(kMpegLeadingReach + 3);
  head.resize(d.source->ReadUpTo(0, head.data(), head.size()));
  int tries = 0;
  for (size_t at = 1; at + 4 <= head.size() && at < kMpegLeadingReach && tries < kMpegTries; ++at) {
    if (!MayBeMpegHeader(&head[at])) continue;
    ++tries;
    d.base = at;
    d.info = SF_INFO{};
    if (d.OpenSource()) return true;
  }
  d.base = 0;
  return false;
}

std::unique_ptr<MediaPlayer> MediaPlayer::Open(const std::string& hostPath) {
  auto d = std::make_unique<Decoder>();
  d->source = std::make_unique<FileReader>(hostPath);
  if (!d->source->Ready()) return nullptr;
  if (!d->OpenMusic() && !d->OpenSource() && NoFormatTookIt()) {
    if (HeaderlessByName(hostPath, &d->info)) d->OpenSource();
    else if (Extension(hostPath) == "mp3") OpenPastLeadingBytes(*d);
  }
  if ((!d->file && !d->music) || d->info.channels < 1 || d->info.samplerate < 1 || d->info.frames < 0) return nullptr;
  // Gains are applied here, not by the decoder's own normalisation of integer formats.
  if (d->file) sf_command(d->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  d->chunk.resize(kChunkFrames * static_cast<size_t>(d->info.channels));
  std::unique_ptr<MediaPlayer> p(new MediaPlayer(std::move(d)));
  // The decoder gives the largest count for a stream whose length it does not know.
  if (p->d_->info.frames != SF_COUNT_MAX) p->length_ = p->d_->info.frames;
  p->SetPosition(0);
  return p;
}

MediaPlayer::MediaPlayer(std::unique_ptr<Decoder> d) : d_(std::move(d)) { detail::AddSource(this); }

MediaPlayer::~MediaPlayer() { detail::RemoveSource(this); }

void MediaPlayer::Run() {
  auto g = detail::LockMixer();
  running_ = true;
}
void MediaPlayer::Pause() {
  auto g = detail::LockMixer();
  running_ = false;
}
void MediaPlayer::Stop() { Pause(); }
bool MediaPlayer::Running() const {
  auto g = detail::LockMixer();
  return running_;
}

int64_t MediaPlayer::Duration() const {
  auto g = detail::LockMixer();
  return length_ < 0 ? 0 : MediaTime(length_, d_->info.samplerate);
}

int64_t MediaPlayer::Position() const {
  auto g = detail::LockMixer();
  return MediaTime(frame_, d_->info.samplerate);
}

bool MediaPlayer::NextFrame() {
  Decoder& d = *d_;
  if (d.at >= d.have) {
    const sf_count_t n = d.ReadFrames(d.chunk.data(), static_cast<sf_count_t>(kChunkFrames));
    d.have = n > 0 ? static_cast<size_t>(n) : 0;
    d.at = 0;
    if (d.have == 0) {
      // Read to its end from a known place: a stream of unknown length has shown it.
      if (length_ < 0 && d.next >= 0) length_ = d.next;
      return false;
    }
  }
  const float* f = &d.chunk[d.at * static_cast<size_t>(d.info.channels)];
  next_[0] = Sample(f[0]);
  next_[1] = d.info.channels >= 2 ? Sample(f[1]) : next_[0];
  ++d.at;
  if (d.next >= 0) ++d.next;
  return true;
}

void MediaPlayer::SetPosition(int64_t mediaTime) {
  auto g = detail::LockMixer();
  int64_t frame = FrameAt(mediaTime, d_->info.samplerate);
  if (length_ >= 0) frame = std::min(frame, length_);
  // A place past the end of a stream of unknown length is its end. A stream
  // that cannot seek at all plays on from where it is when rewound.
  const bool reached = d_->SeekFrame(static_cast<sf_count_t>(frame));
  d_->next = reached ? frame : -1;
  d_->at = d_->have = 0;
  frame_ = frame;
  frac_ = 0;
  atEnd_ = false;
  cur_[0] = cur_[1] = 0;
  next_[0] = next_[1] = 0;
  // A place the decoder cannot reach is the end; from any other the first
  // frames are decoded on the mixer's side, where a MIDI file's synthesizer
  // renders, so the caller's thread (a loop's rewind, say) never waits for it.
  exhausted_ = !reached && frame > 0;
  primed_ = exhausted_;
}

void MediaPlayer::Prime() {
  primed_ = true;
  if (NextFrame()) {
    cur_[0] = next_[0];
    cur_[1] = next_[1];
    if (!NextFrame()) {
      next_[0] = next_[1] = 0;
      exhausted_ = true;
    }
  } else {
    // Nothing left to play from here: the end, reported once the slot runs.
    exhausted_ = true;
  }
}

void MediaPlayer::SetVolume(int32_t v) {
  if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return;
  auto g = detail::LockMixer();
  volume_ = v;
}
void MediaPlayer::SetBalance(int32_t b) {
  if (b < DSBPAN_LEFT || b > DSBPAN_RIGHT) return;
  auto g = detail::LockMixer();
  balance_ = b;
}
void MediaPlayer::SetRate(double rate) {
  if (!(rate > 0)) return;
  auto g = detail::LockMixer();
  rate_ = rate;
}

bool MediaPlayer::TakeEndEvent() {
  auto g = detail::LockMixer();
  const bool e = endEvent_;
  endEvent_ = false;
  return e;
}

void MediaPlayer::MixInto(int32_t* out, uint32_t frames) {
  if (!running_ || atEnd_) return;
  if (!primed_) Prime();
  const float gain = Gain(volume_);
  const float left = gain * (balance_ > 0 ? Gain(-balance_) : 1.0f) * 32767.0f;
  const float right = gain * (balance_ < 0 ? Gain(balance_) : 1.0f) * 32767.0f;
  const double step = rate_ * d_->info.samplerate / kMixRate;
  for (uint32_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(frac_);
    out[i * 2] += static_cast<int32_t>(std::lrint((cur_[0] + (next_[0] - cur_[0]) * t) * left));
    out[i * 2 + 1] += static_cast<int32_t>(std::lrint((cur_[1] + (next_[1] - cur_[1]) * t) * right));
    frac_ += step;
    while (frac_ >= 1.0) {
      frac_ -= 1.0;
      ++frame_;
      if ((length_ >= 0 && frame_ >= length_) || exhausted_) {
        // The end: silence until the owner rewinds or stops, as a finished graph keeps running.
        if (length_ >= 0) frame_ = std::min(frame_, length_);
        atEnd_ = true;
        endEvent_ = true;
        if (notice_) notice_();
        return;
      }
      cur_[0] = next_[0];
      cur_[1] = next_[1];
      if (!NextFrame()) {
        next_[0] = next_[1] = 0;
        exhausted_ = true;
      }
    }
  }
}

namespace test {
int LiveMediaPlayerCount() { return detail::SourceCount(); }
}  // namespace test

}  // namespace host
