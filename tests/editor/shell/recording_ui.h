// A stand-in for the editor's windows in the logic tests: every box the
// logic shows is recorded (text in UTF-8, with its type) and answered with
// `answer`; captions are recorded too. Installed while it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/shell/editor_ui.h"
#include "host/core/sjis.h"

namespace edtest {

class RecordingUi : public editor::EditorUi {
 public:
  RecordingUi() { editor::SetUi(this); }
  ~RecordingUi() override {
    if (&editor::Ui() == this) editor::ResetUi();
  }
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;

  int messageBox(std::string_view textSjis, std::string_view, uint32_t type) override {
    boxes.push_back(host::SjisToUtf8(textSjis));
    types.push_back(type);
    return answer;
  }
  void setCaption(std::string_view captionSjis) override { captions.push_back(host::SjisToUtf8(captionSjis)); }

  std::vector<std::string> boxes;
  std::vector<uint32_t> types;
  std::vector<std::string> captions;
  int answer = 1;  // IDOK
};

}  // namespace edtest
