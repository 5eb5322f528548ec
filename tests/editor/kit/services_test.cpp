#include "editor/kit/services.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "editor/shell/editor_ui.h"
#include "tests/editor/kit/window_test_support.h"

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
  editor::RunAside([] {}, [&] { editor::RunAside([&] { inner = std::this_thread::get_id(); }); });
  EXPECT_EQ(inner, std::this_thread::get_id());
}

}  // namespace
