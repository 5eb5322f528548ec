// Messages to a running preview: the window titled with the game title
// (trailing blanks removed) and " - Preview".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// The preview window's title for the current game title (Shift-JIS).
std::string PreviewWindowTitle();

// Sets gPreviewSceneText and asks the preview to load the scene afresh.
void NotifyPreviewReload(int32_t scene);
// Sets gPreviewSceneText and sends the current event (gNowScene, gNowEventID).
void SendEventToPreview(int32_t scene);
void ClosePreview();

// The 1040-byte record SendEventToPreview sends.
std::vector<uint8_t> BuildPreviewEventRecord();

}  // namespace editor
