/*
 * Checks which answer a message box gives when a test script, a presenter or nobody is there to
 * click. Queued answers are used up first in, first out; with none left and no display, the text
 * goes to standard error and the default button is the answer. The tests steer this through
 * process-wide state: the SDL_VIDEODRIVER and DISPLAY variables, the capture switch and the
 * registered presenter. Each test that captures therefore holds a Capturing object, and the
 * presenter test unregisters its presenter before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/msgbox.h"

namespace {

// Keeps capture on for one test. The destructor switches it off even when a failed ASSERT returns
// from the test early; the dummy video driver stays set in the environment.
struct Capturing {
  Capturing() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    host::test::CaptureMessageBoxes(true);
  }
  ~Capturing() { host::test::CaptureMessageBoxes(false); }
};

TEST(MessageBox, WithoutDisplayWritesToStderrAndAnswersTheDefault) {
  Capturing capture;
  testing::internal::CaptureStderr();
  // The text is Shift-JIS, and the second byte of its first character is 0x5C, the code of a
  // backslash. Of the buttons Yes and No the second is the default, hence IDNO below.
  int answer = host::MessageBox("\x95\x5C\x8E\xA6", "Caption", host::MB_YESNO | host::MB_DEFBUTTON2 | host::MB_ICONQUESTION);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, host::IDNO);
  EXPECT_NE(err.find("Caption"), std::string::npos);
  EXPECT_NE(err.find("表示"), std::string::npos);  // shown as UTF-8

  auto calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].textSjis, "\x95\x5C\x8E\xA6");
  EXPECT_EQ(calls[0].captionSjis, "Caption");
  EXPECT_EQ(calls[0].type, host::MB_YESNO | host::MB_DEFBUTTON2 | host::MB_ICONQUESTION);
  EXPECT_EQ(calls[0].answer, host::IDNO);
  // Taking the calls also empties the record, so a second take finds nothing.
  EXPECT_TRUE(host::test::TakeMessageBoxCalls().empty());
}

TEST(MessageBox, ScriptedAnswersAreUsedInOrder) {
  Capturing capture;
  host::test::QueueMessageBoxAnswer(host::IDYES);
  host::test::QueueMessageBoxAnswer(host::IDCANCEL);
  EXPECT_EQ(host::MessageBox("q1", "c", host::MB_YESNOCANCEL), host::IDYES);
  EXPECT_EQ(host::MessageBox("q2", "c", host::MB_YESNOCANCEL), host::IDCANCEL);
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::MessageBox("q3", "c", host::MB_YESNOCANCEL), host::IDYES);  // queue empty: default
  testing::internal::GetCapturedStderr();
  auto calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].textSjis, "q2");
  EXPECT_EQ(calls[1].answer, host::IDCANCEL);
}

// Per button set: the buttons, what the box answers unasked, on Esc and when
// the program is asked to end while it is open.
TEST(MessageBox, AnswersOfEachButtonSet) {
  struct Case {
    uint32_t type;
    std::vector<int> buttons;
    // An onEscape of 0 means Esc gives no answer: that holds for the sets with several buttons and
    // no Cancel. A request to quit still gets a real button from every set here, such as IDNO for
    // Yes/No.
    int byDefault, onEscape, onQuit;
  };
  using namespace host;
  const Case cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OK | MB_ICONWARNING, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0, IDABORT},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0, IDNO},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, IDCANCEL},  // no third button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // MB_RETRYCANCEL with MB_DEFBUTTON3 has two buttons only, so the default falls back to the
    // first one, IDRETRY.
    EXPECT_EQ(MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.byDefault);
    EXPECT_EQ(MessageBoxEscapeAnswer(c.type), c.onEscape);
    EXPECT_EQ(MessageBoxQuitAnswer(c.type), c.onQuit);
  }
}

// A presenter is asked while a display exists; one that cannot show the box
// leaves it to standard error and the default button.
TEST(MessageBox, GoesToThePresenterWhileADisplayExists) {
  struct Presenter : host::MessageBoxPresenter {
    bool canShow = true;
    int calls = 0;
    // Sets the answer to No even when it returns false, so a Yes from MessageBox proves that a
    // failed presenter's answer is thrown away.
    bool Show(std::string_view, std::string_view, uint32_t, int* answer) override {
      ++calls;
      *answer = host::IDNO;
      return canShow;
    }
  } presenter;
  host::SetMessageBoxPresenter(&presenter);
  const char* display = std::getenv("DISPLAY");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string saved = display ? display : "";
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("DISPLAY", ":98765", 1);  // named; the presenter is what would open it
  EXPECT_EQ(host::MessageBox("q", "c", host::MB_YESNO), host::IDNO);
  EXPECT_EQ(presenter.calls, 1);
  presenter.canShow = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::MessageBox("q", "c", host::MB_YESNO), host::IDYES);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[c] q"), std::string::npos);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  presenter.canShow = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::MessageBox("q", "c", host::MB_YESNO), host::IDYES);  // no display: not asked
  testing::internal::GetCapturedStderr();
  // The first two boxes reached the presenter; the third did not, although it could have shown it.
  EXPECT_EQ(presenter.calls, 2);
  // The presenter is a local object, so the registered pointer must be cleared before it goes out
  // of scope.
  host::SetMessageBoxPresenter(nullptr);
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

}  // namespace
