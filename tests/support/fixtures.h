// Test fixtures: build a game folder in a temporary directory.
//
//   velktest::GameFolder game;                       // fresh temp folder, removed at the end
//   game.Settings("Test Game", 640, 480);            // scene 0 rows: title, size, window mode
//   velktest::EventFileBuilder ev(2, 3, 5);          // draw area, data area, character area
//   ev.Set(2, velktest::ScriptEvent({{8, {}}}));     // event 2: a script that ends at once
//   ev.Set(5, velktest::CharacterEvent({.x = 10, .y = 20, .action = 3, .scriptEvent = 2}));
//   game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\a.bmp", 32, 32));
//   game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
//   game.WriteSceneFile();                           // "scene.scn" from the rows so far
//
// Stored names use the system's own form (".\pic\a.bmp"); the Write*
// functions take a relative name with '\' or '/', create folders as needed,
// and return the stored form for the scene file. Everything is built on the
// product's own record layouts in formats/.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/event_record.h"
#include "formats/map_file.h"
#include "formats/stage_info.h"

namespace velktest {

using Bytes = std::vector<uint8_t>;

// ---- files and folders

// A fresh folder under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // no trailing '/'
  // path() + "/" + relative, with '\' turned into '/' and a leading ".\" dropped.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Makes `dir` the current folder until destruction.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string old_;
};

// Write creates parent folders; failures fail the test (gtest ADD_FAILURE).
void WriteFile(const std::string& path, std::span<const uint8_t> bytes);
void WriteFile(const std::string& path, std::string_view text);
Bytes ReadFile(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);

// ---- events

struct CharSpec {
  int32_t x = 0, y = 0, z = 0;
  int32_t status = formats::velkIS_ACTIVE;
  int32_t kind = formats::kKindCharacter;
  int32_t picture = 0;        // dBMPID
  int32_t drawMethod = 0;     // dDrawFn
  int32_t action = 0;         // EventAction
  int32_t scriptEvent = 0;
  int32_t pathEvent = 0;
  int32_t animEvent = 0;
  int32_t layer = 0;
  int32_t width = 32, height = 32;  // cell and source rectangle size
  std::string text{};               // up to 12 bytes
};

// A character or drawing event: position (initial, base and current),
// picture rectangle and cells of width x height, zoom 100 and blend 100.
formats::EventRecord CharacterEvent(const CharSpec& desc);
// Script data (kind 10, status 200): lines 0.. from `lines`.
formats::EventRecord ScriptEvent(const std::vector<formats::ScriptLine>& lines);
// Path data (kind 3, status 200).
formats::EventRecord PathEvent(float initialSpeed, const std::vector<formats::PathPoint>& points,
                               bool loop = false);
// Animation data (kind 9, status 200): last frame of each pattern.
formats::EventRecord AnimEvent(const std::vector<int32_t>& lastFrames);
// Array data (kind 4): status 201 when carried into the next scene.
formats::EventRecord ArrayEvent(const std::vector<float>& values, bool carry = false);
// Include (kind 5, status 200): events first..first+count-1 of a packed file.
formats::EventRecord IncludeEvent(int32_t firstSourceId, int32_t count, std::string_view storedPath);
// Particle event (kind 15, active) with the given slots set.
formats::EventRecord ParticleEvent(const std::map<int, int32_t>& slots);

// An event file of drawArea + dataArea + charArea events, all dead and
// empty until set; trailer 0, 0, 640, 480, colour key black.
class EventFileBuilder {
 public:
  EventFileBuilder(int32_t drawArea, int32_t dataArea, int32_t charArea);
  EventFileBuilder& Set(int32_t id, const formats::EventRecord& record);
  formats::EventRecord& At(int32_t id);  // id 0..N-1
  formats::EventFileTrailer& Trailer() { return file_.trailer; }
  const formats::EventFile& File() const { return file_; }
  Bytes Evt() const;  // the ".evt" form
  Bytes Evd() const;  // the packed ".evd" form

 private:
  formats::EventFile file_;
};

// ---- pictures and sounds

// Pixel colour as 0xRRGGBB (BMP) or 0xAARRGGBB (PNG).
using PixelFn = std::function<uint32_t(int x, int y)>;
// 24-bit bottom-up BMP, rows padded to 4 bytes. Default: a checker of red and blue.
Bytes MakeBmp(int width, int height, const PixelFn& pixel = nullptr);
// RGBA PNG through libpng. Default: opaque green with a transparent top-left pixel.
Bytes MakePng(int width, int height, const PixelFn& pixel = nullptr);
// 16-bit PCM WAV. Default: a square wave.
Bytes MakeWav(int sampleRate, int channels, const std::vector<int16_t>& samples = {});
// A one-track standard MIDI file: `notes` piano notes one after another, each
// `ticksPerNote` ticks long at `division` ticks per quarter note, ending with
// the last note, or `restTicks` after it; the first `silentNotes` of them are
// rests. The tempo is `usPerQuarter`, from the middle note on
// `laterUsPerQuarter` when that is not 0.
Bytes MakeMidi(int notes, int ticksPerNote, uint32_t usPerQuarter = 500000, uint32_t laterUsPerQuarter = 0,
               int division = 96, int silentNotes = 0, int restTicks = 0);
// A one-track standard MIDI file of `track`'s bytes (its events, up to and
// with its end), at `division` ticks per quarter note.
Bytes MidiOfOneTrack(const Bytes& track, int division = 96);
// Map file with every cell `fill`, hit table with chip 1 a rectangle.
formats::MapFile MakeMap(int32_t width, int32_t height, uint8_t fill = 0, int32_t chipSize = 16,
                         int32_t pictureId = 0);

// ---- the game folder

class GameFolder {
 public:
  GameFolder() = default;
  const std::string& path() const { return dir_.path(); }
  std::string Path(std::string_view relative) const { return dir_ / relative; }

  // Appends a row to the scene file in memory.
  GameFolder& Row(int32_t scene, int32_t code, std::string_view valueSjis);
  // Scene 0: title, width, height, start mode 2 (window), angle steps 256.
  GameFolder& Settings(std::string_view titleSjis, int width = 640, int height = 480);
  std::vector<formats::StageInfo>& Rows() { return rows_; }
  // Writes the rows as a scene file (default "scene.scn").
  void WriteSceneFile(std::string_view name = "scene.scn") const;

  // Each returns the stored path (".\name").
  // stem.evt and its packed stem.evd; returns the .evd's stored path.
  std::string WriteEvents(std::string_view stem, const EventFileBuilder& events);
  std::string WriteMap(std::string_view name, const formats::MapFile& map);
  // Messages joined with "%%" after each; `release` writes the complemented form.
  std::string WriteMessages(std::string_view name, const std::vector<std::string>& messagesSjis,
                            bool release = false);
  std::string WriteBmp(std::string_view name, int width, int height, const PixelFn& pixel = nullptr);
  std::string WritePng(std::string_view name, int width, int height, const PixelFn& pixel = nullptr);
  std::string WriteWav(std::string_view name, int sampleRate = 22050, int channels = 1,
                       const std::vector<int16_t>& samples = {});
  std::string WriteBytes(std::string_view name, std::span<const uint8_t> bytes);

 private:
  TempDir dir_;
  std::vector<formats::StageInfo> rows_;
};

// ".\" + name with '/' turned into '\'.
std::string StoredPath(std::string_view relative);

}  // namespace velktest
