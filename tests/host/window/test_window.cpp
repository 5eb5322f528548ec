/*
 * Feeds synthetic SDL events to a host window and checks the Win32-style messages that come out:
 * their order, their parameters and the key state seen with each. The fixture creates a window
 * whose procedure records what it receives in gSeen; a test pushes events, then Drain pumps the
 * queue into the procedure and returns the record. Sent messages reach the same record without a
 * pump, so a test that checks them clears gSeen, makes the call and reads gSeen at once. SetUp
 * empties the record before it creates the window, because creation already sends messages.
 */
#include "host/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "host/input/devices.h"
#include "host/ipc/copydata.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

// The key flags have defaults so that Drain can add WM_QUIT from three values; that message never
// passes through the procedure.
struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool altDown = false;   // GetKeyState(VK_MENU) as the procedure saw it
  bool shiftDown = false;
};
std::vector<Seen> gSeen;
std::vector<uint8_t> gCopyBytes;
// Keeps the kind of the last WM_COPYDATA, so it means something only after a copy has arrived in
// the running test.
uintptr_t gCopyKind = 0;
// Makes the procedure destroy its own window while the sender is still waiting for the answer.
bool gDestroyOnCopy = false;

// Records before it acts, so messages that DefWindowProc sends from inside this call land after
// the one that caused them. A negative key state means the key is down, and it is read here
// because a later look could show another moment.
intptr_t RecordingProc(Window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
  gSeen.push_back({m, wp, lp, GetKeyState(VK_MENU) < 0, GetKeyState(VK_SHIFT) < 0});
  switch (m) {
    case WM_DESTROY:
      // Puts the WM_QUIT in the queue that the closing tests expect as their last entry.
      PostQuitMessage(0);
      return 0;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<const CopyDataStruct*>(lp);
      gCopyKind = cds->dwData;
      auto* p = static_cast<const uint8_t*>(cds->lpData);
      // The block is only good while the message is being handled, so its bytes are copied out.
      gCopyBytes.assign(p, p + cds->cbData);
      // Comes after the copy, and w is not used again below it, because the window is gone from
      // here on.
      if (gDestroyOnCopy) DestroyWindow(w);
      // An arbitrary answer; CopyDataArrivesByTitleDuringThePump expects the same number back in
      // the sender's thread.
      return 1234;
    }
    default:
      return DefWindowProc(w, m, wp, lp);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder each time: a pid-named one may survive a killed run and
    // hold registrations that look like ours.
    std::string pattern = (fs::temp_directory_path() / "velk-window-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, hence the writable string,
    // which then becomes base_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    // Must be set before CreateAppWindow, so that what the window registers goes into the new
    // folder.
    setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
    gSeen.clear();
    gCopyBytes.clear();
    gDestroyOnCopy = false;
    test::ResetMessageState();
    WindowDesc d;
    d.titleSjis = "Velk-Engine";
    d.x = 100;
    d.y = 50;
    d.clientWidth = 320;
    d.clientHeight = 240;
    d.proc = RecordingProc;
    win_ = CreateAppWindow(d);
    ASSERT_NE(win_, nullptr) << SDL_GetError();
  }
  // The drain takes out the WM_QUIT that the procedure posts on WM_DESTROY, so it does not end the
  // next test's pump. Lifting the clip covers a test that stopped halfway, and the folder goes
  // last, when the window no longer needs it.
  void TearDown() override {
    DestroyWindow(win_);
    Drain();
    test::ResetMessageState();
    ClipCursor(nullptr);
    fs::remove_all(base_);
  }

  // Dispatches everything pending; returns the messages the procedure saw.
  std::vector<Seen> Drain() {
    // Forgets what was sent before the pump, such as the WM_ACTIVATEAPP from ShowWindow; the
    // result covers this drain alone.
    gSeen.clear();
    Msg m;
    while (PeekMessage(&m, true)) {
      // WM_QUIT belongs to no window and cannot be dispatched, so it is noted by hand to keep its
      // place in the order.
      if (m.message == WM_QUIT) {
        gSeen.push_back({WM_QUIT, m.wParam, 0});
        continue;
      }
      DispatchMessage(m);
    }
    return gSeen;
  }
  // Reduces a record to message numbers. Paint and cursor messages can fall between the ones under
  // test, so they are dropped unless skipPaint is false.
  static std::vector<uint32_t> Names(const std::vector<Seen>& s, bool skipPaint = true) {
    std::vector<uint32_t> out;
    for (auto& e : s)
      if (!(skipPaint && (e.message == WM_PAINT || e.message == WM_SETCURSOR))) out.push_back(e.message);
    return out;
  }

  fs::path base_;
  Window* win_ = nullptr;
};

TEST_F(WindowTest, CreationSizeMoveShowAndPaint) {
  // Creation sent the client size and origin.
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, WM_SIZE);
  // The width is in the low word and the height in the high word: 240 * 65536 + 320 = 15728960.
  EXPECT_EQ(gSeen[0].lParam, MakeLParam(320, 240));
  EXPECT_EQ(gSeen[1].message, WM_MOVE);
  EXPECT_EQ(gSeen[1].lParam, MakeLParam(100, 50));
  gSeen.clear();
  // No pump follows: both messages must have been sent by the time the call returns, the size
  // before the position.
  SetWindowPos(win_, 10, 20, 300, 200, false);
  ASSERT_GE(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, WM_SIZE);
  EXPECT_EQ(gSeen[0].lParam, MakeLParam(300, 200));
  EXPECT_EQ(gSeen[1].message, WM_MOVE);
  EXPECT_EQ(gSeen[1].lParam, MakeLParam(10, 20));
  int32_t x = 0, y = 0;
  GetClientOrigin(win_, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  gSeen.clear();
  ShowWindow(win_, true);
  // Activation is sent at once, while the first paint waits for the pump below.
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(gSeen[0].wParam, 1u);
  EXPECT_TRUE(WindowActive());
  auto seen = Drain();
  int paints = 0;
  for (auto& s : seen) paints += s.message == WM_PAINT;
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(Drain().empty());  // painted: nothing more
  InvalidateWindow(win_);
  UpdateWindow(win_);
  // The last Drain left gSeen empty, so the single entry is the paint that UpdateWindow sent
  // without going through the queue.
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, WM_PAINT);
}

TEST_F(WindowTest, KeysBecomeKeyAndSystemKeyMessages) {
  ShowWindow(win_, true);
  Drain();
  test::PushKey(SDL_SCANCODE_F11, true);
  test::PushKey(SDL_SCANCODE_F11, false);
  test::PushKey(SDL_SCANCODE_LALT, true);
  test::PushKey(SDL_SCANCODE_RETURN, true);
  // Drained while Alt is still held, so that the line below can ask for its state; the second half
  // is appended later.
  auto seen = Drain();
  EXPECT_LT(GetKeyState(VK_MENU), 0);
  test::PushKey(SDL_SCANCODE_RETURN, false);
  test::PushKey(SDL_SCANCODE_LALT, false);
  test::PushKey(SDL_SCANCODE_F10, true);
  test::PushKey(SDL_SCANCODE_ESCAPE, true);
  // The last argument marks an automatic repeat, a second key-down with no release in between.
  test::PushKey(SDL_SCANCODE_ESCAPE, true, true);
  auto more = Drain();
  seen.insert(seen.end(), more.begin(), more.end());
  // Enter is a system key both ways because Alt is held around it, F10 is one without Alt, and the
  // repeated Escape counts as another key-down.
  struct Want {
    uint32_t message;
    uintptr_t vk;
  } want[] = {
      {WM_KEYDOWN, VK_F11},     {WM_KEYUP, VK_F11},         {WM_SYSKEYDOWN, VK_MENU},
      {WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSKEYUP, VK_RETURN}, {WM_SYSKEYUP, VK_MENU},
      {WM_SYSKEYDOWN, VK_F10},  {WM_KEYDOWN, VK_ESCAPE},    {WM_KEYDOWN, VK_ESCAPE},
  };
  // Compared without the Names filter, as the drain after ShowWindow has already taken the first
  // paint.
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].message, want[i].message) << i;
    EXPECT_EQ(seen[i].wParam, want[i].vk) << i;
  }
  // Bit 29 of lParam tells that Alt was held; entry 3 is Enter going down, entry 0 is F11 alone.
  EXPECT_TRUE(seen[3].lParam & (1 << 29));          // Alt held with Enter
  EXPECT_FALSE(seen[0].lParam & (1 << 29));
  // The scan code sits in bits 16 to 23, hence the shift by 16 and the mask.
  EXPECT_EQ((seen[0].lParam >> 16) & 0xFF, 0x57);   // F11's scan code
  // Bit 30 holds the key's previous state, which tells the repeat (entry 8) from the first press
  // (entry 7).
  EXPECT_TRUE(seen[8].lParam & (1 << 30));          // the repeat saw the key down already
  EXPECT_FALSE(seen[7].lParam & (1 << 30));
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

// Keys typed in one burst arrive in one poll: each message still sees the
// key state as it was when that key went down or up, on either side.
TEST_F(WindowTest, EachKeyMessageSeesTheKeyStateOfItsOwnMoment) {
  ShowWindow(win_, true);
  Drain();
  // VK_MENU stands for both Alt keys, so each side must give the same result.
  for (int alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}) {
    SCOPED_TRACE(alt);
    test::PushKey(alt, true);
    test::PushKey(SDL_SCANCODE_RETURN, true);
    test::PushKey(SDL_SCANCODE_RETURN, false);
    test::PushKey(alt, false);
    test::PushKey(SDL_SCANCODE_RETURN, true);
    const auto seen = Drain();
    ASSERT_EQ(seen.size(), 5u);
    // A key's own message already sees its new state: Alt reads as down in its key-down (0) and as
    // up in its release (3).
    const bool altAt[] = {true, true, true, false, false};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].altDown, altAt[i]) << i;
    EXPECT_EQ(seen[1].message, WM_SYSKEYDOWN);
    EXPECT_EQ(seen[1].wParam, uintptr_t(VK_RETURN));
    EXPECT_EQ(seen[4].message, WM_KEYDOWN);
    // Lets go of Enter, or the next round would start with it still held.
    test::PushKey(SDL_SCANCODE_RETURN, false);
    Drain();
  }
  // Shift stays down while one of its two keys is held.
  test::PushKey(SDL_SCANCODE_LSHIFT, true);
  test::PushKey(SDL_SCANCODE_RSHIFT, true);
  test::PushKey(SDL_SCANCODE_RSHIFT, false);
  test::PushKey(SDL_SCANCODE_A, true);
  test::PushKey(SDL_SCANCODE_LSHIFT, false);
  test::PushKey(SDL_SCANCODE_A, false);
  const auto seen = Drain();
  ASSERT_EQ(seen.size(), 6u);
  // Entry 2 is the release of right Shift with left Shift still down, so it stays true; it turns
  // false at entry 4, the release of the left one.
  const bool shiftAt[] = {true, true, true, true, false, false};
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].shiftDown, shiftAt[i]) << i;
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
}

TEST_F(WindowTest, AltF4ClosesThroughTheDefaultProcedure) {
  ShowWindow(win_, true);
  Drain();
  test::PushKey(SDL_SCANCODE_LALT, true);
  test::PushKey(SDL_SCANCODE_F4, true);
  auto names = Names(Drain());
  // The two key messages are Alt and F4. From F4 the default procedure goes on to WM_SYSCOMMAND
  // and WM_CLOSE, which destroys the window, and WM_QUIT comes last out of the queue.
  std::vector<uint32_t> want = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_QUIT};
  EXPECT_EQ(names, want);
  EXPECT_FALSE(IsWindow(win_));
}

TEST_F(WindowTest, KeysAlsoReachTheKeyboardDevice) {
  ShowWindow(win_, true);
  auto kb = CreateKeyboard();
  // Buffered events need a buffer, and DirectInput wants its size set before the device is
  // acquired.
  kb->SetBufferSize(16);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  test::PushKey(SDL_SCANCODE_Z, true);
  Drain();
  DeviceObjectData d[4];
  // Goes in as the room in d and comes back as the number of events read, here 1 of 4.
  uint32_t n = 4;
  kb->GetDeviceData(d, &n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(d[0].ofs, 0x2Cu);
}

TEST_F(WindowTest, MouseMessagesWithDoubleClicks) {
  ShowWindow(win_, true);
  Drain();
  test::PushMouseMotion(win_, 200, 100, 5, 0);
  test::PushMouseButton(win_, SDL_BUTTON_LEFT, true, 1, 200, 100);
  test::PushMouseButton(win_, SDL_BUTTON_LEFT, false, 1, 200, 100);
  // The click count, 2 here, turns a press into WM_LBUTTONDBLCLK; a release stays a plain
  // button-up whatever its count, as the right button shows.
  test::PushMouseButton(win_, SDL_BUTTON_LEFT, true, 2, 200, 100);
  test::PushMouseButton(win_, SDL_BUTTON_RIGHT, true, 1, 3, 4);
  test::PushMouseButton(win_, SDL_BUTTON_RIGHT, true, 2, 3, 4);
  test::PushMouseButton(win_, SDL_BUTTON_RIGHT, false, 2, 3, 4);
  auto seen = Drain();
  std::vector<uint32_t> want = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP};
  EXPECT_EQ(Names(seen), want);
  // Searched for rather than taken by index, since a cursor message may come before it.
  auto it = std::find_if(seen.begin(), seen.end(), [](auto& s) { return s.message == WM_MOUSEMOVE; });
  EXPECT_EQ(it->lParam, MakeLParam(200, 100));
  int32_t cx = 0, cy = 0;
  GetCursorPos(&cx, &cy);
  EXPECT_EQ(cx, 100 + 200);  // client origin + client position
  EXPECT_EQ(cy, 50 + 100);
}

TEST_F(WindowTest, WithoutDoubleClicksASecondClickIsAButtonDown) {
  WindowDesc d;
  d.proc = RecordingProc;
  d.doubleClicks = false;
  Window* w = CreateAppWindow(d);
  ASSERT_TRUE(w);
  Drain();
  // The click count is 2 again, but this window was made without double clicks, so it reports an
  // ordinary press.
  test::PushMouseButton(w, SDL_BUTTON_LEFT, true, 2, 1, 1);
  EXPECT_EQ(Names(Drain()), std::vector<uint32_t>{WM_LBUTTONDOWN});
  // This window shares the recording procedure, so its end posts a WM_QUIT too; the drain in
  // TearDown removes it.
  DestroyWindow(w);
}

TEST_F(WindowTest, ActivationMinimiseAndClose) {
  ShowWindow(win_, true);
  Drain();
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_FOCUS_LOST);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_FOCUS_LOST);  // no change, no message
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_MINIMIZED);
  auto seen = Drain();
  // Three events give two messages: the second loss changes nothing, and minimising a window that
  // is already inactive reports only the size.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_FALSE(InputForeground());
  EXPECT_EQ(seen[1].message, WM_SIZE);
  EXPECT_EQ(seen[1].wParam, SIZE_MINIMIZED);

  test::PushWindowEvent(win_, SDL_WINDOWEVENT_RESTORED);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_FOCUS_GAINED);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_MOVED, 30, -5);
  seen = Drain();
  // Restoring and gaining the focus can each activate the window, yet WM_ACTIVATEAPP comes once.
  std::vector<uint32_t> want = {WM_SIZE, WM_ACTIVATEAPP, WM_MOVE};
  EXPECT_EQ(Names(seen), want);
  EXPECT_TRUE(InputForeground());
  auto mv = std::find_if(seen.begin(), seen.end(), [](auto& s) { return s.message == WM_MOVE; });
  EXPECT_EQ(int16_t(mv->lParam & 0xFFFF), 30);
  // -5 is stored as 0xFFFB; without the cast to int16_t it would read as 65531.
  EXPECT_EQ(int16_t((mv->lParam >> 16) & 0xFFFF), -5);  // signed 16-bit

  test::PushWindowEvent(win_, SDL_WINDOWEVENT_CLOSE);
  want = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_QUIT};
  EXPECT_EQ(Names(Drain()), want);
  Msg m;
  // WM_QUIT is handed out once, after which the queue is empty again.
  EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(WindowTest, MinimisingDeactivatesAndRestoringReactivates) {
  ShowWindow(win_, true);
  Drain();
  // No focus event is pushed here: minimising alone must deactivate, after the WM_SIZE, and
  // restoring alone must activate again.
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_MINIMIZED);
  auto seen = Drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_SIZE);
  EXPECT_EQ(seen[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(seen[1].wParam, 0u);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_RESTORED);
  seen = Drain();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, WM_SIZE);
  EXPECT_EQ(seen[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(seen[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(seen[1].wParam, 1u);
  EXPECT_TRUE(InputForeground());
}

TEST_F(WindowTest, TerminationRequestClosesTheWindow) {
  test::PushQuit();
  // Unlike the close button, a request to end the program goes straight to WM_CLOSE with no
  // WM_SYSCOMMAND.
  std::vector<uint32_t> want = {WM_CLOSE, WM_DESTROY, WM_QUIT};
  EXPECT_EQ(Names(Drain()), want);
}

TEST_F(WindowTest, GetMessageEndsAtQuitAndPostsWakeTheWait) {
  // Posts from another thread while this one is blocked in GetMessage. The future from std::async
  // waits for its thread when destroyed, so win_ outlives the post.
  auto poster = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(win_, WM_APP + 1, 7, 8);
  });
  Msg m;
  ASSERT_TRUE(GetMessage(&m));
  // A paint may come out first; dispatching it paints the window, so that it does not come back
  // for ever.
  while (m.message == WM_PAINT) {
    DispatchMessage(m);
    ASSERT_TRUE(GetMessage(&m));
  }
  EXPECT_EQ(m.message, WM_APP + 1);
  EXPECT_EQ(m.wParam, 7u);
  PostQuitMessage(3);
  // GetMessage returns false for WM_QUIT but still fills in m, with the exit code in wParam.
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.wParam, 3u);
}

// Activation reaches the procedure as a sent message, never through the
// queue, yet it ends a wait like a posted one: a runtime idling until it is
// active again plays on as soon as it is. (A post after a long while stands
// in for the wait never ending.)
TEST_F(WindowTest, EveryChangeOfActivationEndsAWait) {
  ShowWindow(win_, true);
  Drain();
  // The order matters: each case starts from the activation the one before left, so each event is
  // a real change (1 to 0, 0 to 1, and so on).
  struct Case {
    const char* name;
    int event;
    uintptr_t active;
  } cases[] = {
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 1},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, 0},
      {"restored", SDL_WINDOWEVENT_RESTORED, 1},
  };
  constexpr uint32_t kLate = WM_APP + 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Msg pending;
    // Nothing may be waiting, or WaitMessage would return at once and prove nothing.
    ASSERT_FALSE(PeekMessage(&pending, false));
    test::PushWindowEvent(win_, c.event);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Posts only if done is not set within 20 seconds, so a wait that never ends fails the test
    // instead of hanging it. The predicate also covers done being set before this thread starts to
    // wait.
    std::thread late([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) PostMessage(win_, kLate, 0, 0);
    });
    gSeen.clear();
    WaitMessage();
    // Copied at once, because the Drain below clears gSeen; the activation must have arrived
    // inside WaitMessage.
    const std::vector<Seen> during = gSeen;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_all();
    late.join();
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [&](const Seen& s) {
      return s.message == WM_ACTIVATEAPP && s.wParam == c.active;
    }));
    for (const Seen& s : Drain()) EXPECT_NE(s.message, kLate) << "the wait ended only for the late post";
  }
}

TEST_F(WindowTest, CopyDataArrivesByTitleDuringThePump) {
  // The bytes must come back from GetWindowText unchanged, and the sender finds the window by the
  // same bytes.
  const std::string title = "\x83\x65\x83\x58\x83\x67 - Preview";  // Shift-JIS
  SetWindowText(win_, title);
  EXPECT_EQ(GetWindowText(win_), title);
  std::vector<uint8_t> block(1040, 0x5A);
  uint32_t answer = 0;
  // The message may be handled by a Drain before the sender has read its
  // answer, so nothing else would end the next wait: once its result is
  // set, the sender posts a message of its own.
  std::promise<ipc::SendResult> sent;
  auto f = sent.get_future();
  // Sending waits for the answer, which only this thread's pump can give, so it has to run on
  // another thread.
  std::thread sender([&] {
    sent.set_value(ipc::SendCopyData(title, 101000, block.data(), uint32_t(block.size()), &answer));
    PostMessage(win_, WM_APP, 0, 0);
  });
  while (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) WaitMessage(), Drain();
  // The thread uses block, answer and sent by reference, so it must end before they are read or go
  // out of scope.
  sender.join();
  EXPECT_EQ(f.get(), ipc::SendResult::Delivered);
  EXPECT_EQ(answer, 1234u);
  EXPECT_EQ(gCopyKind, 101000u);
  EXPECT_EQ(gCopyBytes, block);
  // The old title is gone from the link.
  EXPECT_EQ(ipc::SendCopyData("Velk-Engine", 1, "x", 1), ipc::SendResult::NoWindow);
}

TEST_F(WindowTest, WindowDestroyedByItsOwnCopyDataIsSafe) {
  SetWindowText(win_, "closing");
  gDestroyOnCopy = true;
  // No message follows the send to end a wait, so the loop below looks every millisecond instead
  // of calling WaitMessage.
  auto f = std::async(std::launch::async, [] { return ipc::SendCopyData("closing", 199999, "1", 1); });
  while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) Drain();
  // The sender still gets its answer although the window died while handling the message.
  EXPECT_EQ(f.get(), ipc::SendResult::Delivered);
  EXPECT_FALSE(IsWindow(win_));
  Drain();
  EXPECT_FALSE(ipc::WindowExists("closing"));
}

TEST_F(WindowTest, CursorCounterAndClip) {
  // The return value is the counter after the change. It starts at 0, so two hides need two shows
  // to get back.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  // The client area in screen coordinates: origin 100, 50 plus 320 x 240.
  WindowRect r{100, 50, 420, 290};
  ClipCursor(&r);
  WindowRect got;
  ASSERT_TRUE(CursorClipped(&got));
  EXPECT_EQ(got.right, 420);
  SetCursorPos(1000, -3);
  int32_t x = 0, y = 0;
  GetCursorPos(&x, &y);
  // Right and bottom are exclusive: 1000 is held at 420 - 1, and -3 is raised to the top edge, 50.
  EXPECT_EQ(x, 419);
  EXPECT_EQ(y, 50);
  // Motion the server let out of the clip arrives on its edge.
  const WindowRect small{150, 60, 200, 100};
  ClipCursor(&small);
  test::PushMouseMotion(win_, 5, 200, 0, 0);
  bool moved = false;
  for (const Seen& s : Drain())
    if (s.message == WM_MOUSEMOVE) {
      moved = true;
      // Client 5, 200 is 105, 250 on the screen; the clip holds it at 150, 99, which is client 50,
      // 49.
      EXPECT_EQ(s.lParam, MakeLParam(50, 49));
    }
  EXPECT_TRUE(moved);
  // The confinement goes to the system again when the window gains the
  // focus, in the window's coordinates of that moment (the system may build
  // it only for a focused window).
  ClipCursor(&r);
  SDL_Rect mouseRect{};
  ASSERT_NE(SDL_GetWindowMouseRect(GetSdlWindow(win_)), nullptr);
  mouseRect = *SDL_GetWindowMouseRect(GetSdlWindow(win_));
  EXPECT_EQ(mouseRect.x, 0);
  EXPECT_EQ(mouseRect.w, 320);
  // The move comes before the change of focus, so the rectangle read afterwards must be built from
  // the new origin.
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_MOVED, 130, 60);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_FOCUS_LOST);
  test::PushWindowEvent(win_, SDL_WINDOWEVENT_FOCUS_GAINED);
  Drain();
  ASSERT_NE(SDL_GetWindowMouseRect(GetSdlWindow(win_)), nullptr);
  mouseRect = *SDL_GetWindowMouseRect(GetSdlWindow(win_));
  // The clip stays put on the screen while the window moved: 100 - 130 = -30 and 50 - 60 = -10, at
  // the same size.
  EXPECT_EQ(mouseRect.x, -30);
  EXPECT_EQ(mouseRect.y, -10);
  EXPECT_EQ(mouseRect.w, 320);
  EXPECT_EQ(mouseRect.h, 240);
  ClipCursor(nullptr);
  // Null is accepted when only the yes or no is wanted.
  EXPECT_FALSE(CursorClipped(nullptr));
  EXPECT_EQ(SDL_GetWindowMouseRect(GetSdlWindow(win_)), nullptr);
  SetCursorPos(1000, -3);
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 1000);
}

// Letters and digits map to their ASCII codes, and the keypad's Enter shares VK_RETURN. An unknown
// scancode and a negative one both give 0.
TEST(VirtualKeys, Table) {
  struct {
    SDL_Scancode sc;
    int vk;
  } cases[] = {{SDL_SCANCODE_BACKSPACE, VK_BACK}, {SDL_SCANCODE_PAUSE, VK_PAUSE},
               {SDL_SCANCODE_HOME, VK_HOME},      {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
               {SDL_SCANCODE_F12, VK_F12},        {SDL_SCANCODE_A, 'A'},
               {SDL_SCANCODE_0, '0'},             {SDL_SCANCODE_KP_ENTER, VK_RETURN},
               {SDL_SCANCODE_UNKNOWN, 0}};
  for (auto& c : cases) EXPECT_EQ(ScancodeToVirtualKey(c.sc), c.vk) << c.sc;
  EXPECT_EQ(ScancodeToVirtualKey(-5), 0);
}

}  // namespace
