#pragma once
// The runtime's use of the 3D layer: the flat operations that the draw
// methods, the engine, the scene loader, the frame step and the script machine
// call, the per-event flats built when a scene has loaded, the colour keys of
// the scene's textures, and the screen fade.

#include <cstdint>

// Post-load step B.1: EventFlatTable, one flat per event that draws through
// Direct3D. Only with Use3D.
void BuildSceneFlats();

// Post-load step B.3 for textures: the scene's colour key on every texture
// without its own alpha (all of them under "-noalpha"). `mode` as the event
// file's trailer (0 black, 1 top-left texel, 2 RGB; others nothing).
void ApplySceneTextureKeys(int32_t mode, uint8_t r, uint8_t g, uint8_t b);

// The fade of step D.2 with the level of sScrOut, inside the 3D scene.
void DrawScreenFade();

// One 3D frame of step D.2: clear, begin the scene, run `pass`, and when the
// scene began, the fade and the end of the scene.
void RunPassIn3DScene(void (*pass)());
