#pragma once
// Sound buffers and their mixer: secondary buffers of PCM (8 or 16 bits, mono
// or stereo, any rate) with play, stop, looping, play cursor, volume in
// hundredths of a decibel, pan and frequency, mixed in software into one
// 44100 Hz stereo SDL audio device. Results use the sound result codes of
// host/core/results.h.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The first 16 bytes of a WAV "fmt " chunk.
struct WaveFormat {
  uint16_t formatTag = WAVE_FORMAT_PCM;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
constexpr uint32_t DSBPLAY_LOOPING = 1;
// Creation flag: the buffer stays audible while the program is not in focus.
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBSTATUS_PLAYING = 1;
constexpr uint32_t DSBSTATUS_LOOPING = 4;

// The rate and layout every buffer is mixed into.
constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMixChannels = 2;

struct SoundData;

class SoundBuffer {
 public:
  SoundBuffer(const WaveFormat& format, std::shared_ptr<SoundData> data, bool globalFocus);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Plays from the current position, once or (DSBPLAY_LOOPING) looping.
  int32_t Play(uint32_t flags);
  // Stops where it is; the position stays.
  int32_t Stop();
  int32_t GetStatus(uint32_t* status) const;
  // Play and write cursor in bytes from the buffer's start.
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  // Moves the play cursor (bytes, rounded down to a whole frame).
  int32_t SetCurrentPosition(uint32_t bytes);
  // -10000..0; other values are refused and leave the buffer as it was.
  int32_t SetVolume(int32_t hundredthsDb);
  int32_t GetVolume(int32_t* v) const;
  // -10000 (left) .. 10000 (right); other values are refused.
  int32_t SetPan(int32_t pan);
  int32_t GetPan(int32_t* v) const;
  // 100..100000 Hz, or 0 for the buffer's own rate; other values are refused.
  int32_t SetFrequency(uint32_t hz);
  int32_t GetFrequency(uint32_t* hz) const;
  // Gives the region [offset, offset + bytes) of the buffer, wrapping at its end
  // into a second part. The bytes are a copy that Unlock writes back, so the
  // mixer never reads a half-written region.
  int32_t Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2);
  int32_t Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

  uint32_t Size() const;
  const WaveFormat& Format() const { return format_; }

  // Mixer side; called with the mixer's lock held.
  void MixInto(int32_t* out, uint32_t frames);

 private:
  friend int32_t DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out);
  float SampleAt(uint64_t frame, int channel) const;

  const WaveFormat format_;
  const bool globalFocus_;
  std::shared_ptr<SoundData> data_;
  bool playing_ = false;
  bool looping_ = false;
  double position_ = 0;  // in frames
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  uint32_t frequency_ = 0;
  std::vector<uint8_t> staging_;
  uint32_t lockOffset_ = 0;
  bool locked_ = false;
};

// Opens the sound device (SDL audio); DS_OK, or DSERR_NODRIVER when there is none.
int32_t AudioOpen();
// Closes the device. Buffers still alive stay valid but are no longer heard.
void AudioClose();
// Closes the device when the process is about to end. While a buffer plays or
// a stream is mixed this is AudioClose; otherwise the device's thread is held
// before it fills another buffer and the device is left to the process's end,
// which spares the play-out of silence a close waits for (under SDL's disk
// driver the exit waits for the hold to take). A later AudioOpen or AudioClose
// closes the held device properly first. Nothing else may close SDL's audio
// while a device is held.
void AudioCloseAtExit();
bool AudioIsOpen();

// The format the device is asked to mix in: PCM, 1 or 2 channels, 8 or 16
// bits, 100..100000 Hz; DSERR_BADFORMAT for others, DSERR_UNINITIALIZED
// without an open device. Buffers of any format keep playing either way.
int32_t SetPrimaryFormat(const WaveFormat& format);
// Plays a sound file to its end and returns then (the device is opened for
// it and closed again); DS_OK, or DSERR_NODRIVER / DSERR_BADFORMAT.
int32_t PlayFileAndWait(const std::string& hostPath);

// A static buffer of `bytes` bytes (zero-filled) in `format`: PCM, 1 or 2
// channels, 8 or 16 bits, 100..100000 Hz, a block align of channels x bytes per
// sample. DSERR_UNINITIALIZED without an open device, DSERR_BADFORMAT or
// DSERR_INVALIDPARAM for a format or size it cannot take.
int32_t CreateSoundBuffer(const WaveFormat& format, uint32_t bytes, SoundBuffer** out, uint32_t flags = 0);
// A second buffer over the same bytes with its own cursor, volume, pan and frequency.
int32_t DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out);
// Whether the program has the focus: without it, buffers made without
// DSBCAPS_GLOBALFOCUS play on silently. In focus at start.
void SetAudioFocus(bool focused);
// Stops and destroys the buffer; null is ignored.
void ReleaseSoundBuffer(SoundBuffer* buffer);

namespace test {
// While set, AudioOpen finds no device.
void SetNoSoundDevice(bool none);
// While set, AudioOpen opens no SDL device: the buffers advance only through Mix.
void SetManualMixer(bool manual);
// Mixes `frames` frames of every playing buffer (as the device would) and
// returns them as interleaved stereo 16-bit samples.
std::vector<int16_t> Mix(uint32_t frames);
// Buffers alive now.
int LiveBufferCount();
}  // namespace test

}  // namespace host
