// Shared set-up of the editor logic tests: a fresh project state and a
// recorder for message boxes and captions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/shell/editor_state.h"
#include "host/core/sjis.h"
#include "tests/editor/shell/recording_ui.h"

namespace edtest {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    editor::SetProjectDefaults();
  }

  editor::EditorState& S() { return editor::State(); }
  // Texts of the boxes shown so far (UTF-8), cleared.
  std::vector<std::string> TakeBoxes() {
    std::vector<std::string> t;
    t.swap(boxes);
    return t;
  }

  RecordingUi ui;
  std::vector<std::string>& boxes = ui.boxes;
  std::vector<std::string>& captions = ui.captions;
};

inline std::string U8(std::string_view sjis) { return host::SjisToUtf8(sjis); }

}  // namespace edtest
