#include "editor/shell/map_file_io.h"

#include <algorithm>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_util.h"
#include "formats/map_file.h"
#include "host/core/msgbox.h"

namespace editor {

namespace {

constexpr size_t kMaxMapFileSize = formats::MapHeader::kSize + size_t(formats::kMaxMapCells) + 4 +
                                   formats::kChipHitCount * formats::ChipHit::kSize;

void Warn(const std::string& sjis) { ShowMessage(sjis, host::MB_ICONEXCLAMATION); }

// Header and cells of a map file; the cells are left partly read (as far as
// the file goes) when it is cut short. False when the header is missing or
// the cells do not all come.
bool ReadHeaderAndCells(const std::vector<uint8_t>& bytes, formats::MapHeader& header,
                        std::vector<uint8_t>& cells, bool& headerRead) {
  headerRead = false;
  if (bytes.size() < formats::MapHeader::kSize) return false;
  const auto h = formats::MapHeader::Load(bytes.data());
  // A size that cannot be held is refused before anything is replaced.
  if (h.width < 0 || h.height < 0 || int64_t(h.width) * h.height > formats::kMaxMapCells) return false;
  header = h;
  headerRead = true;
  const size_t n = size_t(h.width) * size_t(h.height);
  cells.assign(n, 0);
  const size_t have = std::min(n, bytes.size() - formats::MapHeader::kSize);
  std::copy_n(bytes.begin() + formats::MapHeader::kSize, have, cells.begin());
  return have == n;
}

}  // namespace

MapWindowHooks& MapHooks() {
  static MapWindowHooks hooks;
  return hooks;
}

bool WriteMapFile(const std::string& path) {
  auto& s = State();
  formats::MapFile map;
  map.header = s.gMapHeader;
  map.cells = s.gMapData;
  map.hasHitTable = true;
  map.hits = s.gChipHits;
  if (!WriteFileAtomic(path, formats::SerializeMapFile(map))) {
    Warn(Sjis("マップファイルの保存に失敗しました。"));
    return false;
  }
  return true;
}

bool ReadMapFile(const std::string& path) {
  auto& s = State();
  auto& hooks = MapHooks();
  std::vector<uint8_t> bytes;
  bool headerRead = false;
  if (!ReadFileBytes(path, bytes, kMaxMapFileSize) ||
      !ReadHeaderAndCells(bytes, s.gMapHeader, s.gMapData, headerRead)) {
    if (headerRead) s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
    Warn(Sjis("マップファイルの読み込みに失敗しました。"));
    return false;
  }
  s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
  size_t pos = formats::MapHeader::kSize + s.gMapData.size();
  if (bytes.size() >= pos + 4 && formats::LoadI32(bytes.data() + pos) == 1) {
    pos += 4;
    // A table cut short replaces the records it holds whole.
    for (int k = 0; k < formats::kChipHitCount; ++k) {
      const size_t at = pos + size_t(k) * formats::ChipHit::kSize;
      if (bytes.size() < at + formats::ChipHit::kSize) break;
      s.gChipHits[size_t(k)] = formats::ChipHit::Load(bytes.data() + at);
    }
  }
  if (hooks.mapEditorLoaded) hooks.mapEditorLoaded();
  const int pictures = hooks.palettePictureCount ? hooks.palettePictureCount() : 0;
  if (s.gMapHeader.pictureId >= 0 && s.gMapHeader.pictureId < pictures) {
    if (hooks.selectPalettePicture) hooks.selectPalettePicture(s.gMapHeader.pictureId);
  } else {
    Warn(Sjis("このマップで使用するビットマップファイルが、シーンに定義されていません。") + "\r" +
         Sjis("シーン定義を確認してください。"));
  }
  return true;
}

bool ReadReferenceMapFile(const std::string& path) {
  auto& s = State();
  auto& hooks = MapHooks();
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxMapFileSize) || bytes.size() < formats::MapHeader::kSize) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  const auto header = formats::MapHeader::Load(bytes.data());
  const int pictures = hooks.palettePictureCount ? hooks.palettePictureCount() : 0;
  if (header.pictureId >= pictures || header.pictureId < 0) {
    Warn(Sjis("参照用マップで使用しているビットマップがこのシーンに読み込まれていません。") + "\r" +
         Sjis("ビットマップID(") + std::to_string(header.pictureId) +
         Sjis(")に、該当するビットマップが読み込まれるようにシーンを設定してください｡ "));
    return false;
  }
  bool headerRead = false;
  if (!ReadHeaderAndCells(bytes, s.gBackMapHeader, s.gBackMapData, headerRead)) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  if (hooks.loadBackMapSheet) hooks.loadBackMapSheet(header.pictureId);
  s.gbBackMapLoaded = true;
  if (hooks.refreshAllMap) hooks.refreshAllMap();
  return true;
}

bool ReadBackgroundMapFile(const std::string& path) {
  auto& s = State();
  auto& hooks = MapHooks();
  std::vector<uint8_t> bytes;
  bool headerRead = false;
  if (!ReadFileBytes(path, bytes, kMaxMapFileSize) ||
      !ReadHeaderAndCells(bytes, s.gPutMapHeader, s.gPutMapData, headerRead)) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  if (hooks.placementMapLoaded) hooks.placementMapLoaded(s.gNowScene, s.gPutMapHeader.pictureId);
  return true;
}

}  // namespace editor
