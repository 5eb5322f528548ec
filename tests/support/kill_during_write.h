#pragma once
// Crash-safety check for file writers: a child process rewrites a file over
// and over (alternating two contents) and is killed with SIGKILL at a random
// moment; afterwards the file must hold one of the two contents whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace velktest {

struct KillReport {
  int kills = 0;
  int torn = 0;             // the file held neither content
  std::string lastTorn;     // what a torn file held (first bytes)
};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `write(k)` writes content k (0 or 1) to `path`; `expect[k]` is what the file
// then holds. `path` must already hold one of them. Each round kills the child
// after a random delay of up to `maxDelayUs` (spanning a few writes).
inline KillReport KillDuringWrite(const std::string& path, const std::string expect[2],
                                  const std::function<void(int)>& write, int rounds = 30,
                                  int maxDelayUs = 20000) {
  KillReport report;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delay(0, maxDelayUs);
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      for (int k = 1;; k ^= 1) write(k);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++report.kills;
    const std::string now = FileBytes(path);
    if (now != expect[0] && now != expect[1]) {
      ++report.torn;
      report.lastTorn = now.substr(0, 64);
    }
  }
  return report;
}

}  // namespace velktest

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

namespace velktest {

// While alive, a write past `bytes` into any file fails with EFBIG, as on a
// full disk; works for root too, where read-only folders do not.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// True when a writer's temporary ("….tmp…") is left in the folder.
inline bool HasTempFiles(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

}  // namespace velktest
