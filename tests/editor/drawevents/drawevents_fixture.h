// A small event file in the editor state for the drawing-event editors:
// 40 events, drawing area 0..9, data area 10..19, screen 0,0-640,480, a few
// events of the kinds the pickers list, and a message-box recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/shell/editor_state.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "tests/editor/shell/recording_ui.h"

namespace drawtest {

namespace CR = formats::CharRecord;

inline std::string S(const char* utf8) { return host::Utf8ToSjis(utf8); }
inline std::string U(std::string_view sjis) { return host::SjisToUtf8(sjis); }

class DrawEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    auto& s = editor::State();
    s.ResizeEvents(40);
    s.gEventInclude.assign(40, -1);
    s.gEventHeader.total = 40;
    s.gEventHeader.drawAreaSize = 10;
    s.gEventHeader.dataAreaSize = 10;
    s.gEventHeader.firstCharId = 20;
    s.gEventTrailer = formats::EventFileTrailer{0, 0, 640, 480};
    editor::ResetKindCounters();
    for (int i = 0; i < 40; ++i) s.gListLines[size_t(i)] = S("□") + std::to_string(i) + ")";
    Mark(5, 10, "script A");
    Mark(6, 3, "path A");
    Mark(7, 10, "script B");
    s.gNowEventID = 25;
  }

  // Gives an event a kind (without a block) and its list line.
  void Mark(int id, int kind, const char* comment) {
    auto& s = editor::State();
    s.gEventKind[size_t(id)] = kind;
    s.gListLines[size_t(id)] = S("■") + std::to_string(id) + ")" + S(comment);
  }
  // Stores a character block for an event through the commit protocol.
  void Store(int id, int kind, int status, const formats::EventDataBlock& b) {
    editor::State().CommitEvent(id, kind, status, b);
    editor::State().gListLines[size_t(id)] = S("■") + std::to_string(id) + ")";
  }
  formats::EventDataBlock Block(int id) { return editor::State().FileBlockOf(id); }

  edtest::RecordingUi ui;
  std::vector<std::string>& boxes = ui.boxes;
  std::vector<uint32_t>& types = ui.types;
  int& answer = ui.answer;
};

}  // namespace drawtest
