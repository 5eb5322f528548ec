/*
 * Tests RunAside, which runs one function on a second thread while the calling thread keeps its
 * message loop turning, and the desktop service that opens folders. The RunAside tests record
 * thread ids and use atomics for what both threads touch while the work runs; plain variables are
 * read once the call has returned. The folder test puts a script first on PATH and reads back what
 * it was passed.
 */
#include "editor/kit/services.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "editor/shell/editor_ui.h"
#include "tests/editor/kit/window_test_support.h"
#include "tests/support/fixtures.h"

namespace {

class PaintCounter : public QWidget {
 public:
  std::atomic<int> paints{0};

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// Waits up to ten seconds for `done`; a message loop that never turns makes
// the test fail rather than hang.
template <class Done>
bool WaitFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // This sleeps and handles no events, so on the GUI thread it suits only conditions met
  // elsewhere, such as a file another process writes.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class RunAsideTest : public apptest::AppTest {};

TEST_F(RunAsideTest, WindowsKeepDrawingWhileTheWorkRunsOnAnotherThread) {
  PaintCounter w;
  w.resize(100, 100);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  std::atomic<int> paintsBefore{-1};
  std::atomic<bool> fired{false};
  std::thread::id workThread, meanwhileThread;
  bool painted = false, timerSeen = false;
  editor::RunAside(
      [&] {
        workThread = std::this_thread::get_id();
        painted = WaitFor([&] { return w.paints > paintsBefore; });
        timerSeen = WaitFor([&] { return fired.load(); });
      },
      [&] {
        meanwhileThread = std::this_thread::get_id();
        // Neither the timer nor the paint that update() schedules can arrive before this function
        // returns and the thread's message loop turns.
        QTimer::singleShot(1, [&] { fired = true; });
        paintsBefore = w.paints.load();
        w.update();
      });
  EXPECT_TRUE(painted);
  EXPECT_TRUE(timerSeen);
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_EQ(meanwhileThread, std::this_thread::get_id());
}

TEST_F(RunAsideTest, AFailureInEitherPartReachesTheCallerAfterTheWorkEnded) {
  std::atomic<bool> workEnded{false};
  EXPECT_THROW(editor::RunAside([] { throw std::runtime_error("disk"); }), std::runtime_error);
  // The second function throws while the work may still be in its 20 milliseconds of sleep. The
  // call must hold the error back until the work ends, since the work writes to this test's
  // locals.
  EXPECT_THROW(editor::RunAside(
                   [&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     workEnded = true;
                   },
                   [] { throw std::logic_error("tables"); }),
               std::logic_error);
  EXPECT_TRUE(workEnded);
  // Nothing is left marked busy: the next work runs aside again, and work
  // started from within work runs in place.
  std::thread::id outer, inner;
  editor::RunAside([&] {
    outer = std::this_thread::get_id();
  });
  EXPECT_NE(outer, std::this_thread::get_id());
  // The nested call is made on the calling thread before the outer call has returned, so its work
  // must run on that same thread.
  editor::RunAside([] {}, [&] { editor::RunAside([&] { inner = std::this_thread::get_id(); }); });
  EXPECT_EQ(inner, std::this_thread::get_id());
}

// The folder button's file manager is xdg-open, started through host/core
// with the folder's path as its one argument: a stand-in first on PATH writes
// down what it was given.
TEST(DesktopServicesTest, OpenFolderHandsTheFolderToTheDesktopsOpener) {
  velktest::TempDir tools, work;
  const std::string record = tools / "record";
  // Writing to record.part and then renaming it means that once `record` exists its content is
  // complete. Each argument gets a line of its own, so a path split at its spaces would show as
  // extra lines.
  velktest::WriteFile(tools / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part' && mv '" + record +
                                              ".part' '" + record + "'\n");
  std::filesystem::permissions(tools / "xdg-open", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (tools.path() + ":" + oldPath).c_str(), 1);

  const std::string folder = work / "ゲーム $(x) 1";
  std::filesystem::create_directories(folder);
  editor::kit::DesktopServices desktop;
  EXPECT_FALSE(desktop.openFolder(QString::fromStdString(work / "missing")));
  EXPECT_TRUE(desktop.openFolder(QString::fromStdString(folder)));
  EXPECT_TRUE(WaitFor([&] { return velktest::FileExists(record); }));
  const velktest::Bytes said = velktest::ReadFile(record);
  EXPECT_EQ(std::string(said.begin(), said.end()), folder + "\n");
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
