#include "editor/events/area_sizes.h"

#include <limits>

#include "editor/shell/editor_state.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/event_record.h"

namespace editor::events {

namespace {

constexpr int kParticleEventSlots[] = {45, 46, 62, 73, 78, 91, 109, 111, 114, 126, 133};

void SetHeader(const AreaSizes& to) {
  auto& h = State().gEventHeader;
  h.drawAreaSize = to.draw;
  h.dataAreaSize = to.data;
  h.charAreaSize = to.chars;
  h.firstCharId = to.draw + to.data;
  h.charCount = to.chars;
  h.total = int32_t(to.Total());
}

void RemapBlock(int32_t id, const AreaSizes& from, const AreaSizes& to) {
  auto& s = State();
  const int32_t kind = s.gEventKind[size_t(id)];
  const int32_t index = s.gEventIndex[size_t(id)];
  const auto map = [&](int32_t v) { return MapAreaId(v, from, to); };
  if (formats::IsCharKind(kind)) {
    if (index < 0 || size_t(index) >= s.gCharRecords.size()) return;
    auto& m = s.gCharRecords[size_t(index)];
    namespace CR = formats::CharRecord;
    for (auto f : {CR::cPthEvt, CR::ScriptEvent}) m.SetField(f, map(m.Field(f)));
    if (kind == formats::kKindCharacter)
      for (auto f : {CR::AnimEvent, CR::CopyLink}) m.SetField(f, map(m.Field(f)));
  } else if (kind == formats::kKindPathData) {
    if (index < 0 || size_t(index) >= s.gPathBlocks.size()) return;
    auto& b = s.gPathBlocks[size_t(index)];
    for (int p = 0; p < formats::PathDataBlock::kPoints; ++p) {
      auto pt = formats::PathDataBlock::GetPoint(b, p);
      const bool target = pt.action == 12 || ((pt.action >= 9 && pt.action <= 11) && pt.value != 0);
      if (!target) continue;
      const int32_t v = map(pt.value);
      pt.value = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      formats::PathDataBlock::SetPoint(b, p, pt);
    }
  } else if (kind == formats::kKindScriptData) {
    if (index < 0 || size_t(index) >= s.gScriptBlocks.size()) return;
    auto& b = s.gScriptBlocks[size_t(index)];
    for (int n = 0; n < formats::ScriptDataBlock::kLines; ++n) {
      auto line = formats::ScriptDataBlock::GetLine(b, n);
      // A command without a row in the function table has no typed arguments.
      if (line.command <= 0 || size_t(line.command) >= s.gFuncTable.size()) continue;
      const auto& def = s.gFuncTable[size_t(line.command)];
      for (int k = 0; k < 4; ++k)
        if (def.argType[size_t(k)] == "e") line.arg[k] = map(line.arg[k]);
      formats::ScriptDataBlock::SetLine(b, n, line);
    }
  } else if (kind == formats::kKindParticleDraw) {
    if (index < 0 || size_t(index) >= s.gParticleBlocks.size()) return;
    auto& b = s.gParticleBlocks[size_t(index)];
    for (int slot : kParticleEventSlots)
      formats::ParticleDataBlock::SetSlot(b, slot, map(formats::ParticleDataBlock::Slot(b, slot)));
  }
}

}  // namespace

InfoCheck CheckEventInfo(const AreaSizes& sizes, double left, double top, double right, double bottom) {
  if (sizes.Total() > formats::kMaxEvents) return InfoCheck::TooMany;
  if (sizes.Total() < 1) return InfoCheck::TooFew;
  if (right < left || bottom < top) return InfoCheck::BadRectangle;
  return InfoCheck::Ok;
}

int32_t MapAreaId(int32_t x, const AreaSizes& from, const AreaSizes& to) {
  if (x < from.draw) return x;
  int64_t v;
  if (x < int64_t(from.draw) + from.data)
    v = int64_t(x) + to.draw - from.draw;
  else
    v = int64_t(x) + (int64_t(to.draw) + to.data) - (int64_t(from.draw) + from.data);
  return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

void ResizeEventTable(const AreaSizes& to) {
  SetHeader(to);
  State().ResizeEvents(int32_t(to.Total()));
}

void ReinitEventTable(const AreaSizes& to) {
  auto& s = State();
  SetHeader(to);
  ResetEventTables(int32_t(to.Total()), true);
}

bool HasIncludeRows() {
  for (int32_t m : State().gEventInclude)
    if (m != -1) return true;
  return false;
}

void AdjustAreas(const AreaSizes& from, const AreaSizes& to) {
  auto& s = State();
  ResizeEventTable(to);
  const int32_t n = s.EventCount();
  for (int32_t i = 0; i < n; ++i) RemapBlock(i, from, to);
  for (auto& memo : s.gMemos)
    if (memo.eventId != -1) memo.eventId = MapAreaId(memo.eventId, from, to);
  const int64_t shiftChars = (int64_t(to.draw) + to.data) - (int64_t(from.draw) + from.data);
  const int64_t shiftData = int64_t(to.draw) - from.draw;
  for (int64_t x = from.Total() - 1; x >= 0; --x) {
    int64_t target = x;
    if (x >= int64_t(from.draw) + from.data && shiftChars >= 1)
      target = x + shiftChars;
    else if (x >= from.draw && x < int64_t(from.draw) + from.data && shiftData >= 1)
      target = x + shiftData;
    if (target == x || target >= n) continue;
    const auto t = size_t(target), f = size_t(x);
    s.gEventKind[t] = s.gEventKind[f];
    s.gEventIndex[t] = s.gEventIndex[f];
    s.gEventStatus[t] = s.gEventStatus[f];
    s.gListLines[t] = std::move(s.gListLines[f]);
    s.gEventKind[f] = s.gEventIndex[f] = s.gEventStatus[f] = 0;
    s.gListLines[f].clear();
  }
}

}  // namespace editor::events
