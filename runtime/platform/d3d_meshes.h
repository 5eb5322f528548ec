// The general 3D machinery of ka4D's object records that the runtime itself
// does not reach: meshes built in object space, record setters, world and
// camera transforms, materials, lights, extra drawing forms and the
// projection of points to the screen.
#pragma once

#include <array>
#include <cstdint>

#include "host/d3d/device.h"

namespace ka4D {

// Record setters.
void SetPrimitivePosition(int32_t record, float x, float y, float z);
void SetPrimitiveTexture(int32_t record, int32_t slot);
void SetMaterialDiffuse(int32_t record, float r, float g, float b);
void SetMaterialAmbient(int32_t record, float r, float g, float b);
void SetMaterialSpecular(int32_t record, float r, float g, float b);
void SetMaterialEmissive(int32_t record, float r, float g, float b);
void SetMaterialPower(int32_t record, float p);
void SetMaterialDiffuseAlpha(int32_t record, float a);

// World transforms.
void SetPrimitiveTranslation(int32_t record);
void ApplyWorldTransform(int32_t record);

// Drawing forms.
int32_t DrawPrimitiveLit(int32_t record);
int32_t DrawPrimitiveUntextured(int32_t record);
void RebindTexture();
void UnbindTexture();
void ApplyMaterial(int32_t record);

// Lights: 1024 slots; the index is the device's light index.
struct LightSlot {
  int32_t used = 0;
  host::D3DLight light;
};
constexpr int32_t kLightCount = 1024;
extern std::array<LightSlot, kLightCount> LightTable;
void ResetLights();
namespace Light {
// Type 1 directional, 2 spot, 3 point; the slot, 0 when none is free.
int32_t Create(int32_t type);
void Release(int32_t index);
}  // namespace Light
void EnableLight(int32_t index);
void ApplyLight(int32_t index);
void SetLightColor(int32_t index, float r, float g, float b);

// Projection of a point to the screen: 1 with x, y and depth when it lies
// in front of the eye and inside the depth range, else 0.
int32_t ProjectVertex(int32_t record, int32_t vertex, int32_t* x, int32_t* y, float* depth);
int32_t ProjectOrigin(int32_t record, float* x, float* y, float* depth);
int32_t ProjectOriginToPixels(int32_t record, int32_t* x, int32_t* y, float* depth);

// Mesh creators: the new record, 0 when the table is full or the mesh
// cannot be made (reported).
namespace Primitive {
int32_t Sphere(int32_t divisions, int32_t uFlag, float a, float b, float c);
int32_t Cube(int32_t subdivisions, int32_t faces, float a, float b, float c);
int32_t ReverseCube(int32_t subdivisions, int32_t faces, float a, float b, float c);
int32_t Square(int32_t rows, int32_t columns, float a, float b);
int32_t Triangle(float size);
}  // namespace Primitive

}  // namespace ka4D
