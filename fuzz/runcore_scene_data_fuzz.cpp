// The runtime's own readers of game files: scene list, packed event file,
// map, message text and save file. The first byte picks the reader; a bad
// input must take a failure path, never crash or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/core/msgbox.h"
#include "runtime/core/particles.h"
#include "runtime/core/save_file.h"
#include "runtime/core/scene_readers.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

// A loaded scene for save files to land on: a particle event, a character
// and two maps.
void LoadSmallScene() {
  ev::Allocate(3);
  SceneEventHeader = SceneHeader{3, 1, 0, 2, 1, 2};
  ev::SetKind(0, ev::kParticle);
  ev::SetStatus(0, ev::kActive);
  SetPSlot(0, pslot::kCount, 2);
  SetPSlot(0, pslot::kHistoryMinus1, 1);
  ev::SetKind(1, ev::kCharacter);
  AllocParticleArrays();
  MapTable.clear();
  for (int m = 0; m < 2; ++m) {
    auto r = std::make_unique<MapRecord>();
    r->width = 2;
    r->height = 2;
    r->cells.assign(4, 0);
    MapTable.push_back(std::move(r));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    host::test::CaptureMessageBoxes(true);
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  const std::span<const uint8_t> in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      ParseSceneList(in);
      for (const SceneRow& r : SceneRows) (void)r.Text();
      break;
    }
    case 1: {
      DecodedEventFile f;
      if (DecodePackedEventFile(in, f) == PackedResult::kOk &&
          f.records.size() != static_cast<size_t>(f.header.count) * kEventRecordSize)
        std::abort();
      // The scene load: straight into the event array, or no array at all.
      if (LoadPackedEventBytes(in) ? EventCount != f.header.count : EventArray != nullptr) std::abort();
      ev::Free();
      break;
    }
    case 2: {
      MapRecord m;
      if (ParseMapRecord(in, m) && m.width > 0 && m.height > 0 &&
          m.cells.size() != static_cast<size_t>(m.width) * static_cast<size_t>(m.height))
        std::abort();
      break;
    }
    case 3: {
      (void)SplitMessageText(in);
      break;
    }
    case 4: {
      LoadSmallScene();
      (void)ApplySaveFile(in);
      FreeParticleArrays();
      ev::Free();
      MapTable.clear();
      break;
    }
  }
  host::test::TakeMessageBoxCalls();
  return 0;
}
