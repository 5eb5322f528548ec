#pragma once
// Window-message channel between processes of one user: a window registers
// its title, another process finds it by that exact title and hands it a
// {dwData, cbData, bytes} message, then waits for the receiver's answer the
// way a sent window message waits. Plain POSIX: the editor links it without SDL.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ipc {

// Largest payload either side accepts.
inline constexpr uint32_t kMaxPayload = 64 * 1024;

// The per-user folder holding the registrations: $XDG_RUNTIME_DIR/velk, else
// /tmp/velk-<uid>. Created 0700 when missing; refused (empty string, error
// text in *error) when it is not a real folder owned by this user and closed
// to others.
std::string LinkFolder(std::string* error = nullptr);

enum class SendResult {
  Delivered,     // the receiver handled it; *answer holds its result
  NoWindow,      // no live window has that title
  TooLarge,      // payload above kMaxPayload
  Failed,        // connection broke or the folder is unusable
  TimedOut,      // the receiver did not answer in time
};

// Finds the window titled exactly `title` (stored text, Shift-JIS bytes) and
// delivers the message. Waits for the answer up to timeoutMs (< 0: forever).
SendResult SendCopyData(std::string_view title, uint32_t dwData, const void* data,
                        uint32_t cbData, uint32_t* answer = nullptr,
                        int timeoutMs = 5000);

// True when a live window with that exact title is registered.
bool WindowExists(std::string_view title);

struct Message {
  uint32_t dwData = 0;
  std::vector<uint8_t> bytes;  // cbData == bytes.size()
};

// The receiving end, owned by one window. Not thread-safe: polled from the
// thread that pumps the window's messages, once per frame, so Poll never
// waits: each connection keeps its own buffer, a message is handled only
// once it has arrived whole, and a sender that trickles or stays silent is
// dropped after a while instead of holding the game.
class Receiver {
 public:
  // Open connections at once; a further one makes room by dropping the oldest.
  static constexpr size_t kMaxConnections = 8;
  // Time a connection gets to deliver its whole message.
  static constexpr int kMessageTimeLimitMs = 5000;

  Receiver() = default;
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Registers (or re-registers under a new title). False when the folder or
  // the socket cannot be set up; Error() then says why.
  bool Register(std::string_view title);
  void Unregister();
  bool Registered() const { return listenFd_ >= 0; }
  const std::string& Title() const { return title_; }
  const std::string& Error() const { return error_; }

  // Listening socket, for waiting with poll(); -1 when not registered.
  int Fd() const { return listenFd_; }

  // Accepts pending connections, reads what has arrived without waiting, and
  // hands each whole message to `handle`, whose result is sent back as the
  // answer. Connections of another user, oversized, truncated or overdue
  // frames are dropped unhandled. Returns the number of messages handled.
  int Poll(const std::function<uint32_t(const Message&)>& handle);

  // Messages refused since registration (for diagnostics and tests).
  int Refused() const { return refused_; }
  // Connections open now, waiting for the rest of their message.
  size_t OpenConnections() const { return connections_.size(); }

 private:
  struct Connection {
    int fd = -1;
    int64_t acceptedMs = 0;
    std::vector<uint8_t> bytes;  // header, then payload, as far as it arrived
  };
  enum class Step { kWaiting, kDone, kDropped };
  Step Serve(Connection& c, const std::function<uint32_t(const Message&)>& handle, int* handled);
  void Close(size_t index);

  int listenFd_ = -1;
  std::string title_;
  std::string socketPath_;
  std::string titlePath_;
  std::string error_;
  std::vector<Connection> connections_;
  int refused_ = 0;
};

namespace test {
// Treat peers as belonging to another user (checks the refusal path).
void SetPretendForeignPeer(bool on);
}  // namespace test

}  // namespace host::ipc
