// Scene, quit and save-slot commands. `save` and `load` only leave requests
// for the frame step; the other slot commands open the slot file themselves.
// Slot files are rewritten through a temporary file, so a failed write keeps
// the old save, and every count read from a file is checked against its size.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/core/files.h"
#include "host/core/paths.h"
#include "runtime/platform/game_writes.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_save.h"
#include "runtime/script/engine_calls.h"
#include "runtime/state/events.h"
#include "runtime/state/particle_arrays.h"
#include "runtime/state/runtime_globals.h"

namespace script {
namespace {

using namespace ops;

constexpr size_t kGlobalsEnd = 4 + 400;              // scene word, globals
constexpr size_t kRecordsStart = kGlobalsEnd + 24;   // after the header
constexpr size_t kMaxSlotFile = size_t{1} << 30;

// The host path of a slot's file; none when the stored name would leave the game folder.
std::optional<std::string> SlotPath(int32_t slot) {
  std::string name = EngineCalls.saveSlotName(slot);
  if (name.size() > 127) name.resize(127);
  if (name.empty() || !host::StoredPathStaysInside(name)) return std::nullopt;
  return host::ResolvePath("", name);
}

std::optional<std::vector<uint8_t>> ReadSlot(int32_t slot) {
  const auto path = SlotPath(slot);
  std::vector<uint8_t> bytes;
  if (!path || !host::ReadFileCapped(*path, bytes, kMaxSlotFile)) return std::nullopt;
  return bytes;
}

// Rewrites a slot from what it holds, read from the very place it is then
// written to: never outside the game folder, also not through a linked
// folder; a failure is logged.
bool RewriteSlot(int32_t slot, const SaveMerge& merge) {
  std::string name = EngineCalls.saveSlotName(slot);
  if (name.size() > 127) name.resize(127);
  return RewriteSaveData(name, kMaxSlotFile, merge);
}

int32_t I32At(const std::vector<uint8_t>& d, size_t at) { return ev::LoadI32(d.data(), static_cast<int32_t>(at)); }

// A full save whose record count fits the file; the count, or -1 when damaged.
int32_t RecordCount(const std::vector<uint8_t>& d) {
  if (d.size() < kRecordsStart) return -1;
  const int32_t n = I32At(d, kGlobalsEnd);
  if (n < 0 || n > kMaxEventCount) return -1;
  if (kRecordsStart + static_cast<size_t>(n) * kEventRecordSize > d.size()) return -1;
  return n;
}

bool IsParticleKind(int32_t k) { return k == ev::kParticle || k == ev::kParticleNoEmit; }

int32_t SlotOf(VariableGetter* g, uint8_t* b, int32_t a1, int32_t a2) { return IntOr(g, b, a2, a1); }

void ChgScene(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
              int32_t) {
  const int32_t n = IntOr(g, BlockAt(base, own), a2, a1);
  if (n <= 0) return;
  CurrentScene = n;
  SceneLoadRequest = 1;
}

void Quit(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) { QuitFlag = 1; }

void Save(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t, int32_t) {
  SaveSlot = SlotOf(g, BlockAt(base, own), a1, a2);
  PendingSave = 1;
}

void Load(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t, int32_t) {
  const int32_t slot = SlotOf(g, BlockAt(base, own), a1, a2);
  const auto d = ReadSlot(slot);
  if (!d || d->size() < 4) return;
  const int32_t scene = I32At(*d, 0);
  if (scene <= 0) return;
  CurrentScene = scene;
  SceneLoadRequest = 1;
  PendingLoad = 1;
  SaveSlot = slot;
}

void GetSaveInfo(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const auto d = ReadSlot(SlotOf(g, b, a1, a2));
  // A file without its whole global block is taken as missing.
  if (!d || d->size() < kGlobalsEnd) return;
  Answer(b, I32At(*d, 0));
  if (a3 != 0 && a4 >= 500 && a4 <= 599)
    Set(s, b, a3, static_cast<float>(I32At(*d, 4 + static_cast<size_t>(a4 - 500) * 4)));
}

void SaveGlobal(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const int32_t slot = SlotOf(g, b, a1, a2);
  const bool written = RewriteSlot(slot, [&](std::vector<uint8_t>* d) -> std::optional<std::vector<uint8_t>> {
    std::vector<uint8_t> content;
    if (d) {
      // A damaged file is left as it is rather than replaced by a new one.
      if (d->size() < kGlobalsEnd) return std::nullopt;
      content = std::move(*d);
      if (I32At(content, 0) <= 0) {
        content.resize(kGlobalsEnd);
        ev::StoreI32(content.data(), 0, -1);
      }
    } else {
      content.assign(kGlobalsEnd, 0);
      ev::StoreI32(content.data(), 0, -1);
    }
    if (a4 != 0 && a3 >= 500 && a3 <= 599)
      ev::StoreI32(content.data(), 4 + (a3 - 500) * 4, TruncToInt32(Get(g, b, a4)));
    return content;
  });
  if (written) Answer(b, 1);
}

void LoadEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const int32_t dest = a3, r = a4;
  if (dest < 0 || dest >= EventCount || EventArray == nullptr) return;
  const auto d = ReadSlot(SlotOf(g, b, a1, a2));
  if (!d || d->size() < 4 || I32At(*d, 0) <= 0) return;
  const int32_t n = RecordCount(*d);
  if (n < 0 || r < 0 || r >= n) return;
  const uint8_t* rec = d->data() + kRecordsStart + static_cast<size_t>(r) * kEventRecordSize;
  const bool particle = IsParticleKind(ev::LoadI32(rec, ev::kKindOffset));
  // The replaced event's own particles never outlive it.
  if (particle) FreeParticleArrays();
  else if (IsParticleKind(ev::Kind(dest))) FreeParticleArray(dest);
  std::memcpy(ev::Record(dest), rec, kEventRecordSize);
  if (particle) {
    ev::SetI32(dest, 0, 0);  // a stored array word means nothing here
    AllocParticleArrays();
  }
  Answer(b, I32At(*d, 0));
}

void SaveEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  Answer(b, 0);
  const int32_t src = a4, r = a3;
  if (src < 0 || src >= EventCount || EventArray == nullptr) return;
  const int32_t slot = SlotOf(g, b, a1, a2);
  // Only a full save is rewritten; a missing slot is not made.
  const bool written = RewriteSlot(slot, [&](std::vector<uint8_t>* d) -> std::optional<std::vector<uint8_t>> {
    if (!d || d->size() < 4 || I32At(*d, 0) <= 0) return std::nullopt;
    const int32_t n = RecordCount(*d);
    if (n < 0) return std::nullopt;
    if (r >= 0 && r < n) {
      uint8_t* rec = d->data() + kRecordsStart + static_cast<size_t>(r) * kEventRecordSize;
      std::memcpy(rec, ev::Record(src), kEventRecordSize);
      if (IsParticleKind(ev::LoadI32(rec, ev::kKindOffset))) ev::StoreI32(rec, ev::kBlockOffset, 0);
    }
    return std::move(*d);
  });
  if (written) Answer(b, 1);
}

}  // namespace

void RegisterSaveCommands(ScriptCommandHandler* table) {
  table[36] = &ChgScene;
  table[37] = &Quit;
  table[137] = &Save;
  table[138] = &Load;
  table[139] = &GetSaveInfo;
  table[176] = &SaveGlobal;
  table[182] = &LoadEvt;
  table[183] = &SaveEvt;
}

}  // namespace script
