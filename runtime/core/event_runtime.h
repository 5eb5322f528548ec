#pragma once
// The event pass: kind routines, action methods, layer and map-layer
// routines and the clip helpers.

#include <cstdint>

void RunEventPass();
// The clip of the scene's screen rectangle, and of a rectangle within it.
void SetViewportClip();
void SetClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Fills EventKindFunc and CharActionFunc.
void InitEventKindFunc();
void InitCharActionFunc();
// The frame-skip test on its own (true = skip); the pass does it in place.
bool FrameSkipTest();

// Kind routines (called through EventKindFunc).
void KindNone(int32_t id);
void UpdateCharacter(int32_t id);
void DrawCharacters(int32_t id);
void DrawCharactersByZ(int32_t id);
void DrawCharactersByY(int32_t id);
void DrawMapEvent(int32_t id);

// Action methods of the runtime's own (slots 1 and 3 are the script machine's).
void ActionInitOnly(int32_t id);
void ActionMouseCursor(int32_t id);
void ActionNone(int32_t id);
void ActionSleepAfterAnimation(int32_t id);
void ActionAnimationLoop(int32_t id);
void ActionFollowParentFrame(int32_t id);

// Shows the event definition error box for an event and sets QuitFlag.
void EventDefinitionError(int32_t id, const char* whatUtf8, const char* messageUtf8);
