/*
 * Keeps the project state in one static object and converts event blocks between their file form
 * and the wider memory form of those that hold text. A row of the event table names a kind and an
 * index; KindSlotOf turns the kind into one of seven block arrays, CommitEvent appends to that
 * array and FileBlockOf reads back from it. The counters in KindLastIndex, not the array sizes,
 * decide where the next block goes, so they must be reset before a project is filled. The rest
 * maps kinds to menu names and editors and reports changed lines to an installed view.
 */
#include "editor/shell/editor_state.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

// Shift-JIS bytes to 16-bit characters through UTF-8; code points beyond
// the 16-bit range (none in CP932) become U+FFFD.
std::u16string SjisToUnits(std::string_view sjis) {
  const std::string u8 = host::SjisToUtf8(sjis);
  std::u16string out;
  for (size_t i = 0; i < u8.size();) {
    const uint8_t c = uint8_t(u8[i]);
    // A stray or cut-off lead byte keeps this replacement value and uses up one byte, so the loop
    // always moves on.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < u8.size()) {
      // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      cp = ((c & 0x1Fu) << 6) | (uint8_t(u8[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < u8.size()) {
      // Example: E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
      cp = ((c & 0x0Fu) << 12) | ((uint8_t(u8[i + 1]) & 0x3Fu) << 6) | (uint8_t(u8[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      // Only the length is set: the sequence is skipped as a whole and yields a single U+FFFD.
      len = 4;
    }
    out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
    i += len;
  }
  return out;
}

std::string UnitsToSjis(std::u16string_view units) {
  std::string u8;
  for (char16_t u : units) {
    uint32_t cp = u;
    // A surrogate half has no UTF-8 form of its own, so each one becomes "?", also when two halves
    // form a pair.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = '?';
    if (cp < 0x80) {
      u8.push_back(char(cp));
    } else if (cp < 0x800) {
      u8.push_back(char(0xC0 | (cp >> 6)));
      u8.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      u8.push_back(char(0xE0 | (cp >> 12)));
      u8.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      u8.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return host::Utf8ToSjis(u8);
}

// Bytes [off, off + n) of a file block into n characters at memOff.
template <size_t M>
void BytesToChars(const uint8_t* bytes, size_t n, formats::ByteBlock<M>& mem, uint32_t memOff) {
  std::u16string units = SjisToUnits(std::string_view(reinterpret_cast<const char*>(bytes), n));
  // Two-byte characters give fewer units than bytes, and the rest is filled with NUL: 12 bytes
  // holding six such characters become 6 units and 6 NULs.
  units.resize(n, u'\0');
  for (size_t k = 0; k < n; ++k) formats::StoreLE<uint16_t>(mem.bytes + memOff + 2 * k, uint16_t(units[k]));
}

// The reverse of BytesToChars. All n units are converted, also those after a NUL, whereas
// CharsText stops at the first one.
template <size_t M>
void CharsToBytes(const formats::ByteBlock<M>& mem, uint32_t memOff, size_t n, uint8_t* out) {
  std::u16string units(n, u'\0');
  for (size_t k = 0; k < n; ++k) units[k] = char16_t(formats::LoadLE<uint16_t>(mem.bytes + memOff + 2 * k));
  const std::string sjis = UnitsToSjis(units);
  // A short result is padded with zeros and a long one is cut at n bytes: 12 two-byte characters
  // need 24 bytes, of which a 12-byte field keeps the first 12.
  std::memset(out, 0, n);
  std::memcpy(out, sjis.data(), std::min(n, sjis.size()));
}

template <size_t M>
std::string CharsText(const formats::ByteBlock<M>& mem, uint32_t memOff, size_t n) {
  std::u16string units;
  for (size_t k = 0; k < n; ++k) {
    const char16_t u = char16_t(formats::LoadLE<uint16_t>(mem.bytes + memOff + 2 * k));
    if (u == 0) break;
    units.push_back(u);
  }
  return UnitsToSjis(units);
}

template <size_t M>
void SetCharsText(formats::ByteBlock<M>& mem, uint32_t memOff, size_t n, std::string_view sjis) {
  std::u16string units = SjisToUnits(sjis);
  // Pads with NUL or cuts to n units, so no remains of an earlier, longer text stay in the field.
  // A text that fills all n units has no NUL behind it, which is why CharsText is bounded by n as
  // well.
  units.resize(n, u'\0');
  for (size_t k = 0; k < n; ++k) formats::StoreLE<uint16_t>(mem.bytes + memOff + 2 * k, uint16_t(units[k]));
}

}  // namespace

std::string CharMemRecord::Text() const { return CharsText(*this, kTextOffset, kTextChars); }
void CharMemRecord::SetText(std::string_view sjis) { SetCharsText(*this, kTextOffset, kTextChars, sjis); }
std::string IncludeMemRecord::Path() const { return CharsText(*this, kPathOffset, kPathChars); }
void IncludeMemRecord::SetPath(std::string_view sjis) { SetCharsText(*this, kPathOffset, kPathChars, sjis); }

namespace {
// The character block's text and the fields after it, in both forms.
constexpr uint32_t kCharText = formats::CharRecord::kTextOffset;
constexpr uint32_t kCharAfterText = kCharText + formats::CharRecord::kTextSize;
// The text is 12 bytes in the file and 24 in memory, so the field at file offset 972 + 12 = 984
// sits at 996 in memory.
constexpr uint32_t kCharAfterTextInMemory = CharMemRecord::MemOffset(kCharAfterText);
constexpr uint32_t kIncludePath = formats::IncludeRecord::kPathOffset;
// The conversions pass one size as both the byte count and the unit count and use one offset for
// both forms, so these values have to agree.
static_assert(CharMemRecord::kTextOffset == kCharText && CharMemRecord::kTextChars == formats::CharRecord::kTextSize);
static_assert(IncludeMemRecord::kPathOffset == kIncludePath && IncludeMemRecord::kPathChars == formats::IncludeRecord::kPathSize);
}  // namespace

CharMemRecord CharToMemory(const EventDataBlock& file) {
  CharMemRecord mem;
  // The fields before the text have the same offsets in both forms and are copied as they are;
  // only the part after the text is shifted.
  std::memcpy(mem.bytes, file.bytes, kCharText);
  BytesToChars(file.bytes + kCharText, formats::CharRecord::kTextSize, mem, kCharText);
  std::memcpy(mem.bytes + kCharAfterTextInMemory, file.bytes + kCharAfterText, EventDataBlock::kSize - kCharAfterText);
  return mem;
}

EventDataBlock CharToFile(const CharMemRecord& mem) {
  EventDataBlock file;
  std::memcpy(file.bytes, mem.bytes, kCharText);
  CharsToBytes(mem, kCharText, formats::CharRecord::kTextSize, file.bytes + kCharText);
  std::memcpy(file.bytes + kCharAfterText, mem.bytes + kCharAfterTextInMemory, EventDataBlock::kSize - kCharAfterText);
  return file;
}

IncludeMemRecord IncludeToMemory(const EventDataBlock& file) {
  IncludeMemRecord mem;
  std::memcpy(mem.bytes, file.bytes, kIncludePath);
  BytesToChars(file.bytes + kIncludePath, formats::IncludeRecord::kPathSize, mem, kIncludePath);
  return mem;
}

// Copies no tail after the path, because in memory the path runs to the end of the record: 896 + 2
// * 128 = 1152.
EventDataBlock IncludeToFile(const IncludeMemRecord& mem) {
  EventDataBlock file;
  std::memcpy(file.bytes, mem.bytes, kIncludePath);
  CharsToBytes(mem, kIncludePath, formats::IncludeRecord::kPathSize, file.bytes + kIncludePath);
  return file;
}

// Kinds 1 and 11 to 14 share the character array. A new kind with a block also needs its case in
// FileBlockOf, and a new slot needs one in AppendBlock and CommitEvent too.
int KindSlotOf(int32_t kind) {
  switch (kind) {
    case 1: case 11: case 12: case 13: case 14: return kSlotChar;
    case 3: return kSlotPath;
    case 4: return kSlotArray;
    case 5: return kSlotInclude;
    case 9: return kSlotAnim;
    case 10: return kSlotScript;
    case 15: return kSlotParticle;
    default: return -1;
  }
}

// Rows below n keep their contents. The five vectors must stay equally long, since CheckEvent
// tests an ID against gEventKind alone. Blocks of rows that are cut off stay in their arrays.
void EditorState::ResizeEvents(int32_t n) {
  if (n < 0) n = 0;
  gEventKind.resize(size_t(n), 0);
  gEventIndex.resize(size_t(n), 0);
  gEventStatus.resize(size_t(n), 0);
  gEventInclude.resize(size_t(n), -1);
  gListLines.resize(size_t(n));
}

void EditorState::CheckEvent(int32_t id) const {
  if (id < 0 || id >= EventCount()) throw std::out_of_range("event ID outside the event table");
}

// Only the row is emptied: its block stays in the array and KindLastIndex does not go back, so the
// indices of other rows remain valid.
void EditorState::ClearRow(int32_t id) {
  CheckEvent(id);
  gEventKind[id] = 0;
  gEventIndex[id] = 0;
  gEventStatus[id] = 0;
  gEventInclude[id] = -1;
  gListLines[id].clear();
}

int32_t EditorState::AppendBlock(int32_t kind) {
  const int slot = KindSlotOf(kind);
  if (slot < 0) return -1;
  // Counts up first: the -1 set by ResetKindCounters gives index 0, while the 0 of a newly made
  // EditorState gives 1.
  const int32_t index = ++KindLastIndex[slot];
  // The array grows only when it is too short; an element already present at this index is reused
  // with its old contents, which CommitEvent then overwrites. Growing may move the array, so
  // pointers obtained from CharOf must not be kept across this call.
  const size_t need = size_t(index) + 1;
  switch (slot) {
    case kSlotChar: if (gCharRecords.size() < need) gCharRecords.resize(need); break;
    case kSlotPath: if (gPathBlocks.size() < need) gPathBlocks.resize(need); break;
    case kSlotArray: if (gArrayBlocks.size() < need) gArrayBlocks.resize(need); break;
    case kSlotInclude: if (gIncludeRecords.size() < need) gIncludeRecords.resize(need); break;
    case kSlotAnim: if (gAnimBlocks.size() < need) gAnimBlocks.resize(need); break;
    case kSlotScript: if (gScriptBlocks.size() < need) gScriptBlocks.resize(need); break;
    case kSlotParticle: if (gParticleBlocks.size() < need) gParticleBlocks.resize(need); break;
  }
  return index;
}

EventDataBlock EditorState::FileBlockOf(int32_t id) const {
  CheckEvent(id);
  const int32_t index = gEventIndex[id];
  // Checks the index when a block is fetched, so a row of a kind without a block never fails on
  // its index.
  auto at = [index](const auto& v) -> const auto& {
    if (index < 0 || size_t(index) >= v.size()) throw std::out_of_range("block index outside its array");
    return v[size_t(index)];
  };
  switch (gEventKind[id]) {
    case 1: case 11: case 12: case 13: case 14: return CharToFile(at(gCharRecords));
    case 3: return at(gPathBlocks);
    case 4: return at(gArrayBlocks);
    case 5: return IncludeToFile(at(gIncludeRecords));
    case 9: return at(gAnimBlocks);
    case 10: return at(gScriptBlocks);
    case 15: return at(gParticleBlocks);
    default: return EventDataBlock{};
  }
}

int32_t EditorState::CommitEvent(int32_t id, int32_t kind, int32_t status, const EventDataBlock& block) {
  CheckEvent(id);
  // The path editor rewrites the block of an event that already holds path
  // data; the event keeps its status and block index.
  if (kind == 3 && gEventKind[id] == 3 && gEventIndex[id] >= 0 &&
      size_t(gEventIndex[id]) < gPathBlocks.size()) {
    // Rewriting in place adds no block, so KindLastIndex stays the same. Any other commit appends
    // a new block and leaves the row's former one in its array.
    gPathBlocks[size_t(gEventIndex[id])] = block;
    return gEventIndex[id];
  }
  gEventKind[id] = kind;
  const int32_t index = AppendBlock(kind);
  // The new kind is already stored in the row here, while its index and status still hold their
  // former values.
  if (index < 0) return -1;
  gEventIndex[id] = index;
  gEventStatus[id] = status;
  switch (KindSlotOf(kind)) {
    case kSlotChar: gCharRecords[size_t(index)] = CharToMemory(block); break;
    case kSlotPath: gPathBlocks[size_t(index)] = block; break;
    case kSlotArray: gArrayBlocks[size_t(index)] = block; break;
    case kSlotInclude:
      gIncludeRecords[size_t(index)] = IncludeToMemory(block);
      // Rows that are not includes carry -1 here; an include row carries the index of its record.
      gEventInclude[id] = index;
      break;
    case kSlotAnim: gAnimBlocks[size_t(index)] = block; break;
    case kSlotScript: gScriptBlocks[size_t(index)] = block; break;
    case kSlotParticle: gParticleBlocks[size_t(index)] = block; break;
  }
  return index;
}

int32_t EditorState::FindMemo(int32_t eventId) const {
  int32_t found = -1;
  // Bounded by the counter and by the list size. After a reset gMemoLast is -1 although gMemos
  // still holds one blank element, so the loop does not run.
  const int32_t last = std::min<int32_t>(gMemoLast, int32_t(gMemos.size()) - 1);
  // Does not stop at the first match, because a later entry for the same event replaces an earlier
  // one.
  for (int32_t k = 0; k <= last; ++k)
    if (gMemos[size_t(k)].eventId == eventId) found = k;
  return found;
}

int32_t EditorState::AppendMemo(int32_t eventId, std::string text) {
  ++gMemoLast;
  // After a reset the first memo goes into element 0, which already exists; the list grows only
  // beyond that.
  if (gMemos.size() < size_t(gMemoLast) + 1) gMemos.resize(size_t(gMemoLast) + 1);
  gMemos[size_t(gMemoLast)] = ScriptMemo{eventId, 0, std::move(text)};
  return gMemoLast;
}

EditorState& State() {
  // Created on the first call and kept until the program ends, so a reference to it stays valid;
  // InitModuleGlobals assigns new contents to the same object.
  static EditorState state;
  return state;
}

void InitModuleGlobals(int32_t desktopWidthTwips, int32_t desktopHeightTwips) {
  auto& s = State();
  // The character editor's flag and the current event outlive a reset.
  const bool charEditOpen = s.gbCharEditOpen;
  const int32_t nowEvent = s.gNowEventID;
  // Replaces everything, gWorkFolder and gAppFolder included. EditorDataFile builds its paths from
  // gAppFolder, so that has to be set again afterwards.
  s = EditorState{};
  s.gbCharEditOpen = charEditOpen;
  s.gNowEventID = nowEvent;
  s.gDesktopWidth = desktopWidthTwips;
  s.gDesktopHeight = desktopHeightTwips;
}

// Relies on the reset before it: the block arrays are not emptied here, only their counters are
// set back.
void SetProjectDefaults() {
  auto& s = State();
  s.gWorkFolder.clear();
  s.gMapHeader = formats::MapHeader{60, 45, 32, 0, 8, 0, 10, 8};
  s.gMapData.assign(60 * 45, 0);
  // Room for 11 snapshots of the 60 * 45 = 2700 map bytes, 29700 in all; a different map size
  // needs a ring of matching size.
  s.MapUndoRing.assign(size_t(kUndoSnapshots) * 60 * 45, 0);
  s.gScreenWidth = 640;
  s.gScreenHeight = 480;
  s.gEventHeader = formats::EventFileHeader{100, 20, 20, 60, 40, 60};
  s.gEventTrailer = formats::EventFileTrailer{0, 0, 640, 480, 0, 0, 0, 0};
  // The 100 rows match the first value of gEventHeader above.
  s.gEventKind.assign(100, 0);
  s.gEventIndex.assign(100, 0);
  s.gEventStatus.assign(100, 0);
  s.gEventInclude.assign(100, -1);
  s.gListLines.assign(100, std::string());
  s.gMemos.assign(1, ScriptMemo{});
  s.gbListRedraw = true;
  s.gbEventEditOpen = s.gbEventPutOpen = s.gbMapEditOpen = false;
  ResetKindCounters();
}

void ResetEventTables(int32_t n, bool dropMemos) {
  auto& s = State();
  // A negative n counts as 0 and leaves a table without rows.
  const size_t rows = size_t(std::max(n, 0));
  s.gEventKind.assign(rows, 0);
  s.gEventIndex.assign(rows, 0);
  s.gEventStatus.assign(rows, 0);
  s.gEventInclude.assign(rows, -1);
  s.gListLines.assign(rows, std::string());
  // ResetKindCounters sets gMemoLast to -1 in either case, so FindMemo sees no kept entry until
  // the counter is raised again.
  if (dropMemos) s.gMemos.assign(1, ScriptMemo{});
  s.gCharRecords.clear();
  s.gPathBlocks.clear();
  s.gArrayBlocks.clear();
  s.gIncludeRecords.clear();
  s.gAnimBlocks.clear();
  s.gScriptBlocks.clear();
  s.gParticleBlocks.clear();
  ResetKindCounters();
}

void ResetKindCounters() {
  auto& s = State();
  // -1 means that no block is in use, so the next append gets index 0. The arrays themselves are
  // not changed.
  s.KindLastIndex.fill(-1);
  s.gMemoLast = -1;
}

const std::vector<std::string>& EventKindMenuNames() {
  // Built once on first use, so the returned reference stays valid. The order must match the kinds
  // in getRealEventFuncID, because an entry's position is its menu index.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const char* n : {"", "キャラクターイベント", "アニメーションデータ", "スクリプトデータ",
                          "キャラクター描画イベント", "マップチップ描画イベント",
                          "キャラクター描画イベント※Ｚ座標によるオーダー",
                          "キャラクター描画イベント※Ｙ座標によるオーダー",
                          "パーティクル描画イベント", "パスデータ", "配列データ",
                          "インクルードイベント"})
      v.push_back(Sjis(n));
    return v;
  }();
  return names;
}

int32_t getRealEventFuncID(int32_t menuIndex) {
  // Entry 9, for example, is kind 3, the path data. Index 0 and anything outside 1 to 11 give kind
  // 0.
  static constexpr int32_t kinds[12] = {0, 1, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5};
  return menuIndex >= 1 && menuIndex <= 11 ? kinds[menuIndex] : 0;
}

int32_t getMenuEventFuncID(int32_t kind) {
  // Searches the table above, so the two directions cannot drift apart: kind 9 gives 2, and a kind
  // without an entry gives 0, whose menu name is empty.
  for (int32_t m = 1; m <= 11; ++m)
    if (getRealEventFuncID(m) == kind) return m;
  return 0;
}

bool FillEmptyListComment(int32_t eventId) {
  auto& s = State();
  s.CheckEvent(eventId);
  const int32_t kind = s.gEventKind[size_t(eventId)];
  if (kind == 0) return false;
  std::string& line = s.gListLines[size_t(eventId)];
  const size_t paren = line.find(')');
  // Without a ")" the whole line counts as the comment. The view points into `line`, so it must
  // not be used once the line is assigned below.
  const std::string_view comment =
      paren == std::string::npos ? std::string_view(line) : std::string_view(line).substr(paren + 1);
  if (!comment.empty()) return false;
  std::string name = EventKindMenuNames()[size_t(getMenuEventFuncID(kind))];
  // CR LF, CR and LF each become a blank; then trim.
  std::string flat;
  for (size_t k = 0; k < name.size(); ++k) {
    if (name[k] == '\r' && k + 1 < name.size() && name[k + 1] == '\n') {
      flat.push_back(' ');
      ++k;
    } else if (name[k] == '\r' || name[k] == '\n') {
      flat.push_back(' ');
    } else {
      flat.push_back(name[k]);
    }
  }
  const size_t b = flat.find_first_not_of(' ');
  const size_t e = flat.find_last_not_of(' ');
  // The whole line is replaced, not just the part after the ")": a line "12)" of kind 3 becomes
  // the bare menu name. A name of blanks only gives an empty line.
  line = b == std::string::npos ? std::string() : flat.substr(b, e - b + 1);
  return true;
}

EventEditorChoice EventEditorFor(int32_t kind) {
  switch (kind) {
    case 1: return {"Character", true, 0};
    // The path editor is the only one that is not modal.
    case 3: return {"EventPathData", false, 0};
    case 4: return {"EventArrayData", true, 0};
    case 5: return {"EventInclude", true, 0};
    case 9: return {"EventAnimData", true, 0};
    case 10: return {"EventScriptData", true, 0};
    // Three kinds share one form, so the kind is passed along to tell them apart; kind 12 has a
    // form of its own and passes 0.
    case 11: case 13: case 14: return {"CharPaint", true, kind};
    case 12: return {"MapChipPaint", true, 0};
    case 15: return {"EventParticle", true, 0};
    default: return {};
  }
}

namespace {
// Null means that no view is installed; UpdateEventListLine then uses a default that does nothing.
EventLineView* g_eventLineView = nullptr;
}  // namespace

// Only the pointer is kept, so a view must be taken out with nullptr before it is destroyed.
void SetEventLineView(EventLineView* view) { g_eventLineView = view; }

void UpdateEventListLine(int32_t eventId) {
  // Comes before the notification so that the view draws the finished line. An ID outside the
  // table throws here, before any view is called. The view is told even when the line did not
  // change.
  FillEmptyListComment(eventId);
  static EventLineView noWindows;
  (g_eventLineView ? *g_eventLineView : noWindows).eventLineChanged(eventId);
}

int32_t CountCrLf(std::string_view text) {
  int32_t n = 0;
  // Written as k + 1 < size because size() - 1 would wrap around for an empty text. "a", CR LF,
  // "b" counts 1: a last line without CR LF adds nothing, nor does a lone CR or LF.
  for (size_t k = 0; k + 1 < text.size(); ++k)
    if (text[k] == '\r' && text[k + 1] == '\n') ++n;
  return n;
}

const CharMemRecord* CharOf(const EditorState& s, int32_t id, bool anyCharKind) {
  if (id < 0 || id >= s.EventCount()) return nullptr;
  const int32_t kind = s.gEventKind[size_t(id)];
  if (kind != 1 && !(anyCharKind && kind >= 11 && kind <= 14)) return nullptr;
  const int32_t index = s.gEventIndex[size_t(id)];
  if (index < 0 || size_t(index) >= s.gCharRecords.size()) return nullptr;
  // Points into gCharRecords, so it is valid only until that array grows or is cleared.
  return &s.gCharRecords[size_t(index)];
}

CharMemRecord* CharOf(EditorState& s, int32_t id, bool anyCharKind) {
  // Reuses the checks of the const form; removing const is allowed because `s` itself is not
  // const.
  return const_cast<CharMemRecord*>(CharOf(static_cast<const EditorState&>(s), id, anyCharKind));
}

}  // namespace editor
