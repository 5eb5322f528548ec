#include "host/ipc/copydata.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/core/files.h"

namespace host::ipc {

namespace {

bool gPretendForeign = false;
std::atomic<uint32_t> gCounter{0};

void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Checks that `path` is a real folder of this user, closed to everyone else.
bool FolderIsOurs(const std::string& path, std::string* error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (error) *error = path + ": not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    if (error) *error = path + ": owned by another user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    if (error) *error = path + ": open to other users";
    return false;
  }
  return true;
}

bool PeerIsOurs(int fd) {
  if (gPretendForeign) return false;
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
}

// Waits until fd is readable or writable; false on timeout or error.
bool WaitFd(int fd, short events, int timeoutMs) {
  for (;;) {
    struct pollfd p{fd, events, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool ReadAll(int fd, uint8_t* buf, size_t n, int timeoutMs) {
  size_t got = 0;
  while (got < n) {
    if (!WaitFd(fd, POLLIN, timeoutMs)) return false;
    ssize_t r = recv(fd, buf + got, n - got, 0);
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    got += size_t(r);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* buf, size_t n, int timeoutMs) {
  size_t put = 0;
  while (put < n) {
    if (!WaitFd(fd, POLLOUT, timeoutMs)) return false;
    ssize_t r = send(fd, buf + put, n - put, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    put += size_t(r);
  }
  return true;
}

bool ReadFileBytes(const std::string& path, std::string* out) {
  std::vector<uint8_t> bytes;
  if (!ReadFileHead(path, bytes, 4097)) return false;  // no title is that long
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// Registration files are "w-<pid>-<n>.title" beside "w-<pid>-<n>.sock".
bool ParseEntry(const char* name, std::string* stem, long* pid) {
  std::string_view n(name);
  constexpr std::string_view kExt = ".title";
  if (n.size() <= kExt.size() + 2 || n.substr(0, 2) != "w-" ||
      n.substr(n.size() - kExt.size()) != kExt)
    return false;
  *stem = std::string(n.substr(0, n.size() - kExt.size()));
  *pid = std::strtol(stem->c_str() + 2, nullptr, 10);
  return *pid > 0;
}

int ConnectTo(const std::string& sockPath) {
  sockaddr_un addr;
  if (!FillAddress(sockPath, &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Connects to the first live registration of `title`; -1 when none.
int FindAndConnect(const std::string& folder, std::string_view title) {
  DIR* d = opendir(folder.c_str());
  if (!d) return -1;
  int fd = -1;
  while (dirent* e = readdir(d)) {
    std::string stem;
    long pid = 0;
    if (!ParseEntry(e->d_name, &stem, &pid)) continue;
    std::string text;
    if (!ReadFileBytes(folder + "/" + e->d_name, &text) || text != title) continue;
    fd = ConnectTo(folder + "/" + stem + ".sock");
    if (fd >= 0) break;
  }
  closedir(d);
  return fd;
}

}  // namespace

namespace test {
void SetPretendForeignPeer(bool on) { gPretendForeign = on; }
}  // namespace test

std::string LinkFolder(std::string* error) {
  std::string path;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    path = std::string(xdg) + "/velk";
  } else {
    path = "/tmp/velk-" + std::to_string(geteuid());
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = path + ": " + std::strerror(errno);
    return {};
  }
  if (!FolderIsOurs(path, error)) return {};
  return path;
}

bool WindowExists(std::string_view title) {
  std::string folder = LinkFolder();
  if (folder.empty()) return false;
  int fd = FindAndConnect(folder, title);
  if (fd < 0) return false;
  // An empty connection is dropped by the receiver as a truncated frame.
  close(fd);
  return true;
}

SendResult SendCopyData(std::string_view title, uint32_t dwData, const void* data,
                        uint32_t cbData, uint32_t* answer, int timeoutMs) {
  if (cbData > kMaxPayload) return SendResult::TooLarge;
  if (cbData > 0 && data == nullptr) return SendResult::Failed;
  std::string folder = LinkFolder();
  if (folder.empty()) return SendResult::Failed;
  int fd = FindAndConnect(folder, title);
  if (fd < 0) return SendResult::NoWindow;
  if (!PeerIsOurs(fd)) {
    close(fd);
    return SendResult::Failed;
  }
  std::vector<uint8_t> frame(8 + size_t(cbData));
  PutLE32(frame.data(), dwData);
  PutLE32(frame.data() + 4, cbData);
  if (cbData) std::memcpy(frame.data() + 8, data, cbData);
  int ioTimeout = timeoutMs < 0 ? -1 : timeoutMs;
  if (!WriteAll(fd, frame.data(), frame.size(), ioTimeout)) {
    close(fd);
    return SendResult::Failed;
  }
  uint8_t ack[4];
  if (!WaitFd(fd, POLLIN, ioTimeout)) {
    close(fd);
    return SendResult::TimedOut;
  }
  bool ok = ReadAll(fd, ack, sizeof ack, ioTimeout);
  close(fd);
  if (!ok) return SendResult::Failed;
  if (answer) *answer = GetLE32(ack);
  return SendResult::Delivered;
}

Receiver::~Receiver() { Unregister(); }

bool Receiver::Register(std::string_view title) {
  Unregister();
  std::string folder = LinkFolder();
  if (folder.empty()) return false;

  // Drop the registrations of processes that are gone.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string stem;
      long pid = 0;
      if (!ParseEntry(e->d_name, &stem, &pid)) continue;
      if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
        unlink((folder + "/" + stem + ".sock").c_str());
        unlink((folder + "/" + e->d_name).c_str());
      }
    }
    closedir(d);
  }

  std::string stem = folder + "/w-" + std::to_string(getpid()) + "-" +
                     std::to_string(gCounter.fetch_add(1));
  std::string sockPath = stem + ".sock";
  sockaddr_un addr;
  if (!FillAddress(sockPath, &addr)) return false;
  unlink(sockPath.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    unlink(sockPath.c_str());
    return false;
  }
  // The title goes in last and whole (temp file + rename), so a sender never
  // sees a title without its socket or half a title.
  std::string titlePath = stem + ".title";
  if (!WriteFileAtomic(titlePath, title, nullptr, 0600)) {
    close(fd);
    unlink(sockPath.c_str());
    return false;
  }
  listenFd_ = fd;
  title_ = std::string(title);
  socketPath_ = sockPath;
  titlePath_ = titlePath;
  return true;
}

void Receiver::Unregister() {
  if (listenFd_ < 0) return;
  unlink(titlePath_.c_str());
  unlink(socketPath_.c_str());
  close(listenFd_);
  listenFd_ = -1;
  title_.clear();
  socketPath_.clear();
  titlePath_.clear();
}

int Receiver::Poll(const std::function<uint32_t(const Message&)>& handle) {
  int handled = 0;
  while (listenFd_ >= 0) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more pending
    }
    ServeOne(fd, handle, &handled);
    close(fd);
  }
  return handled;
}

void Receiver::ServeOne(int fd, const std::function<uint32_t(const Message&)>& handle,
                        int* handled) {
  // A stalled sender must not freeze the game loop for long.
  constexpr int kTimeoutMs = 2000;
  if (!PeerIsOurs(fd)) {
    ++refused_;
    return;
  }
  uint8_t header[8];
  if (!ReadAll(fd, header, sizeof header, kTimeoutMs)) {
    ++refused_;
    return;
  }
  Message m;
  m.dwData = GetLE32(header);
  uint32_t cb = GetLE32(header + 4);
  if (cb > kMaxPayload) {
    ++refused_;
    return;
  }
  m.bytes.resize(cb);
  if (cb && !ReadAll(fd, m.bytes.data(), cb, kTimeoutMs)) {
    ++refused_;
    return;
  }
  uint32_t result = handle ? handle(m) : 0;
  ++*handled;
  uint8_t ack[4];
  PutLE32(ack, result);
  WriteAll(fd, ack, sizeof ack, kTimeoutMs);
}

}  // namespace host::ipc
