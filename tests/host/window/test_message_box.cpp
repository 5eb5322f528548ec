#include <gtest/gtest.h>

#include <cstdlib>

#include "host/core/msgbox.h"

namespace {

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

TEST(MessageBox, DefaultButtons) {
  struct Case {
    uint32_t type;
    int answer;
  };
  const Case cases[] = {
      {host::MB_OK, host::IDOK},
      {host::MB_OK | host::MB_ICONWARNING, host::IDOK},
      {host::MB_OKCANCEL | host::MB_DEFBUTTON2, host::IDCANCEL},
      {host::MB_ABORTRETRYIGNORE | host::MB_DEFBUTTON3, host::IDIGNORE},
      {host::MB_YESNOCANCEL, host::IDYES},
      {host::MB_YESNO | host::MB_DEFBUTTON2, host::IDNO},
      {host::MB_RETRYCANCEL | host::MB_DEFBUTTON3, host::IDRETRY},  // no third button
  };
  for (const Case& c : cases) EXPECT_EQ(host::DefaultMessageBoxAnswer(c.type), c.answer) << c.type;
}

}  // namespace
