#include "editor/shell/event_table_ops.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "editor/shell/editor_state.h"
#include "formats/blocks.h"
#include "formats/char_record.h"

namespace editor {

namespace {

// Particle settings slots that name events.
constexpr int kParticleEventSlots[] = {45, 46, 62, 73, 78, 91, 109, 111, 114, 126, 133};

// A reference and the rule under which it is renumbered; map returns the
// new value of a value the rule accepts.
using Remap = std::function<int64_t(int64_t value)>;

int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Renumbers the references held by row i; `accept` is the comparison on
// the value (after the field's own rule).
void RemapRow(EditorState& s, int32_t i, const std::function<bool(int64_t)>& accept, int64_t delta) {
  const int32_t kind = s.gEventKind[size_t(i)];
  const int32_t index = s.gEventIndex[size_t(i)];
  const auto fix32 = [&](auto get, auto set, bool anyValue) {
    const int64_t v = get();
    if ((anyValue || v > 0) && accept(v)) set(Clamp32(v + delta));
  };
  if (formats::IsCharKind(kind)) {
    if (index < 0 || size_t(index) >= s.gCharRecords.size()) return;
    CharMemRecord& m = s.gCharRecords[size_t(index)];
    namespace CR = formats::CharRecord;
    std::vector<formats::Field<int32_t>> fields = {CR::ScriptEvent, CR::cPthEvt};
    if (kind == formats::kKindCharacter) {
      fields.push_back(CR::AnimEvent);
      fields.push_back(CR::CopyLink);
    }
    for (auto f : fields)
      fix32([&] { return int64_t(m.Field(f)); }, [&](int32_t v) { m.SetField(f, v); }, false);
  } else if (kind == formats::kKindPathData) {
    if (index < 0 || size_t(index) >= s.gPathBlocks.size()) return;
    auto& b = s.gPathBlocks[size_t(index)];
    for (int p = 0; p < formats::PathDataBlock::kPoints; ++p) {
      formats::PathPoint pt = formats::PathDataBlock::GetPoint(b, p);
      const bool kill = pt.action == 9 || pt.action == 10 || pt.action == 11;
      const bool particle = pt.action == 12;
      if (!(particle || (kill && pt.value != 0)) || !accept(pt.value)) continue;
      // A value that leaves the 16-bit field is held at its edge.
      const int64_t v = int64_t(pt.value) + delta;
      pt.value = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      formats::PathDataBlock::SetPoint(b, p, pt);
    }
  } else if (kind == formats::kKindScriptData) {
    if (index < 0 || size_t(index) >= s.gScriptBlocks.size()) return;
    auto& b = s.gScriptBlocks[size_t(index)];
    for (int n = 0; n < formats::ScriptDataBlock::kLines; ++n) {
      formats::ScriptLine line = formats::ScriptDataBlock::GetLine(b, n);
      // A command without a row in the function table has no typed arguments.
      if (line.command <= 0 || size_t(line.command) >= s.gFuncTable.size()) continue;
      const auto& def = s.gFuncTable[size_t(line.command)];
      bool changed = false;
      for (int k = 0; k < 4; ++k) {
        if (def.argType[size_t(k)] != "e") continue;
        const int64_t v = line.arg[k];
        if (v > 0 && accept(v)) {
          line.arg[k] = Clamp32(v + delta);
          changed = true;
        }
      }
      if (changed) formats::ScriptDataBlock::SetLine(b, n, line);
    }
  } else if (kind == formats::kKindParticleDraw) {
    if (index < 0 || size_t(index) >= s.gParticleBlocks.size()) return;
    auto& b = s.gParticleBlocks[size_t(index)];
    for (int slot : kParticleEventSlots) {
      const uint32_t off = uint32_t(slot) * 4;
      fix32([&] { return int64_t(b.I32(off)); }, [&](int32_t v) { b.SetI32(off, v); }, false);
    }
  }
}

void MoveRow(EditorState& s, int32_t to, int32_t from) {
  s.gEventKind[size_t(to)] = s.gEventKind[size_t(from)];
  s.gEventIndex[size_t(to)] = s.gEventIndex[size_t(from)];
  s.gEventStatus[size_t(to)] = s.gEventStatus[size_t(from)];
  s.gEventInclude[size_t(to)] = s.gEventInclude[size_t(from)];
  s.gListLines[size_t(to)] = std::move(s.gListLines[size_t(from)]);
  s.ClearRow(from);
}

}  // namespace

void ShiftEventReferences(int32_t startId, int32_t count) {
  auto& s = State();
  const int32_t n = s.EventCount();
  s.CheckEvent(startId);
  if (count <= 0) return;
  const auto accept = [startId](int64_t v) { return v >= startId; };
  for (int32_t i = 0; i < n; ++i) RemapRow(s, i, accept, count);
  for (int32_t k = 0; k <= s.gMemoLast && size_t(k) < s.gMemos.size(); ++k)
    if (s.gMemos[size_t(k)].eventId >= startId) s.gMemos[size_t(k)].eventId += count;
  for (int64_t i = int64_t(n) - 1 - count; i >= startId; --i) MoveRow(s, int32_t(i + count), int32_t(i));
  for (int64_t i = startId; i < std::min<int64_t>(int64_t(startId) + count, n); ++i) s.ClearRow(int32_t(i));
}

void DeleteEventRows(int32_t startId, int32_t count) {
  auto& s = State();
  const int32_t n = s.EventCount();
  s.CheckEvent(startId);
  if (count <= 0) return;
  const int64_t end = int64_t(startId) + count;
  const auto accept = [end](int64_t v) { return v >= end; };
  for (int32_t i = 0; i < n; ++i) RemapRow(s, i, accept, -int64_t(count));
  for (int32_t k = 0; k <= s.gMemoLast && size_t(k) < s.gMemos.size(); ++k)
    if (s.gMemos[size_t(k)].eventId >= end) s.gMemos[size_t(k)].eventId -= count;
  for (int64_t i = end; i < n; ++i) MoveRow(s, int32_t(i - count), int32_t(i));
  for (int64_t i = std::max<int64_t>(startId, int64_t(n) - count); i < n; ++i) s.ClearRow(int32_t(i));
}

void CopyEvent(int32_t fromId, int32_t toId) {
  auto& s = State();
  s.CheckEvent(fromId);
  s.CheckEvent(toId);
  const int32_t kind = s.gEventKind[size_t(fromId)];
  if (kind == 0) {
    s.gEventStatus[size_t(toId)] = formats::velkIS_DEAD;
    return;
  }
  if (kind == 6) {
    s.gEventKind[size_t(toId)] = 6;
    s.gEventStatus[size_t(toId)] = s.gEventStatus[size_t(fromId)];
    return;
  }
  const int slot = KindSlotOf(kind);
  if (slot < 0 || slot == kSlotInclude) return;
  const int32_t src = s.gEventIndex[size_t(fromId)];
  const auto copyBlock = [&](auto& v) {
    auto block = v.at(size_t(src));  // checked before the array grows
    const int32_t index = s.AppendBlock(kind);
    v[size_t(index)] = block;
    s.gEventIndex[size_t(toId)] = index;
  };
  switch (slot) {
    case kSlotChar: copyBlock(s.gCharRecords); break;
    case kSlotPath: copyBlock(s.gPathBlocks); break;
    case kSlotArray: copyBlock(s.gArrayBlocks); break;
    case kSlotAnim: copyBlock(s.gAnimBlocks); break;
    case kSlotScript: copyBlock(s.gScriptBlocks); break;
    case kSlotParticle: copyBlock(s.gParticleBlocks); break;
  }
  s.gEventKind[size_t(toId)] = kind;
  s.gEventStatus[size_t(toId)] = s.gEventStatus[size_t(fromId)];
}

void CopyEventMemo(int32_t fromId, int32_t toId) {
  auto& s = State();
  if (s.gMemoLast < 0) return;
  const int32_t k = s.FindMemo(fromId);
  if (k < 0) return;
  std::string text = s.gMemos[size_t(k)].text;
  s.AppendMemo(toId, std::move(text));
}

void DeleteEventMemo(int32_t eventId) {
  auto& s = State();
  const int32_t k = s.FindMemo(eventId);
  if (k < 0) return;
  s.gMemos[size_t(k)].eventId = -1;
  s.gMemos[size_t(k)].text.clear();
}

void PasteEvent(int32_t sourceId, int32_t targetId) {
  auto& s = State();
  s.CheckEvent(sourceId);
  s.CheckEvent(targetId);
  if (s.gEventKind[size_t(targetId)] != 0) {
    s.gEventKind[size_t(targetId)] = 0;
    s.gEventIndex[size_t(targetId)] = 0;
    s.gEventStatus[size_t(targetId)] = 0;
    DeleteEventMemo(targetId);
  }
  s.gListLines[size_t(targetId)] = s.gListLines[size_t(sourceId)];
  CopyEvent(sourceId, targetId);
  CopyEventMemo(sourceId, targetId);
}

}  // namespace editor
