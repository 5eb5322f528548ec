#pragma once
// The General MIDI synthesizer behind the MCI sequencer and MIDI music: one
// standard MIDI file held in memory, played by our own sequencer into a
// FluidSynth synthesizer with the sound font every synthesizer shares,
// rendered at the mix rate on demand.
//
// Only Render does work that grows with the file (events handed to the
// synthesizer, voices rendered), and it is bounded per block of 64 frames:
// a burst of events beyond what a block may take is carried to the blocks
// after it. Every other call is a short step, so the game's thread may make
// it under the mixer's lock whatever the file holds.
#include <cstdint>
#include <memory>
#include <vector>

namespace host::detail {

// Far above any standard MIDI file a game holds.
constexpr size_t kMaxMidiBytes = size_t(64) << 20;

// A standard MIDI file: a header chunk and a first track chunk that fits in the file.
bool LooksLikeMidi(const std::vector<uint8_t>& file);

// FluidSynth can be loaded.
bool SynthesizerAvailable();

class MidiSynth {
 public:
  // Null when the synthesizer or its sound font cannot be loaded, or when
  // `midi` is not a standard MIDI file. The player stands at the start, stopped.
  static std::unique_ptr<MidiSynth> Open(std::vector<uint8_t> midi);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  // Back to the start, stopped, every channel reset.
  void Restart();
  void Play();
  // Stops the player and releases every note; Play goes on from here.
  void Stop();
  // Ends every sounding voice at once, without its release.
  void Silence();
  // Moves the player to `tick` (taken at its next rendered block); false for a negative tick.
  bool Seek(int tick);
  // Renders `frames` stereo frames, interleaved.
  void Render(int16_t* out, uint32_t frames);
  // The player has passed the file's last event.
  bool Done() const;

 private:
  struct State;
  explicit MidiSynth(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace host::detail

namespace host::test {
// What the synthesizers did so far, for tests of their bounds.
struct SynthWork {
  uint64_t blocks = 0;               // blocks of 64 frames rendered
  uint64_t events = 0;               // events handed to the synthesizers
  uint64_t mostEventsInABlock = 0;   // the most handed on before one block
  uint64_t fontLoads = 0;            // sound fonts read
};
SynthWork SynthWorkSoFar();
}  // namespace host::test
