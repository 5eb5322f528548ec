/*
 * Spawns Xvfb and an optional window manager as child processes, then plays both observer and user
 * over one Xlib connection. The constructor learns the display number through a pipe, connects,
 * and leaves an error text if a step fails; the other operations need that connection and return
 * early or empty-handed without it. Requests that change something end in XSync, so the server has
 * processed them on return, though a window manager may still have to react. The destructor takes
 * everything down in the reverse of the order it was started.
 */
#include "tests/e2e/x11/x_display.h"

#include <algorithm>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace velkx {
namespace {

// Windows come and go while we walk the tree; their errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Inherits every descriptor not marked close-on-exec (Xvfb's -displayfd pipe).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  // The pointer arrays borrow the strings of argv and env, and both need a closing null. argv must
  // hold at least the program name, since args[0] is what gets looked up in PATH.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The servers' chatter stays out of the test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp returns an error number rather than setting errno, and pid is not dependable
  // after a failure, so it is put back to -1, which callers and Stop take as "no process".
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a child and reaps it, so no zombie stays behind. The guard matters: kill with 0 or -1 would
// signal the whole process group or every process it may reach. SIGTERM gets 500 polls of 10 ms,
// about 5 seconds, before SIGKILL.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  ::kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// Searching backwards from position 0 can only match at the start, so "WAYLAND_DISPLAY=x" does not
// have the prefix "DISPLAY=".
bool HasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Walks the tree depth first and appends each window with a usable process ID, a parent before its
// children. The descent goes on below windows without one, because a window manager's frame may
// hold the program's window.
void Collect(Display* d, Window w, Atom pidAtom, std::vector<WindowInfo>* out) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      WindowInfo info;
      info.id = w;
      // Xlib hands out format 32 items as unsigned long, even where that is 64 bits wide, so
      // reading a 32-bit type here would be wrong on big-endian machines.
      info.pid = pid_t(*reinterpret_cast<unsigned long*>(data));
      XWindowAttributes a;
      Window child = 0;
      // The attributes give a position relative to the parent, which may be a frame; translating
      // the window's own 0,0 gives the place on the screen. A window that vanished meanwhile fails
      // one of the calls and is left out.
      if (XGetWindowAttributes(d, w, &a) &&
          XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &info.x, &info.y, &child)) {
        info.width = a.width;
        info.height = a.height;
        info.viewable = a.map_state == IsViewable;
        out->push_back(info);
      }
    }
    XFree(data);
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) Collect(d, children[i], pidAtom, out);
  if (children) XFree(children);
}

}  // namespace

XDisplay::XDisplay(int width, int height, int depth) : width_(width), height_(height) {
  // The handler applies to the whole process. Xlib's default one would exit the program at the
  // first error, such as a request about a window that has just closed.
  XSetErrorHandler(&IgnoreErrors);
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  // Xvfb picks a free display number itself and writes it to the pipe.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  Environment());
  // With our copy of the write end closed, read reports end of file if Xvfb exits early, instead
  // of the loop running to its 60 second deadline.
  close(fds[1]);
  if (server_ <= 0) {
    close(fds[0]);
    error_ = "Xvfb cannot be started";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The short timeout lets the loop look at its deadline ten times a second; an interrupted poll
    // is retried the same way.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t got = read(fds[0], buf, sizeof buf);
    if (got <= 0) break;
    // The number may arrive in pieces, so text is gathered until the newline that ends it.
    number.append(buf, size_t(got));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb named no display";
    return;
  }
  name_ = ":" + number;
  WaitFor([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; }, 30);
  if (!display_) error_ = "the display " + name_ + " does not answer";
}

XDisplay::~XDisplay() {
  // The connection must close before the server stops: Xlib treats a lost server as fatal and
  // exits the process. Stop ignores children that were never started, so this also serves a
  // half-finished constructor.
  Stop(windowManager_);
  if (display_) XCloseDisplay(display_);
  Stop(server_);
}

bool XDisplay::StartWindowManager(const std::vector<std::string>& argv) {
  if (!display_) return false;
  windowManager_ = Spawn(argv, EnvironmentFor(*this));
  if (windowManager_ <= 0) return false;
  // False creates the atom if nobody has used the name yet, so the check works before the manager
  // is running.
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const bool announced = WaitFor(
      [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           data && count == 1;
        if (data) XFree(data);
        return found;
      },
      30);
  if (!announced) return false;
  // A manager announces itself before it reads its first request, and a
  // window mapped in between may never be shown (openbox drops the request,
  // and SDL then waits for the map for good). A window of our own, asked
  // for again until the manager shows it, proves it at work.
  const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
  bool shown = false;
  for (int attempt = 0; attempt < 30 && !shown; ++attempt) {
    // The probe is an ordinary window without override-redirect, so mapping it becomes a request
    // to the manager. Each of the 30 attempts waits up to a second, and IsViewable requires any
    // frame around the probe to be mapped too.
    XMapWindow(display_, probe);
    XSync(display_, False);
    shown = WaitFor(
        [&] {
          XWindowAttributes a;
          return XGetWindowAttributes(display_, probe, &a) && a.map_state == IsViewable;
        },
        1);
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  return shown;
}

std::vector<WindowInfo> XDisplay::Windows() {
  std::vector<WindowInfo> out;
  if (!display_) return out;
  XGrabServer(display_);  // one consistent picture of the tree
  Collect(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WM_PID", False), &out);
  XUngrabServer(display_);
  // The ungrab sits in Xlib's output buffer until sent; without this sync the other clients could
  // stay frozen after the return.
  XSync(display_, False);
  return out;
}

std::vector<WindowInfo> XDisplay::WindowsOf(pid_t pid) {
  std::vector<WindowInfo> out;
  for (const WindowInfo& w : Windows())
    if (w.pid == pid) out.push_back(w);
  return out;
}

Picture XDisplay::Grab(int x, int y, int width, int height) {
  Picture pic;
  // Failure gives a Picture of size 0 with no pixels, so check its width before calling At. A
  // rectangle reaching beyond the screen also ends this way, as XGetImage then returns null.
  if (!display_ || width <= 0 || height <= 0) return pic;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
  if (!image) return pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.resize(size_t(width) * size_t(height));
  // Scales one colour channel to 0..255, whatever its width. With mask 0xF800 the shift is 11 and
  // max is 31, so a raw 16 becomes 16 * 255 / 31 = 131. An empty mask must return early, or the
  // search for its lowest bit would never end.
  auto channel = [](unsigned long v, unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return uint32_t(((v & mask) >> shift) * 255 / max);
  };
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const unsigned long v = XGetPixel(image, col, row);
      pic.pixels[size_t(row) * width + col] = channel(v, image->red_mask) << 16 |
                                               channel(v, image->green_mask) << 8 | channel(v, image->blue_mask);
    }
  XDestroyImage(image);
  return pic;
}

void XDisplay::MovePointer(int x, int y) {
  if (!display_) return;
  XTestFakeMotionEvent(display_, -1, x, y, 0);
  XSync(display_, False);
}

void XDisplay::MovePointerBy(int dx, int dy) {
  if (!display_) return;
  XTestFakeRelativeMotionEvent(display_, dx, dy, 0);
  XSync(display_, False);
}

namespace {
// The pixel value of an 0xRRGGBB colour on the default visual.
unsigned long PixelOf(Display* d, uint32_t colour) {
  const int screen = DefaultScreen(d);
  XVisualInfo vi{};
  // Without a TrueColor visual at the default depth there are no masks to pack by, and the colour
  // passes through unchanged.
  if (!XMatchVisualInfo(d, screen, DefaultDepth(d, screen), TrueColor, &vi)) return colour;
  // The inverse of the scaling in Grab, with 127 added to round to nearest. For a five-bit channel
  // 128 becomes (128 * 31 + 127) / 255 = 16, which Grab reads back as 131, so colours match
  // exactly only where channels have eight bits.
  auto place = [](uint32_t v, unsigned long mask) -> unsigned long {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return ((v * max + 127) / 255) << shift;
  };
  return place(colour >> 16 & 0xFF, vi.red_mask) | place(colour >> 8 & 0xFF, vi.green_mask) |
         place(colour & 0xFF, vi.blue_mask);
}
}  // namespace

void XDisplay::PaintDesktop(uint32_t colour) {
  if (!display_) return;
  XSetWindowBackground(display_, DefaultRootWindow(display_), PixelOf(display_, colour));
  // Setting the background does not repaint what is already on the screen; clearing does.
  XClearWindow(display_, DefaultRootWindow(display_));
  XSync(display_, False);
}

unsigned long XDisplay::OpenWindow(int x, int y, int width, int height, uint32_t colour, bool managed) {
  if (!display_) return 0;
  XSetWindowAttributes a{};
  // Override-redirect makes the server map the window directly, without passing the request to a
  // window manager.
  a.override_redirect = managed ? False : True;
  a.background_pixel = PixelOf(display_, colour);
  a.border_pixel = 0;
  const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWBorderPixel, &a);
  if (!w) return 0;
  if (managed) {
    // Placed where asked, not where the window manager would choose.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    // The hints must be in place before the window is mapped, since that is when the manager
    // decides where to put it.
    XSetWMNormalHints(display_, w, &hints);
  }
  XMapRaised(display_, w);
  XSync(display_, False);
  return w;
}

void XDisplay::CloseWindow(unsigned long id) {
  // Zero is accepted, so the result of a failed OpenWindow can be passed on.
  if (!display_ || !id) return;
  XDestroyWindow(display_, id);
  XSync(display_, False);
}

void XDisplay::Focus(unsigned long id) {
  if (!display_) return;
  // The server refuses focus for a window that is not viewable; the error is swallowed and the
  // focus stays where it was, which FocusedWindow can show.
  XSetInputFocus(display_, id, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

unsigned long XDisplay::FocusedWindow() {
  if (!display_) return 0;
  Window w = 0;
  int revert = 0;
  // The answer need not be a window: X also reports None (0) or PointerRoot (1) here.
  XGetInputFocus(display_, &w, &revert);
  return w;
}

void XDisplay::Resize(unsigned long id, int width, int height) {
  if (!display_) return;
  XResizeWindow(display_, id, unsigned(width), unsigned(height));
  XSync(display_, False);
}

void XDisplay::Minimise(unsigned long id) {
  if (!display_) return;
  // This only sends the manager a message, so the window may still be viewable on return; wait for
  // the change with WaitFor.
  XIconifyWindow(display_, id, DefaultScreen(display_));
  XSync(display_, False);
}

void XDisplay::Activate(unsigned long id) {
  if (!display_) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager: obeyed as the user's own request
  e.xclient.data.l[1] = CurrentTime;
  // The event goes to the root window with the redirect mask because that is where a window
  // manager listens for such requests.
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(display_, False);
}

bool XDisplay::PointerAt(int* x, int* y) {
  if (!display_) return false;
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, x, y, &wx, &wy, &mask) != 0;
}

// The gap of Chord follows the single key as well, so by default it is down for 30 + 150 = 180 ms.
void XDisplay::Key(const char* keysym, int holdMs) { Chord({keysym}, holdMs); }

void XDisplay::KeyDown(const char* keysym) {
  if (!display_) return;
  // An unknown name ends as keycode 0 and nothing is sent. A keycode carries no modifiers: "A"
  // presses the same key as "a", and Shift has to be pressed separately.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  if (code == 0) return;
  XTestFakeKeyEvent(display_, code, True, 0);
  XSync(display_, False);
}

void XDisplay::KeyUp(const char* keysym) {
  if (!display_) return;
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  if (code == 0) return;
  XTestFakeKeyEvent(display_, code, False, 0);
  XSync(display_, False);
}

void XDisplay::Chord(const std::vector<const char*>& keysyms, int holdMs, int gapMs) {
  if (!display_) return;
  std::vector<KeyCode> codes;
  // All names are resolved before the first press, so an unknown one cannot leave earlier keys
  // held down.
  for (const char* k : keysyms) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(k));
    if (code == 0) return;
    codes.push_back(code);
  }
  for (KeyCode code : codes) {
    XTestFakeKeyEvent(display_, code, True, 0);
    XSync(display_, False);
    // The gap follows the last key too: with two keys and the defaults, presses come at about 0
    // and 30 ms and the releases start at about 210 ms.
    usleep(useconds_t(gapMs) * 1000);
  }
  usleep(useconds_t(holdMs) * 1000);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, 0);
    XSync(display_, False);
  }
}

std::vector<std::string> EnvironmentFor(const XDisplay& display) {
  std::vector<std::string> env;
  // The inherited entries are dropped rather than overridden by later ones, because a lookup
  // commonly stops at the first match. XAUTHORITY goes too, as it belongs to the caller's own
  // display.
  for (const std::string& e : Environment())
    if (!HasPrefix(e, "DISPLAY=") && !HasPrefix(e, "WAYLAND_DISPLAY=") && !HasPrefix(e, "SDL_VIDEODRIVER=") &&
        !HasPrefix(e, "SDL_AUDIODRIVER=") && !HasPrefix(e, "XAUTHORITY="))
      env.push_back(e);
  env.push_back("DISPLAY=" + display.Name());
  // Without a session bus address the bus library forks a launcher from the
  // program, a short-lived copy that a test following processes would count;
  // an address that leads nowhere makes the connection simply fail.
  if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return HasPrefix(e, "DBUS_SESSION_BUS_ADDRESS="); }))
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/velk-test-session-bus");
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("SDL_AUDIODRIVER=dummy");
  return env;
}

}  // namespace velkx
