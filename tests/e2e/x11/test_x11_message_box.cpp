// Message boxes on a real X server that has no Japanese core fonts (Xvfb):
// the box on the screen is read back pixel by pixel and compared with the
// picture the runtime's font code draws for it; keys and clicks go through
// XTest; the box lies on the screen with and without a window manager; and
// SIGTERM ends a process whose box is open.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/stage_info.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/window/message_box.h"
#include "tests/e2e/x11/x_display.h"
#include "tests/support/fixtures.h"

namespace {

// Generous: a loaded machine runs these sanitizer builds slowly.
constexpr double kPatience = 60;
const char* const kCaption = "Velk-Engine v2.8.5 Debug";

bool ProgramExists(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

#define REQUIRE_PROGRAM(name) \
  if (!ProgramExists(name)) GTEST_SKIP() << name << " is not installed (scripts/install-deps.sh installs it)"

// A program on the test's display; its standard output and error go to files
// in `folder`.
class Process {
 public:
  Process(velkx::XDisplay& x, const std::string& exe, const std::vector<std::string>& args,
          const std::string& folder) {
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env = velkx::EnvironmentFor(x);
    std::vector<char*> argv, envp;
    for (auto& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    velktest::ScopedChdir cd(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool Exited() {
    if (exited_) return true;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }
  bool WaitForExit(double seconds = kPatience) { return velkx::WaitFor([&] { return Exited(); }, seconds); }
  // The exit code; -1 while running or after a signal.
  int ExitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// The test's own connection, for what XDisplay does not offer.
class Xlib {
 public:
  explicit Xlib(const velkx::XDisplay& x) : d_(XOpenDisplay(x.Name().c_str())) {}
  ~Xlib() {
    if (d_) XCloseDisplay(d_);
  }
  Xlib(const Xlib&) = delete;
  Xlib& operator=(const Xlib&) = delete;
  bool Ok() const { return d_ != nullptr; }

  // The window manager's frame around a window (left, top, right, bottom); zero without one.
  host::WindowRect FrameExtents(unsigned long window) {
    host::WindowRect f;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, window, XInternAtom(d_, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 4) {
      const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
      f = {int32_t(v[0]), int32_t(v[2]), int32_t(v[1]), int32_t(v[3])};
    }
    if (data) XFree(data);
    return f;
  }
  // The names of the atoms a window's property lists (_NET_WM_WINDOW_TYPE,
  // _NET_WM_ALLOWED_ACTIONS); empty when it has none.
  std::vector<std::string> AtomNames(unsigned long window, const char* property) {
    std::vector<std::string> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, window, XInternAtom(d_, property, False), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i)
        if (char* name = XGetAtomName(d_, atoms[i])) {
          out.emplace_back(name);
          XFree(name);
        }
    }
    if (data) XFree(data);
    return out;
  }
  // The part of the screen the window manager leaves to windows (panels
  // take the rest); the whole screen when it says nothing.
  host::WindowRect WorkArea() {
    const int screen = DefaultScreen(d_);
    host::WindowRect r{0, 0, DisplayWidth(d_, screen), DisplayHeight(d_, screen)};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
      const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
      r = {int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3])};
    }
    if (data) XFree(data);
    return r;
  }
  std::string Name(unsigned long window) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(d_, window, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }
  unsigned long Focus() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(d_, &w, &revert);
    return w;
  }
  void Click(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XFlush(d_);
    usleep(100000);
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XFlush(d_);
    usleep(100000);
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XFlush(d_);
  }

 private:
  Display* d_;
};

const host::Font& BoxFont() {
  static host::FontPtr font = host::msgbox::BoxFont();
  return *font;
}

// The probe's box window: its viewable window of the box's size.
bool WaitForBox(velkx::XDisplay& x, Process& p, const host::msgbox::Layout& layout, velkx::WindowInfo* out) {
  return velkx::WaitFor(
             [&] {
               for (const velkx::WindowInfo& w : x.WindowsOf(p.pid()))
                 if (w.viewable && w.width == layout.width && w.height == layout.height) {
                   *out = w;
                   return true;
                 }
               return p.Exited();
             },
             kPatience) &&
         !p.Exited();
}

// Pixels of the box on the screen that differ from the box's own picture
// by more than `tolerance` in a channel. The box is looked up afresh, as a
// window manager may move it once it has framed it.
int DifferingPixels(velkx::XDisplay& x, Process& p, const host::msgbox::Layout& layout, const host::Surface& expected,
                    int tolerance) {
  velkx::WindowInfo w;
  if (!WaitForBox(x, p, layout, &w)) return -1;
  const velkx::Picture pic = x.Grab(w.x, w.y, w.width, w.height);
  int differ = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int xx = 0; xx < pic.width; ++xx) {
      const uint32_t a = pic.At(xx, y), b = expected.GetRaw(xx, y) & 0xFFFFFF;
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
          ++differ;
          break;
        }
    }
  return differ;
}

// With VELK_BOX_PICTURES=FOLDER set, keeps a picture of the whole screen as
// FOLDER/NAME.png, to look at.
void KeepPicture(velkx::XDisplay& x, const std::string& name) {
  const char* folder = std::getenv("VELK_BOX_PICTURES");
  if (!folder || !*folder) return;
  const velkx::Picture pic = x.Grab(0, 0, x.Width(), x.Height());
  std::filesystem::create_directories(folder);
  velktest::WriteFile(std::string(folder) + "/" + name + ".png",
                      velktest::MakePng(pic.width, pic.height, [&](int px, int py) { return 0xFF000000u | pic.At(px, py); }));
}

std::string FileText(const std::string& path) {
  const velktest::Bytes b = velktest::ReadFile(path);
  return host::SjisToUtf8(std::string(b.begin(), b.end()));
}

struct BoxRun {
  std::string text;  // UTF-8, "\r" for a carriage return
  uint32_t type;
};

std::string ProbeText(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

// What a person sees: the box's text in Japanese, its icon and its buttons,
// pixel for pixel as the runtime's font code draws them, on 24- and 16-bit
// screens with and without a window manager; Enter then answers the default
// button.
TEST(X11MessageBox, ShowsItsJapaneseTextAndButtonsAsTheFontDrawsThem) {
  REQUIRE_PROGRAM("Xvfb");
  ASSERT_TRUE(host::msgbox::BoxFont());
  struct Case {
    int depth;
    bool windowManager;
    BoxRun box;
  };
  const Case cases[] = {
      {24, false, {"オブジェクト数が多過ぎます。\r\n処理を中断します。", host::MB_OK | host::MB_ICONWARNING}},
      {24, true, {"フルスクリーンモードで起動しますか？", host::MB_YESNO | host::MB_ICONQUESTION}},
      {16, false, {"イベント定義エラー\r　シーン:#1 イベント:2\r【テスト】", host::MB_OKCANCEL | host::MB_DEFBUTTON2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.depth << "-bit, " << (c.windowManager ? "openbox" : "no window manager")
                                      << ", " << c.box.text);
    if (c.windowManager && !ProgramExists("openbox")) continue;
    velkx::XDisplay x(1024, 768, c.depth);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (c.windowManager) {
      ASSERT_TRUE(x.StartWindowManager({"openbox"}));
    }
    velktest::TempDir dir;
    const std::string textSjis = host::Utf8ToSjis(c.box.text);
    const host::msgbox::Layout layout =
        host::msgbox::LayOut(BoxFont(), textSjis, host::Utf8ToSjis(kCaption), c.box.type, 1024, 768);
    host::Surface expected(layout.width, layout.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
    host::msgbox::Render(expected, BoxFont(), layout, c.box.type, layout.defaultIndex, -1);

    Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(c.box.type), ProbeText(c.box.text), kCaption}, dir.path());
    velkx::WindowInfo w;
    ASSERT_TRUE(WaitForBox(x, probe, layout, &w));
    int differ = -1;
    const int tolerance = c.depth == 24 ? 0 : 8;  // a 16-bit screen rounds the colours
    EXPECT_TRUE(velkx::WaitFor([&] { return (differ = DifferingPixels(x, probe, layout, expected, tolerance)) == 0; }, kPatience))
        << differ << " pixels differ";
    x.Key("Return");
    ASSERT_TRUE(probe.WaitForExit());
    EXPECT_EQ(probe.ExitCode(), host::DefaultMessageBoxAnswer(c.box.type));
  }
}

// Keys pressed on the keyboard (through the X server) answer as each button
// set says, and a click answers the button clicked.
TEST(X11MessageBox, KeysAndClicksOnTheServerAnswerIt) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    uint32_t type;
    std::vector<const char*> keys;  // empty: click the second button
    int answer;
  };
  const Case cases[] = {
      {host::MB_OK | host::MB_ICONWARNING, {"Escape"}, host::IDOK},
      {host::MB_OKCANCEL, {"Escape"}, host::IDCANCEL},
      {host::MB_YESNO | host::MB_DEFBUTTON2, {"Return"}, host::IDNO},
      // Esc does nothing on Yes/No; Tab moves the focus to No.
      {host::MB_YESNO | host::MB_ICONQUESTION, {"Escape", "Tab", "Return"}, host::IDNO},
      {host::MB_YESNO, {"y"}, host::IDYES},
      {host::MB_YESNOCANCEL, {}, host::IDNO},
  };
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  Xlib xl(x);
  ASSERT_TRUE(xl.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", " << c.keys.size() << " keys");
    velktest::TempDir dir;
    const std::string text = "はい・いいえ";
    const host::msgbox::Layout layout = host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis(text),
                                                             host::Utf8ToSjis(kCaption), c.type, 1024, 768);
    Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(c.type), text, kCaption}, dir.path());
    velkx::WindowInfo w;
    ASSERT_TRUE(WaitForBox(x, probe, layout, &w));
    // The box takes the keyboard focus itself.
    EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == w.id; }, kPatience));
    if (c.keys.empty()) {
      const host::Rect& r = layout.buttons[1].rect;
      xl.Click(w.x + (r.left + r.right) / 2, w.y + (r.top + r.bottom) / 2);
    }
    for (const char* key : c.keys) {
      x.Key(key);
      usleep(200000);
    }
    ASSERT_TRUE(probe.WaitForExit());
    EXPECT_EQ(probe.ExitCode(), c.answer);
  }
}

// A request to end the program (SIGTERM) while the box is open closes it;
// the process ends.
TEST(X11MessageBox, SigtermEndsAProcessWhoseBoxIsOpen) {
  REQUIRE_PROGRAM("Xvfb");
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  velktest::TempDir dir;
  const uint32_t type = host::MB_YESNO | host::MB_ICONQUESTION;  // Esc and the close button do nothing here
  const host::msgbox::Layout layout =
      host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis("終了？"), host::Utf8ToSjis(kCaption), type, 1024, 768);
  Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(type), "終了？", kCaption}, dir.path());
  velkx::WindowInfo w;
  ASSERT_TRUE(WaitForBox(x, probe, layout, &w));
  ::kill(probe.pid(), SIGTERM);
  ASSERT_TRUE(probe.WaitForExit(10));
  EXPECT_EQ(probe.ExitCode(), host::MessageBoxQuitAnswer(type));
}

// Without a window manager and under openbox, at two screen sizes, the box
// with its frame lies wholly on the screen: centred on an owner in the
// middle, and pushed back onto the screen when the owner hangs off an edge.
TEST(X11MessageBox, LiesOnTheScreenWithAndWithoutAWindowManager) {
  REQUIRE_PROGRAM("Xvfb");
  struct Owner {
    const char* what;
    bool present;
    int x, y, w, h;
    bool centred;  // the box's centre is the owner's
  };
  const Owner owners[] = {
      {"no owner", false, 0, 0, 0, 0, true},
      {"owner in the middle", true, 200, 150, 640, 480, true},
      {"owner off the bottom right", true, 700, 500, 640, 480, false},
      {"owner off the top left", true, -500, -350, 640, 480, false},
  };
  struct Screen {
    int width, height;
  };
  for (const Screen s : {Screen{1024, 768}, Screen{1366, 768}})
    for (bool wm : {false, true}) {
      SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << (wm ? ", openbox" : ", no window manager"));
      if (wm && !ProgramExists("openbox")) continue;
      velkx::XDisplay x(s.width, s.height, 24);
      ASSERT_TRUE(x.Ok()) << x.Error();
      if (wm) {
        ASSERT_TRUE(x.StartWindowManager({"openbox"}));
      }
      Xlib xl(x);
      ASSERT_TRUE(xl.Ok());
      for (const Owner& o : owners) {
        SCOPED_TRACE(o.what);
        velktest::TempDir dir;
        const std::string text = "オブジェクト数が多過ぎます。";
        const uint32_t type = host::MB_OK | host::MB_ICONWARNING;
        const host::msgbox::Layout layout = host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis(text),
                                                                 host::Utf8ToSjis(kCaption), type, s.width, s.height);
        std::vector<std::string> args{std::to_string(type), text, kCaption};
        if (o.present)
          for (int v : {o.x, o.y, o.w, o.h}) args.push_back(std::to_string(v));
        Process probe(x, VELK_MSGBOX_PROBE, args, dir.path());
        velkx::WindowInfo w;
        ASSERT_TRUE(WaitForBox(x, probe, layout, &w));
        // What is wrong with the box's place now; empty once it is right. A
        // window manager frames and the box moves a moment after it shows.
        auto problems = [&] {
          std::string out;
          if (!WaitForBox(x, probe, layout, &w)) return std::string("no box");
          const host::WindowRect f = xl.FrameExtents(w.id);
          if (wm && f.top <= 0) out += " no frame yet;";
          if (w.x - f.left < 0 || w.y - f.top < 0 || w.x + w.width + f.right > s.width ||
              w.y + w.height + f.bottom > s.height)
            out += " off the screen;";
          if (o.centred) {
            int cx = s.width / 2, cy = s.height / 2;
            if (o.present) {
              // The owner where it ended up, with its frame if any.
              for (const velkx::WindowInfo& ow : x.WindowsOf(probe.pid()))
                if (ow.id != w.id && ow.width == o.w && ow.height == o.h) {
                  const host::WindowRect of = xl.FrameExtents(ow.id);
                  cx = ow.x - of.left + (of.left + o.w + of.right) / 2;
                  cy = ow.y - of.top + (of.top + o.h + of.bottom) / 2;
                }
            }
            const int bx = w.x - f.left + (f.left + w.width + f.right) / 2;
            const int by = w.y - f.top + (f.top + w.height + f.bottom) / 2;
            if (std::abs(bx - cx) > 2 || std::abs(by - cy) > 2)
              out += " centre " + std::to_string(bx) + "," + std::to_string(by) + " not " + std::to_string(cx) + "," +
                     std::to_string(cy) + ";";
          }
          if (!out.empty())
            out = "box at " + std::to_string(w.x) + "," + std::to_string(w.y) + " frame " + std::to_string(f.left) +
                  "," + std::to_string(f.top) + "," + std::to_string(f.right) + "," + std::to_string(f.bottom) + ":" +
                  out;
          return out;
        };
        std::string wrong;
        EXPECT_TRUE(velkx::WaitFor([&] { return (wrong = problems()).empty(); }, kPatience)) << wrong;
        KeepPicture(x, std::to_string(s.width) + "x" + std::to_string(s.height) + (wm ? "-openbox-" : "-bare-") +
                           std::to_string(&o - owners));
        x.Key("Return");
        ASSERT_TRUE(probe.WaitForExit());
        EXPECT_EQ(probe.ExitCode(), host::IDOK);
      }
    }
}

// The runtime's own start-up question ("full screen?"), shown before its
// window exists: readable on the screen, and SIGTERM while it is open ends
// the runtime in order (the report's end line is written).
TEST(X11MessageBox, TheRuntimesStartUpQuestionReadsAndSigtermEndsTheRuntime) {
  REQUIRE_PROGRAM("Xvfb");
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  velktest::GameFolder game;
  game.Settings("Box", 320, 240);
  for (formats::StageInfo& row : game.Rows())
    if (row.code == formats::kCodeStartMode) row.SetText("1");  // ask at start
  velktest::EventFileBuilder ev(2, 2, 2);
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
  const std::string exe = game.path() + "/VelkDebug";
  std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing);
  ::chmod(exe.c_str(), 0755);

  const uint32_t type = host::MB_YESNO | host::MB_ICONQUESTION;
  const std::string question = host::Utf8ToSjis("フルスクリーンモードで起動しますか？");
  const host::msgbox::Layout layout =
      host::msgbox::LayOut(BoxFont(), question, host::Utf8ToSjis(kCaption), type, 1024, 768);
  host::Surface expected(layout.width, layout.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::msgbox::Render(expected, BoxFont(), layout, type, layout.defaultIndex, -1);

  Process runtime(x, exe, {}, game.path());
  velkx::WindowInfo w;
  ASSERT_TRUE(WaitForBox(x, runtime, layout, &w));
  KeepPicture(x, "runtime-start-up");
  int differ = -1;
  EXPECT_TRUE(velkx::WaitFor([&] { return (differ = DifferingPixels(x, runtime, layout, expected, 0)) == 0; }, kPatience))
      << differ << " pixels differ";
  ::kill(runtime.pid(), SIGTERM);
  ASSERT_TRUE(runtime.WaitForExit(kPatience));
  EXPECT_EQ(runtime.ExitCode(), 0);
  const velktest::Bytes report = velktest::ReadFile(game.path() + "/REPORT.TXT");
  EXPECT_NE(std::string(report.begin(), report.end()).find(host::Utf8ToSjis("……　プログラム終了　……")),
            std::string::npos);
}

// The boxes the runtime shows while its window is up (an event file that
// cannot be loaded: the loader's box, then the scene's) lie above the game's
// window, in a window and full screen, centred on it; they read as the font
// draws them and Enter answers each; the runtime then ends as they say.
TEST(X11MessageBox, TheRuntimesBoxesOverItsWindowAreCentredReadableAndAnswered) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    bool wm;
    const char* mode;  // -wm
    int ownerW, ownerH;
  };
  const Case cases[] = {{false, "window", 320, 240}, {true, "window", 320, 240}, {false, "full", 1366, 768},
                        {true, "full", 1366, 768}};
  for (const Case& c : cases) {
    const bool wm = c.wm;
    SCOPED_TRACE(::testing::Message() << c.mode << (wm ? ", openbox" : ", no window manager"));
    if (wm && !ProgramExists("openbox")) continue;
    velkx::XDisplay x(1366, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (wm) {
      ASSERT_TRUE(x.StartWindowManager({"openbox"}));
    }
    Xlib xl(x);
    ASSERT_TRUE(xl.Ok());
    velktest::GameFolder game;
    game.Settings("Box", 320, 240);
    game.Row(1, formats::kCodePackedEvents, ".\\missing.evd");
    game.WriteSceneFile();
    const std::string exe = game.path() + "/VelkDebug";
    std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing);
    ::chmod(exe.c_str(), 0755);

    // The loader's box, then the scene's.
    const uint32_t type = host::MB_ICONWARNING;
    const std::string texts[] = {
        host::Utf8ToSjis("イベントデータファイルが開けませんでした。\nアプリケーションを終了します。"),
        host::Utf8ToSjis("シーン:#1 のイベントファイルの呼び出しに失敗しました。\nアプリケーションを終了します。")};
    Process runtime(x, exe, {"-wm", c.mode}, game.path());
    for (const std::string& text : texts) {
      SCOPED_TRACE(host::SjisToUtf8(text));
      const host::msgbox::Layout layout =
          host::msgbox::LayOut(BoxFont(), text, host::Utf8ToSjis(kCaption), type, 1366, 768);
      host::Surface expected(layout.width, layout.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
      host::msgbox::Render(expected, BoxFont(), layout, type, layout.defaultIndex, -1);
      velkx::WindowInfo w;
      ASSERT_TRUE(WaitForBox(x, runtime, layout, &w)) << FileText(game.path() + "/REPORT.TXT")
                                                      << FileText(game.path() + "/stderr.txt");
      usleep(300000);
      ASSERT_TRUE(WaitForBox(x, runtime, layout, &w));
      KeepPicture(x, std::string("runtime-") + c.mode + (wm ? "-openbox-" : "-bare-") + std::to_string(&text - texts));
      int differ = -1;
      EXPECT_TRUE(velkx::WaitFor([&] { return (differ = DifferingPixels(x, runtime, layout, expected, 0)) == 0; }, kPatience))
          << differ << " pixels differ";
      // Centred on the game's window, frames included.
      bool foundOwner = false;
      for (const velkx::WindowInfo& g : x.WindowsOf(runtime.pid()))
        if (g.id != w.id && g.width == c.ownerW && g.height == c.ownerH) {
          foundOwner = true;
          const host::WindowRect gf = xl.FrameExtents(g.id), bf = xl.FrameExtents(w.id);
          EXPECT_NEAR(w.x - bf.left + (bf.left + w.width + bf.right) / 2,
                      g.x - gf.left + (gf.left + c.ownerW + gf.right) / 2, 2);
          EXPECT_NEAR(w.y - bf.top + (bf.top + w.height + bf.bottom) / 2,
                      g.y - gf.top + (gf.top + c.ownerH + gf.bottom) / 2, 2);
        }
      EXPECT_TRUE(foundOwner);
      EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == w.id; }, kPatience));
      x.Key("Return");
    }
    ASSERT_TRUE(runtime.WaitForExit());
    EXPECT_EQ(runtime.ExitCode(), 0);
  }
}

// Once the box is answered, the keyboard is the owner's again: Space pressed
// after Enter reaches the owner's window, with and without a window manager.
TEST(X11MessageBox, TheKeyboardGoesBackToTheOwner) {
  REQUIRE_PROGRAM("Xvfb");
  for (bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "openbox" : "no window manager");
    if (wm && !ProgramExists("openbox")) continue;
    velkx::XDisplay x(1024, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (wm) {
      ASSERT_TRUE(x.StartWindowManager({"openbox"}));
    }
    Xlib xl(x);
    ASSERT_TRUE(xl.Ok());
    x.MovePointer(1020, 760);  // off the owner: the focus must not follow the pointer
    velktest::TempDir dir;
    const uint32_t type = host::MB_OK | host::MB_ICONWARNING;
    const std::string text = "オブジェクト数が多過ぎます。";
    const host::msgbox::Layout layout =
        host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis(text), host::Utf8ToSjis(kCaption), type, 1024, 768);
    Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(type), text, kCaption, "100", "100", "320", "240", "space"},
                  dir.path());
    velkx::WindowInfo w;
    ASSERT_TRUE(WaitForBox(x, probe, layout, &w));
    EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == w.id; }, kPatience));
    x.Key("Return");
    EXPECT_TRUE(velkx::WaitFor([&] { return FileText(dir.path() + "/stdout.txt").find("answer") != std::string::npos; },
                               kPatience));
    usleep(300000);
    x.Key("space");
    ASSERT_TRUE(probe.WaitForExit());
    EXPECT_EQ(probe.ExitCode(), host::IDOK) << FileText(dir.path() + "/stdout.txt");
  }
}

// The window managers a box must be a dialog to.
struct Manager {
  const char* name;
  std::vector<std::string> argv;
  bool honoursNoMinimise;  // reads the Motif hints' window functions
};
const Manager kOpenbox{"openbox", {"openbox"}, false};
const Manager kIcewm{"icewm", {"icewm"}, true};
const Manager kMatchbox{"matchbox", {"matchbox-window-manager"}, true};
const Manager kMatchboxBare{"matchbox without title bars", {"matchbox-window-manager", "-use_titlebar", "no"}, true};

// The process's box: its window captioned with the engine banner, viewable
// or not (a box a window manager minimised is not).
bool FindBox(velkx::XDisplay& x, Xlib& xl, pid_t pid, velkx::WindowInfo* out) {
  for (const velkx::WindowInfo& w : x.WindowsOf(pid))
    if (xl.Name(w.id) == kCaption) {
      *out = w;
      return true;
    }
  return false;
}

bool WaitForShownBox(velkx::XDisplay& x, Xlib& xl, Process& p, velkx::WindowInfo* out) {
  return velkx::WaitFor([&] { return (FindBox(x, xl, p.pid(), out) && out->viewable) || p.Exited(); }, kPatience) &&
         !p.Exited();
}

// Pixels of the box's picture on the screen, where it stands in the window
// the box has now, that differ from `expected` by more than `tolerance`.
int PictureDiffers(velkx::XDisplay& x, const velkx::WindowInfo& w, const host::Surface& expected, int tolerance) {
  const host::Rect at = host::msgbox::PictureRect(w.width, w.height, expected.Width(), expected.Height());
  if (at.Width() != expected.Width() || at.Height() != expected.Height()) return -1;
  const velkx::Picture pic = x.Grab(w.x + at.left, w.y + at.top, at.Width(), at.Height());
  if (pic.width != at.Width()) return -1;
  int differ = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int xx = 0; xx < pic.width; ++xx) {
      const uint32_t a = pic.At(xx, y), b = expected.GetRaw(xx, y) & 0xFFFFFF;
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
          ++differ;
          break;
        }
    }
  return differ;
}

// Where a point of the picture is on the screen, in the window the box has now.
void PictureToScreen(const velkx::WindowInfo& w, const host::msgbox::Layout& layout, int px, int py, int* sx, int* sy) {
  const host::Rect at = host::msgbox::PictureRect(w.width, w.height, layout.width, layout.height);
  *sx = w.x + at.left + int(int64_t(px) * at.Width() / layout.width);
  *sy = w.y + at.top + int(int64_t(py) * at.Height() / layout.height);
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += s + " ";
  return out;
}

// What is wrong with a box as a window manager shows it; empty when right:
// a dialog, at the size it asked for (fixed), showing its picture whole, on
// the screen and centred on `centreX`, `centreY` (the owner's or the
// screen's centre, frames included), listed in a taskbar, and offering
// neither maximise, resize nor (where the manager reads the hints) minimise.
std::string BoxProblems(velkx::XDisplay& x, Xlib& xl, const velkx::WindowInfo& w, const Manager& m,
                        const host::msgbox::Layout& layout, const host::Surface& expected, int centreX, int centreY) {
  std::string out;
  const std::vector<std::string> type = xl.AtomNames(w.id, "_NET_WM_WINDOW_TYPE");
  if (type.empty() || type[0] != "_NET_WM_WINDOW_TYPE_DIALOG") out += " type " + Joined(type) + ";";
  if (w.width != layout.width || w.height != layout.height)
    out += " size " + std::to_string(w.width) + "x" + std::to_string(w.height) + " not " +
           std::to_string(layout.width) + "x" + std::to_string(layout.height) + ";";
  const int differ = PictureDiffers(x, w, expected, 0);
  if (differ != 0) out += " " + std::to_string(differ) + " pixels of the picture differ;";
  const host::WindowRect f = xl.FrameExtents(w.id);
  if (w.x - f.left < 0 || w.y - f.top < 0 || w.x + w.width + f.right > x.Width() ||
      w.y + w.height + f.bottom > x.Height())
    out += " off the screen;";
  const int bx = w.x - f.left + (f.left + w.width + f.right) / 2, by = w.y - f.top + (f.top + w.height + f.bottom) / 2;
  if (std::abs(bx - centreX) > 2 || std::abs(by - centreY) > 2)
    out += " centre " + std::to_string(bx) + "," + std::to_string(by) + " not " + std::to_string(centreX) + "," +
           std::to_string(centreY) + ";";
  // A box a manager minimised anyway must be found again.
  for (const std::string& state : xl.AtomNames(w.id, "_NET_WM_STATE"))
    if (state == "_NET_WM_STATE_SKIP_TASKBAR") out += " no taskbar entry;";
  for (const std::string& action : xl.AtomNames(w.id, "_NET_WM_ALLOWED_ACTIONS"))
    if (action == "_NET_WM_ACTION_MAXIMIZE_HORZ" || action == "_NET_WM_ACTION_MAXIMIZE_VERT" ||
        action == "_NET_WM_ACTION_RESIZE" || (m.honoursNoMinimise && action == "_NET_WM_ACTION_MINIMIZE"))
      out += " offers " + action + ";";
  return out;
}

// The runtime's boxes under window managers that used to take them for
// application windows: the start-up question (no owner yet) and the
// loader's box over the game's window are dialogs of their own size,
// readable, centred, without maximise or (where the manager honours it)
// minimise, and answered with the keyboard.
TEST(X11MessageBox, TheRuntimesBoxesAreDialogsUnderEveryWindowManager) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    const Manager* manager;
    int width, height;
  };
  const Case cases[] = {{&kMatchbox, 1366, 768}, {&kMatchboxBare, 1024, 768}, {&kOpenbox, 1366, 768},
                        {&kIcewm, 1024, 768}, {&kIcewm, 1366, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.manager->name << ", " << c.width << "x" << c.height);
    if (!ProgramExists(c.manager->argv[0].c_str())) continue;
    velkx::XDisplay x(c.width, c.height, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    ASSERT_TRUE(x.StartWindowManager(c.manager->argv));
    Xlib xl(x);
    ASSERT_TRUE(xl.Ok());

    for (bool question : {true, false}) {
      SCOPED_TRACE(question ? "the start-up question" : "the loader's box");
      velktest::GameFolder game;
      game.Settings("Box", 320, 240);
      if (question) {
        for (formats::StageInfo& row : game.Rows())
          if (row.code == formats::kCodeStartMode) row.SetText("1");
        velktest::EventFileBuilder ev(2, 2, 2);
        game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
      } else {
        game.Row(1, formats::kCodePackedEvents, ".\\missing.evd");
      }
      game.WriteSceneFile();
      const std::string exe = game.path() + "/VelkDebug";
      std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing);
      ::chmod(exe.c_str(), 0755);
      const uint32_t type = question ? host::MB_YESNO | host::MB_ICONQUESTION : host::MB_ICONWARNING;
      const std::string text =
          host::Utf8ToSjis(question ? "フルスクリーンモードで起動しますか？"
                                    : "イベントデータファイルが開けませんでした。\nアプリケーションを終了します。");
      const host::msgbox::Layout layout =
          host::msgbox::LayOut(BoxFont(), text, host::Utf8ToSjis(kCaption), type, c.width, c.height);
      host::Surface expected(layout.width, layout.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
      host::msgbox::Render(expected, BoxFont(), layout, type, layout.defaultIndex, -1);

      Process runtime(x, exe, question ? std::vector<std::string>{} : std::vector<std::string>{"-wm", "window"},
                      game.path());
      velkx::WindowInfo w;
      ASSERT_TRUE(WaitForShownBox(x, xl, runtime, &w)) << FileText(game.path() + "/stderr.txt");
      std::string wrong;
      EXPECT_TRUE(velkx::WaitFor(
          [&] {
            if (!FindBox(x, xl, runtime.pid(), &w)) return (wrong = "no box").empty();
            // The start-up question is centred on the screen's work area,
            // the loader's box on the game's window.
            const host::WindowRect area = xl.WorkArea();
            int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
            bool ownerFound = question;
            for (const velkx::WindowInfo& g : x.WindowsOf(runtime.pid()))
              if (!question && g.id != w.id && g.viewable) {
                const host::WindowRect gf = xl.FrameExtents(g.id);
                cx = g.x - gf.left + (gf.left + g.width + gf.right) / 2;
                cy = g.y - gf.top + (gf.top + g.height + gf.bottom) / 2;
                ownerFound = true;
              }
            wrong = ownerFound ? BoxProblems(x, xl, w, *c.manager, layout, expected, cx, cy) : "no game window";
            return wrong.empty();
          },
          10))
          << wrong;
      KeepPicture(x, std::string(question ? "question-" : "loader-") + c.manager->argv.back() + "-" +
                         std::to_string(c.width));
      EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == w.id; }, kPatience));
      if (question) {
        ::kill(runtime.pid(), SIGTERM);
      } else {
        // The scene's box follows; Enter answers both and ends the run.
        const unsigned long first = w.id;
        x.Key("Return");
        EXPECT_TRUE(velkx::WaitFor(
            [&] { return runtime.Exited() || (FindBox(x, xl, runtime.pid(), &w) && w.id != first && w.viewable); },
            kPatience));
        if (!runtime.Exited()) {
          EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == w.id; }, kPatience));
          x.Key("Return");
        }
      }
      ASSERT_TRUE(runtime.WaitForExit());
      EXPECT_EQ(runtime.ExitCode(), 0);
    }
  }
}

// The game's window activated (as a taskbar or Alt+Tab does) or clicked
// while its box is open hands the focus to the box, whose Enter then
// answers it; afterwards the keyboard is the game's again (Space reaches
// the owner). Without a window manager the owner is given the focus directly.
TEST(X11MessageBox, FocusToTheGameAndBackLandsOnTheBox) {
  REQUIRE_PROGRAM("Xvfb");
  const Manager kNone{"no window manager", {}, true};
  for (const Manager* m : {&kNone, &kOpenbox, &kIcewm, &kMatchbox, &kMatchboxBare})
    for (bool click : {false, true}) {
      SCOPED_TRACE(::testing::Message() << m->name << (click ? ", a click on the game" : ", the game activated"));
      if (!m->argv.empty() && !ProgramExists(m->argv[0].c_str())) continue;
      velkx::XDisplay x(1024, 768, 24);
      ASSERT_TRUE(x.Ok()) << x.Error();
      if (!m->argv.empty()) {
        ASSERT_TRUE(x.StartWindowManager(m->argv));
      }
      Xlib xl(x);
      ASSERT_TRUE(xl.Ok());
      velktest::TempDir dir;
      const uint32_t type = host::MB_OK | host::MB_ICONWARNING;
      const std::string text = "オブジェクト数が多過ぎます。";
      Process probe(x, VELK_MSGBOX_PROBE,
                    {std::to_string(type), text, kCaption, "100", "100", "320", "240", "space"}, dir.path());
      velkx::WindowInfo box;
      ASSERT_TRUE(WaitForShownBox(x, xl, probe, &box));
      ASSERT_TRUE(velkx::WaitFor([&] { return xl.Focus() == box.id; }, kPatience));
      velkx::WindowInfo owner;
      for (const velkx::WindowInfo& w : x.WindowsOf(probe.pid()))
        if (w.id != box.id) owner = w;
      ASSERT_NE(owner.id, 0u);
      if (click) {
        xl.Click(owner.x + 5, owner.y + 5);  // beside the box
      } else if (m->argv.empty()) {
        x.Focus(owner.id);
      } else {
        x.Activate(owner.id);
      }
      usleep(500000);
      EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == box.id; }, 10)) << "the focus is on " << xl.Focus();
      x.Key("Return");
      EXPECT_TRUE(velkx::WaitFor(
          [&] { return FileText(dir.path() + "/stdout.txt").find("answer") != std::string::npos; }, 10));
      usleep(300000);
      x.Key("space");
      ASSERT_TRUE(probe.WaitForExit(10));
      EXPECT_EQ(probe.ExitCode(), host::IDOK) << FileText(dir.path() + "/stdout.txt");
    }
}

// A request to minimise the box (a window manager's button, or a tool)
// does not lose it: where the manager honours the box's hints it stays, and
// elsewhere the game activated again brings it back with the focus; Enter
// then answers it.
TEST(X11MessageBox, AMinimiseAttemptDoesNotLoseTheBox) {
  REQUIRE_PROGRAM("Xvfb");
  for (const Manager* m : {&kIcewm, &kOpenbox, &kMatchbox, &kMatchboxBare}) {
    SCOPED_TRACE(m->name);
    if (!ProgramExists(m->argv[0].c_str())) continue;
    velkx::XDisplay x(1366, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    ASSERT_TRUE(x.StartWindowManager(m->argv));
    Xlib xl(x);
    ASSERT_TRUE(xl.Ok());
    velktest::TempDir dir;
    const uint32_t type = host::MB_OK | host::MB_ICONWARNING;
    Process probe(x, VELK_MSGBOX_PROBE,
                  {std::to_string(type), "オブジェクト数が多過ぎます。", kCaption, "100", "100", "320", "240"},
                  dir.path());
    velkx::WindowInfo box;
    ASSERT_TRUE(WaitForShownBox(x, xl, probe, &box));
    ASSERT_TRUE(velkx::WaitFor([&] { return xl.Focus() == box.id; }, kPatience));
    velkx::WindowInfo owner;
    for (const velkx::WindowInfo& w : x.WindowsOf(probe.pid()))
      if (w.id != box.id) owner = w;
    ASSERT_NE(owner.id, 0u);
    x.Minimise(box.id);
    usleep(1000000);
    if (m->honoursNoMinimise) {
      EXPECT_TRUE(FindBox(x, xl, probe.pid(), &box) && box.viewable) << "minimised";
    }
    x.Activate(owner.id);
    EXPECT_TRUE(velkx::WaitFor([&] { return FindBox(x, xl, probe.pid(), &box) && box.viewable; }, 10))
        << "the box stays hidden";
    EXPECT_TRUE(velkx::WaitFor([&] { return xl.Focus() == box.id; }, 10)) << "the focus is on " << xl.Focus();
    x.Key("Return");
    ASSERT_TRUE(probe.WaitForExit(10));
    EXPECT_EQ(probe.ExitCode(), host::IDOK);
  }
}

// A box that lost the focus to another program's window is answered by one
// click on a button: the click that gives it the focus counts.
TEST(X11MessageBox, OneClickAnswersABoxWithoutTheFocus) {
  REQUIRE_PROGRAM("Xvfb");
  for (const Manager* m : {&kOpenbox, &kIcewm}) {
    SCOPED_TRACE(m->name);
    if (!ProgramExists(m->argv[0].c_str())) continue;
    velkx::XDisplay x(1024, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    ASSERT_TRUE(x.StartWindowManager(m->argv));
    Xlib xl(x);
    ASSERT_TRUE(xl.Ok());
    velktest::TempDir dir;
    const uint32_t type = host::MB_YESNO | host::MB_ICONQUESTION;
    const std::string text = "フルスクリーンモードで起動しますか？";
    const host::msgbox::Layout layout =
        host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis(text), host::Utf8ToSjis(kCaption), type, 1024, 768);
    Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(type), text, kCaption, "100", "100", "320", "240"},
                  dir.path());
    velkx::WindowInfo box;
    ASSERT_TRUE(WaitForShownBox(x, xl, probe, &box));
    ASSERT_TRUE(velkx::WaitFor([&] { return xl.Focus() == box.id; }, kPatience));
    const unsigned long other = x.OpenWindow(600, 450, 300, 200, 0x3060A0, true);
    ASSERT_NE(other, 0u);
    usleep(300000);
    x.Activate(other);
    ASSERT_TRUE(velkx::WaitFor([&] { return xl.Focus() == other; }, 10)) << "the focus is on " << xl.Focus();
    ASSERT_TRUE(FindBox(x, xl, probe.pid(), &box));
    const host::Rect& no = layout.buttons[1].rect;
    int sx = 0, sy = 0;
    PictureToScreen(box, layout, (no.left + no.right) / 2, (no.top + no.bottom) / 2, &sx, &sy);
    xl.Click(sx, sy);
    EXPECT_TRUE(probe.WaitForExit(10)) << "the click only focused the box";
    EXPECT_EQ(probe.ExitCode(), host::IDNO);
    x.CloseWindow(other);
  }
}

// A box sized from outside (as a tiling or full-screen-minded manager does)
// shows its picture whole: centred at its own size in a larger window,
// scaled down in a smaller one, and a click on a button where it is shown
// answers it.
TEST(X11MessageBox, ThePictureStaysWholeAndCentredInTheSizeItIsGiven) {
  REQUIRE_PROGRAM("Xvfb");
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  Xlib xl(x);
  ASSERT_TRUE(xl.Ok());
  const uint32_t type = host::MB_YESNO | host::MB_ICONQUESTION;
  const std::string text = "フルスクリーンモードで起動しますか？";
  const host::msgbox::Layout layout =
      host::msgbox::LayOut(BoxFont(), host::Utf8ToSjis(text), host::Utf8ToSjis(kCaption), type, 1024, 768);
  host::Surface expected(layout.width, layout.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::msgbox::Render(expected, BoxFont(), layout, type, layout.defaultIndex, -1);
  struct Size {
    const char* what;
    int width, height;
  };
  const Size sizes[] = {{"the whole screen", 1024, 768}, {"larger", 900, 500}, {"half", layout.width / 2, layout.height / 2}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.what);
    velktest::TempDir dir;
    Process probe(x, VELK_MSGBOX_PROBE, {std::to_string(type), text, kCaption}, dir.path());
    velkx::WindowInfo box;
    ASSERT_TRUE(WaitForShownBox(x, xl, probe, &box));
    x.Resize(box.id, size.width, size.height);
    ASSERT_TRUE(velkx::WaitFor(
        [&] { return FindBox(x, xl, probe.pid(), &box) && box.width == size.width && box.height == size.height; }, 10));
    const bool scaled = size.width < layout.width;
    if (!scaled) {
      int differ = -1;
      EXPECT_TRUE(velkx::WaitFor([&] { return (differ = PictureDiffers(x, box, expected, 0)) == 0; }, 10))
          << differ << " pixels differ where the picture should stand";
    }
    KeepPicture(x, std::string("resized-") + std::to_string(size.width));
    const host::Rect& no = layout.buttons[1].rect;
    int sx = 0, sy = 0;
    PictureToScreen(box, layout, (no.left + no.right) / 2, (no.top + no.bottom) / 2, &sx, &sy);
    usleep(300000);
    xl.Click(sx, sy);
    EXPECT_TRUE(probe.WaitForExit(10)) << "the click missed the button";
    EXPECT_EQ(probe.ExitCode(), host::IDNO);
  }
}

}  // namespace
