#include "editor/shell/event_file_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "editor/shell/data_files.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/event_list_file.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "editor/shell/work_folder_writes.h"
#include "formats/char_record.h"
#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

using formats::EventRecord;

void Warn(const char* utf8) { ShowMessage(Sjis(utf8), host::MB_ICONEXCLAMATION); }

// The save's one box: what failed, the file and the system's reason.
void WarnSave(const char* whatUtf8, const std::string& file, const std::string& error) {
  ShowMessage(Sjis("イベントファイルの保存に失敗しました。") + "\r\n" + FileFailureText(whatUtf8, error, file),
              host::MB_ICONEXCLAMATION);
}

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

void ParseEventRecord(int32_t i, int32_t kind, const EventRecord& record) {
  auto& s = State();
  s.CheckEvent(i);
  switch (kind) {
    case 1: case 11: case 12: case 13: case 14: case 3: case 4: case 9: case 10: case 15: case 5: {
      const int32_t index = s.AppendBlock(kind);
      s.gEventIndex[size_t(i)] = index;
      s.gEventStatus[size_t(i)] = record.status();
      switch (KindSlotOf(kind)) {
        case kSlotChar: s.gCharRecords[size_t(index)] = CharToMemory(record.block); break;
        case kSlotPath: s.gPathBlocks[size_t(index)] = record.block; break;
        case kSlotArray: s.gArrayBlocks[size_t(index)] = record.block; break;
        case kSlotInclude:
          s.gIncludeRecords[size_t(index)] = IncludeToMemory(record.block);
          s.gEventInclude[size_t(i)] = index;
          break;
        case kSlotAnim: s.gAnimBlocks[size_t(index)] = record.block; break;
        case kSlotScript: s.gScriptBlocks[size_t(index)] = record.block; break;
        case kSlotParticle: s.gParticleBlocks[size_t(index)] = record.block; break;
      }
      break;
    }
    case 0: case 2: case 6: case 7: case 8:
      s.gEventStatus[size_t(i)] = formats::velkIS_DEAD;
      break;
    default:
      break;  // unknown kinds keep only their kind
  }
}

bool LoadEventFile(const std::string& path) {
  auto& s = State();
  SetCaption(Sjis("イベントファイルをロード中(0%)"));
  const auto fail = [] {
    Warn("イベントファイルの読み込みに失敗しました。");
    return false;
  };
  formats::EventFile file;
  formats::EventFileError error;
  {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, formats::kMaxEventFileSize)) return fail();
    error = formats::ParseEventFile(bytes, file, formats::EventFileRules::Editor());
  }
  // A file that cannot be opened or whose count cannot size the tables
  // leaves the open file as it was; one whose records are cut short brings
  // the header and the records read so far.
  if (error != formats::EventFileError::kNone && error != formats::EventFileError::kSizeMismatch)
    return fail();
  s.gEventHeader = file.header;
  const int32_t n = file.header.total;
  ResetEventTables(n, false);

  int lastShown = 0;
  for (int32_t i = 0; i < int32_t(file.records.size()); ++i) {
    const EventRecord& record = file.records[size_t(i)];
    s.gEventKind[size_t(i)] = record.kind();
    s.gEventInclude[size_t(i)] = -1;
    ParseEventRecord(i, record.kind(), record);
    const int p = int(int64_t(i) * 100 / n);
    if (p > lastShown) {
      lastShown = p;
      SetCaption(Sjis("イベントファイルをロード中(") + std::to_string(p) + "%)");
      PumpMessages();
    }
  }
  if (error != formats::EventFileError::kNone) return fail();

  s.gEventTrailer = file.hasTrailer ? file.trailer
                                    : formats::EventFileTrailer{0, 0, s.gScreenWidth, s.gScreenHeight, 0, 0, 0, 0};
  // The template always takes the game's screen; its colour key stays.
  if (path.size() >= 12 && path.compare(path.size() - 12, 12, "template.evt") == 0) {
    s.gEventTrailer.left = 0;
    s.gEventTrailer.top = 0;
    s.gEventTrailer.right = s.gScreenWidth;
    s.gEventTrailer.bottom = s.gScreenHeight;
  }
  return true;
}

std::string IncludeSourcePath(const std::string& storedPath) {
  std::string rest = Trim(storedPath);
  if (rest.empty()) return std::string();
  rest.erase(0, 1);
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos) return std::string();
  rest = Trim(rest.substr(0, dot + 1) + "evt");
  return host::ResolvePath(State().gWorkFolder, "." + rest);
}

bool LoadIncludeFile(const std::string& storedPath, int32_t startId, int32_t firstId, int32_t count,
                     bool copyIn) {
  auto& s = State();
  const auto fail = [] {
    Warn("インクルードファイルの読み込みに失敗しました。");
    return false;
  };
  const std::string source = IncludeSourcePath(storedPath);
  std::vector<uint8_t> bytes;
  formats::EventFile file;
  if (source.empty() || !ReadFileBytes(source, bytes, formats::kMaxEventFileSize) || startId < 0)
    return fail();
  const auto error = formats::ParseEventFile(bytes, file, formats::EventFileRules::IncludeSource());
  if (error != formats::EventFileError::kNone && error != formats::EventFileError::kSizeMismatch) return fail();
  const int32_t m = file.header.total;
  int32_t row = startId;
  for (int32_t j = 0; j < m; ++j) {
    if (j < firstId || int64_t(j) >= int64_t(firstId) + count) continue;
    if (size_t(j) >= file.records.size() || row >= s.EventCount()) return fail();
    const EventRecord& record = file.records[size_t(j)];
    s.gEventKind[size_t(row)] = record.kind();
    if (row > startId && !copyIn) s.gEventInclude[size_t(row)] = -2;
    ParseEventRecord(row, record.kind(), record);
    ++row;
  }
  LoadEventListRange(source, startId, firstId, count, m);
  return true;
}

bool LoadIncludeEvents() {
  auto& s = State();
  SetCaption(Sjis("インクルードイベントをロード中..."));
  for (int32_t i = 0; i < s.EventCount(); ++i) {
    const int32_t n = s.gEventInclude[size_t(i)];
    if (n < 0) continue;
    bool ok = size_t(n) < s.gIncludeRecords.size();
    if (ok) {
      const IncludeMemRecord& inc = s.gIncludeRecords[size_t(n)];
      ok = LoadIncludeFile(inc.Path(), i, inc.FirstSourceId(), inc.Count(), false);
    }
    if (!ok) {
      Warn("インクルードイベントのロードに失敗しました。");
      return false;
    }
    PumpMessages();
  }
  return true;
}

namespace {

// A copy of a source character takes everything but its own place, pattern
// and active link from the source at save time.
void RecopyFromSource(EditorState& s, int32_t i, int32_t src, int32_t& statusOut) {
  namespace CR = formats::CharRecord;
  CharMemRecord& mem = s.gCharRecords.at(size_t(s.gEventIndex[size_t(i)]));
  const int32_t x = mem.Field(CR::cInitX), y = mem.Field(CR::cInitY);
  const int16_t pattern = mem.Field(CR::StartPattern);
  const int32_t active = mem.Field(CR::cActEvt);
  mem = s.gCharRecords.at(size_t(s.gEventIndex[size_t(src)]));
  mem.SetField(CR::cInitX, x);
  mem.SetField(CR::cInitY, y);
  mem.SetField(CR::cXpos, float(x));
  mem.SetField(CR::cXnpos, float(x));
  mem.SetField(CR::cYpos, float(y));
  mem.SetField(CR::cYnpos, float(y));
  mem.SetField(CR::StartPattern, pattern);
  mem.SetField(CR::CopyLink, src);
  mem.SetField(CR::cActEvt, active);
  statusOut = s.gEventStatus[size_t(src)];
}

// The header's count decides how many rows are written; a table shorter
// than that cannot make a whole file.
int32_t RowsToWrite() {
  const auto& s = State();
  const int32_t n = s.gEventHeader.total;
  if (n < 1 || n > formats::kMaxEvents || n > s.EventCount())
    throw std::out_of_range("event count does not match the event table");
  return n;
}

// Row i as the file stores it (status, block, kind); a character that
// copies its source is re-copied in the tables first.
void FileRecordOf(int32_t i, int32_t n, EventRecord& r) {
  auto& s = State();
  r = EventRecord{};
  const int32_t kind = s.gEventKind[size_t(i)];
  const int32_t marker = s.gEventInclude[size_t(i)];
  int32_t status = s.gEventStatus[size_t(i)];
  if (marker == -2) {
    r.setStatus(formats::velkIS_DEAD);
    r.setKind(0);
  } else if (marker >= 0) {
    r.setStatus(status);
    r.block = IncludeToFile(s.gIncludeRecords.at(size_t(marker)));
    r.setKind(formats::kKindInclude);
  } else if (kind == 6) {
    r.setStatus(status);
    r.setKind(6);
  } else if (KindSlotOf(kind) >= 0 && kind != formats::kKindInclude) {
    if (kind == formats::kKindCharacter) {
      const auto& mem = s.gCharRecords.at(size_t(s.gEventIndex[size_t(i)]));
      const int32_t src = mem.Field(formats::CharRecord::CopyLink);
      // Only a link to a character row can be followed; another link
      // writes the row as it stands.
      if (src >= 1 && src < n && formats::IsCharKind(s.gEventKind[size_t(src)]) &&
          s.gEventIndex[size_t(src)] >= 0 &&
          size_t(s.gEventIndex[size_t(src)]) < s.gCharRecords.size())
        RecopyFromSource(s, i, src, status);
    }
    r.setStatus(status);
    r.block = s.FileBlockOf(i);
    r.setKind(kind);
  } else {
    // Empty rows, kinds without an editor and unknown kinds.
    r.setStatus(formats::velkIS_DEAD);
    r.setKind(kind);
  }
}

// The event file's bytes in stored order (header, rows, trailer), handed to
// `put` a chunk of rows at a time: a 33.8 MB file needs no whole copy in
// memory on its way to the disk. Throws std::out_of_range as RowsToWrite.
template <typename Put>
void ProduceEventFile(Put&& put) {
  const int32_t n = RowsToWrite();
  constexpr int32_t kChunkRows = 64;
  std::vector<uint8_t> chunk;
  chunk.reserve(size_t(kChunkRows) * EventRecord::kSize + formats::EventFileHeader::kSize);
  chunk.resize(formats::EventFileHeader::kSize);
  formats::EventFileHeader header = State().gEventHeader;
  header.Store(chunk.data());
  EventRecord r;
  for (int32_t i = 0; i < n; ++i) {
    FileRecordOf(i, n, r);
    chunk.insert(chunk.end(), r.data(), r.data() + EventRecord::kSize);
    if ((i + 1) % kChunkRows == 0) {
      put(chunk);
      chunk.clear();
    }
  }
  const size_t at = chunk.size();
  chunk.resize(at + formats::EventFileTrailer::kSize);
  State().gEventTrailer.Store(chunk.data() + at);
  put(chunk);
}

}  // namespace

std::vector<uint8_t> BuildEventFile() {
  std::vector<uint8_t> bytes;
  ProduceEventFile([&](const std::vector<uint8_t>& chunk) { bytes.insert(bytes.end(), chunk.begin(), chunk.end()); });
  return bytes;
}

bool WriteEventFile(const std::string& path) {
  host::AtomicFile file(path);
  try {
    ProduceEventFile([&](const std::vector<uint8_t>& chunk) { file.Write(chunk); });
  } catch (const std::out_of_range&) {
    Warn("イベントファイルの保存に失敗しました。");
    return false;  // the temporary is dropped; the old file stays
  }
  if (!file.Commit()) {
    WarnSave("ファイルを書き込めませんでした。", path, file.Error());
    return false;
  }
  return true;
}

std::string PackedEventFilePath(const std::string& path) {
  return path.size() < 4 ? std::string() : path.substr(0, path.size() - 4) + ".evd";
}

bool ConvertEventFile(const std::string& path, std::string* error) {
  const std::string packed = PackedEventFilePath(path);
  if (packed.empty()) return false;
  errno = 0;
  const int32_t made = fileaccess::ConvData(path, packed);
  if (made == 1) return true;
  // The library leaves the system's reason in errno; -1 is a library that
  // could not be loaded.
  const int err = errno;
  if (error)
    *error = made < 0 ? "ファイルライブラリ " + fileaccess::LibraryFile() + " を読み込めませんでした。"
             : err    ? host::ErrorText(err)
                      : "";
  return false;
}

namespace {

// The event file's bytes on their way from the tables (read on the windows'
// thread) to the writer running aside. It holds what the writer has not
// taken yet, so the producer never waits.
class ChunkPipe {
 public:
  void Put(const std::vector<uint8_t>& chunk) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!reading_) return;
    chunks_.push_back(chunk);
    ready_.notify_one();
  }
  // The producer is done; `whole` when every byte of the file was put.
  void Finish(bool whole) {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    whole_ = whole;
    ready_.notify_one();
  }
  // The next chunk; false once the producer is done and all is taken.
  bool Take(std::vector<uint8_t>& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !chunks_.empty() || finished_; });
    if (chunks_.empty()) return false;
    out = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
  }
  bool Whole() {
    std::lock_guard<std::mutex> lock(mutex_);
    return whole_;
  }
  // The writer gave up: what is still put is dropped.
  void StopReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = false;
    chunks_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<uint8_t>> chunks_;
  bool finished_ = false, whole_ = false, reading_ = true;
};

// Why the exception being handled stopped the step, for the author (out of
// memory above all: a large scene's save holds tens of megabytes at once).
std::string ExceptionReason() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "メモリが足りません。";
  } catch (const std::system_error& e) {
    return host::ErrorText(e.code().value());
  } catch (const std::exception& e) {
    return std::string("予期しないエラーが起きました（") + e.what() + "）。";
  } catch (...) {
    return std::string();
  }
}

// The files a save writes, named before any of them is touched: naming one
// afterwards could itself run out of memory. `at` is the event file as it is
// written: the path shown, or, for a file a scene row names, its name in
// its folder held open beneath the work folder (every file of the save lies
// beside it there, so none can be carried out of the work folder).
struct SaveFiles {
  SaveFiles(const std::string& path, const std::string& at)
      : event(at),
        eventBackup(at + ".bak"),
        list(at + "$_"),
        listBackup(list + ".bak"),
        packed(PackedEventFilePath(at)),
        shownEvent(path),
        shownEventBackup(path + ".bak"),
        shownList(path + "$_"),
        shownListBackup(shownList + ".bak"),
        shownPacked(PackedEventFilePath(path)) {}
  std::string event, eventBackup, list, listBackup, packed;
  // The same files as the author knows them, for the boxes.
  std::string shownEvent, shownEventBackup, shownList, shownListBackup, shownPacked;
  const std::string& Shown(const std::string* file) const {
    if (file == &eventBackup) return shownEventBackup;
    if (file == &list) return shownList;
    if (file == &listBackup) return shownListBackup;
    if (file == &packed) return shownPacked;
    return shownEvent;
  }
};

// A file the save did not write, and why.
struct NotWritten {
  const char* what = nullptr;  // UTF-8
  const std::string* file = nullptr;
  std::string error;
};

// What the save's disk work met, for the one box shown after it. Kept
// without allocating: a failure is recorded also when memory has run out.
struct SaveOutcome {
  std::array<NotWritten, 2> notWritten;
  size_t count = 0;
  // A step the rest depend on failed (a backup, the event file): nothing
  // after it was written.
  bool stopped = false;
};

const char kNotWritten[] = "ファイルを書き込めませんでした。";
const char kNotPacked[] = "パックしたイベントファイル（.evd）を作れませんでした。ゲームが読む .evd は更新されていません。";
const char kListNotWritten[] = "イベントリストファイルを書き込めませんでした。";

// The save's disk work: it runs aside from the windows, so it reads no
// table and shows no box. The file's bytes come through `pipe`; the list
// file's text was taken beforehand. Every step's failure, an exception
// included, is kept in `out`; none leaves this function, and every file is
// either its old self or wholly new: the backups and the event file stop
// the save, the packed copy and the list file are each written or not.
void WriteSceneFiles(const SaveFiles& files, ChunkPipe& pipe, const std::string& list, SaveOutcome& out) {
  // One step: true when it wrote its file; `file` is what it writes.
  const auto step = [&](const char* what, const std::string& file, auto&& body) {
    std::string error;
    bool ok = false;
    try {
      ok = body(error);
    } catch (...) {
      try {
        error = ExceptionReason();
      } catch (...) {
      }
    }
    if (!ok && out.count < out.notWritten.size()) out.notWritten[out.count++] = NotWritten{what, &file, std::move(error)};
    return ok;
  };
  const auto stop = [&] {
    pipe.StopReading();
    out.stopped = true;
  };
  // The old files become the backups without a copy: both are then replaced
  // whole by new files, never written in place.
  if (!step("バックアップを作れませんでした。", files.eventBackup, [&](std::string& error) {
        return !IsRegularFile(files.event) || KeepBackup(files.event, files.eventBackup, &error);
      }))
    return stop();
  if (!step("バックアップを作れませんでした。", files.listBackup, [&](std::string& error) {
        return !IsRegularFile(files.list) || KeepBackup(files.list, files.listBackup, &error);
      }))
    return stop();
  bool whole = true;
  if (!step(kNotWritten, files.event, [&](std::string& error) {
        host::AtomicFile file(files.event);
        std::vector<uint8_t> chunk;
        while (pipe.Take(chunk)) file.Write(chunk);
        // A file the tables could not make whole is dropped; the producer
        // says why.
        whole = pipe.Whole();
        if (!whole) return true;
        if (file.Commit()) return true;
        error = file.Error();
        return false;
      }))
    return stop();
  if (!whole) return;
  // The packed copy is what the game plays: the author hears when it is not
  // written (the old one then stays whole).
  step(kNotPacked, files.packed, [&](std::string& error) { return ConvertEventFile(files.event, &error); });
  step(kListNotWritten, files.list, [&](std::string& error) { return WriteFileAtomic(files.list, list, &error); });
}

// Shows a box built by `show`. Building it can run out of memory when the
// save did; the large buffers are gone by then, so it is tried once more.
template <class Show>
void ShowAfterSave(Show&& show) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      show();
      return;
    } catch (...) {
    }
  }
}

// The one box of a save that did not write everything. When the event file
// itself was saved, the box says so before naming what was not written.
void WarnNotWritten(const SaveOutcome& out, const SaveFiles& files) {
  if (out.count == 1 && out.notWritten[0].file == &files.list) {
    ReportEventListSaveError(files.shownList, out.notWritten[0].error);
    return;
  }
  const bool saved = !out.stopped;
  std::string text = saved ? FileFailureText("イベントファイルを保存しました。", std::string(), files.shownEvent)
                           : Sjis("イベントファイルの保存に失敗しました。");
  for (size_t k = 0; k < out.count; ++k) {
    const NotWritten& f = out.notWritten[k];
    text += "\r\n" + FileFailureText(f.what, f.error, files.Shown(f.file));
  }
  ShowMessage(text, host::MB_ICONEXCLAMATION);
}

EventSaveResult SaveSteps(const std::string& path, std::string_view namedBy) {
  // A file the game's data names is written only inside the work folder:
  // into its folder reached beneath the work folder, held open for the
  // whole save. Where that leads out, nothing is written.
  host::HeldPlace place;
  if (!namedBy.empty()) {
    std::string why, error;
    place = WorkFolderPlace(State().gWorkFolder, namedBy, path, &why, &error);
    if (!why.empty()) {
      ShowMessage(WorkFolderRefusalText("イベントファイルを保存しませんでした。", why, namedBy, path) + "\r\n" +
                      Sjis("ほかの場所へは「保存」ボタンで保存先を選んで保存できます。"),
                  host::MB_ICONEXCLAMATION);
      return {};
    }
    if (!place.Ready()) {
      WarnSave(kNotWritten, path, error);
      return {};
    }
  }
  const SaveFiles files(path, namedBy.empty() ? path : place.Path());
  // A header the tables cannot fill stops the save before anything on disk
  // changes.
  try {
    RowsToWrite();
  } catch (const std::out_of_range&) {
    Warn("イベントファイルの保存に失敗しました。");
    return {};
  }
  const std::string list = EventListFileText();
  ChunkPipe pipe;
  SaveOutcome out;
  std::string producerError;
  bool producerThrew = false;
  // The tables are read here while the writer aside takes the bytes; then
  // the windows keep drawing while some 34 MB are flushed and packed.
  RunAside([&] { WriteSceneFiles(files, pipe, list, out); },
           [&] {
             try {
               ProduceEventFile([&](const std::vector<uint8_t>& chunk) { pipe.Put(chunk); });
               pipe.Finish(true);
             } catch (const std::out_of_range&) {
               pipe.Finish(false);
             } catch (...) {
               // Out of memory while reading the tables: the event file is
               // dropped, as for a bad row, and the box names it.
               pipe.Finish(false);
               producerThrew = true;
               try {
                 producerError = ExceptionReason();
               } catch (...) {
               }
             }
           });
  if (out.stopped) {
    if (out.count == 0) out.notWritten[out.count++] = NotWritten{kNotWritten, &files.event, std::string()};
    ShowAfterSave([&] { WarnNotWritten(out, files); });
    return {};
  }
  if (!pipe.Whole()) {
    if (producerThrew)
      ShowAfterSave([&] { WarnSave(kNotWritten, path, producerError); });
    else
      ShowAfterSave([] { Warn("イベントファイルの保存に失敗しました。"); });
    return {};  // the temporary is dropped; the old file stays
  }
  if (out.count == 0) return {true, true};
  ShowAfterSave([&] { WarnNotWritten(out, files); });
  // The event file itself is saved; a list file alone failing leaves the
  // game as it plays.
  return {true, out.count == 1 && out.notWritten[0].file == &files.list};
}

}  // namespace

EventSaveResult SaveEventFileWithBackup(const std::string& path, std::string_view namedBy) {
  // A failure outside the steps (out of memory taking the list text, no
  // thread for the writer) comes before any file is touched.
  try {
    return SaveSteps(path, namedBy);
  } catch (...) {
    std::string reason;
    try {
      reason = ExceptionReason();
    } catch (...) {
    }
    ShowAfterSave([&] { WarnSave(kNotWritten, path, reason); });
    return {};
  }
}

bool OpenEventFile(const std::string& path) {
  if (!LoadEventFile(path)) return false;
  LoadEventListFile(path);
  return LoadIncludeEvents();
}

bool OpenTemplateEventFile() {
  return OpenEventFile(EditorDataFile("template.evt"));
}

bool OpenBackupEventFile(const std::string& path) {
  if (!LoadEventFile(path + ".bak")) return false;
  LoadBackupEventListFile(path);
  return LoadIncludeEvents();
}

}  // namespace editor
