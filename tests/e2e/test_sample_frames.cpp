// The sample game's pictures on screen: the runtime with a frame recorder
// runs the sample game and the recorded frames must show the hero's face at
// its place, moving between frames, whichever way the first-tick Direct3D
// probe goes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "examples/sample_game.h"
#include "tests/support/fixtures.h"

extern char** environ;

namespace {

struct Frame {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int32_t use3D = -1, direct3DSetting = -1;  // the runtime's state when it was presented
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > 8) return false;  // 16-bit screens keep 5 or 6 bits
  }
  return true;
}

// Runs the recorder in `folder` until it has presented `last` frames and
// returns the frames listed in `at`; empty when the run failed.
std::vector<Frame> RunAndCapture(const std::string& folder, const std::vector<int>& at, bool probeFails,
                                 const std::vector<std::string>& options = {}) {
  const std::string exe = folder + "/capture_frames";
  std::filesystem::copy_file(CAPTURE_FRAMES_EXE, exe, std::filesystem::copy_options::overwrite_existing);
  ::chmod(exe.c_str(), 0755);
  std::string list;
  for (int n : at) list += (list.empty() ? "" : ",") + std::to_string(n);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) &&
        std::strncmp(*e, "VELK_CAPTURE", 12))
      env.emplace_back(*e);
  env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "VELK_CAPTURE_AT=" + list,
                         "VELK_CAPTURE_DIR=" + folder});
  if (probeFails) env.emplace_back("VELK_CAPTURE_3D=fail");
  std::vector<std::string> args = {exe, "-wm", "window", "-nostop"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  {
    velktest::ScopedChdir cd(folder);
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
  }
  int status = 0;
  bool finished = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) finished = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!finished) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "the runtime did not close after its last recorded frame";
    return {};
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  std::vector<Frame> frames;
  for (int n : at) {
    const std::string stem = folder + "/frame" + std::to_string(n);
    const velktest::Bytes bin = velktest::ReadFile(stem + ".bin");
    Frame f;
    if (bin.size() < 8) return {};
    std::memcpy(&f.width, bin.data(), 4);
    std::memcpy(&f.height, bin.data() + 4, 4);
    if (f.width <= 0 || f.height <= 0 || bin.size() != 8 + size_t(f.width) * size_t(f.height) * 4) return {};
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    std::memcpy(f.pixels.data(), bin.data() + 8, f.pixels.size() * 4);
    const velktest::Bytes txt = velktest::ReadFile(stem + ".txt");
    std::istringstream(std::string(txt.begin(), txt.end())) >> f.use3D >> f.direct3DSetting;
    frames.push_back(std::move(f));
  }
  return frames;
}

struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; -1 when nothing matched
  int count = 0;
};

Box FaceBox(const Frame& f) {
  Box b;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      if (!Near(f.At(x, y), sample::kHeroFace)) continue;
      if (b.count++ == 0) b = {x, y, x, y, 1};
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

// The face drawn with its top-left corner at (x0, y0): a disc of radius 15
// around (16, 16) with dark eyes at (11, 12) and (21, 12) and a dark mouth on
// row 22, so a picture drawn upside down or mirrored is caught.
void ExpectFaceAt(const Frame& f, int x0, int y0) {
  const Box b = FaceBox(f);
  ASSERT_GT(b.count, 0) << "no face pixels on screen";
  EXPECT_EQ(b.left, x0 + 1);
  EXPECT_EQ(b.right, x0 + 31);
  EXPECT_EQ(b.top, y0 + 1);
  EXPECT_EQ(b.bottom, y0 + 31);
  const uint32_t dark = 0x202020;
  EXPECT_TRUE(Near(f.At(x0 + 11, y0 + 12), dark));
  EXPECT_TRUE(Near(f.At(x0 + 21, y0 + 12), dark));
  EXPECT_TRUE(Near(f.At(x0 + 16, y0 + 22), dark));
  EXPECT_TRUE(Near(f.At(x0 + 16, y0 + 10), sample::kHeroFace));  // the forehead
  EXPECT_TRUE(Near(f.At(x0 + 16, y0 + 26), sample::kHeroFace));  // the chin
  // Nothing of the picture's transparent ground covers the screen around it.
  EXPECT_EQ(f.At(x0 + 1, y0 + 1) & 0xFFFFFF, f.At(0, 0) & 0xFFFFFF);
}

TEST(SampleGameFrames, TheHeroIsDrawnAtItsPlaceAndMovesTwoPixelsAFrame) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::vector<Frame> frames = RunAndCapture(folder, {20, 40}, false);
  ASSERT_EQ(frames.size(), 2u);
  const Box first = FaceBox(frames[0]), second = FaceBox(frames[1]);
  ASSERT_GT(first.count, 0) << "the hero is not on the screen";
  const int x0 = first.left - 1, x1 = second.left - 1;
  EXPECT_EQ(x0 % sample::kHeroStepX, 0);
  ExpectFaceAt(frames[0], x0, sample::kHeroY);
  ExpectFaceAt(frames[1], x1, sample::kHeroY);
  // Every tick moves the hero by one step; ticks without a present only add.
  EXPECT_GE(x1 - x0, 20 * sample::kHeroStepX);
  EXPECT_EQ((x1 - x0) % sample::kHeroStepX, 0);
}

// Scene 2's star, started there directly: a blue cross-and-diamond filling
// its 32 x 32 picture, at X 140, moving down.
TEST(SampleGameFrames, TheSecondScenesStarIsDrawnAndMovesDown) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::vector<Frame> frames = RunAndCapture(folder, {20, 40}, false, {"-scene", "2"});
  ASSERT_EQ(frames.size(), 2u);
  int tops[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    const Frame& f = frames[size_t(i)];
    int left = f.width, right = -1, top = f.height, bottom = -1;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (Near(f.At(x, y), 0x40A0FF)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "the star is not on the screen";
    EXPECT_EQ(left, 140);
    EXPECT_EQ(right, 171);
    EXPECT_EQ(bottom - top, 31);
    EXPECT_TRUE(Near(f.At(141, top + 1), f.At(0, 0)));  // its transparent corner
    tops[i] = top;
  }
  EXPECT_GE(tops[1] - tops[0], 20 * sample::kHeroStepX);
}

// With the scene file asking for Direct3D drawing, the pictures must be
// loaded for the way the probe decided: as textures when it succeeds, as
// blit objects when it fails and drawing falls back.
TEST(SampleGameFrames, TheHeroShowsWhetherTheDirect3DProbeSucceedsOrFails) {
  struct Case {
    const char* setting;
    bool probeFails;
    int use3D, direct3DSetting;
  } cases[] = {
      {"0", false, 1, 0},
      {"1", false, 1, 1},
      {"1", true, 0, 0},
      {"0", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Direct3D setting ") + c.setting + (c.probeFails ? ", probe fails" : ", probe works"));
    velktest::TempDir dir;
    const std::string folder = dir.path() + "/sample";
    sample::MakeSampleGame(folder, {sample::SettingRow(formats::kCodeDirect3D, c.setting)});
    const std::vector<Frame> frames = RunAndCapture(folder, {20}, c.probeFails);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].use3D, c.use3D);
    EXPECT_EQ(frames[0].direct3DSetting, c.direct3DSetting);
    const Box b = FaceBox(frames[0]);
    ASSERT_GT(b.count, 0) << "the hero is not on the screen";
    ExpectFaceAt(frames[0], b.left - 1, sample::kHeroY);
  }
}

}  // namespace
