/*
 * Turns the bytes of scene files into the tables a running scene uses: scene rows, the event array
 * with its header and viewport, map records and messages. A loader reads its file under a size
 * cap, lets the formats parsers check it, then copies the result into globals or a caller's
 * struct. The functions that take bytes show no box; ReadSceneList, LoadPackedEventFile,
 * ResolveIncludeEvents, LoadMapRecord and ReadTextFile report through Fail. The event file has to
 * be loaded before ResolveIncludeEvents runs, because that overwrites records in the array already
 * in place.
 */
#include "runtime/core/scene_readers.h"

#include <algorithm>
#include <cstring>

#include "formats/blocks.h"
#include "formats/map_file.h"
#include "formats/packed_event.h"
#include "formats/release_copy.h"
#include "formats/stage_info.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "runtime/core/warning_box.h"
#include "runtime/state/runtime_globals.h"

namespace {

constexpr const char* kMsgSceneFile = "シーンファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgEventFile = "イベントデータファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgIncludeFile =
    "イベントデータファイルが開けませんでした。(インクルードイベント)\nアプリケーションを終了します。";
constexpr const char* kMsgMapFile = "マップファイルが開けませんでした。\nアプリケーションを終了します。";
constexpr const char* kMsgTextFile = "テキストファイルが開けませんでした。\nアプリケーションを終了します。";

constexpr size_t kMaxTextFileSize = size_t{64} << 20;

// Raising QuitFlag does not stop the caller, so each one still has to return or leave its output
// in a usable state afterwards.
void Fail(const char* msgUtf8) {
  WarnBox(msgUtf8);
  QuitFlag = 1;
}

}  // namespace

SceneHeader ToSceneHeader(const formats::EventFileHeader& h) {
  return SceneHeader{h.total, h.drawAreaSize, h.dataAreaSize, h.charAreaSize, h.firstCharId, h.charCount};
}

SceneRect ToSceneRect(const formats::EventFileTrailer& t) {
  return SceneRect{t.left, t.top, t.right, t.bottom, t.colorKeyMode, t.r, t.g, t.b};
}

PackedResult DecodePackedEventFile(std::span<const uint8_t> file, DecodedEventFile& out) {
  formats::EventFile f;
  if (formats::ParsePackedEventFile(file, f) != formats::EventFileError::kNone) return PackedResult::kBad;
  out.header = ToSceneHeader(f.header);
  // front() must not be called on an empty list; null plus zero then gives an empty range.
  // Otherwise the records are copied as one block, which relies on them lying back to back at
  // kSize bytes each.
  const uint8_t* records = f.records.empty() ? nullptr : f.records.front().data();
  out.records.assign(records, records + f.records.size() * formats::EventRecord::kSize);
  out.trailer = ToSceneRect(f.trailer);
  return PackedResult::kOk;
}

namespace {

// The whole packed file at a stored path, read in one go.
PackedResult ReadPackedFile(const std::string& storedPath, std::vector<uint8_t>& file) {
  const std::string path = host::ResolvePath("", storedPath);
  // Testing the open first keeps a file that cannot be opened (kCannotOpen) apart from one that
  // opens but cannot be read within the cap (kBad).
  if (!host::CanOpenForReading(path)) return PackedResult::kCannotOpen;
  if (!host::ReadFileCapped(path, file, formats::kMaxPackedFileSize)) return PackedResult::kBad;
  return PackedResult::kOk;
}

}  // namespace

PackedResult ReadPackedEventFile(const std::string& storedPath, DecodedEventFile& out) {
  std::vector<uint8_t> file;
  if (PackedResult r = ReadPackedFile(storedPath, file); r != PackedResult::kOk) return r;
  return DecodePackedEventFile(file, out);
}

void ParseSceneList(std::span<const uint8_t> file) {
  SceneRows.clear();
  sceneRowsLast = -1;
  // Only rows the file really holds are kept; a file shorter than its last
  // index promises keeps its complete rows.
  std::vector<formats::StageInfo> rows;
  // Only kBadCount leaves the list empty. After any other result the rows parsed so far are used,
  // so 3 rows give sceneRowsLast 2 and no rows give -1.
  if (formats::ParseSceneFile(file, rows) == formats::SceneFileError::kBadCount) return;
  SceneRows.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SceneRows[i].scene = rows[i].scene;
    SceneRows[i].code = rows[i].code;
    std::memcpy(SceneRows[i].text.data(), rows[i].value, formats::StageInfo::kValueSize);
  }
  sceneRowsLast = static_cast<int32_t>(rows.size()) - 1;
}

void ReadSceneList(const std::string& hostPath) {
  std::vector<uint8_t> file;
  if (!host::ReadFileCapped(hostPath, file, formats::kMaxSceneFileSize)) {
    SceneRows.clear();
    sceneRowsLast = -1;
    Fail(kMsgSceneFile);
    return;
  }
  ParseSceneList(file);
}

bool LoadPackedEventBytes(std::span<const uint8_t> file) {
  // The records are decoded straight into the event array, so that the file
  // and the array are the only copies alive.
  formats::PackedEventFileReader reader(file);
  formats::EventFileHeader header;
  if (reader.ReadHeader(header) != formats::EventFileError::kNone) return false;
  // ReadBody writes straight into this allocation, so the header must be accepted first: total
  // sets the size of both the array and the span. If the body is refused the array is freed again,
  // and SceneEventHeader and SceneViewport keep their earlier values.
  ev::Allocate(header.total);
  const std::span<uint8_t> records(EventArray, static_cast<size_t>(header.total) * formats::EventRecord::kSize);
  formats::EventFileTrailer trailer;
  if (reader.ReadBody(records, trailer) != formats::EventFileError::kNone) {
    ev::Free();
    return false;
  }
  SceneEventHeader = ToSceneHeader(header);
  SceneViewport = ToSceneRect(trailer);
  return true;
}

bool LoadPackedEventFile(const std::string& storedPath) {
  std::vector<uint8_t> file;
  if (ReadPackedFile(storedPath, file) != PackedResult::kOk || !LoadPackedEventBytes(file)) {
    Fail(kMsgEventFile);
    return false;
  }
  return true;
}

void ResolveIncludeEvents() {
  namespace Inc = formats::IncludeRecord;
  // The count can be read once because the array never grows here: the included records overwrite
  // the include event itself and the records after it, so the scene must already hold enough slots
  // for them.
  const int32_t n = EventCount;
  for (int32_t i = 0; i < n; ++i) {
    if (ev::Kind(i) != ev::kInclude) continue;
    const int32_t first = ev::I32(i, Inc::FirstSourceId.offset);
    const int32_t count = ev::I32(i, Inc::Count.offset);
    formats::EventDataBlock block;
    std::memcpy(block.bytes, ev::Block(i), sizeof block.bytes);
    const std::string path = Inc::Path(block);
    DecodedEventFile src;
    if (ReadPackedEventFile(path, src) != PackedResult::kOk) {
      Fail(kMsgIncludeFile);
      return;
    }
    if (count < 1) continue;
    const int64_t s = src.header.count;
    // Both ranges are compared in 64 bits, so the sums cannot wrap. With first 2 and count 3 the
    // source needs at least 5 records, and at i = 10 the array needs at least 13.
    if (first < 0 || int64_t{first} + count > s || int64_t{i} + count > n) {
      WarnBoxSjis(path);
      Fail(kMsgIncludeFile);
      return;
    }
    std::memcpy(ev::Record(i), src.records.data() + static_cast<size_t>(first) * kEventRecordSize,
                static_cast<size_t>(count) * kEventRecordSize);
  }
}

bool ParseMapRecord(std::span<const uint8_t> file, MapRecord& out) {
  out = MapRecord{};
  formats::MapFile map;
  if (formats::ParseMapFile(file, map, formats::MapReadMode::kGame) != formats::MapFileError::kNone) return false;
  const formats::MapHeader& h = map.header;
  out.width = h.width;
  out.height = h.height;
  out.chipSize = h.chipSize;
  out.pictureId = h.pictureId;
  out.chipsPerRow = h.chipsPerRow;
  out.outsideChip = h.outsideChip;
  out.displayAcross = h.displayAcross;
  out.displayDown = h.displayDown;
  out.cells = std::move(map.cells);
  out.hitFlag = map.hitFlag;
  out.hits = map.hits;
  return true;
}

std::unique_ptr<MapRecord> LoadMapRecord(const std::string& storedPath) {
  auto rec = std::make_unique<MapRecord>();
  std::vector<uint8_t> file;
  if (!host::ReadFileCapped(host::ResolvePath("", storedPath), file, formats::kMaxMapFileSize) ||
      !ParseMapRecord(file, *rec)) {
    // The caller still gets a record to work with: defaults plus a single cell of 0, so the cell
    // list is not empty even though QuitFlag is now set.
    Fail(kMsgMapFile);
    *rec = MapRecord{};
    rec->cells.assign(1, 0);
  }
  return rec;
}

std::vector<std::string> SplitMessageText(std::span<const uint8_t> file) {
  std::string text = formats::ReadMessageTextBytes(file);
  // The text ends at its first zero byte, as a C string would.
  if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
  return formats::SplitMessages(text);
}

void ReadTextFile(const std::string& storedPath) {
  FreeTextTable();
  std::vector<uint8_t> file;
  if (!host::ReadFileCapped(host::ResolvePath("", storedPath), file, kMaxTextFileSize)) {
    Fail(kMsgTextFile);
    return;
  }
  MessageTable = SplitMessageText(file);
}

// Swapping with an empty temporary also gives the memory back; clear() would keep the capacity.
void FreeTextTable() { std::vector<std::string>().swap(MessageTable); }
