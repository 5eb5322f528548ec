// ka4D's 3D object records: a fixed table of 8192 records, each a vertex
// buffer of one format, an index array, a texture, a material and a world
// matrix. Record 0 is the camera. The runtime draws only flats (textured
// screen-space quads) through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/d3d/device.h"

namespace ka4D {

constexpr int32_t kPrimitiveCount = 8192;
constexpr uint32_t kCameraFormat = 65536;

struct Material {
  float diffuse[4] = {1, 1, 1, 1};
  float ambient[4] = {0.5f, 0.5f, 0.5f, 0};
  float specular[4] = {1, 1, 1, 0};
  float emissive[4] = {0, 0, 0, 0};
  float power = 0.5f;
};

struct PrimitiveRecord {
  uint32_t vertexFormat = 0;                    // 0 free
  std::unique_ptr<host::D3DVertexBuffer> vertexBuffer;
  void* vertices = nullptr;                     // while mapped
  std::vector<uint16_t> indices;
  int32_t vertexCount = 0, indexCount = 0;
  host::D3DMatrix world, worldCopy;
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  int32_t texture = -1;
  Material material;
  int32_t mapCounter = -1;
  // Flat fields.
  float x = 0, y = 0, width = 0, height = 0;
  float red[4] = {0, 0, 0, 0}, green[4] = {0, 0, 0, 0}, blue[4] = {0, 0, 0, 0}, alpha[4] = {0, 0, 0, 0};
  float u[4] = {0, 0, 0, 0}, v[4] = {0, 0, 0, 0};

  host::TLVertex* TL() { return static_cast<host::TLVertex*>(vertices); }
};
// The records, reached by index. The table remembers one past the highest
// record ever handed out for writing: those above it still hold their reset
// state, so the reset at screen start-up and the release at its end need not
// walk (and fault in) the whole 3 MB when a game used a few records.
class PrimitiveRecords {
 public:
  constexpr PrimitiveRecords() : records_() {}
  // Records above the mark hold nothing to free: only those below it are
  // destroyed, so the end of the process does not walk the whole table.
  ~PrimitiveRecords() {
    for (size_t i = 0; i < used_; ++i) std::destroy_at(&records_[i]);
  }
  PrimitiveRecords(const PrimitiveRecords&) = delete;
  PrimitiveRecords& operator=(const PrimitiveRecords&) = delete;

  PrimitiveRecord& operator[](size_t i) {
    if (i >= used_) used_ = i + 1;
    return records_[i];
  }
  const PrimitiveRecord& operator[](size_t i) const { return records_[i]; }
  size_t Used() const { return used_; }
  // Only once every record from `n` up is back in its reset state.
  void ForgetFrom(size_t n) { used_ = n; }

 private:
  union {
    std::array<PrimitiveRecord, kPrimitiveCount> records_;
  };
  size_t used_ = 0;
};
extern PrimitiveRecords PrimitiveTable;

// The record at `index`, null outside the table.
PrimitiveRecord* Record(int32_t index);

// Clears every record and reserves record 0 as the camera.
void ResetObjects3D();
int32_t LockPrimitive(int32_t record);
void UnlockPrimitive(int32_t record);
int32_t CreateVertexBuffer(int32_t record);
void ReleasePrimitive(int32_t record);
void ReleaseAllObjects3D();
// Surface restore: every live record keeps or gets its vertex buffer.
void RecreateVertexBuffers();
void ResetPrimitiveMatrix(int32_t record);
// Draws the record's triangles; the index count, 0 when nothing was drawn.
int32_t DrawPrimitive(int32_t record);
// Draws `flat` (the full-screen flat) with blend mode mode − 1 for modes 1..7,
// the blend state unchanged otherwise; then blending off.
void DrawPrimitiveBlended(int32_t flat, int32_t mode);
// Rebinds texture stage 0 when the surface of the slot last given to it has
// changed (a picture swapped or freed meanwhile).
void SyncBoundTexture();
// The first free record from 1 up, 0 when the table is full.
int32_t FirstFreeRecord();

void SetCameraPosition(float x, float y, float z);
void ApplyCameraScale();
void ApplyViewTransform();

// D3DX-style row-vector product a × b.
host::D3DMatrix Multiply(const host::D3DMatrix& a, const host::D3DMatrix& b);

namespace test {
// Makes vertex-buffer creation fail while set.
void SetVertexBufferCreationFails(bool fail);
}  // namespace test

}  // namespace ka4D
