/*
 * Passes file reads and comparisons on to the host service, treating a null path as a failed read
 * or as no match, and reports failed reads.
 */
#include "fileaccess/file_io.h"

#include <cstdio>
#include <string>

#include "host/core/files.h"

namespace fileaccess {

bool ReadSource(const char* path, std::vector<uint8_t>& out, size_t cap) {
  std::string error;
  if (path && host::ReadFileCapped(path, out, cap, &error)) return true;
  std::fprintf(stderr, "VelkFileAccess: %s not read: %s\n", path ? path : "(no file)", error.c_str());
  return false;
}

bool SameFile(const char* a, const char* b) { return a && b && host::SameFile(a, b); }

}  // namespace fileaccess
