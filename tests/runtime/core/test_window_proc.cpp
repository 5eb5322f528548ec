// The window procedure: mouse scaling, the debug and system keys with their
// restart decisions, and the preview receiver's obeyed and refused messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/particles.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/system.h"
#include "runtime/platform/input.h"
#include "runtime/platform/screen.h"
#include "formats/blocks.h"
#include "formats/preview_message.h"
#include "host/window/window.h"
#include "tests/support/fixtures.h"

namespace {

// The tests call the window procedure, the key handler and the preview receiver directly with a
// null window, then read the globals they change. The fixture fills WindowServices with small
// recorders, so a restart or an end of the run is noted in gRestarts or gEndRuns and the test goes
// on. Those recorders have no captures, which is why their data lives at file level. PreviewTest
// adds a small event array to the same fixture and feeds the receiver encoded messages, both
// acceptable and refused.
struct Restart {
  int32_t mode, color;
  bool operator==(const Restart&) const = default;
};
// Requests in the order they were made. The second number is the colour choice: 0 for none, 1 for
// 16 bits, 2 for 32 bits.
std::vector<Restart> gRestarts;
int gEndRuns = 0;
// What the altHeld service answers. Key handling asks the service for the Alt state, so a test
// sets this before it sends the key.
bool gAlt = false;
// What the desktopSize service answers. F11 compares this width with the game's to choose the next
// window size.
int32_t gDesktopW = 1920, gDesktopH = 1080;

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runcore::ResetRuntime();
    frame_test::Reset();
    gRestarts.clear();
    gEndRuns = 0;
    gAlt = false;
    gDesktopW = 1920;
    gDesktopH = 1080;
    saved_ = WindowServices;
    WindowServices.altHeld = [] { return gAlt; };
    WindowServices.desktopSize = [](int32_t* w, int32_t* h) {
      *w = gDesktopW;
      *h = gDesktopH;
    };
    WindowServices.relaunch = [](int32_t m, int32_t c) { gRestarts.push_back({m, c}); };
    WindowServices.endRun = [] { ++gEndRuns; };
    // Keeps the activation flag up to date without involving the input devices.
    WindowServices.onActivate = [](int32_t active) { WindowActive = active; };
    WindowServices.readCursor = [](int32_t) {};
    // The temp state is not written by these tests.
    EngineEnding = 1;
    // The starting point is a game that is not released, on a 32-bit desktop, with system keys
    // enabled. Tests that need another state change it after SetUp, since a repeated SetUp would
    // undo it.
    ReleasedGame = 0;
    DesktopDepth = 32;
    kaSystem::SystemKeyMode = 1;
    GameMouseX = GameMouseY = 0;
    MouseLeftDown = MouseRightDown = MouseLeftClick = MouseRightClick = MouseLeftDouble = MouseRightDouble = 0;
  }
  void TearDown() override {
    WindowServices = saved_;
    kaDraw::State = kaDraw::ScreenState{};
    // The preview tests allocate events and particle arrays that are global. They are released
    // here, also after tests that allocated none.
    ev::Free();
    FreeParticleArrays();
  }

  // Passes a message straight to the procedure, so its effects are complete when the call returns
  // and no message loop is needed.
  static intptr_t Send(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) { return WindowProc(nullptr, msg, w, l); }

  WindowProcOps saved_;
};

TEST_F(WindowProcTest, MouseMovesAreScaledFromTheDisplayToTheGameScreen) {
  kaDraw::State.screenWidth = 640;
  kaDraw::State.screenHeight = 480;
  kaDraw::State.displayWidth = 1280;
  kaDraw::State.displayHeight = 960;
  FullScreenActive = 0;
  // The display is twice the game's size both ways: 200 * 640 / 1280 gives 100, and 100 * 480 /
  // 960 gives 50.
  Send(host::WM_MOUSEMOVE, 0, host::MakeLParam(200, 100));
  EXPECT_EQ(GameMouseX, 100);
  EXPECT_EQ(GameMouseY, 50);
  // Full screen takes the coordinates as they come (unsigned 16 bits).
  FullScreenActive = 1;
  Send(host::WM_MOUSEMOVE, 0, host::MakeLParam(200, 100));
  EXPECT_EQ(GameMouseX, 200);
  EXPECT_EQ(GameMouseY, 100);
}

TEST_F(WindowProcTest, ButtonMessagesSetTheHeldAndPerTickFlags) {
  Send(host::WM_LBUTTONDOWN);
  Send(host::WM_RBUTTONDOWN);
  EXPECT_EQ(MouseLeftDown, 1);
  EXPECT_EQ(MouseLeftClick, 1);
  EXPECT_EQ(MouseRightClick, 1);
  // Releasing the button clears the held flag but must leave the click flag. Otherwise a press and
  // release within one tick would be lost before the script could see it.
  Send(host::WM_LBUTTONUP);
  EXPECT_EQ(MouseLeftDown, 0);
  EXPECT_EQ(MouseRightDown, 1);
  EXPECT_EQ(Send(host::WM_LBUTTONDBLCLK), 0);
  EXPECT_EQ(MouseLeftDouble, 1);
  // The frame step takes them into the script flags; the tick's end clears the per-tick ones.
  DecodeInput();
  EXPECT_EQ(sMse_LC, 1);
  EXPECT_EQ(sMse_RP, 1);
  EXPECT_EQ(sMse_LD, 1);
  // Clicks and double clicks last for one tick, while the right button, never released here, stays
  // held across the end of it.
  EndOfTick();
  EXPECT_EQ(MouseLeftClick, 0);
  EXPECT_EQ(MouseLeftDouble, 0);
  EXPECT_EQ(MouseRightDown, 1);
}

// The wait is polled: a call returns 0 until a listed key has gone down and come up again, then
// returns its code once. The list ends with 0, and mouse buttons share it with the keys, 2 being
// the right button.
TEST_F(WindowProcTest, AKeyListWaitSeesPressAndReleaseThroughTheProcedure) {
  const int32_t list[] = {'Z', 2, 0};  // Z, or the right mouse button
  // Clears what an earlier test may have left, so the first poll starts with nothing pressed.
  kaSystem::lastKey = kaSystem::lastMouseButton = 0;
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);
  Send(host::WM_KEYDOWN, 'A');  // not listed
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);
  Send(host::WM_KEYDOWN, 'Z');
  EXPECT_EQ(kaSystem::lastKey, 'Z');
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);  // pressed
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);  // still held
  Send(host::WM_KEYUP, 'Z');
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 'Z');
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0) << "one press is answered once";
  Send(host::WM_LBUTTONDOWN);  // not listed
  Send(host::WM_LBUTTONUP);
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);
  // The same two steps hold for a mouse button: the press alone answers 0, and the release answers
  // 2.
  Send(host::WM_RBUTTONDOWN);
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 0);
  Send(host::WM_RBUTTONUP);
  EXPECT_EQ(kaSystem::WaitForKeyList(list), 2);
  // A null list counts as having no keys and gives 0.
  EXPECT_EQ(kaSystem::WaitForKeyList(nullptr), 0);
}

// Each key is tried in both kinds of game, and the row checks the flags of the other keys too, so
// a key that set a second flag would be noticed.
TEST_F(WindowProcTest, DebugKeysWorkOnlyOutsideAReleasedGame) {
  struct Case {
    int vk;
    int released;
    int reload, paused, fast, graph;
  } cases[] = {
      {8, 0, 1, 0, 0, 0},   {8, 1, 0, 0, 0, 0},    // Back Space
      {19, 0, 0, 1, 0, 0},  {19, 1, 0, 0, 0, 0},   // Pause
      {145, 0, 0, 0, 1, 0}, {145, 1, 0, 0, 0, 0},  // Scroll Lock
      {123, 0, 0, 0, 0, 1}, {123, 1, 0, 0, 0, 1},  // F12 stays in a released game
  };
  for (const Case& c : cases) {
    // Pause, Scroll Lock and F12 change state that stays on, so each row needs a fresh start.
    SetUp();
    // Must come after SetUp, which sets the flag to 0.
    ReleasedGame = c.released;
    OnKeyDown(c.vk);
    EXPECT_EQ(SceneLoadRequest, c.reload) << c.vk << " released " << c.released;
    EXPECT_EQ(Paused, c.paused) << c.vk;
    EXPECT_EQ(FastForward, c.fast) << c.vk;
    EXPECT_EQ(LoadGraphOn, c.graph) << c.vk;
  }
  // Toggles go back.
  SetUp();
  OnKeyDown(19);
  OnKeyDown(19);
  EXPECT_EQ(Paused, 0);
}

TEST_F(WindowProcTest, HomeLoadsTheStartSceneOrSceneOne) {
  // Scene 4 is neither of the expected answers, so each check proves that Home changed the scene.
  CurrentScene = 4;
  StartScene = 3;
  OnKeyDown(36);
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(CurrentScene, 3);
  StartScene = 0;
  OnKeyDown(36);
  EXPECT_EQ(CurrentScene, 1);
}

TEST_F(WindowProcTest, EscAndAltF4EndTheRunUnlessASceneIsLoading) {
  // While a scene loads, both ways to end the run are ignored, not kept for later: the count stays
  // at 0 until a key is pressed again.
  SceneLoading = 1;
  OnKeyDown(27);
  gAlt = true;
  OnKeyDown(115);
  EXPECT_EQ(gEndRuns, 0);
  SceneLoading = 0;
  OnKeyDown(27);
  EXPECT_EQ(gEndRuns, 1);
  // Key 115 alone is plain F4 and must not end the run.
  gAlt = false;
  OnKeyDown(115);  // F4 without Alt
  EXPECT_EQ(gEndRuns, 1);
  gAlt = true;
  OnKeyDown(115);
  EXPECT_EQ(gEndRuns, 2);
}

// FullScreenRequest decides the direction, and it is set by hand because the recorded restart
// changes nothing. Going to full screen asks for mode 1 with no colour choice. Going back asks for
// mode 2 with the desktop's depth, 2 for 32 bits and 1 for 16.
TEST_F(WindowProcTest, AltEnterSwitchesBetweenWindowAndFullScreen) {
  gAlt = true;
  FullScreenRequest = 0;
  OnKeyDown(13);
  FullScreenRequest = 1;
  DesktopDepth = 32;
  OnKeyDown(13);
  DesktopDepth = 16;
  OnKeyDown(13);
  EXPECT_EQ(gRestarts, (std::vector<Restart>{{1, 0}, {2, 2}, {2, 1}}));
  // Without Alt, or while loading, nothing.
  gRestarts.clear();
  gAlt = false;
  OnKeyDown(13);
  gAlt = true;
  SceneLoading = 1;
  OnKeyDown(13);
  EXPECT_TRUE(gRestarts.empty());
}

// The double size is chosen only if the game's width is not above a quarter of the desktop's. 1920
// / 4 is 480, so a width of 640 goes to half size (6). 2560 / 4 is 640, so it gets double size
// (3). From there the steps in the table are 6, then 7, then back to the plain window, 2. Full
// screen goes to 2 as well.
TEST_F(WindowProcTest, F11StepsThroughTheWindowSizesAndTurnsThePreviewOn) {
  struct Case {
    int32_t modeOption, noStop, desktopW, gameW;
    int32_t expected;
  } cases[] = {
      {2, 0, 1920, 640, 2},  // a plain window becomes the preview window first
      {2, 1, 1920, 640, 6},  // 640 > 1920 / 4: half size
      {2, 1, 2560, 640, 3},  // 640 is not above 640: double size
      {3, 1, 1920, 640, 6},
      {6, 1, 1920, 640, 7},
      {7, 1, 1920, 640, 2},
      {1, 0, 1920, 640, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    WindowModeOption = c.modeOption;
    NoStop = c.noStop;
    gDesktopW = c.desktopW;
    GameWidth = c.gameW;
    // The restart carries the desktop's depth, so each expected request has colour 1.
    DesktopDepth = 16;
    OnKeyDown(122);
    // Reading the first request below needs exactly one to be there.
    ASSERT_EQ(gRestarts.size(), 1u);
    EXPECT_EQ(gRestarts[0], (Restart{c.expected, 1})) << "mode " << c.modeOption << " nostop " << c.noStop;
    EXPECT_EQ(NoStop, 1);
  }
  SetUp();
  // During a load the key does nothing at all: there is no restart, and the preview flag is not
  // turned on either.
  SceneLoading = 1;
  OnKeyDown(122);
  EXPECT_TRUE(gRestarts.empty());
  EXPECT_EQ(NoStop, 0);
}

// With Alt held, F4 arrives as a system key message. While SystemKeyMode is 0 the message is
// answered with 0 and dropped, and the same message ends the run once the mode is 1.
TEST_F(WindowProcTest, SystemKeysWaitForTheInputLayer) {
  gAlt = true;
  SceneLoading = 0;
  kaSystem::SystemKeyMode = 0;
  EXPECT_EQ(Send(host::WM_SYSKEYDOWN, 115), 0);
  EXPECT_EQ(gEndRuns, 0);
  kaSystem::SystemKeyMode = 1;
  Send(host::WM_SYSKEYDOWN, 115);
  EXPECT_EQ(gEndRuns, 1);
}

TEST_F(WindowProcTest, ActivationGoesToTheInputLayerAndRestartsTheTickClock) {
  // Static, so that the lambdas below can use them without captures, and cleared for a repeated
  // run in the same process.
  static std::vector<int32_t> activations, reads;
  activations.clear();
  reads.clear();
  WindowServices.onActivate = [](int32_t a) { activations.push_back(a); };
  WindowServices.readCursor = [](int32_t f) { reads.push_back(f); };
  // A value other than 0, so the check after activation proves that the tick clock was started
  // again.
  FrameDelta = 0.5f;
  EXPECT_EQ(Send(host::WM_ACTIVATEAPP, 1), 0);
  EXPECT_EQ(FrameDelta, 0.0f);
  EXPECT_EQ(reads, std::vector<int32_t>{1});
  Send(host::WM_ACTIVATEAPP, 0);
  // Minimising reports a deactivation to the input layer as well, which gives the second 0 in the
  // list.
  Send(host::WM_SIZE, host::SIZE_MINIMIZED);
  EXPECT_EQ(activations, (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(WindowProcTest, PlaybackCompletionsGoToTheSoundLayer) {
  static int mci = 0, media = 0;
  mci = media = 0;
  WindowServices.mciNotifySuccessful = [] { ++mci; };
  WindowServices.musicSlotEvents = [] { ++media; };
  // 1 is the notice for playback that finished normally, and it is the one passed on. Acting on
  // the others would treat a stopped or replaced tune as one that had ended.
  Send(host::MM_MCINOTIFY, 1);
  Send(host::MM_MCINOTIFY, 2);  // superseded, aborted or failed notices do nothing
  Send(host::MM_MCINOTIFY, 4);
  Send(kMusicSlotEventMessage);
  EXPECT_EQ(mci, 1);
  EXPECT_EQ(media, 1);
}

TEST_F(WindowProcTest, ScreenSaverIsSwallowedAndMinimisingHidesTheGame) {
  // Windows uses the low four bits of a system command for itself, so they must be masked off
  // before the comparison. The added 2 checks that.
  EXPECT_EQ(Send(host::WM_SYSCOMMAND, host::SC_SCREENSAVE | 2), 0);
  WindowVisible = 1;
  Send(host::WM_SIZE, host::SIZE_MINIMIZED);
  EXPECT_EQ(WindowVisible, 0);
  Send(host::WM_SIZE, host::SIZE_RESTORED);
  EXPECT_EQ(WindowVisible, 1);
}

// A window manager that sizes the window itself: the client size the
// runtime keeps (over which the cursor hides) is the one it got; full screen
// keeps the game's.
TEST_F(WindowProcTest, TheClientSizeFollowsTheSizeTheWindowGot) {
  WindowWidth = 320;
  WindowHeight = 240;
  FullScreenActive = 0;
  Send(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(1280, 720));
  EXPECT_EQ(WindowWidth, 1280);
  EXPECT_EQ(WindowHeight, 720);
  // A minimised window reports a size of 0 by 0. Taking it over would lose the real client size,
  // so the width stays 1280.
  Send(host::WM_SIZE, host::SIZE_MINIMIZED, 0);
  EXPECT_EQ(WindowWidth, 1280);
  FullScreenActive = 1;
  Send(host::WM_SIZE, host::SIZE_RESTORED, host::MakeLParam(1920, 1080));
  EXPECT_EQ(WindowWidth, 1280);
  FullScreenActive = 0;
}

// ---- Preview receiver

class PreviewTest : public WindowProcTest {
 protected:
  void SetUp() override {
    WindowProcTest::SetUp();
    // Preview messages are obeyed only while NoStop is on and the game is not released.
    NoStop = 1;
    CurrentScene = 2;
    // Four events make 0 to 3 the valid indexes, so 4 is the first one that an update must refuse.
    ev::Allocate(4);
    SceneEventHeader.count = 4;
    ev::SetStatus(1, ev::kActive);
    ev::SetKind(1, ev::kCharacter);
    // Gives the record some content of its own, so that a replaced block differs from the one
    // before.
    ev::SetF32(1, CR::cXnpos, 1234.0f);
  }
  // Fills the whole block with one byte value, so a block that was copied incompletely or to the
  // wrong place shows up in a comparison.
  static formats::PreviewEventUpdatePayload Payload(int32_t scene, int32_t index, int32_t status, int32_t kind,
                                                    uint8_t fill) {
    formats::PreviewEventUpdatePayload p{scene, index, status, kind, {}};
    std::memset(p.block.bytes, fill, sizeof p.block.bytes);
    return p;
  }
  std::vector<uint8_t> Update(int32_t scene, int32_t index, int32_t status, int32_t kind, uint8_t fill) {
    return Payload(scene, index, status, kind, fill).Encode();
  }
  // Copies the records as raw bytes, so a change to a status, a kind or a block byte shows
  // equally.
  std::vector<uint8_t> Snapshot() const {
    return std::vector<uint8_t>(EventArray, EventArray + static_cast<size_t>(EventCount + 1) * kEventRecordSize);
  }
};

TEST_F(PreviewTest, AnEventUpdateForTheCurrentSceneReplacesTheRecord) {
  const auto m = Update(2, 1, ev::kSleep, ev::kCharacter, 0x11);
  ASSERT_TRUE(HandlePreviewMessage(kPreviewEventUpdate, m.data(), m.size()));
  EXPECT_EQ(ev::Status(1), ev::kSleep);
  EXPECT_EQ(ev::Kind(1), ev::kCharacter);
  // The block is compared with the bytes of the message itself, starting behind the header fields.
  EXPECT_EQ(std::memcmp(ev::Block(1), m.data() + formats::PreviewEventUpdatePayload::kBlockOffset, kEventBlockSize), 0);
}

TEST_F(PreviewTest, RefusedMessagesChangeNothing) {
  const auto before = Snapshot();
  const int32_t sceneBefore = CurrentScene;
  // An update that would be obeyed. The short and long rows alter its length by one byte, and the
  // last two send it unchanged with the receiver's state altered, so the refusal has one clear
  // reason.
  auto good = Update(2, 1, ev::kSleep, ev::kCharacter, 0x22);
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    int32_t noStop, released;
  } cases[] = {
      {"other scene", Update(3, 1, ev::kSleep, 1, 0x22), 1, 0},
      {"index past the events", Update(2, 4, ev::kSleep, 1, 0x22), 1, 0},
      {"negative index", Update(2, -1, ev::kSleep, 1, 0x22), 1, 0},
      {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), 1, 0},
      {"long", [&] { auto v = good; v.push_back(0); return v; }(), 1, 0},
      {"not a preview", good, 0, 0},
      {"released game", good, 1, 1},
  };
  for (const Case& c : cases) {
    NoStop = c.noStop;
    ReleasedGame = c.released;
    EXPECT_FALSE(HandlePreviewMessage(kPreviewEventUpdate, c.bytes.data(), c.bytes.size())) << c.why;
    // The return value alone is not enough: a message refused after part of it was stored would
    // differ here.
    EXPECT_EQ(Snapshot(), before) << c.why;
  }
  // Scene jumps and the close message are refused the same way.
  NoStop = 0;
  const char five[] = "5";
  EXPECT_FALSE(HandlePreviewMessage(kPreviewSceneJump, five, 2));
  EXPECT_FALSE(HandlePreviewMessage(kPreviewClose, five, 2));
  EXPECT_EQ(SceneLoadRequest, 0);
  EXPECT_EQ(CurrentScene, sceneBefore);
  EXPECT_EQ(gEndRuns, 0);
}

TEST_F(PreviewTest, TurningACharacterIntoAParticleEventBuildsItsArrayAndBack) {
  namespace PDB = formats::ParticleDataBlock;
  auto p = Payload(2, 1, ev::kActive, ev::kParticle, 0);
  PDB::SetSlot(p.block, PDB::kCount, 3);             // three particles
  PDB::SetSlot(p.block, PDB::kHistoryMinus1, 2);     // trail of 2 + 1 points
  // An array word from another process means nothing here. The receiver must clear it and build
  // its own array, which is found through ParticleArrayOf while the slot reads 0.
  PDB::SetSlot(p.block, PDB::kArrayHandle, 0x7777);  // a stale array word from the sender
  const auto m = p.Encode();
  ASSERT_TRUE(HandlePreviewMessage(kPreviewEventUpdate, m.data(), m.size()));
  ParticleArray* a = ParticleArrayOf(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(PSlot(1, pslot::kArrayHandle), 0);
  // Turning the event back must drop its array. The pointer from before may not be used after
  // this, so the array is looked up again.
  const auto back = Update(2, 1, ev::kActive, ev::kCharacter, 0);
  ASSERT_TRUE(HandlePreviewMessage(kPreviewEventUpdate, back.data(), back.size()));
  EXPECT_EQ(ParticleArrayOf(1), nullptr);
}

// Scene 0 in a message means the current scene again: a load is requested and the scene number
// stays 2.
TEST_F(PreviewTest, SceneJumpReadsTheNumberWithinTheMessage) {
  const char zero[] = "0";
  CurrentScene = 2;
  StartScene = 7;
  ASSERT_TRUE(HandlePreviewMessage(kPreviewSceneJump, zero, 2));
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(CurrentScene, 2);  // reloads the current scene
  EXPECT_EQ(StartScene, 0);    // so Home then loads scene 1
  // No terminator: the digits stop at the message's end.
  const char digits[] = {'1', '2', '9', '9'};
  ASSERT_TRUE(HandlePreviewMessage(kPreviewSceneJump, digits, 2));
  EXPECT_EQ(CurrentScene, 12);
  // An empty message holds no number and is refused, instead of being read as scene 0.
  EXPECT_FALSE(HandlePreviewMessage(kPreviewSceneJump, digits, 0));
}

TEST_F(PreviewTest, AJumpDuringALoadAsksForAnotherLoad) {
  const char four[] = "4";
  SceneLoading = 1;
  // The request flag is already up for the load under way, so it cannot stand for a second one.
  // The jump is kept in LoadAgainAfterLoad, while the scene number changes at once.
  SceneLoadRequest = 1;
  ASSERT_TRUE(HandlePreviewMessage(kPreviewSceneJump, four, 2));
  EXPECT_EQ(LoadAgainAfterLoad, 1);
  EXPECT_EQ(CurrentScene, 4);
}

TEST_F(PreviewTest, CloseEndsTheRunButNotDuringALoad) {
  const char one[] = "1";
  // Closing during a load is refused and not remembered, so the sender has to repeat the message,
  // as the second half of the test does.
  SceneLoading = 1;
  EXPECT_FALSE(HandlePreviewMessage(kPreviewClose, one, 1));
  EXPECT_EQ(gEndRuns, 0);
  SceneLoading = 0;
  EXPECT_TRUE(HandlePreviewMessage(kPreviewClose, one, 1));
  EXPECT_EQ(gEndRuns, 1);
}

TEST_F(PreviewTest, CopyDataReachesTheReceiverThroughTheProcedure) {
  auto m = Update(2, 1, ev::kSleep, ev::kCharacter, 0x33);
  // The struct only points to the bytes of m, so both must stay alive until Send returns. They do,
  // because the procedure handles the message before it comes back.
  host::CopyDataStruct cds;
  cds.dwData = kPreviewEventUpdate;
  cds.cbData = static_cast<uint32_t>(m.size());
  cds.lpData = m.data();
  Send(host::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds));
  EXPECT_EQ(ev::Status(1), ev::kSleep);
}

}  // namespace
