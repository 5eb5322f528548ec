/*
 * Writes one event of the editor's shared state to a file of its own and reads such a file back
 * into an event slot. Exports gather the event's status, block and kind into one fixed-size
 * record; imports check size and kind before parsing that record into the state. The per-kind
 * functions handle only this record, while ExportEvent and ImportEvent deal with the list-entry
 * file first and go on only if that worked.
 */
#include "editor/shell/single_event.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/file_util.h"
#include "host/core/msgbox.h"

namespace editor {

namespace {

void Warn(const char* utf8) { ShowMessage(Sjis(utf8), host::MB_ICONEXCLAMATION); }

// Kinds other than 10 and 15 select the path blocks; the callers below pass only 10, 15 or 3. The
// result refers to the state's own vector, not a copy.
const std::vector<EventDataBlock>& ArrayOf(int32_t kind) {
  auto& s = State();
  return kind == 10 ? s.gScriptBlocks : kind == 15 ? s.gParticleBlocks : s.gPathBlocks;
}

bool Export(const std::string& path, int32_t eventId, int32_t kind, const char* failUtf8) {
  auto& s = State();
  s.CheckEvent(eventId);
  // The block at the event's index in the array of the file's kind.
  const auto& blocks = ArrayOf(kind);
  const int32_t index = s.gEventIndex[size_t(eventId)];
  formats::EventRecord r;
  r.setStatus(s.gEventStatus[size_t(eventId)]);
  // An event with no block in this array is refused before the file is written: with 4 blocks,
  // indexes 0 to 3 pass, while -1 and 4 end in the message.
  if (index < 0 || size_t(index) >= blocks.size()) {
    Warn(failUtf8);
    return false;
  }
  r.block = blocks[size_t(index)];
  r.setKind(kind);
  std::string error;
  if (!WriteFileAtomic(path, std::span<const uint8_t>(r.data(), formats::EventRecord::kSize), &error)) {
    ShowMessage(FileFailureText(failUtf8, error, path), host::MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

bool Import(const std::string& path, int32_t eventId, int32_t kind) {
  auto& s = State();
  s.CheckEvent(eventId);
  std::vector<uint8_t> bytes;
  // The memcpy below takes kSize bytes, so a shorter file has to stop here.
  if (!ReadFileBytes(path, bytes, formats::EventRecord::kSize) ||
      bytes.size() < formats::EventRecord::kSize) {
    Warn("インポート中にエラーが発生しました。");
    return false;
  }
  formats::EventRecord r;
  std::memcpy(r.data(), bytes.data(), formats::EventRecord::kSize);
  // The stored kind must match the importer's, so a script file renamed to .pre is refused (10
  // against 15). This function changes the event's state only after this test.
  if (r.kind() != kind) {
    Warn("ファイルの拡張子と内容が一致しないため、インポートできません。");
    return false;
  }
  s.gEventKind[size_t(eventId)] = kind;
  s.gEventInclude[size_t(eventId)] = -1;
  ParseEventRecord(eventId, kind, r);
  return true;
}

// Each kind's message when its export cannot be written.
const char* ExportFailure(int32_t kind) {
  return kind == 10   ? "スクリプトイベントのエクスポートに失敗しました。"
         : kind == 15 ? "パーティクルイベントのエクスポートに失敗しました。"
                      : "パスデータのエクスポートに失敗しました。";
}

}  // namespace

bool ExportScriptEvent(const std::string& p, int32_t id) { return Export(p, id, 10, ExportFailure(10)); }
bool ExportParticleEvent(const std::string& p, int32_t id) { return Export(p, id, 15, ExportFailure(15)); }
bool ExportPathEvent(const std::string& p, int32_t id) { return Export(p, id, 3, ExportFailure(3)); }
bool ImportScriptEvent(const std::string& p, int32_t id) { return Import(p, id, 10); }
bool ImportParticleEvent(const std::string& p, int32_t id) { return Import(p, id, 15); }
bool ImportPathEvent(const std::string& p, int32_t id) { return Import(p, id, 3); }

bool ExportEvent(const std::string& path, int32_t eventId, int32_t kind) {
  // Other kinds return false with no message box, before the companion is written.
  if (kind != 10 && kind != 15 && kind != 3) return false;
  std::string error;
  if (!ExportEventListEntry(path, eventId, &error)) {
    // The list line and memo go first, to the export's "$_" file: its
    // failure is told too, naming that file, and nothing more is written.
    ShowMessage(FileFailureText(ExportFailure(kind), error, path + "$_"), host::MB_ICONEXCLAMATION);
    return false;
  }
  if (kind == 10) return ExportScriptEvent(path, eventId);
  if (kind == 15) return ExportParticleEvent(path, eventId);
  return ExportPathEvent(path, eventId);
}

bool ImportEvent(const std::string& path, int32_t eventId) {
  auto& s = State();
  s.CheckEvent(eventId);
  s.gListLines[size_t(eventId)] = Sjis("■") + std::to_string(eventId) + ")";
  // Case is ignored: "HERO.SRE" gives "sre" and so kind 10. A name under three characters is
  // compared whole and matches nothing, leaving kind 0.
  std::string ending = path.size() >= 3 ? path.substr(path.size() - 3) : path;
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  int32_t kind = ending == "sre" ? 10 : ending == "pre" ? 15 : ending == "tre" ? 3 : 0;
  if (kind == 0) return false;
  if (!ImportEventListEntry(path, eventId)) return false;
  return Import(path, eventId, kind);
}

}  // namespace editor
