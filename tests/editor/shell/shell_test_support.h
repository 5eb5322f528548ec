// Shared set-up of the editor logic tests: a fresh project state and a
// recorder for message boxes and captions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "host/core/sjis.h"

namespace edtest {

struct Box {
  std::string text;  // UTF-8
  uint32_t type = 0;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    editor::SetProjectDefaults();
    auto& ui = editor::Ui();
    ui.messageBox = [this](std::string_view text, std::string_view, uint32_t type) {
      boxes.push_back({host::SjisToUtf8(text), type});
      return 1;
    };
    ui.setCaption = [this](std::string_view c) { captions.push_back(host::SjisToUtf8(c)); };
    ui.pumpMessages = [] {};
  }
  void TearDown() override { editor::ResetUi(); }

  editor::EditorState& S() { return editor::State(); }
  // Texts of the boxes shown so far (UTF-8), cleared.
  std::vector<std::string> TakeBoxes() {
    std::vector<std::string> t;
    for (auto& b : boxes) t.push_back(b.text);
    boxes.clear();
    return t;
  }

  std::vector<Box> boxes;
  std::vector<std::string> captions;
};

inline std::string U8(std::string_view sjis) { return host::SjisToUtf8(sjis); }

}  // namespace edtest
