#pragma once
// The procedure of the runtime's window: geometry, mouse state, painting,
// activation, closing, the debug and system keys and the preview receiver.

#include <cstddef>
#include <cstdint>

#include "formats/preview_message.h"
#include "runtime/platform/engine_hooks.h"

namespace host {
struct Window;
}

// Kinds of preview message.
inline constexpr uint32_t kPreviewSceneJump = formats::PreviewSceneJump;
inline constexpr uint32_t kPreviewEventUpdate = formats::PreviewEventUpdate;
inline constexpr uint32_t kPreviewClose = formats::PreviewClose;
inline constexpr uint32_t kPreviewEventUpdateSize = formats::PreviewEventUpdatePayload::kSize;

intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void OnKeyDown(uintptr_t vk);
// The preview receiver; true when the message was obeyed.
bool HandlePreviewMessage(uint32_t kind, const void* data, size_t size);

// Its services outside this file (WindowServices) are a seam declared with
// the engine calls of the platform layer.
