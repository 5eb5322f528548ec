// The hot keys every main editor window shares (save, test runs, preview),
// and the host through which the event editors' logic reaches the event file
// window, the preview, the manual and the clipboard.
#pragma once

#include "editor/shell/event_editor_host.h"

namespace editor::kit {

// Saves the open event file and map, warning on each failure. An open window
// that does not save through the shared save counts as a failed save.
void SaveBoth();

// The key-down handler shared by Form1, Form8, EventList, EventPut, Form4,
// Form5 and EventPathData; true when the key was handled.
bool HandleEditorHotKey(int keyCode, int shift);

// The event editors' host in a running editor: the event file window and
// the tool bar are found by name, the manual and the clipboard go through
// the desktop service.
class WindowEventEditorHost : public editor::EventEditorHost {
 public:
  bool eventFileOpen() override;
  bool saveEventFile() override;
  bool toolBarOpen() override;
  bool openManual(const std::string& page) override;
  void setClipboardText(const std::string& textSjis) override;
  std::string clipboardText() override;
};

}  // namespace editor::kit
