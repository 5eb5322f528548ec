// The services the logic layer asks of the windows: message boxes, the main
// tool bar's caption and a turn of the message loop. The editor's windows
// install one that goes through the desktop; tests install recorders. Text is
// Shift-JIS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace editor {

// This base is the service of a program without windows: boxes go to
// host::MessageBox, there is no caption to set and no message loop to run.
class EditorUi {
 public:
  virtual ~EditorUi() = default;
  // Shows a box and returns the button chosen (host::ID* values).
  virtual int messageBox(std::string_view textSjis, std::string_view captionSjis, uint32_t type);
  // Sets the main tool bar's caption (progress of long loads).
  virtual void setCaption(std::string_view captionSjis) {}
  // Lets the message loop run once.
  virtual void pumpMessages() {}
  // Runs `work` and returns when it has finished. `meanwhile` runs on the
  // calling thread alongside `work` (before it, where there is no second
  // thread), so it must never wait for `work`. With windows, `work` runs on
  // another thread and the windows keep drawing once `meanwhile` is done;
  // input typed meanwhile waits and is taken afterwards. `work` must touch
  // no window or table.
  virtual void runAside(const std::function<void()>& work, const std::function<void()>& meanwhile) {
    if (meanwhile) meanwhile();
    work();
  }
};

// The service in use.
EditorUi& Ui();
// Installs `ui` (not owned; nullptr puts the default back).
void SetUi(EditorUi* ui);
// Puts the default service back.
void ResetUi();

// The application title boxes carry when they name no caption of their own.
inline constexpr char kAppTitle[] = "Velk-Editor";

// A box with the application title.
int ShowMessage(std::string_view textSjis, uint32_t type);
// How many boxes ShowMessage has shown. A caller compares it before and
// after a call that can fail, so that a failure the callee already
// explained is not followed by a second, vaguer box.
uint64_t MessagesShown();
void SetCaption(std::string_view captionSjis);
void PumpMessages();
void RunAside(const std::function<void()>& work, const std::function<void()>& meanwhile = {});

// UTF-8 source text to stored Shift-JIS.
std::string Sjis(std::string_view utf8);

// The one box of a file step that failed or was refused (Shift-JIS text):
// `whatUtf8` says what was not done ("マップファイルの保存に失敗しました。"),
// then the file and the reason (UTF-8, left out when empty), each on its own
// line.
std::string FileFailureText(const char* whatUtf8, const std::string& reasonUtf8, const std::string& hostPath);

}  // namespace editor
