/*
 * Puts a plain file named velk where the preview link folder belongs, reports the refusal twice
 * and compares the whole log with one expected line.
 */
#include "runtime/platform/preview_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/core/sjis.h"
#include "tests/host/core/temp_folder.h"

namespace {

using velktest::ReadAll;
using velktest::TempFolder;

// A preview link folder that cannot be used is named in the log, once.
TEST(PreviewLink, UnusableFolderIsReportedOnce) {
  TempFolder log(true);
  TempFolder runtime;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied, since setenv may invalidate the string getenv returned.
  const std::string saved = before ? before : "";
  // The closing separator of path() is cut, because the expected message adds its own slash before
  // velk.
  const std::string folder = runtime.path().substr(0, runtime.path().size() - 1);
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  runtime.Write("velk", "a plain file where the folder belongs");
  kaSystem::ReportPreviewLinkRefusal();
  kaSystem::ReportPreviewLinkRefusal();
  if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  const std::string text = ReadAll(log / "REPORT.TXT");
  const std::string line = host::Utf8ToSjis("プレビューの連絡用フォルダを使えません: " + folder +
                                            "/velk: フォルダではありません\r\n");
  EXPECT_EQ(text, line);
}

}  // namespace
