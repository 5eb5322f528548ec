#pragma once
// Optional shared libraries. A missing library is a normal result.
#include <string>
#include <string_view>

namespace host {

// The file name a Windows library name maps to: "x.dll" → "libx.so";
// other names are kept.
std::string LibraryFileName(std::string_view windowsName);

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Looks in the executable's folder first (case-insensitive), then along the
  // library path. False when not found or not loadable.
  bool Open(std::string_view windowsName);
  // Same, but only inside `folder`.
  bool OpenIn(std::string_view folder, std::string_view windowsName);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // nullptr when absent or not open.
  void* Symbol(const char* name) const;
  // Why the last Open failed (for logs).
  const std::string& LastError() const { return error_; }
  // The last OpenIn failed because the folder holds no file of that name
  // (rather than one that could not be loaded).
  bool LastNotFound() const { return notFound_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
  bool notFound_ = false;
};

}  // namespace host
