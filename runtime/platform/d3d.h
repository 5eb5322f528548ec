// ka4D: the runtime's 3D layer on kaDraw's back buffer. The device and its
// fixed set-up (device and Z-buffer choice, the alpha texture format, viewport,
// projection, default render states, the capability report), the per-frame
// clear and scene, the seven blend modes and the texture filter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/d3d/device.h"

namespace ka4D {

// The texture format every texture takes once textures carry alpha.
struct AlphaFormat {
  uint32_t bitCount = 0;
  uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;
  uint32_t alphaMax = 0, redMax = 0, greenMax = 0, blueMax = 0;
  uint16_t alphaShift = 0, redShift = 0, greenShift = 0, blueShift = 0;
};

// Blend modes of SetBlendMode and the BlendCaps entries of modes 1..6.
enum BlendMode : int32_t { kBlendOff, kBlendNormal, kBlendAdd, kBlendSubtract, kBlendInvert, kBlendBrightness,
                           kBlendMultiply };

struct Direct3DState {
  bool direct3D = false;                       // the 3D interface was obtained
  std::unique_ptr<host::ZBuffer> zbuffer;
  std::unique_ptr<host::D3DDevice> device;
  uint16_t DevicePreference = 0;               // bit 0 software, bit 1 reference, bit 2 depth match
  uint16_t DeviceFlags = 0;                    // bit 0 chosen, bit 1 hardware raster, bit 2 hardware T&L
  int32_t deviceIndex = -1;                    // in the capability profile
  uint32_t deviceId = 0;
  uint16_t TextureLimits = 0;                  // bit 0 powers of two, bit 1 square
  uint32_t minTextureWidth = 0, minTextureHeight = 0, maxTextureWidth = 0, maxTextureHeight = 0;
  std::array<int32_t, 6> BlendCaps{};          // normal, add, subtract, invert, brightness, multiply
  uint16_t antialiasValue = 0;
  uint16_t zEnableValue = 1;
  int32_t zDepth = 0;
  host::D3DPixelFormat zFormat;
  std::vector<host::D3DPixelFormat> TextureFormatTable;  // at most 16
  int32_t chosenFormat = -1;
  AlphaFormat AlphaTextureFormat;
  int32_t textureManagement = 0;
  int32_t clearRectCount = 0;
  uint32_t clearFlags = 0;
  uint32_t clearColor = 0;
  int32_t LastTexture = -1;
  uint32_t PolygonCounter = 0;
  int32_t viewport[4] = {0, 0, 0, 0};          // left, top, right, bottom
  host::D3DMatrix projection, view;
};
extern Direct3DState D3D;

constexpr size_t kTextureFormatMax = 16;

int32_t Init();
bool BeginScene();
int32_t EndScene();
void Clear();
void SetClearColor(float r, float g, float b);
void ClearWholeViewport();
void EnableClearTarget();
void SetClearZ(int32_t on);
void SetAmbientRenderState(float r, float g, float b);
void SetBlendMode(int32_t mode);
void SetTextureFilter(int32_t min, int32_t mag);
void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetProjection(float nearZ, float farZ, float aspect, float fov);
void SetDevicePreference(uint16_t bits);

// Render-state operations.
void EnableZBuffer();
void SetZBufferMode(int32_t on);
void SetZWrite(int32_t v);
void SetZFunc(int32_t f);
void DisableAlphaTest();
void SetAlphaTest(int32_t func, uint8_t ref);
void SetTextureAlphaModulate();
void SetCullMode(int32_t cw);
void SetAntialias();
void SetShadeFill(int32_t mode);
void EnableSpecular();
void EnableDither();
void DisableColorKey();
void EnablePerspective();
void DisableFog();
void EnableTextureManagement();

// The device while it still draws on the current back buffer; null otherwise
// (none made, or the screen it was made on is gone).
host::D3DDevice* Device();
// "TnL HAL", "HAL" or "HEL", for the screen's final report.
const char* DeviceName();
// Surface restore: the Z buffer.
void RestoreZBuffer();
// The packed colour of three channels 0..1, alpha 255.
uint32_t PackColor(float r, float g, float b);

// Enumeration callbacks: true to go on, false to stop.
bool DeviceEnumCallback(const host::D3DDeviceProfile& device, int32_t index);
bool ZBufferFormatCallback(const host::D3DPixelFormat& format, host::D3DPixelFormat* destination);
bool TextureFormatCallback(const host::D3DPixelFormat& format);

// The screen's end: the 3D records go, and so does the device, whose back
// buffer is about to be freed and must not be drawn on afterwards.
void ReleaseForScreenEnd();

namespace test {
// Back to the state before Init (device, tables, flags, flats).
void Reset();
}  // namespace test

}  // namespace ka4D
