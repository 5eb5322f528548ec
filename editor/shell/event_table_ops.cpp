/*
 * Inserts, deletes and copies rows of the shared event tables while keeping the event IDs stored
 * inside blocks in step with the row numbers. A row refers to its block by kind and index, so
 * moving a row never moves the block. Insertion and deletion rewrite the references first, then
 * the memo IDs, and move the rows last. The rewriting goes row by row and counts on each block
 * belonging to one row, as a shared block would be shifted twice; CopyEvent keeps to this by
 * giving the copy a block of its own.
 */
#include "editor/shell/event_table_ops.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <limits>

#include "editor/shell/editor_state.h"
#include "formats/blocks.h"
#include "formats/char_record.h"

namespace editor {

namespace {

constexpr const auto& kParticleEventSlots = formats::ParticleDataBlock::kEventIdSlots;

int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Ends by clearing the source row, so `to` and `from` must differ: a row moved onto itself would
// be lost.
void MoveRow(EditorState& s, int32_t to, int32_t from) {
  s.gEventKind[size_t(to)] = s.gEventKind[size_t(from)];
  s.gEventIndex[size_t(to)] = s.gEventIndex[size_t(from)];
  s.gEventStatus[size_t(to)] = s.gEventStatus[size_t(from)];
  s.gEventInclude[size_t(to)] = s.gEventInclude[size_t(from)];
  s.gListLines[size_t(to)] = std::move(s.gListLines[size_t(from)]);
  s.ClearRow(from);
}

}  // namespace

// `id` has to be a valid row number. A row whose index lies outside its block array is passed
// over.
void RewriteEventReferences(int32_t id, ReferenceZeros zeros, const ReferenceMap& map) {
  auto& s = State();
  const int32_t kind = s.gEventKind[size_t(id)];
  const int32_t index = s.gEventIndex[size_t(id)];
  const bool skipNonPositive = zeros == ReferenceZeros::SkipNonPositive;
  const auto rewrite32 = [&](int32_t v) -> int32_t {
    // `zeros` governs only the fields that come through here; path actions call `map` directly and
    // follow their own rule.
    if (skipNonPositive && v <= 0) return v;
    const auto to = map(v);
    return to ? Clamp32(*to) : v;
  };
  if (formats::IsCharKind(kind)) {
    if (index < 0 || size_t(index) >= s.gCharRecords.size()) return;
    CharMemRecord& m = s.gCharRecords[size_t(index)];
    namespace CR = formats::CharRecord;
    std::vector<formats::Field<int32_t>> fields = {CR::ScriptEvent, CR::cPthEvt};
    // The other character kinds have only the two fields above rewritten.
    if (kind == formats::kKindCharacter) {
      fields.push_back(CR::AnimEvent);
      fields.push_back(CR::CopyLink);
    }
    for (auto f : fields) m.SetField(f, rewrite32(m.Field(f)));
  } else if (kind == formats::kKindPathData) {
    if (index < 0 || size_t(index) >= s.gPathBlocks.size()) return;
    auto& b = s.gPathBlocks[size_t(index)];
    for (int p = 0; p < formats::PathDataBlock::kPoints; ++p) {
      formats::PathPoint pt = formats::PathDataBlock::GetPoint(b, p);
      // Kill actions name an event only when their value is not 0; the
      // particle action always does.
      const bool kill = pt.action == 9 || pt.action == 10 || pt.action == 11;
      // Action 9 with value 0 is left alone, while action 12 with value 0 is mapped, whichever
      // ReferenceZeros is given.
      if (!(pt.action == 12 || (kill && pt.value != 0))) continue;
      const auto to = map(pt.value);
      if (!to) continue;
      // A value that leaves the 16-bit field is held at its edge.
      pt.value = int16_t(*to > 32767 ? 32767 : *to < -32768 ? -32768 : *to);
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
        const int32_t v = rewrite32(line.arg[k]);
        changed = changed || v != line.arg[k];
        line.arg[k] = v;
      }
      // Written back only on a change, so lines without a moved reference keep their bytes.
      if (changed) formats::ScriptDataBlock::SetLine(b, n, line);
    }
  } else if (kind == formats::kKindParticleDraw) {
    if (index < 0 || size_t(index) >= s.gParticleBlocks.size()) return;
    auto& b = s.gParticleBlocks[size_t(index)];
    for (int slot : kParticleEventSlots) {
      const uint32_t off = formats::ParticleDataBlock::SlotOffset(uint32_t(slot));
      b.SetI32(off, rewrite32(b.I32(off)));
    }
  }
}

void ShiftEventReferences(int32_t startId, int32_t count) {
  auto& s = State();
  const int32_t n = s.EventCount();
  s.CheckEvent(startId);
  if (count <= 0) return;
  // Inserting 2 rows at 4 leaves a reference to 3 as it is and turns 4 into 6.
  const auto shift = [startId, count](int64_t v) -> std::optional<int64_t> {
    if (v < startId) return std::nullopt;
    return v + count;
  };
  for (int32_t i = 0; i < n; ++i) RewriteEventReferences(i, ReferenceZeros::SkipNonPositive, shift);
  for (int32_t k = 0; k <= s.gMemoLast && size_t(k) < s.gMemos.size(); ++k)
    if (s.gMemos[size_t(k)].eventId >= startId) s.gMemos[size_t(k)].eventId += count;
  // Runs from the top down so that no row is overwritten before it has moved: with 10 rows and 2
  // inserted at 4, row 7 goes to 9 first and row 4 to 6 last, while the old rows 8 and 9 fall off
  // the end. A count larger than the table gives a negative start, and nothing moves.
  for (int64_t i = int64_t(n) - 1 - count; i >= startId; --i) MoveRow(s, int32_t(i + count), int32_t(i));
  // Needed when the gap is wider than the rows that moved: with 10 rows and 5 inserted at 4, only
  // row 4 moves, and rows 5 to 8 are emptied here.
  for (int64_t i = startId; i < std::min<int64_t>(int64_t(startId) + count, n); ++i) s.ClearRow(int32_t(i));
}

void DeleteEventRows(int32_t startId, int32_t count) {
  auto& s = State();
  const int32_t n = s.EventCount();
  s.CheckEvent(startId);
  if (count <= 0) return;
  const int64_t end = int64_t(startId) + count;
  // Deleting 2 rows at 4 puts `end` at 6: a reference to 6 becomes 4, one to 3 stays.
  const auto shift = [end, count](int64_t v) -> std::optional<int64_t> {
    if (v < end) return std::nullopt;
    return v - count;
  };
  for (int32_t i = 0; i < n; ++i) RewriteEventReferences(i, ReferenceZeros::SkipNonPositive, shift);
  for (int32_t k = 0; k <= s.gMemoLast && size_t(k) < s.gMemos.size(); ++k)
    if (s.gMemos[size_t(k)].eventId >= end) s.gMemos[size_t(k)].eventId -= count;
  // Runs upwards, opposite to insertion: each target row has either moved already or is being
  // deleted.
  for (int64_t i = end; i < n; ++i) MoveRow(s, int32_t(i - count), int32_t(i));
  // The max protects the rows before startId when count reaches past the table: with 10 rows and 5
  // deleted at 8, only 8 and 9 are cleared, not 5 to 9.
  for (int64_t i = std::max<int64_t>(startId, int64_t(n) - count); i < n; ++i) s.ClearRow(int32_t(i));
}

void CopyEvent(int32_t fromId, int32_t toId) {
  auto& s = State();
  s.CheckEvent(fromId);
  s.CheckEvent(toId);
  const int32_t kind = s.gEventKind[size_t(fromId)];
  // Only the status is written for an empty source; the target's kind and index stay as they are.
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
    // Taken by value, since growing the array may invalidate a reference into it. A bad index
    // throws here, before the target row is touched.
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
  // Copied out first for the same reason: appending may move the entries of gMemos.
  std::string text = s.gMemos[size_t(k)].text;
  s.AppendMemo(toId, std::move(text));
}

void DeleteEventMemo(int32_t eventId) {
  auto& s = State();
  const int32_t k = s.FindMemo(eventId);
  if (k < 0) return;
  // Detached in place, so the other memo indices and gMemoLast stay valid; saving the list skips
  // negative IDs.
  s.gMemos[size_t(k)].eventId = -1;
  s.gMemos[size_t(k)].text.clear();
}

void PasteEvent(int32_t sourceId, int32_t targetId) {
  auto& s = State();
  s.CheckEvent(sourceId);
  s.CheckEvent(targetId);
  // CopyEvent writes nothing for an include and only the status for an empty source, so without
  // this step the target would keep its old kind and block. The old block stays in its array, no
  // longer referred to by this row.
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
