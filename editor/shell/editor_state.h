// The editor's one shared project state: work and editor folders, game
// settings, scene rows, the open event file as per-row tables plus one block
// array per kind, memos and the maps in use. Every window reads and writes it
// directly; stored text stays Shift-JIS bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/blocks.h"
#include "formats/event_record.h"
#include "formats/le.h"
#include "formats/map_file.h"

namespace editor {

using formats::EventDataBlock;

// ---- memory forms of the blocks that hold text

// CharRecord in memory: the 12-byte display text (file +972) held as 12
// 16-bit characters, so every field after it sits 12 bytes later.
struct CharMemRecord : formats::ByteBlock<1036> {
  static constexpr uint32_t kTextOffset = 972;
  static constexpr int kTextChars = 12;
  // Memory offset of a file offset.
  static constexpr uint32_t MemOffset(uint32_t fileOffset) {
    return fileOffset < kTextOffset ? fileOffset
           : fileOffset < kTextOffset + 12 ? kTextOffset + 2 * (fileOffset - kTextOffset)
                                          : fileOffset + 12;
  }
  // Typed access by the field's file offset (formats::CharRecord names).
  template <formats::LeScalar T>
  T Field(formats::Field<T> f) const { return Get(formats::Field<T>{MemOffset(f.offset)}); }
  template <formats::LeScalar T>
  void SetField(formats::Field<T> f, T v) { Set(formats::Field<T>{MemOffset(f.offset)}, v); }

  // The display text as Shift-JIS, up to its first NUL.
  std::string Text() const;
  // Stores the text; what does not fit in 12 characters is cut.
  void SetText(std::string_view sjis);
};
static_assert(sizeof(CharMemRecord) == 1036);

// IncludeRecord in memory: the 128-byte path (file +896) as 128 characters.
struct IncludeMemRecord : formats::ByteBlock<1152> {
  static constexpr uint32_t kPathOffset = 896;
  static constexpr int kPathChars = 128;
  // The words before the path sit where they do in the file.
  int32_t FirstSourceId() const { return Get(formats::IncludeRecord::FirstSourceId); }
  int32_t Count() const { return Get(formats::IncludeRecord::Count); }
  std::string Path() const;  // Shift-JIS, up to the first NUL
  void SetPath(std::string_view sjis);
};
static_assert(sizeof(IncludeMemRecord) == 1152);

// Conversions between the file and memory forms; only the texts change.
CharMemRecord CharToMemory(const EventDataBlock& file);
EventDataBlock CharToFile(const CharMemRecord& mem);
IncludeMemRecord IncludeToMemory(const EventDataBlock& file);
EventDataBlock IncludeToFile(const IncludeMemRecord& mem);

// ---- script tables, memos, scene rows

struct ScriptFunctionDef {
  std::string name, title;
  std::array<std::string, 4> argType;  // "i", "f", "s", "e", "v", "n"
  std::array<std::string, 4> argText;
  std::string category1, category2;
};

struct ScriptVariableDef {
  std::string name, second, type, description;
};

struct ScriptMemo {
  int32_t eventId = 0;  // -1: deleted
  int32_t lineCount = 0;  // not maintained; writers count CR LF pairs
  std::string text;     // lines separated by CR LF
};

struct SceneRow {
  int32_t scene = 0;
  int32_t code = 0;  // StageInfoCode; 0 = free row
  std::string value;  // Shift-JIS
  int32_t listPosition = 0;
};

// Slots of KindLastIndex.
enum KindSlot : int {
  kSlotChar = 0,
  kSlotPath = 1,
  kSlotArray = 2,
  kSlotInclude = 3,
  kSlotAnim = 4,
  kSlotScript = 5,
  kSlotParticle = 6,
};
// Slot of a kind's block array; -1 for kinds without one.
int KindSlotOf(int32_t kind);

constexpr int kUndoSnapshots = 11;

struct EditorState {
  int32_t gDesktopWidth = 0, gDesktopHeight = 0;  // twips
  bool gbEventEditOpen = false, gbEventPutOpen = false, gbMapEditOpen = false;
  bool gbCharEditOpen = false;
  bool gbRunStarted = false;
  int32_t gScreenWidth = 0, gScreenHeight = 0;
  int16_t gAngleRes = 0;
  std::vector<std::string> gMessageTexts{std::string()};
  bool gbListRedraw = false;

  formats::MapHeader gMapHeader;
  std::vector<uint8_t> gMapData = std::vector<uint8_t>(1, 0);  // x fastest
  std::vector<uint8_t> MapUndoRing;                             // 11 snapshots of gMapData
  std::array<formats::ChipHit, formats::kChipHitCount> gChipHits{};
  formats::MapHeader gBackMapHeader;
  std::vector<uint8_t> gBackMapData = std::vector<uint8_t>(1, 0);
  bool gbBackMapLoaded = false;
  formats::MapHeader gPutMapHeader;
  std::vector<uint8_t> gPutMapData = std::vector<uint8_t>(1, 0);

  std::vector<SceneRow> gSceneRows{SceneRow{}};
  int32_t gNowScene = 0;
  int32_t gNowEventID = 0;
  std::vector<int32_t> gClipEventIDs{0};
  std::string gWorkFolder;  // host path of the game
  std::string gAppFolder;   // host path of the editor's folder

  formats::EventFileHeader gEventHeader;
  formats::EventFileTrailer gEventTrailer;
  std::vector<ScriptMemo> gMemos{ScriptMemo{}};
  int32_t gMemoLast = 0;

  // The per-event table, one entry per event ID.
  std::vector<int32_t> gEventKind{0}, gEventIndex{0}, gEventStatus{0}, gEventInclude{0};
  // The event list window's line per event: mark, ID, ")" and comment.
  std::vector<std::string> gListLines{std::string()};

  std::vector<CharMemRecord> gCharRecords;
  std::vector<EventDataBlock> gPathBlocks, gArrayBlocks, gAnimBlocks, gScriptBlocks,
      gParticleBlocks;
  std::vector<IncludeMemRecord> gIncludeRecords;
  std::array<int32_t, 7> KindLastIndex{};

  std::vector<ScriptFunctionDef> gFuncTable{ScriptFunctionDef{}};
  std::vector<ScriptVariableDef> gValTable{ScriptVariableDef{}};
  std::array<std::string, 7> gLastAddFolders;
  int16_t gEventListHeight = 0;
  std::string gPreviewSceneText = "1";
  std::string gGameTitle = "Velk-Engine";

  // ---- the per-event table

  int32_t EventCount() const { return int32_t(gEventKind.size()); }
  // Sizes the four per-event arrays and the list lines to n rows; new rows
  // are own empty events.
  void ResizeEvents(int32_t n);
  // Throws std::out_of_range for an ID outside 0..N-1.
  void CheckEvent(int32_t id) const;
  // Empties a row: kind 0, block index 0, status 0, own event, empty line.
  void ClearRow(int32_t id);

  // Appends a new element to the kind's block array (KindLastIndex += 1) and
  // returns its index; -1 for a kind without one.
  int32_t AppendBlock(int32_t kind);
  // The block of an event in the file form (a CharRecord converted, an
  // include in its file form); zeros for kinds without a block. Throws
  // std::out_of_range for a block index outside its array.
  EventDataBlock FileBlockOf(int32_t id) const;

  // Commit protocol of the kind editors: the event gets kind K, status S and
  // a new block holding `block` (file form). Returns the new block index.
  // Kind 5 also makes the row an include event of the new record. A path
  // event committed as a path again is rewritten in place (status kept).
  int32_t CommitEvent(int32_t id, int32_t kind, int32_t status, const EventDataBlock& block);

  // ---- memos

  // Index of the event's memo (the last entry with its ID), -1 when none.
  int32_t FindMemo(int32_t eventId) const;
  // Appends an entry and returns its index.
  int32_t AppendMemo(int32_t eventId, std::string text);
};

// The one project state of the editor process.
EditorState& State();

// The character record of an own or included event of kind 1 (or of any kind
// that holds a CharRecord, 1 and 11 to 14, when `anyCharKind`); nullptr for
// other kinds, IDs outside the table and block indices outside the array.
CharMemRecord* CharOf(EditorState& s, int32_t id, bool anyCharKind = false);
const CharMemRecord* CharOf(const EditorState& s, int32_t id, bool anyCharKind = false);

// Sets every variable to its reset value; the desktop size (twips) comes
// from the window system, which the caller asks.
void InitModuleGlobals(int32_t desktopWidthTwips = 0, int32_t desktopHeightTwips = 0);
// The start-up defaults set right after the reset (an empty project).
void SetProjectDefaults();
// All seven KindLastIndex values and gMemoLast to -1.
void ResetKindCounters();
// An empty event table of n own empty rows: every block array emptied and the
// kind counters reset; with `dropMemos` the memo list starts again too.
void ResetEventTables(int32_t n, bool dropMemos);

// ---- the event file window's kind menu

// The twelve entries, index 0 empty (Shift-JIS).
const std::vector<std::string>& EventKindMenuNames();
// Menu index to kind (getRealEventFuncID) and kind to menu index
// (getMenuEventFuncID).
int32_t getRealEventFuncID(int32_t menuIndex);
int32_t getMenuEventFuncID(int32_t kind);

// UpdateEventListLine's first step: a line of an event in use that has no
// comment after its first ")" becomes the kind's menu name. Returns true
// when the line changed. (The windows then redraw.)
bool FillEmptyListComment(int32_t eventId);

// The editor OpenEventEditor shows for a kind (form nullptr: none); the
// character drawing editor is told the kind it edits.
struct EventEditorChoice {
  const char* form = nullptr;
  bool modal = true;
  int32_t charPaintFuncId = 0;
};
EventEditorChoice EventEditorFor(int32_t kind);

// The event windows as the event tables see them: told when an event's line
// changed. The event windows install theirs; this default has no window and
// shows nothing.
class EventLineView {
 public:
  virtual ~EventLineView() = default;
  // Redraws the event's line in the list, refreshes the event file window,
  // then the list's selection.
  virtual void eventLineChanged(int32_t eventId) {}
};
// Installs `view` (not owned; nullptr puts the default back).
void SetEventLineView(EventLineView* view);
// Gives an unnamed line its kind's name, then tells the event windows.
void UpdateEventListLine(int32_t eventId);

// CR LF pairs in a memo text.
int32_t CountCrLf(std::string_view text);

}  // namespace editor
