// A small project for the script editor tests: a function and a variable
// table, a few events and a recorder for message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/shell/editor_state.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "tests/editor/shell/recording_ui.h"

namespace edscript {

// Editor texts are Shift-JIS while the literals in the tests are UTF-8. The recorded message boxes
// are compared without U because they already hold UTF-8.
inline std::string S(const char* utf8) { return host::Utf8ToSjis(utf8); }
inline std::string U(const std::string& sjis) { return host::SjisToUtf8(sjis); }

class ScriptFixture : public ::testing::Test {
 protected:
  ScriptFixture() { ui.answer = host::IDYES; }
  void SetUp() override {
    // The editor state is shared by all tests, so it is reset before the tables are filled. A
    // derived SetUp has to call this one first.
    editor::InitModuleGlobals();
    auto& s = editor::State();
    auto fn = [](const char* name, const char* a, const char* b, const char* c, const char* d) {
      editor::ScriptFunctionDef f;
      f.name = name;
      f.title = std::string("t_") + name;
      f.argType = {a, b, c, d};
      f.argText = {"A1", "", "A3", ""};
      return f;
    };
    // A row's position is the command number stored in a script: "jump" is 1 and "skip" is 4. Row
    // 0 stands for no command, and the second "calc" lets tests check duplicate names.
    s.gFuncTable = {editor::ScriptFunctionDef{}, fn("jump", "s", "s", "n", "n"),
                    fn("calc", "i", "f", "e", "v"), fn("calc", "i", "i", "i", "i"),
                    fn("skip", "n", "i", "n", "n")};
    auto var = [](const char* name, const char* type) {
      return editor::ScriptVariableDef{name, "", type, std::string("d_") + name};
    };
    s.gValTable = {editor::ScriptVariableDef{}, var("i0", "i"), var("cRetVal", "i"), var("g1", "f")};
    s.ResizeEvents(100);
    s.gEventHeader.total = 100;
    s.gEventInclude.assign(100, -1);
    for (int i = 0; i < 100; ++i) s.gListLines[size_t(i)] = "\x81\xA0" + std::to_string(i) + ")";
    editor::ResetKindCounters();
    s.gMemos.clear();
  }

  editor::EditorState& St() { return editor::State(); }
  edtest::RecordingUi ui;
  // These references are bound to ui, which must stay declared above them. Setting answer in a
  // test changes the reply to the next question.
  std::vector<std::string>& boxes = ui.boxes;
  int& answer = ui.answer;
};

}  // namespace edscript
