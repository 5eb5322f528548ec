#pragma once
// The runtime's use of the 3D layer: the flat operations that the draw
// methods, the engine, the scene loader, the frame step and the script machine
// call, the per-event flats built when a scene has loaded, the colour keys of
// the scene's textures, and the screen fade.

#include <cstdint>

// After a scene has loaded: EventFlatTable, one flat per event that draws through
// Direct3D. Only with Use3D.
void BuildSceneFlats();

// After a scene has loaded, with the pictures' colour keys: the scene's colour key on every texture
// without its own alpha (all of them under "-noalpha"). `mode` as the event
// file's trailer (0 black, 1 top-left texel, 2 RGB; others nothing).
void ApplySceneTextureKeys(int32_t mode, uint8_t r, uint8_t g, uint8_t b);

// The screen fade of a 3D frame with the level of sScrOut, inside the 3D scene.
void DrawScreenFade();

// One frame's event pass through Direct3D: clear, begin the scene, run `pass`, and when the
// scene began, the fade and the end of the scene.
void RunPassIn3DScene(void (*pass)());
