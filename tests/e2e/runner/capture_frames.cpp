// The runtime with a frame recorder, for end-to-end tests: it runs like
// VelkDebug (scene file beside the program, same command line) and writes
// the presented picture after the presents listed in VELK_CAPTURE_AT
// ("20,40") into VELK_CAPTURE_DIR as frame<N>.bin (int32 width, int32
// height, then X8R8G8B8 pixels row by row) with frame<N>.txt holding
// "Use3D Direct3DSetting". After the last one it closes the window.
// VELK_CAPTURE_3D=fail makes device creation fail, so the first-tick
// Direct3D probe fails. VELK_CAPTURE_KEYS ("25:205:1,45:205:0") presses (1)
// or releases (0) a key, by its DirectInput code, after the given present.
// VELK_CAPTURE_ALT_ENTER=N types Alt+Enter after present N, as a person
// would: the runtime relaunches itself with "-reload" and this process ends
// without closing its window first. VELK_CAPTURE_F11=N types F11 after
// present N, which relaunches it in the next window mode. The relaunched
// recorder (its command line holds "-reload") takes VELK_CAPTURE_RELOADED_AT
// and VELK_CAPTURE_RELOADED_KEYS instead, writes reloaded<N>.bin and .txt,
// and types no Alt+Enter or F11.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/d3d/device.h"
#include "host/input/devices.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/startup.h"
#include "runtime/state/runtime_globals.h"

namespace {

std::set<int32_t> g_at;
std::multimap<int32_t, std::pair<uint8_t, bool>> g_keys;
std::string g_dir, g_stem = "frame";
int32_t g_presents = 0, g_altEnter = 0, g_f11 = 0;
uint32_t (*g_present)() = nullptr;

void Save(int32_t n) {
  const std::string stem = g_dir + "/" + g_stem + std::to_string(n);
  if (FILE* f = std::fopen((stem + ".bin").c_str(), "wb")) {
    const int32_t size[2] = {host::test::CapturedWidth(), host::test::CapturedHeight()};
    const auto& px = host::test::CapturedFrame();
    std::fwrite(size, sizeof size, 1, f);
    std::fwrite(px.data(), sizeof(uint32_t), px.size(), f);
    std::fclose(f);
  }
  if (FILE* f = std::fopen((stem + ".txt").c_str(), "w")) {
    std::fprintf(f, "%d %d\n", static_cast<int>(Use3D), static_cast<int>(Direct3DSetting));
    std::fclose(f);
  }
}

uint32_t RecordingPresent() {
  const uint32_t stamp = g_present();
  ++g_presents;
  const auto keys = g_keys.equal_range(g_presents);
  for (auto k = keys.first; k != keys.second; ++k) host::test::InjectKey(k->second.first, k->second.second);
  if (g_presents == g_altEnter) {
    // Through the window's queue, so the window procedure sees the keys.
    constexpr uint8_t kDikLeftAlt = 0x38, kDikEnter = 0x1C;
    host::test::PushKey(host::DikToScancode(kDikLeftAlt), true);
    host::test::PushKey(host::DikToScancode(kDikEnter), true);
    host::test::PushKey(host::DikToScancode(kDikEnter), false);
    host::test::PushKey(host::DikToScancode(kDikLeftAlt), false);
  }
  if (g_presents == g_f11) {
    constexpr uint8_t kDikF11 = 0x57;
    host::test::PushKey(host::DikToScancode(kDikF11), true);
    host::test::PushKey(host::DikToScancode(kDikF11), false);
  }
  if (g_at.count(g_presents)) {
    Save(g_presents);
    // A process that relaunches itself is ended by the relaunch.
    if (g_presents == *g_at.rbegin() && g_altEnter == 0 && g_f11 == 0 && MainWindow)
      host::PostMessage(MainWindow, host::WM_CLOSE, 0, 0);
  }
  return stamp;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool reloaded = std::find(args.begin(), args.end(), "-reload") != args.end();
  const char* at = std::getenv(reloaded ? "VELK_CAPTURE_RELOADED_AT" : "VELK_CAPTURE_AT");
  const char* dir = std::getenv("VELK_CAPTURE_DIR");
  if (!at || !dir) {
    std::fprintf(stderr, reloaded ? "VELK_CAPTURE_RELOADED_AT and VELK_CAPTURE_DIR are needed\n"
                                  : "VELK_CAPTURE_AT and VELK_CAPTURE_DIR are needed\n");
    return 2;
  }
  std::stringstream list(at);
  for (std::string item; std::getline(list, item, ',');) {
    const int n = std::atoi(item.c_str());
    if (n > 0) g_at.insert(n);
  }
  if (g_at.empty()) return 2;
  if (const char* keys = std::getenv(reloaded ? "VELK_CAPTURE_RELOADED_KEYS" : "VELK_CAPTURE_KEYS")) {
    std::stringstream items(keys);
    for (std::string item; std::getline(items, item, ',');) {
      int present = 0, dik = 0, down = 0;
      if (std::sscanf(item.c_str(), "%d:%d:%d", &present, &dik, &down) == 3)
        g_keys.emplace(present, std::make_pair(static_cast<uint8_t>(dik), down != 0));
    }
  }
  g_dir = dir;
  if (reloaded) g_stem = "reloaded";
  else {
    if (const char* altEnter = std::getenv("VELK_CAPTURE_ALT_ENTER")) g_altEnter = std::atoi(altEnter);
    if (const char* f11 = std::getenv("VELK_CAPTURE_F11")) g_f11 = std::atoi(f11);
  }
  if (const char* d3d = std::getenv("VELK_CAPTURE_3D"); d3d && std::string(d3d) == "fail") {
    host::D3DProfile profile = host::DefaultD3DProfile();
    profile.deviceCreationFails = true;
    host::test::SetD3DProfile(profile);
  }
  host::test::CaptureFrames(true);
  g_present = FramePresent;
  FramePresent = &RecordingPresent;
  return RuntimeMain(argc > 0 ? argv[0] : "", args);
}
