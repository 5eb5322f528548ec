#pragma once
// Map layers: the ten MapDrawMethod slots of MapDrawFunc. A map-layer event
// draws its map as a grid of chips cut from the map's chip sheet, through
// keyed or plain image-object blits, through the event's flat with Direct3D,
// or as a zoomed and blended flat layer. The table is filled once by
// InitEngine from Use3D and Direct3DSetting, so a draw never tests the mode.

#include <cstdint>

#include "runtime/core/routine_tables.h"

// MapDrawMethod codes.
namespace mapdraw {
inline constexpr int32_t kLayer = 0;
inline constexpr int32_t kDirect = 1;
inline constexpr int32_t kRandom = 2;
inline constexpr int32_t kWave = 3;
inline constexpr int32_t kZoomSpBlend = 4;
inline constexpr int32_t kZoomSpAddBlend = 5;
inline constexpr int32_t kNone = 6;
inline constexpr int32_t kHalfA = 7;
inline constexpr int32_t kHalfB = 8;
inline constexpr int32_t kAnim = 9;
}  // namespace mapdraw

// Fills all ten slots of MapDrawFunc by Use3D and Direct3DSetting.
void InitMapDrawFunc();

// The flat rule for map layers, for whoever builds the scene's flats: the
// picture whose texture a map-layer event's flat is made from, or -1 when the
// event gets no flat (not a map layer; a method other than the zoomed ones
// without the Direct3D drawing setting; a map or picture the scene lacks).
int32_t MapLayerFlatPicture(int32_t id);

// One corner of a zoomed chip quad: screen position and texture coordinates.
struct MapQuadVertex {
  float x = 0, y = 0, u = 0, v = 0;
};

// What the zoomed layer needs of the Direct3D layer beyond the flat
// operations of the character draw methods: the flat texture's size and the
// drawing of one quad written into the flat's vertex buffer; a seam like
// FlatDrawOps (char_draw.h).
namespace flat_default {
bool FlatTextureSize(int32_t flat, float* width, float* height);
void DrawQuad(int32_t flat, const MapQuadVertex* corners4);
}  // namespace flat_default

struct MapFlatOps {
  bool (*textureSize)(int32_t flat, float* width, float* height) = &flat_default::FlatTextureSize;
  void (*drawQuad)(int32_t flat, const MapQuadVertex* corners4) = &flat_default::DrawQuad;
};
extern MapFlatOps MapFlat;

// The routines, exposed for the table and for tests. All take the arguments
// of MapDrawRoutine.
namespace mapdraw {
void Empty(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
           int32_t b);
void KeyedLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b);
void DirectLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                 int32_t b);
void FlatLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b);
void FlatLayerDirect(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
                     int32_t r, int32_t b);
void ZoomSpBlend(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                 int32_t b);
void ZoomSpAddBlend(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
                    int32_t r, int32_t b);
void HalfAKeyed(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b);
void HalfBKeyed(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b);
void HalfAFlat(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b);
void HalfBFlat(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b);
}  // namespace mapdraw
