/*
 * Reads and writes the text companion of an event file: the display line of each event, the index
 * of the last memo, then the memo blocks. Loading splits the whole file into lines and walks them
 * with LineReader, so the order of the reads is the format itself. Results go into the shared
 * editor state (gListLines, gMemos, gMemoLast), whose event kinds have to be loaded first because
 * the normal load judges memos by them. Saving builds the text from the same tables. Failures end
 * in a message box, except in the single-entry export and import, which leave reporting to their
 * caller.
 */
#include "editor/shell/event_list_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_util.h"
#include "formats/event_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

// List files hold at most a line per event and the memos; a file far beyond
// that is not one.
constexpr size_t kMaxListFileSize = 256u * 1024 * 1024;
// What a list file that ends early or holds a bad number reports.
constexpr char kBadListFile[] = "ファイルが途中で終わっているか、数を書く行に数がありません。";

void ReportFileError(const char* messageUtf8, const std::string& file, const std::string& error) {
  ShowMessage(FileFailureText(messageUtf8, error, file), host::MB_ICONERROR);
}

// Reads a file's lines; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxListFileSize, error)) return std::nullopt;
  return SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A number line: a decimal integer with blanks around it.
std::optional<int32_t> ParseNumber(const std::string& line) {
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  // strtol sets errno on overflow but never resets it, so a stale ERANGE would turn away a good
  // number.
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  // end == p means that no digit was found, as on an empty line. The INT32 bounds matter where
  // long has 64 bits and strtol itself accepts more. Text after the number is refused below: "12 "
  // gives 12, "12x" gives nothing.
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return int32_t(v);
}

// Sequential reader over the lines of a list file.
struct LineReader {
  // Held by reference: the vector has to outlive the reader.
  const std::vector<std::string>& lines;
  size_t pos = 0;
  bool More() const { return pos < lines.size(); }
  bool Line(std::string& out) {
    if (!More()) return false;
    out = lines[pos++];
    return true;
  }
  // A line that is no number is consumed all the same, and `out` keeps its old value.
  bool Number(int32_t& out) {
    std::string line;
    if (!Line(line)) return false;
    auto v = ParseNumber(line);
    if (!v) return false;
    out = *v;
    return true;
  }
  // A memo block: ID, L and L + 1 lines joined with CR LF.
  bool Memo(int32_t& id, std::string& text) {
    int32_t count = 0;
    // The stored count is the number of line breaks, so the text takes one line more: a count of 1
    // reads two lines. The remaining lines are counted after both numbers are consumed. The test
    // for a negative count stands before the cast, where -1 would become 0 after the addition and
    // pass.
    if (!Number(id) || !Number(count) || count < 0 || size_t(count) + 1 > lines.size() - pos)
      return false;
    text.clear();
    for (int32_t k = 0; k <= count; ++k) {
      if (k) text += "\r\n";
      text += lines[pos++];
    }
    return true;
  }
};

// The inverse of LineReader::Memo: "a\r\nb" is written with the count 1 and its two lines, an
// empty text with 0 and one blank line.
void AppendMemoBlock(std::string& out, int32_t id, const std::string& text) {
  out += std::to_string(id) + "\r\n";
  out += std::to_string(CountCrLf(text)) + "\r\n";
  out += text + "\r\n";
}

// The normal and the backup reader.
bool ReadListFile(const std::string& file, bool keepEveryMemo, const char* failMessage) {
  auto& s = State();
  const int32_t n = s.EventCount();
  std::string error;
  auto lines = ReadLines(file, &error);
  const auto fail = [&](const std::string& why) {
    ReportFileError(failMessage, file, why);
    // The list relies on exactly one line per event.
    s.gListLines.resize(size_t(n));
    return false;
  };
  if (!lines) return fail(error);
  LineReader in{*lines};
  for (int32_t i = 0; i < n; ++i) {
    std::string line;
    if (!in.Line(line)) {
      // Rows read so far keep their new lines; the rest are emptied so that no line of the
      // previous list remains beside them.
      for (int32_t k = i; k < n; ++k) s.gListLines[size_t(k)].clear();
      return fail(kBadListFile);
    }
    s.gListLines[size_t(i)] = std::move(line);
  }
  // Set before the first successful return: a file that ends after the event lines has no memos.
  // gMemoLast, not the size of gMemos, tells which entries count.
  s.gMemoLast = -1;
  if (!in.More()) return true;
  int32_t last = -1;
  if (!in.Number(last)) return fail(kBadListFile);
  if (last < 0) return true;
  // Each block takes at least three lines.
  if (size_t(last) + 1 > (lines->size() - in.pos) / 3) return fail(kBadListFile);
  // The check above bounds this allocation: a last index of 4 needs at least 15 more lines.
  s.gMemos.assign(size_t(last) + 1, ScriptMemo{});
  for (int32_t k = 0; k <= last; ++k) {
    ScriptMemo memo;
    if (!in.Memo(memo.eventId, memo.text)) {
      // The blocks before the broken one stay usable. When block 0 fails, one blank entry remains
      // and gMemoLast becomes -1.
      s.gMemos.resize(size_t(k) ? size_t(k) : 1);
      s.gMemoLast = k - 1;
      return fail(kBadListFile);
    }
    // A memo whose event is outside the table or is not script data is detached with ID -1 instead
    // of removed, so the indices stay as in the file. EventListFileText later leaves it out. The
    // backup load skips this test.
    if (!keepEveryMemo &&
        (memo.eventId >= n || memo.eventId < 0 || s.gEventKind[size_t(memo.eventId)] != formats::kKindScriptData))
      memo.eventId = -1;
    s.gMemos[size_t(k)] = std::move(memo);
    s.gMemoLast = k;
  }
  return true;
}

}  // namespace

std::string EventListFileText() {
  auto& s = State();
  std::string out;
  // One line per event the event file holds.
  int32_t n = s.gEventHeader.total;
  // A header count that is negative or beyond the table falls back to the whole table, which keeps
  // the loop below in range.
  if (n < 0 || n > s.EventCount()) n = s.EventCount();
  for (int32_t i = 0; i < n; ++i) out += s.gListLines[size_t(i)] + "\r\n";
  std::vector<const ScriptMemo*> kept;
  for (int32_t k = 0; k <= s.gMemoLast && size_t(k) < s.gMemos.size(); ++k)
    if (s.gMemos[size_t(k)].eventId >= 0) kept.push_back(&s.gMemos[size_t(k)]);
  // Written as a last index, not a count: no memos give -1, three give 2. Detached memos are
  // already filtered out, so the number matches the blocks that follow.
  out += std::to_string(int32_t(kept.size()) - 1) + "\r\n";
  for (const ScriptMemo* m : kept) AppendMemoBlock(out, m->eventId, m->text);
  return out;
}

void ReportEventListSaveError(const std::string& file, const std::string& error) {
  ReportFileError("イベントリストファイルの保存に失敗しました。", file, error);
}

bool SaveEventListFile(const std::string& eventPath) {
  const std::string file = eventPath + "$_";
  std::string error;
  if (!WriteFileAtomic(file, EventListFileText(), &error)) {
    ReportEventListSaveError(file, error);
    return false;
  }
  return true;
}

bool LoadEventListFile(const std::string& eventPath) {
  SetCaption(Sjis("イベントリストをロード中..."));
  PumpMessages();
  return ReadListFile(eventPath + "$_", false, "イベントリストファイルの読み込みに失敗しました。");
}

bool LoadBackupEventListFile(const std::string& eventPath) {
  return ReadListFile(eventPath + "$_.bak", true,
                      "バックアップイベントリストファイルの読み込みに失敗しました。");
}

bool LoadEventListRange(const std::string& sourceEventPath, int32_t startId, int32_t firstId,
                        int32_t count, int32_t sourceCount) {
  auto& s = State();
  PumpMessages();
  const std::string file = sourceEventPath + "$_";
  const char* message = "イベントリストファイルの読み込みに失敗しました。";
  std::string error;
  auto lines = ReadLines(file, &error);
  if (!lines) {
    ReportFileError(message, file, error);
    return false;
  }
  LineReader in{*lines};
  const auto inRange = [&](int32_t j) { return j >= firstId && int64_t(j) < int64_t(firstId) + count; };
  // Source lines outside the wanted range are read too, because the memo index comes after them.
  for (int32_t j = 0; j < sourceCount; ++j) {
    std::string line;
    if (!in.Line(line)) {
      ReportFileError(message, file, kBadListFile);
      return false;
    }
    const int64_t row = int64_t(startId) + (j - int64_t(firstId));
    if (inRange(j) && row >= 0 && row < s.EventCount()) s.gListLines[size_t(row)] = std::move(line);
  }
  std::vector<ScriptMemo> found;
  if (in.More()) {
    int32_t last = -1;
    if (!in.Number(last)) {
      ReportFileError(message, file, kBadListFile);
      return false;
    }
    for (int32_t k = 0; k <= last; ++k) {
      ScriptMemo memo;
      if (!in.Memo(memo.eventId, memo.text)) {
        ReportFileError(message, file, kBadListFile);
        return false;
      }
      if (inRange(memo.eventId)) found.push_back(std::move(memo));
    }
  }
  // Appended only once every block has been read, so a broken memo section adds none. The list
  // lines are already replaced by then.
  for (auto& memo : found) s.AppendMemo(startId + (memo.eventId - firstId), std::move(memo.text));
  return true;
}

int32_t LoadIncludeSourceNames(const std::string& eventPath, std::vector<std::string>& names) {
  const std::string file = eventPath + "$_";
  const char* message = "イベントリストファイルの読み込みに失敗しました。";
  std::vector<uint8_t> header;
  std::string error;
  const auto fail = [&](const std::string& why, const std::string& which) {
    ReportFileError(message, which, why);
    names.assign(1, std::string());
    return -1;
  };
  if (!ReadFileBytes(eventPath, header, formats::EventFileHeader::kSize, &error))
    return fail(error, eventPath);
  if (header.size() < formats::EventFileHeader::kSize) return fail(kBadListFile, eventPath);
  const int32_t m = formats::EventFileHeader::Load(header.data()).total;
  if (m < 1 || m > formats::kMaxEvents) return fail(kBadListFile, eventPath);
  auto lines = ReadLines(file, &error);
  if (!lines) return fail(error, file);
  if (lines->size() < size_t(m)) return fail(kBadListFile, file);
  names.assign(lines->begin(), lines->begin() + m);
  // m is at least 1 here, so a success cannot look like the -1 of a failure.
  return m - 1;
}

bool ExportEventListEntry(const std::string& exportPath, int32_t eventId, std::string* error) {
  auto& s = State();
  s.CheckEvent(eventId);
  std::string out = s.gListLines[size_t(eventId)] + "\r\n";
  const int32_t memo = s.FindMemo(eventId);
  if (memo >= 0) AppendMemoBlock(out, eventId, s.gMemos[size_t(memo)].text);
  return WriteFileAtomic(exportPath + "$_", out, error);
}

bool ImportEventListEntry(const std::string& importPath, int32_t eventId) {
  auto& s = State();
  s.CheckEvent(eventId);
  const std::string file = importPath + "$_";
  // An export without a companion file counts as success, and the row keeps the line and memo it
  // has.
  if (!IsRegularFile(file)) return true;
  auto lines = ReadLines(file, nullptr);
  if (!lines || lines->empty()) return false;
  LineReader in{*lines};
  std::string line;
  in.Line(line);
  s.gListLines[size_t(eventId)] = std::move(line);
  if (!in.More()) return true;
  int32_t storedId = 0;
  std::string text;
  // The stored ID is read only to step past it: the memo goes to eventId, which may differ from
  // the row it was exported from. The list line has already been replaced if this fails.
  if (!in.Memo(storedId, text)) return false;
  const int32_t memo = s.FindMemo(eventId);
  if (memo >= 0)
    s.gMemos[size_t(memo)].text = std::move(text);
  else
    s.AppendMemo(eventId, std::move(text));
  return true;
}

}  // namespace editor
