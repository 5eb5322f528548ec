#include "editor/shell/editor_settings.h"

#include "editor/shell/data_files.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/file_util.h"
#include "editor/shell/number_rules.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/profile.h"

namespace editor {

namespace {

constexpr char kAbsent[] = "NULL";

// The settings live beside the editor when its data files do, as in a build
// folder or an unpacked copy. An installed editor (data files in the shared
// data folder) must not write into the system's program folder: its settings
// go to the user's settings folder.
std::string SettingsFile() {
  const std::string& app = State().gAppFolder;
  if (!host::IsRegularFile(host::ResolvePath(app, "func.csv")) &&
      host::IsFolder(InstalledDataFolder(app))) {
    const std::string user = host::UserConfigFolder("velk");
    if (!user.empty()) return user + "/velkeditor.ini";
  }
  return host::ResolvePath(app, "velkeditor.ini");
}

// A 16-bit number setting; the default when absent or beyond 16 bits.
int16_t ReadNumber(const char* key, const char* section, int16_t def) {
  const std::string v = ReadEditorSetting(key, section);
  if (v == kAbsent) return def;
  return CInt(Val(v)).value_or(def);
}

}  // namespace

MapEditPosition& MapEditWindow() {
  static MapEditPosition pos;
  return pos;
}

std::string ReadEditorSetting(const std::string& key, const std::string& section) {
  std::string v = host::GetPrivateProfileString(section, key, kAbsent, SettingsFile());
  if (v.size() > 254) v.resize(254);
  const size_t nul = v.find('\0');
  if (nul != std::string::npos) v.resize(nul);
  return v;
}

bool WriteEditorSetting(const std::string& value, const std::string& key, const std::string& section) {
  return host::WritePrivateProfileString(section, key.c_str(), value.c_str(), SettingsFile());
}

void LoadWorkFolderSetting() {
  auto& s = State();
  const std::string v = ReadEditorSetting("WORKFOLDERPATH", "BOOT");
  if (v != kAbsent) {
    s.gWorkFolder = v;
    return;
  }
  s.gWorkFolder.clear();
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(host::ResolvePath(s.gAppFolder, "init.dat"), bytes, 64 * 1024)) return;
  const auto lines =
      SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!lines.empty()) s.gWorkFolder = lines[0];
}

void LoadEditorSettings(int16_t toolBarHeight) {
  LoadWorkFolderSetting();
  State().gEventListHeight = ReadNumber("HEIGHT", "EVENTLIST", 7185);
  MapEditWindow().left = ReadNumber("LEFT", "MAPEDIT", 0);
  MapEditWindow().top = ReadNumber("TOP", "MAPEDIT", toolBarHeight);
}

void SaveEditorSettings() {
  auto& s = State();
  WriteEditorSetting(s.gWorkFolder, "WORKFOLDERPATH", "BOOT");
  WriteEditorSetting(std::to_string(s.gEventListHeight), "HEIGHT", "EVENTLIST");
  WriteEditorSetting(std::to_string(MapEditWindow().left), "LEFT", "MAPEDIT");
  WriteEditorSetting(std::to_string(MapEditWindow().top), "TOP", "MAPEDIT");
}

}  // namespace editor
