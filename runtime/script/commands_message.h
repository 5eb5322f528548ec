// Message text commands: registration and the helpers they share with the choice message
// command (message blocks in script variables, messages, fonts, image objects).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/script/script_types.h"

namespace host {
class Surface;
}

namespace script {

// Fills the table slots of the family; the table has kCommandCount entries.
void RegisterMessageCommands(ScriptCommandHandler* table);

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
