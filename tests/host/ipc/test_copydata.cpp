/*
 * Exercises passing a number and a block of bytes to a receiver found by its title, which sends a
 * number back. A receiver registers itself through files in a runtime folder, among them a Unix
 * socket, and messages are handled inside Poll. A test therefore either polls while the sender
 * blocks on another thread, or writes raw frames to the socket and polls on the same thread. A raw
 * frame is four bytes of dwData and four of byte count, low byte first, then the payload. The
 * fixture points XDG_RUNTIME_DIR at a fresh folder, so sender and receiver meet there.
 */
#include "host/ipc/copydata.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <atomic>
#include <thread>

namespace fs = std::filesystem;
using host::ipc::Message;
using host::ipc::Receiver;
using host::ipc::SendCopyData;
using host::ipc::SendResult;

namespace {

// Each test gets its own runtime folder so registrations never leak between tests.
class CopyDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short name (made 0700): the registrations' socket paths below it
    // must fit a socket address.
    std::string pattern = (fs::temp_directory_path() / "velk-ipc-XXXXXX").string();
    // mkdtemp fills in the X's in place, so base_ can take the path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  }
  void TearDown() override {
    // Reset here because an ASSERT may end a test early, and the pretence would otherwise carry
    // over into the next test.
    host::ipc::test::SetPretendForeignPeer(false);
    fs::remove_all(base_);
  }

  // Polls the receiver until the sender finishes.
  static SendResult Exchange(Receiver& r, std::future<SendResult>& f,
                             const std::function<uint32_t(const Message&)>& handle) {
    while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) r.Poll(handle);
    // Callers must start the sender with std::launch::async: a deferred task never reports ready,
    // and the loop above would spin forever.
    return f.get();
  }

  fs::path base_;
};

TEST_F(CopyDataTest, DeliversPayloadAndAnswer) {
  Receiver r;
  ASSERT_TRUE(r.Register("Game - Preview"));
  std::vector<uint8_t> payload(1040);
  // The pattern wraps at 256 (i = 37 gives 259, stored as 3), so lost or shifted bytes show up in
  // the comparison.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7);
  uint32_t answer = 0;
  // The sender waits for the answer, so it needs its own thread while this one polls. Reading
  // answer afterwards is sound because Exchange has collected the future by then.
  auto f = std::async(std::launch::async, [&] {
    return SendCopyData("Game - Preview", 101000, payload.data(), uint32_t(payload.size()), &answer);
  });
  Message got;
  EXPECT_EQ(Exchange(r, f, [&](const Message& m) { got = m; return 77u; }), SendResult::Delivered);
  EXPECT_EQ(got.dwData, 101000u);
  EXPECT_EQ(got.bytes, payload);
  EXPECT_EQ(answer, 77u);
}

TEST_F(CopyDataTest, EmptyPayloadIsAMessage) {
  Receiver r;
  ASSERT_TRUE(r.Register("t"));
  auto f = std::async(std::launch::async, [] { return SendCopyData("t", 199999, nullptr, 0); });
  int seen = 0;
  EXPECT_EQ(Exchange(r, f, [&](const Message& m) { ++seen; EXPECT_TRUE(m.bytes.empty()); return 0u; }),
            SendResult::Delivered);
  // Counts calls, since Delivered alone would not show that the handler ran exactly once for a
  // frame without a body.
  EXPECT_EQ(seen, 1);
}

TEST_F(CopyDataTest, TitleMustMatchExactly) {
  Receiver r;
  // Shift-JIS title bytes, compared as bytes.
  const std::string title = "\x83\x51\x81\x5b\x83\x80 - Preview";
  ASSERT_TRUE(r.Register(title));
  EXPECT_TRUE(host::ipc::WindowExists(title));
  // Near misses: the title's beginning alone, the title with a trailing space, another title and
  // an empty one.
  for (std::string other : {std::string("\x83\x51\x81\x5b\x83\x80"), title + " ",
                            std::string("game - preview"), std::string()}) {
    EXPECT_EQ(SendCopyData(other, 100000, "1", 1), SendResult::NoWindow) << other;
  }
  r.Poll(nullptr);  // WindowExists left a bare connection behind
  // Exactly one refusal, from the WindowExists probe: the sends to wrong titles never reached this
  // socket.
  EXPECT_EQ(r.Refused(), 1);
}

TEST_F(CopyDataTest, UnregisteredAndRenamedWindows) {
  Receiver r;
  ASSERT_TRUE(r.Register("first"));
  // A receiver holds one registration at a time, so registering again replaces the first title.
  ASSERT_TRUE(r.Register("second"));
  EXPECT_FALSE(host::ipc::WindowExists("first"));
  EXPECT_TRUE(host::ipc::WindowExists("second"));
  r.Unregister();
  EXPECT_EQ(SendCopyData("second", 1, "x", 1), SendResult::NoWindow);
  EXPECT_TRUE(fs::is_empty(base_ / "velk"));
}

TEST_F(CopyDataTest, StaleRegistrationOfDeadProcessIsSkippedAndCleaned) {
  fs::path folder = host::ipc::LinkFolder();
  ASSERT_FALSE(folder.empty());
  // A dead pid (pid_max is far below this on Linux).
  {
    // The file name carries the process id and the file's content is the title, written without a
    // line end.
    FILE* f = std::fopen((folder / "w-999999999-0.title").c_str(), "wb");
    std::fputs("ghost", f);
    std::fclose(f);
  }
  EXPECT_EQ(SendCopyData("ghost", 1, "x", 1), SendResult::NoWindow);
  Receiver r;
  ASSERT_TRUE(r.Register("alive"));
  EXPECT_FALSE(fs::exists(folder / "w-999999999-0.title"));
}

TEST_F(CopyDataTest, ForeignPeerIsRefused) {
  Receiver r;
  ASSERT_TRUE(r.Register("w"));
  // The sender refuses a foreign receiver too, so talk to the socket directly.
  std::string sock;
  // The folder is new for this test and holds one registration, so there is just one socket to
  // find.
  for (auto& e : fs::directory_iterator(base_ / "velk"))
    if (e.path().extension() == ".sock") sock = e.path();
  ASSERT_FALSE(sock.empty());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A well-formed frame: A0 86 01 00 is 100000, the count is 1 and the body is '5'. Only the peer
  // check can be the reason for refusing it.
  uint8_t frame[9] = {0xA0, 0x86, 0x01, 0, 1, 0, 0, 0, '5'};
  ASSERT_EQ(write(fd, frame, sizeof frame), ssize_t(sizeof frame));
  // Set before the poll, because the connection is still waiting in the listen queue and the
  // receiver looks at its peer only when polled.
  host::ipc::test::SetPretendForeignPeer(true);
  int handled = r.Poll([](const Message&) { return 1u; });
  close(fd);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(r.Refused(), 1);
}

// Frames the receiver must drop without handling: too large, truncated.
TEST_F(CopyDataTest, MalformedFramesAreDropped) {
  Receiver r;
  ASSERT_TRUE(r.Register("w"));
  std::string sock;
  for (auto& e : fs::directory_iterator(base_ / "velk"))
    if (e.path().extension() == ".sock") sock = e.path();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"over 64 KiB", {1, 0, 0, 0, 0x01, 0x00, 0x01, 0x00}},   // 65537
      {"huge count", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"short body", {1, 0, 0, 0, 10, 0, 0, 0, 'a', 'b'}},
      {"short header", {1, 0, 0}},
  };
  // The same receiver serves every case and its refusal count accumulates, so each case must add
  // exactly one.
  int expectRefused = 0;
  for (auto& c : cases) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
    // Ends the stream so that the receiver can tell a truncated frame from one whose remaining
    // bytes are still on their way; the latter would be kept, not refused.
    shutdown(fd, SHUT_WR);
    int handled = r.Poll([](const Message&) { return 1u; });
    close(fd);
    EXPECT_EQ(handled, 0) << c.name;
    EXPECT_EQ(r.Refused(), ++expectRefused) << c.name;
  }
  // One byte over the limit is turned down by the sender itself; nobody is polling here.
  std::vector<uint8_t> big(host::ipc::kMaxPayload + 1);
  EXPECT_EQ(SendCopyData("w", 1, big.data(), uint32_t(big.size())), SendResult::TooLarge);
}

TEST_F(CopyDataTest, FolderMustBePrivateAndOurs) {
  fs::path folder = base_ / "velk";
  fs::create_directories(folder);
  // An explicit chmod, because the mode create_directories leaves depends on the umask.
  chmod(folder.c_str(), 0755);
  std::string error;
  EXPECT_TRUE(host::ipc::LinkFolder(&error).empty());
  EXPECT_NE(error.find("ほかのユーザーも使える設定"), std::string::npos) << error;
  Receiver r;
  EXPECT_FALSE(r.Register("w"));

  fs::remove(folder);
  fs::create_directories(base_ / "elsewhere");
  // The link's target is private and ours, which leaves the symbolic link itself as the only
  // ground for refusal.
  chmod((base_ / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(base_ / "elsewhere", folder);
  EXPECT_TRUE(host::ipc::LinkFolder(&error).empty());

  // Removes the link, not its target; the next look-up finds nothing and has to create the folder
  // with mode 0700.
  fs::remove(folder);
  EXPECT_EQ(host::ipc::LinkFolder(), folder.string());
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(CopyDataTest, FallsBackToTmpWithoutRuntimeDir) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = "/tmp/velk-" + std::to_string(geteuid());
  // The folder may belong to a program really running under this user, so it is removed below only
  // if this test brought it into being.
  const bool there = fs::exists(folder);
  EXPECT_EQ(host::ipc::LinkFolder(), folder);
  // Made by the look-up: gone again, as the test found /tmp.
  std::error_code ec;
  if (!there) fs::remove(folder, ec);
}

TEST_F(CopyDataTest, SenderTimesOutOnSilentReceiver) {
  Receiver r;
  ASSERT_TRUE(r.Register("mute"));
  // Nobody polls, yet connecting succeeds because the listening socket queues the connection; the
  // sender then waits 50 ms for an answer that never comes.
  EXPECT_EQ(SendCopyData("mute", 1, "x", 1, nullptr, 50), SendResult::TimedOut);
}

// A connected client socket to the receiver's registration.
int ConnectRaw(const fs::path& folder) {
  std::string sock;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".sock") sock = e.path();
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A message that arrives in pieces is handled once, whole, and never waited for.
TEST_F(CopyDataTest, MessageInPiecesIsHandledOnceWhenWhole) {
  Receiver r;
  ASSERT_TRUE(r.Register("w"));
  const int fd = ConnectRaw(base_ / "velk");
  ASSERT_GE(fd, 0);
  std::vector<Message> got;
  auto handle = [&](const Message& m) {
    got.push_back(m);
    return 77u;
  };
  const uint8_t frame[] = {5, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
  // Cuts the 11 bytes into 0-2, 2-8, 8-9 and 9-11: inside dwData, right after the header, and
  // after the first body byte. Only the last piece completes the message, so only that poll
  // returns 1.
  for (size_t at : {size_t(0), size_t(2), size_t(8), size_t(9)}) {
    const size_t end = at == 9 ? sizeof frame : (at == 0 ? 2 : (at == 2 ? 8 : 9));
    ASSERT_EQ(write(fd, frame + at, end - at), ssize_t(end - at));
    EXPECT_EQ(r.Poll(handle), at == 9 ? 1 : 0) << at;
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 5u);
  EXPECT_EQ(std::string(got[0].bytes.begin(), got[0].bytes.end()), "abc");
  uint8_t ack[4] = {};
  // The answer is already in the socket, written during the last poll, so this read does not hang.
  ASSERT_EQ(read(fd, ack, 4), 4);
  EXPECT_EQ(ack[0], 77);
  close(fd);
  // No poll has run since close, so the receiver must have let go of the connection by itself
  // after answering.
  EXPECT_EQ(r.OpenConnections(), 0u);
}

// Local processes that trickle bytes or connect and stay silent cannot hold
// the game: no poll waits, open connections stay capped, a trickler is
// dropped when its time is up, and a real sender still gets through.
TEST_F(CopyDataTest, TricklingAndIdleSendersNeverHoldAPoll) {
  Receiver r;
  ASSERT_TRUE(r.Register("game"));
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    const int fd = ConnectRaw(base_ / "velk");
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
    r.Poll(nullptr);  // accepted as they come, as a running game would
  }
  EXPECT_LE(r.OpenConnections(), Receiver::kMaxConnections);

  std::atomic<bool> stop{false};
  std::atomic<bool> trickleCut{false};
  // Only EXPECTs may stand between here and the join: an ASSERT returning early would destroy a
  // running thread and terminate the process.
  std::thread trickler([&] {
    const int fd = ConnectRaw(base_ / "velk");
    // Announces 200 bytes of body. At one byte every 300 ms the whole frame would take over a
    // minute, so it stays incomplete until the receiver cuts it off.
    const uint8_t frame[] = {1, 0, 0, 0, 200, 0, 0, 0};
    for (size_t i = 0; !stop; i = (i + 1) % sizeof frame) {
      // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise SIGPIPE
      // would kill the test. The cut is noticed only at the next send, hence the extra time
      // allowed below.
      if (send(fd, frame + i, 1, MSG_NOSIGNAL) != 1) {
        trickleCut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    close(fd);
  });

  int slowPolls = 0, handled = 0;
  auto frame = [&](const std::function<uint32_t(const Message&)>& handle) {
    const auto t0 = std::chrono::steady_clock::now();
    handled += r.Poll(handle);
    if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(1)) ++slowPolls;
    EXPECT_LE(r.OpenConnections(), Receiver::kMaxConnections);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  auto sent = std::async(std::launch::async, [] {
    uint32_t answer = 0;
    const SendResult res = SendCopyData("game", 9, "hi", 2, &answer, 10000);
    // Yields 42 only if the message was both delivered and answered by the handler.
    return res == SendResult::Delivered ? answer : 0u;
  });
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    frame([](const Message& m) { return m.dwData == 9 ? 42u : 0u; });
  EXPECT_EQ(sent.get(), 42u);
  // Past the time a message gets, the trickler is cut off.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(Receiver::kMessageTimeLimitMs + 1500);
  while (!trickleCut && std::chrono::steady_clock::now() < until) frame(nullptr);
  stop = true;
  trickler.join();
  for (int fd : idle) close(fd);
  EXPECT_TRUE(trickleCut);
  EXPECT_EQ(slowPolls, 0);
  // The real sender's message alone was handled; nothing from the trickler or the idle connections
  // counted.
  EXPECT_EQ(handled, 1);
}

}  // namespace
