// The hot keys every main editor window shares (save, test runs, preview),
// and the calls it makes into windows that other parts of the editor own.
#pragma once

#include <cstdint>
#include <functional>

namespace editor::app {

// What the event file window (Form8) and the map editor (Form4) offer the
// shared save; they set these while they are open. An open window without
// its hook counts as a failed save.
struct SaveHooks {
  std::function<bool()> eventSave;   // Form8.EventSave
  std::function<void()> formRedraw;  // Form8.FormRedraw
  std::function<bool()> saveMapFile; // Form4.SaveMapFile
};
SaveHooks& SaveCalls();

// Saves the open event file and map, warning on each failure.
void SaveBoth();

// The key-down handler shared by Form1, Form8, EventList, EventPut, Form4,
// Form5 and EventPathData; true when the key was handled.
bool HandleEditorHotKey(int keyCode, int shift);

}  // namespace editor::app
