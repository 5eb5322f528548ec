// "velkeditor.ini" in the editor's folder and the optional "init.dat". The
// work folder is a path of this machine and is kept in the file system's
// encoding, so any folder name survives.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

// Values of the map editor's window position (twips), kept beside the state.
struct MapEditPosition {
  int16_t left = 0, top = 0;
};
MapEditPosition& MapEditWindow();

// One value ("NULL" when absent; the file holds at most 255 characters of it).
std::string ReadEditorSetting(const std::string& key, const std::string& section);
bool WriteEditorSetting(const std::string& value, const std::string& key, const std::string& section);

void LoadWorkFolderSetting();
// Work folder, then EVENTLIST HEIGHT and MAPEDIT LEFT/TOP; `toolBarHeight`
// is the default of TOP.
void LoadEditorSettings(int16_t toolBarHeight);
void SaveEditorSettings();

}  // namespace editor
