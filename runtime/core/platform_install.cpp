#include "runtime/core/platform_install.h"

#include "runtime/core/engine.h"
#include "runtime/core/platform_ops.h"
#include "runtime/core/sysfont.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"

void InstallRuntimePlatform() {
  kaDraw::FindBitmapResource = &RuntimeBitmapResource;
  kaDraw::Hooks.shutdownEngine = &ShutdownEngine;
  Platform.loadObject = [](const std::string& path, int32_t kind) { return kaDraw::LoadObject(path, kind); };
  Platform.createObject = [](int32_t w, int32_t h, int32_t kind) { return kaDraw::CreateObject(w, h, kind); };
  Platform.freeObject = [](int32_t slot) { kaDraw::FreeObject(slot); };
  Platform.fillScreen = [](int32_t) { kaDraw::FillScreen(); };
  Platform.present = [] { kaDraw::Present(); };
  Platform.setClipRect = [](int32_t l, int32_t t, int32_t r, int32_t b) { kaDraw::SetClip(l, t, r, b); };
  Platform.screenWidth = [] { return kaDraw::State.screenWidth; };
  Platform.screenHeight = [] { return kaDraw::State.screenHeight; };
  Platform.endScreen = [] { kaDraw::End(); };
}
