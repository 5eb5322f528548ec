// Shows one message box on the display and writes its answer to standard
// output ("answer N"); the exit status is the answer too.
//   msgbox_probe TYPE TEXT CAPTION [OWNER_X OWNER_Y OWNER_W OWNER_H [space]]
// TYPE is the box type as a number, TEXT and CAPTION are UTF-8 ("\r" in TEXT
// becomes a carriage return). With an owner rectangle a window of that client
// size is opened there first and owns the box. With "space" the probe then
// waits for Space pressed in the owner; it ends with 99 when none comes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/window/window.h"

namespace {

intptr_t OwnerProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return host::DefWindowProc(window, message, wParam, lParam);
}

std::string Unescape(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '\\' && s[1] == 'r') {
      out += '\r';
      ++s;
    } else if (s[0] == '\\' && s[1] == 'n') {
      out += '\n';
      ++s;
    } else {
      out += *s;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool waitForSpace = argc == 9 && std::string(argv[8]) == "space";
  if (argc != 4 && argc != 8 && !waitForSpace) {
    std::fprintf(stderr, "usage: msgbox_probe TYPE TEXT CAPTION [OWNER_X OWNER_Y OWNER_W OWNER_H [space]]\n");
    return 100;
  }
  host::Window* owner = nullptr;
  if (argc >= 8) {
    host::WindowDesc desc;
    desc.titleSjis = "owner";
    desc.x = std::atoi(argv[4]);
    desc.y = std::atoi(argv[5]);
    desc.clientWidth = std::atoi(argv[6]);
    desc.clientHeight = std::atoi(argv[7]);
    desc.proc = &OwnerProc;
    owner = host::CreateAppWindow(desc);
    if (!owner) return 101;
    host::ShowWindow(owner, true);
    // Let a window manager place and frame it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    host::Msg msg;
    while (std::chrono::steady_clock::now() < until) {
      while (host::PeekMessage(&msg, true)) host::DispatchMessage(msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    host::SetMessageBoxOwner(host::GetSdlWindow(owner));
  }
  const int answer = host::MessageBox(host::Utf8ToSjis(Unescape(argv[2])), host::Utf8ToSjis(argv[3]),
                                      uint32_t(std::strtoul(argv[1], nullptr, 0)));
  std::printf("answer %d\n", answer);
  std::fflush(stdout);
  if (waitForSpace) {
    bool space = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    host::Msg msg;
    while (!space && std::chrono::steady_clock::now() < until) {
      while (host::PeekMessage(&msg, true)) {
        space = space || (msg.message == host::WM_KEYDOWN && msg.wParam == uintptr_t(host::VK_SPACE));
        host::DispatchMessage(msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!space) {
      std::printf("no space in the owner\n");
      if (owner) host::DestroyWindow(owner);
      return 99;
    }
  }
  if (owner) host::DestroyWindow(owner);
  return answer;
}
