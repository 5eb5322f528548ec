/*
 * Loads shared libraries by their Windows names: the name is mapped to a Linux one, matched in a
 * folder without regard to case, and the match is given to dlopen by path. Open tries the
 * executable's folder through OpenIn, then the loader's own search. Each DynamicLibrary owns its
 * handle, so symbols taken from it are good only while it stays open.
 */
#include "host/core/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>

#include <memory>
#include <utility>

#include "host/core/paths.h"

namespace host {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return {};
  std::string best;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view entry(e->d_name);
    if (entry == name) return std::string(entry);
    // The smallest name in byte order wins, whatever order readdir gives: for "libfoo.so",
    // "LIBFOO.so" beats "libFoo.so".
    if (EqualsIgnoreCase(entry, name) && (best.empty() || entry < best)) best = std::string(entry);
  }
  return best;
}

}  // namespace

std::string LibraryFileName(std::string_view windowsName) {
  size_t slash = windowsName.find_last_of("\\/");
  if (slash != std::string_view::npos) windowsName.remove_prefix(slash + 1);
  // "bin\Foo.DLL" becomes "libFoo.so"; a bare ".dll" has no stem and is kept.
  if (windowsName.size() > 4 && EqualsIgnoreCase(windowsName.substr(windowsName.size() - 4), ".dll")) {
    return "lib" + std::string(windowsName.substr(0, windowsName.size() - 4)) + ".so";
  }
  return std::string(windowsName);
}

DynamicLibrary::~DynamicLibrary() { Close(); }

// The source is left null, so its destructor closes nothing.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)), notFound_(other.notFound_) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
    notFound_ = other.notFound_;
  }
  return *this;
}

bool DynamicLibrary::OpenIn(std::string_view folder, std::string_view windowsName) {
  Close();
  std::string file = LibraryFileName(windowsName);
  std::string dir(folder);
  if (dir.empty()) dir = "./";
  if (dir.back() != '/') dir += '/';
  std::string found = FindInFolder(dir, file);
  notFound_ = found.empty();
  if (found.empty()) {
    error_ = file + ": not found in " + dir;
    return false;
  }
  std::string path = dir + found;
  // RTLD_NOW makes unresolved symbols fail here, not at a first call; RTLD_LOCAL keeps the
  // library's symbols out of later lookups.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : path + ": cannot be loaded";
    return false;
  }
  error_.clear();
  return true;
}

bool DynamicLibrary::Open(std::string_view windowsName) {
  // Any failure falls through, not just a missing file. OpenIn has already closed the old handle,
  // so the assignment below leaks nothing.
  if (OpenIn(ExeFolder(), windowsName)) return true;
  std::string file = LibraryFileName(windowsName);
  // A bare name makes dlopen search the library path only, never the current folder.
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : file + ": not found";
    return false;
  }
  error_.clear();
  return true;
}

void DynamicLibrary::Close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace host
