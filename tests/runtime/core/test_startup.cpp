// Start-up: the command-line options with their numbers and orders, the
// scene-0 settings, and the window-mode decision table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/startup.h"
#include "runtime/script/angles.h"
#include "tests/runtime/platform/screen_fixture.h"

namespace {

// These tests set the command line, scene rows or globals by hand, run the start-up code, and
// compare the globals or result structs it leaves. StartupTest puts a recorder in place of the
// refresh-mode hook, so requests collect in gRefreshCalls. The option list is also held against
// the help text and the manual page, so the three must change together. The window-mode table
// needs no screen, because DecideWindowMode works from an input struct. The last tests restart a
// screen on the test host and check that the end of the run waits for the start-up worker.
std::vector<int32_t> gRefreshCalls;

// Several tests here call SetUp again between command lines, so that one test can check many
// lines, each from fresh globals.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runcore::ResetRuntime();
    gRefreshCalls.clear();
    saved_ = StartupSetRefreshMode;
    // The recorder also stores the mode in VsyncMode, so the global follows the request without a
    // real screen. An empty gRefreshCalls after a parse means that no mode was requested at all.
    StartupSetRefreshMode = [](int32_t m) {
      gRefreshCalls.push_back(m);
      VsyncMode = m;
    };
    // Many command lines are parsed in one process. A value left from an earlier line must not
    // pass for the result of the next one.
    ReloadOption = ReloadPending = 0;
    StartScene = 0;
    ReleasedGame = 0;
    WidthOption = HeightOption = 0;
  }
  void TearDown() override {
    StartupSetRefreshMode = saved_;
    SceneRows.clear();
    // The scene-zero test changes the angle steps to 4096. The count is global, so it goes back to
    // 256 here for the tests that follow.
    SetAngleSteps(256);
  }
  // Appends one scene row, so the order of the calls is the order of the table, which the "later
  // row wins" case relies on. A text that does not fit is cut to one byte less than the field.
  static void Row(int32_t scene, int32_t code, const char* text) {
    SceneRow r;
    r.scene = scene;
    r.code = code;
    std::strncpy(r.text.data(), text, r.text.size() - 1);
    SceneRows.push_back(r);
  }
  // The whole option pass around the scene file.
  static void Parse(const std::string& cmd) {
    // The scene settings run between the two option passes, and this order must stay. The tests
    // built on it expect an option to beat a row (row 10400 "1" with "-dd" ends at 0) and a
    // released-game row to cancel "-scene".
    CommandLine = cmd;
    ParseEarlyOptions();
    ApplySceneSettings();
    ParseLateOptions();
  }
  void (*saved_)(int32_t) = nullptr;
};

// The number is read from pos + skip, where skip covers the option name and one space: 5 for "-fps
// ". For a bare "-fps" that start lies past the end of the text, and the answer must be 0 without
// a read there. Further spaces are skipped, "-7x" stops at the x, and values too large for 32 bits
// end at the nearest limit.
TEST(OptionNumber, ReadsLikeAtoiAndNeverPastTheText) {
  struct Case {
    const char* text;
    size_t pos, skip;
    int32_t expected;
  } cases[] = {
      {"-fps 30", 0, 5, 30},      {"-fps   -7x", 0, 5, -7},  {"-fps", 0, 5, 0},
      {"-fps ", 0, 5, 0},         {"-ox +12", 0, 4, 12},      {"-fps 99999999999", 0, 5, INT32_MAX},
      {"-ox -99999999999", 0, 4, INT32_MIN}, {"abc", 1, 100, 0}, {"", 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionNumber(c.text, c.pos, c.skip), c.expected) << c.text;
}

// The result is the offset in the line, or -1. "-reload " takes 8 characters, so "-wm" is at 8,
// and "-wm w2 " takes 7 more, so "-nosleep" is at 15. Because a prefix matches, a new option whose
// name begins with an existing one would also trigger the existing one.
TEST_F(StartupTest, FindOptionIsAPlainSubstringSearch) {
  CommandLine = "-reload -wm w2 -nosleep";
  EXPECT_EQ(FindOption("-reload"), 0);
  EXPECT_EQ(FindOption("-wm"), 8);
  EXPECT_EQ(FindOption("-nosleep"), 15);
  EXPECT_EQ(FindOption("-no"), 15);  // a prefix of a longer option counts, as for every option
  EXPECT_EQ(FindOption("-fps"), -1);
  CommandLine.clear();
  EXPECT_EQ(FindOption("-wm"), -1);
}

// Pins the range rules as well as the parsing. A frame rate below 1 becomes 1, but 1000 falls back
// to 60 instead of being cut to 999. A negative wait or scene number becomes 0, and a width of 0
// becomes 1.
TEST_F(StartupTest, NumbersOfTheOptions) {
  struct Case {
    const char* cmd;
    int32_t* global;
    int32_t expected;
  } cases[] = {
      {"-fps 0", &TargetFps, 1},        {"-fps 1000", &TargetFps, 60},   {"-fps 999", &TargetFps, 999},
      {"-wm window -fps", &TargetFps, 1},  // at the very end of the line
      {"-waitvs -3", &VsyncWaitMs, 0},  {"-waitvs 9", &VsyncWaitMs, 9},  {"-ox -5", &ScreenOffsetX, -5},
      {"-oy 7", &ScreenOffsetY, 7},     {"-ww 0", &GameWidth, 1},        {"-wh 300", &GameHeight, 300},
      {"-scene 4", &StartScene, 4},     {"-scene -2", &StartScene, 0},   {"-scene", &StartScene, 0},
  };
  for (const Case& c : cases) {
    // Without a fresh start, a global set by an earlier row could satisfy a later row that expects
    // the same value.
    SetUp();
    Parse(c.cmd);
    EXPECT_EQ(*c.global, c.expected) << c.cmd;
  }
  // Volumes are given in percent and kept as a factor, 50 giving 0.5. There is no cap at 1, so 120
  // gives 1.2.
  SetUp();
  Parse("-vs 50 -va 120");
  EXPECT_FLOAT_EQ(SoundVolume, 0.5f);
  EXPECT_FLOAT_EQ(MusicVolume, 1.2f);
}

// Pins the winner when options or settings compete: "-nosleep" beats "-sleep0", and "-dd" beats
// "-3d", each in the order written here.
TEST_F(StartupTest, OptionOrdersDecideBetweenRivals) {
  Parse("-sleep0 -nosleep");
  EXPECT_EQ(SleepMode, -1);
  SetUp();
  Parse("-sleep0");
  EXPECT_EQ(SleepMode, 0);
  SetUp();
  Parse("-dd -3d");
  EXPECT_EQ(Direct3DSetting, 0);
  SetUp();
  // The row asks for 1 and the option for 0, and the option wins. The next block turns both values
  // round, so a fixed result could not pass both.
  Row(0, 10400, "1");
  Parse("-dd");
  EXPECT_EQ(Direct3DSetting, 0);
  SetUp();
  Row(0, 10400, "0");
  Parse("-3d");
  EXPECT_EQ(Direct3DSetting, 1);
  SetUp();
  // ColorOption keeps the choice as a number, 1 for 16 bits, while Use32BitColor is the flag
  // derived from it.
  Parse("-color 32 -color 16");
  EXPECT_EQ(ColorOption, 1);
  EXPECT_EQ(Use32BitColor, 0);
  SetUp();
  Parse("-wm w2 -wm full");
  EXPECT_EQ(WindowModeOption, 1);
  SetUp();
  // An unknown word after "-wm" selects nothing, so the option stays 0, which is also the value
  // that lets the start mode decide.
  Parse("-wm big");
  EXPECT_EQ(WindowModeOption, 0);
  SetUp();
  // All these switches share one line to show that none hides another, although many begin with
  // "-no". Mode360 runs the other way from the rest: its option clears it, while the others set
  // their globals to 1.
  Parse("-reload -nostop -no360 -noalpha -bdless -novsync");
  EXPECT_EQ(ReloadOption, 1);
  EXPECT_EQ(ReloadPending, 1);
  EXPECT_EQ(NoStop, 1);
  EXPECT_EQ(Mode360, 0);
  EXPECT_EQ(NoAlpha, 1);
  EXPECT_EQ(BorderlessOption, 1);
  EXPECT_EQ(NoVsync, 1);
}

// Without any option, mode 1 is requested once, yet RefreshModeGiven stays 0, so the default can
// be told from a choice made by the user.
TEST_F(StartupTest, RefreshModeOptions) {
  Parse("");
  EXPECT_EQ(gRefreshCalls, std::vector<int32_t>{1});
  EXPECT_EQ(RefreshModeGiven, 0);
  SetUp();
  Parse("-ws adsync");
  EXPECT_EQ(gRefreshCalls, std::vector<int32_t>{4});
  EXPECT_EQ(RefreshModeGiven, 1);
  SetUp();
  // "-novsync" suppresses the request but not the record that a mode was given.
  Parse("-ws vs2 -novsync");
  EXPECT_TRUE(gRefreshCalls.empty());
  EXPECT_EQ(RefreshModeGiven, 1);
  SetUp();
  // An unknown word is not counted as a given mode, but it still keeps the default request of mode
  // 1 from being made.
  Parse("-ws fast");
  EXPECT_TRUE(gRefreshCalls.empty());
  EXPECT_EQ(RefreshModeGiven, 0);
  SetUp();
  Parse("-novsync");
  EXPECT_TRUE(gRefreshCalls.empty());
}

// Row texts are turned into numbers by their code. The width code appears twice for scene 0, so
// 320 replaces 800, while the height from its single row stays 600.
TEST_F(StartupTest, SceneZeroSettingsAndTheReleasedGame) {
  Row(0, 10100, "800");
  Row(0, 10110, "600");
  Row(1, 10100, "123");  // another scene's row is not a setting
  Row(0, 10200, "2");
  // Any 5 in the result would show that the number was copied, but the setting is reduced to a
  // flag and ends at 1.
  Row(0, 10300, "5");
  Row(0, 11000, "4096");
  Row(0, 10100, "320");  // a later row wins
  Row(0, 30000, "1");
  Parse("-scene 5");
  EXPECT_EQ(GameWidth, 320);
  EXPECT_EQ(GameHeight, 600);
  EXPECT_EQ(StartMode, 2);
  EXPECT_EQ(Use32BitColor, 1);
  EXPECT_EQ(AngleSteps, 4096);
  EXPECT_EQ(ReleasedGame, 1);
  EXPECT_EQ(StartScene, 0);  // ignored in a released game
}

// Every option the command line reads, each with lines that use it. The help
// and the manual page list exactly these, and each line changes what the
// runtime decides, carries into a restart, or does instead of playing.
struct OptionUse {
  const char* name;
  // Complete command lines, each of which must lead to an outcome different from the empty line. A
  // value equal to the default would make the test fail.
  std::vector<std::string> lines;
};
// A new option needs an entry here, a line in the usage text and a tag in the manual page, because
// the sets of names are compared for equality. The table is built on the first call and returned
// by reference.
const std::vector<OptionUse>& AllOptions() {
  static const std::vector<OptionUse> options = {
      {"-wm", {"-wm full", "-wm window", "-wm w2", "-wm w3", "-wm w4", "-wm wh", "-wm wq", "-wm bl"}},
      {"-bdless", {"-bdless"}},
      {"-color", {"-color 16", "-color 32"}},
      {"-3d", {"-3d"}},
      {"-dd", {"-dd"}},
      {"-no3d", {"-no3d"}},
      {"-ww", {"-ww 320"}},
      {"-wh", {"-wh 200"}},
      {"-ox", {"-ox 3"}},
      {"-oy", {"-oy -4"}},
      {"-scene", {"-scene 2"}},
      {"-fps", {"-fps 30"}},
      {"-ws", {"-ws vsync", "-ws vs2", "-ws novsync", "-ws adsync"}},
      {"-novsync", {"-novsync"}},
      {"-waitvs", {"-waitvs 9"}},
      {"-sleep0", {"-sleep0"}},
      {"-nosleep", {"-nosleep"}},
      {"-vs", {"-vs 50"}},
      {"-va", {"-va 50"}},
      {"-noalpha", {"-noalpha"}},
      {"-no360", {"-no360"}},
      {"-nostop", {"-nostop"}},
      {"-reload", {"-reload"}},
      {"-h", {"-h"}},
      {"--help", {"--help"}},
  };
  return options;
}

std::set<std::string> OptionNames() {
  std::set<std::string> names;
  for (const OptionUse& o : AllOptions()) names.insert(o.name);
  return names;
}

// Splits at white space without regard to quotes, giving the argument list that AsksForHelp takes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The options a usage text lists: the names that open its option lines
// ("  -ww WIDTH, -wh HEIGHT   ..." lists -ww and -wh).
std::set<std::string> UsageOptions(const std::string& usage) {
  std::set<std::string> names;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);) {
    // Option lines have exactly two spaces before the dash. Headings and more deeply indented
    // continuation lines are passed over.
    if (line.rfind("  -", 0) != 0) continue;
    // The names and their arguments end at the next double space, where the description starts.
    // With no description, find returns npos, and npos - 2 is still large enough for substr to
    // take the rest of the line.
    std::string head = line.substr(2, line.find("  ", 2) - 2);
    // For "-ww WIDTH, -wh HEIGHT" (21 characters) the first comma is at 9 and gives "-ww". The
    // next piece starts at 11, finds no comma and ends at 21, giving "-wh". Then at becomes 23 and
    // the loop stops.
    for (size_t at = 0; at <= head.size();) {
      const size_t comma = std::min(head.find(", ", at), head.size());
      const std::string piece = head.substr(at, comma - at);
      names.insert(piece.substr(0, piece.find(' ')));
      at = comma + 2;
    }
  }
  return names;
}

// The options a manual page lists: the "\-name" words of its tag lines
// (the line after each ".TP").
std::set<std::string> ManualOptions(const std::string& page) {
  std::set<std::string> names;
  std::istringstream in(page);
  bool tag = false;
  for (std::string line; std::getline(in, line);) {
    if (tag) {
      // The manual source writes a dash as "\-". The repeated group also takes the two dashes of
      // "\-\-help", and several options on one tag line are found one by one.
      static const std::regex option(R"((\\-)+[a-z0-9]+)");
      for (std::sregex_iterator m(line.begin(), line.end(), option), end; m != end; ++m)
        names.insert(std::regex_replace(m->str(), std::regex(R"(\\-)"), "-"));
    }
    // Set after the line has been handled, so the flag holds for the next line alone. A ".TP" with
    // an argument after it would not match.
    tag = line == ".TP";
  }
  return names;
}

TEST_F(StartupTest, TheHelpAndTheManualPageListEveryOptionTheCommandLineReads) {
  // What one command line leads to.
  auto decided = [this](const std::string& line) {
    // Starts from defaults, so the text returned depends on this line alone and not on those tried
    // before.
    SetUp();
    Parse(line);
    std::ostringstream d;
    // The values are only compared as one string with the plain run, so they need no labels. The
    // help options show up through AsksForHelp.
    d << ReloadOption << ReloadPending << NoVsync << SleepMode << NoStop << Mode360 << NoAlpha << BorderlessOption
      << WindowModeOption << ColorOption << RefreshModeGiven << SoundVolume << MusicVolume << TargetFps << GameWidth
      << GameHeight << Use32BitColor << Direct3DSetting << ScreenOffsetX << ScreenOffsetY << VsyncWaitMs << StartScene
      << AsksForHelp(Words(line)) << " |";
    for (int32_t m : gRefreshCalls) d << ' ' << m;
    d << " |";
    // The arguments for a restart are part of the outcome, so an option that is merely carried
    // over to the new process also counts as having an effect.
    for (const std::string& a : BuildRelaunchArgs(0, 0)) d << ' ' << a;
    return d.str();
  };
  const std::string plain = decided("");
  for (const OptionUse& o : AllOptions())
    for (const std::string& line : o.lines) EXPECT_NE(decided(line), plain) << line;

  const std::string usage = UsageText("/usr/bin/VelkDebug");
  // Comparing whole sets fails in both directions: for an option the text forgets and for one it
  // lists but the table lacks.
  EXPECT_EQ(UsageOptions(usage), OptionNames()) << usage;
  std::ifstream file(VELK_MAN_PAGE);
  const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A page that could not be opened also reads as empty. Stopping here reports that directly
  // instead of as a long list of missing options.
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(ManualOptions(page), OptionNames());
}

bool Yes() { return true; }
bool No() { return false; }

// The modes are the numbers of "-wm": 1 full, 2 window, 3 w2, 4 w3, 6 wh, 7 wq, 8 bl. Doubling
// 640x480 gives 1280x960, which is taken on 1920x1080 but refused on 1280x1024, where the width
// would be used up. Borderless keeps the game's shape: 1080 * 640 / 480 gives 1440 wide, and on a
// 1000x1000 desktop the width limits it to 1000x750.
TEST(WindowMode, DecisionTable) {
  struct Case {
    const char* what;
    int32_t mode, startMode, bdless, w, h, dw, dh, depth, use32;
    // The answer to the full-screen question. Start modes 2 and 3 are given the answer that
    // contradicts them, so using it would change the result.
    bool (*ask)();
    // expected
    int32_t fullScreen, borderless, desktopSized, cw, ch, dispW, dispH, color32;
  } cases[] = {
      {"w2 too big for 1280x1024", 3, 1, 0, 640, 480, 1280, 1024, 32, 0, nullptr, 0, 0, 0, 640, 480, 0, 0, 1},
      {"w2 on 1920x1080", 3, 1, 0, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 0, 1280, 960, 1280, 960, 1},
      {"w3 on 1920x1080 falls back", 4, 1, 0, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 0, 640, 480, 0, 0, 1},
      {"wh", 6, 1, 0, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 0, 320, 240, 320, 240, 1},
      {"wq", 7, 1, 0, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 0, 160, 120, 160, 120, 1},
      {"bl on 1920x1080", 8, 1, 0, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 1, 0, 1440, 1080, 1440, 1080, 1},
      {"bl on a tall desktop", 8, 1, 0, 640, 480, 1000, 1000, 32, 0, nullptr, 0, 1, 0, 1000, 750, 1000, 750, 1},
      {"window takes the 16-bit desktop", 2, 1, 0, 640, 480, 1920, 1080, 16, 1, nullptr, 0, 0, 0, 640, 480, 0, 0, 0},
      {"full keeps the colour", 1, 1, 0, 640, 480, 1920, 1080, 16, 1, nullptr, 1, 0, 0, 640, 480, 0, 0, 1},
      {"bdless with window: no effect", 2, 1, 1, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 0, 640, 480, 0, 0, 1},
      {"bdless with full", 1, 1, 1, 640, 480, 1920, 1080, 32, 0, nullptr, 0, 1, 0, 1440, 1080, 1440, 1080, 1},
      {"start mode 1, yes", 0, 1, 0, 640, 480, 1920, 1080, 32, 0, &Yes, 1, 0, 0, 640, 480, 0, 0, 0},
      {"start mode 1, no", 0, 1, 0, 640, 480, 1920, 1080, 32, 0, &No, 0, 0, 0, 640, 480, 0, 0, 1},
      {"start mode 2", 0, 2, 0, 640, 480, 1920, 1080, 32, 0, &Yes, 0, 0, 0, 640, 480, 0, 0, 1},
      {"start mode 3", 0, 3, 0, 640, 480, 1920, 1080, 32, 0, &No, 1, 0, 0, 640, 480, 0, 0, 0},
      {"bl without a desktop", 8, 1, 0, 640, 480, 0, 0, 32, 0, nullptr, 0, 0, 0, 640, 480, 0, 0, 1},
      {"desktop-sized window", 2, 1, 0, -1, 480, 1920, 1080, 32, 0, nullptr, 0, 0, 1, 1920, 1080, 0, 0, 1},
      {"desktop below 16 bits", 2, 1, 0, -1, 480, 1920, 1080, 8, 0, nullptr, 1, 0, 0, 640, 480, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WindowModeInput in;
    in.width = c.w;
    in.height = c.h;
    in.desktopWidth = c.dw;
    in.desktopHeight = c.dh;
    in.desktopDepth = c.depth;
    in.windowModeOption = c.mode;
    in.startMode = c.startMode;
    in.borderlessOption = c.bdless;
    in.use32BitColor = c.use32;
    const WindowModeResult r = DecideWindowMode(in, c.ask);
    EXPECT_EQ(r.fullScreen, c.fullScreen) << c.what;
    EXPECT_EQ(r.fullScreenRequest, c.fullScreen) << c.what;
    EXPECT_EQ(r.borderless, c.borderless) << c.what;
    EXPECT_EQ(r.desktopSized, c.desktopSized) << c.what;
    EXPECT_EQ(r.windowWidth, c.cw) << c.what;
    EXPECT_EQ(r.windowHeight, c.ch) << c.what;
    EXPECT_EQ(r.displayWidth, c.dispW) << c.what;
    EXPECT_EQ(r.displayHeight, c.dispH) << c.what;
    // A window, borderless or not, follows the desktop's depth, so 32 bits gives 1 and 16 bits
    // gives 0. Real full screen keeps the colour that was asked for.
    EXPECT_EQ(r.use32BitColor, c.color32) << c.what;
  }
}

TEST(WindowMode, TheQuestionIsAskedOnlyWithoutAModeOption) {
  // Static, because a lambda without captures can still reach it. It is set to 0 separately so
  // that a repeated run in the same process counts afresh.
  static int asked = 0;
  asked = 0;
  WindowModeInput in;
  in.desktopWidth = 1920;
  in.desktopHeight = 1080;
  in.startMode = 1;
  in.windowModeOption = 2;
  DecideWindowMode(in, [] { return ++asked, true; });
  EXPECT_EQ(asked, 0);
  in.windowModeOption = 0;
  DecideWindowMode(in, [] { return ++asked, true; });
  EXPECT_EQ(asked, 1);
}

}  // namespace

namespace {

class RestartScreenTest : public velk_test::ScreenFixture {
 protected:
  void SetUp() override {
    velk_test::ScreenFixture::SetUp();
    runcore::ResetRuntime();
  }
};

TEST_F(RestartScreenTest, StartsTheScreenAgainAtTheChosenDepth) {
  ASSERT_EQ(Start(320, 240, 32, true), 1);
  // Starts from a value other than 1, so that the check below proves the restart set it.
  TickState = 2;
  Use32BitColor = 0;
  RestartScreen();
  EXPECT_EQ(ScreenFailed, 0);
  EXPECT_EQ(TickState, 1);
  EXPECT_TRUE(host::test::TakeMessageBoxCalls().empty());
  const auto& modes = host::test::DisplayModeAttempts();
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back().bitCount, 16);  // from Use32BitColor, not the first start's 32
  EXPECT_NE(kaDraw::BackBuffer(), nullptr);
}

TEST_F(RestartScreenTest, AFailedRestartShowsTheBoxAndMarksTheScreenFailed) {
  ASSERT_EQ(Start(320, 240, 32, true), 1);
  // Every mode the full-screen start tries is refused now.
  host::test::RefuseDisplayMode(320, 240, 16);
  host::test::RefuseDisplayMode(320, 240, 32);
  host::test::RefuseDisplayMode(800, 600, 32);
  TickState = 2;
  RestartScreen();
  // The failure is reported through ScreenFailed, while TickState still goes to 1 as after a
  // successful restart.
  EXPECT_EQ(ScreenFailed, 1);
  EXPECT_EQ(TickState, 1);
  const auto boxes = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(boxes.size(), 2u);  // the mode failure, then the start-up failure
  EXPECT_EQ(host::SjisToUtf8(boxes[1].textSjis), "スクリーンの初期化に失敗しました。\nアプリケーションを終了します。");
  // The refusals belong to the test host and outlast this test, so they are removed for later
  // tests that start a screen.
  host::test::ClearDisplayModeRefusals();
}

// The start-up worker runs what it is given first, and the end waits for
// it: a quit right at the start must not destroy what a worker still uses.
TEST(StartupWorkers, TheEndWaitsForTheWorkerAndWhatItRuns) {
  // Written by the worker and read by the test thread, hence atomic. The 30 ms pause gives an end
  // that did not wait time to return while this is still false.
  static std::atomic<bool> ran{false};
  StartAngleTables([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ran = true;
  });
  FinishStartupWorkers();
  EXPECT_TRUE(ran.load());
  FinishStartupWorkers();  // again, or after InitEngine took the tables: at once
}

}  // namespace
