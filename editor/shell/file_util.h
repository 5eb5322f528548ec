// File helpers of the editor's readers and writers: whole-file reads with a
// size cap, writes through a temporary renamed over the target, and copies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace editor {

// Reads at most `limit` bytes of the file. False when it cannot be opened
// or read; *error then holds the system's description.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t limit,
                   std::string* error = nullptr);

// Writes the bytes to a temporary beside the target and renames it over the
// target, so a failed write leaves the old file whole.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Copies a file (replacing the target, which is written atomically), with
// its permissions. On failure `*atTarget`, when given, tells whether it was
// the write of `to` (not the read of `from`) that failed.
bool CopyFileReplace(const std::string& from, const std::string& to, std::string* error = nullptr,
                     bool* atTarget = nullptr);

// Makes `backup` a copy of `path` (replacing it) before `path` is replaced
// through WriteFileAtomic: a second name for the file, not a byte copy, where
// that is safe (host::KeepBackup).
bool KeepBackup(const std::string& path, const std::string& backup, std::string* error = nullptr);

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Text lines of a CR LF file: split on CR LF (a lone LF also ends a line);
// a last line without a line end still counts. Bytes stay as stored.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace editor
