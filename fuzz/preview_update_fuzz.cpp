// Whole event updates arriving through the preview link, as the running game
// handles them: the input picks the event and a layer, map, sorted-layer or
// particle kind (11 to 15) and fills the status and the whole block; the
// update is applied and the game draws two frames of its scene on a headless
// screen. Any record must leave the game running.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/preview_message.h"
#include "host/core/desktop.h"
#include "host/core/msgbox.h"
#include "host/video/display.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/map_draw.h"
#include "runtime/core/particles.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/input.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"
#include "temp_folder.h"

namespace {

constexpr int32_t kEvents = 6;

void StartScreen() {
  // REPORT.TXT lands there, and goes with the folder at exit.
  if (chdir(fuzz::TempFolder().c_str()) != 0) std::abort();
  host::test::CaptureMessageBoxes(true);
  host::test::SetDesktopMode({1920, 1200, 32});
  kaDraw::State.configuredWidth = 320;
  kaDraw::State.configuredHeight = 240;
  kaDraw::State.colorDepth = 32;
  kaDraw::State.commandLine = "-wm window";
  kaDraw::VsyncMode = 0;
  if (kaDraw::Screen() != 1) std::abort();
  // The input devices are let go before the statics that track them, as the
  // game's end does.
  std::atexit([] { kaSystem::Release(); });
  InitEventKindFunc();
  InitCharActionFunc();
  InitMapDrawFunc();
}

// A preview run of scene 1: two characters on layer 0 and a 4 x 4 map.
void LoadScene() {
  ev::Allocate(kEvents);
  SceneEventHeader = SceneHeader{kEvents, 3, 0, 3, 3, 3};
  SceneViewport = SceneRect{0, 0, 320, 240};
  for (int32_t id = 3; id < kEvents; ++id) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
  }
  auto map = std::make_unique<MapRecord>();
  map->width = map->height = 4;
  map->chipSize = 16;
  map->chipsPerRow = 4;
  map->cells.assign(16, 1);
  MapTable.push_back(std::move(map));
  NoStop = 1;
  ReleasedGame = 0;
  CurrentScene = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    StartScreen();
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  LoadScene();
  formats::PreviewEventUpdatePayload p;
  p.scene = 1;
  p.eventId = data[0] % kEvents;
  p.kind = 11 + (data[1] & 0x7F) % 5;
  p.status = ev::kActive;  // drawn every frame, unless the input names a status
  std::vector<uint8_t> bytes = p.Encode();
  // The block (and with the top bit of the second byte, the status) come
  // from the input; what it lacks stays zero.
  const size_t at = (data[1] & 0x80) ? 8 : 16;
  std::memcpy(bytes.data() + at, data + 2, std::min(size - 2, bytes.size() - at));
  ev::StoreI32(bytes.data(), 12, p.kind);
  if (!HandlePreviewMessage(kPreviewEventUpdate, bytes.data(), bytes.size())) std::abort();
  RunEventPass();
  RunEventPass();
  FreeParticleArrays();
  ev::Free();
  MapTable.clear();
  return 0;
}
