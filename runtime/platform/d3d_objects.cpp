/*
 * Keeps the life cycle of the 3D records and draws them. A record is live while its vertexFormat
 * is not 0: CreateVertexBuffer builds its buffer and index array from the format and counts,
 * LockPrimitive and UnlockPrimitive bracket access to the vertices, and DrawPrimitive hands the
 * result to the device. Releasing resets the format to 0, which is what FirstFreeRecord looks for.
 * D3D.LastTexture remembers the slot last bound, so draws compare against it before binding again.
 * Record 0 holds the camera, whose world matrix ApplyViewTransform turns into the view.
 */
#include "runtime/platform/d3d_objects.h"

#include "host/core/results.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/image_objects.h"

namespace ka4D {

// Built at compile time: the table costs nothing until records are used.
constinit PrimitiveRecords PrimitiveTable;

namespace {

bool g_vbFails = false;

// Back to a free record; corner colours and texture coordinates stay.
void ResetRecord(PrimitiveRecord& r) {
  r.vertexFormat = 0;
  r.vertexBuffer.reset();
  r.vertices = nullptr;
  // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
  std::vector<uint16_t>().swap(r.indices);
  r.vertexCount = r.indexCount = 0;
  for (float& p : r.position) p = 0;
  for (float& p : r.rotation) p = 0;
  for (float& s : r.scale) s = 1;
  r.texture = -1;
  // -1 means not mapped; the first lock brings it to 0.
  r.mapCounter = -1;
  r.x = r.y = r.width = r.height = 0;
  r.material = Material{};
  r.world = host::D3DMatrix{};
  r.worldCopy = host::D3DMatrix{};
}

bool Drawable(uint32_t format) {
  return format == host::d3d::FVF_VERTEX || format == host::d3d::FVF_LVERTEX || format == host::d3d::FVF_TLVERTEX;
}

}  // namespace

// The indexing raises the table's mark, so merely asking for a record extends the range that the
// reset and release loops walk.
PrimitiveRecord* Record(int32_t index) {
  if (index < 0 || index >= kPrimitiveCount) return nullptr;
  return &PrimitiveTable[size_t(index)];
}

void ResetObjects3D() {
  for (size_t i = 0; i < PrimitiveTable.Used(); ++i) {
    PrimitiveRecord& r = PrimitiveTable[i];
    ResetRecord(r);
    for (int k = 0; k < 4; ++k) r.red[k] = r.green[k] = r.blue[k] = r.alpha[k] = r.u[k] = r.v[k] = 0;
  }
  // Allowed only after the loop has reset every record below the mark. Writing the camera's format
  // next raises the mark to 1 again.
  PrimitiveTable.ForgetFrom(0);
  PrimitiveTable[0].vertexFormat = kCameraFormat;
}

// Scans upwards, so the lowest released record is reused first. With records 1 and 2 live it
// returns 3, and the mark becomes 4.
int32_t FirstFreeRecord() {
  for (int32_t i = 1; i < kPrimitiveCount; ++i)
    if (PrimitiveTable[size_t(i)].vertexFormat == 0) return i;
  return 0;
}

// Locks nest: the first takes mapCounter from -1 to 0 and maps the buffer, a second takes it to 1
// and reuses the pointer. Each successful lock needs one UnlockPrimitive; a failed one puts the
// counter back to -1 and needs none.
int32_t LockPrimitive(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r) return 0;
  if (++r->mapCounter > 0) return 1;
  void* data = nullptr;
  if (!Drawable(r->vertexFormat) || !r->vertexBuffer || r->vertexBuffer->Lock(&data) != host::D3D_OK) {
    r->mapCounter = -1;
    return 0;
  }
  r->vertices = data;
  return 1;
}

void UnlockPrimitive(int32_t record) {
  PrimitiveRecord* r = Record(record);
  // Nothing to undo for a record that was never mapped.
  if (!r || r->mapCounter < 0) return;
  // Only the outermost unlock, at counter 0, unmaps the buffer.
  if (r->mapCounter == 0) {
    if (r->vertexBuffer) r->vertexBuffer->Unlock();
    r->vertices = nullptr;
  }
  --r->mapCounter;
}

int32_t CreateVertexBuffer(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r) return 0;
  // An existing buffer is kept together with its indices, which lets RecreateVertexBuffers call
  // this for live records.
  if (r->vertexBuffer) return 1;
  if (g_vbFails || r->vertexCount < 0 || r->indexCount < 0)
    return kaDraw::detail::Fail("ka4D::CreateVertexBuffer", "頂点バッファを生成できません", host::DDERR_OUTOFMEMORY);
  const bool system = (D3D.DeviceFlags & 4) == 0;
  r->vertexBuffer = std::make_unique<host::D3DVertexBuffer>(r->vertexFormat, uint32_t(r->vertexCount), system);
  // The indices start as zeros; the caller fills them in afterwards, as NewFlat does.
  r->indices.assign(size_t(r->indexCount), 0);
  return 1;
}

void ReleasePrimitive(int32_t record) {
  PrimitiveRecord* r = Record(record);
  // The camera is never released.
  if (!r || record == 0) return;
  ResetRecord(*r);
}

void ReleaseAllObjects3D() {
  for (size_t i = 0; i < PrimitiveTable.Used(); ++i) {
    const uint32_t f = PrimitiveTable[i].vertexFormat;
    // The range leaves out free records (0) and the camera's format, 65536.
    if (f >= 1 && f <= 65534) ReleasePrimitive(int32_t(i));
  }
}

void RecreateVertexBuffers() {
  for (size_t i = 1; i < PrimitiveTable.Used(); ++i) {
    const uint32_t f = PrimitiveTable[i].vertexFormat;
    if (f >= 1 && f <= 65534) CreateVertexBuffer(int32_t(i));
  }
}

void ResetPrimitiveMatrix(int32_t record) {
  if (PrimitiveRecord* r = Record(record)) r->world = host::D3DMatrix{};
}

namespace {
const host::Surface* SlotSurface(int32_t slot) {
  if (slot < 0 || slot >= kaDraw::kObjectCount) return nullptr;
  return kaDraw::DrawObjectTable[size_t(slot)].surface.get();
}
}  // namespace

void SyncBoundTexture() {
  host::D3DDevice* d = Device();
  if (!d) return;
  // A slot whose picture was swapped or freed since it was bound has another
  // surface (or none) now: the device must never sample the old one.
  const host::Surface* s = SlotSurface(D3D.LastTexture);
  // Compares with the surface the device really holds, since the slot number can stay the same
  // while its surface changes.
  if (d->Texture() != s) d->SetTexture(0, s);
}

int32_t DrawPrimitive(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r || !r->vertexBuffer || !Drawable(r->vertexFormat)) return 0;
  host::D3DDevice* d = Device();
  // Record textures are slot numbers; a slot outside the object table, such as -1, binds no
  // surface.
  if (r->texture != D3D.LastTexture) {
    D3D.LastTexture = r->texture;
    if (d) d->SetTexture(0, SlotSurface(r->texture));
  } else {
    SyncBoundTexture();
  }
  if (d)
    d->DrawIndexedPrimitiveVB(*r->vertexBuffer, 0, uint32_t(r->vertexCount), r->indices.data(),
                              uint32_t(r->indexCount));
  D3D.PolygonCounter += uint32_t(r->indexCount);
  return r->indexCount;
}

void DrawPrimitiveBlended(int32_t flat, int32_t mode) {
  if (mode >= 1 && mode <= 7) SetBlendMode(mode - 1);
  DrawPrimitive(flat);
  SetBlendMode(0);
}

// The product is built in a separate matrix, so the result may be assigned over either operand, as
// ApplyCameraScale does.
host::D3DMatrix Multiply(const host::D3DMatrix& a, const host::D3DMatrix& b) {
  host::D3DMatrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      m.m[i][j] = s;
    }
  return m;
}

// Stored negated, because moving the camera one way shifts the world the other way: a camera at z
// = -5 stores 5.
void SetCameraPosition(float x, float y, float z) {
  PrimitiveRecord& c = PrimitiveTable[0];
  c.position[0] = -x;
  c.position[1] = -y;
  c.position[2] = -z;
}

void ApplyCameraScale() {
  PrimitiveRecord& c = PrimitiveTable[0];
  host::D3DMatrix s;
  s.m[0][0] = c.scale[0];
  s.m[1][1] = c.scale[1];
  s.m[2][2] = c.scale[2];
  // With row vectors the right-hand factor acts last, so the scale applies after whatever the
  // camera's world matrix already holds.
  c.world = Multiply(c.world, s);
}

void ApplyViewTransform() {
  PrimitiveRecord& c = PrimitiveTable[0];
  if (host::D3DDevice* d = Device()) {
    d->SetTransform(host::d3d::TS_VIEW, c.world);
    d->GetTransform(host::d3d::TS_VIEW, &D3D.view);
  } else {
    D3D.view = c.world;
  }
  // The matrix is consumed here, so camera transforms must be built up before this call and start
  // afresh after it.
  c.world = host::D3DMatrix{};
}

namespace test {
void SetVertexBufferCreationFails(bool fail) { g_vbFails = fail; }
}  // namespace test

}  // namespace ka4D
