// Map files (".map"): the writer of the edited map and the readers of the
// three maps the editor keeps (edited, the map editor's background, the
// placement view's background).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace editor {

// What the readers ask of the windows that show the maps; unset hooks do
// nothing (and a palette without a count has no pictures).
struct MapWindowHooks {
  std::function<void()> mapEditorLoaded;         // undo counters, info, redraw
  std::function<int()> palettePictureCount;      // entries of the chip palette's picture list
  std::function<void(int)> selectPalettePicture; // select the entry and reset the chip size
  std::function<void(int32_t pictureId)> loadBackMapSheet;  // background map's chip sheet
  std::function<void()> refreshAllMap;
  std::function<void(int32_t scene, int32_t pictureId)> placementMapLoaded;
};
MapWindowHooks& MapHooks();

bool WriteMapFile(const std::string& path);
bool ReadMapFile(const std::string& path);
bool ReadReferenceMapFile(const std::string& path);
bool ReadBackgroundMapFile(const std::string& path);

}  // namespace editor
