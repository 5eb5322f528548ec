// kaDraw's software blitters: additive, scaled additive, weighted and half
// blends, rotation and rotation with zoom (plain or blended), and the row or
// column jitter. Each blending member exists for 32-bit and for 16-bit
// surfaces; the draw tables pick the pair that fits the screen, so no call
// tests the depth. A source pixel of value 0 is transparent.
//
// The blitters read an image object's surface and draw onto the current
// target (the back buffer, or an object a caller pointed it at). They clip to
// clipRect and to the real bounds of both surfaces. Results: 1 when the call
// ran (also when nothing was visible), 0 when a surface could not be locked,
// is missing, or has the wrong depth for the member.
#pragma once

#include <cstdint>

namespace kaDraw {

int32_t DrawAddBlend32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
int32_t DrawAddBlend16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
int32_t DrawSpAddBlend32(int32_t x, int32_t y, float f, int32_t object, int32_t left, int32_t top,
                         int32_t right, int32_t bottom);
int32_t DrawSpAddBlend16(int32_t x, int32_t y, float f, int32_t object, int32_t left, int32_t top,
                         int32_t right, int32_t bottom);
int32_t DrawSpBlend32(int32_t x, int32_t y, float a, int32_t object, int32_t left, int32_t top, int32_t right,
                      int32_t bottom);
int32_t DrawSpBlend16(int32_t x, int32_t y, float a, int32_t object, int32_t left, int32_t top, int32_t right,
                      int32_t bottom);
int32_t DrawHalf32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
int32_t DrawHalf16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);

// Rotation by `angle` whole degrees (taken modulo 360) inside the destination
// rectangle (L, T, R, B), turned about the centre of the (zoomed) picture.
int32_t DrawRotate32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                     int32_t top, int32_t right, int32_t bottom);
int32_t DrawRotate16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                     int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRot32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                      int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRot16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                      int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRotSpAddBlend32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float f,
                                int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRotSpAddBlend16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float f,
                                int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRotSpBlend32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float a,
                             int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t DrawZoomRotSpBlend16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float a,
                             int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Keyed row blits shifted sideways at random by -amount .. amount - 1
// (amount > 0), or keyed column blits shifted down (amount < 0); amount 0 is
// one keyed blit. Works on either depth through the hardware blits.
void DrawRandom(int32_t x, int32_t y, int32_t amount, int32_t object, int32_t left, int32_t top, int32_t right,
                int32_t bottom);

namespace test {
// The rotating blitters walk only the span of each row that maps into the
// picture; on, they test every pixel of the rectangle instead (the same
// pixels, slower), for comparison.
void SetRotationTestsEveryPixel(bool on);
}  // namespace test

}  // namespace kaDraw
