#include "host/audio/midi_synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "host/audio/mci.h"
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

struct Work {
  std::atomic<uint64_t> blocks{0}, events{0}, mostEventsInABlock{0}, fontLoads{0};
};
Work& W() {
  static Work w;
  return w;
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
  decltype(&fluid_synth_get_sfont) getSfont;
  decltype(&fluid_synth_add_sfont) addSfont;
  decltype(&fluid_synth_remove_sfont) removeSfont;
  decltype(&new_fluid_defsfloader) newDefSfloader;
  decltype(&fluid_sfloader_set_callbacks) sfloaderSetCallbacks;
  decltype(&fluid_synth_add_sfloader) addSfloader;
  decltype(&fluid_synth_system_reset) systemReset;
  decltype(&fluid_synth_all_notes_off) allNotesOff;
  decltype(&fluid_synth_all_sounds_off) allSoundsOff;
  decltype(&fluid_synth_write_s16) writeS16;
  decltype(&fluid_synth_handle_midi_event) handleMidiEvent;
  decltype(&new_fluid_midi_event) newMidiEvent;
  decltype(&delete_fluid_midi_event) deleteMidiEvent;
  decltype(&fluid_midi_event_set_type) eventSetType;
  decltype(&fluid_midi_event_set_channel) eventSetChannel;
  decltype(&fluid_midi_event_set_key) eventSetParam1;
  decltype(&fluid_midi_event_set_velocity) eventSetParam2;
  decltype(&fluid_midi_event_set_sysex) eventSetSysex;
  decltype(&fluid_set_log_function) setLogFunction;
  decltype(&fluid_synth_get_active_voice_count) activeVoices;
  decltype(&fluid_synth_cc) cc;
};

// The synthesizer's own messages: errors and warnings go to standard error
// once for each kind (the text with its numbers left out), the rest nowhere.
// A file can make it warn for every event (a missing instrument, a voice
// stolen), which would otherwise write without end.
void LogOnce(int level, const char* message, void*) {
  if (level > FLUID_WARN || !message) return;
  std::string kind;
  for (const char* p = message; *p && kind.size() < 200; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) kind += *p;
  static std::mutex lock;
  static std::set<std::string> seen;
  std::lock_guard<std::mutex> g(lock);
  if (seen.size() >= 64 || !seen.insert(kind).second) return;
  std::fprintf(stderr, "synthesizer: %s\n", message);
}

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
    bind(a.getSfont, "fluid_synth_get_sfont");
    bind(a.addSfont, "fluid_synth_add_sfont");
    bind(a.removeSfont, "fluid_synth_remove_sfont");
    bind(a.newDefSfloader, "new_fluid_defsfloader");
    bind(a.sfloaderSetCallbacks, "fluid_sfloader_set_callbacks");
    bind(a.addSfloader, "fluid_synth_add_sfloader");
    bind(a.systemReset, "fluid_synth_system_reset");
    bind(a.allNotesOff, "fluid_synth_all_notes_off");
    bind(a.allSoundsOff, "fluid_synth_all_sounds_off");
    bind(a.writeS16, "fluid_synth_write_s16");
    bind(a.handleMidiEvent, "fluid_synth_handle_midi_event");
    bind(a.newMidiEvent, "new_fluid_midi_event");
    bind(a.deleteMidiEvent, "delete_fluid_midi_event");
    bind(a.eventSetType, "fluid_midi_event_set_type");
    bind(a.eventSetChannel, "fluid_midi_event_set_channel");
    bind(a.eventSetParam1, "fluid_midi_event_set_key");
    bind(a.eventSetParam2, "fluid_midi_event_set_velocity");
    bind(a.eventSetSysex, "fluid_midi_event_set_sysex");
    bind(a.setLogFunction, "fluid_set_log_function");
    bind(a.activeVoices, "fluid_synth_get_active_voice_count");
    bind(a.cc, "fluid_synth_cc");
    if (!all) {
      dlclose(lib);
      return nullptr;
    }
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) a.setLogFunction(level, &LogOnce, nullptr);
    return &a;  // the library stays loaded for the process
  }();
  return api;
}

const FluidApi& F() { return *Fluid(); }

fluid_settings_t* NewSettings() {
  fluid_settings_t* s = F().newSettings();
  if (!s) return nullptr;
  F().settingsSetNum(s, "synth.sample-rate", kMixRate);
  F().settingsSetInt(s, "synth.threadsafe-api", 0);
  return s;
}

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

// The sound font, loaded once for the process and handed to every
// synthesizer: a synthesizer of its own holds it, and the others take it
// in and give it back before they end (their own end would delete it).
class SoundFont {
 public:
  // The font now found, loaded at its first use; null when it cannot be.
  static std::shared_ptr<SoundFont> Get() {
    const std::string path = FindSoundFont();
    if (path.empty()) return nullptr;
    static std::mutex lock;
    static std::shared_ptr<SoundFont> loaded;
    std::lock_guard<std::mutex> g(lock);
    if (loaded && loaded->path_ == path) return loaded;
    // The font is opened once, without waiting and only as a plain file, and
    // the synthesizer reads it through that open (FontReaders).
    std::shared_ptr<SoundFont> f(new SoundFont(path));
    if (!f->sfont_) return nullptr;
    loaded = f;  // one that was loaded before lives on with the synthesizers using it
    return f;
  }
  ~SoundFont() {
    if (holder_) F().deleteSynth(holder_);
    if (settings_) F().deleteSettings(settings_);
    if (!name_.empty()) FontReaders::Unregister(name_);
  }
  fluid_sfont_t* Sfont() const { return sfont_; }

 private:
  explicit SoundFont(std::string path) : path_(std::move(path)) {
    file_ = std::make_unique<FileReader>(path_);
    if (!file_->Ready()) return;
    settings_ = NewSettings();
    if (!settings_) return;
    F().settingsSetInt(settings_, "synth.polyphony", 1);  // it never plays
    holder_ = F().newSynth(settings_);
    if (!holder_) return;
    fluid_sfloader_t* loader = F().newDefSfloader(settings_);
    if (!loader) return;
    F().sfloaderSetCallbacks(loader, &FontReaders::Open, &FontReaders::Read, &FontReaders::Seek, &FontReaders::Tell,
                             &FontReaders::Close);
    F().addSfloader(holder_, loader);  // the synthesizer owns it, and tries it first
    name_ = FontReaders::Register(file_.get());
    ++W().fontLoads;
    if (F().sfload(holder_, name_.c_str(), 1) == FLUID_FAILED) return;
    sfont_ = F().getSfont(holder_, 0);
  }

  const std::string path_;
  std::unique_ptr<FileReader> file_;
  std::string name_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* holder_ = nullptr;
  fluid_sfont_t* sfont_ = nullptr;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// ---- the file's tracks, read as the synthesizer's own file player reads
// them: the same files refused (then nothing plays), the same events at the
// same ticks.

enum EventKind : uint8_t { kChannel, kSysex, kTempo, kText, kEnd };

struct Event {
  EventKind kind = kChannel;
  uint8_t type = 0;  // a channel message's status without its channel
  uint8_t channel = 0;
  int param1 = 0, param2 = 0;
  size_t data = 0;  // a system exclusive message: where its bytes lie, and how many
  int size = 0;
  int64_t tick = 0;
};

// One track being read: from its first event on, until its end.
struct TrackReader {
  size_t begin = 0;       // its first event
  int32_t length = 0;     // as its header says
  int startStatus = -1;   // running status when it begins (kept from the track before)
  size_t pos = 0;
  int running = -1;
  bool ended = false;
  int64_t tick = 0;  // of the last event read

  void Reset() {
    pos = begin;
    running = startStatus;
    ended = false;
    tick = 0;
  }

  // The next event that plays a part (the others only move the time on);
  // false at the track's end, and on a fault (`*fault`). `*walked` counts the events read.
  bool Next(const std::vector<uint8_t>& f, Event* e, bool* fault, int* walked) {
    *fault = false;
    int64_t t = tick;
    auto found = [&] {
      e->tick = tick = t;
      return true;
    };
    while (!ended && int64_t(pos - begin) < int64_t(length)) {
      ++*walked;
      auto getc = [&](int* c) {
        if (pos >= f.size()) return false;
        *c = f[pos++];
        return true;
      };
      auto varLen = [&](int64_t* v) {
        *v = 0;
        for (int i = 0; i < 4; ++i) {
          int c;
          if (!getc(&c)) return false;
          if (c & 0x80) {
            *v = (*v | (c & 0x7F)) << 7;
          } else {
            *v += c;
            return true;
          }
        }
        return false;
      };
      int64_t delta;
      int status;
      if (!varLen(&delta) || !getc(&status)) return *fault = true, false;
      t += delta;
      if (!(status & 0x80)) {
        if (!(running & 0x80) || running < 0) return *fault = true, false;
        --pos;  // a data byte: read again below
        status = running;
      }
      running = status;
      if (status == 0xF0) {
        int64_t size;
        if (!varLen(&size) || size > int64_t(f.size() - pos)) return *fault = true, false;
        if (size == 0) continue;
        *e = Event{};
        e->kind = kSysex;
        e->data = pos;
        e->size = int(size) - (f[pos + size_t(size) - 1] == 0xF7 ? 1 : 0);
        pos += size_t(size);
        return found();
      }
      if (status == 0xFF) {
        int type;
        int64_t size;
        if (!getc(&type) || !varLen(&size) || size > int64_t(f.size() - pos)) return *fault = true, false;
        const size_t data = pos;
        pos += size_t(size);
        *e = Event{};
        switch (type) {
          case 0x01:
          case 0x05:
            e->kind = kText;
            return found();
          case 0x2F:
            if (size != 0) return *fault = true, false;
            ended = true;
            e->kind = kEnd;
            return found();
          case 0x51:
            if (size != 3) return *fault = true, false;
            e->kind = kTempo;
            e->param1 = int(f[data]) << 16 | int(f[data + 1]) << 8 | f[data + 2];
            return found();
          case 0x54:
            if (size != 5) return *fault = true, false;
            continue;
          case 0x58:
            if (size != 4) return *fault = true, false;
            continue;
          case 0x59:
            if (size != 2) return *fault = true, false;
            continue;
          default:
            continue;
        }
      }
      *e = Event{};
      e->type = uint8_t(status & 0xF0);
      e->channel = uint8_t(status & 0x0F);
      if (!getc(&e->param1)) return *fault = true, false;
      switch (e->type) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
          if (!getc(&e->param2)) return *fault = true, false;
          break;
        case 0xC0:
        case 0xD0:
          break;
        case 0xE0:
          if (!getc(&e->param2)) return *fault = true, false;
          e->param1 = (e->param2 & 0x7F) << 7 | (e->param1 & 0x7F);
          e->param2 = 0;
          break;
        default:
          return *fault = true, false;  // no other status belongs in a track
      }
      return found();
    }
    ended = true;
    return false;
  }
};

constexpr size_t kMaxTracks = 128;  // the file player takes no more

// The tracks of `f`, with the last event's tick; false for a file the
// synthesizer's player refuses.
bool ReadTracks(const std::vector<uint8_t>& f, std::vector<TrackReader>* tracks, int* division, int64_t* last) {
  tracks->clear();
  *last = 0;
  if (f.size() < 14 || std::memcmp(f.data(), "MThd", 4) != 0 || f[7] != 6 || int8_t(f[9]) > 2) return false;
  if (int8_t(f[12]) < 0) return false;  // time code divisions are not played
  *division = int(f[12]) << 8 | f[13];
  const int32_t count = int32_t(uint32_t(int32_t(int8_t(f[11]))) + (uint32_t(int32_t(int8_t(f[10]))) << 16));
  size_t pos = 14;
  int running = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (tracks->size() == kMaxTracks || pos > f.size() || f.size() - pos < 8 || std::memcmp(&f[pos], "MTrk", 4) != 0)
      return false;
    TrackReader t;
    t.begin = pos + 8;
    t.length = int32_t(Be32(&f[pos + 4]));
    t.startStatus = running;
    t.Reset();
    Event e;
    bool fault = false;
    int walked = 0;
    while (t.Next(f, &e, &fault, &walked)) *last = std::max(*last, e.tick);
    if (fault) return false;
    running = t.running;
    const int64_t read = int64_t(t.pos - t.begin);
    pos = read < t.length ? t.begin + size_t(t.length) : t.pos;
    t.Reset();
    tracks->push_back(t);
  }
  return true;
}

// How much handing an event on costs the synthesizer, in rough microseconds
// at full polyphony: a note-on starts voices (and may have to steal one).
int Cost(const Event& e) {
  if (e.kind == kSysex) return 8;
  if (e.kind != kChannel) return 0;
  return e.type == 0x90 && e.param2 > 0 ? 8 : 2;
}

// What a block may hand on: a burst as large as any real file's first tick
// (every channel set up, a chord on each) goes at once; beyond it about a
// quarter of the block's time (256 per 64 frames) so the render keeps pace.
constexpr int kBurstCost = 8192;
constexpr int kCostPerBlock = 256;
// Events read in one block, played or not (meta events, notes passed over by a seek).
constexpr int kReadPerBlock = 32768;

constexpr int kBlock = 64;  // the synthesizer's own block

}  // namespace

namespace detail {

bool SynthesizerAvailable() { return Fluid() != nullptr; }

bool LooksLikeMidi(const std::vector<uint8_t>& file) {
  if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return false;
  const uint32_t hlen = Be32(&file[4]);
  if (hlen < 6 || hlen > 32 || file.size() < 8 + hlen + 8) return false;
  const size_t track = 8 + hlen;
  return std::memcmp(&file[track], "MTrk", 4) == 0 && track + 8 + uint64_t(Be32(&file[track + 4])) <= file.size();
}

// The sequencer keeps the file player's clock: every block of 64 frames it
// takes the time since play in whole milliseconds, the tick that stands for
// (rounded, from the last tempo change on), and hands on every event due by
// then, track by track; they sound from the next block on.
struct MidiSynth::State {
  enum Status { kReady, kPlaying, kDone };

  std::vector<uint8_t> midi;
  std::vector<TrackReader> tracks;
  bool playable = false;  // the player takes the file
  int division = 0;
  int64_t lastTick = 0;
  std::shared_ptr<SoundFont> font;

  // The synthesizer, made at the first rendered block: a row that never
  // plays costs no voices.
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_midi_event_t* event = nullptr;
  bool failed = false;

  Status status = kReady;
  bool loaded = false;   // the tracks stand ready (at the first block after a restart)
  bool finished = false;  // the clock stopped at the end
  int64_t seekTicks = -1;
  float deltaTime = 4.0f;  // milliseconds per tick
  uint32_t startMsec = 0, curMsec = 0;
  int64_t startTicks = 0, curTicks = 0;
  uint64_t framesSincePlay = 0;
  int64_t endMsec = -1;
  bool pedalsUp = false;
  int budget = kBurstCost;

  int16_t block[kBlock * 2] = {};
  int blockAt = kBlock;  // frames of `block` already given out

  ~State() {
    if (synth || event) {
      // Voices of ours hold the shared font's samples; another thread may be rendering with it.
      auto lock = LockMixer();
      if (synth && font) F().removeSfont(synth, font->Sfont());
      if (synth) F().deleteSynth(synth);
      if (event) F().deleteMidiEvent(event);
    }
    if (settings) F().deleteSettings(settings);
  }

  bool MakeSynth() {
    if (synth || failed) return synth != nullptr;
    failed = true;
    settings = NewSettings();
    if (!settings) return false;
    synth = F().newSynth(settings);
    event = F().newMidiEvent();
    if (!synth || !event || F().addSfont(synth, font->Sfont()) == FLUID_FAILED) return false;
    F().systemReset(synth);
    failed = false;
    return true;
  }

  void Restart() {
    if (synth) F().systemReset(synth);
    status = kReady;
    loaded = false;
    finished = false;
    seekTicks = -1;
    deltaTime = 4.0f;
    startMsec = curMsec = 0;
    startTicks = curTicks = 0;
    for (TrackReader& t : tracks) t.Reset();
  }

  void Dispatch(const Event& e) {
    if (e.kind == kSysex) {
      F().eventSetSysex(event, &midi[e.data], e.size, 0);
    } else {
      F().eventSetType(event, e.type);
      F().eventSetChannel(event, e.channel);
      F().eventSetParam1(event, e.param1);
      F().eventSetParam2(event, e.param2);
    }
    F().handleMidiEvent(synth, event);
  }

  void UpdateTempo(int usPerQuarter) {
    if (division == 0) return;  // the default stands
    deltaTime = float(usPerQuarter) / float(division) / 1000.0f;
    startMsec = curMsec;
    startTicks = curTicks;
  }

  // Hands on `track`'s events due by `ticks` (a seek's: only those that set
  // the channels up, and what starts there); false when the block's share
  // ran out first.
  bool SendEvents(TrackReader& t, int64_t ticks, bool seeking, int* read, uint64_t* handed) {
    if (seeking && t.tick > ticks) t.Reset();
    for (;;) {
      if (*read >= kReadPerBlock) return false;
      const size_t pos = t.pos;
      const int running = t.running;
      const bool ended = t.ended;
      const int64_t tick = t.tick;
      Event e;
      bool fault;
      if (!t.Next(midi, &e, &fault, read)) return true;
      // An event not yet due, or beyond the block's share, is read again next time.
      auto putBack = [&] {
        t.pos = pos;
        t.running = running;
        t.ended = ended;
        t.tick = tick;
      };
      if (e.tick > ticks) {
        putBack();
        return true;
      }
      const bool skipped = seeking && e.tick != ticks && e.kind == kChannel && (e.type == 0x90 || e.type == 0x80);
      const int cost = skipped ? 0 : seeking && e.kind == kChannel ? 0 : Cost(e);
      if (cost > budget) {
        putBack();
        return false;
      }
      if ((e.kind == kChannel || e.kind == kSysex) && !skipped) {
        Dispatch(e);
        budget -= cost;
        if (seeking) *read += cost;
        ++*handed;
      }
      if (e.kind == kTempo) UpdateTempo(e.param1);
    }
  }

  // The clock's tick at a block: `msec` since play.
  void Clock(uint32_t msec) {
    budget = std::min(budget + kCostPerBlock, kBurstCost);
    if (status != kPlaying || finished) return;
    if (!loaded) {
      if (!playable) {
        status = kDone;
        finished = true;
        return;
      }
      for (TrackReader& t : tracks) t.Reset();
      deltaTime = division ? 500000.0f / float(division) / 1000.0f : 4.0f;
      startMsec = msec;
      startTicks = curTicks = 0;
      loaded = true;
    }
    curMsec = msec;
    const double since = double(uint32_t(curMsec - startMsec)) / double(deltaTime) + 0.5;
    curTicks = startTicks + (since < 9.0e18 && since >= 0 ? int64_t(since) : 0);
    const bool seeking = seekTicks >= 0;
    if (seeking) F().allSoundsOff(synth, -1);
    bool playing = false, whole = true;
    int read = 0;
    uint64_t handed = 0;
    for (TrackReader& t : tracks) {
      if (whole && !t.ended) whole = SendEvents(t, seeking ? seekTicks : curTicks, seeking, &read, &handed);
      playing = playing || !t.ended;
    }
    W().events += handed;
    for (uint64_t most = W().mostEventsInABlock; handed > most && !W().mostEventsInABlock.compare_exchange_weak(most, handed);) {
    }
    if (seeking && whole) {
      startTicks = curTicks = seekTicks;
      startMsec = msec;
      seekTicks = -1;
    }
    if (!playing) {
      // Past the last event the player lets what sounds ring out (pedals
      // up), and then two seconds of reverberation, before it resets.
      if (F().activeVoices(synth) > 0) {
        if (!pedalsUp) {
          for (int ch = 0; ch < 16; ++ch) F().cc(synth, ch, 64, 0), F().cc(synth, ch, 66, 0);
          pedalsUp = true;
        }
        playing = true;
      }
      if (!playing && endMsec < 0) endMsec = int64_t(msec) + 2000;
      if (endMsec >= 0 && int64_t(msec) < endMsec) playing = true;
    }
    if (!playing) {
      F().systemReset(synth);
      status = kDone;
      finished = true;
    }
  }

  void RenderBlock() {
    ++W().blocks;
    if (!MakeSynth()) {
      std::fill(std::begin(block), std::end(block), int16_t(0));
      return;
    }
    F().writeS16(synth, kBlock, block, 0, 2, block, 1, 2);
    const uint32_t msec = uint32_t(int64_t(1000.0 * double(framesSincePlay) / double(kMixRate)));
    framesSincePlay += kBlock;
    Clock(msec);
  }
};

std::unique_ptr<MidiSynth> MidiSynth::Open(std::vector<uint8_t> midi) {
  if (!Fluid() || !LooksLikeMidi(midi)) return nullptr;
  auto s = std::make_unique<State>();
  s->font = SoundFont::Get();
  if (!s->font) return nullptr;
  s->midi = std::move(midi);
  s->playable = ReadTracks(s->midi, &s->tracks, &s->division, &s->lastTick);
  return std::unique_ptr<MidiSynth>(new MidiSynth(std::move(s)));
}

MidiSynth::MidiSynth(std::unique_ptr<State> s) : s_(std::move(s)) {}
MidiSynth::~MidiSynth() = default;

void MidiSynth::Restart() { s_->Restart(); }

void MidiSynth::Play() {
  if (s_->status == State::kPlaying) return;
  s_->framesSincePlay = 0;
  s_->finished = false;
  s_->endMsec = -1;
  s_->pedalsUp = false;
  s_->status = State::kPlaying;
}

void MidiSynth::Stop() {
  State& s = *s_;
  s.status = State::kDone;
  s.seekTicks = s.curTicks;
  if (s.synth) F().allNotesOff(s.synth, -1);
}

void MidiSynth::Silence() {
  if (s_->synth) F().allSoundsOff(s_->synth, -1);
}

bool MidiSynth::Seek(int tick) {
  if (tick < 0) return false;
  s_->seekTicks = tick;
  return true;
}

void MidiSynth::Render(int16_t* out, uint32_t frames) {
  State& s = *s_;
  while (frames > 0) {
    if (s.blockAt == kBlock) {
      s.RenderBlock();
      s.blockAt = 0;
    }
    const uint32_t n = std::min<uint32_t>(frames, uint32_t(kBlock - s.blockAt));
    std::memcpy(out, &s.block[s.blockAt * 2], n * 2 * sizeof(int16_t));
    out += n * 2;
    frames -= n;
    s.blockAt += int(n);
  }
}

bool MidiSynth::Done() const {
  // The sequence ends at its last event; the player itself would linger a few seconds more.
  const State& s = *s_;
  return s.status == State::kDone || (s.loaded && s.lastTick > 0 && s.curTicks >= s.lastTick);
}

}  // namespace detail

namespace test {
void SetSoundFont(const std::string& path) { SoundFontOverride() = path; }

SynthWork SynthWorkSoFar() {
  SynthWork w;
  w.blocks = W().blocks;
  w.events = W().events;
  w.mostEventsInABlock = W().mostEventsInABlock;
  w.fontLoads = W().fontLoads;
  return w;
}
}  // namespace test

}  // namespace host
