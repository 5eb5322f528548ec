// Makes the map editor window known to the tool bar and the shared save.
#pragma once

namespace editor::map {

void RegisterMapWindows();

}  // namespace editor::map
