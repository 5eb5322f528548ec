// A Direct3D-7-like immediate-mode device of our own, drawing in software on
// host surfaces: device and format enumeration from a capability profile,
// a Z buffer, render and texture-stage states, viewport, transforms kept for
// reading back, vertex buffers, and indexed triangle lists of pre-transformed
// (TL) vertices with perspective-correct texturing, modulation, alpha test,
// blending and Z.
//
// Precision. Colours are blended in single precision and rounded to the
// target's channels. A triangle whose texture coordinates are affine on the
// screen (perspective off, or one w at its three vertices) takes each
// pixel's texel address from a plane in 32.32 fixed point, exact to 2^-18
// texel for triangles up to 4096 pixels across; a sample on a texel edge
// takes the texel that starts there. The two triangles of a screen-aligned
// rectangle share one plane, worked out from its corners, and their first
// triangle's filter. Such rectangles
// in the chips' common state (texture x one diffuse colour, no alpha test,
// no specular colour, opaque, alpha or additive blend, corners on a 1/256
// pixel grid, one depth) are drawn in 8-bit integer arithmetic rounded to
// nearest at each step: every channel lies within 1 unit of the
// single-precision result with point sampling and within 2 with linear
// filtering (units of the target's channel; on a dithering R5G6B5 target the
// levels chosen from those channels), with the same pixels covered and the
// same depths written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/video/surface.h"

namespace host {

// ---- Numbers under the names the runtime's 3D layer uses ----
namespace d3d {
// Render states.
constexpr uint32_t RS_ANTIALIAS = 2, RS_TEXTUREPERSPECTIVE = 4, RS_ZENABLE = 7, RS_FILLMODE = 8,
                   RS_SHADEMODE = 9, RS_ZWRITEENABLE = 14, RS_ALPHATESTENABLE = 15, RS_SRCBLEND = 19,
                   RS_DESTBLEND = 20, RS_CULLMODE = 22, RS_ZFUNC = 23, RS_ALPHAREF = 24, RS_ALPHAFUNC = 25,
                   RS_DITHERENABLE = 26, RS_ALPHABLENDENABLE = 27, RS_FOGENABLE = 28, RS_SPECULARENABLE = 29,
                   RS_COLORKEYENABLE = 41, RS_LIGHTING = 137, RS_AMBIENT = 139, RS_FOGVERTEXMODE = 140;
constexpr uint32_t kRenderStateCount = 256;
// Texture-stage states (stage 0 only).
constexpr uint32_t TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5,
                   TSS_ALPHAARG2 = 6, TSS_MAGFILTER = 16, TSS_MINFILTER = 17;
constexpr uint32_t kStageStateCount = 32;
constexpr uint32_t TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4;
constexpr uint32_t TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2;
constexpr uint32_t TFG_POINT = 1, TFG_LINEAR = 2, TFN_POINT = 1, TFN_LINEAR = 2;
constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4, BLEND_SRCALPHA = 5,
                   BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9,
                   BLEND_INVDESTCOLOR = 10;
constexpr uint32_t CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4, CMP_GREATER = 5,
                   CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8;
constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
constexpr uint32_t ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2;
constexpr uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2;
constexpr uint32_t FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3;
constexpr uint32_t ANTIALIAS_NONE = 0, ANTIALIAS_SORTINDEPENDENT = 2;
constexpr uint32_t FOG_LINEAR = 3;
// Transform states.
constexpr uint32_t TS_WORLD = 1, TS_VIEW = 2, TS_PROJECTION = 3;
// Clear flags.
constexpr uint32_t CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2;
// Vertex formats (flexible vertex format codes).
constexpr uint32_t FVF_VERTEX = 274, FVF_LVERTEX = 482, FVF_TLVERTEX = 452;
constexpr uint32_t VBCAPS_SYSTEMMEMORY = 0x800;
// Capability bits.
constexpr uint32_t DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000, DEVCAPS_HWRASTERIZATION = 0x80000;
constexpr uint32_t PTEXTURECAPS_POW2 = 0x2, PTEXTURECAPS_SQUAREONLY = 0x20;
constexpr uint32_t PRASTERCAPS_ANTIALIASSORTDEPENDENT = 0x400, PRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x800,
                   PRASTERCAPS_WBUFFER = 0x40000;
constexpr uint32_t PBLENDCAPS_ZERO = 0x1, PBLENDCAPS_ONE = 0x2, PBLENDCAPS_SRCCOLOR = 0x4,
                   PBLENDCAPS_INVSRCCOLOR = 0x8, PBLENDCAPS_SRCALPHA = 0x10, PBLENDCAPS_INVSRCALPHA = 0x20,
                   PBLENDCAPS_DESTALPHA = 0x40, PBLENDCAPS_INVDESTALPHA = 0x80, PBLENDCAPS_DESTCOLOR = 0x100,
                   PBLENDCAPS_INVDESTCOLOR = 0x200;
constexpr uint32_t kAllBlendCaps = 0x3FF;
// Bit depths (render and Z depths of a device).
constexpr uint32_t DDBD_32 = 0x100, DDBD_24 = 0x200, DDBD_16 = 0x400;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40,
                   DDPF_ZBUFFER = 0x400, DDPF_STENCILBUFFER = 0x4000, DDPF_LUMINANCE = 0x20000,
                   DDPF_BUMPLUMINANCE = 0x40000, DDPF_BUMPDUDV = 0x80000;
}  // namespace d3d

// A pixel format as the enumerations give it. For Z formats `bitCount` is
// the Z depth and `stencilBits` the stencil depth.
struct D3DPixelFormat {
  uint32_t flags = 0;
  uint32_t fourCC = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  uint32_t stencilBits = 0;
};
D3DPixelFormat FormatOf(PixelFormat f);
// The host surface format with these masks; false when there is none.
bool SurfaceFormatOf(const D3DPixelFormat& f, PixelFormat* out);

// One device of a capability profile.
struct D3DDeviceProfile {
  std::string description = "Software rasterizer";
  std::string name = "RGB Emulation";
  uint32_t id = 1;                  // stands for the device GUID
  bool reference = false;           // the reference rasterizer
  uint32_t devCaps = 0;
  uint32_t renderDepths = d3d::DDBD_16 | d3d::DDBD_32;
  uint32_t zDepths = d3d::DDBD_16 | d3d::DDBD_32;
  uint32_t textureCaps = 0;
  uint32_t rasterCaps = 0;
  uint32_t srcBlendCaps = d3d::kAllBlendCaps, destBlendCaps = d3d::kAllBlendCaps;
  uint32_t minTextureWidth = 1, minTextureHeight = 1, maxTextureWidth = 4096, maxTextureHeight = 4096;
  std::vector<D3DPixelFormat> zFormats;
  std::vector<D3DPixelFormat> textureFormats;
};

// What the machine offers: whether the 3D interface is there at all, and its
// devices in enumeration order.
struct D3DProfile {
  bool available = true;
  bool zBufferCreationFails = false;
  bool deviceCreationFails = false;
  std::vector<D3DDeviceProfile> devices;
};
// Our one device: a software rasterizer with every blend, no texture size
// rules, 16 and 32-bit Z, and the three alpha texture formats.
D3DProfile DefaultD3DProfile();
const D3DProfile& CurrentD3DProfile();

namespace test {
// Direct3D capability profiles for tests: what enumeration sees.
void SetD3DProfile(const D3DProfile& profile);
void ResetD3DProfile();
// The integer spans four pixels at a time (SSE2) even where AVX2 would take
// eight; both give the same pixels.
void SetD3DNarrowSimd(bool on);
// Off: axis-aligned rectangles fetch their texels one by one (gathers)
// rather than from staged texel rows; both give the same pixels.
void SetD3DStagedRows(bool on);
}  // namespace test

// A Z buffer, attached to a render target of its size. Depths are floats,
// every one 1.0 at first.
class ZBuffer {
 public:
  ZBuffer(int32_t width, int32_t height, uint32_t depthBits);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint32_t DepthBits() const { return depthBits_; }
  float* Row(int32_t y) {
    if (filling_) WriteFill();
    return depths_.data() + size_t(y) * size_t(width_);
  }
  // Sets every depth to `z`. It is written when a row is first asked for, so
  // a program that clears depths but never draws with them (every 2D game)
  // never maps the buffer's pages.
  void Fill(float z) {
    filling_ = true;
    fillZ_ = z;
  }
  bool IsLost() const { return lost_; }
  void MarkLost() { lost_ = true; }
  int32_t Restore();

 private:
  void WriteFill();

  int32_t width_, height_;
  uint32_t depthBits_;
  std::vector<float, ZeroedAllocator<float>> depths_;  // unmapped until written
  bool filling_ = true;
  float fillZ_ = 1.0f;
  bool lost_ = false;
};

// 32 bytes a vertex in every format.
struct TLVertex {
  float sx, sy, sz, rhw;
  uint32_t diffuse, specular;
  float tu, tv;
};
static_assert(sizeof(TLVertex) == 32);

class D3DVertexBuffer {
 public:
  D3DVertexBuffer(uint32_t format, uint32_t count, bool systemMemory);
  uint32_t Format() const { return format_; }
  uint32_t Count() const { return count_; }
  bool SystemMemory() const { return systemMemory_; }
  int32_t Lock(void** data);
  int32_t Unlock();
  bool IsLocked() const { return locked_; }
  const uint8_t* Data() const { return data_.data(); }

 private:
  uint32_t format_, count_;
  bool systemMemory_;
  bool locked_ = false;
  std::vector<uint8_t> data_;
};

struct D3DViewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct D3DMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct D3DColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

struct D3DMaterial {
  D3DColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

namespace d3d {
constexpr uint32_t LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3;
constexpr uint32_t kMaxLights = 1024;
}  // namespace d3d

struct D3DLight {
  uint32_t type = 0;
  D3DColorValue diffuse, specular, ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 0};
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

struct D3DClearRect {
  int32_t left, top, right, bottom;
};

class D3DDevice {
 public:
  D3DDevice(Surface* target, ZBuffer* zbuffer);

  int32_t BeginScene();
  int32_t EndScene();
  bool InScene() const { return inScene_; }
  int32_t Clear(uint32_t count, const D3DClearRect* rects, uint32_t flags, uint32_t argb, float z,
                uint32_t stencil);
  int32_t SetRenderState(uint32_t state, uint32_t value);
  uint32_t GetRenderState(uint32_t state) const;
  int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  uint32_t GetTextureStageState(uint32_t stage, uint32_t type) const;
  // Stage 0's texture; null for none. The device only borrows the surface.
  int32_t SetTexture(uint32_t stage, const Surface* texture);
  const Surface* Texture() const { return texture_; }
  int32_t SetViewport(const D3DViewport& vp);
  const D3DViewport& Viewport() const { return viewport_; }
  int32_t SetTransform(uint32_t state, const D3DMatrix& m);
  int32_t GetTransform(uint32_t state, D3DMatrix* m) const;
  int32_t SetMaterial(const D3DMaterial& m);
  const D3DMaterial& Material() const { return material_; }
  int32_t SetLight(uint32_t index, const D3DLight& light);
  int32_t GetLight(uint32_t index, D3DLight* light) const;
  int32_t LightEnable(uint32_t index, bool enable);
  bool LightEnabled(uint32_t index) const;
  // Triangle lists only. TL vertices are drawn as given; the untransformed
  // formats go through world, view and projection and the viewport, and
  // plain vertices are lit (ambient and the diffuse term of the enabled
  // lights, and with specular enabled their highlights by the material's
  // power). A triangle with a vertex behind the eye (w <= 0) is dropped
  // rather than clipped. The fill mode draws solid triangles, their edges or
  // their corners; on a 16-bit target dithering spreads colours that fall
  // between two levels over neighbouring pixels.
  int32_t DrawIndexedPrimitiveVB(const D3DVertexBuffer& vb, uint32_t startVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount);
  int32_t DrawIndexedTL(const TLVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount);
  Surface* Target() const { return target_; }

  // Statistics for tests: how many texture changes and draws it saw.
  uint32_t textureSets = 0;
  uint32_t drawCalls = 0;
  // The chips' common case (point-sampled texture x one diffuse colour, no
  // Z, opaque, alpha or additive blend) goes through a leaner loop with the
  // same results; off sends every triangle through the general one.
  bool fastSpans = true;
  uint32_t fastTriangles = 0;  // triangles the leaner loop drew
  // Screen-aligned rectangles in that state (two triangles with one affine
  // texture map, corners on a 1/256 grid, one depth) go through integer
  // spans when both switches are on; off leaves them to the leaner loop.
  bool rectSpans = true;
  uint32_t rectTriangles = 0;  // triangles the integer spans drew

 private:
  struct QuadShare;
  void DrawTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c, const QuadShare* share);
  // Two triangles forming a screen-aligned rectangle with one affine
  // texture map; false (nothing drawn) for anything else.
  bool DrawQuad(const TLVertex* vertices, uint32_t vertexCount, const uint16_t* indices6);
  bool SpanPathTakes(const TLVertex* const t1[3], const TLVertex* const t2[3], const TLVertex* const c[2][2],
                     bool planeOn) const;
  // What the render and stage states and the viewport decide for every
  // rectangle; worked out again after a setter changed one of them.
  struct DrawState {
    bool stale = true;
    int32_t clipL = 0, clipT = 0, clipR = 0, clipB = 0;  // the viewport within the target
    bool perspective = false, flat = false, specular = false, minLinear = false, magLinear = false;
    bool zOn = false;       // a Z buffer and Z enabled (it may still be lost)
    bool zWrite = false;
    uint32_t zFunc = 0, cull = 0;
    bool rectState = false;  // the integer spans take rectangles in this state
    uint8_t rectBlend = 0;   // their blend
    bool dst565 = false, dstAlpha = false, dither = false;
    uint32_t dstBytes = 4;
  };
  void RefreshDrawState();
  // The point (one pixel per vertex) and wire-frame (the three edges) fills.
  void DrawTriangleOutline(const TLVertex& a, const TLVertex& b, const TLVertex& c, bool points);
  void TransformVertices(const uint8_t* data, uint32_t format, uint32_t count, TLVertex* out,
                         uint8_t* behind) const;

  Surface* target_;
  ZBuffer* zbuffer_;
  bool inScene_ = false;
  std::array<uint32_t, d3d::kRenderStateCount> rs_{};
  std::array<uint32_t, d3d::kStageStateCount> tss_{};
  const Surface* texture_ = nullptr;
  D3DViewport viewport_;
  DrawState ds_;
  D3DMatrix world_, view_, projection_;
  D3DMaterial material_;
  std::vector<D3DLight> lights_;
  std::vector<uint8_t> lightOn_;
};

}  // namespace host
