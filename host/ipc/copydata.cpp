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
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/core/error_text.h"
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
    if (error) *error = path + ": " + ErrorText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (error) *error = path + ": フォルダではありません";
    return false;
  }
  if (st.st_uid != geteuid()) {
    if (error) *error = path + ": ほかのユーザーのフォルダです";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    if (error) *error = path + ": ほかのユーザーも使える設定になっています";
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

// Writes a registration's title whole: a temporary beside it, renamed over
// it. Not flushed to disk: a registration lives as long as its process, and
// the sweep drops it once that is gone.
bool WriteTitleFile(const std::string& path, std::string_view title, std::string* error) {
  std::string temp = path + ".tmp~" + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkstemp(temp.data());  // created 0600
  if (fd < 0) {
    *error = ErrorText(errno);
    return false;
  }
  size_t done = 0;
  while (done < title.size()) {
    const ssize_t n = write(fd, title.data() + done, title.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const int writeErrno = errno;
  if (close(fd) != 0 || done != title.size() || rename(temp.c_str(), path.c_str()) != 0) {
    *error = ErrorText(done != title.size() ? writeErrno : errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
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
    if (error) *error = path + ": " + ErrorText(errno);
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
  error_.clear();
  std::string folder = LinkFolder(&error_);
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
  if (!FillAddress(sockPath, &addr)) {
    error_ = sockPath + ": " + ErrorText(ENAMETOOLONG);
    return false;
  }
  unlink(sockPath.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = ErrorText(errno);
    return false;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    error_ = sockPath + ": " + ErrorText(errno);
    close(fd);
    unlink(sockPath.c_str());
    return false;
  }
  // The title goes in last and whole (temp file + rename), so a sender never
  // sees a title without its socket or half a title.
  std::string titlePath = stem + ".title";
  std::string why;
  if (!WriteTitleFile(titlePath, title, &why)) {
    error_ = titlePath + ": " + why;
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
  while (!connections_.empty()) Close(connections_.size() - 1);
  if (listenFd_ < 0) return;
  unlink(titlePath_.c_str());
  unlink(socketPath_.c_str());
  close(listenFd_);
  listenFd_ = -1;
  title_.clear();
  socketPath_.clear();
  titlePath_.clear();
}

void Receiver::Close(size_t index) {
  close(connections_[index].fd);
  connections_.erase(connections_.begin() + ptrdiff_t(index));
}

Receiver::Step Receiver::Serve(Connection& c, const std::function<uint32_t(const Message&)>& handle,
                               int* handled) {
  // Reads only what the frame still needs and what has already arrived.
  for (int reads = 0; reads < 4; ++reads) {
    size_t need = 8;
    if (c.bytes.size() >= 8) {
      const uint32_t cb = GetLE32(c.bytes.data() + 4);
      if (cb > kMaxPayload) return Step::kDropped;
      need = 8 + size_t(cb);
    }
    if (c.bytes.size() == need) break;
    const size_t have = c.bytes.size();
    c.bytes.resize(need);
    const ssize_t r = recv(c.fd, c.bytes.data() + have, need - have, MSG_DONTWAIT);
    if (r <= 0) {
      c.bytes.resize(have);
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Step::kWaiting;
      return Step::kDropped;  // closed before the frame was whole, or broken
    }
    c.bytes.resize(have + size_t(r));
  }
  if (c.bytes.size() < 8 || c.bytes.size() != 8 + size_t(GetLE32(c.bytes.data() + 4)))
    return Step::kWaiting;
  Message m;
  m.dwData = GetLE32(c.bytes.data());
  m.bytes.assign(c.bytes.begin() + 8, c.bytes.end());
  c.bytes.clear();
  const uint32_t result = handle ? handle(m) : 0;
  ++*handled;
  // Four bytes always fit an empty socket buffer; a sender that cannot take
  // them has gone, and is not waited for.
  uint8_t ack[4];
  PutLE32(ack, result);
  send(c.fd, ack, sizeof ack, MSG_DONTWAIT | MSG_NOSIGNAL);
  return Step::kDone;
}

int Receiver::Poll(const std::function<uint32_t(const Message&)>& handle) {
  int handled = 0;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // Connections that took too long to deliver go first.
  for (size_t i = connections_.size(); i-- > 0;) {
    if (now - connections_[i].acceptedMs < kMessageTimeLimitMs) continue;
    ++refused_;
    Close(i);
  }
  // Connections that were waiting: whatever arrived since the last frame.
  // Each is taken out while served, as the handler may unregister the window.
  std::vector<Connection> waiting;
  waiting.swap(connections_);
  for (Connection& c : waiting) {
    const Step step = listenFd_ >= 0 ? Serve(c, handle, &handled) : Step::kDropped;
    if (step == Step::kWaiting) {
      connections_.push_back(std::move(c));
      continue;
    }
    if (step == Step::kDropped) ++refused_;
    close(c.fd);
  }
  // New connections, served at once: a sender's whole message is usually
  // there with it. At most as many as the queue can hold, so a flood of
  // connections cannot keep the frame here.
  for (int accepted = 0; listenFd_ >= 0 && accepted < 16; ++accepted) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more pending
    }
    if (!PeerIsOurs(fd)) {
      ++refused_;
      close(fd);
      continue;
    }
    Connection c{fd, now, {}};
    const Step step = Serve(c, handle, &handled);
    if (step != Step::kWaiting) {
      if (step == Step::kDropped) ++refused_;
      close(fd);
      continue;
    }
    if (listenFd_ < 0) {
      close(fd);
      break;
    }
    // Full: the oldest waiting sender makes room for the new one.
    if (connections_.size() >= kMaxConnections) {
      ++refused_;
      Close(0);
    }
    connections_.push_back(std::move(c));
  }
  return handled;
}

}  // namespace host::ipc
