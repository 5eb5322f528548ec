// ka4D flats: textured screen-space quads drawn through a 3D object record
// of four pre-transformed vertices and two triangles. Vertex order: 0
// bottom-left, 1 top-left, 2 bottom-right, 3 top-right.
#pragma once

#include <cstdint>

namespace ka4D {

namespace Flat {
// A new flat for a texture; 0 when the table is full (reported once a run).
int32_t Load(int32_t textureSlot);
// A new flat without texture; 0 when the table is full (reported every time).
int32_t Create();
void Release(int32_t flat);
}  // namespace Flat

// Corner indices of the single-corner colour operation, by vertex.
enum FlatCorner : int32_t { kBottomLeft = 0, kTopLeft = 1, kBottomRight = 2, kTopRight = 3 };

void DrawFlat(int32_t flat, float x, float y, float left, float top, float right, float bottom);
void DrawFlatAt(int32_t x, int32_t y, int32_t flat, int32_t left, int32_t top, int32_t right, int32_t bottom);
void DrawFlatSized(int32_t flat, float x, float y, float left, float top, float right, float bottom, float width,
                   float height);
void DrawFlatRotated(int32_t flat, int32_t mirror, float x, float y, float angle, float left, float top,
                     float right, float bottom, float width, float height);
void SetFlatSourceRect(int32_t flat, float left, float top, float right, float bottom);
void SetFlatCorners(int32_t flat, float xTL, float yTL, float xTR, float yTR, float xBL, float yBL, float xBR,
                    float yBR);
void SetFlatTexCoords(int32_t flat, float uTL, float vTL, float uTR, float vTR, float uBL, float vBL, float uBR,
                      float vBR);
void SetFlatColor(int32_t flat, float r, float g, float b);
void SetFlatAlpha(int32_t flat, float a);
// One corner's colour, `vertex` 0..3 in vertex order.
void SetFlatCornerColor(int32_t flat, int32_t vertex, float r, float g, float b);
void SetFlatRhw(int32_t flat, float rhw0, float rhw1, float rhw2, float rhw3);
// The flat texture's surface size; false when the flat has no texture.
bool FlatTextureSize(int32_t flat, float* width, float* height);
// One quad written into the flat's vertices in vertex order and drawn.
struct QuadCorner {
  float x, y, u, v;
};
void DrawFlatQuad(int32_t flat, const QuadCorner* corners4);
// The diffuse colour of a corner from its fields.
uint32_t CornerDiffuse(float r, float g, float b, float a);

namespace test {
// Forgets that the full table was reported.
void ResetFlatReport();
}  // namespace test

}  // namespace ka4D
