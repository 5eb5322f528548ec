#pragma once
// Message boxes: the button sets, the answers and the test hooks. What
// shows a box on the screen is a presenter: the window layer installs its
// own (host/window/message_box.h) in every program that links it, a window
// drawn with the runtime's fonts. Without a display or a presenter, a box is
// written to standard error and answered with its default button.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace host {

// Buttons
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFMASK = 0xF00;
// Modality and placement
constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

// Answers
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a box and waits for it to close; returns the ID of the button chosen.
// Text and caption are Shift-JIS; a line ends at CR LF, a lone CR or LF.
int MessageBox(std::string_view textSjis, std::string_view captionSjis, uint32_t type);

// What shows a box on the screen.
class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Shows the box and waits for an answer; false when it cannot be shown.
  virtual bool Show(std::string_view textSjis, std::string_view captionSjis, uint32_t type, int* answer) = 0;
};
// The presenter boxes go to while a display exists (nullptr: none; the box
// is written to standard error). Not owned.
void SetMessageBoxPresenter(MessageBoxPresenter* presenter);

// The window boxes are centred on (nullptr: none; they are centred on the
// screen). Only its SDL window ID is kept, so a window destroyed later is
// simply not found.
void SetMessageBoxOwner(SDL_Window* window);
// The owner's SDL window ID; 0 for none.
uint32_t MessageBoxOwnerId();

// The buttons of a box of this type, left to right.
std::vector<int> MessageBoxButtons(uint32_t type);
// The button a box of this type answers when nobody can be asked.
int DefaultMessageBoxAnswer(uint32_t type);
// What Esc and the window's close button answer: Cancel where the box has
// one, OK on a lone OK button; 0 where they do nothing (Yes/No,
// Abort/Retry/Ignore, which need a choice).
int MessageBoxEscapeAnswer(uint32_t type);
// What a box answers when the program is asked to end while it is open:
// Esc's answer, else No, else Abort.
int MessageBoxQuitAnswer(uint32_t type);


namespace test {
struct MessageBoxCall {
  std::string textSjis;
  std::string captionSjis;
  uint32_t type = 0;
  int answer = 0;
};
// While capturing, each call is recorded; one with a queued answer is answered
// with it and not shown, the others go the normal way (without a display:
// standard error and the default button).
void CaptureMessageBoxes(bool on);
void QueueMessageBoxAnswer(int answer);
// Recorded calls since the last take; clears the record.
std::vector<MessageBoxCall> TakeMessageBoxCalls();
}  // namespace test

}  // namespace host
