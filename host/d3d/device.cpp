// The device's set-up and state: formats and capability profiles, Z and
// vertex buffers, render and texture stage states, transforms and lighting,
// clears, and the draw calls that hand triangles to the rasteriser.

#include "host/d3d/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/core/results.h"

#include "host/d3d/rect_spans.h"
#include "host/d3d/sampling.h"

namespace host {

using namespace d3d_detail;

namespace {

// Built from the default on first use. The test setters assign to the same object, so a reference
// taken earlier from CurrentD3DProfile sees the new profile.
D3DProfile& ProfileSlot() {
  static D3DProfile p = DefaultD3DProfile();
  return p;
}

}  // namespace

namespace {

// The eye's world position for a view matrix (row vectors: p × view): minus
// its translation through the inverse of its 3 x 3 part; the origin when that
// part cannot be inverted.
void EyeOfView(const D3DMatrix& v, float eye[3]) {
  const float(&m)[4][4] = v.m;
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  eye[0] = eye[1] = eye[2] = 0;
  // Written as a negated comparison so that a NaN determinant also leaves the eye at the origin.
  if (!(std::fabs(det) > 1e-12f)) return;
  float inv[3][3];
  // Each entry is a transposed cofactor over the determinant.
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  // The view maps p to p × M + t, so the point that lands on the origin is -t × inverse(M). With
  // no rotation and t = (0, 0, 5) the eye is at (0, 0, -5).
  for (int j = 0; j < 3; ++j) eye[j] = -(m[3][0] * inv[0][j] + m[3][1] * inv[1][j] + m[3][2] * inv[2][j]);
}

}  // namespace

// ---- Formats and profiles ----

D3DPixelFormat FormatOf(PixelFormat f) {
  const PixelFormatDesc d = Describe(f);
  D3DPixelFormat p;
  p.flags = d3d::DDPF_RGB | (d.alphaMask ? d3d::DDPF_ALPHAPIXELS : 0);
  p.bitCount = d.bitCount;
  p.redMask = d.redMask;
  p.greenMask = d.greenMask;
  p.blueMask = d.blueMask;
  p.alphaMask = d.alphaMask;
  return p;
}

// Compares the bit count and all four masks but not the flags; the alpha mask separates formats
// that share their colour masks. *out stays untouched when nothing matches.
bool SurfaceFormatOf(const D3DPixelFormat& f, PixelFormat* out) {
  for (PixelFormat c : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8, PixelFormat::A1R5G5B5, PixelFormat::A4R4G4B4,
                        PixelFormat::A8R8G8B8}) {
    const PixelFormatDesc d = Describe(c);
    if (d.bitCount == f.bitCount && d.redMask == f.redMask && d.greenMask == f.greenMask &&
        d.blueMask == f.blueMask && d.alphaMask == f.alphaMask) {
      *out = c;
      return true;
    }
  }
  return false;
}

D3DProfile DefaultD3DProfile() {
  D3DProfile p;
  D3DDeviceProfile d;
  D3DPixelFormat z16, z32;
  z16.flags = z32.flags = d3d::DDPF_ZBUFFER;
  z16.bitCount = 16;
  z32.bitCount = 32;
  d.zFormats = {z16, z32};
  d.textureFormats = {FormatOf(PixelFormat::R5G6B5), FormatOf(PixelFormat::A1R5G5B5),
                      FormatOf(PixelFormat::A4R4G4B4), FormatOf(PixelFormat::X8R8G8B8),
                      FormatOf(PixelFormat::A8R8G8B8)};
  p.devices.push_back(d);
  return p;
}

const D3DProfile& CurrentD3DProfile() { return ProfileSlot(); }

namespace test {
void SetD3DNarrowSimd(bool on) { d3d_detail::test::SetNarrowSimd(on); }
void SetD3DStagedRows(bool on) { d3d_detail::test::SetStagedRows(on); }
void SetD3DProfile(const D3DProfile& profile) { ProfileSlot() = profile; }
void ResetD3DProfile() { ProfileSlot() = DefaultD3DProfile(); }
}  // namespace test

// ---- Z buffer and vertex buffers ----

ZBuffer::ZBuffer(int32_t width, int32_t height, uint32_t depthBits)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), depthBits_(depthBits) {
  // One float per pixel whatever depthBits says. The sizes are at least 1 by now, and widening
  // them before the product avoids 32-bit overflow.
  depths_.resize(size_t(width_) * size_t(height_));
}

// Puts the recorded value fillZ_ into the whole buffer and clears the flag that marks a fill as
// outstanding.
void ZBuffer::WriteFill() {
  filling_ = false;
  std::fill(depths_.begin(), depths_.end(), fillZ_);
}

// Only the flag is cleared; the depths are not reset, so a caller that needs known values has to
// clear them.
int32_t ZBuffer::Restore() {
  lost_ = false;
  return DD_OK;
}

D3DVertexBuffer::D3DVertexBuffer(uint32_t format, uint32_t count, bool systemMemory)
    : format_(format), count_(count), systemMemory_(systemMemory) {
  // Each vertex takes 32 bytes whatever the format; TransformVertices and the draw calls step
  // through the data by that size.
  data_.assign(size_t(count) * 32u, 0);
}

// One lock at a time: a second one fails until Unlock, and DrawIndexedPrimitiveVB refuses the
// buffer meanwhile.
int32_t D3DVertexBuffer::Lock(void** data) {
  if (locked_) return DDERR_SURFACEBUSY;
  locked_ = true;
  *data = data_.data();
  return D3D_OK;
}

int32_t D3DVertexBuffer::Unlock() {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  return D3D_OK;
}

// ---- Device ----

D3DDevice::D3DDevice(Surface* target, ZBuffer* zbuffer) : target_(target), zbuffer_(zbuffer) {
  // The device's defaults.
  rs_[d3d::RS_TEXTUREPERSPECTIVE] = 1;
  rs_[d3d::RS_ZENABLE] = zbuffer ? d3d::ZB_TRUE : d3d::ZB_FALSE;
  rs_[d3d::RS_FILLMODE] = d3d::FILL_SOLID;
  rs_[d3d::RS_SHADEMODE] = d3d::SHADE_GOURAUD;
  rs_[d3d::RS_ZWRITEENABLE] = 1;
  rs_[d3d::RS_SRCBLEND] = d3d::BLEND_ONE;
  rs_[d3d::RS_DESTBLEND] = d3d::BLEND_ZERO;
  rs_[d3d::RS_CULLMODE] = d3d::CULL_CCW;
  rs_[d3d::RS_ZFUNC] = d3d::CMP_LESSEQUAL;
  rs_[d3d::RS_ALPHAFUNC] = d3d::CMP_ALWAYS;
  rs_[d3d::RS_LIGHTING] = 1;
  tss_[d3d::TSS_COLOROP] = d3d::TOP_MODULATE;
  tss_[d3d::TSS_COLORARG1] = d3d::TA_TEXTURE;
  tss_[d3d::TSS_COLORARG2] = d3d::TA_CURRENT;
  tss_[d3d::TSS_ALPHAOP] = d3d::TOP_SELECTARG1;
  tss_[d3d::TSS_ALPHAARG1] = d3d::TA_TEXTURE;
  tss_[d3d::TSS_ALPHAARG2] = d3d::TA_CURRENT;
  tss_[d3d::TSS_MAGFILTER] = d3d::TFG_POINT;
  tss_[d3d::TSS_MINFILTER] = d3d::TFN_POINT;
  if (target) viewport_ = {0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
}

int32_t D3DDevice::BeginScene() {
  if (!target_) return DDERR_GENERIC;
  // Loss is tested before the scene flag, so a lost surface is reported even when a scene is
  // already open.
  if (target_->IsLost() || (zbuffer_ && zbuffer_->IsLost())) return DDERR_SURFACELOST;
  if (inScene_) return D3DERR_SCENE_IN_SCENE;
  inScene_ = true;
  return D3D_OK;
}

int32_t D3DDevice::EndScene() {
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  return D3D_OK;
}

// Needs a target but no open scene. Each rectangle is cut to the viewport and the target; without
// rectangles the whole viewport is cleared. The last parameter is ignored.
int32_t D3DDevice::Clear(uint32_t count, const D3DClearRect* rects, uint32_t flags, uint32_t argb, float z,
                         uint32_t) {
  if (!target_) return DDERR_GENERIC;
  if (target_->IsLost()) return DDERR_SURFACELOST;
  const Layout l = LayoutOf(target_->Format());
  const uint32_t pixel = Encode(FromArgb(argb), l);
  const size_t bytes = l.is16 ? 2 : 4;
  // Black, white and the like are one byte repeated: a memset.
  const bool oneByte = l.is16 ? (pixel & 0xFF) == (pixel >> 8 & 0xFF)
                              : pixel == (pixel & 0xFF) * 0x01010101u;
  auto clearRect = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // With a viewport at x = 10 and 100 wide, a rectangle from -5 to 50 is cut to 10..50.
    x0 = std::max({x0, viewport_.x, 0});
    y0 = std::max({y0, viewport_.y, 0});
    x1 = std::min({x1, viewport_.x + viewport_.width, target_->Width()});
    y1 = std::min({y1, viewport_.y + viewport_.height, target_->Height()});
    // An empty height needs no test: the row loop then does not run, and the whole-buffer fill
    // below requires y1 to reach a height of at least 1.
    if (x0 >= x1) return;
    uint32_t rowFlags = flags;
    if ((flags & d3d::CLEAR_ZBUFFER) && zbuffer_ && x0 == 0 && y0 == 0 && x1 >= zbuffer_->Width() &&
        y1 >= zbuffer_->Height()) {
      // One fill replaces the depth writes of all rows, so the bit is dropped from rowFlags; flags
      // keeps its value for the colour part.
      zbuffer_->Fill(z);  // all of it
      rowFlags &= ~uint32_t(d3d::CLEAR_ZBUFFER);
    }
    // Whole rows at fill speed: the runtime clears every frame.
    for (int32_t y = y0; y < y1; ++y) {
      if (flags & d3d::CLEAR_TARGET) {
        uint8_t* row = target_->Row(y) + size_t(x0) * bytes;
        // Other colours are written pixel by pixel into the first row only, and later rows are
        // copied from it. The rows must therefore run from y0 downwards.
        if (oneByte) std::memset(row, int(pixel & 0xFF), size_t(x1 - x0) * bytes);
        else if (y == y0) for (int32_t x = 0; x < x1 - x0; ++x) WritePixel(row, x, l.is16, pixel);
        else std::memcpy(row, target_->Row(y0) + size_t(x0) * bytes, size_t(x1 - x0) * bytes);
      }
      if ((rowFlags & d3d::CLEAR_ZBUFFER) && zbuffer_ && y < zbuffer_->Height()) {
        float* zr = zbuffer_->Row(y);
        // The Z buffer may be smaller than the target; rows and columns outside it are left out.
        const int32_t zx1 = std::min(x1, zbuffer_->Width());
        if (x0 < zx1) std::fill(zr + x0, zr + zx1, z);
      }
    }
  };
  if (count == 0 || !rects) {
    clearRect(viewport_.x, viewport_.y, viewport_.x + viewport_.width, viewport_.y + viewport_.height);
  } else {
    for (uint32_t i = 0; i < count; ++i) clearRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
  }
  return D3D_OK;
}

int32_t D3DDevice::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= rs_.size()) return DDERR_INVALIDPARAMS;
  // The runtime sets a sprite's blend before each one: the same value again
  // changes nothing.
  if (rs_[state] != value) ds_.stale = true;
  rs_[state] = value;
  return D3D_OK;
}

// An index out of range reads as 0, which a caller cannot tell from a state that is set to 0.
uint32_t D3DDevice::GetRenderState(uint32_t state) const { return state < rs_.size() ? rs_[state] : 0; }

int32_t D3DDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  // Only stage 0 is supported; for other stages this fails and the getter returns 0.
  if (stage != 0 || type >= tss_.size()) return DDERR_INVALIDPARAMS;
  if (tss_[type] != value) ds_.stale = true;
  tss_[type] = value;
  return D3D_OK;
}

uint32_t D3DDevice::GetTextureStageState(uint32_t stage, uint32_t type) const {
  return stage == 0 && type < tss_.size() ? tss_[type] : 0;
}

int32_t D3DDevice::SetTexture(uint32_t stage, const Surface* texture) {
  if (stage != 0) return DDERR_INVALIDPARAMS;
  // Only the pointer is kept, so the surface must live as long as it is set. The draw state does
  // not go stale, because RefreshDrawState reads nothing from the texture.
  texture_ = texture;
  ++textureSets;
  return D3D_OK;
}

int32_t D3DDevice::SetViewport(const D3DViewport& vp) {
  if (vp.width < 0 || vp.height < 0) return DDERR_INVALIDPARAMS;
  viewport_ = vp;
  // The clip edges in the draw state come from the viewport.
  ds_.stale = true;
  return D3D_OK;
}

int32_t D3DDevice::SetTransform(uint32_t state, const D3DMatrix& m) {
  // The matrices are not part of the draw state: TransformVertices reads them on each call, so
  // nothing has to be marked stale here.
  switch (state) {
    case d3d::TS_WORLD: world_ = m; return D3D_OK;
    case d3d::TS_VIEW: view_ = m; return D3D_OK;
    case d3d::TS_PROJECTION: projection_ = m; return D3D_OK;
    default: return DDERR_INVALIDPARAMS;
  }
}

int32_t D3DDevice::GetTransform(uint32_t state, D3DMatrix* m) const {
  switch (state) {
    case d3d::TS_WORLD: *m = world_; return D3D_OK;
    case d3d::TS_VIEW: *m = view_; return D3D_OK;
    case d3d::TS_PROJECTION: *m = projection_; return D3D_OK;
    default: return DDERR_INVALIDPARAMS;
  }
}

// Untransformed vertices go through TransformVertices into a temporary array, while FVF_TLVERTEX
// data is drawn straight from the buffer. Both ways end in DrawIndexedTL, which checks the scene
// and the target. Indices count from startVertex, not from the start of the buffer.
int32_t D3DDevice::DrawIndexedPrimitiveVB(const D3DVertexBuffer& vb, uint32_t startVertex, uint32_t vertexCount,
                                          const uint16_t* indices, uint32_t indexCount) {
  if (vb.IsLocked()) return D3DERR_VERTEXBUFFERLOCKED;
  // Subtracting avoids the overflow that startVertex + vertexCount could have: with 100 vertices
  // and a start of 90, at most 10 are accepted.
  if (startVertex > vb.Count() || vertexCount > vb.Count() - startVertex) return DDERR_INVALIDPARAMS;
  if (vb.Format() == d3d::FVF_VERTEX || vb.Format() == d3d::FVF_LVERTEX) {
    std::vector<TLVertex> tl(vertexCount);
    std::vector<uint8_t> behind(vertexCount, 0);
    TransformVertices(vb.Data() + size_t(startVertex) * 32u, vb.Format(), vertexCount, tl.data(), behind.data());
    std::vector<uint16_t> kept;
    kept.reserve(indexCount);
    // Null indices leave the list empty here, so this path succeeds without drawing, whereas the
    // path for transformed vertices returns DDERR_INVALIDPARAMS.
    for (uint32_t i = 0; indices && i + 2 < indexCount; i += 3) {
      const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
      // This test must come before the next one, which uses the indices to read behind.
      if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
      // A triangle with even one vertex at or behind the eye plane is dropped whole, since such a
      // vertex has no usable screen position.
      if (behind[a] || behind[b] || behind[c]) continue;
      kept.insert(kept.end(), {a, b, c});
    }
    return DrawIndexedTL(tl.data(), vertexCount, kept.data(), uint32_t(kept.size()));
  }
  if (vb.Format() != d3d::FVF_TLVERTEX) return DDERR_INVALIDPARAMS;
  // The cast relies on a TLVertex having exactly the 32 bytes stored per vertex.
  const TLVertex* v = reinterpret_cast<const TLVertex*>(vb.Data()) + startVertex;
  return DrawIndexedTL(v, vertexCount, indices, indexCount);
}

int32_t D3DDevice::SetMaterial(const D3DMaterial& m) {
  material_ = m;
  return D3D_OK;
}

int32_t D3DDevice::SetLight(uint32_t index, const D3DLight& light) {
  if (index >= d3d::kMaxLights) return DDERR_INVALIDPARAMS;
  // The list grows up to the index, and the lights added stay off until LightEnable. Both vectors
  // are resized together, because the lighting loop uses one index for the two.
  if (lights_.size() <= index) {
    lights_.resize(index + 1);
    lightOn_.resize(index + 1, 0);
  }
  lights_[index] = light;
  return D3D_OK;
}

int32_t D3DDevice::GetLight(uint32_t index, D3DLight* light) const {
  if (index >= lights_.size()) return DDERR_INVALIDPARAMS;
  *light = lights_[index];
  return D3D_OK;
}

int32_t D3DDevice::LightEnable(uint32_t index, bool enable) {
  if (index >= d3d::kMaxLights) return DDERR_INVALIDPARAMS;
  // A light may be switched on before SetLight; it then exists with the default values of
  // D3DLight.
  if (lights_.size() <= index) {
    lights_.resize(index + 1);
    lightOn_.resize(index + 1, 0);
  }
  lightOn_[index] = enable ? 1 : 0;
  return D3D_OK;
}

bool D3DDevice::LightEnabled(uint32_t index) const { return index < lightOn_.size() && lightOn_[index]; }

// Turns 32-byte vertices into screen vertices and sets behind[i] for those without a valid
// projection. FVF_LVERTEX brings its own colours; FVF_VERTEX is lit per vertex, or becomes white
// when lighting is off. Both out and behind need room for count entries.
void D3DDevice::TransformVertices(const uint8_t* data, uint32_t format, uint32_t count, TLVertex* out,
                                  uint8_t* behind) const {
  // p × world × view × projection, then the viewport.
  D3DMatrix wvp;
  auto mul = [](const D3DMatrix& a, const D3DMatrix& b) {
    D3DMatrix m;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float v = 0;
        for (int k = 0; k < 4; ++k) v += a.m[i][k] * b.m[k][j];
        m.m[i][j] = v;
      }
    return m;
  };
  // Row vectors multiply from the left, so the first transform stands leftmost and the translation
  // sits in row 3.
  wvp = mul(mul(world_, view_), projection_);
  const bool lit = format == d3d::FVF_VERTEX && rs_[d3d::RS_LIGHTING] != 0;
  // Highlights need the eye: the world position the view matrix takes to the origin.
  const bool highlights = lit && rs_[d3d::RS_SPECULARENABLE] != 0 && material_.power > 0.0f;
  float eye[3] = {0, 0, 0};
  if (highlights) EyeOfView(view_, eye);
  const uint32_t ambient = rs_[d3d::RS_AMBIENT];
  // The ambient colour is split into fractions: 0x00804020 gives about 0.50, 0.25 and 0.13.
  const float ar = float((ambient >> 16) & 255) / 255.0f, ag = float((ambient >> 8) & 255) / 255.0f,
              ab = float(ambient & 255) / 255.0f;
  for (uint32_t i = 0; i < count; ++i) {
    float f[8];
    // Copying avoids any demand on the alignment of the byte buffer. Floats 0 to 2 are the
    // position and 6 and 7 the texture coordinates; 3 to 5 hold the normal in FVF_VERTEX only.
    std::memcpy(f, data + size_t(i) * 32u, 32);
    const float x = f[0], y = f[1], z = f[2];
    const float cx = x * wvp.m[0][0] + y * wvp.m[1][0] + z * wvp.m[2][0] + wvp.m[3][0];
    const float cy = x * wvp.m[0][1] + y * wvp.m[1][1] + z * wvp.m[2][1] + wvp.m[3][1];
    const float cz = x * wvp.m[0][2] + y * wvp.m[1][2] + z * wvp.m[2][2] + wvp.m[3][2];
    const float cw = x * wvp.m[0][3] + y * wvp.m[1][3] + z * wvp.m[2][3] + wvp.m[3][3];
    TLVertex& o = out[i];
    // The negated test also catches a NaN, and rhw becomes 0 instead of dividing by zero.
    behind[i] = !(cw > 0.0f);
    const float rhw = behind[i] ? 0.0f : 1.0f / cw;
    // Maps -1..1 to the viewport, with y flipped because rows count downwards. In a 640 x 480
    // viewport at the origin, 0.5 in both directions becomes sx = 480 and sy = 120.
    o.sx = float(viewport_.x) + (cx * rhw + 1.0f) * float(viewport_.width) * 0.5f;
    o.sy = float(viewport_.y) + (1.0f - cy * rhw) * float(viewport_.height) * 0.5f;
    o.sz = viewport_.minZ + cz * rhw * (viewport_.maxZ - viewport_.minZ);
    o.rhw = rhw;
    o.tu = f[6];
    o.tv = f[7];
    if (format == d3d::FVF_LVERTEX) {
      // The colours are packed integers at bytes 16 and 20, so they are copied as raw bits rather
      // than taken from f.
      std::memcpy(&o.diffuse, data + size_t(i) * 32u + 16, 4);
      std::memcpy(&o.specular, data + size_t(i) * 32u + 20, 4);
      continue;
    }
    o.specular = 0xFF000000u;
    if (!lit) {
      // White leaves a texture unchanged when the two are modulated.
      o.diffuse = 0xFFFFFFFFu;
      continue;
    }
    // Lighting in world space.
    const float wx = x * world_.m[0][0] + y * world_.m[1][0] + z * world_.m[2][0] + world_.m[3][0];
    const float wy = x * world_.m[0][1] + y * world_.m[1][1] + z * world_.m[2][1] + world_.m[3][1];
    const float wz = x * world_.m[0][2] + y * world_.m[1][2] + z * world_.m[2][2] + world_.m[3][2];
    // The normal takes only the 3 x 3 part, as a direction must not be moved by the translation.
    float nx = f[3] * world_.m[0][0] + f[4] * world_.m[1][0] + f[5] * world_.m[2][0];
    float ny = f[3] * world_.m[0][1] + f[4] * world_.m[1][1] + f[5] * world_.m[2][1];
    float nz = f[3] * world_.m[0][2] + f[4] * world_.m[1][2] + f[5] * world_.m[2][2];
    const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Scaling in the world matrix changes the length, which would change the brightness. A zero
    // normal stays zero and receives only the emissive and ambient parts.
    if (nl > 0) nx /= nl, ny /= nl, nz /= nl;
    const D3DMaterial& m = material_;
    // This base does not depend on the lights; the loop below adds their contributions to it.
    float r = m.emissive.r + ar * m.ambient.r, g = m.emissive.g + ag * m.ambient.g,
          b = m.emissive.b + ab * m.ambient.b;
    float sr = 0, sg = 0, sb = 0;
    float vx = eye[0] - wx, vy = eye[1] - wy, vz = eye[2] - wz;  // towards the eye
    if (highlights) {
      const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
      if (vl > 0) vx /= vl, vy /= vl, vz /= vl;
    }
    for (size_t k = 0; k < lights_.size(); ++k) {
      if (!lightOn_[k]) continue;
      const D3DLight& L = lights_[k];
      float lx, ly, lz, att = 1.0f;
      if (L.type == d3d::LIGHT_DIRECTIONAL) {
        // The direction runs from the light into the scene, so it is negated to point back at the
        // light. Distance plays no part and att stays 1.
        lx = -L.direction[0], ly = -L.direction[1], lz = -L.direction[2];
      } else if (L.type == d3d::LIGHT_POINT || L.type == d3d::LIGHT_SPOT) {
        lx = L.position[0] - wx, ly = L.position[1] - wy, lz = L.position[2] - wz;
        const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
        if (d > L.range) continue;
        const float den = L.attenuation0 + L.attenuation1 * d + L.attenuation2 * d * d;
        // Attenuation factors that add up to zero or less leave the light at full strength instead
        // of dividing by zero.
        att = den > 0 ? 1.0f / den : 1.0f;
        if (L.type == d3d::LIGHT_SPOT) {
          const float dl = std::sqrt(L.direction[0] * L.direction[0] + L.direction[1] * L.direction[1] +
                                     L.direction[2] * L.direction[2]);
          if (d == 0 || dl == 0) continue;
          // The cosine of the angle between the spot's axis and the line from the light to the
          // vertex: 1 on the axis, smaller towards the edge.
          const float rho = -(lx * L.direction[0] + ly * L.direction[1] + lz * L.direction[2]) / (d * dl);
          // Phi and theta are the full angles of the outer and inner cone, hence the halves.
          const float cosPhi = std::cos(L.phi / 2), cosTheta = std::cos(L.theta / 2);
          if (rho <= cosPhi) continue;
          // Between the cones the light fades. With cosPhi 0.5, cosTheta 0.9, rho 0.7 and a
          // falloff of 1 the factor is 0.2 / 0.4 = 0.5. The second condition rules out a zero or
          // negative divisor.
          if (rho < cosTheta && cosTheta > cosPhi)
            att *= std::pow((rho - cosPhi) / (cosTheta - cosPhi), L.falloff);
        }
      } else {
        continue;
      }
      const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
      // A light exactly at the vertex, or a directional one without a direction, has nothing to
      // measure an angle against.
      if (ll == 0) continue;
      const float dot = (nx * lx + ny * ly + nz * lz) / ll;
      // A surface turned away from the light gets neither its diffuse part nor its highlight.
      if (dot <= 0) continue;
      r += att * dot * L.diffuse.r * m.diffuse.r;
      g += att * dot * L.diffuse.g * m.diffuse.g;
      b += att * dot * L.diffuse.b * m.diffuse.b;
      if (highlights) {
        // Blinn: the normal against the half-way vector of light and eye.
        float hx = lx / ll + vx, hy = ly / ll + vy, hz = lz / ll + vz;
        const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        // The sum is zero when light and eye lie in opposite directions, and there is no half-way
        // vector then.
        if (hl > 0) {
          const float nh = (nx * hx + ny * hy + nz * hz) / hl;
          if (nh > 0) {
            const float s = att * std::pow(nh, m.power);
            sr += s * L.specular.r * m.specular.r;
            sg += s * L.specular.g * m.specular.g;
            sb += s * L.specular.b * m.specular.b;
          }
        }
      }
    }
    // Clamps before scaling, so several strong lights saturate at 255 instead of spilling into the
    // next channel. The added half rounds: 0.5 gives 128.
    auto ch = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Alpha comes from the material's diffuse colour alone; the lights do not change it.
    o.diffuse = ch(m.diffuse.a) << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
    if (highlights) o.specular = 0xFF000000u | ch(sr) << 16 | ch(sg) << 8 | ch(sb);
  }
}

// All indexed draws end here. The vertices are already in screen space, and the indices are taken
// three at a time as separate triangles; one or two left over at the end are ignored.
int32_t D3DDevice::DrawIndexedTL(const TLVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                 uint32_t indexCount) {
  if (!target_) return DDERR_GENERIC;
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  if (target_->IsLost()) return DDERR_SURFACELOST;
  if (!indices && indexCount) return DDERR_INVALIDPARAMS;
  // Counts only calls that passed the checks, including those that turn out to draw nothing.
  ++drawCalls;
  for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
    const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // Indices that name no vertex draw nothing rather than read past the buffer.
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    // When six indices remain, DrawQuad may take both triangles at once. It gets vertexCount
    // because only the first three indices have been checked here. On success the extra 3 and the
    // loop's own 3 move past both triangles; otherwise the first is drawn alone and the second
    // gets its turn in the next round.
    if (i + 5 < indexCount && DrawQuad(vertices, vertexCount, indices + i)) {
      i += 3;
      continue;
    }
    DrawTriangle(vertices[a], vertices[b], vertices[c], nullptr);
  }
  return D3D_OK;
}
// Gathers what the drawing code needs from the render states, stage states, viewport and target
// into ds_. The setters mark it stale when one of these changes. It reads the target's format and
// size, so target_ must not be null.
void D3DDevice::RefreshDrawState() {
  DrawState& d = ds_;
  d.stale = false;
  d.clipL = std::max(viewport_.x, 0), d.clipT = std::max(viewport_.y, 0);
  // Added in 64 bits, since x = 2147483000 and a width of 1000 would overflow 32 bits; the minimum
  // then brings the result back to the target's width.
  d.clipR = int32_t(std::min<int64_t>(int64_t(viewport_.x) + viewport_.width, target_->Width()));
  d.clipB = int32_t(std::min<int64_t>(int64_t(viewport_.y) + viewport_.height, target_->Height()));
  d.perspective = rs_[d3d::RS_TEXTUREPERSPECTIVE] != 0;
  d.flat = rs_[d3d::RS_SHADEMODE] == d3d::SHADE_FLAT;
  d.specular = rs_[d3d::RS_SPECULARENABLE] != 0;
  d.minLinear = tss_[d3d::TSS_MINFILTER] == d3d::TFN_LINEAR;
  d.magLinear = tss_[d3d::TSS_MAGFILTER] == d3d::TFG_LINEAR;
  // Depth testing needs a Z buffer as well as the state, which can be switched on without one.
  d.zOn = zbuffer_ && rs_[d3d::RS_ZENABLE] != d3d::ZB_FALSE;
  d.zWrite = rs_[d3d::RS_ZWRITEENABLE] != 0;
  d.zFunc = rs_[d3d::RS_ZFUNC];
  d.cull = rs_[d3d::RS_CULLMODE];
  const Layout dl = LayoutOf(target_->Format());
  // True for any layout that is not 8888, which is why rectState below tests for R5G6B5 itself.
  d.dst565 = !dl.is8888;
  d.dstAlpha = dl.a.mask != 0;
  d.dither = !dl.is8888 && rs_[d3d::RS_DITHERENABLE] != 0;
  d.dstBytes = dl.is16 ? 2 : 4;
  const bool blend = rs_[d3d::RS_ALPHABLENDENABLE] != 0;
  const uint32_t srcBlend = rs_[d3d::RS_SRCBLEND], destBlend = rs_[d3d::RS_DESTBLEND];
  // Chosen by the destination factor alone, so it describes the blending fully only where
  // rectState holds, which also checks the source factor.
  d.rectBlend = uint8_t(!blend ? kOpaque : destBlend == d3d::BLEND_ONE ? kAdditive : kAlphaBlend);
  // The state of the leaner loop, on the targets the spans write.
  const uint32_t fill = rs_[d3d::RS_FILLMODE];
  // True only if all conditions hold: solid fill, a target in 8888 or R5G6B5, no blending or one
  // of the two source-alpha blends, no alpha test, and modulation for both colour and alpha. A
  // fill mode of 0 counts as solid.
  d.rectState = (fill == d3d::FILL_SOLID || fill == 0) &&
                (dl.is8888 || target_->Format() == PixelFormat::R5G6B5) &&
                (!blend || (srcBlend == d3d::BLEND_SRCALPHA &&
                            (destBlend == d3d::BLEND_INVSRCALPHA || destBlend == d3d::BLEND_ONE))) &&
                rs_[d3d::RS_ALPHATESTENABLE] == 0 &&
                IsModulate(tss_[d3d::TSS_COLOROP], tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2]) &&
                IsModulate(tss_[d3d::TSS_ALPHAOP], tss_[d3d::TSS_ALPHAARG1], tss_[d3d::TSS_ALPHAARG2]);
}

}  // namespace host
