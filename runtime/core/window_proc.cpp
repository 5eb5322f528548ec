/*
 * Turns window messages into runtime globals and calls through WindowServices. WindowProc keeps
 * the geometry, mouse and activation state, passes key presses to OnKeyDown and copied data to
 * HandlePreviewMessage. Neither of those loads a scene itself: they set SceneLoadRequest, with
 * CurrentScene where the scene changes, for the load to happen elsewhere. Ending and relaunching
 * the run go through WindowServices too. A message whose case does not return goes on to
 * DefWindowProc.
 */
#include "runtime/core/window_proc.h"

#include <cstring>
#include <string_view>

#include "formats/preview_message.h"
#include "host/audio/mci.h"
#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/particles.h"
#include "runtime/core/startup.h"
#include "runtime/platform/input.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sound_cd_midi.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"


namespace {

void EndRun() { WindowServices.endRun(); }
void Restart(int32_t mode, int32_t color) { WindowServices.relaunch(mode, color); }

int32_t ColorForRestart() { return DesktopDepth == 32 ? 2 : 1; }

// Signed, because a window can lie left of or above the desktop's origin: a low word of 0xFFF6 is
// -10, not 65526.
int16_t Lo16(intptr_t l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF); }
int16_t Hi16(intptr_t l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF); }

void Paint() {
  host::Surface* back = kaDraw::BackBuffer();
  host::Display& display = host::Display::Get();
  if (!back || !display.IsOpen() || !display.Primary()) return;
  const host::Rect src{0, 0, kaDraw::State.screenWidth, kaDraw::State.screenHeight};
  // An expose: the whole window, the black bars beside the picture too.
  if (display.Repaint(*back, src, kaDraw::State.displayRect) == host::DDERR_SURFACELOST) kaDraw::RestoreSurfaces();
}

void OnMouseMove(intptr_t lParam) {
  int32_t x = static_cast<uint16_t>(Lo16(lParam)), y = static_cast<uint16_t>(Hi16(lParam));
  // Full screen shows the mode scaled onto the desktop, and a window whose
  // size the window manager forced shows the client asked for scaled onto
  // it: back to those pixels (unchanged in a window of the size asked for).
  host::Display::Get().WindowToPicture(&x, &y);
  // No display scaling in full screen: WindowToPicture has already given picture pixels.
  if (FullScreenActive) {
    GameMouseX = x;
    GameMouseY = y;
    return;
  }
  const int32_t sw = kaDraw::State.screenWidth, sh = kaDraw::State.screenHeight;
  const int32_t dw = kaDraw::State.displayWidth > 0 ? kaDraw::State.displayWidth : sw;
  const int32_t dh = kaDraw::State.displayHeight > 0 ? kaDraw::State.displayHeight : sh;
  // Scales display pixels back to screen pixels; a display size of 0 stands for the screen size.
  // With a 640-wide screen shown 1280 wide, x = 300 becomes 640 / 1280 * 300 = 150.
  GameMouseX = dw > 0 ? static_cast<int32_t>(static_cast<float>(sw) / static_cast<float>(dw) * x) : x;
  GameMouseY = dh > 0 ? static_cast<int32_t>(static_cast<float>(sh) / static_cast<float>(dh) * y) : y;
}

}  // namespace

bool HandlePreviewMessage(uint32_t kind, const void* data, size_t size) {
  // Messages are obeyed only in an unreleased game with NoStop set; each kind then checks its own
  // payload before it changes any state.
  if (ReleasedGame == 1 || NoStop == 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  switch (kind) {
    case kPreviewSceneJump: {
      if (size == 0 || !bytes) return false;
      // The text is read within the message's own length; no number is scene 0.
      const int32_t n = formats::DecodeSceneJump({bytes, size}).value_or(0);
      // A load under way finishes first; the jump's scene then loads afresh.
      if (SceneLoading && SceneLoadRequest) LoadAgainAfterLoad = 1;
      // A number of 0 is stored too but leaves CurrentScene alone, and a later Home key then goes
      // to scene 1.
      StartScene = n;
      SceneLoadRequest = 1;
      if (n > 0) CurrentScene = n;
      return true;
    }
    case kPreviewEventUpdate: {
      if (!bytes) return false;
      const auto update = formats::PreviewEventUpdatePayload::Decode({bytes, size});
      if (!update) return false;
      const int32_t index = update->eventId;
      // The record is written straight into EventArray, so the update must be for the scene now
      // running and its index within EventCount.
      if (update->scene != CurrentScene || EventArray == nullptr || index < 0 || index >= EventCount) return false;
      const int32_t oldKind = ev::Kind(index);
      // The old particle array is freed while the record still describes it; after the copy below
      // its block would be gone.
      if (oldKind == ev::kParticle || oldKind == ev::kParticleNoEmit) FreeParticleArray(index);
      uint8_t* record = ev::Record(index);
      ev::StoreI32(record, 0, update->status);
      std::memcpy(record + ev::kBlockOffset, update->block.bytes, kEventBlockSize);
      ev::StoreI32(record, ev::kKindOffset, update->kind);
      const int32_t newKind = ev::Kind(index);
      // Slot 0 of a particle block never carries an address into the runtime.
      if (newKind == ev::kParticle || newKind == ev::kParticleNoEmit) ev::SetI32(index, 0, 0);
      // Only kParticle gets a new array; kParticleNoEmit stays with the zero just put in slot 0.
      if (newKind == ev::kParticle) AllocParticleArray(index);
      return true;
    }
    case kPreviewClose:
      // A close needs at least one byte of data, whose value is not looked at, and is refused
      // during a scene load.
      if (size == 0 || SceneLoading) return false;
      EndRun();
      return true;
    default:
      return false;
  }
}

// In a released game only Alt+Enter, Esc, Alt+F4, F11 and F12 still act. Those that end or
// relaunch the run are ignored while a scene loads.
void OnKeyDown(uintptr_t vk) {
  const bool released = ReleasedGame == 1;
  const bool alt = WindowServices.altHeld();
  switch (vk) {
    case 8:  // Back Space
      if (!released) SceneLoadRequest = 1;
      break;
    case 13:  // Alt+Enter
      if (alt && !SceneLoading) {
        WriteTempState();
        if (FullScreenRequest == 1) Restart(2, ColorForRestart());
        else Restart(1, 0);
      }
      break;
    case 19:  // Pause
      if (!released) Paused = !Paused;
      break;
    case 27:  // Esc
      if (!SceneLoading) EndRun();
      break;
    case 36:  // Home
      if (!released) {
        SceneLoadRequest = 1;
        CurrentScene = StartScene > 0 ? StartScene : 1;
      }
      break;
    case 115:  // Alt+F4
      if (alt && !SceneLoading) EndRun();
      break;
    case 122: {  // F11
      if (SceneLoading) break;
      WriteTempState();
      // Read before NoStop is set, since option 2 moves on to another mode only when the run had
      // NoStop already. Otherwise option 2 leads to mode 2 again, 3 leads to 6, 6 to 7, and the
      // rest back to 2.
      const bool wasPreview = NoStop != 0;
      NoStop = 1;
      int32_t mode = 2;
      switch (WindowModeOption) {
        case 2: {
          if (!wasPreview) break;
          int32_t dw = 0, dh = 0;
          WindowServices.desktopSize(&dw, &dh);
          // A game wider than a quarter of the desktop skips mode 3: on a 1920-wide desktop the
          // limit is 480, so a 640-wide game gets 6 and a 320-wide one gets 3.
          mode = GameWidth > dw / 4 ? 6 : 3;
          break;
        }
        case 3: mode = 6; break;
        case 6: mode = 7; break;
        default: mode = 2; break;
      }
      Restart(mode, ColorForRestart());
      break;
    }
    case 123:  // F12
      LoadGraphOn = !LoadGraphOn;
      break;
    case 145:  // Scroll Lock
      if (!released) FastForward = !FastForward;
      break;
    default:
      break;
  }
}

intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case host::WM_DESTROY:
      host::PostQuitMessage(0);
      return 0;
    case host::WM_MOVE:
      ClientOriginX = Lo16(lParam);
      ClientOriginY = Hi16(lParam);
      // Paint draws into displayRect, so it has to follow the client origin.
      kaDraw::State.displayRect = {ClientOriginX, ClientOriginY, ClientOriginX + kaDraw::State.displayWidth,
                                   ClientOriginY + kaDraw::State.displayHeight};
      break;
    case host::WM_SIZE:
      if (wParam == host::SIZE_MINIMIZED || wParam == host::SIZE_MAXHIDE) {
        // Minimising deactivates the engine, but the other branch only marks the window visible;
        // onActivate(1) comes from WM_ACTIVATEAPP.
        WindowServices.onActivate(0);
        WindowVisible = 0;
      } else {
        WindowVisible = 1;
        // The client as it is: a window manager may have given it another
        // size than the one asked for (the picture is then shown fitted
        // into it, and the cursor hides over all of it).
        if (!FullScreenActive && Lo16(lParam) > 0 && Hi16(lParam) > 0) {
          WindowWidth = Lo16(lParam);
          WindowHeight = Hi16(lParam);
        }
      }
      break;
    case host::WM_PAINT:
      Paint();
      return 0;
    case host::WM_CLOSE:
      if (kaDraw::WindowCloseState == 0) {
        // Set before End runs, so a WM_CLOSE that arrives meanwhile takes the second branch. Any
        // other state skips End and only destroys the window.
        kaDraw::WindowCloseState = 1;
        kaDraw::End();  // it shuts the engine down first
      } else if (kaDraw::WindowCloseState == 1) {
        kaDraw::End();
      }
      host::DestroyWindow(window);
      return 0;
    case host::WM_ACTIVATEAPP:
      if (wParam == 0) {
        WindowServices.onActivate(0);
        if (!CursorShown) {
          host::ShowCursor(true);
          CursorShown = 1;
        }
      } else {
        WindowServices.onActivate(1);
        // The time spent inactive must not count as one long frame, so the delta is cleared and
        // the tick clock starts from now.
        FrameDelta = 0.0f;
        LastTickTime = host::timeGetTime();
        WindowServices.readCursor(1);
      }
      return 0;
    case host::WM_SETCURSOR:
      if (FullScreenActive) {
        host::SetCursor(false);
        // A non-zero result says the cursor has been dealt with; the default handling could show
        // it again.
        return 1;
      }
      break;
    case host::WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const host::CopyDataStruct*>(lParam);
      if (cds) HandlePreviewMessage(static_cast<uint32_t>(cds->dwData), cds->lpData, cds->cbData);
      break;
    }
    case host::WM_KEYDOWN:
      kaSystem::RecordKey(static_cast<int32_t>(wParam), true);
      OnKeyDown(wParam);
      break;
    case host::WM_KEYUP:
      kaSystem::RecordKey(static_cast<int32_t>(wParam), false);
      break;
    case host::WM_SYSKEYDOWN:
      // With SystemKeyMode 0 the key ends here: neither OnKeyDown nor the default handling sees
      // it.
      if (kaSystem::SystemKeyMode == 0) return 0;
      OnKeyDown(wParam);
      break;
    case host::WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off. Returning 0
      // keeps the screen saver from starting.
      if ((wParam & 0xFFF0) == host::SC_SCREENSAVE) return 0;
      break;
    case host::WM_MOUSEMOVE:
      OnMouseMove(lParam);
      break;
    case host::WM_LBUTTONDOWN:
      MouseLeftDown = 1;
      // MouseLeftDown follows the button, while MouseLeftClick stays set after the release until
      // its reader clears it; the right button works the same way.
      MouseLeftClick = 1;
      kaSystem::RecordMouseButton(1, true);
      break;
    case host::WM_LBUTTONUP:
      MouseLeftDown = 0;
      kaSystem::RecordMouseButton(1, false);
      break;
    case host::WM_LBUTTONDBLCLK:
      MouseLeftDouble = 1;
      return 0;
    case host::WM_RBUTTONDOWN:
      MouseRightDown = 1;
      MouseRightClick = 1;
      kaSystem::RecordMouseButton(2, true);
      break;
    case host::WM_RBUTTONUP:
      MouseRightDown = 0;
      kaSystem::RecordMouseButton(2, false);
      break;
    case host::WM_RBUTTONDBLCLK:
      MouseRightDouble = 1;
      return 0;
    case host::MM_MCINOTIFY:
      // Only playback that ran to its end is passed on, not an aborted, superseded or failed one.
      if (wParam == kMciNotifySuccessful) WindowServices.mciNotifySuccessful();
      break;
    case kMusicSlotEventMessage:
      WindowServices.musicSlotEvents();
      break;
    default:
      break;
  }
  return host::DefWindowProc(window, message, wParam, lParam);
}
