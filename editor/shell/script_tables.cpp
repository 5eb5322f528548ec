/*
 * Turns two comma-separated data files into the function and variable tables held in the shared
 * editor state. The loaders have a common reader fetch the whole file, split it into one flat run
 * of fields and cut that run into rows of fixed width. A table is replaced only after its file has
 * been read and checked, so a failed load shows a message and leaves the previous table in place.
 */
#include "editor/shell/script_tables.h"

#include "editor/shell/data_files.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_util.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

// The tables hold a few hundred short rows.
constexpr size_t kMaxTableFile = 16u * 1024 * 1024;
// Counts the empty row 0 too, so a file may hold at most 32766 rows.
constexpr size_t kMaxRows = 32767;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a table of `width` fields per row into rows 1..n; row 0 empty.
bool ReadTable(const char* file, size_t width, std::vector<std::vector<std::string>>& rows,
               std::string& error) {
  std::vector<uint8_t> bytes;
  const std::string path = EditorDataFile(file);
  if (!ReadFileBytes(path, bytes, kMaxTableFile, &error)) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Line ends after the last row are no further row.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || IsBlank(text.back())))
    text.remove_suffix(1);
  const std::vector<std::string> fields = SplitCsvFields(text);
  rows.assign(1, std::vector<std::string>(width));
  // Needed because splitting empty text still yields one empty field, which would fail the width
  // check; an empty file gives just row 0.
  if (text.empty()) return true;
  // Commas and line ends separate fields alike, so only the total is checked: with width 4, 8
  // fields make two rows and 7 are refused.
  if (fields.size() % width != 0) {
    error = "最後の行の項目が足りません。";
    return false;
  }
  if (fields.size() / width + 1 > kMaxRows) {
    error = "行が多すぎます（" + std::to_string(kMaxRows - 1) + " 行まで）。";
    return false;
  }
  for (size_t k = 0; k < fields.size(); k += width)
    rows.emplace_back(fields.begin() + std::ptrdiff_t(k), fields.begin() + std::ptrdiff_t(k + width));
  return true;
}

void ReportTableFailure(const char* messageUtf8, const std::string& error) {
  ShowMessage(Sjis(messageUtf8) + "\r\n" + host::Utf8ToSjis(error), host::MB_ICONERROR);
}

}  // namespace

std::vector<std::string> SplitCsvFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string field;
    if (i < text.size() && text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      // Without a closing quote the field runs to the end of the text. A quoted field keeps its
      // blanks, commas and line breaks.
      const size_t end = close == std::string_view::npos ? text.size() : close;
      field.assign(text.substr(i + 1, end - i - 1));
      i = end == text.size() ? end : end + 1;
      // Whatever follows the closing quote up to the separator is dropped.
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
    } else {
      const size_t start = i;
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
      std::string_view raw = text.substr(start, i - start);
      while (!raw.empty() && IsBlank(raw.back())) raw.remove_suffix(1);
      field.assign(raw);
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) break;
    if (text[i] == ',') {
      ++i;
    } else {
      // CR LF counts as one line end; taken as two it would add an empty field and shift all later
      // ones.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      // A final line end opens no further field, while a final comma does: "a\n" gives one field,
      // "a," two.
      if (i >= text.size()) break;
    }
  }
  return fields;
}

bool LoadFunctionTable() {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!ReadTable("func.csv", 12, rows, error)) {
    ReportTableFailure("スクリプト関数データの読込みに失敗しました。", error);
    return false;
  }
  auto& table = State().gFuncTable;
  table.assign(rows.size(), ScriptFunctionDef{});
  for (size_t k = 1; k < rows.size(); ++k) {
    const auto& f = rows[k];
    ScriptFunctionDef& d = table[k];
    d.name = f[0];
    d.title = f[1];
    for (int a = 0; a < 4; ++a) {
      // Columns 2 to 5 hold the four argument types, 6 to 9 their texts in the same order.
      d.argType[size_t(a)] = f[size_t(2 + a)];
      d.argText[size_t(a)] = f[size_t(6 + a)];
    }
    d.category1 = f[10];
    d.category2 = f[11];
  }
  return true;
}

bool LoadVariableTable() {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  if (!ReadTable("val.csv", 4, rows, error)) {
    ReportTableFailure("スクリプト変数データの読込みに失敗しました。", error);
    return false;
  }
  auto& table = State().gValTable;
  table.assign(rows.size(), ScriptVariableDef{});
  for (size_t k = 1; k < rows.size(); ++k)
    table[k] = ScriptVariableDef{rows[k][0], rows[k][1], rows[k][2], rows[k][3]};
  return true;
}

bool LoadScriptTables() { return LoadFunctionTable() && LoadVariableTable(); }

}  // namespace editor
