// The editor's readers of the list files beside the game's data ("$_"): the
// event list (normal, backup, a range of another file's list, an imported
// entry, an include's source names) and the scene name list. The input's
// first byte picks the reader, the next three size the open project and the
// call; the rest is the file. Whatever the file holds, the project keeps one
// list line per event and a memo table its counters agree with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/scene_store.h"
#include "formats/event_record.h"
#include "temp_folder.h"

namespace {

// Boxes are answered at once, as a person would close them.
class QuietUi : public editor::EditorUi {
 public:
  int messageBox(std::string_view, std::string_view, uint32_t) override { return 1; }
};

void CheckProject(int32_t events) {
  const auto& s = editor::State();
  if (s.EventCount() != events || s.gListLines.size() != size_t(events)) std::abort();
  if (s.gMemoLast < -1 || (s.gMemoLast >= 0 && size_t(s.gMemoLast) >= s.gMemos.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietUi ui;
  editor::SetUi(&ui);
  if (size < 4) return 0;
  const int reader = data[0] % 6;
  const int32_t events = 1 + data[1] % 48;
  const uint8_t p = data[2], q = data[3];
  const int32_t a = p % 64 - 8, b = q % 64 - 8;
  data += 4;
  size -= 4;

  editor::InitModuleGlobals();
  auto& s = editor::State();
  s.ResizeEvents(events);
  // Every third event a script, so the normal reader both keeps and drops memos.
  for (int32_t id = 0; id < events; id += 3) s.gEventKind[size_t(id)] = formats::kKindScriptData;

  const std::string events_file = fuzz::TempFolder() + "e.evt";
  switch (reader) {
    case 0:
    case 1: {
      fuzz::WriteTempFile(reader == 0 ? "e.evt$_" : "e.evt$_.bak", data, size);
      const bool ok = reader == 0 ? editor::LoadEventListFile(events_file)
                                  : editor::LoadBackupEventListFile(events_file);
      CheckProject(events);
      if (ok && reader == 0) {
        // The normal reader keeps only memos of script events.
        for (int32_t k = 0; k <= s.gMemoLast; ++k) {
          const int32_t id = s.gMemos[size_t(k)].eventId;
          if (id != -1 && (id < 0 || id >= events || s.gEventKind[size_t(id)] != formats::kKindScriptData))
            std::abort();
        }
      }
      break;
    }
    case 2: {
      fuzz::WriteTempFile("e.evt$_", data, size);
      // Start, first source ID, count and the source's event count.
      (void)editor::LoadEventListRange(events_file, a, b, 1 + (p ^ q) % 32, 1 + (p + q) % 48);
      CheckProject(events);
      break;
    }
    case 3: {
      fuzz::WriteTempFile("x.evt$_", data, size);
      const int32_t id = a < 0 ? 0 : a % events;
      (void)editor::ImportEventListEntry(fuzz::TempFolder() + "x.evt", id);
      CheckProject(events);
      break;
    }
    case 4: {
      // The include's event file header says how many names to take.
      uint8_t header[formats::EventFileHeader::kSize] = {};
      formats::EventFileHeader h;
      h.total = a;
      h.Store(header);
      fuzz::WriteTempFile("e.evt", header, sizeof header);
      fuzz::WriteTempFile("e.evt$_", data, size);
      std::vector<std::string> names;
      const int32_t last = editor::LoadIncludeSourceNames(events_file, names);
      if (last < -1 || names.size() != size_t(last + 1 > 0 ? last + 1 : 1)) std::abort();
      break;
    }
    default: {
      fuzz::WriteTempFile("scene.scn$_", data, size);
      editor::LoadSceneNameList(fuzz::TempFolder() + "scene.scn");
      if (editor::SceneNames().empty()) std::abort();
      break;
    }
  }
  return 0;
}
