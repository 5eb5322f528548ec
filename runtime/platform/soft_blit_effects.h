// kaDraw's further software effects: grey, tint, brightness, channel masks
// and blends, fading blends, blur, soft edges, haze, rays, smears, mirrors,
// tiled and plane rotations, ripples, the warp table, and the row waves and
// sparse rows. Each pixel-walking member exists for 16-bit and for 32-bit
// surfaces with the same arguments; a source pixel 0 is transparent unless
// said otherwise. They clip to clipRect and to both surfaces' real bounds,
// and give 1 when they ran, 0 when a surface could not be locked.
#pragma once

#include <cstdint>

namespace kaDraw {

// Non-zero pixels in the average of their three channels (at five bits).
int32_t DrawGrey16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawGrey32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Non-zero pixels with each channel times its factor, limited to 0 .. max.
int32_t DrawTint16(int32_t x, int32_t y, float red, float green, float blue, int32_t object, int32_t left,
                   int32_t top, int32_t right, int32_t bottom);
int32_t DrawTint32(int32_t x, int32_t y, float red, float green, float blue, int32_t object, int32_t left,
                   int32_t top, int32_t right, int32_t bottom);
int32_t DrawBright16(int32_t x, int32_t y, float factor, int32_t object, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
int32_t DrawBright32(int32_t x, int32_t y, float factor, int32_t object, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
// Non-zero pixels keeping only the channels whose flag is set.
int32_t DrawChannelMask16(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t object,
                          int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawChannelMask32(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t object,
                          int32_t left, int32_t top, int32_t right, int32_t bottom);
// Weighted blend with a factor per channel.
int32_t DrawChannelBlend16(int32_t x, int32_t y, float red, float green, float blue, int32_t object, int32_t left,
                           int32_t top, int32_t right, int32_t bottom);
int32_t DrawChannelBlend32(int32_t x, int32_t y, float red, float green, float blue, int32_t object, int32_t left,
                           int32_t top, int32_t right, int32_t bottom);
// As DrawChannelBlend; with `fade`, from source row `startRow` on the
// picture's weights fall by 1/32 for every `rowStep` rows, not below 0.
int32_t DrawFadeBlend16(int32_t x, int32_t y, float red, float green, float blue, int32_t fade, int32_t startRow,
                        int32_t rowStep, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawFadeBlend32(int32_t x, int32_t y, float red, float green, float blue, int32_t fade, int32_t startRow,
                        int32_t rowStep, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Non-zero pixels as the average of the n x n object block starting at them
// (n limited to 1 .. 64).
int32_t DrawBlur16(int32_t x, int32_t y, int32_t n, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
int32_t DrawBlur32(int32_t x, int32_t y, int32_t n, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
// Non-zero pixels averaged with the target pixels beside them (left, right,
// above, below) where the picture is transparent.
int32_t DrawSoftEdge16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
int32_t DrawSoftEdge32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
// Under non-zero pixels the target shows itself k rows further down, k =
// the pixel's red (five bits) less 31 x (1 - strength), not below 0; 0 when
// that row lies outside the rectangle.
int32_t DrawHaze16(int32_t x, int32_t y, float strength, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
int32_t DrawHaze32(int32_t x, int32_t y, float strength, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
// From each non-zero pixel its five-bit channels (shifted down by the three
// amounts, less 0..2 from the noise table in turn) are added to the target
// along the directions of `directions` (bit 0 up, then clockwise to bit 7
// up-left) for up to 31 pixels, falling by one per pixel.
int32_t DrawRays16(int32_t x, int32_t y, int32_t shiftRed, int32_t shiftGreen, int32_t shiftBlue,
                   int32_t directions, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawRays32(int32_t x, int32_t y, int32_t shiftRed, int32_t shiftGreen, int32_t shiftBlue,
                   int32_t directions, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The rectangle with everything beyond source column (direction 0 right,
// 1 left) or row (2 down, 3 up) `position` replaced by copies of it, out to
// the clip rectangle's edge.
int32_t DrawSmear16(int32_t x, int32_t y, int32_t direction, int32_t position, int32_t object, int32_t left,
                    int32_t top, int32_t right, int32_t bottom);
int32_t DrawSmear32(int32_t x, int32_t y, int32_t direction, int32_t position, int32_t object, int32_t left,
                    int32_t top, int32_t right, int32_t bottom);
// Mirror mode 0 none, 1 horizontal, 2 vertical, 3 both; others draw nothing.
int32_t DrawMirrored16(int32_t x, int32_t y, int32_t mode, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
int32_t DrawMirrored32(int32_t x, int32_t y, int32_t mode, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
// DrawZoomRot and DrawRotate with the source coordinates folded (by absolute
// value) or wrapped into the source, so the picture repeats.
int32_t DrawZoomRotTiled16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                           int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRotTiled32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                           int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawRotateTiled16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                          int32_t top, int32_t right, int32_t bottom);
int32_t DrawRotateTiled32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                          int32_t top, int32_t right, int32_t bottom);
// Rotation about the rectangle's centre with a horizontal and a vertical
// zoom that grow by a step per row, the source tiled, each channel times
// its factor.
int32_t DrawPlane16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float zoomX, float zoomY,
                    float stepX, float stepY, float red, float green, float blue, int32_t object, int32_t left,
                    int32_t top, int32_t right, int32_t bottom);
int32_t DrawPlane32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float zoomX, float zoomY,
                    float stepX, float stepY, float red, float green, float blue, int32_t object, int32_t left,
                    int32_t top, int32_t right, int32_t bottom);
// Ripple about (cx, cy) of the rectangle: pixels move along the radius by
// amplitude x cos(360 x distance / period + phase degrees), damped by
// 1 / (1 + distance / period).
int32_t DrawRipple16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t cx, int32_t cy, float amplitude,
                     float period, float phase, int32_t object, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
int32_t DrawRipple32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t cx, int32_t cy, float amplitude,
                     float period, float phase, int32_t object, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
// The warp table: per pixel of a columns x rows block, a texture column
// from the angle about (cx, cy) and a texture row from the distance by
// `measure` (0 straight, 1 tunnel 32 x height / distance, 2 largest axis,
// 3 sum of the axes). 0 when the block is empty or too large.
int32_t BuildWarpTable(int32_t columns, int32_t rows, int32_t cx, int32_t cy, int32_t textureWidth,
                       int32_t textureHeight, int32_t measure);
// The table's block at (x, y): object pixels looked up through it plus the
// scroll offsets, modulo the object's size; zero pixels are copied too.
int32_t DrawWarp16(int32_t x, int32_t y, int32_t scrollU, int32_t scrollV, int32_t object);
int32_t DrawWarp32(int32_t x, int32_t y, int32_t scrollU, int32_t scrollV, int32_t object);

// Both depths, through the hardware row blits. Rows repeated or skipped
// down the rectangle along a cosine over its height (unkeyed); the phase
// moves by frame time x speed each call, backwards with `reverse`.
void DrawRowWave(int32_t x, int32_t y, float amplitude, float speed, int32_t reverse, int32_t object, int32_t left,
                 int32_t top, int32_t right, int32_t bottom);
// Every n-th source row from n rows below the top (n > 0), or rows at
// random gaps of 1 .. -n (n < 0), each put keyed at its own row below y.
void DrawSparse(int32_t x, int32_t y, int32_t n, int32_t object, int32_t left, int32_t top, int32_t right,
                int32_t bottom);

}  // namespace kaDraw
