/*
 * Makes simple meshes and lights, and carries their settings to the 3D device. A shape builder
 * computes vertices and indices and hands them to MakeMesh, which takes a free record in
 * PrimitiveTable and returns its number. The setters then change only the record or light slot;
 * the Apply functions send those values to the device, so they must run before the draw that needs
 * them. For a mesh the order is position, translation, world transform, material, draw. The
 * projections at the end use the matrix saved by ApplyWorldTransform, so they answer for the
 * transform last applied.
 */
#include "runtime/platform/d3d_meshes.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/image_objects.h"

namespace ka4D {

// A slot's place in the table is also the light's number on the device, so entries must not be
// moved.
std::array<LightSlot, kLightCount> LightTable;

namespace {

using kaDraw::detail::Fail;
constexpr const char* kTooMany = "オブジェクト数が多過ぎます";
// Indices are 16-bit: a mesh of more vertices cannot be drawn.
constexpr int64_t kMaxMeshVertices = 65536;

// Finds a record that is in use. Record 0 is refused because MakeMesh reads 0 from FirstFreeRecord
// as no record left, and a vertex format of 0 marks a record without a mesh.
PrimitiveRecord* Live(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r || record == 0 || r->vertexFormat == 0) return nullptr;
  return r;
}

host::D3DMaterial DeviceMaterial(const Material& m) {
  host::D3DMaterial d;
  d.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
  d.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
  d.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
  d.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
  d.power = m.power;
  return d;
}

// The layout must match FVF_VERTEX: position, normal, then one texture coordinate pair, 32 bytes
// in all. The builders fill it in this order, and MakeMesh copies it as raw bytes.
struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Takes a record, fills it with `vertices` and `indices`; `name` is the
// creator's own name for the report.
int32_t MakeMesh(const char* name, const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices) {
  const int32_t idx = FirstFreeRecord();
  if (idx == 0) return Fail(name, kTooMany, 0);
  // Drops whatever the record still holds before it is filled again.
  ReleasePrimitive(idx);
  PrimitiveRecord& r = PrimitiveTable[size_t(idx)];
  // CreateVertexBuffer is given only the record number, so the format and the vertex count have to
  // be in the record first.
  r.vertexFormat = host::d3d::FVF_VERTEX;
  r.vertexCount = int32_t(vertices.size());
  r.indexCount = int32_t(indices.size());
  // The number is returned even without a buffer. The record then stays taken, and
  // DrawPrimitiveUntextured skips it because it has no vertex buffer.
  if (!CreateVertexBuffer(idx)) return idx;
  if (LockPrimitive(idx)) {
    static_assert(sizeof(MeshVertex) == 32);
    std::memcpy(r.vertices, vertices.data(), vertices.size() * sizeof(MeshVertex));
    UnlockPrimitive(idx);
  }
  r.indices = indices;
  return idx;
}

// Callers pass the count in 64 bits and before building anything, so a huge subdivision neither
// overflows the sum nor allocates memory. Exactly 65536 vertices still pass, as the highest index
// is then 65535.
bool TooBig(const char* name, int64_t vertices) {
  if (vertices <= kMaxMeshVertices) return false;
  Fail(name, "頂点数が多過ぎます", 0);
  return true;
}

// Builds the faces chosen by the low six bits of faces, bit 0 being +y and bit 5 +x, in the order
// of the table below. Each side is cut into n by n cells, and b or c of 0 takes the length a. With
// all six faces, n = 1 makes 24 vertices and 36 indices, and n = 103 is the largest that fits
// (64896 vertices).
int32_t Box(const char* name, int32_t n, int32_t faces, float a, float b, float c, bool inward) {
  if (n < 1) n = 1;
  if (b == 0) b = a;
  if (c == 0) c = a;
  int32_t faceCount = 0;
  for (int i = 0; i < 6; ++i) faceCount += (faces >> i) & 1;
  if (TooBig(name, int64_t(faceCount) * (int64_t(n) + 1) * (int64_t(n) + 1))) return 0;
  const float hx = a / 2, hy = b / 2, hz = c / 2;
  // Per face: centre offset, the two in-plane axes (half extents) and the outward normal.
  struct Face {
    float c[3], s[3], t[3], n[3];
  } f[6] = {
      {{0, hy, 0}, {hx, 0, 0}, {0, 0, -hz}, {0, 1, 0}},   // +y
      {{0, -hy, 0}, {hx, 0, 0}, {0, 0, hz}, {0, -1, 0}},  // -y
      {{0, 0, hz}, {-hx, 0, 0}, {0, -hy, 0}, {0, 0, 1}},  // +z
      {{0, 0, -hz}, {hx, 0, 0}, {0, -hy, 0}, {0, 0, -1}}, // -z
      {{-hx, 0, 0}, {0, 0, -hz}, {0, -hy, 0}, {-1, 0, 0}},// -x
      {{hx, 0, 0}, {0, 0, hz}, {0, -hy, 0}, {1, 0, 0}},   // +x
  };
  std::vector<MeshVertex> vs;
  std::vector<uint16_t> is;
  for (int k = 0; k < 6; ++k) {
    if (!((faces >> k) & 1)) continue;
    const Face& F = f[k];
    // Faces share no vertices, since a corner needs a different normal on each one. Every face
    // therefore counts its indices from its own first vertex.
    const size_t base = vs.size();
    const float sign = inward ? -1.0f : 1.0f;
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i) {
        // Both run from -1 to 1 across the face, so n = 2 gives -1, 0 and 1. Multiplied by the
        // half extents they reach exactly from edge to edge.
        const float s = 2.0f * float(i) / float(n) - 1.0f, t = 2.0f * float(j) / float(n) - 1.0f;
        vs.push_back({F.c[0] + s * F.s[0] + t * F.t[0], F.c[1] + s * F.s[1] + t * F.t[1],
                      F.c[2] + s * F.s[2] + t * F.t[2], sign * F.n[0], sign * F.n[1], sign * F.n[2],
                      float(i) / float(n), float(j) / float(n)});
      }
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        // p0 and p1 are neighbours in a row, p2 and p3 the same columns one row on. With n = 2 the
        // cell j = 1, i = 0 has the corners base + 3, 4, 6 and 7.
        const uint16_t p0 = uint16_t(base + size_t(j * (n + 1) + i)), p1 = uint16_t(p0 + 1);
        const uint16_t p2 = uint16_t(p0 + n + 1), p3 = uint16_t(p2 + 1);
        // The axes in the table are chosen so that s cross t is the outward normal, which makes
        // this order face outward. The inward box swaps two corners of each triangle, matching its
        // negated normals, and so shows its inner sides.
        if (!inward) is.insert(is.end(), {p0, p1, p2, p1, p3, p2});
        else is.insert(is.end(), {p0, p2, p1, p1, p2, p3});
      }
  }
  return MakeMesh(name, vs, is);
}

}  // namespace

// Only remembered here. It enters the world matrix when SetPrimitiveTranslation is called.
void SetPrimitivePosition(int32_t record, float x, float y, float z) {
  if (PrimitiveRecord* r = Live(record)) r->position[0] = x, r->position[1] = y, r->position[2] = z;
}
void SetPrimitiveTexture(int32_t record, int32_t slot) {
  if (PrimitiveRecord* r = Live(record)) r->texture = slot;
}
// Leaves the fourth component alone, so a fade set by SetMaterialDiffuseAlpha survives a change of
// colour.
void SetMaterialDiffuse(int32_t record, float r, float g, float b) {
  if (PrimitiveRecord* p = Live(record)) p->material.diffuse[0] = r, p->material.diffuse[1] = g, p->material.diffuse[2] = b;
}
void SetMaterialAmbient(int32_t record, float r, float g, float b) {
  if (PrimitiveRecord* p = Live(record)) p->material.ambient[0] = r, p->material.ambient[1] = g, p->material.ambient[2] = b;
}
void SetMaterialSpecular(int32_t record, float r, float g, float b) {
  if (PrimitiveRecord* p = Live(record))
    p->material.specular[0] = r, p->material.specular[1] = g, p->material.specular[2] = b;
}
void SetMaterialEmissive(int32_t record, float r, float g, float b) {
  if (PrimitiveRecord* p = Live(record))
    p->material.emissive[0] = r, p->material.emissive[1] = g, p->material.emissive[2] = b;
}
void SetMaterialPower(int32_t record, float power) {
  if (PrimitiveRecord* p = Live(record)) p->material.power = power;
}
void SetMaterialDiffuseAlpha(int32_t record, float a) {
  if (PrimitiveRecord* p = Live(record)) p->material.diffuse[3] = a;
}

void SetPrimitiveTranslation(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r) return;
  host::D3DMatrix t;
  t.m[3][0] = r->position[0];
  t.m[3][1] = r->position[1];
  t.m[3][2] = r->position[2];
  // Points are row vectors, so the right-hand factor acts last: a rotation or scale already in
  // world is applied before the move. Anything multiplied in after this call would turn or scale
  // the position as well.
  r->world = Multiply(r->world, t);
}

// Hands over the world matrix, keeps a copy for the projections, and resets world so that the next
// frame builds its transform from the start. Calling it twice in a row would therefore send the
// reset matrix the second time.
void ApplyWorldTransform(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r) return;
  if (host::D3DDevice* d = Device()) {
    d->SetTransform(host::d3d::TS_WORLD, r->world);
    d->GetTransform(host::d3d::TS_WORLD, &r->worldCopy);
  } else {
    // Without a device the matrix is copied directly, so the projections still have something
    // current to work with.
    r->worldCopy = r->world;
  }
  r->world = host::D3DMatrix{};
}

void ApplyMaterial(int32_t record) {
  PrimitiveRecord* r = Record(record);
  host::D3DDevice* d = Device();
  if (r && d) d->SetMaterial(DeviceMaterial(r->material));
}

// The device holds one material at a time, so it is set right before the draw; otherwise the mesh
// would take on the one applied last.
int32_t DrawPrimitiveLit(int32_t record) {
  ApplyMaterial(record);
  return DrawPrimitive(record);
}

int32_t DrawPrimitiveUntextured(int32_t record) {
  PrimitiveRecord* r = Record(record);
  if (!r || !r->vertexBuffer) return 0;
  SyncBoundTexture();
  if (host::D3DDevice* d = Device())
    d->DrawIndexedPrimitiveVB(*r->vertexBuffer, 0, uint32_t(r->vertexCount), r->indices.data(),
                              uint32_t(r->indexCount));
  // Adds indices, not triangles: a six-faced cube with n = 1 adds 36. The count and the returned
  // value are the same with or without a device.
  D3D.PolygonCounter += uint32_t(r->indexCount);
  return r->indexCount;
}

void RebindTexture() {
  host::D3DDevice* d = Device();
  if (!d) return;
  // A slot outside the object table, such as the initial -1, leaves the pointer null and so
  // unbinds the texture.
  const int32_t t = D3D.LastTexture;
  const host::Surface* s = nullptr;
  if (t >= 0 && t < kaDraw::kObjectCount) s = kaDraw::DrawObjectTable[size_t(t)].surface.get();
  d->SetTexture(0, s);
}

// LastTexture is kept, so RebindTexture can put the same texture back afterwards.
void UnbindTexture() {
  if (host::D3DDevice* d = Device()) d->SetTexture(0, nullptr);
}

void ResetLights() {
  // Slots already empty are left unwritten: at start-up none has been
  // written, and writing the table's untouched pages would map each of them.
  static const LightSlot kEmpty{};
  // The comparison below is made byte by byte. Padding would hold arbitrary values and make equal
  // slots look different.
  static_assert(sizeof(LightSlot) == sizeof(int32_t) + sizeof(host::D3DLight), "no padding to compare");
  for (int32_t i = 0; i < kLightCount; ++i) {
    LightSlot& slot = LightTable[size_t(i)];
    if (slot.used)
      if (host::D3DDevice* d = Device()) d->LightEnable(uint32_t(i), false);
    // Compares the whole slot rather than only its used mark, because Light::Release clears the
    // mark and leaves the light's values behind.
    if (std::memcmp(&slot, &kEmpty, sizeof slot) != 0) slot = LightSlot{};
  }
}

namespace Light {

// Takes the lowest unused slot, fills it and switches the light on. Types other than 1, 2 and 3
// keep the default type of D3DLight.
int32_t Create(int32_t type) {
  int32_t index = -1;
  for (int32_t i = 0; i < kLightCount && index < 0; ++i)
    if (LightTable[size_t(i)].used == 0) index = i;
  if (index < 0) return Fail("ka4D::Light::Create", kTooMany, 0);
  LightSlot& s = LightTable[size_t(index)];
  s.light = host::D3DLight{};
  switch (type) {
    case 1: s.light.type = host::d3d::LIGHT_DIRECTIONAL; break;
    case 2:
      s.light.type = host::d3d::LIGHT_SPOT;
      s.light.falloff = 1.0f;
      // Attenuation divides the brightness. The constant 0.1 here does not depend on distance,
      // while the point light's attenuation1 adds 0.1 to the divisor for each unit of distance.
      s.light.attenuation0 = 0.1f;
      break;
    case 3:
      s.light.type = host::d3d::LIGHT_POINT;
      s.light.attenuation1 = 0.1f;
      break;
    default: break;
  }
  s.used = 1;
  // The largest range whose square still fits in a float, so in effect the light has no limit.
  s.light.range = std::sqrt(FLT_MAX);
  s.light.diffuse = {1, 1, 1, 0};
  if (host::D3DDevice* d = Device()) {
    // The values go first, so the light is never switched on with those of the slot's former
    // owner.
    d->SetLight(uint32_t(index), s.light);
    d->LightEnable(uint32_t(index), true);
  }
  return index;
}

void Release(int32_t index) {
  if (index < 0 || index >= kLightCount) return;
  if (host::D3DDevice* d = Device()) d->LightEnable(uint32_t(index), false);
  // Only the mark is cleared. Create overwrites the old values when it takes the slot again.
  LightTable[size_t(index)].used = 0;
}

}  // namespace Light

void EnableLight(int32_t index) {
  if (index < 0 || index >= kLightCount) return;
  if (host::D3DDevice* d = Device()) d->LightEnable(uint32_t(index), true);
}

// Colours set with SetLightColor stay in the table until this call sends the slot to the device.
void ApplyLight(int32_t index) {
  if (index < 0 || index >= kLightCount) return;
  if (host::D3DDevice* d = Device()) d->SetLight(uint32_t(index), LightTable[size_t(index)].light);
}

void SetLightColor(int32_t index, float r, float g, float b) {
  if (index < 0 || index >= kLightCount) return;
  host::D3DLight& l = LightTable[size_t(index)].light;
  l.diffuse.r = r;
  l.diffuse.g = g;
  l.diffuse.b = b;
}

namespace {

// Steps shared by the projections: (x', y', z', w') and the screen point.
int32_t Project(const PrimitiveRecord& r, float px, float py, float pz, double* sx, double* sy, float* depth) {
  const host::D3DMatrix m = Multiply(Multiply(r.worldCopy, D3D.view), D3D.projection);
  const float x = px * m.m[0][0] + py * m.m[1][0] + pz * m.m[2][0] + m.m[3][0];
  const float y = px * m.m[0][1] + py * m.m[1][1] + pz * m.m[2][1] + m.m[3][1];
  const float z = px * m.m[0][2] + py * m.m[1][2] + pz * m.m[2][2] + m.m[3][2];
  const float w = px * m.m[0][3] + py * m.m[1][3] + pz * m.m[2][3] + m.m[3][3];
  if (w == 0.0f) return 0;
  const float d = z / w;
  // Written as a negated test so that a NaN is refused too. A point behind the camera has a
  // negative w: with planes at 1 and 1000, z = -5 gives a depth of about 1.2, which is above w =
  // -5, and is refused.
  if (!(d >= 0.0f) || d >= w) return 0;
  // Maps -1..1 to the viewport, with y turned over because screen rows grow downwards. In a 640 by
  // 480 viewport at 0, 0, the point (0.5, 0.5) lands on (480, 120).
  const int32_t hw = (D3D.viewport[2] - D3D.viewport[0]) / 2, hh = (D3D.viewport[3] - D3D.viewport[1]) / 2;
  *sx = (double(x) / w + 1.0) * hw + D3D.viewport[0];
  *sy = D3D.viewport[1] - (double(y) / w - 1.0) * hh;
  *depth = d;
  return 1;
}

// Converting a double that does not fit in 32 bits is undefined in C++, so such values and NaN
// give INT32_MIN. Others are truncated towards zero.
int32_t ToPixel(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// Accepts only FVF_VERTEX records, because the read below relies on their 32-byte stride and on
// the position being the first three floats. x, y and depth are written only on success.
int32_t ProjectVertex(int32_t record, int32_t vertex, int32_t* x, int32_t* y, float* depth) {
  PrimitiveRecord* r = Live(record);
  if (!r || r->vertexFormat != host::d3d::FVF_VERTEX || vertex < 0 || vertex >= r->vertexCount) return 0;
  if (!LockPrimitive(record)) return 0;
  float p[3];
  std::memcpy(p, static_cast<const uint8_t*>(r->vertices) + size_t(vertex) * 32u, sizeof p);
  // Unlocked before projecting, so that the failure return below cannot leave the buffer locked.
  UnlockPrimitive(record);
  double sx, sy;
  if (!Project(*r, p[0], p[1], p[2], &sx, &sy, depth)) return 0;
  *x = ToPixel(sx);
  *y = ToPixel(sy);
  return 1;
}

// Keeps the fraction of the screen point, whereas ProjectOriginToPixels cuts it off.
int32_t ProjectOrigin(int32_t record, float* x, float* y, float* depth) {
  PrimitiveRecord* r = Record(record);
  if (!r) return 0;
  // The record's origin: the bottom row of its world matrix copy, so (0, 0, 0).
  double sx, sy;
  if (!Project(*r, 0, 0, 0, &sx, &sy, depth)) return 0;
  *x = float(sx);
  *y = float(sy);
  return 1;
}

int32_t ProjectOriginToPixels(int32_t record, int32_t* x, int32_t* y, float* depth) {
  PrimitiveRecord* r = Record(record);
  if (!r) return 0;
  double sx, sy;
  if (!Project(*r, 0, 0, 0, &sx, &sy, depth)) return 0;
  *x = ToPixel(sx);
  *y = ToPixel(sy);
  return 1;
}

namespace Primitive {

// Makes n rings of 2n + 1 vertices plus one vertex for each pole, so n = 2 gives 12, and n = 180
// is the largest that fits (64982). a, b and c are full diameters, and b or c of 0 takes the value
// of a.
int32_t Sphere(int32_t n, int32_t uFlag, float a, float b, float c) {
  constexpr const char* kName = "ka4D::Primitive::Sphere";
  if (n < 1) n = 1;
  if (b == 0) b = a;
  if (c == 0) c = a;
  if (TooBig(kName, int64_t(n) * (2 * int64_t(n) + 1) + 2)) return 0;
  std::vector<MeshVertex> vs;
  std::vector<uint16_t> is;
  const double step = M_PI / n;
  for (int32_t ring = 1; ring <= n; ++ring) {
    const double t = step * ring;
    // The last column repeats the place of the first, because the texture's seam needs two
    // different u values at the same point.
    for (int32_t col = 0; col <= 2 * n; ++col) {
      const double g = step * col;
      const float sx = float(std::sin(t) * std::sin(g)), cy = float(std::cos(t)), sz = float(std::sin(t) * std::cos(g));
      // With uFlag set, u runs from 0 to 2 and the texture goes round twice. Otherwise it runs
      // once, from 1 down to 0.
      const float u = uFlag ? float(col) / float(n) : 1.0f - float(col) / float(2 * n);
      vs.push_back({a / 2 * sx, b / 2 * cy, c / 2 * sz, sx, cy, sz, u, float((1 - std::cos(t)) / 2)});
    }
  }
  const uint16_t top = uint16_t(vs.size());
  vs.push_back({0, b / 2, 0, 0, 1, 0, 0.5f, 0});
  const uint16_t bottom = uint16_t(vs.size());
  vs.push_back({0, -b / 2, 0, 0, -1, 0, 0.5f, 1});
  const int32_t w = 2 * n + 1;
  // Rings count from 1 but their vertices start at index 0. With n = 2 a ring has 5 vertices, so
  // ring 2, column 0 is index 5.
  auto at = [w](int32_t ring, int32_t col) { return uint16_t((ring - 1) * w + col); };
  for (int32_t col = 0; col < 2 * n; ++col) is.insert(is.end(), {top, at(1, col + 1), at(1, col)});
  for (int32_t ring = 1; ring < n; ++ring)
    for (int32_t col = 0; col < 2 * n; ++col)
      is.insert(is.end(), {at(ring, col), at(ring, col + 1), at(ring + 1, col), at(ring, col + 1),
                           at(ring + 1, col + 1), at(ring + 1, col)});
  for (int32_t col = 0; col < 2 * n; ++col) is.insert(is.end(), {bottom, at(n, col), at(n, col + 1)});
  return MakeMesh(kName, vs, is);
}

int32_t Cube(int32_t n, int32_t faces, float a, float b, float c) {
  return Box("ka4D::Primitive::Cube", n, faces, a, b, c, false);
}

// Meant to be seen from within: both the normals and the triangle order are turned round.
int32_t ReverseCube(int32_t n, int32_t faces, float a, float b, float c) {
  return Box("ka4D::Primitive::ReverseCube", n, faces, a, b, c, true);
}

// A flat grid in the xz plane, centred on the origin and facing +y. Rows run along x and columns
// along z, and b of 0 takes the length a. One row and one column give 4 vertices and the indices
// 0, 1, 2, 1, 3, 2.
int32_t Square(int32_t rows, int32_t columns, float a, float b) {
  constexpr const char* kName = "ka4D::Primitive::Square";
  if (rows < 1) rows = 1;
  if (columns < 1) columns = 1;
  if (b == 0) b = a;
  if (TooBig(kName, (int64_t(rows) + 1) * (int64_t(columns) + 1))) return 0;
  std::vector<MeshVertex> vs;
  std::vector<uint16_t> is;
  for (int32_t j = 0; j <= rows; ++j)
    for (int32_t k = 0; k <= columns; ++k)
      vs.push_back({a * float(j) / float(rows) - a / 2, 0, b * float(k) / float(columns) - b / 2, 0, 1, 0,
                    float(j) / float(rows), 1.0f - float(k) / float(columns)});
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t k = 0; k < columns; ++k) {
      const uint16_t p0 = uint16_t(j * (columns + 1) + k), p1 = uint16_t(p0 + 1);
      const uint16_t p2 = uint16_t(p0 + columns + 1), p3 = uint16_t(p2 + 1);
      is.insert(is.end(), {p0, p1, p2, p1, p3, p2});
    }
  return MakeMesh(kName, vs, is);
}

// An equilateral triangle in the xz plane, facing +y. s is the diameter of the circle through its
// corners, not the side length: s = 2 puts the tip at z = 1, and the sides are about 1.73 long.
int32_t Triangle(float s) {
  std::vector<MeshVertex> vs;
  const double angles[3] = {210, 90, 330};
  const float uv[3][2] = {{0, 1}, {0.5f, 0}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    const double t = angles[i] * M_PI / 180.0;
    vs.push_back({float(std::cos(t) * s / 2), 0, float(std::sin(t) * s / 2), 0, 1, 0, uv[i][0], uv[i][1]});
  }
  return MakeMesh("ka4D::Primitive::Triangle", vs, {0, 1, 2});
}

}  // namespace Primitive

}  // namespace ka4D
