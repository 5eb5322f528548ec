// The sample game on screen and in the speakers: the runtime with a frame
// recorder runs the sample game and the recorded frames must show the map,
// the hero's face at its place, the slime walking its path, the message
// window with its text, the fountain's sparks and scene 2's star, whichever
// way the first-tick Direct3D probe goes, and the text must read at 16 bits
// as at 32; through SDL's "disk" audio driver the music must be heard whole,
// looping, and again at once after a restart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "examples/sample_game.h"
#include "examples/sample_media.h"
#include "host/audio/sound_buffer.h"
#include "host/core/sjis.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/e2e/run_game.h"
#include "tests/e2e/speakers.h"
#include "tests/support/fixtures.h"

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

// The frames a recorder wrote as <stem><N>.bin and .txt; empty when one is
// missing or malformed.
std::vector<Frame> ReadFrames(const std::string& folder, const std::string& stem, const std::vector<int>& at) {
  std::vector<Frame> frames;
  for (int n : at) {
    const std::string path = folder + "/" + stem + std::to_string(n);
    const velktest::Bytes bin = velktest::ReadFile(path + ".bin");
    Frame f;
    if (bin.size() < 8) return {};
    std::memcpy(&f.width, bin.data(), 4);
    std::memcpy(&f.height, bin.data() + 4, 4);
    if (f.width <= 0 || f.height <= 0 || bin.size() != 8 + size_t(f.width) * size_t(f.height) * 4) return {};
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    std::memcpy(f.pixels.data(), bin.data() + 8, f.pixels.size() * 4);
    const velktest::Bytes txt = velktest::ReadFile(path + ".txt");
    std::istringstream(std::string(txt.begin(), txt.end())) >> f.use3D >> f.direct3DSetting;
    frames.push_back(std::move(f));
  }
  return frames;
}

// Runs the recorder in `folder` until it has presented `last` frames and
// returns the frames listed in `at`; empty when the run failed.
VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::vector<Frame> RunAndCapture(const std::string& folder, const std::vector<int>& at, bool probeFails,
                                 const std::vector<std::string>& options = {},
                                 const std::vector<std::string>& extraEnv = {}) {
  std::string list;
  for (int n : at) list += (list.empty() ? "" : ",") + std::to_string(n);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "VELK_CAPTURE_AT=" + list, "VELK_CAPTURE_DIR=" + folder};
  const bool ownAudio = std::any_of(extraEnv.begin(), extraEnv.end(),
                                    [](const std::string& e) { return e.rfind("SDL_AUDIODRIVER=", 0) == 0; });
  if (!ownAudio) env.emplace_back("SDL_AUDIODRIVER=dummy");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  if (probeFails) env.emplace_back("VELK_CAPTURE_3D=fail");
  // A window of the game's size unless the options name another mode.
  std::vector<std::string> args = {"capture_frames", "-nostop"};
  if (std::find(options.begin(), options.end(), "-wm") == options.end()) args.insert(args.end(), {"-wm", "window"});
  args.insert(args.end(), options.begin(), options.end());
  const velktest::GameRun run = velktest::RunInGameFolder(
      folder, CAPTURE_FRAMES_EXE, args, {"SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "VELK_CAPTURE"}, env, 60);
  if (!run.started) return {};
  if (!run.finished) {
    ADD_FAILURE() << "the runtime did not close after its last recorded frame";
    return {};
  }
  EXPECT_TRUE(run.EndedWell()) << "status " << run.status;

  return ReadFrames(folder, "frame", at);
}
VELK_GCC12_STRING_WARNING_ON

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
  // The picture's transparent ground lets the map show through.
  EXPECT_FALSE(Near(f.At(x0 + 1, y0 + 1), sample::kHeroFace));
  EXPECT_NE(f.At(x0 + 1, y0 + 1) & 0xFFFFFF, 0u);
}

// Pixels of `f` inside [x0, x1) x [y0, y1) for which `match` holds.
template <class Match>
int Count(const Frame& f, int x0, int y0, int x1, int y1, Match match) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, f.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, f.width); ++x) n += match(f.At(x, y) & 0xFFFFFF) ? 1 : 0;
  return n;
}

// The message text is white; its glyphs' smoothed edges are light grey.
bool Light(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return std::min({r, g, b}) >= 0xC0 && std::max({r, g, b}) - std::min({r, g, b}) <= 16;
}

// Left edge of the slime's body colour, -1 when it is not on the screen.
int SlimeLeft(const Frame& f) {
  for (int x = 0; x < f.width; ++x)
    for (int y = 0; y < f.height; ++y)
      if (Near(f.At(x, y), sample::kSlimeBody)) return x;
  return -1;
}

std::vector<Frame> RunSample(const std::vector<int>& at, const std::vector<std::string>& options = {}) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  return RunAndCapture(folder, at, false, options);
}

TEST(SampleGameFrames, TheFieldMapIsDrawnFromTheChipSheet) {
  const std::vector<Frame> frames = RunSample({30});
  ASSERT_EQ(frames.size(), 1u);
  const Frame& f = frames[0];
  ASSERT_EQ(f.width, sample::kScreenW);
  ASSERT_EQ(f.height, sample::kScreenH);
  // Cells no character, spark or window covers at this frame: each shows its
  // chip's colour at the chip's centre, and the chip's own pattern around it.
  struct Cell {
    int x, y;
  } cells[] = {{18, 0}, {1, 0}, {2, 5}, {6, 4}, {14, 9}, {18, 9}, {0, 5}, {1, 5}, {7, 9}, {5, 8}};
  int flowers = 0;
  for (const Cell& c : cells) {
    SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
    const uint8_t chip = sample::FieldChip(c.x, c.y);
    flowers += chip == sample::kFlowers;
    EXPECT_TRUE(Near(f.At(c.x * sample::kChip + 8, c.y * sample::kChip + 8), sample::ChipColour(chip)));
  }
  EXPECT_GT(flowers, 0) << "the table should hold a flower cell too";
  // The rock's light top edge and dark bottom edge: chips are not drawn upside down.
  EXPECT_TRUE(Near(f.At(18 * sample::kChip + 8, 0), 0x909098));
  EXPECT_TRUE(Near(f.At(18 * sample::kChip + 8, 15), 0x505058));
}

TEST(SampleGameFrames, TheHeroStandsAtItsPlaceAndTheSlimeWalksItsPath) {
  const std::vector<Frame> frames = RunSample({20, 40});
  ASSERT_EQ(frames.size(), 2u);
  // Without keys the hero stays where it starts; its face cycles but keeps its features.
  ExpectFaceAt(frames[0], sample::kHeroX, sample::kHeroY);
  ExpectFaceAt(frames[1], sample::kHeroX, sample::kHeroY);
  // The slime starts along the top of its path, rightwards at one pixel a frame.
  const int first = SlimeLeft(frames[0]), second = SlimeLeft(frames[1]);
  ASSERT_GE(first, sample::kSlimeX) << "the slime is not on its path";
  EXPECT_LT(first, sample::kSlimeX + sample::kSlimePathW);
  EXPECT_GE(second - first, 15);
  EXPECT_LE(second - first, 30);
}

TEST(SampleGameFrames, TheMessageWindowTypesItsGreetingOverItsFrame) {
  const std::vector<Frame> frames = RunSample({40, 120});
  ASSERT_EQ(frames.size(), 2u);
  const int left = sample::kMsgX + sample::kTextLeft, top = sample::kMsgY + sample::kTextTop;
  const int right = sample::kMsgX + sample::kTextRight;
  const auto light = Light;
  const int lineHeight = 18;
  const auto line = [&](const Frame& f, int n) {
    return Count(f, left, top + n * lineHeight, right, top + (n + 1) * lineHeight, light);
  };
  for (const Frame& f : frames) {
    // The frame picture lies under the text: its ground inside, its light border around.
    EXPECT_TRUE(Near(f.At(sample::kMsgX + sample::kMsgW - 8, sample::kMsgY + sample::kMsgH - 5), sample::kMsgGround));
    EXPECT_TRUE(Near(f.At(sample::kMsgX + 100, sample::kMsgY), 0xE0E0F0));
    // Nothing of the window above its place.
    EXPECT_EQ(Count(f, 0, sample::kMsgY - 8, sample::kScreenW, sample::kMsgY, light), 0);
  }
  // Typed a character at a time: the first line under way early on, three
  // full lines later, and nothing between the frame's top and the first line.
  EXPECT_GT(line(frames[0], 0), 30);
  EXPECT_EQ(line(frames[0], 2), 0);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("line " + std::to_string(n));
    EXPECT_GT(line(frames[1], n), 60);
  }
  EXPECT_GT(line(frames[1], 1) + line(frames[1], 2), line(frames[0], 1) + line(frames[0], 2));
  EXPECT_EQ(Count(frames[1], sample::kMsgX + 4, sample::kMsgY + 4, sample::kMsgX + sample::kMsgW - 4, top, light), 0);
}

TEST(SampleGameFrames, TheFountainThrowsSparksAboveThePond) {
  const std::vector<Frame> frames = RunSample({60});
  ASSERT_EQ(frames.size(), 1u);
  const Frame& f = frames[0];
  // Sparks fade from the first colour to the last over their life: red
  // stays high while green and blue fall together.
  const auto spark = [](uint32_t c) {
    const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    const int g1 = int(sample::kSparkFirst >> 8 & 255), g2 = int(sample::kSparkLast >> 8 & 255);
    const int b1 = int(sample::kSparkFirst & 255), b2 = int(sample::kSparkLast & 255);
    if (r < 0xE0 || g < g2 - 4 || g > g1 + 4) return false;
    const int onLine = b2 + (g - g2) * (b1 - b2) / (g1 - g2);
    return std::abs(b - onLine) <= 12;
  };
  const int above = Count(f, sample::kFountainX - 48, sample::kFountainY - 64, sample::kFountainX + 48,
                          sample::kFountainY + 1, spark);
  EXPECT_GT(above, 60);
  // They fly up from the pond and die before they fall far below it; none
  // reach the other side of the field.
  EXPECT_EQ(Count(f, 200, sample::kFountainY + 24, 320, sample::kMsgY, spark), 0);
  EXPECT_EQ(Count(f, 0, 0, sample::kHeroX - 8, sample::kMsgY, spark), 0);
}

// Scene 2's star, started there directly: a blue cross-and-diamond filling
// its 32 x 32 picture, at X 140, moving down.
TEST(SampleGameFrames, TheSecondScenesStarIsDrawnAndMovesDown) {
  const std::vector<Frame> frames = RunSample({20, 40}, {"-scene", "2"});
  ASSERT_EQ(frames.size(), 2u);
  int tops[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    const Frame& f = frames[size_t(i)];
    int left = f.width, right = -1, top = f.height, bottom = -1;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (Near(f.At(x, y), sample::kStarColour)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "the star is not on the screen";
    EXPECT_EQ(left, sample::kStarX);
    EXPECT_EQ(right, sample::kStarX + 31);
    EXPECT_EQ(bottom - top, 31);
    // Its transparent corner shows the cave behind it.
    EXPECT_FALSE(Near(f.At(sample::kStarX + 1, top + 1), sample::kStarColour));
    tops[i] = top;
  }
  EXPECT_GE(tops[1] - tops[0], 20 * 2);
}

// With the scene file asking for Direct3D drawing or not, the pictures must
// be loaded for the way the probe decided: as textures when it succeeds, as
// blit objects when it fails and drawing falls back.
TEST(SampleGameFrames, TheFieldShowsWhetherTheDirect3DProbeSucceedsOrFails) {
  // The message window is checked where both its text and its draw method
  // go through the device, or both through plain blits (the sample itself
  // asks for Direct3D drawing).
  struct Case {
    const char* setting;
    bool probeFails;
    int use3D, direct3DSetting;
    bool window;
  } cases[] = {
      {"0", false, 1, 0, false},
      {"1", false, 1, 1, true},
      {"1", true, 0, 0, true},
      {"0", true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Direct3D setting ") + c.setting + (c.probeFails ? ", probe fails" : ", probe works"));
    velktest::TempDir dir;
    const std::string folder = dir.path() + "/sample";
    sample::MakeSampleGame(folder, {sample::SettingRow(formats::kCodeDirect3D, c.setting)});
    const std::vector<Frame> frames = RunAndCapture(folder, {40}, c.probeFails);
    ASSERT_EQ(frames.size(), 1u);
    const Frame& f = frames[0];
    EXPECT_EQ(f.use3D, c.use3D);
    EXPECT_EQ(f.direct3DSetting, c.direct3DSetting);
    ExpectFaceAt(f, sample::kHeroX, sample::kHeroY);
    EXPECT_TRUE(Near(f.At(18 * sample::kChip + 8, 8), sample::ChipColour(sample::kRock)));
    if (c.window) {
      EXPECT_TRUE(Near(f.At(sample::kMsgX + sample::kMsgW - 8, sample::kMsgY + sample::kMsgH - 5), sample::kMsgGround));
      EXPECT_GT(Count(f, sample::kMsgX + sample::kTextLeft, sample::kMsgY + sample::kTextTop,
                      sample::kMsgX + sample::kTextRight, sample::kMsgY + sample::kTextTop + 18, Light),
                30);
    }
  }
}

// In full screen the message reads as cleanly at 16 bits as at 32: every
// stroke of the 32-bit ink is there, the 16-bit ink stays on it (a glyph is
// not a blob of white) and the dark shadow stays dark, on the greeting and
// on the question page (its 何 and 聞 the densest glyphs).
TEST(SampleGameFrames, FullScreenTextAt16BitsHasTheInkAndShadowOf32Bits) {
  constexpr int kX = 0x2D;
  const std::string keys = "100:" + std::to_string(kX) + ":1,103:" + std::to_string(kX) + ":0";
  std::vector<Frame> at[2];
  for (int i = 0; i < 2; ++i) {
    velktest::TempDir dir;
    const std::string folder = dir.path() + "/sample";
    sample::MakeSampleGame(folder);
    at[i] = RunAndCapture(folder, {99, 220}, false, {"-wm", "full", "-color", i == 0 ? "16" : "32"},
                          {"VELK_CAPTURE_KEYS=" + keys});
    ASSERT_EQ(at[i].size(), 2u);
  }
  const auto luma = [](uint32_t c) { return (3 * int(c >> 16 & 255) + 6 * int(c >> 8 & 255) + int(c & 255)) / 10; };
  const int ground = luma(sample::kMsgGround);
  const char* pages[] = {"the greeting", "the question"};
  for (size_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(pages[page]);
    const Frame &f16 = at[0][page], &f32 = at[1][page];
    int strokes = 0, strokesAt16 = 0, ink16 = 0, ink16On32 = 0, shadow = 0, shadowAt16 = 0;
    for (int y = sample::kMsgY + sample::kTextTop; y < sample::kMsgY + sample::kTextBottom; ++y)
      for (int x = sample::kMsgX + sample::kTextLeft; x < sample::kMsgX + sample::kTextRight; ++x) {
        const uint32_t c16 = f16.At(x, y) & 0xFFFFFF, c32 = f32.At(x, y) & 0xFFFFFF;
        const bool light16 = Light(c16);
        if (Light(c32)) strokes++, strokesAt16 += light16;
        if (light16) ink16++, ink16On32 += luma(c32) > ground + 12;
        if (luma(c32) < ground - 12) shadow++, shadowAt16 += !light16 && luma(c16) < ground - 12;
      }
    ASSERT_GT(strokes, 200) << "the page is not typed at 32 bits";
    ASSERT_GT(shadow, 200);
    EXPECT_GE(strokesAt16, strokes * 95 / 100) << strokesAt16 << " of " << strokes;
    EXPECT_GE(ink16On32, ink16 * 80 / 100) << ink16On32 << " of " << ink16;
    EXPECT_GE(shadowAt16, shadow * 90 / 100) << shadowAt16 << " of " << shadow;
  }
}

// Space leads from the field to the cave and back again.
TEST(SampleGameFrames, SpaceGoesToTheCaveAndBack) {
  constexpr int kSpace = 0x39;
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string s = std::to_string(kSpace);
  const std::vector<Frame> frames =
      RunAndCapture(folder, {28, 80, 140}, false, {},
                    {"VELK_CAPTURE_KEYS=30:" + s + ":1,32:" + s + ":0,90:" + s + ":1,92:" + s + ":0"});
  ASSERT_EQ(frames.size(), 3u);
  const auto star = [](uint32_t c) { return Near(c, sample::kStarColour); };
  const auto face = [](uint32_t c) { return Near(c, sample::kHeroFace); };
  const auto cave = [](const Frame& f) { return Near(f.At(8, 100), sample::ChipColour(sample::kRock)); };
  // The field: the hero, no star; its left edge is grass.
  EXPECT_GT(Count(frames[0], 0, 0, sample::kScreenW, sample::kScreenH, face), 500);
  EXPECT_EQ(Count(frames[0], 0, 0, sample::kScreenW, sample::kScreenH, star), 0);
  EXPECT_FALSE(cave(frames[0]));
  // The cave: its rock walls and the star, no hero.
  EXPECT_TRUE(cave(frames[1]));
  EXPECT_GT(Count(frames[1], 0, 0, sample::kScreenW, sample::kScreenH, star), 300);
  EXPECT_EQ(Count(frames[1], 0, 0, sample::kScreenW, sample::kScreenH, face), 0);
  // Back on the field, the hero at its start again.
  EXPECT_FALSE(cave(frames[2]));
  EXPECT_EQ(Count(frames[2], 0, 0, sample::kScreenW, sample::kScreenH, star), 0);
  ExpectFaceAt(frames[2], sample::kHeroX, sample::kHeroY);
}

// What the message window shows: nothing (not even its frame), the
// greeting's first page, the question with the choice cursor on its first
// answer (the music) or its second (the fountain), or the answer about the
// music or the fountain. The lines differ in length: the greeting's third
// line and the answers' second run past the middle of the window, the
// question's item lines do not; the music answer's second line is two
// characters longer than the fountain's.
enum class Shown {
  kNothing, kGreeting, kQuestionOnMusic, kQuestionOnFountain, kMusicAnswer, kFountainAnswer, kUnclear
};

const char* Name(Shown s) {
  switch (s) {
    case Shown::kNothing: return "nothing";
    case Shown::kGreeting: return "the greeting";
    case Shown::kQuestionOnMusic: return "the question, the cursor on the music";
    case Shown::kQuestionOnFountain: return "the question, the cursor on the fountain";
    case Shown::kMusicAnswer: return "the answer about the music";
    case Shown::kFountainAnswer: return "the answer about the fountain";
    default: return "something unclear";
  }
}

// The game's screen in a frame of the window's size (a window two times or
// half the game's size, a full screen with bars): each pixel of the game's
// screen taken from the middle of where the whole-aspect fit shows it.
Frame GameScreen(const Frame& f) {
  if (f.width == sample::kScreenW && f.height == sample::kScreenH) return f;
  const double scale = std::min(double(f.width) / sample::kScreenW, double(f.height) / sample::kScreenH);
  const double left = (f.width - sample::kScreenW * scale) / 2, top = (f.height - sample::kScreenH * scale) / 2;
  Frame g;
  g.width = sample::kScreenW;
  g.height = sample::kScreenH;
  g.pixels.resize(size_t(g.width) * size_t(g.height));
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int fx = std::clamp(int(left + (x + 0.5) * scale), 0, f.width - 1);
      const int fy = std::clamp(int(top + (y + 0.5) * scale), 0, f.height - 1);
      g.pixels[size_t(y) * size_t(g.width) + size_t(x)] = f.At(fx, fy);
    }
  return g;
}

Shown WhatTheWindowShows(const Frame& shown) {
  const Frame f = GameScreen(shown);
  if (!Near(f.At(sample::kMsgX + sample::kMsgW - 8, sample::kMsgY + sample::kMsgH - 5), sample::kMsgGround))
    return Shown::kNothing;
  const int top = sample::kMsgY + sample::kTextTop, lineHeight = 18;
  const auto long_ = [&](int n) {
    return Count(f, sample::kMsgX + sample::kTextLeft + 150, top + n * lineHeight, sample::kMsgX + sample::kTextRight,
                 top + (n + 1) * lineHeight, Light) > 0;
  };
  const auto typed = [&](int n) {
    return Count(f, sample::kMsgX + sample::kTextLeft, top + n * lineHeight, sample::kMsgX + sample::kTextRight,
                 top + (n + 1) * lineHeight, Light) > 20;
  };
  const auto cursorOn = [&](int n) {
    return Count(f, 0, top + n * lineHeight, sample::kScreenW, top + (n + 1) * lineHeight,
                 [](uint32_t c) { return Near(c, 0xFFE040); }) > 20;
  };
  if (!typed(0) || !typed(1) || !typed(2)) return Shown::kUnclear;
  if (cursorOn(1) || cursorOn(2)) {
    if (long_(1) || cursorOn(1) == cursorOn(2)) return Shown::kUnclear;
    return cursorOn(1) ? Shown::kQuestionOnMusic : Shown::kQuestionOnFountain;
  }
  if (long_(2)) return Shown::kGreeting;
  if (!long_(1)) return Shown::kUnclear;
  // Seventeen characters of about 14 pixels against fifteen.
  const bool longer = Count(f, sample::kMsgX + sample::kTextLeft + 224, top + lineHeight,
                            sample::kMsgX + sample::kTextRight, top + 2 * lineHeight, Light) > 0;
  return longer ? Shown::kMusicAnswer : Shown::kFountainAnswer;
}

const std::string& EndLine() {
  static const std::string line = host::Utf8ToSjis("……　プログラム終了　……");
  return line;
}

// After a restart key: the log of the relaunched runtime (its command line
// holds "-reload") once it has ended, or what the log held after a minute.
std::string WaitForTheRelaunchedRuntime(const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string log;
  while (std::chrono::steady_clock::now() < deadline) {
    const velktest::Bytes b = velktest::ReadFile(folder + "/REPORT.TXT");
    log.assign(b.begin(), b.end());
    if (log.find("-reload") != std::string::npos && log.find(EndLine()) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return log;
}

// A key pressed after present `at` and released three presents later.
std::string Press(int at, int dik) {
  return std::to_string(at) + ":" + std::to_string(dik) + ":1," + std::to_string(at + 3) + ":" +
         std::to_string(dik) + ":0";
}
constexpr int kDikX = 0x2D, kDikDown = 0xD0;

// Alt+Enter restarts the runtime, which restores the game from its temp
// state; the pictures are loaded afresh, and so lose the text typed into them.
// Whatever the window waited on before, it shows it again after the restart
// (in 16-bit full screen), the answer the player had chosen still chosen,
// and X goes on from there as before.
TEST(SampleGameFrames, AfterAltEnterTheMessageWindowShowsWhatItWaitedOnAndXGoesOn) {
  const auto press = [](int at) { return Press(at, kDikX); };
  struct Case {
    const char* name;
    std::string keys;  // before the restart
    int altEnter;
    Shown before, after, afterX;
  } cases[] = {
      {"the greeting waiting at its page break", "", 100, Shown::kGreeting, Shown::kGreeting,
       Shown::kQuestionOnMusic},
      {"the question waiting for a choice", press(100), 160, Shown::kQuestionOnMusic, Shown::kQuestionOnMusic,
       Shown::kMusicAnswer},
      {"the question with the second answer chosen", press(100) + "," + Press(140, kDikDown), 160,
       Shown::kQuestionOnFountain, Shown::kQuestionOnFountain, Shown::kFountainAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::TempDir dir;
    const std::string folder = dir.path() + "/sample";
    sample::MakeSampleGame(folder);
    std::vector<std::string> env = {"VELK_CAPTURE_ALT_ENTER=" + std::to_string(c.altEnter),
                                    "VELK_CAPTURE_RELOADED_AT=100,190",
                                    "VELK_CAPTURE_RELOADED_KEYS=" + press(105)};
    if (!c.keys.empty()) env.push_back("VELK_CAPTURE_KEYS=" + c.keys);
    const std::vector<Frame> before = RunAndCapture(folder, {c.altEnter - 1}, false, {"-color", "16"}, env);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(Name(WhatTheWindowShows(before[0])), std::string(Name(c.before)));

    const std::string log = WaitForTheRelaunchedRuntime(folder);
    ASSERT_NE(log.find("-reload"), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("-wm full -color 16"), std::string::npos) << log.substr(0, 300);
    ASSERT_NE(log.find(EndLine()), std::string::npos) << "the relaunched runtime did not end";
    const std::vector<Frame> after = ReadFrames(folder, "reloaded", {100, 190});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Name(WhatTheWindowShows(after[0])), std::string(Name(c.after)));
    EXPECT_EQ(Name(WhatTheWindowShows(after[1])), std::string(Name(c.afterX)));
  }
}

// F11 restarts the runtime in the next window mode, each step as Alt+Enter
// does: the question chosen down to its second answer comes back with that
// answer chosen, and X gives the answer about the fountain.
TEST(SampleGameFrames, EachF11StepKeepsTheChosenAnswer) {
  struct Step {
    const char* from;  // the window mode before F11
    const char* to;    // as the relaunched runtime's command line names it
  } steps[] = {{"window", "-wm wh"}, {"w2", "-wm wh"}, {"wh", "-wm wq"}, {"wq", "-wm window"}, {"full", "-wm window"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.from);
    velktest::TempDir dir;
    const std::string folder = dir.path() + "/sample";
    sample::MakeSampleGame(folder);
    const std::vector<std::string> env = {"VELK_CAPTURE_KEYS=" + Press(100, kDikX) + "," + Press(140, kDikDown),
                                          "VELK_CAPTURE_F11=160", "VELK_CAPTURE_RELOADED_AT=100,190",
                                          "VELK_CAPTURE_RELOADED_KEYS=" + Press(105, kDikX)};
    const std::vector<Frame> before = RunAndCapture(folder, {159}, false, {"-wm", step.from}, env);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(Name(WhatTheWindowShows(before[0])), std::string(Name(Shown::kQuestionOnFountain)));

    const std::string log = WaitForTheRelaunchedRuntime(folder);
    ASSERT_NE(log.find("-reload"), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find(step.to), std::string::npos) << log.substr(0, 300);
    ASSERT_NE(log.find(EndLine()), std::string::npos) << "the relaunched runtime did not end";
    const std::vector<Frame> after = ReadFrames(folder, "reloaded", {100, 190});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Name(WhatTheWindowShows(after[0])), std::string(Name(Shown::kQuestionOnFountain)));
    EXPECT_EQ(Name(WhatTheWindowShows(after[1])), std::string(Name(Shown::kFountainAnswer)));
  }
}

// Goertzel power of `freq` in a mono block.
double Power(const std::vector<double>& s, double freq, double rate) {
  const double w = 2.0 * 3.14159265358979323846 * freq / rate, k = 2.0 * std::cos(w);
  double a = 0.0, b = 0.0;
  for (double x : s) {
    const double c = x + k * a - b;
    b = a;
    a = c;
  }
  return a * a + b * b - k * a * b;
}

using velktest::FirstLoud;
using velktest::Speakers;

// One eighth note of the tune at the device's rate.
constexpr size_t kNoteLength = size_t(sample::kTuneNoteSamples) * host::kMixRate / sample::kSampleRate;

// The tune's eighth notes as the speakers play them, from `start` (the
// first loud sample of a note) on: for each, the melody pitch (MIDI number)
// that stands out in the middle of the note, or -1 where it is nearly silent.
std::vector<int> MelodyHeard(const std::vector<double>& mono, size_t start, int notes) {
  std::vector<int> heard;
  for (int k = 0; k < notes; ++k) {
    const size_t from = start + size_t(k) * kNoteLength + kNoteLength / 5, to = from + kNoteLength / 2;
    if (to > mono.size()) break;
    const std::vector<double> middle(mono.begin() + std::ptrdiff_t(from), mono.begin() + std::ptrdiff_t(to));
    double energy = 0.0;
    for (double v : middle) energy += v * v;
    int best = -1;
    double bestPower = 0.0;
    if (std::sqrt(energy / double(middle.size())) > 500.0)
      for (int pitch : sample::kTuneMelody) {
        const double p = Power(middle, 440.0 * std::pow(2.0, (pitch - 69) / 12.0), host::kMixRate);
        if (p > bestPower) best = pitch, bestPower = p;
      }
    heard.push_back(best);
  }
  return heard;
}

// The melody from its first note on, `notes` eighth notes long, looping.
std::vector<int> Melody(int notes) {
  std::vector<int> m;
  for (int k = 0; k < notes; ++k) m.push_back(sample::kTuneMelody[k % 16]);
  return m;
}

// SDL's disk driver writes what would reach the speakers: the music must be
// there from the first frames on, its first chord (C5 over C3) standing out.
TEST(SampleGameSound, TheMusicIsHeardThroughTheAudioDevice) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string out = dir.path() + "/speakers.raw";
  const std::vector<Frame> frames =
      RunAndCapture(folder, {90}, false, {}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out});
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<double> mono = Speakers(out);
  ASSERT_GT(mono.size(), host::kMixRate / 2) << "less than half a second reached the device";
  const size_t loud = FirstLoud(mono);
  ASSERT_LT(loud, mono.size()) << "only silence reached the device";
  // The first eighth note lasts 0.25 s; take 0.1 s of it.
  const size_t start = loud + host::kMixRate / 50;
  ASSERT_LT(start + host::kMixRate / 10, mono.size());
  const std::vector<double> note(mono.begin() + std::ptrdiff_t(start),
                                 mono.begin() + std::ptrdiff_t(start + host::kMixRate / 10));
  double energy = 0.0;
  for (double v : note) energy += v * v;
  EXPECT_GT(std::sqrt(energy / double(note.size())), 1000.0);
  const double rate = host::kMixRate;
  const double melody = Power(note, 523.25, rate), bass = Power(note, 130.81, rate);
  for (double off : {440.0, 700.0, 900.0}) {
    SCOPED_TRACE(off);
    EXPECT_GT(melody, 20.0 * Power(note, off, rate));
    EXPECT_GT(bass, 20.0 * Power(note, off, rate));
  }
}

// The music buffer holds one second of the tune and is refilled only while
// the play command runs: the speakers must play the whole tune, note after
// note, over and over without a gap, and never one second of it repeated.
TEST(SampleGameSound, TheWholeTuneLoopsWithoutAGap) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string out = dir.path() + "/speakers.raw";
  const std::vector<Frame> frames =
      RunAndCapture(folder, {630}, false, {}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out});
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<double> mono = Speakers(out);
  const size_t start = FirstLoud(mono), second = host::kMixRate;
  ASSERT_LE(start + 9 * second, mono.size()) << "less than nine seconds of music reached the device";
  // Each second differs from the one before it.
  for (size_t s = 0; s + 1 < 8; ++s) {
    SCOPED_TRACE("second " + std::to_string(s + 1));
    double level = 0.0, change = 0.0;
    for (size_t i = start + s * second; i < start + (s + 1) * second; ++i) {
      level += mono[i] * mono[i];
      change += (mono[i + second] - mono[i]) * (mono[i + second] - mono[i]);
    }
    EXPECT_GT(change, 0.1 * level);
  }
  // Eight seconds: the sixteen notes of the melody twice, in order.
  EXPECT_EQ(MelodyHeard(mono, start, 32), Melody(32));
}

// A restart (Alt+Enter here) carries the game over to the relaunched
// runtime in its temp state, which holds no music: the relaunched runtime
// must play the tune within a second, from its start and on to its end.
TEST(SampleGameSound, TheMusicPlaysWithinASecondOfARestart) {
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string out = dir.path() + "/speakers.raw";
  const std::vector<Frame> before =
      RunAndCapture(folder, {59}, false, {},
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out, "VELK_CAPTURE_ALT_ENTER=60",
                     "VELK_CAPTURE_RELOADED_AT=330"});
  ASSERT_EQ(before.size(), 1u);
  const std::string log = WaitForTheRelaunchedRuntime(folder);
  ASSERT_NE(log.find("-reload"), std::string::npos) << log.substr(0, 300);
  ASSERT_NE(log.find(EndLine()), std::string::npos) << "the relaunched runtime did not end";
  // The relaunched runtime opened the file afresh when it opened its device.
  const std::vector<double> mono = Speakers(out);
  const size_t start = FirstLoud(mono);
  ASSERT_LT(start, mono.size()) << "the relaunched runtime played only silence";
  EXPECT_LT(start, size_t(host::kMixRate)) << "the music started " << double(start) / host::kMixRate
                                           << " s after the relaunched runtime opened its device";
  EXPECT_EQ(MelodyHeard(mono, start, 16), Melody(16));
}

// The bell's pitch stands out of the music for a moment after Z.
void ExpectTheBell(const std::vector<double>& mono) {
  const size_t block = host::kMixRate / 20;
  std::vector<double> power;
  for (size_t at = 0; at + block <= mono.size(); at += block)
    power.push_back(Power(std::vector<double>(mono.begin() + std::ptrdiff_t(at), mono.begin() + std::ptrdiff_t(at + block)),
                          sample::kBellHz, host::kMixRate));
  ASSERT_GT(power.size(), 10u);
  std::vector<double> sorted = power;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2], peak = sorted.back();
  EXPECT_GT(peak, 50.0 * std::max(median, 1.0)) << "no bell in what reached the speakers";
}

// Keys through the input devices: the arrows walk the hero, Z rings the bell.
TEST(SampleGameSound, TheArrowsWalkTheHeroAndZRingsTheBell) {
  constexpr int kRight = 0xCD, kZ = 0x2C;
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string out = dir.path() + "/speakers.raw";
  const std::string keys = "30:" + std::to_string(kRight) + ":1,50:" + std::to_string(kRight) + ":0,40:" +
                           std::to_string(kZ) + ":1,42:" + std::to_string(kZ) + ":0";
  const std::vector<Frame> frames = RunAndCapture(
      folder, {30, 70}, false, {},
      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out, "VELK_CAPTURE_KEYS=" + keys});
  ASSERT_EQ(frames.size(), 2u);
  // Twenty frames held at two pixels a frame.
  ExpectFaceAt(frames[0], sample::kHeroX, sample::kHeroY);
  const Box moved = FaceBox(frames[1]);
  ASSERT_GT(moved.count, 0);
  EXPECT_NEAR(moved.left - 1 - sample::kHeroX, 40, 4);
  EXPECT_EQ(moved.top - 1, sample::kHeroY);

  ExpectTheBell(Speakers(out));
}

// Z rings the bell in the cave as on the field.
TEST(SampleGameSound, ZRingsTheBellInTheCaveToo) {
  constexpr int kSpace = 0x39, kZ = 0x2C;
  velktest::TempDir dir;
  const std::string folder = dir.path() + "/sample";
  sample::MakeSampleGame(folder);
  const std::string out = dir.path() + "/speakers.raw";
  const std::vector<Frame> frames =
      RunAndCapture(folder, {70, 110}, false, {},
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out,
                     "VELK_CAPTURE_KEYS=" + Press(30, kSpace) + "," + Press(80, kZ)});
  ASSERT_EQ(frames.size(), 2u);
  // In the cave when Z was pressed, and still there after it.
  for (const Frame& f : frames) EXPECT_TRUE(Near(f.At(8, 100), sample::ChipColour(sample::kRock)));
  ExpectTheBell(Speakers(out));
}

}  // namespace
