/*
 * Creates, edits and draws flats: records of four screen-space vertices, ordered bottom-left,
 * top-left, bottom-right, top-right. The public routines first look the flat up with FlatRecord
 * and do nothing for any other record. Setters change the vertices between a lock and an unlock,
 * and what they write stays until something overwrites it; the draw routines replace positions and
 * texture coordinates but leave colours and rhw alone. Corner colours are also kept in the record,
 * from which the packed vertex colour is rebuilt.
 */
#include "runtime/platform/flat.h"

#include <cmath>

#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/draw_log.h"
#include "runtime/platform/image_objects.h"

namespace ka4D {

namespace {

// Shared by all Load calls, so a full table is reported once; Create reports it each time.
bool g_loadFullReported = false;

// Two triangles, bottom-left, top-left, bottom-right and then top-left, top-right, bottom-right,
// both clockwise on the screen.
constexpr uint16_t kFlatIndices[6] = {0, 1, 2, 1, 3, 2};

// A live flat record, null for anything else (record 0, free records, meshes).
PrimitiveRecord* FlatRecord(int32_t flat) {
  if (flat <= 0) return nullptr;
  PrimitiveRecord* r = Record(flat);
  if (!r || r->vertexFormat != host::d3d::FVF_TLVERTEX || r->vertexCount != 4) return nullptr;
  return r;
}

// The low byte of trunc(v × 255): values outside 0..1 are not clamped.
uint32_t Byte(float v) {
  // 0.5 gives 127, 1.5 gives 382 and wraps to 126, and -1 gives -255 and wraps to 1.
  const double d = std::trunc(double(v) * 255.0);
  // NaN, infinities and values beyond int32 become 0, because converting them to an integer would
  // be undefined.
  if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return 0;
  return uint32_t(int32_t(d)) & 0xFFu;
}

// Reads the picture size tables, for the draw routines; SurfaceSize reads the draw object's own
// size instead. Both give 0 by 0 for a slot outside the table, such as the -1 of a flat made by
// Create.
void PictureSize(const PrimitiveRecord& r, float* w, float* h) {
  *w = *h = 0;
  if (r.texture < 0 || r.texture >= kaDraw::kObjectCount) return;
  *w = float(kaDraw::PictureWidth[size_t(r.texture)]);
  *h = float(kaDraw::PictureHeight[size_t(r.texture)]);
}

void SurfaceSize(const PrimitiveRecord& r, float* w, float* h) {
  *w = *h = 0;
  if (r.texture < 0 || r.texture >= kaDraw::kObjectCount) return;
  *w = float(kaDraw::DrawObjectTable[size_t(r.texture)].width);
  *h = float(kaDraw::DrawObjectTable[size_t(r.texture)].height);
}

// Rebuilds the packed colour from the record's corner values, so changing the colour keeps the
// alpha set earlier and the other way round. A negative vertex means all four corners; `r` must be
// the record of `flat`.
void WriteDiffuse(PrimitiveRecord& r, int32_t flat, int vertex) {
  if (!LockPrimitive(flat)) return;
  auto write = [&](int i) { r.TL()[i].diffuse = CornerDiffuse(r.red[i], r.green[i], r.blue[i], r.alpha[i]); };
  if (vertex < 0) {
    for (int i = 0; i < 4; ++i) write(i);
  } else {
    write(vertex);
  }
  UnlockPrimitive(flat);
}

// Positions and texture coordinates of the axis-aligned quad at the flat's
// x, y with its size; u and v are left, top, right, bottom.
void WriteRect(int32_t flat, PrimitiveRecord& r, float uL, float vT, float uR, float vB) {
  if (!LockPrimitive(flat)) return;
  host::TLVertex* v = r.TL();
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  v[0].sx = x0, v[0].sy = y1, v[0].tu = uL, v[0].tv = vB;
  v[1].sx = x0, v[1].sy = y0, v[1].tu = uL, v[1].tv = vT;
  v[2].sx = x1, v[2].sy = y1, v[2].tu = uR, v[2].tv = vB;
  v[3].sx = x1, v[3].sy = y0, v[3].tu = uR, v[3].tv = vT;
  UnlockPrimitive(flat);
}

void SourceRect(int32_t flat, PrimitiveRecord& r, float W, float H, float left, float top, float right,
                float bottom) {
  // The half texel is added to both edge and size: for a 64-wide texture, edges 0 and 64 give 0.5
  // / 64.5, about 0.008, and exactly 1. It also keeps the divisor at 0.5 when the size is 0.
  const float uL = (left + 0.5f) / (W + 0.5f), uR = (right + 0.5f) / (W + 0.5f);
  const float vT = (top + 0.5f) / (H + 0.5f), vB = (bottom + 0.5f) / (H + 0.5f);
  WriteRect(flat, r, uL, vT, uR, vB);
}

// Steps shared by Load and Create; the new record, 0 when the table is full.
int32_t NewFlat(int32_t texture, int32_t w, int32_t h, bool fullCorners) {
  const int32_t idx = FirstFreeRecord();
  if (idx == 0) return 0;
  ReleasePrimitive(idx);
  PrimitiveRecord& r = PrimitiveTable[size_t(idx)];
  // Format and counts come before CreateVertexBuffer, which sizes the buffer and indices from
  // them, and before the setters below, whose FlatRecord check needs this format and four
  // vertices.
  r.vertexFormat = host::d3d::FVF_TLVERTEX;
  r.vertexCount = 4;
  r.indexCount = 6;
  CreateVertexBuffer(idx);
  if (LockPrimitive(idx)) {
    for (int i = 0; i < 4; ++i) r.TL()[i] = host::TLVertex{0, 0, 0, 0.99f, 0xFFFFFFFFu, 0xFF000000u, 0, 0};
    UnlockPrimitive(idx);
  }
  // When the buffer could not be made the index array is still empty, and the flat is returned
  // without either.
  if (r.indices.size() == 6)
    for (int i = 0; i < 6; ++i) r.indices[size_t(i)] = kFlatIndices[i];
  r.texture = texture;
  r.width = float(w);
  r.height = float(h);
  SetFlatColor(idx, 1, 1, 1);
  SetFlatAlpha(idx, 1);
  // Create covers the whole texture from 0 to 1, while Load stays 0.01 inside each edge.
  if (fullCorners) SetFlatTexCoords(idx, 0, 0, 1, 0, 0, 1, 1, 1);
  else SetFlatTexCoords(idx, 0.01f, 0.01f, 0.99f, 0.01f, 0.01f, 0.99f, 0.99f, 0.99f);
  return idx;
}

}  // namespace

uint32_t CornerDiffuse(float r, float g, float b, float a) {
  return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

namespace Flat {

int32_t Load(int32_t textureSlot) {
  int32_t w = 0, h = 0;
  // A slot outside this range still gets a flat, only with size 0 by 0.
  if (textureSlot > 0 && textureSlot < kaDraw::kObjectCount) {
    w = kaDraw::DrawObjectTable[size_t(textureSlot)].width;
    h = kaDraw::DrawObjectTable[size_t(textureSlot)].height;
  }
  const int32_t idx = NewFlat(textureSlot, w, h, false);
  if (idx == 0 && !g_loadFullReported) {
    g_loadFullReported = true;
    return kaDraw::detail::Fail("ka4D::Flat::Load",
                                "オブジェクト数が多過ぎます。一部オブジェクトが描画されない可能性があります。", 0);
  }
  return idx;
}

int32_t Create() {
  const int32_t idx = NewFlat(-1, 0, 0, true);
  if (idx == 0) return kaDraw::detail::Fail("ka4D::Flat::Create", "オブジェクト数が多過ぎます", 0);
  return idx;
}

void Release(int32_t flat) { ReleasePrimitive(flat); }

}  // namespace Flat

void DrawFlat(int32_t flat, float x, float y, float left, float top, float right, float bottom) {
  // The size on screen is that of the source rectangle, so the picture is drawn unscaled.
  DrawFlatSized(flat, x, y, left, top, right, bottom, right - left, bottom - top);
}

void DrawFlatAt(int32_t x, int32_t y, int32_t flat, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  DrawFlat(flat, float(x), float(y), float(left), float(top), float(right), float(bottom));
}

void DrawFlatSized(int32_t flat, float x, float y, float left, float top, float right, float bottom, float width,
                   float height) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  float W, H;
  PictureSize(*r, &W, &H);
  // Position and size stay in the record after the draw; a later SetFlatSourceRect builds its
  // rectangle from this x and y.
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  SourceRect(flat, *r, W, H, left, top, right, bottom);
  DrawPrimitive(flat);
}

void DrawFlatRotated(int32_t flat, int32_t mirror, float x, float y, float angle, float left, float top,
                     float right, float bottom, float width, float height) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  // Half a texel inwards when the source is exactly the flat's size.
  const float du = right - left == width ? 0.5f : 0.0f;
  const float dv = bottom - top == height ? 0.5f : 0.0f;
  // Position and size.
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  // Texture coordinates of the corners, mirrored as asked.
  float W, H;
  PictureSize(*r, &W, &H);
  // Plain edges shift by +du and mirrored ones by -du. For a 64-wide texture drawn from 0 to 64 at
  // width 64, the plain pair is about 0.008 and 1, the mirrored pair about -0.008 and 1. When the
  // width differs from the source, du is 0 and the edges are simply left / W and right / W.
  const float uL = (left + du) / (W + du), uR = (right + du) / (W + du);
  const float umL = (left - du) / (W - du), umR = (right - du) / (W - du);
  const float vT = (top + dv) / (H + dv), vB = (bottom + dv) / (H + dv);
  const float vmT = (top - dv) / (H - dv), vmB = (bottom - dv) / (H - dv);
  // Per vertex 0..3: u, v.
  float uv[4][2];
  // 1 swaps left and right, 2 swaps top and bottom, 3 does both; any other value draws unmirrored.
  switch (mirror) {
    case 1:
      uv[0][0] = umR, uv[0][1] = vB, uv[1][0] = umR, uv[1][1] = vT;
      uv[2][0] = umL, uv[2][1] = vB, uv[3][0] = umL, uv[3][1] = vT;
      break;
    case 2:
      uv[0][0] = uL, uv[0][1] = vmT, uv[1][0] = uL, uv[1][1] = vmB;
      uv[2][0] = uR, uv[2][1] = vmT, uv[3][0] = uR, uv[3][1] = vmB;
      break;
    case 3:
      uv[0][0] = umR, uv[0][1] = vmT, uv[1][0] = umR, uv[1][1] = vmB;
      uv[2][0] = umL, uv[2][1] = vmT, uv[3][0] = umL, uv[3][1] = vmB;
      break;
    default:
      uv[0][0] = uL, uv[0][1] = vB, uv[1][0] = uL, uv[1][1] = vT;
      uv[2][0] = uR, uv[2][1] = vB, uv[3][0] = uR, uv[3][1] = vT;
      break;
  }
  // The corners rotated about the centre.
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  const double cx = double(x) + double(width) / 2, cy = double(y) + double(height) / 2;
  const double hw = double(width) / 2, hh = double(height) / 2;
  // Offsets from the centre in vertex order, bottom-left first, matching the rows of uv.
  const double off[4][2] = {{-hw, hh}, {-hw, -hh}, {hw, hh}, {hw, -hh}};
  // Written into the flat's vertices.
  if (LockPrimitive(flat)) {
    host::TLVertex* v = r->TL();
    for (int i = 0; i < 4; ++i) {
      // The angle is in radians and, as y grows downwards, a positive one turns clockwise. With
      // half sizes 10 and 5, a quarter turn takes the top-left offset (-10, -5) to (5, -10), the
      // upper right.
      v[i].sx = float(off[i][0] * c - off[i][1] * s + cx);
      v[i].sy = float(off[i][0] * s + off[i][1] * c + cy);
      v[i].tu = uv[i][0];
      v[i].tv = uv[i][1];
    }
    UnlockPrimitive(flat);
  }
  DrawPrimitive(flat);
}

// Changes the flat without drawing it: x and y stay, the size becomes that of the source
// rectangle, and the texture coordinates are scaled by the surface size rather than the picture
// size.
void SetFlatSourceRect(int32_t flat, float left, float top, float right, float bottom) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  float W, H;
  SurfaceSize(*r, &W, &H);
  r->width = right - left;
  r->height = bottom - top;
  SourceRect(flat, *r, W, H, left, top, right, bottom);
}

// Takes the corners in reading order and stores them in vertex order. The record's own x, y, width
// and height are not touched, so the next routine that writes a rectangle replaces these corners.
void SetFlatCorners(int32_t flat, float xTL, float yTL, float xTR, float yTR, float xBL, float yBL, float xBR,
                    float yBR) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r || !LockPrimitive(flat)) return;
  host::TLVertex* v = r->TL();
  v[0].sx = xBL, v[0].sy = yBL;
  v[1].sx = xTL, v[1].sy = yTL;
  v[2].sx = xBR, v[2].sy = yBR;
  v[3].sx = xTR, v[3].sy = yTR;
  UnlockPrimitive(flat);
}

void SetFlatTexCoords(int32_t flat, float uTL, float vTL, float uTR, float vTR, float uBL, float vBL, float uBR,
                      float vBR) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  // Reordered from reading order to vertex order.
  const float u[4] = {uBL, uTL, uBR, uTR}, v[4] = {vBL, vTL, vBR, vTR};
  for (int i = 0; i < 4; ++i) {
    r->u[i] = u[i];
    r->v[i] = v[i];
  }
  // The record's copy is already updated, so it keeps the new coordinates even when the buffer
  // cannot be locked.
  if (!LockPrimitive(flat)) return;
  for (int i = 0; i < 4; ++i) {
    r->TL()[i].tu = u[i];
    r->TL()[i].tv = v[i];
  }
  UnlockPrimitive(flat);
}

void SetFlatColor(int32_t flat, float red, float green, float blue) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  for (int i = 0; i < 4; ++i) {
    r->red[i] = red;
    r->green[i] = green;
    r->blue[i] = blue;
  }
  WriteDiffuse(*r, flat, -1);
}

void SetFlatAlpha(int32_t flat, float a) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r) return;
  for (float& v : r->alpha) v = a;
  WriteDiffuse(*r, flat, -1);
}

void SetFlatCornerColor(int32_t flat, int32_t vertex, float red, float green, float blue) {
  PrimitiveRecord* r = FlatRecord(flat);
  // The range check matters twice: the colour arrays have four entries, and WriteDiffuse would
  // take a negative vertex as all four.
  if (!r || vertex < 0 || vertex > 3) return;
  r->red[vertex] = red;
  r->green[vertex] = green;
  r->blue[vertex] = blue;
  WriteDiffuse(*r, flat, vertex);
}

// The values go straight to vertices 0 to 3, so unlike SetFlatCorners the order is bottom-left,
// top-left, bottom-right, top-right.
void SetFlatRhw(int32_t flat, float rhw0, float rhw1, float rhw2, float rhw3) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r || !LockPrimitive(flat)) return;
  const float w[4] = {rhw0, rhw1, rhw2, rhw3};
  for (int i = 0; i < 4; ++i) r->TL()[i].rhw = w[i];
  UnlockPrimitive(flat);
}

bool FlatTextureSize(int32_t flat, float* width, float* height) {
  PrimitiveRecord* r = FlatRecord(flat);
  // Slot 0 counts as no texture here; on false, width and height are left unwritten.
  if (!r || r->texture <= 0 || r->texture >= kaDraw::kObjectCount) return false;
  SurfaceSize(*r, width, height);
  return true;
}

// `c` must point to four corners in vertex order, bottom-left first. Their u and v are used as
// given, without the half-texel shift, and the record's position and size stay as they were.
void DrawFlatQuad(int32_t flat, const QuadCorner* c) {
  PrimitiveRecord* r = FlatRecord(flat);
  if (!r || !c) return;
  if (LockPrimitive(flat)) {
    for (int i = 0; i < 4; ++i) {
      host::TLVertex& v = r->TL()[i];
      v.sx = c[i].x;
      v.sy = c[i].y;
      v.tu = c[i].u;
      v.tv = c[i].v;
    }
    UnlockPrimitive(flat);
  }
  DrawPrimitive(flat);
}

namespace test {
void ResetFlatReport() { g_loadFullReported = false; }
}  // namespace test

}  // namespace ka4D
