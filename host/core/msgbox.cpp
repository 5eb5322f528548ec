#include "host/core/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "host/core/sjis.h"

namespace host {
namespace {

struct Button {
  int id;
  const char* label;
};

std::vector<Button> ButtonsFor(uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

struct CaptureState {
  std::mutex mutex;
  bool on = false;
  std::deque<int> answers;
  std::vector<test::MessageBoxCall> calls;
};

CaptureState& Capture() {
  static CaptureState state;
  return state;
}

SDL_Window* gOwner = nullptr;

bool DisplayExists() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Shows the box with SDL; false when it could not be shown.
bool ShowWithSdl(const std::string& text, const std::string& caption, uint32_t type, int* answer) {
  std::vector<Button> buttons = ButtonsFor(type);
  int def = DefaultMessageBoxAnswer(type);
  bool hasCancel = false;
  for (const Button& b : buttons) hasCancel |= b.id == IDCANCEL;

  std::vector<SDL_MessageBoxButtonData> data;
  for (const Button& b : buttons) {
    Uint32 flags = 0;
    if (b.id == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (hasCancel ? b.id == IDCANCEL : b.id == def) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, b.id, b.label});
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxData box{};
  box.flags = flags;
  box.window = gOwner;
  box.title = caption.c_str();
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return false;
  *answer = chosen < 0 ? (hasCancel ? IDCANCEL : def) : chosen;
  return true;
}

}  // namespace

int DefaultMessageBoxAnswer(uint32_t type) {
  std::vector<Button> buttons = ButtonsFor(type);
  size_t index = (type & MB_DEFMASK) >> 8;
  if (index >= buttons.size()) index = 0;
  return buttons[index].id;
}

void SetMessageBoxOwner(SDL_Window* window) { gOwner = window; }

int MessageBox(std::string_view textSjis, std::string_view captionSjis, uint32_t type) {
  CaptureState& cap = Capture();
  bool recording = false;
  {
    std::lock_guard<std::mutex> lock(cap.mutex);
    recording = cap.on;
    if (recording && !cap.answers.empty()) {
      int answer = cap.answers.front();
      cap.answers.pop_front();
      cap.calls.push_back({std::string(textSjis), std::string(captionSjis), type, answer});
      return answer;
    }
  }
  std::string text = SjisToUtf8(textSjis);
  std::string caption = SjisToUtf8(captionSjis);
  int answer = 0;
  if (!DisplayExists() || !ShowWithSdl(text, caption, type, &answer)) {
    answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
  }
  if (recording) {
    std::lock_guard<std::mutex> lock(cap.mutex);
    cap.calls.push_back({std::string(textSjis), std::string(captionSjis), type, answer});
  }
  return answer;
}

namespace test {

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
  cap.calls.clear();
  return calls;
}

}  // namespace test
}  // namespace host
