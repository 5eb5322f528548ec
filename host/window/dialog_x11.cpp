// SDL gives every window the type "normal" and writes Motif hints only for
// its decorations, so window managers treat a box as an application window:
// matchbox maximises it, others offer minimise and full screen. The box says
// what it is with the freedesktop and Motif properties itself.
#include "host/window/dialog_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace host::detail {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool X11Of(SDL_Window* window, ::Display** display, ::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && *xwindow != 0;
}

Atom AtomOf(::Display* d, const char* name) { return XInternAtom(d, name, False); }

// The words of _MOTIF_WM_HINTS: which fields count, then the window
// functions and the decorations allowed.
constexpr unsigned long kMwmHintsFunctions = 1ul << 0;
constexpr unsigned long kMwmHintsDecorations = 1ul << 1;
constexpr unsigned long kMwmFuncMove = 1ul << 2;
constexpr unsigned long kMwmFuncClose = 1ul << 5;
constexpr unsigned long kMwmDecorBorder = 1ul << 1;
constexpr unsigned long kMwmDecorTitle = 1ul << 3;
constexpr unsigned long kMwmDecorMenu = 1ul << 4;

std::vector<Atom> AtomList(::Display* d, ::Window w, Atom property) {
  std::vector<Atom> out;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    out.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  return out;
}

// A window manager that follows the freedesktop conventions runs.
bool ManagerRuns(::Display* d) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), AtomOf(d, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                     data && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace

void MarkAsDialog(SDL_Window* box, bool modal) {
  ::Display* d = nullptr;
  ::Window w = 0;
  if (!X11Of(box, &d, &w)) return;
  const Atom dialog = AtomOf(d, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(d, w, AtomOf(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);

  const unsigned long motif[5] = {kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
                                  kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
  const Atom motifAtom = AtomOf(d, "_MOTIF_WM_HINTS");
  XChangeProperty(d, w, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);

  // The states SDL set (above others) stay; a box with an owner is modal,
  // so managers that know it hand the owner's activation to the box.
  if (modal) {
    const Atom stateAtom = AtomOf(d, "_NET_WM_STATE");
    const Atom modalAtom = AtomOf(d, "_NET_WM_STATE_MODAL");
    std::vector<Atom> states = AtomList(d, w, stateAtom);
    bool has = false;
    for (Atom a : states) has = has || a == modalAtom;
    if (!has) states.push_back(modalAtom);
    XChangeProperty(d, w, stateAtom, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                    int(states.size()));
  }

  // Fixed size: SDL says so for a window that cannot be resized; said here
  // again so that it holds whatever SDL does.
  int width = 0, height = 0;
  SDL_GetWindowSize(box, &width, &height);
  if (XSizeHints* hints = XAllocSizeHints()) {
    long supplied = 0;
    XGetWMNormalHints(d, w, hints, &supplied);
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    hints->flags |= PMinSize | PMaxSize;
    XSetWMNormalHints(d, w, hints);
    XFree(hints);
  }
  XFlush(d);
}

void BringBoxBack(SDL_Window* box) {
  ::Display* d = nullptr;
  ::Window w = 0;
  if (!X11Of(box, &d, &w)) return;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return;
  // Mapping a minimised window asks its manager to restore it.
  if (a.map_state == IsUnmapped)
    XMapRaised(d, w);
  else
    XRaiseWindow(d, w);
  if (ManagerRuns(d)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = AtomOf(d, "_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // asked by the application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else if (a.map_state == IsViewable) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
  }
  XFlush(d);
}

#else

void MarkAsDialog(SDL_Window*, bool) {}
void BringBoxBack(SDL_Window*) {}

#endif

}  // namespace host::detail
