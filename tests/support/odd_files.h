#pragma once
// Things other than a file that can hold a file's name: a pipe nobody has
// open, a pipe someone holds open with bytes in it, a device node, a socket,
// a folder, a link to a pipe. Made in a test's folder, with a check that a
// call left them as they were, and a guard for calls that must not wait on
// a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace velktest {

enum class Odd { kPipe, kHeldPipe, kDevice, kSocket, kFolder, kLinkToPipe };

inline const char* OddName(Odd kind) {
  switch (kind) {
    case Odd::kPipe: return "a pipe nobody has open";
    case Odd::kHeldPipe: return "a pipe someone holds open";
    case Odd::kDevice: return "a device node";
    case Odd::kSocket: return "a socket";
    case Odd::kFolder: return "a folder";
    case Odd::kLinkToPipe: return "a link to a pipe";
  }
  return "?";
}

class OddFile {
 public:
  // What a pipe held open holds while the call runs.
  static constexpr char kHeld[] = "held";

  OddFile() = default;
  ~OddFile() {
    if (holder_ >= 0) ::close(holder_);
  }
  OddFile(const OddFile&) = delete;
  OddFile& operator=(const OddFile&) = delete;

  // Makes `kind` at `path` (a link's pipe is `path` + "~pipe"). False when
  // this process may not: a device node needs the right to make one, so a
  // test skips those without it. A device node is a copy of the null device.
  bool Make(Odd kind, const std::string& path) {
    kind_ = kind;
    path_ = path;
    switch (kind) {
      case Odd::kPipe:
        return ::mkfifo(path.c_str(), 0600) == 0;
      case Odd::kHeldPipe:
        if (::mkfifo(path.c_str(), 0600) != 0) return false;
        holder_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return holder_ >= 0 && ::write(holder_, kHeld, 4) == 4;
      case Odd::kDevice: {
        struct stat null{};
        if (::stat("/dev/null", &null) != 0) return false;
        rdev_ = null.st_rdev;
        return ::mknod(path.c_str(), S_IFCHR | 0666, rdev_) == 0;
      }
      case Odd::kSocket: {
        sockaddr_un addr{};
        if (path.size() >= sizeof addr.sun_path) return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);  // the socket file stays
        return bound;
      }
      case Odd::kFolder:
        return ::mkdir(path.c_str(), 0700) == 0;
      case Odd::kLinkToPipe:
        return ::mkfifo((path + "~pipe").c_str(), 0600) == 0 && ::symlink((path + "~pipe").c_str(), path.c_str()) == 0;
    }
    return false;
  }

  // Make() for one case of a table: false when the case is passed over, a
  // device node without the right to make one; any other kind that cannot
  // be made fails the test (`what` names the case).
  bool MakeForCase(Odd kind, const std::string& path, const std::string& what) {
    if (Make(kind, path)) return true;
    if (kind != Odd::kDevice) ADD_FAILURE() << "cannot make " << what;
    return false;
  }

  // The pipe a call could wait on ("" for the others).
  std::string Pipe() const {
    if (kind_ == Odd::kPipe || kind_ == Odd::kHeldPipe) return path_;
    return kind_ == Odd::kLinkToPipe ? path_ + "~pipe" : std::string();
  }

  // Whether what was made is still there as it was: of the same type (the
  // same device), a folder still empty, a held pipe holding what was put in
  // and no more, the pipe behind a link never a file. A link itself may have
  // been replaced by a file (a writer does that); its pipe stays.
  ::testing::AssertionResult LeftAlone() const {
    const std::string at = kind_ == Odd::kLinkToPipe ? path_ + "~pipe" : path_;
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0) return ::testing::AssertionFailure() << at << " is gone";
    switch (kind_) {
      case Odd::kPipe:
      case Odd::kLinkToPipe:
        if (!S_ISFIFO(st.st_mode)) return ::testing::AssertionFailure() << "the pipe was replaced";
        break;
      case Odd::kHeldPipe: {
        if (!S_ISFIFO(st.st_mode)) return ::testing::AssertionFailure() << "the pipe was replaced";
        char buf[64];
        const ssize_t n = ::read(holder_, buf, sizeof buf);
        if (n != 4 || std::memcmp(buf, kHeld, 4) != 0)
          return ::testing::AssertionFailure() << "the pipe holds " << n << " bytes, not what was put in";
        break;
      }
      case Odd::kDevice:
        if (!S_ISCHR(st.st_mode) || st.st_rdev != rdev_)
          return ::testing::AssertionFailure() << "the device node was replaced";
        break;
      case Odd::kSocket:
        if (!S_ISSOCK(st.st_mode)) return ::testing::AssertionFailure() << "the socket was replaced";
        break;
      case Odd::kFolder:
        if (!S_ISDIR(st.st_mode)) return ::testing::AssertionFailure() << "the folder was replaced";
        if (!std::filesystem::is_empty(at)) return ::testing::AssertionFailure() << "something was made in the folder";
        break;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  Odd kind_ = Odd::kPipe;
  std::string path_;
  int holder_ = -1;
  dev_t rdev_ = 0;
};

// Runs `call` on a thread of its own and returns its result. A guard, not a
// timing: a call still running after half a minute is taken to wait in an
// open() of `pipe`, which opening the pipe both ways ends; `*waited` then
// says so, and the case fails instead of hanging the suite.
template <class R>
R ReturnsAtOnce(const std::function<R()>& call, const std::string& pipe, bool* waited) {
  auto running = std::async(std::launch::async, call);
  *waited = running.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
  if (*waited) {
    const int freeing = pipe.empty() ? -1 : ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    running.wait();
    if (freeing >= 0) ::close(freeing);
  }
  return running.get();
}

}  // namespace velktest
