#include "editor/shell/preview_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "formats/preview_message.h"
#include "host/ipc/copydata.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;

class PreviewLinkTest : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A private link folder so tests do not meet real previews.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) oldRuntime_ = old;
    hadRuntime_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    ShellTest::TearDown();
  }
  // Sends on a second thread while this one pumps the receiver.
  std::vector<host::ipc::Message> Deliver(host::ipc::Receiver& rx, const std::function<void()>& send) {
    std::vector<host::ipc::Message> got;
    std::thread t(send);
    for (int k = 0; k < 200 && got.empty(); ++k) {
      rx.Poll([&](const host::ipc::Message& m) {
        got.push_back(m);
        return 1u;
      });
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    t.join();
    return got;
  }
  velktest::TempDir dir;
  std::string oldRuntime_;
  bool hadRuntime_ = false;
};

TEST_F(PreviewLinkTest, TitleDropsTrailingBlanks) {
  S().gGameTitle = "My Game  ";
  EXPECT_EQ(PreviewWindowTitle(), "My Game - Preview");
}

TEST_F(PreviewLinkTest, NoWindowSendsNothingButKeepsTheSceneText) {
  NotifyPreviewReload(12);
  EXPECT_EQ(S().gPreviewSceneText, "12");
  SendEventToPreview(3);
  EXPECT_EQ(S().gPreviewSceneText, "3");
  ClosePreview();
}

TEST_F(PreviewLinkTest, MessagesReachThePreviewWindow) {
  S().gGameTitle = "Game ";
  host::ipc::Receiver rx;
  ASSERT_TRUE(rx.Register("Game - Preview"));

  auto got = Deliver(rx, [] { NotifyPreviewReload(12); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 100000u);
  EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{'1', '2', 0}));

  S().gNowScene = 4;
  S().gNowEventID = 7;
  S().CommitEvent(7, 1, 400, velktest::CharacterEvent({.x = 3, .text = "abc"}).block);
  got = Deliver(rx, [] { SendEventToPreview(4); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 101000u);
  auto p = formats::PreviewEventUpdatePayload::Decode(got[0].bytes);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scene, 4);
  EXPECT_EQ(p->eventId, 7);
  EXPECT_EQ(p->status, 400);
  EXPECT_EQ(p->kind, 1);
  EXPECT_EQ(p->block, velktest::CharacterEvent({.x = 3, .text = "abc"}).block);

  got = Deliver(rx, [] { ClosePreview(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 199999u);
  EXPECT_EQ(got[0].bytes, std::vector<uint8_t>{0});
}

TEST_F(PreviewLinkTest, IncludeRowSendsAZeroBlock) {
  S().gNowEventID = 2;
  S().CommitEvent(2, 5, 200, velktest::IncludeEvent(1, 1, ".\\a.evd").block);
  auto p = formats::PreviewEventUpdatePayload::Decode(BuildPreviewEventRecord());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, 5);
  EXPECT_EQ(p->status, 200);
  EXPECT_EQ(p->block, formats::EventDataBlock{});
}

}  // namespace
