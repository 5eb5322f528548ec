// kaDraw's blits of image objects: positioned (keyed or not) onto the target
// or into another object, stretched, the pixel copies between objects, fills
// and the copy of the screen into the work object. Every one clips to
// clipRect and to the real bounds of both surfaces.
#pragma once

#include <cstdint>

namespace kaDraw {

// The work object that the software blends read from (engine start-up sets it).
extern int32_t DrawWorkObjectSlot;

void BltObject(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
void BltObjectKeyed(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
void BltObjectToObject(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                       int32_t right, int32_t bottom);
void BltObjectToObjectKeyed(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                            int32_t right, int32_t bottom);
void DrawStretch(int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                 int32_t height);
void DrawStretchKeyed(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t width, int32_t height);
void MergeObjectAlpha32(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                        int32_t right, int32_t bottom);
void MergeObjectAlpha16(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                        int32_t right, int32_t bottom);
void CopyObjectOpaque32(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                        int32_t right, int32_t bottom);
void CopyObjectOpaque16(int32_t dest, int32_t x, int32_t y, int32_t object, int32_t left, int32_t top,
                        int32_t right, int32_t bottom);
void FillScreen();
void FillObject(int32_t object);
void CopyScreenToObject(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Colour keys of objects and of the next loads.
void SetObjectKeyFromCorner(int32_t object);
void SetObjectKey(int32_t object, int32_t color);
void CopyObjectKey(int32_t dest, int32_t object);
void UseCornerColorKey();
void UseColorKey(int32_t color);

// Plain fills of the target.
int32_t HalfTintRect16(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t color);
void FillScreenColor16(int32_t color);
void FillRectWhite(int32_t left, int32_t top, int32_t right, int32_t bottom);
void FillScreenWhite();
void FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void FillRectBlack(int32_t width, int32_t height);
// Rectangle in the drawing colour; the colour lives with the script
// machine, which points this at it (null: colour 0).
extern const int32_t* PrimitiveColorRef;
int32_t FillRectColor(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Row effects; the wave and scroll state advances by the frame time.
void DrawRowBlocks(int32_t x, int32_t y, int32_t rows, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
void DrawWaveBand(int32_t firstRow, int32_t endRow, int32_t amplitude, int32_t period, float phaseSpeed,
                  float scrollSpeed, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
void DrawWaveRows(int32_t x, int32_t y, int32_t amplitude, int32_t period, float phaseSpeed, float scrollSpeed,
                  int32_t object, int32_t left, int32_t firstRow, int32_t right, int32_t endRow);
void DrawTiledScroll(int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom, float speedX,
                     float speedY);
void DrawWaveLines(int32_t x, int32_t y, int32_t amplitude, int32_t period, float phaseSpeed, int32_t object,
                   int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t alternate);

void BltObjectMirrored(int32_t x, int32_t y, int32_t mode, int32_t object, int32_t left, int32_t top,
                       int32_t right, int32_t bottom);

}  // namespace kaDraw
