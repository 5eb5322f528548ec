// What the event editors' logic (the script, particle and animation
// editors) reaches outside its own window: the event file window's save, the
// preview, the manual and the clipboard. The windows install a host that finds the other
// windows; this default stands for an editor in which neither the event file
// window nor the tool bar is open, so the save and preview keys do nothing,
// the manual cannot be shown and the clipboard holds nothing.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

class EventEditorHost {
 public:
  virtual ~EventEditorHost() = default;

  // Whether the event file window is open: the save key commits and saves
  // only then.
  virtual bool eventFileOpen() { return false; }
  // Saves the event file through that window and redraws it; false when the
  // file was not written (the writer may already have said why).
  virtual bool saveEventFile() { return false; }
  // Whether the tool bar, through which the preview is reached, is open: the
  // preview key commits and sends only then.
  virtual bool toolBarOpen() { return false; }
  // Asks the preview to load the scene afresh, or shows it the current event.
  virtual void notifyPreviewReload(int32_t scene);
  virtual void sendEventToPreview(int32_t scene);
  // Shows a page of the manual ("_RESOURCE/manual_4_10.html#i4-10"); false
  // when it cannot be shown.
  virtual bool openManual(const std::string& page) { return false; }
  // The clipboard's text, Shift-JIS.
  virtual void setClipboardText(const std::string& textSjis) {}
  virtual std::string clipboardText() { return {}; }
};

// The host an editor uses until its window installs one.
EventEditorHost& DefaultEventEditorHost();

}  // namespace editor
