// An event editors' host for the logic tests: windows open or not as the
// test says, saves answered with `saveResult`, and every call outside the
// editor recorded in order ("save", "reload 2", "send 2", "manual <page>").
#pragma once

#include <string>
#include <vector>

#include "editor/shell/event_editor_host.h"

namespace edtest {

class RecordingEventEditorHost : public editor::EventEditorHost {
 public:
  bool eventFileOpen() override { return eventFile; }
  bool saveEventFile() override {
    calls.push_back("save");
    return saveResult;
  }
  bool toolBarOpen() override { return toolBar; }
  void notifyPreviewReload(int32_t scene) override { calls.push_back("reload " + std::to_string(scene)); }
  void sendEventToPreview(int32_t scene) override { calls.push_back("send " + std::to_string(scene)); }
  bool openManual(const std::string& page) override {
    calls.push_back("manual " + page);
    return manualShown;
  }
  void setClipboardText(const std::string& textSjis) override { clipboard = textSjis; }
  std::string clipboardText() override { return clipboard; }

  bool eventFile = false, toolBar = false, saveResult = true, manualShown = true;
  std::string clipboard;
  std::vector<std::string> calls;
};

}  // namespace edtest
