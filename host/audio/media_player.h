#pragma once
// A media player for music files (WAV, FLAC, Ogg, MP3 and the other formats
// of libsndfile; MIDI through the MCI sequencer's synthesizer; WMA), streamed
// from the file into the sound device's mixer.
// Positions are media time in 100 ns units.
#include <cstdint>
#include <memory>
#include <string>

#include "host/audio/mixer.h"

namespace host {

class MediaPlayer final : public detail::MixSource {
 public:
  // Null when the file cannot be opened or decoded.
  static std::unique_ptr<MediaPlayer> Open(const std::string& hostPath);
  ~MediaPlayer() override;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  void Run();
  void Pause();
  void Stop();  // as Pause; the position stays
  bool Running() const;
  // 0 while the length is unknown (a stream whose decoder cannot tell it,
  // until it has played to its end once).
  int64_t Duration() const;
  int64_t Position() const;
  void SetPosition(int64_t mediaTime);
  void SetVolume(int32_t hundredthsDb);  // -10000..0, others ignored
  void SetBalance(int32_t balance);      // -10000..10000, others ignored
  void SetRate(double rate);             // > 0
  // True once for each time the file reached its end while running.
  bool TakeEndEvent();
  // Called on the mixer's thread when the end is reached.
  void SetEndNotice(void (*notice)()) { notice_ = notice; }

  // Mixer side, with the mixer's lock held.
  void MixInto(int32_t* out, uint32_t frames) override;

 private:
  struct Decoder;
  explicit MediaPlayer(std::unique_ptr<Decoder> d);
  static bool OpenPastLeadingBytes(Decoder& d);
  bool NextFrame();
  void Prime();  // decodes the first two frames from the place set

  std::unique_ptr<Decoder> d_;
  bool running_ = false;
  bool atEnd_ = false;
  bool endEvent_ = false;
  bool exhausted_ = false;  // next_ is past the last frame
  bool primed_ = false;     // cur_ and next_ hold the frames from the place set
  int32_t volume_ = 0;
  int32_t balance_ = 0;
  double rate_ = 1.0;
  double frac_ = 0;
  int64_t frame_ = 0;  // index of the frame now sounding
  int64_t length_ = -1;  // frames; -1 while unknown
  float cur_[2] = {0, 0};
  float next_[2] = {0, 0};
  void (*notice_)() = nullptr;
};

namespace test {
// Streamed sources (media players, MIDI sequences) alive now.
int LiveMediaPlayerCount();
}  // namespace test

}  // namespace host
