// The services the logic layer asks of the windows: message boxes, the main
// tool bar's caption and a turn of the message loop. Forms install their
// own; tests install recorders. Text is Shift-JIS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace editor {

struct EditorUi {
  // Shows a box and returns the button chosen (host::ID* values).
  std::function<int(std::string_view textSjis, std::string_view captionSjis, uint32_t type)>
      messageBox;
  // Sets the main tool bar's caption (progress of long loads).
  std::function<void(std::string_view captionSjis)> setCaption;
  // Lets the message loop run once.
  std::function<void()> pumpMessages;
};

// The one service in use; by default boxes go to host::MessageBox and the
// caption and message loop do nothing.
EditorUi& Ui();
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

// UTF-8 source text to stored Shift-JIS.
std::string Sjis(std::string_view utf8);

}  // namespace editor
