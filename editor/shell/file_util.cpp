/*
 * Passes most calls straight to the host layer and adds two pieces of its own: a copy that reads
 * the whole source into memory before it writes the target, and a splitter that returns lines
 * without their line ends.
 */
#include "editor/shell/file_util.h"

#include "host/core/files.h"

namespace editor {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t limit,
                   std::string* error) {
  return host::ReadFileHead(path, out, limit, error);
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  return host::WriteFileAtomic(path, bytes, error);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  return host::WriteFileAtomic(path, bytes, error);
}

bool CopyFileReplace(const std::string& from, const std::string& to, std::string* error, bool* atTarget) {
  // Cleared before the read, so the caller sees true only when the write failed.
  if (atTarget) *atTarget = false;
  std::vector<uint8_t> bytes;
  if (!host::ReadFileCapped(from, bytes, SIZE_MAX, error)) return false;
  // The copy keeps the source's permissions (a runtime stays executable).
  if (host::WriteFileAtomic(to, bytes, error, host::FileMode(from))) return true;
  if (atTarget) *atTarget = true;
  return false;
}

bool KeepBackup(const std::string& path, const std::string& backup, std::string* error) {
  return host::KeepBackup(path, backup, error);
}

bool IsRegularFile(const std::string& path) { return host::IsRegularFile(path); }

bool IsDirectory(const std::string& path) { return host::IsFolder(path); }

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text that ends in LF leaves start at size(), so no empty last line is added: "a\r\n\nb\n"
  // gives "a", "" and "b".
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    size_t end = lf;
    // Without end > start, a text opening with LF would look before its first byte.
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

}  // namespace editor
