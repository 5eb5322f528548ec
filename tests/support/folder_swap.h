#pragma once
// A folder of a game swapped for a link to a folder outside and back, as
// fast as a thread can (rename it away, a link in its place, the link
// removed, the folder renamed back), or only renamed away and back, while
// the test saves into it; and what the test then checks: every file below a folder, with its bytes, and
// whether any writer's temporary was left.
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace velktest {

class FolderSwapper {
 public:
  // Swaps `folder` (which must exist) with a link to `outside`.
  FolderSwapper(std::string folder, std::string outside)
      : folder_(std::move(folder)), outside_(std::move(outside)), thread_([this] { Run(); }) {}
  ~FolderSwapper() { Stop(); }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

  // Ends the swaps with the folder back under its name; how many rounds ran.
  long Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return rounds_;
  }

 private:
  void Run() {
    const std::string away = folder_ + ".away";
    while (!stop_) {
      if (::rename(folder_.c_str(), away.c_str()) != 0) break;
      ::symlink(outside_.c_str(), folder_.c_str());
      ::unlink(folder_.c_str());
      if (::rename(away.c_str(), folder_.c_str()) != 0) break;
      ++rounds_;
    }
  }
  std::string folder_, outside_;
  std::atomic<bool> stop_{false};
  long rounds_ = 0;
  std::thread thread_;
};

// Keeps renaming `folder` away and back (no link anywhere) while it lives;
// the folder is back under its name once it ends.
class FolderRenamer {
 public:
  explicit FolderRenamer(std::string folder) : folder_(std::move(folder)), thread_([this] { Run(); }) {}
  ~FolderRenamer() {
    stop_ = true;
    thread_.join();
  }
  FolderRenamer(const FolderRenamer&) = delete;
  FolderRenamer& operator=(const FolderRenamer&) = delete;

 private:
  void Run() {
    const std::string away = folder_ + ".away";
    while (!stop_ && ::rename(folder_.c_str(), away.c_str()) == 0 && ::rename(away.c_str(), folder_.c_str()) == 0) {
    }
  }
  std::string folder_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every entry below `folder` (links not followed), by its path below it:
// the bytes of a file, "<folder>" or "-> target" for the rest.
inline std::map<std::string, std::string> TreeOf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[rel] = "<folder>";
    } else if (!it->is_regular_file()) {
      tree[rel] = "<not a file>";  // a pipe is never opened: that would wait
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      tree[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

// The first writer's temporary ("<name>.tmp~<pid>-XXXXXX") below `folder`; "" when none.
inline std::string TemporaryIn(const std::string& folder) {
  for (const auto& [rel, bytes] : TreeOf(folder))
    if (rel.find(".tmp~") != std::string::npos) return rel;
  return {};
}

}  // namespace velktest
