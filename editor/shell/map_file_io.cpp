/*
 * Moves map files between disk and the maps held in State(). The three readers parse into a local
 * MapFile through ReadMap and store the header and cells only once the header was accepted, so a
 * truncated file can replace the stored map although the reader returns false. The edited and
 * reference readers also check the picture id against the view's palette and then update the view.
 * The writer gathers the edited map from State() and saves it atomically.
 */
#include "editor/shell/map_file_io.h"

#include <algorithm>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_util.h"
#include "editor/shell/work_folder_writes.h"
#include "formats/map_file.h"
#include "host/core/msgbox.h"

namespace editor {

namespace {

void Warn(const std::string& sjis) { ShowMessage(sjis, host::MB_ICONEXCLAMATION); }

// Reads and parses a map file as the editor does. `headerTaken` is set when
// the header's size was accepted: the header and cells (those cut short as
// 0) are then worth keeping even when the result is kTruncated.
formats::MapFileError ReadMap(const std::string& path, formats::MapFile& map, bool& headerTaken) {
  headerTaken = false;
  std::vector<uint8_t> bytes;
  // An unreadable file is reported as kTooShort with headerTaken still false, so callers need no
  // separate case for it.
  if (!ReadFileBytes(path, bytes, formats::kMaxMapFileSize)) return formats::MapFileError::kTooShort;
  const auto e = formats::ParseMapFile(bytes, map, formats::MapReadMode::kEditor);
  headerTaken = e == formats::MapFileError::kNone || e == formats::MapFileError::kTruncated;
  return e;
}

}  // namespace

bool WriteMapFile(const std::string& path, std::string_view namedBy, std::string_view row) {
  // A map the scene names goes into its folder reached beneath the work
  // folder held open, whatever the names on the way become meanwhile.
  host::HeldPlace place;
  std::string error;
  // Two outcomes stop the save: a filled why is a refusal, reported here, while a filled error is
  // left for the failure message below.
  if (!namedBy.empty()) {
    std::string why;
    place = WorkFolderPlace(State().gWorkFolder, namedBy, path, &why, &error);
    if (!why.empty()) {
      Warn(WorkFolderRefusalText("マップファイルを保存しませんでした。", why, row.empty() ? namedBy : row, path) + "\r\n" +
           Sjis("ほかの場所へは「保存」ボタンで保存先を選んで保存できます。"));
      return false;
    }
  }
  auto& s = State();
  formats::MapFile map;
  map.header = s.gMapHeader;
  map.cells = s.gMapData;
  map.hasHitTable = true;
  map.hits = s.gChipHits;
  // An error from WorkFolderPlace skips the write by short circuit. place is declared outside the
  // block above so that it is still held while its path is written.
  if (!error.empty() ||
      !WriteFileAtomic(namedBy.empty() ? path : place.Path(), formats::SerializeMapFile(map), &error)) {
    Warn(FileFailureText("マップファイルの保存に失敗しました。", error, path));
    return false;
  }
  return true;
}

bool ReadMapFile(const std::string& path, MapFileView& view) {
  auto& s = State();
  formats::MapFile map;
  bool headerTaken = false;
  const auto e = ReadMap(path, map, headerTaken);
  if (headerTaken) {
    s.gMapHeader = map.header;
    s.gMapData = std::move(map.cells);
    // One flat buffer for kUndoSnapshots whole maps, zeroed so no undo data of the previous map
    // remains. The size comes from gMapData because map.cells has just been moved from.
    s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
  }
  if (e != formats::MapFileError::kNone) {
    Warn(Sjis("マップファイルの読み込みに失敗しました。"));
    return false;
  }
  // A table cut short replaces the records it holds whole.
  if (map.hitFlag == 1)
    std::copy_n(map.hits.begin(), map.hitRecords, s.gChipHits.begin());
  view.mapEditorLoaded();
  const int pictures = view.palettePictureCount();
  // Valid ids run from 0 to pictures - 1. Any other id only warns: the map stays loaded and the
  // result is still true.
  if (s.gMapHeader.pictureId >= 0 && s.gMapHeader.pictureId < pictures) {
    view.selectPalettePicture(s.gMapHeader.pictureId);
  } else {
    Warn(Sjis("このマップで使用するビットマップファイルが、シーンに定義されていません。") + "\r" +
         Sjis("シーン定義を確認してください。"));
  }
  return true;
}

bool ReadReferenceMapFile(const std::string& path, MapFileView& view) {
  auto& s = State();
  formats::MapFile map;
  bool headerTaken = false;
  const auto e = ReadMap(path, map, headerTaken);
  if (e == formats::MapFileError::kTooShort) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  const formats::MapHeader header = map.header;
  const int pictures = view.palettePictureCount();
  // Checked before anything is stored, so a map whose picture is not in the palette leaves the
  // previous reference map in place. With 3 pictures, ids 0 to 2 pass.
  if (header.pictureId >= pictures || header.pictureId < 0) {
    Warn(Sjis("参照用マップで使用しているビットマップがこのシーンに読み込まれていません。") + "\r" +
         Sjis("ビットマップID(") + std::to_string(header.pictureId) +
         Sjis(")に、該当するビットマップが読み込まれるようにシーンを設定してください｡ "));
    return false;
  }
  if (headerTaken) {
    s.gBackMapHeader = header;
    s.gBackMapData = std::move(map.cells);
  }
  if (e != formats::MapFileError::kNone) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  // Reached only by a map read whole; the sheet and the flag are set before the refresh, so the
  // redraw comes last.
  view.loadBackMapSheet(header.pictureId);
  s.gbBackMapLoaded = true;
  view.refreshAllMap();
  return true;
}

bool ReadBackgroundMapFile(const std::string& path) {
  auto& s = State();
  formats::MapFile map;
  bool headerTaken = false;
  const auto e = ReadMap(path, map, headerTaken);
  if (headerTaken) {
    s.gPutMapHeader = map.header;
    s.gPutMapData = std::move(map.cells);
  }
  if (e != formats::MapFileError::kNone) {
    Warn(Sjis("背景マップの読み込みに失敗しました。"));
    return false;
  }
  return true;
}

}  // namespace editor
