/*
 * Picks the answer to a message box from three sources in turn: an answer queued by a test, the
 * installed presenter when a display exists, or standard error with the type's default button. The
 * button helpers work from the bits of the type alone and share no state. The capture queue and
 * record sit behind one mutex, which is released before a box is shown, so a long wait does not
 * block the test hooks.
 */
#include "host/core/msgbox.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "host/core/sjis.h"

namespace host {
namespace {

struct CaptureState {
  std::mutex mutex;
  bool on = false;
  // First in, first out: the answer queued first goes to the first box.
  std::deque<int> answers;
  std::vector<test::MessageBoxCall> calls;
};

// Built on first use, so a call made during another file's static initialisation finds it ready.
CaptureState& Capture() {
  static CaptureState state;
  return state;
}

std::atomic<uint32_t> gOwnerId{0};
// The atomic covers the pointer, not the object: a presenter has to outlive every MessageBox call
// that has already loaded it.
std::atomic<MessageBoxPresenter*> gPresenter{nullptr};

// While capturing with a queued answer: takes it, records the call and
// gives true.
bool TakeScriptedAnswer(std::string_view textSjis, std::string_view captionSjis, uint32_t type, int* answer) {
  CaptureState& cap = Capture();
  std::lock_guard<std::mutex> lock(cap.mutex);
  // *answer stays untouched here; MessageBox then finds an answer the normal way and hands it to
  // Record.
  if (!cap.on || cap.answers.empty()) return false;
  *answer = cap.answers.front();
  cap.answers.pop_front();
  cap.calls.push_back({std::string(textSjis), std::string(captionSjis), type, *answer});
  return true;
}

// Records a call that was answered (while capturing).
void Record(std::string_view textSjis, std::string_view captionSjis, uint32_t type, int answer) {
  CaptureState& cap = Capture();
  std::lock_guard<std::mutex> lock(cap.mutex);
  // Looked at afresh after the box has closed: a call answered after capturing ended is dropped.
  if (cap.on) cap.calls.push_back({std::string(textSjis), std::string(captionSjis), type, answer});
}

// The box nobody can see: "[caption] text" in UTF-8; the default button.
int WriteToStandardError(std::string_view textSjis, std::string_view captionSjis, uint32_t type) {
  const std::string text = SjisToUtf8(textSjis);
  const std::string caption = SjisToUtf8(captionSjis);
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  return DefaultMessageBoxAnswer(type);
}

// Not under SDL's dummy or offscreen driver, and an X or Wayland display named.
bool DisplayExists() {
  // Before SDL's video part starts there is no current driver, so the hint and then the
  // environment tell which one is asked for.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

bool Has(const std::vector<int>& buttons, int id) {
  return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    // MB_OK and the unlisted values 6 to 15 get a lone OK, so the list is never empty and callers
    // may index its first entry.
    default: return {IDOK};
  }
}

int DefaultMessageBoxAnswer(uint32_t type) {
  std::vector<int> buttons = MessageBoxButtons(type);
  // MB_YESNO with MB_DEFBUTTON2 is 0x104, giving index 1 and IDNO; with MB_DEFBUTTON3 the index 2
  // lies past the two buttons, so the first, IDYES, is taken.
  size_t index = (type & MB_DEFMASK) >> 8;
  if (index >= buttons.size()) index = 0;
  return buttons[index];
}

int MessageBoxEscapeAnswer(uint32_t type) {
  std::vector<int> buttons = MessageBoxButtons(type);
  if (Has(buttons, IDCANCEL)) return IDCANCEL;
  if (buttons.size() == 1) return buttons[0];
  // No button has the ID 0, so callers can test the result as a truth value.
  return 0;
}

int MessageBoxQuitAnswer(uint32_t type) {
  if (int answer = MessageBoxEscapeAnswer(type)) return answer;
  std::vector<int> buttons = MessageBoxButtons(type);
  if (Has(buttons, IDNO)) return IDNO;
  if (Has(buttons, IDABORT)) return IDABORT;
  // A fallback only: each set without Cancel or a lone OK holds No or Abort.
  return buttons[0];
}

void SetMessageBoxOwner(SDL_Window* window) { gOwnerId = window ? SDL_GetWindowID(window) : 0; }

uint32_t MessageBoxOwnerId() { return gOwnerId; }

void SetMessageBoxPresenter(MessageBoxPresenter* presenter) { gPresenter = presenter; }

int MessageBox(std::string_view textSjis, std::string_view captionSjis, uint32_t type) {
  int answer = 0;
  if (TakeScriptedAnswer(textSjis, captionSjis, type, &answer)) return answer;
  // Loaded once, so the null check and the call use the same presenter even if another thread
  // swaps it.
  MessageBoxPresenter* presenter = gPresenter;
  if (!presenter || !DisplayExists() || !presenter->Show(textSjis, captionSjis, type, &answer))
    answer = WriteToStandardError(textSjis, captionSjis, type);
  // Recorded after the answer is known, so the record follows the order in which boxes closed.
  Record(textSjis, captionSjis, type, answer);
  return answer;
}


namespace test {

// Turning it on or off drops queued answers and recorded calls alike: queue answers after turning
// it on, and take the calls before turning it off.
void CaptureMessageBoxes(bool on) {
  CaptureState& cap = Capture();
  std::lock_guard<std::mutex> lock(cap.mutex);
  cap.on = on;
  cap.answers.clear();
  cap.calls.clear();
}

void QueueMessageBoxAnswer(int answer) {
  CaptureState& cap = Capture();
  std::lock_guard<std::mutex> lock(cap.mutex);
  cap.answers.push_back(answer);
}

std::vector<MessageBoxCall> TakeMessageBoxCalls() {
  CaptureState& cap = Capture();
  std::lock_guard<std::mutex> lock(cap.mutex);
  std::vector<MessageBoxCall> calls = std::move(cap.calls);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  cap.calls.clear();
  return calls;
}

}  // namespace test
}  // namespace host
