// Chip sheets named by a scene's picture rows, loaded with the editor's
// picture loader into pixel buffers.
#pragma once

#include <cstdint>
#include <string>

#include "editor/map/map_canvas.h"
#include "editor/shell/editor_state.h"

namespace editor::map {

// The picture file as pixels; empty when it cannot be read.
PixelImage LoadPicture(const std::string& hostPath);
// The `listIndex`-th picture row of the scene; empty when there is none or
// its file cannot be read.
PixelImage LoadSceneSheet(const EditorState& s, int32_t scene, int32_t listIndex);

}  // namespace editor::map
