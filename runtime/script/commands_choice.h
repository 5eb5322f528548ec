// Drawing and debug commands, input recording and replay, the message text commands and the
// choice message command: registration and the state they keep between calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/script/script_types.h"

namespace host {
class Surface;
}

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterDrawCommands(ScriptCommandHandler* table);
void RegisterReplayCommands(ScriptCommandHandler* table);
void RegisterMessageCommands(ScriptCommandHandler* table);
void RegisterChoiceCommands(ScriptCommandHandler* table);

// Colour (0x00BBGGRR) of the line, rectangle and ellipse commands; kept across frames and scenes.
extern int32_t DrawColour;

// The flat colour steps of the colour commands, a seam for the draw command tests, which record
// the calls. Both entries start as the 3D layer's own operations; a test that swaps one assigns
// `Flat3D = Flat3DOps{}` when it is done.
namespace flat3d_default {
void SetFlatColor(int32_t flat, float r, float g, float b);
void SetCornerColor(int32_t flat, int32_t corner, float r, float g, float b);
}  // namespace flat3d_default

struct Flat3DOps {
  // All four corners of a flat to (red, green, blue) as reals 0 to 1, each corner keeping its alpha.
  void (*setFlatColor)(int32_t flat, float r, float g, float b) = &flat3d_default::SetFlatColor;
  // One corner (0 to 3), written into that corner's vertex colour under the flat's lock.
  void (*setCornerColor)(int32_t flat, int32_t corner, float r, float g, float b) = &flat3d_default::SetCornerColor;
};
extern Flat3DOps Flat3D;

// ---- Replay log ----
constexpr int32_t kReplayEntries = 65535;  // also the position meaning "ended" or "full"
constexpr int32_t kReplayEnd = 255;        // state that marks the end of a recording

struct ReplayEntry {
  int32_t state = 0;
  int32_t frames = 0;
};
struct ReplayLogState {
  std::array<ReplayEntry, kReplayEntries> entries{};
  int32_t position = 0;
  // Repeat counters of up, right, down, left and buttons 1-4 while replaying.
  std::array<int32_t, 8> repeat{};
};
extern ReplayLogState ReplayLog;

// The live input of this frame as recorded (16 bits; replayed input not included).
int32_t LiveInputBits();
// The live input ORed with the replayed flags.
int32_t CombinedInputBits();
// True when the combined input differs from the last test's (the state is shared by every caller).
bool InputChangeTest();
// Empty log at position 0, generator restarted from RandomSeed.
void ResetReplayLog();
// The replay file at a host path: seed, count, entries 0 .. position + 1.
bool SaveReplayFile(const std::string& hostPath);
// Reads a replay file into the log (position 0) and seeds the generator from it; false when
// the file cannot be opened (the log is then unchanged).
bool LoadReplayFile(const std::string& hostPath);

// Helpers the message text and choice commands share.
namespace msg {

// A run of consecutive script variables of the own event, read and written as integers.
struct Block {
  VariableGetter* getters;
  VariableSetter* setters;
  uint8_t* own;
  int32_t first;
  int32_t Get(int32_t k) const;
  void Set(int32_t k, int32_t v) const;
};

// Message n of the scene, or null when there is none.
const std::string* Message(int32_t n);
// Bytes before the message's terminating zero.
int32_t MessageLength(const std::string& message);
// Opens the text bracket on the current draw surface with the scene's "Font" row `font`, or
// the built-in face of that number when the scene has no such row.
void BeginFont(int32_t font, int32_t height, int32_t angle, int32_t bold, int32_t italic, int32_t underline);
void ClipWholeScreen();
host::Surface* ObjectSurface(int32_t slot);
// Fills (0, 0, w, h) of an image object with colour 0, cut to its size.
void FillObjectRect(int32_t slot, int32_t w, int32_t h);
// Loads picture `pictureId` of the scene from its file as a system-memory object; 0 on failure.
int32_t LoadPictureFile(int32_t pictureId);

// Points the current draw surface at an image object for the scope (left alone when the slot
// holds none) and puts the previous one back.
class DrawTargetScope {
 public:
  explicit DrawTargetScope(int32_t slot);
  ~DrawTargetScope();
  DrawTargetScope(const DrawTargetScope&) = delete;
  DrawTargetScope& operator=(const DrawTargetScope&) = delete;

 private:
  host::Surface* saved_;
};

}  // namespace msg

}  // namespace script
