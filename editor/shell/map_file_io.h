// Map files (".map"): the writer of the edited map and the readers of the
// three maps the editor keeps (edited, the map editor's background, the
// placement view's background).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// The map editor window as the map readers see it: told that a map was read
// and asked about its chip palette. This default has no window: nothing is
// shown and the palette holds no pictures.
class MapFileView {
 public:
  virtual ~MapFileView() = default;
  // The edited map was read: undo history, header and canvas follow.
  virtual void mapEditorLoaded() {}
  // Entries of the chip palette's picture list.
  virtual int palettePictureCount() { return 0; }
  // Selects the entry and resets the chip size.
  virtual void selectPalettePicture(int index) {}
  // The background (reference) map's chip sheet.
  virtual void loadBackMapSheet(int32_t pictureId) {}
  virtual void refreshAllMap() {}
};

// Writes the edited map. `namedBy` is the part of the scene row's value that
// is resolved in the work folder when the game's data named the file (empty:
// the author chose it): the map is then written only inside the work folder,
// checked as the write acts. `row` is that row's value as the scene holds it
// (".\map\a.map"), which a refusal names; `namedBy` when empty.
bool WriteMapFile(const std::string& path, std::string_view namedBy = {}, std::string_view row = {});
bool ReadMapFile(const std::string& path, MapFileView& view);
bool ReadReferenceMapFile(const std::string& path, MapFileView& view);
// The placement view's background; the view shows it when this succeeds.
bool ReadBackgroundMapFile(const std::string& path);

}  // namespace editor
