#pragma once
// Profile (ini) files read and written line by line: sections "[name]" and
// "key=value" lines, matched case-insensitively; other lines are kept.
#include <string>
#include <string_view>

namespace host {

// Profile files are a few kilobytes. A larger one than this is not read: its
// values read as missing (with a message on standard error) and writes to it
// fail, so that it is never replaced by what could be read of it.
inline constexpr size_t kMaxProfileFileSize = size_t{16} << 20;

// The value of `key` in `section` of `file` (a host path), with spaces around
// it trimmed and one pair of enclosing quotes removed; `def` when the file,
// section or key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const std::string& file);
// Leading decimal integer of the value, `def` when missing.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         const std::string& file);

// Sets `key` in `section` (created at the end of the file when missing).
// A null `value` deletes the key; a null `key` deletes the whole section.
// The file is written to a temporary file and renamed over the old one.
// Returns false when it cannot be written.
bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& file);

}  // namespace host
