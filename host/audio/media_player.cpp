#include "host/audio/media_player.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/audio/mixer.h"
#include "host/audio/music_decoder.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"

namespace host {

struct MediaPlayer::Decoder {
  // The decoder reads through this reader: opened without waiting, and only
  // when the path names a plain file. Declared first, so it outlives `file`.
  std::unique_ptr<FileReader> source;
  sf_count_t pos = 0;
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::vector<float> chunk;  // decoded frames, interleaved in the file's channels
  size_t at = 0;             // next frame in chunk
  size_t have = 0;           // frames in chunk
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
  bool SeekFrame(sf_count_t frame) {
    return music ? music->Seek(frame) : sf_seek(file, frame, SEEK_SET) >= 0;
  }
  sf_count_t ReadFrames(float* out, sf_count_t frames) {
    return music ? sf_count_t(music->Read(out, size_t(frames))) : sf_readf_float(file, out, frames);
  }

  bool OpenSource() {
    pos = 0;
    file = sf_open_virtual(&kIo, SFM_READ, &info, this);
    return file != nullptr;
  }

  // The decoder's file operations on `source`, as on a file it opened itself.
  static Decoder& Of(void* user) { return *static_cast<Decoder*>(user); }
  static sf_count_t Length(void* user) { return sf_count_t(Of(user).source->Size()); }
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
    const size_t n = d.source->ReadUpTo(uint64_t(d.pos), out, size_t(count));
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

// A file no format takes, which the decoder took by its name's extension
// alone when it opened files by name: raw 8 kHz mono in the codec the
// extension names. False for any other name.
bool HeaderlessByName(const std::string& path, SF_INFO* info) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
}  // namespace

std::unique_ptr<MediaPlayer> MediaPlayer::Open(const std::string& hostPath) {
  auto d = std::make_unique<Decoder>();
  d->source = std::make_unique<FileReader>(hostPath);
  if (!d->source->Ready()) return nullptr;
  if (!d->OpenMusic() && !d->OpenSource() && NoFormatTookIt() && HeaderlessByName(hostPath, &d->info)) d->OpenSource();
  if ((!d->file && !d->music) || d->info.channels < 1 || d->info.samplerate < 1 || d->info.frames < 0) return nullptr;
  // Gains are applied here, not by the decoder's own normalisation of integer formats.
  if (d->file) sf_command(d->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  d->chunk.resize(kChunkFrames * static_cast<size_t>(d->info.channels));
  std::unique_ptr<MediaPlayer> p(new MediaPlayer(std::move(d)));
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
  return static_cast<int64_t>(static_cast<double>(d_->info.frames) * 1e7 / d_->info.samplerate);
}

int64_t MediaPlayer::Position() const {
  auto g = detail::LockMixer();
  return static_cast<int64_t>(static_cast<double>(frame_) * 1e7 / d_->info.samplerate);
}

bool MediaPlayer::NextFrame() {
  Decoder& d = *d_;
  if (d.at >= d.have) {
    const sf_count_t n = d.ReadFrames(d.chunk.data(), static_cast<sf_count_t>(kChunkFrames));
    d.have = n > 0 ? static_cast<size_t>(n) : 0;
    d.at = 0;
    if (d.have == 0) return false;
  }
  const float* f = &d.chunk[d.at * static_cast<size_t>(d.info.channels)];
  next_[0] = f[0];
  next_[1] = d.info.channels >= 2 ? f[1] : f[0];
  ++d.at;
  return true;
}

void MediaPlayer::SetPosition(int64_t mediaTime) {
  auto g = detail::LockMixer();
  int64_t frame = static_cast<int64_t>(static_cast<double>(std::max<int64_t>(mediaTime, 0)) * d_->info.samplerate / 1e7);
  frame = std::min<int64_t>(frame, d_->info.frames);
  d_->SeekFrame(static_cast<sf_count_t>(frame));
  d_->at = d_->have = 0;
  frame_ = frame;
  frac_ = 0;
  atEnd_ = false;
  cur_[0] = cur_[1] = 0;
  exhausted_ = false;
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
      if (frame_ >= d_->info.frames || exhausted_) {
        // The end: silence until the owner rewinds or stops, as a finished graph keeps running.
        frame_ = std::min<int64_t>(frame_, d_->info.frames);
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
