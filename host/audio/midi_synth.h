#pragma once
// The General MIDI synthesizer behind the MCI sequencer and MIDI music: one
// standard MIDI file held in memory, played with the sound font the host
// finds, rendered at the mix rate on demand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// FluidSynth's own types, named here only as handles.
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace host {
class FileReader;
}

namespace host::detail {

// Far above any standard MIDI file a game holds; the synthesizer would read a
// larger one whole all the same.
constexpr size_t kMaxMidiBytes = size_t(64) << 20;

// A standard MIDI file: a header chunk and a first track chunk that fits in the file.
bool LooksLikeMidi(const std::vector<uint8_t>& file);

class MidiSynth {
 public:
  // Null when the synthesizer or its sound font cannot be loaded, or when
  // `midi` is not a standard MIDI file. The player stands at the start, stopped.
  static std::unique_ptr<MidiSynth> Open(std::vector<uint8_t> midi);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  // A new player at the start, stopped, every channel reset; false when the
  // player cannot take the file.
  bool Restart();
  void Play();
  // Stops the player and releases every note.
  void Stop();
  // Ends every sounding voice at once, without its release.
  void Silence();
  // Moves a playing player to `tick` (taken at its next rendered block).
  bool Seek(int tick);
  // Renders `frames` stereo frames, interleaved.
  void Render(int16_t* out, uint32_t frames);
  // The player has passed the file's last event.
  bool Done() const;

 private:
  explicit MidiSynth(std::vector<uint8_t> midi);
  std::vector<uint8_t> midi_;
  std::unique_ptr<FileReader> fontFile_;  // read by the synthesizer's loader
  std::string fontName_;                  // its name there
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

}  // namespace host::detail
