#include "host/audio/sound_buffer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

#include "host/audio/media_player.h"
#include "host/audio/mixer.h"
#include "host/core/results.h"

namespace host {

struct SoundData {
  std::vector<uint8_t> bytes;
};

namespace {

// One lock guards the buffer list and every buffer's play state, since the
// device's callback runs on SDL's audio thread.
struct Mixer {
  std::recursive_mutex lock;
  std::vector<SoundBuffer*> buffers;
  std::vector<detail::MixSource*> sources;
  SDL_AudioDeviceID device = 0;
  bool open = false;
  bool noDevice = false;
  bool manual = false;
  bool focused = true;
  // A device left open for the process's end: its thread is held inside the
  // callback, so it hands the driver no more buffers (see AudioCloseAtExit).
  std::mutex holdLock;
  std::condition_variable holdChanged;
  bool holdAsked = false;
  bool held = false;
  SDL_AudioDeviceID heldDevice = 0;
};

Mixer& M() {
  static Mixer* m = new Mixer;  // lives to process exit: the audio thread may still run
  return *m;
}

// Hundredths of a decibel as an amplitude factor.
float Gain(int32_t hundredthsDb) {
  if (hundredthsDb <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

void MixAll(int16_t* out, uint32_t frames) {
  static thread_local std::vector<int32_t> acc;
  acc.assign(static_cast<size_t>(frames) * kMixChannels, 0);
  {
    std::lock_guard<std::recursive_mutex> g(M().lock);
    for (SoundBuffer* b : M().buffers) b->MixInto(acc.data(), frames);
    for (detail::MixSource* p : M().sources) p->MixInto(acc.data(), frames);
  }
  for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

void Callback(void*, Uint8* stream, int len) {
  Mixer& m = M();
  {
    std::unique_lock<std::mutex> h(m.holdLock);
    if (m.holdAsked) {
      // Silence in case the hold is lifted to close the device properly.
      std::memset(stream, 0, static_cast<size_t>(len));
      m.held = true;
      m.holdChanged.notify_all();
      m.holdChanged.wait(h, [&] { return !m.holdAsked; });
      m.held = false;
      return;
    }
  }
  MixAll(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / (2 * kMixChannels));
}

// Lets a held device's thread go and closes the device, drain wait included.
void CloseHeldDevice() {
  Mixer& m = M();
  SDL_AudioDeviceID dev = 0;
  {
    std::lock_guard<std::mutex> h(m.holdLock);
    dev = m.heldDevice;
    m.heldDevice = 0;
    m.holdAsked = false;
    m.holdChanged.notify_all();
  }
  if (dev != 0) {
    SDL_CloseAudioDevice(dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool FormatOk(const WaveFormat& f) {
  if (f.formatTag != WAVE_FORMAT_PCM) return false;
  if (f.channels < 1 || f.channels > 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.blockAlign != f.channels * (f.bitsPerSample / 8)) return false;
  return f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX;
}

}  // namespace

SoundBuffer::SoundBuffer(const WaveFormat& format, std::shared_ptr<SoundData> data, bool globalFocus)
    : format_(format), globalFocus_(globalFocus), data_(std::move(data)), frequency_(format.samplesPerSec) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().buffers.push_back(this);
}

SoundBuffer::~SoundBuffer() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  auto& v = M().buffers;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

uint32_t SoundBuffer::Size() const { return static_cast<uint32_t>(data_->bytes.size()); }

int32_t SoundBuffer::Play(uint32_t flags) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  playing_ = true;
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

int32_t SoundBuffer::Stop() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  playing_ = false;
  return DS_OK;
}

int32_t SoundBuffer::GetStatus(uint32_t* status) const {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

int32_t SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  const uint32_t p = static_cast<uint32_t>(position_) * format_.blockAlign;
  if (play) *play = p;
  // The mixer reads ahead of the cursor by about one device period.
  if (write) *write = Size() ? (p + format_.avgBytesPerSec / 100 / format_.blockAlign * format_.blockAlign) % Size() : 0;
  return DS_OK;
}

int32_t SoundBuffer::SetCurrentPosition(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  if (bytes >= Size()) return DSERR_INVALIDPARAM;
  position_ = bytes / format_.blockAlign;
  return DS_OK;
}

int32_t SoundBuffer::SetVolume(int32_t v) {
  if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  volume_ = v;
  return DS_OK;
}
int32_t SoundBuffer::GetVolume(int32_t* v) const {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  if (v) *v = volume_;
  return DS_OK;
}

int32_t SoundBuffer::SetPan(int32_t p) {
  if (p < DSBPAN_LEFT || p > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  pan_ = p;
  return DS_OK;
}
int32_t SoundBuffer::GetPan(int32_t* v) const {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  if (v) *v = pan_;
  return DS_OK;
}

int32_t SoundBuffer::SetFrequency(uint32_t hz) {
  if (hz == DSBFREQUENCY_ORIGINAL) hz = format_.samplesPerSec;
  if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  frequency_ = hz;
  return DS_OK;
}
int32_t SoundBuffer::GetFrequency(uint32_t* hz) const {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  if (hz) *hz = frequency_;
  return DS_OK;
}

int32_t SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                          uint32_t* bytes2) {
  const uint32_t size = Size();
  if (!part1 || !bytes1 || locked_ || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  const uint32_t first = std::min(bytes, size - offset);
  staging_.resize(bytes);
  std::memcpy(staging_.data(), data_->bytes.data() + offset, first);
  if (first < bytes) std::memcpy(staging_.data() + first, data_->bytes.data(), bytes - first);
  *part1 = staging_.data();
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? staging_.data() + first : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  if (!part2 && first < bytes) return DSERR_INVALIDPARAM;
  lockOffset_ = offset;
  locked_ = true;
  return DS_OK;
}

int32_t SoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  if (!locked_ || part1 != staging_.data() || static_cast<size_t>(bytes1) + bytes2 > staging_.size())
    return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> g(M().lock);
  const uint32_t size = Size();
  const uint32_t first = std::min(bytes1, size - lockOffset_);
  std::memcpy(data_->bytes.data() + lockOffset_, staging_.data(), first);
  if (part2 && bytes2) std::memcpy(data_->bytes.data(), staging_.data() + bytes1, std::min(bytes2, lockOffset_));
  locked_ = false;
  return DS_OK;
}

float SoundBuffer::SampleAt(uint64_t frame, int channel) const {
  const uint8_t* p = data_->bytes.data() + frame * format_.blockAlign;
  const int c = format_.channels == 2 ? channel : 0;
  if (format_.bitsPerSample == 8) return static_cast<float>((static_cast<int>(p[c]) - 128) * 256);
  int16_t s;
  std::memcpy(&s, p + 2 * c, 2);
  return static_cast<float>(s);
}

void SoundBuffer::MixInto(int32_t* out, uint32_t frames) {
  const uint64_t total = Size() / format_.blockAlign;
  if (!playing_ || total == 0) return;
  // Out of focus the buffer plays on without being heard.
  const float gain = globalFocus_ || M().focused ? Gain(volume_) : 0.0f;
  const float left = gain * (pan_ > 0 ? Gain(-pan_) : 1.0f);
  const float right = gain * (pan_ < 0 ? Gain(pan_) : 1.0f);
  const double step = static_cast<double>(frequency_) / kMixRate;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t f = static_cast<uint64_t>(position_);
    const float t = static_cast<float>(position_ - static_cast<double>(f));
    uint64_t next = f + 1;
    const bool hasNext = next < total || looping_;
    if (next >= total) next = 0;
    for (uint32_t c = 0; c < kMixChannels; ++c) {
      float s = SampleAt(f, static_cast<int>(c));
      if (t > 0.0f) s += ((hasNext ? SampleAt(next, static_cast<int>(c)) : 0.0f) - s) * t;
      out[i * kMixChannels + c] += static_cast<int32_t>(std::lrint(s * (c == 0 ? left : right)));
    }
    position_ += step;
    if (position_ >= static_cast<double>(total)) {
      if (looping_) {
        position_ = std::fmod(position_, static_cast<double>(total));
      } else {
        // A buffer played once stops at its end with the cursor back at the start.
        playing_ = false;
        position_ = 0;
        return;
      }
    }
  }
}

namespace detail {
std::unique_lock<std::recursive_mutex> LockMixer() { return std::unique_lock<std::recursive_mutex>(M().lock); }
void AddSource(MixSource* p) {
  auto g = LockMixer();
  M().sources.push_back(p);
}
void RemoveSource(MixSource* p) {
  auto g = LockMixer();
  auto& v = M().sources;
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
int SourceCount() {
  auto g = LockMixer();
  return static_cast<int>(M().sources.size());
}
}  // namespace detail

int32_t AudioOpen() {
  // A device kept for the process's end is closed before another is opened:
  // two devices would share one output (the disk driver's file, say). Outside
  // the lock, as every close.
  CloseHeldDevice();
  Mixer& m = M();
  std::lock_guard<std::recursive_mutex> g(m.lock);
  if (m.open) return DS_OK;
  if (m.noDevice) return DSERR_NODRIVER;
  if (m.manual) {
    m.open = true;
    return DS_OK;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return DSERR_NODRIVER;
  SDL_AudioSpec want{}, have{};
  want.freq = static_cast<int>(kMixRate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(kMixChannels);
  want.samples = 1024;
  want.callback = &Callback;
  m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return DSERR_NODRIVER;
  }
  SDL_PauseAudioDevice(m.device, 0);
  m.open = true;
  return DS_OK;
}

void AudioClose() {
  CloseHeldDevice();
  Mixer& m = M();
  SDL_AudioDeviceID dev = 0;
  {
    std::lock_guard<std::recursive_mutex> g(m.lock);
    if (!m.open) return;
    m.open = false;
    dev = m.device;
    m.device = 0;
  }
  // Outside the lock: closing waits for the callback, which takes it.
  if (dev != 0) {
    SDL_CloseAudioDevice(dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioCloseAtExit() {
  Mixer& m = M();
  SDL_AudioDeviceID dev = 0;
  {
    std::lock_guard<std::recursive_mutex> g(m.lock);
    if (!m.open) return;
    const bool sounding = !m.sources.empty() ||
                          std::any_of(m.buffers.begin(), m.buffers.end(), [](const SoundBuffer* b) {
                            uint32_t status = 0;
                            b->GetStatus(&status);
                            return (status & DSBSTATUS_PLAYING) != 0;
                          });
    if (sounding || m.device == 0) {
      dev = 0;  // what still sounds is played out by the ordinary close
    } else {
      dev = m.device;
      m.open = false;
      m.device = 0;
    }
  }
  if (dev == 0) return AudioClose();
  // Closing would let the device's thread run two more buffer periods after
  // its current one (SDL's drain), although nothing is left to hear. Instead
  // the thread is held at its next callback, from where it hands the driver
  // nothing more, and the device ends with the process.
  // The thread may be handing the driver its last buffer right now. A sound
  // server or the sound card's library outlives a client that ends meanwhile,
  // but the disk driver writes through a C stream, which exit() flushes and
  // unbuffers under a writer's feet. With that driver the process's exit
  // waits until the thread is held (the rest of the shut-down runs first);
  // the wait is bounded so that a driver that no longer calls back cannot
  // keep the process alive.
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool writesStreams = driver && std::strcmp(driver, "disk") == 0;
  {
    std::lock_guard<std::mutex> h(m.holdLock);
    m.heldDevice = dev;
    m.holdAsked = true;
  }
  if (!writesStreams) return;
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit([] {
      Mixer& mm = M();
      std::unique_lock<std::mutex> h(mm.holdLock);
      if (mm.holdAsked) mm.holdChanged.wait_for(h, std::chrono::milliseconds(500), [&] { return mm.held; });
    });
  });
}

bool AudioIsOpen() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  return M().open;
}

int32_t SetPrimaryFormat(const WaveFormat& format) {
  if (!AudioIsOpen()) return DSERR_UNINITIALIZED;
  // The mixer resamples every source to its own rate, so only the form is checked.
  return FormatOk(format) ? DS_OK : DSERR_BADFORMAT;
}

int32_t PlayFileAndWait(const std::string& hostPath) {
  const bool wasOpen = AudioIsOpen();
  if (!wasOpen && AudioOpen() != DS_OK) return DSERR_NODRIVER;
  int32_t r = DS_OK;
  if (auto player = MediaPlayer::Open(hostPath)) {
    player->Run();
    bool manual;
    {
      std::lock_guard<std::recursive_mutex> g(M().lock);
      manual = M().manual;
    }
    // Waits at most the file's length and a second more.
    const int64_t steps = player->Duration() / 1000000 + 10;
    for (int64_t i = 0; i < steps && !player->TakeEndEvent(); ++i) {
      if (manual) {
        test::Mix(kMixRate / 10);
      } else {
        SDL_Delay(100);
      }
    }
  } else {
    r = DSERR_BADFORMAT;
  }
  if (!wasOpen) AudioClose();
  return r;
}

int32_t CreateSoundBuffer(const WaveFormat& format, uint32_t bytes, SoundBuffer** out, uint32_t flags) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (!AudioIsOpen()) return DSERR_UNINITIALIZED;
  if (!FormatOk(format)) return DSERR_BADFORMAT;
  if (bytes == 0 || bytes % format.blockAlign != 0 || bytes > 0x0FFFFFFFu) return DSERR_INVALIDPARAM;
  auto data = std::make_shared<SoundData>();
  try {
    data->bytes.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  *out = new SoundBuffer(format, std::move(data), (flags & DSBCAPS_GLOBALFOCUS) != 0);
  return DS_OK;
}

int32_t DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out) {
  if (!source || !out) return DSERR_INVALIDPARAM;
  *out = new SoundBuffer(source->format_, source->data_, source->globalFocus_);
  return DS_OK;
}

void ReleaseSoundBuffer(SoundBuffer* buffer) { delete buffer; }

void SetAudioFocus(bool focused) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().focused = focused;
}

namespace test {
void SetNoSoundDevice(bool none) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().noDevice = none;
}
void SetManualMixer(bool manual) {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  M().manual = manual;
}
std::vector<int16_t> Mix(uint32_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * kMixChannels);
  MixAll(out.data(), frames);
  return out;
}
int LiveBufferCount() {
  std::lock_guard<std::recursive_mutex> g(M().lock);
  return static_cast<int>(M().buffers.size());
}
}  // namespace test

}  // namespace host
