// A headless kaDraw screen in a scratch folder: REPORT.TXT lands there and
// pictures are opened from there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/core/desktop.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/video/display.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#include "tests/support/fixtures.h"

namespace velk_test {

inline std::string& AssetRoot() {
  static std::string root;
  return root;
}

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace();
    dir_ = folder_->path();
    ASSERT_TRUE(std::filesystem::is_directory(dir_)) << dir_;
    cwd_.emplace(dir_);
    AssetRoot() = dir_ + "/";
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::AssetFolder = [] { return AssetRoot(); };
    host::test::SetDesktopMode({1920, 1200, 32});
    host::test::SetMemoryFigures(64u << 20, 512u << 20);
    host::test::CaptureMessageBoxes(true);
  }

  void TearDown() override {
    kaDraw::test::ResetScreen();
    // A test that ends the screen also ran the engine's shut-down; the next
    // test starts with an engine that has not ended.
    EngineEnding = 0;
    ShutdownDone = 0;
    host::test::ResetDisplay();
    kaDraw::AssetFolder = &kaDraw::ExecutableFolder;
    host::test::ClearDesktopMode();
    host::test::SetMemoryFigures(0, 0);
    host::test::TakeMessageBoxCalls();
    host::test::CaptureMessageBoxes(false);
    cwd_.reset();
    folder_.reset();
  }

  // Starts a screen of w × h; `depth` is the desktop's (window) or the
  // requested (full screen) colour depth.
  int32_t Start(int32_t w, int32_t h, int32_t depth, bool fullScreen = false) {
    if (!fullScreen) host::test::SetDesktopMode({1920, 1200, depth});
    kaDraw::State.configuredWidth = w;
    kaDraw::State.configuredHeight = h;
    kaDraw::State.fullScreen = fullScreen ? 1 : 0;
    kaDraw::State.colorDepth = depth;
    kaDraw::State.commandLine = "-wm window";
    kaDraw::VsyncMode = 0;
    return kaDraw::Screen();
  }

  // The log as UTF-8 with LF line ends.
  std::string Report() const {
    std::ifstream f("REPORT.TXT", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string utf8 = host::SjisToUtf8(ss.str());
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i)
      if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
    return out;
  }
  void ClearReport() const { std::remove("REPORT.TXT"); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& c : host::test::TakeMessageBoxCalls()) out.push_back(host::SjisToUtf8(c.textSjis));
    return out;
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream f(dir_ + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  static host::Surface& Obj(int32_t slot) { return *kaDraw::DrawObjectTable[slot].surface; }

  std::string dir_;

 private:
  // Members, so the folder is left and removed even when SetUp or TearDown
  // stops early; the current folder is restored before the removal.
  std::optional<velktest::TempDir> folder_;
  std::optional<velktest::ScopedChdir> cwd_;
};

}  // namespace velk_test
