/*
 * The placement rules work directly on EditorState, whose per-event arrays are indexed by event ID
 * and lead to a character record through CharOf. A character names its parent by an ID offset and
 * stores its position relative to it, so copying, moving, drawing and hit testing all depend on
 * the chain walk in GetAbsolutePos. For placing, a start ID read from a list line can be raised by
 * NextPutId and handed to PlaceCopies, which returns the start for the next call. Sums of stored
 * values are formed in 64 bits and clamped, because a damaged record may hold extreme numbers.
 */
#include "editor/placement/placement_logic.h"

#include <algorithm>
#include <cmath>

#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/sjis.h"

namespace editor::placement {

namespace CR = formats::CharRecord;

namespace {

bool InRange(const EditorState& s, int32_t id) { return id >= 0 && id < s.EventCount(); }

// Does not check the range, so callers must keep id within 0 and the event count. An ID of kind 0
// that is marked as included still counts as taken.
bool IsFree(const EditorState& s, int32_t id) {
  return s.gEventInclude[size_t(id)] == -1 && s.gEventKind[size_t(id)] == 0;
}

// The comment of a list line: what follows its first ")".
std::string Comment(std::string_view line) {
  // A byte search is enough in Shift-JIS text, since trail bytes start at 0x40 and ")" is 0x29.
  const size_t p = line.find(')');
  return p == std::string_view::npos ? std::string() : std::string(line.substr(p + 1));
}

// The integer pair and both float pairs are written together so that none keeps the old place.
// Floats hold whole numbers exactly only up to 2^24; larger coordinates round in the copies.
void SetPosition(CharMemRecord& r, int32_t x, int32_t y) {
  r.SetField(CR::cInitX, x);
  r.SetField(CR::cInitY, y);
  r.SetField(CR::cXpos, float(x));
  r.SetField(CR::cYpos, float(y));
  r.SetField(CR::cXnpos, float(x));
  r.SetField(CR::cYnpos, float(y));
}

// Saturates instead of wrapping, so an ID or coordinate that runs off the int32 range cannot come
// back as a plausible one.
int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t FirstCharId(const EditorState& s) {
  // Area sizes are read as they stand; their sum saturates.
  return int32_t(std::min<int64_t>(int64_t(s.gEventHeader.drawAreaSize) + s.gEventHeader.dataAreaSize, INT32_MAX));
}

// cParent is an offset from the child's own ID: event 12 with cParent -2 is a child of event 10,
// and 0 means no parent. Each member scans the whole event list, so the cost grows with group size
// times event count.
std::vector<int32_t> CollectChildGroup(const EditorState& s, int32_t parent) {
  const int32_t n = s.EventCount();
  std::vector<int32_t> out;
  std::vector<bool> seen(size_t(std::max(n, 0)), false);
  if (InRange(s, parent)) seen[size_t(parent)] = true;
  // Explicit stack of (parent, next ID to scan) keeps deep chains off the call stack.
  std::vector<std::pair<int32_t, int32_t>> stack{{parent, 0}};
  while (!stack.empty()) {
    // These are references into the top stack entry, and i is advanced through them. emplace_back
    // may move the stack, so the child's ID is copied and i stepped before the push, and neither
    // is touched after it.
    auto& [p, i] = stack.back();
    bool descended = false;
    for (; i < n; ++i) {
      const CharMemRecord* r = CharOf(s, i);
      if (!r || seen[size_t(i)] || s.gEventInclude[size_t(i)] != -1) continue;
      const int32_t o = r->Field(CR::cParent);
      if (o == 0 || int64_t(i) + o != p) continue;
      // Marking the ID before descending keeps an event from being collected twice; the parent was
      // marked up front, so a cycle leading back to it adds nothing.
      seen[size_t(i)] = true;
      out.push_back(i);
      const int32_t child = i++;
      stack.emplace_back(child, 0);
      descended = true;
      break;
    }
    if (!descended) stack.pop_back();
  }
  return out;
}

// Example: event 12 at (5, 6) with cParent -2 and event 10 at (100, 50) without a parent give
// (105, 56) for event 12. An ID out of range gives (0, 0).
Point GetAbsolutePos(const EditorState& s, int32_t id) {
  int64_t x = 0, y = 0;
  std::vector<bool> seen(size_t(std::max(s.EventCount(), 0)), false);
  for (int32_t e = id; InRange(s, e) && !seen[size_t(e)];) {
    seen[size_t(e)] = true;
    const CharMemRecord* r = CharOf(s, e, true);
    if (!r) break;
    x += r->Field(CR::cInitX);
    y += r->Field(CR::cInitY);
    const int32_t o = r->Field(CR::cParent);
    if (o == 0) break;
    const int32_t p = Clamp32(int64_t(e) + o);
    // Two characters that are each other's parent: only the own position.
    const CharMemRecord* pr = CharOf(s, p, true);
    // The test runs before stepping to the parent, so the partner's position is not added. A third
    // character hanging on such a pair still adds the member it names, but not the other.
    if (pr && int64_t(p) + pr->Field(CR::cParent) == e) break;
    e = p;  // a longer loop ends at the first repeated ID
  }
  return {Clamp32(x), Clamp32(y)};
}

bool IsShown(const EditorState& s, const ViewOptions& o, int32_t id) {
  const int32_t d = s.gEventHeader.drawAreaSize;
  // The data area is the half-open ID range starting at the drawing-area size. This test comes
  // first, so it hides events whatever hideZeroOrParent says.
  if (o.hideDataArea && id >= d && int64_t(id) < int64_t(d) + s.gEventHeader.dataAreaSize) return false;
  if (!o.hideZeroOrParent) return true;
  const CharMemRecord* r = CharOf(s, id, true);
  // An ID without a character record counts as shown; Candidate and the drawing passes test the
  // record themselves.
  if (!r) return true;
  if (r->Field(CR::cInitX) == 0 && r->Field(CR::cInitY) == 0) return false;
  return r->Field(CR::cParent) == 0;
}

// The two-key cases must be tested before the single keys. With all three keys held the step is 2,
// and Shift with Ctrl alone gives 8.
int32_t SnapStep(bool shift, bool ctrl, bool alt) {
  if (ctrl && alt) return 2;
  if (shift && alt) return 1;
  if (alt) return 4;
  if (shift) return 8;
  if (ctrl) return 32;
  return 16;
}

// Snapping happens in canvas pixels, before the zoom is divided out. Example: x = 37, step 16,
// zoom 0.5, scrollH 2 and chip size 16 give previewX 32 and mapX 32 / 0.5 + 2 * 16 = 96.
CursorPos CursorFromCanvas(double x, double y, double zoom, int32_t scrollH, int32_t scrollV,
                           int32_t chipSize, int32_t step) {
  // Written as a negated comparison so that NaN falls back to 1.0 too.
  if (!(zoom > 0)) zoom = 1.0;
  CursorPos c;
  double cx = x, cy = y;
  if (step > 0) {
    // floor, unlike truncation, keeps the cells even below zero: x = -5 with step 16 snaps to -16,
    // not 0.
    cx = double(step) * std::floor(x / step);
    cy = double(step) * std::floor(y / step);
    c.previewX = Clamp32(int64_t(cx));
    c.previewY = Clamp32(int64_t(cy));
  } else {
    // Only the preview is rounded here; the map position is computed from the unrounded cx and cy,
    // so it is rounded once.
    c.previewX = RoundHalfEven32(x);
    c.previewY = RoundHalfEven32(y);
  }
  c.mapX = RoundHalfEven32(cx / zoom + double(scrollH) * chipSize);
  c.mapY = RoundHalfEven32(cy / zoom + double(scrollV) * chipSize);
  return c;
}

ChipScroll CentreScroll(double x, double y, double zoom, int32_t chipSize, int32_t canvasW, int32_t canvasH) {
  if (!(zoom > 0)) zoom = 1.0;
  const int32_t chip = std::max(chipSize, 1);
  auto at = [&](double p, int32_t extent) {
    // Half the canvas is turned into map units before subtracting. Example: p = 1000, extent 640,
    // zoom 0.5 and chip 16 give (1000 - 640) / 16 = 22.5, floored to 22.
    return std::clamp(IntFloor32((p - extent / 2.0 / zoom) / chip), kScrollMin, kScrollMax);
  };
  return {at(x, canvasW), at(y, canvasH)};
}

StartRange StartIdFromListLine(std::string_view line, int32_t sourceId) {
  StartRange r;
  // The last "#" counts, so an earlier one in the comment is ignored. The "-" is searched from
  // there on, and without one rangeEnd keeps kNoRangeEnd.
  const size_t h = line.rfind('#');
  // The mark (first character) never holds "#", so a position of 0 means none.
  if (h == std::string_view::npos || h == 0) {
    r.start = sourceId;
    return r;
  }
  const size_t d = line.find('-', h);
  if (d != std::string_view::npos) {
    r.start = RoundHalfEven32(Val(line.substr(h + 1, d - h - 1)));
    r.rangeEnd = RoundHalfEven32(Val(line.substr(d + 1)));
  } else {
    r.start = RoundHalfEven32(Val(line.substr(h + 1)));
  }
  return r;
}

int32_t StartLowerBound(const EditorState& s, int32_t sourceId) {
  const CharMemRecord* r = CharOf(s, sourceId);
  // The conditional binds more loosely than &&, so a source without a record also gets the first
  // character ID.
  return r && r->Field(CR::cParent) != 0 ? 0 : FirstCharId(s);
}

int32_t NextPutId(const EditorState& s, double startNumber, int32_t lowerBound) {
  // A NaN start fails the comparison and takes the lower bound. The max on the next line keeps a
  // negative bound from indexing the arrays in IsFree.
  int32_t id = startNumber >= lowerBound ? RoundHalfEven32(startNumber) : lowerBound;
  id = std::max(id, 0);
  const int32_t n = s.EventCount();
  while (id < n && !IsFree(s, id)) ++id;
  // A start beyond the list is cut to the event count, which PlaceCopies answers with NoRoomAtEnd.
  return std::min(id, n);
}

namespace {

// Copies event g to m: new block, kind, status and whole record.
CharMemRecord& CopyCharTo(EditorState& s, int32_t g, int32_t m) {
  // Event g must have a record: PlaceCopies checks the source, and CollectChildGroup yields only
  // IDs that have one.
  const CharMemRecord src = *CharOf(s, g);  // copy first: the array may grow
  const int32_t index = s.AppendBlock(1);
  s.gEventKind[size_t(m)] = s.gEventKind[size_t(g)];
  s.gEventStatus[size_t(m)] = s.gEventStatus[size_t(g)];
  s.gEventIndex[size_t(m)] = index;
  // Taken after the append. The returned reference is good only until the next AppendBlock, so the
  // caller must finish with it first.
  CharMemRecord& r = s.gCharRecords[size_t(index)];
  r = src;
  // A CopyLink of -1 marks a source, and its copy links to it. Other values are carried over, so a
  // copy of a copy still links to the original source.
  if (src.Field(CR::CopyLink) == -1) r.SetField(CR::CopyLink, g);
  s.gListLines[size_t(m)] = host::Utf8ToSjis("■") + std::to_string(m) + ")" + Comment(s.gListLines[size_t(g)]);
  return r;
}

}  // namespace

// Each refusal returns before anything is written, so a failed placement leaves the state and
// nextPutId as they were.
PlaceOutcome PlaceCopies(EditorState& s, int32_t src, int32_t cursorX, int32_t cursorY,
                         int32_t nextPutId, int32_t rangeEnd) {
  PlaceOutcome out;
  out.nextPutId = nextPutId;
  const CharMemRecord* source = CharOf(s, src);
  if (!source) { out.result = PlaceResult::NoSource; return out; }
  const int32_t n = s.EventCount();
  if (nextPutId >= n) { out.result = PlaceResult::NoRoomAtEnd; return out; }
  if (nextPutId > rangeEnd) { out.result = PlaceResult::PastRange; return out; }

  // Collected before any copy exists, so new events cannot join the group being copied.
  const std::vector<int32_t> group = CollectChildGroup(s, src);
  int32_t lo = src, hi = src;
  for (int32_t g : group) { lo = std::min(lo, g); hi = std::max(hi, g); }
  // The whole span must be free, gaps included. Source 20 with children 18 and 23 has lo 18, span
  // 6 and before 2; a run found at 40 gives N = 42 and copies at 40, 42 and 45.
  const int32_t span = hi - lo + 1;
  // Every copy lands at N + (member - src); the run is laid out so that
  // members below the source stay inside it too.
  const int32_t before = src - lo;
  int32_t found = -1;
  for (int32_t first = std::max(nextPutId, 0); int64_t(first) + span <= n; ++first) {
    int32_t k = 0;
    while (k < span && IsFree(s, first + k)) ++k;
    if (k == span) { found = first; break; }
    first += k;  // skip past the used ID
  }
  if (found < 0) { out.result = PlaceResult::NoRoom; return out; }
  const int32_t N = found + before;

  // Read now because CopyCharTo may grow the record array and leave the source pointer dangling.
  const int32_t parentOffset = source->Field(CR::cParent);
  CharMemRecord& copy = CopyCharTo(s, src, N);
  if (parentOffset != 0) {
    const Point p = GetAbsolutePos(s, Clamp32(int64_t(src) + parentOffset));
    SetPosition(copy, Clamp32(int64_t(cursorX) - p.x), Clamp32(int64_t(cursorY) - p.y));
    // The copy keeps the source's parent, so the offset is rebased. Source 20 with offset -5 has
    // parent 15; at N = 42 the offset becomes -5 + 20 - 42 = -27, which again leads to 15.
    copy.SetField(CR::cParent, Clamp32(int64_t(parentOffset) + src - N));
  } else {
    SetPosition(copy, cursorX, cursorY);
  }
  out.ids.push_back(N);
  // Children need no adjustment: all members shift by the same amount, so their offsets reach the
  // copied parents, and their positions are relative to those.
  for (int32_t g : group) {
    const int32_t m = N + (g - src);
    CopyCharTo(s, g, m);
    out.ids.push_back(m);
  }
  out.firstId = N;
  // Starts at the source's copy, so a gap inside the run can be used next: 43 in the example
  // above.
  int32_t next = N;
  while (next < n && !IsFree(s, next)) ++next;
  out.nextPutId = next;
  return out;
}

std::string PlaceMessage(const PlaceOutcome& o, int32_t rangeEnd) {
  switch (o.result) {
    case PlaceResult::Placed: return {};
    case PlaceResult::NoSource: return host::Utf8ToSjis("キャラクターイベントを選択してください。");
    case PlaceResult::NoRoom: return host::Utf8ToSjis("これ以上配置できません。");
    case PlaceResult::NoRoomAtEnd:
      return host::Utf8ToSjis("これ以上配置できません。\r配置開始位置を変更するか、キャラクターイベント領域を増やしてください。");
    case PlaceResult::PastRange:
      return host::Utf8ToSjis("指定された範囲(" + std::to_string(rangeEnd) + ")を超えるため、これ以上配置できません。");
  }
  return {};
}

// The record stays attached to its parent and its own children are not written; they follow
// because their positions are relative.
void MoveCharTo(EditorState& s, int32_t id, int32_t mapX, int32_t mapY) {
  CharMemRecord* r = CharOf(s, id, true);
  if (!r) return;
  const int32_t o = r->Field(CR::cParent);
  if (o != 0) {
    const Point p = GetAbsolutePos(s, Clamp32(int64_t(id) + o));
    SetPosition(*r, Clamp32(int64_t(mapX) - p.x), Clamp32(int64_t(mapY) - p.y));
  } else {
    SetPosition(*r, mapX, mapY);
  }
}

// A refused move returns before saving, so the earlier undo step survives it. A successful one
// replaces that step.
bool MoveUndo::MoveWithUndo(EditorState& s, int32_t id, int32_t mapX, int32_t mapY) {
  const CharMemRecord* r = CharOf(s, id, true);
  if (!r || s.gEventInclude[size_t(id)] != -1) return false;
  saved_ = *r;
  eventId_ = id;
  MoveCharTo(s, id, mapX, mapY);
  return true;
}

// The whole record is restored, so other changes made to it since the move are reverted too. The
// step is used up even if the record is gone.
bool MoveUndo::Undo(EditorState& s) {
  if (eventId_ < 0) return false;
  // Through the event's current block; a record that vanished is not revived.
  if (CharMemRecord* r = CharOf(s, eventId_, true)) *r = saved_;
  eventId_ = -1;
  return true;
}

namespace {

// With simpleAllChars the hit test also accepts characters of other sheets, matching the frames
// that the character pass draws for them. Deletion accepts only the loaded sheet or draw method
// 37.
bool Candidate(const EditorState& s, const ViewOptions& o, int32_t id, bool forDelete) {
  const CharMemRecord* r = CharOf(s, id);
  if (!r || !IsShown(s, o, id)) return false;
  if (o.layer != -1 && r->Field(CR::dLayer) != o.layer) return false;
  return (!forDelete && o.simpleAllChars) || r->Field(CR::dBMPID) == o.loadedSheet ||
         r->Field(CR::dDrawFn) == 37;
}

struct Rect { int64_t x1, y1, x2, y2; };

// Dereferences the record unchecked, so call it only after Candidate has accepted the ID.
Rect RectOf(const EditorState& s, int32_t id) {
  const CharMemRecord* r = CharOf(s, id);
  const Point p = GetAbsolutePos(s, id);
  return {p.x, p.y, int64_t(p.x) + r->Field(CR::CellWidth), int64_t(p.y) + r->Field(CR::CellHeight)};
}

// The edges themselves are outside, so a cell of zero width or height is never hit.
bool Inside(const Rect& r, int64_t x, int64_t y) { return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2; }

}  // namespace

// IDs are tried downwards because higher ones are painted later and lie on top. A negative start
// skips straight to the wrapped pass.
int32_t HitCharacter(const EditorState& s, const ViewOptions& o, int32_t cx, int32_t cy, int32_t start) {
  const int32_t n = s.EventCount();
  auto pass = [&](int32_t from) {
    for (int32_t i = std::min(from, n - 1); i >= 0; --i) {
      if (!Candidate(s, o, i, false)) continue;
      const Rect r = RectOf(s, i);
      if (!Inside(r, cx, cy)) continue;
      const CharMemRecord* c = CharOf(s, i);
      const bool screenSized = c->Field(CR::CellWidth) >= s.gScreenWidth &&
                               c->Field(CR::CellHeight) >= s.gScreenHeight;
      // A character at least as large as the screen is hit only within 15 units of its border, so
      // those beneath it stay reachable. At 640 x 480 from (0, 0), the point (10, 200) hits and
      // (300, 200) passes through.
      if (screenSized && !(cx >= r.x2 - 15 || cx <= r.x1 + 15 || cy <= r.y1 + 15 || cy >= r.y2 - 15))
        continue;
      return i;
    }
    return -1;
  };
  const int32_t hit = pass(start);
  if (hit >= 0 || start == n - 1) return hit;
  return pass(n - 1);
}

void ToggleActiveLink(EditorState& s, int32_t current, int32_t hit) {
  CharMemRecord* r = CharOf(s, current, true);
  if (!r) return;
  // The condition covers both tests: picking the present target again, or the character itself,
  // clears the link to 0.
  r->SetField(CR::cActEvt, r->Field(CR::cActEvt) == hit || hit == current ? 0 : hit);
}

int32_t DeleteTarget(const EditorState& s, const ViewOptions& o, int32_t cx, int32_t cy) {
  for (int32_t i = s.EventCount() - 1; i >= 0; --i)
    if (Candidate(s, o, i, true) && s.gEventInclude[size_t(i)] == -1 && Inside(RectOf(s, i), cx, cy))
      return i;
  return -1;
}

std::vector<int32_t> DeleteGroupIds(const EditorState& s, int32_t id) {
  std::vector<int32_t> ids{id};
  for (int32_t g : CollectChildGroup(s, id)) ids.push_back(g);
  return ids;
}

bool DeleteNeedsQuestion(const EditorState& s, int32_t id) {
  const CharMemRecord* r = CharOf(s, id);
  return r && r->Field(CR::CopyLink) == -1;
}

std::string DeleteQuestion(const EditorState& s, int32_t id) {
  const std::string line = InRange(s, id) ? s.gListLines[size_t(id)] : std::string();
  // The list line is already Shift-JIS, so only the literals around it are converted.
  return host::Utf8ToSjis("イベント：「") + line + host::Utf8ToSjis("」はソースイベントです。\r削除しますか？");
}

PathOrigin PathOriginOf(const EditorState& s, const formats::EventDataBlock& path, int32_t baseEvt,
                        int32_t editEvt, PathOriginUse use) {
  namespace PDB = formats::PathDataBlock;
  PathOrigin o{{path.Get(PDB::BaseX), path.Get(PDB::BaseY)}};
  const CharMemRecord* r = baseEvt > 0 ? CharOf(s, baseEvt) : nullptr;
  if (!r) return o;
  o.copyBase = r->Field(CR::CopyLink) > 0;
  // When editing, a base that is a copy or follows another path leaves the block's own base point
  // in place; copyBase is still reported.
  if (use == PathOriginUse::Editing && (o.copyBase || r->Field(CR::cPthEvt) != editEvt)) return o;
  // A damaged record may hold any values: the sum stops at the int32 ends.
  o.at = {Clamp32(int64_t(r->Field(CR::cInitX)) + r->Field(CR::cCentX)),
          Clamp32(int64_t(r->Field(CR::cInitY)) + r->Field(CR::cCentY))};
  return o;
}

int32_t HitPathPoint(const formats::EventDataBlock& path, int32_t bx, int32_t by, double zoom,
                     int32_t selected, int32_t cx, int32_t cy) {
  namespace PDB = formats::PathDataBlock;
  if (!(zoom > 0)) zoom = 1.0;
  auto hit = [&](int i) {
    const auto p = PDB::GetPoint(path, i);
    if (p.action == 0) return false;
    const double px = double(bx) + p.dx, py = double(by) + p.dy;
    // The box is 8 canvas pixels wide whatever the zoom. At zoom 0.5 a point at 100 spans 92 to
    // 108 in map units, and with strict edges 93 to 107 hit.
    const int64_t x1 = RoundHalfEven64(px - 4 / zoom), y1 = RoundHalfEven64(py - 4 / zoom);
    const int64_t x2 = RoundHalfEven64(double(x1) + 8 / zoom), y2 = RoundHalfEven64(double(y1) + 8 / zoom);
    return x1 < cx && cx < x2 && y1 < cy && cy < y2;
  };
  const int last = PDB::kPoints - 1;
  // Starting below the selected point lets repeated clicks step through stacked points; the second
  // loop wraps and can return the selected one again.
  for (int i = std::min(selected - 1, last); i >= 0; --i)
    if (hit(i)) return i;
  for (int i = last; i >= 0; --i)
    if (hit(i)) return i;
  return -1;
}

// The entries 50, 25 and 12.5 are offered only where a reduced chip keeps at least 4 pixels: 8 at
// 50, 16 at 25, 32 at 12.5.
std::vector<std::string> ZoomList(int32_t chipSize) {
  std::vector<std::string> v{"100", "75"};
  if (chipSize >= 8) v.push_back("50");
  if (chipSize >= 16) v.push_back("25");
  if (chipSize >= 32) v.push_back("12.5");
  return v;
}

int32_t ZoomChipSize(double percent, int32_t chipSize) {
  return RoundHalfEven32(percent * 0.01 * chipSize);
}

bool StepAnimationPattern(EditorState& s, int32_t id) {
  CharMemRecord* r = CharOf(s, id);
  if (!r || s.gEventInclude[size_t(id)] != -1) return false;
  const int32_t anim = r->Field(CR::AnimEvent);
  if (anim < 1 || anim >= s.EventCount() || s.gEventKind[size_t(anim)] != 9) return false;
  const int32_t index = s.gEventIndex[size_t(anim)];
  if (index < 0 || size_t(index) >= s.gAnimBlocks.size()) return false;
  const auto& block = s.gAnimBlocks[size_t(index)];
  namespace ADB = formats::AnimDataBlock;
  const int32_t p = r->Field(CR::StartPattern);
  // Patterns run from 0 up to and including the count word: with 3 the sequence is 0, 1, 2, 3, 0.
  const int32_t next = p < ADB::Word(block, ADB::kPatternCountWord) ? p + 1 : 0;
  r->SetField(CR::StartPattern, int16_t(next));
  // A pattern starts one frame after the last frame of the pattern before it. With table words 3
  // and 7, pattern 1 starts at frame 4 and pattern 2 at frame 8; pattern 0 starts at 0.
  const int32_t frame = next == 0 ? 0 : ADB::Word(block, int(ADB::kFirstLastFrameWord) + next - 1) + 1;
  r->SetField(CR::StartFrame, int16_t(frame));
  return true;
}

}  // namespace editor::placement
