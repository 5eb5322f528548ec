/*
 * Maps the shared hot keys to saving, test runs and preview messages, and gives the event editors
 * access to the same windows and desktop services. Windows are looked up at the moment of each
 * call and no pointer is kept, so any of them may be closed in between.
 */
#include "editor/kit/editor_hotkeys.h"

#include "editor/kit/forms_kit.h"
#include "editor/kit/services.h"
#include "editor/kit/window_registry.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/preview_link.h"
#include "host/core/msgbox.h"

namespace editor::kit {

void SaveBoth() {
  if (SavingWindow* events = LoadedSavingWindow(SavedFile::kEventFile)) {
    // Counted before the save, so an unchanged count after a failure means that no message has
    // been shown yet.
    const uint64_t shown = editor::MessagesShown();
    if (!events->saveFile() && editor::MessagesShown() == shown) {
      // A failure the writer already named gets no second box.
      Message(QStringLiteral("イベントファイルの上書き保存に失敗しました。"), host::MB_ICONWARNING);
    }
  }
  if (SavingWindow* map = LoadedSavingWindow(SavedFile::kMapFile)) {
    if (!map->saveFile())
      Message(QStringLiteral("マップファイルの上書き保存に失敗しました。"), host::MB_ICONWARNING);
  }
}

namespace {
void Press(TestRun run) {
  // Without a tool bar the request is dropped, yet the key still counts as handled.
  if (ToolBarForm* tb = ToolBar()) tb->runTest(run);
}
}  // namespace

bool HandleEditorHotKey(int keyCode, int shift) {
  const bool ctrl = shift & kCtrlMask;
  const bool shiftDown = shift & kShiftMask;
  if (keyCode == kKeyS && ctrl) {
    SaveBoth();
    // The reload notice goes out even when a save has failed.
    NotifyPreviewReload(State().gNowScene);
    return true;
  }
  // The F5 tests run from most to least specific, because the later ones would also match this
  // combination. F5 without Ctrl starts the run without saving.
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

bool WindowEventEditorHost::eventFileOpen() { return LoadedSavingWindow(SavedFile::kEventFile) != nullptr; }

bool WindowEventEditorHost::saveEventFile() {
  SavingWindow* events = LoadedSavingWindow(SavedFile::kEventFile);
  // Having no event file window gives the same false as a failed save; eventFileOpen tells the two
  // apart.
  return events && events->saveFile();
}

bool WindowEventEditorHost::toolBarOpen() { return IsFormLoaded(QStringLiteral("Form1")); }

bool WindowEventEditorHost::openManual(const std::string& page) {
  // The manual sits in the editor's (host) folder.
  return Services().openHelp(QString::fromStdString(State().gAppFolder) + QStringLiteral("/velkeman.chm::/") +
                             QString::fromStdString(page));
}

// The editors' logic works in Shift-JIS and the desktop service in QString, so text is converted
// in both directions here.
void WindowEventEditorHost::setClipboardText(const std::string& textSjis) {
  Services().setClipboardText(FromSjis(textSjis));
}

std::string WindowEventEditorHost::clipboardText() { return ToSjis(Services().clipboardText()); }

}  // namespace editor::kit
