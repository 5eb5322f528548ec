/*
 * Turns the shared editor keys into saves, test runs and preview messages. Where a key saves, it
 * does so first, and a failed save only warns: the run or reload still follows.
 */
#include "editor/app/hotkeys.h"

#include "editor/app/main_toolbar.h"
#include "editor/kit/forms_kit.h"
#include "editor/app/runtime_files.h"
#include "editor/kit/services.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/preview_link.h"
#include "host/core/msgbox.h"

namespace editor::app {

SaveHooks& SaveCalls() {
  static SaveHooks h;
  return h;
}

void SaveBoth() {
  auto& h = SaveCalls();
  if (IsFormLoaded("Form8")) {
    // Read before the save, so that a changed count afterwards shows the save put up its own
    // message.
    const uint64_t shown = editor::MessagesShown();
    if (h.eventSave && h.eventSave()) {
      if (h.formRedraw) h.formRedraw();
    } else if (editor::MessagesShown() == shown) {
      // A failure the writer already named gets no second box.
      Message(QStringLiteral("イベントファイルの上書き保存に失敗しました。"), host::MB_ICONWARNING);
    }
  }
  if (IsFormLoaded("Form4")) {
    if (!(h.saveMapFile && h.saveMapFile()))
      Message(QStringLiteral("マップファイルの上書き保存に失敗しました。"), host::MB_ICONWARNING);
  }
}

namespace {
void Press(TestRun run) {
  // Without a Form1 nothing runs, yet the key still counts as handled.
  if (auto* f = dynamic_cast<Form1*>(FindForm("Form1"))) f->runTest(run);
}
}  // namespace

bool HandleEditorHotKey(int keyCode, int shift) {
  const bool ctrl = shift & kCtrlMask;
  const bool shiftDown = shift & kShiftMask;
  if (keyCode == kKeyS && ctrl) {
    SaveBoth();
    NotifyPreviewReload(State().gNowScene);
    return true;
  }
  // Must precede the looser F5 tests: Ctrl+Shift+F5 also matches Ctrl+F5, which would start
  // Release instead of Debug.
  if (keyCode == kKeyF5 && ctrl && shiftDown) {
    SaveBoth();
    Press(TestRun::Debug);
    return true;
  }
  if (keyCode == kKeyF5 && ctrl) {
    SaveBoth();
    Press(TestRun::Release);
    return true;
  }
  // Only F5 without Ctrl gets here, Shift+F5 included; nothing is saved first.
  if (keyCode == kKeyF5) {
    Press(TestRun::Release);
    return true;
  }
  if (keyCode == kKeyF9) {
    SendEventToPreview(State().gNowScene);
    return true;
  }
  if (keyCode == kKeyF10) {
    SaveBoth();
    Press(TestRun::Debug);
    return true;
  }
  if (keyCode == kKeyF11) {
    SaveBoth();
    Press(TestRun::Preview);
    return true;
  }
  return false;
}

}  // namespace editor::app
