#include "host/audio/mci.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "host/audio/midi_synth.h"
#include "host/audio/mixer.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"

namespace host {

namespace {

// One open sequence: its synthesizer, and the notice owed at the end.
class Sequence final : public detail::MixSource {
 public:
  // The sequence is read whole here, never waiting on what the path names (a
  // pipe, a device) and only when it is a plain file; the player then plays
  // it from memory, so neither this thread nor the mixer's opens it again.
  static std::unique_ptr<Sequence> Open(const std::string& file) {
    if (!detail::SynthesizerAvailable()) return nullptr;
    std::vector<uint8_t> midi;
    if (!ReadFileCapped(file, midi, detail::kMaxMidiBytes)) return nullptr;
    auto synth = detail::MidiSynth::Open(std::move(midi));
    if (!synth) return nullptr;
    std::unique_ptr<Sequence> s(new Sequence(std::move(synth)));
    detail::AddSource(s.get());
    return s;
  }
  ~Sequence() override { detail::RemoveSource(this); }

  // With the mixer's lock held from here on.
  void Play(MciNotify notify) {
    if (notify_ && notify_ != notify) notify_(MCI_NOTIFY_SUPERSEDED);
    notify_ = notify;
    if (done_) {
      synth_->Restart();
      done_ = false;
    }
    synth_->Play();
    playing_ = true;
  }
  void Stop() {
    if (notify_) notify_(MCI_NOTIFY_ABORTED);
    notify_ = nullptr;
    synth_->Stop();
    playing_ = false;
  }
  void Rewind() {
    synth_->Restart();
    done_ = false;
    playing_ = false;
  }
  bool Playing() const { return playing_; }

  void MixInto(int32_t* out, uint32_t frames) override {
    if (!playing_) return;
    buffer_.resize(static_cast<size_t>(frames) * 2);
    synth_->Render(buffer_.data(), frames);
    for (size_t i = 0; i < buffer_.size(); ++i) out[i] += buffer_[i];
    if (synth_->Done()) {
      synth_->Stop();
      playing_ = false;
      done_ = true;
      MciNotify n = notify_;
      notify_ = nullptr;
      if (n) n(MCI_NOTIFY_SUCCESSFUL);
    }
  }

 private:
  explicit Sequence(std::unique_ptr<detail::MidiSynth> synth) : synth_(std::move(synth)) {}

  std::unique_ptr<detail::MidiSynth> synth_;
  std::vector<int16_t> buffer_;
  MciNotify notify_ = nullptr;
  bool playing_ = false;
  bool done_ = false;
};

std::map<std::string, std::unique_ptr<Sequence>>& Aliases() {
  static auto* m = new std::map<std::string, std::unique_ptr<Sequence>>;
  return *m;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> Words(std::string_view c) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < c.size()) {
    while (i < c.size() && c[i] == ' ') ++i;
    if (i >= c.size()) break;
    if (c[i] == '"') {
      const size_t end = c.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? c.size() : end;
      w.emplace_back(c.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else {
      const size_t end = std::min(c.find(' ', i), c.size());
      w.push_back(Lower(c.substr(i, end - i)));
      i = end;
    }
  }
  return w;
}

bool Has(const std::vector<std::string>& w, const char* word) { return std::find(w.begin(), w.end(), word) != w.end(); }

int32_t CdAudio(const std::vector<std::string>& w, std::string* reply) {
  // No drive: every query says no, and the device cannot be opened.
  if (w[0] == "status" && (Has(w, "present") || Has(w, "ready"))) {
    if (reply) *reply = "false";
    return 0;
  }
  return MCIERR_DEVICE_NOT_READY;
}

}  // namespace

int32_t mciSendString(std::string_view command, std::string* reply, MciNotify notify) {
  if (reply) reply->clear();
  const std::vector<std::string> w = Words(command);
  if (w.size() < 2) return MCIERR_UNRECOGNIZED_COMMAND;
  // Only the caller's thread opens and closes sequences; loading the sound font
  // happens outside the mixer's lock so the device never waits for it.
  if (w[0] == "open") {
    if (Lower(w[1]) == "cdaudio") return MCIERR_DEVICE_NOT_READY;
    const auto alias = std::find(w.begin(), w.end(), "alias");
    if (alias == w.end() || alias + 1 == w.end() || !Has(w, "sequencer")) return MCIERR_UNRECOGNIZED_COMMAND;
    if (Aliases().count(*(alias + 1))) return MCIERR_DUPLICATE_ALIAS;
    if (!AudioIsOpen() || !detail::SynthesizerAvailable()) return MCIERR_CANNOT_LOAD_DRIVER;
    auto s = Sequence::Open(w[1]);
    if (!s) return MCIERR_FILE_NOT_FOUND;
    Aliases()[*(alias + 1)] = std::move(s);
    return 0;
  }
  if (w[1] == "cdaudio") return CdAudio(w, reply);
  auto it = Aliases().find(w[1]);
  if (it == Aliases().end()) return MCIERR_INVALID_DEVICE_NAME;
  Sequence& s = *it->second;
  if (w[0] == "close") {
    {
      auto lock = detail::LockMixer();
      s.Stop();
    }
    Aliases().erase(it);
    return 0;
  }
  auto lock = detail::LockMixer();
  if (w[0] == "play") {
    s.Play(Has(w, "notify") ? notify : nullptr);
  } else if (w[0] == "stop") {
    s.Stop();
  } else if (w[0] == "seek") {
    s.Rewind();
  } else if (w[0] == "status" && Has(w, "mode")) {
    if (reply) *reply = s.Playing() ? "playing" : "stopped";
  } else {
    return MCIERR_UNRECOGNIZED_COMMAND;
  }
  return 0;
}


}  // namespace host
