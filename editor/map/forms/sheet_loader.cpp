#include "editor/map/forms/sheet_loader.h"

#include <QImage>

#include "editor/map/scene_paths.h"
#include "editor/picture/picture_loader.h"

namespace editor::map {

PixelImage LoadPicture(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  const auto loaded = picture::LoadPngPicture(QString::fromStdString(hostPath));
  if (!loaded || loaded->isNull()) return {};
  QImage img = *loaded;
  // Bounded like the runtime's pictures: a huge sheet is refused, not allocated.
  if (int64_t(img.width()) * img.height() > int64_t(16384) * 16384) return {};
  // The map views work on plain colours: the pixel buffers hold no alpha.
  img = img.convertToFormat(QImage::Format_RGB32);
  PixelImage out(img.width(), img.height(), 0);
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) out.pixels[size_t(y) * size_t(img.width()) + size_t(x)] = row[x] & 0xFFFFFF;
  }
  return out;
}

PixelImage LoadSceneSheet(const EditorState& s, int32_t scene, int32_t listIndex) {
  const auto value = ScenePictureValue(s, scene, listIndex);
  if (!value) return {};
  return LoadPicture(WorkFileHostPath(s.gWorkFolder, *value));
}

}  // namespace editor::map
