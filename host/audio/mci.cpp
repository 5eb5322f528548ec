#include "host/audio/mci.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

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

std::string& SoundFontOverride() {
  static std::string s;
  return s;
}

std::string FindSoundFont() {
  if (!SoundFontOverride().empty()) return SoundFontOverride();
  for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"})
    if (::access(p, R_OK) == 0) return p;
  return {};
}

// FluidSynth is opened at the first sequence rather than linked: it brings
// some twenty libraries (glib, the sound servers' clients, ...) whose loading
// would lengthen every start of a program, MIDI or not.
struct FluidApi {
  decltype(&new_fluid_settings) newSettings;
  decltype(&delete_fluid_settings) deleteSettings;
  decltype(&fluid_settings_setnum) settingsSetNum;
  decltype(&fluid_settings_setint) settingsSetInt;
  decltype(&new_fluid_synth) newSynth;
  decltype(&delete_fluid_synth) deleteSynth;
  decltype(&fluid_synth_sfload) sfload;
  decltype(&new_fluid_defsfloader) newDefSfloader;
  decltype(&fluid_sfloader_set_callbacks) sfloaderSetCallbacks;
  decltype(&fluid_synth_add_sfloader) addSfloader;
  decltype(&fluid_synth_system_reset) systemReset;
  decltype(&fluid_synth_all_notes_off) allNotesOff;
  decltype(&fluid_synth_all_sounds_off) allSoundsOff;
  decltype(&fluid_synth_write_s16) writeS16;
  decltype(&new_fluid_player) newPlayer;
  decltype(&delete_fluid_player) deletePlayer;
  decltype(&fluid_player_add_mem) playerAddMem;
  decltype(&fluid_player_play) playerPlay;
  decltype(&fluid_player_stop) playerStop;
  decltype(&fluid_player_get_status) playerStatus;
  decltype(&fluid_player_get_current_tick) playerCurrentTick;
  decltype(&fluid_player_get_total_ticks) playerTotalTicks;
  decltype(&fluid_player_seek) playerSeek;
};

// The library's entries, or nullptr when it cannot be loaded (every entry or none).
const FluidApi* Fluid() {
  static const FluidApi* api = []() -> const FluidApi* {
    void* lib = dlopen(VELK_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static FluidApi a;
    bool all = true;
    auto bind = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(lib, name));
      all = all && entry != nullptr;
    };
    bind(a.newSettings, "new_fluid_settings");
    bind(a.deleteSettings, "delete_fluid_settings");
    bind(a.settingsSetNum, "fluid_settings_setnum");
    bind(a.settingsSetInt, "fluid_settings_setint");
    bind(a.newSynth, "new_fluid_synth");
    bind(a.deleteSynth, "delete_fluid_synth");
    bind(a.sfload, "fluid_synth_sfload");
    bind(a.newDefSfloader, "new_fluid_defsfloader");
    bind(a.sfloaderSetCallbacks, "fluid_sfloader_set_callbacks");
    bind(a.addSfloader, "fluid_synth_add_sfloader");
    bind(a.systemReset, "fluid_synth_system_reset");
    bind(a.allNotesOff, "fluid_synth_all_notes_off");
    bind(a.allSoundsOff, "fluid_synth_all_sounds_off");
    bind(a.writeS16, "fluid_synth_write_s16");
    bind(a.newPlayer, "new_fluid_player");
    bind(a.deletePlayer, "delete_fluid_player");
    bind(a.playerAddMem, "fluid_player_add_mem");
    bind(a.playerPlay, "fluid_player_play");
    bind(a.playerStop, "fluid_player_stop");
    bind(a.playerStatus, "fluid_player_get_status");
    bind(a.playerCurrentTick, "fluid_player_get_current_tick");
    bind(a.playerTotalTicks, "fluid_player_get_total_ticks");
    bind(a.playerSeek, "fluid_player_seek");
    if (!all) {
      dlclose(lib);
      return nullptr;
    }
    return &a;  // the library stays loaded for the process
  }();
  return api;
}

const FluidApi& F() { return *Fluid(); }

// The synthesizer reads the sound font through our one open of it: its
// loader's file operations work on a FileReader registered under a name
// that no loader can open by itself ("/dev/null/..." names nothing, as
// /dev/null is no folder). So the DLS loader, which would open the font by
// name (and wait on a pipe put in its place), and the default one find
// nothing, and nothing beside or in place of the font changes what loads.
class FontReaders {
 public:
  static std::string Register(const FileReader* reader) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string name = "/dev/null/velk-sound-font-" + std::to_string(++count_);
    readers_[name] = reader;
    return name;
  }
  static void Unregister(const std::string& name) {
    std::lock_guard<std::mutex> g(lock_);
    readers_.erase(name);
  }

  static void* Open(const char* name) {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = name ? readers_.find(name) : readers_.end();
    if (it == readers_.end()) return nullptr;
    return new Cursor{it->second, 0};
  }
  static int Read(void* buffer, fluid_long_long_t count, void* handle) {
    auto& c = *static_cast<Cursor*>(handle);
    if (count < 0 || uint64_t(count) > c.reader->Size() || c.pos > c.reader->Size() - uint64_t(count))
      return FLUID_FAILED;
    if (count > 0 && !c.reader->ReadAt(c.pos, buffer, size_t(count))) return FLUID_FAILED;
    c.pos += uint64_t(count);
    return FLUID_OK;
  }
  static int Seek(void* handle, fluid_long_long_t offset, int origin) {
    auto& c = *static_cast<Cursor*>(handle);
    const int64_t size = int64_t(c.reader->Size());
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(c.pos) : origin == SEEK_END ? size : -1;
    if (base < 0 || offset < -base || offset > size - base) return FLUID_FAILED;
    c.pos = uint64_t(base + offset);
    return FLUID_OK;
  }
  static fluid_long_long_t Tell(void* handle) { return fluid_long_long_t(static_cast<Cursor*>(handle)->pos); }
  static int Close(void* handle) {
    delete static_cast<Cursor*>(handle);
    return FLUID_OK;
  }

 private:
  struct Cursor {
    const FileReader* reader;
    uint64_t pos;
  };
  static inline std::mutex lock_;
  static inline std::map<std::string, const FileReader*> readers_;
  static inline uint64_t count_ = 0;
};

// One open sequence: its synthesizer, and the notice owed at the end.
class Sequence final : public detail::MixSource {
 public:
  // The sequence is read whole here, never waiting on what the path names (a
  // pipe, a device) and only when it is a plain file; the player then plays
  // it from memory, so neither this thread nor the mixer's opens it again.
  static std::unique_ptr<Sequence> Open(const std::string& file) {
    if (!Fluid()) return nullptr;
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

namespace detail {

bool LooksLikeMidi(const std::vector<uint8_t>& file) {
  auto u32 = [&](size_t at) {
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
  };
  if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return false;
  const uint32_t hlen = u32(4);
  if (hlen < 6 || hlen > 32 || file.size() < 8 + hlen + 8) return false;
  const size_t track = 8 + hlen;
  return std::memcmp(&file[track], "MTrk", 4) == 0 && track + 8 + uint64_t(u32(track + 4)) <= file.size();
}

std::unique_ptr<MidiSynth> MidiSynth::Open(std::vector<uint8_t> midi) {
  if (!Fluid()) return nullptr;
  const std::string font = FindSoundFont();
  if (font.empty() || !LooksLikeMidi(midi)) return nullptr;
  // The font is opened once, without waiting and only as a plain file, and
  // the synthesizer reads it through that open (FontReaders).
  auto fontFile = std::make_unique<FileReader>(font);
  if (!fontFile->Ready()) return nullptr;
  std::unique_ptr<MidiSynth> s(new MidiSynth(std::move(midi)));
  if (!s->settings_ || !s->synth_) return nullptr;
  fluid_sfloader_t* loader = F().newDefSfloader(s->settings_);
  if (!loader) return nullptr;
  F().sfloaderSetCallbacks(loader, &FontReaders::Open, &FontReaders::Read, &FontReaders::Seek, &FontReaders::Tell,
                           &FontReaders::Close);
  F().addSfloader(s->synth_, loader);  // the synthesizer owns it, and tries it first
  s->fontFile_ = std::move(fontFile);
  s->fontName_ = FontReaders::Register(s->fontFile_.get());
  if (F().sfload(s->synth_, s->fontName_.c_str(), 1) == FLUID_FAILED) return nullptr;
  if (!s->Restart()) return nullptr;
  return s;
}

MidiSynth::MidiSynth(std::vector<uint8_t> midi) : midi_(std::move(midi)) {
  settings_ = F().newSettings();
  if (!settings_) return;
  F().settingsSetNum(settings_, "synth.sample-rate", kMixRate);
  F().settingsSetInt(settings_, "synth.threadsafe-api", 0);
  synth_ = F().newSynth(settings_);
}

MidiSynth::~MidiSynth() {
  if (player_) F().deletePlayer(player_);
  if (synth_) F().deleteSynth(synth_);
  if (settings_) F().deleteSettings(settings_);
  if (!fontName_.empty()) FontReaders::Unregister(fontName_);
}

bool MidiSynth::Restart() {
  if (player_) {
    F().playerStop(player_);
    F().deletePlayer(player_);
  }
  F().systemReset(synth_);
  player_ = F().newPlayer(synth_);
  return player_ && F().playerAddMem(player_, midi_.data(), midi_.size()) == FLUID_OK;
}

void MidiSynth::Play() { F().playerPlay(player_); }

void MidiSynth::Stop() {
  F().playerStop(player_);
  F().allNotesOff(synth_, -1);
}

void MidiSynth::Silence() { F().allSoundsOff(synth_, -1); }

bool MidiSynth::Seek(int tick) { return F().playerSeek(player_, tick) == FLUID_OK; }

void MidiSynth::Render(int16_t* out, uint32_t frames) {
  F().writeS16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
}

bool MidiSynth::Done() const {
  // The sequence ends at its last event; the player itself would linger a few seconds more.
  const int total = F().playerTotalTicks(player_);
  return F().playerStatus(player_) == FLUID_PLAYER_DONE || (total > 0 && F().playerCurrentTick(player_) >= total);
}

}  // namespace detail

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
    if (!AudioIsOpen() || !Fluid()) return MCIERR_CANNOT_LOAD_DRIVER;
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

namespace test {
void SetSoundFont(const std::string& path) { SoundFontOverride() = path; }
}  // namespace test

}  // namespace host
