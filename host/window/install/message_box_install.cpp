// Installs the window layer's message box as the presenter of every program
// that links velk_host_window (host/window/CMakeLists.txt puts this object on
// each such program's link line), before main starts, so that boxes shown
// before the first window exists are windows too.
#include "host/core/msgbox.h"
#include "host/window/message_box.h"

namespace {
[[maybe_unused]] const bool gInstalled = [] {
  host::SetMessageBoxPresenter(&host::msgbox::WindowPresenter());
  return true;
}();
}  // namespace
