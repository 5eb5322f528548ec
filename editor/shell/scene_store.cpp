#include "editor/shell/scene_store.h"

#include <cerrno>
#include <cstring>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/file_access.h"
#include "editor/shell/file_util.h"
#include "formats/stage_info.h"
#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"

namespace editor {

namespace {

// A scene file header beyond this is not believed: it would only repeat the
// last record that many times.
constexpr int32_t kMaxSceneRows = 65535;

std::string LowerAscii(std::string s) {
  // Shift-JIS trail bytes may fall in 'A'..'Z'; only single-byte characters change.
  for (size_t k = 0; k < s.size(); ++k) {
    const uint8_t c = uint8_t(s[k]);
    if (host::IsDBCSLeadByte(c)) {
      ++k;
    } else if (c >= 'A' && c <= 'Z') {
      s[k] = char(c - 'A' + 'a');
    }
  }
  return s;
}

std::string CutAtNul(const std::string& s) {
  const size_t z = s.find('\0');
  return z == std::string::npos ? s : s.substr(0, z);
}

std::string TrimRight(std::string s) {
  const size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

}  // namespace

void LoadSceneDefinition(const std::string& path) {
  auto& s = State();
  int32_t n = fileaccess::GetStageInfoNum(path);
  if (n < 0) n = 0;
  if (n > kMaxSceneRows) n = kMaxSceneRows;
  s.gSceneRows.assign(size_t(n) + 1, SceneRow{});
  uint8_t buf[formats::StageInfo::kSize] = {};
  for (int32_t i = 0; i <= n; ++i) {
    fileaccess::GetStageInfo(i, buf, path);
    const formats::StageInfo info = formats::StageInfo::Load(buf);
    SceneRow& row = s.gSceneRows[size_t(i)];
    row.scene = info.scene;
    row.code = info.code;
    row.value = info.Text();
  }
}

bool SaveSceneDefinition(const std::string& path, std::string* error) {
  auto& s = State();
  const int32_t n = int32_t(s.gSceneRows.size()) - 1;
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The library writes the header, then appends row by row: it works on a
  // temporary beside the file, which replaces the file once every row is in.
  host::AtomicFile file(path);
  if (!file.Ready()) return failed(file.Error());
  // 1 is success; 0 a failed write and -1 a library that cannot be loaded.
  int32_t result = fileaccess::SaveStageInfoNum(n, file.TempPath());
  for (const SceneRow& row : s.gSceneRows) {
    if (result != 1) break;
    const std::string value = TrimRight(CutAtNul(row.value));
    result = fileaccess::SaveStageInfo(row.scene, row.code, value, int32_t(value.size()), file.TempPath());
  }
  if (result == -1) return failed(fileaccess::LoadFailure());
  // The library does not say why a write failed; the write it made was cut.
  if (result != 1) return failed(host::ErrorText(EIO));
  if (!file.Commit()) return failed(file.Error());
  return true;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
bool AddSceneEntry(int32_t scene, int32_t code, const std::string& valueSjis) {
  auto& s = State();
  std::string value = valueSjis;
  if (code < 10000 && code != kCodeFont) {
    // Work folder and value compared without regard to case; the value's
    // separators may be either kind.
    std::string folder = host::Utf8ToSjis(s.gWorkFolder);
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    auto norm = [](std::string t) {
      for (auto& c : t)
        if (c == '/') c = '\\';
      return LowerAscii(t);
    };
    const std::string nv = norm(value);
    const std::string nf = norm(folder) + "\\";
    if (!folder.empty() && nv.size() > nf.size() && nv.compare(0, nf.size(), nf) == 0) {
      value = "." + nv.substr(nf.size() - 1);
    } else if (value.size() >= 2 && value[0] == '.' && value[1] == '\\') {
      value = LowerAscii(value);
    } else {
      ShowMessage(Sjis("作業フォルダ外のファイルは追加できません。"), host::MB_ICONINFORMATION);
      return false;
    }
  }
  SceneRow* row = nullptr;
  for (auto& r : s.gSceneRows)
    if (r.code == kCodeFree) {
      row = &r;
      break;
    }
  if (!row) row = &s.gSceneRows.emplace_back();
  row->scene = scene;
  row->code = code;
  row->value = value;
  return true;
}
VELK_GCC12_STRING_WARNING_ON

void DeleteSceneEntry(int32_t scene, int32_t listPosition) {
  auto& rows = State().gSceneRows;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (rows[k].scene != scene || rows[k].listPosition != listPosition) continue;
    for (size_t j = k; j + 1 < rows.size(); ++j) rows[j] = rows[j + 1];
    rows.back() = SceneRow{};
    return;
  }
}

std::vector<std::string>& SceneNames() {
  static std::vector<std::string> names{std::string()};
  return names;
}

bool SaveSceneNameList(const std::string& path, int32_t count) {
  const std::string name = path + "$_";
  if (IsRegularFile(name)) CopyFileReplace(name, name + ".bak");
  const auto& names = SceneNames();
  std::string out;
  for (int32_t k = 0; k < count && size_t(k) < names.size(); ++k) out += names[size_t(k)] + "\r\n";
  std::string error;
  if (!WriteFileAtomic(name, out, &error)) {
    ShowMessage(host::Utf8ToSjis(name) + "\r" + host::Utf8ToSjis(error), host::MB_ICONERROR);
    return false;
  }
  return true;
}

void LoadSceneNameList(const std::string& path) {
  auto& names = SceneNames();
  names.clear();
  std::vector<uint8_t> bytes;
  // Scene names are a few bytes per scene; a file this large is not a list.
  if (ReadFileBytes(path + "$_", bytes, 16u * 1024 * 1024))
    names = SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (names.empty()) names.assign(1, std::string());
}

std::string SceneRowLabel(int32_t code, int32_t number, const std::string& valueSjis) {
  const char* prefix = nullptr;
  switch (code) {
    case kCodeBmp: prefix = "BMP( "; break;
    case kCode3dt: prefix = "3DT( "; break;
    case kCodeSound: prefix = "SND( "; break;
    case kCodeMusic: prefix = "AUD( "; break;
    case kCodeMap: prefix = "MAP( "; break;
    case kCodePackedEvents: return "EVD: " + valueSjis;
    case kCodeMessageText: return "TXT: " + valueSjis;
    case kCodeSaveName: prefix = "Save( "; break;
    case kCodeFont: prefix = "Font( "; break;
    default: return std::string();
  }
  return prefix + std::to_string(number) + " ): " + valueSjis;
}

}  // namespace editor
