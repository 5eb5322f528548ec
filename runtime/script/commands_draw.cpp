// Drawing, display and debug commands: clearing and filling the back buffer, lines, rectangles
// and ellipses in the drawing colour, the colour key of every loaded picture, the colours of an
// event's 3D flat, and variable values printed in the debug font. None reports an error.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/video/surface.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/texture.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_draw.h"
#include "runtime/script/engine_calls.h"
#include "runtime/script/variables.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace script {

// Turns script commands into calls on the 2D layer, the 3D layer and the platform.
// RegisterDrawCommands puts the handlers into the command table and gives kaDraw the address of
// DrawColour, so it has to run before a script draws. SetColor packs the colour that later line,
// rectangle and ellipse commands use. Those commands share one path: ReadEnds turns four variables
// into end points, PrimitiveClip sets the clip, and OnLockedScreen picks the 16- or 32-bit
// routine. The flat commands go through Flat3D, and the print commands build a string before Print
// hands it over.
int32_t DrawColour = 0;
// The flat commands call through these pointers and not ka4D directly, so a swapped entry takes
// effect from the next command on.
Flat3DOps Flat3D;

namespace flat3d_default {
void SetFlatColor(int32_t flat, float r, float g, float b) { ka4D::SetFlatColor(flat, r, g, b); }
void SetCornerColor(int32_t flat, int32_t corner, float r, float g, float b) {
  ka4D::SetFlatCornerColor(flat, corner, r, g, b);
}
}  // namespace flat3d_default

namespace {

using namespace ops;

// The corner commands are not numbered in corner order: 247, 248, 249 and 250 set corners 1, 3, 0
// and 2. Do not work out a corner from its command number.
constexpr int32_t kCls = 12, kPrintVar = 27, kFillScreen = 145, kPrintVarId = 198, kColorKey = 214,
                  kSetColor = 218, kDrawLine = 219, kDrawRect = 220, kFillRect = 221, kDrawEllipse = 222,
                  kPrintVarEvt = 230, kPrintBits = 235, kDrawLineAdd = 241, kFlatColor = 245,
                  kFlatColorV = 246, kVtxColor1 = 247, kVtxColor3 = 248, kVtxColor0 = 249, kVtxColor2 = 250;

int32_t Trunc(float v) { return TruncToInt32(v); }

// Rounds down with a tolerance, as the draw position of an event is taken.
int32_t Floorish(float v) { return v < 0.0f ? Trunc(v - 0.999f) : Trunc(v); }

// Every depth other than 32 takes the 16-bit routines.
bool Color32() { return kaDraw::State.colorDepth == 32; }

// ---- Screen ----

void Cls(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  kaDraw::FillScreen();
}

// A colour fill of a rectangle of the back buffer, cut to its real size.
void FillBackBuffer(int32_t w, int32_t h, uint32_t value) {
  host::Surface* s = kaDraw::BackBuffer();
  if (!s) return;
  // The requested size may exceed the surface, so each side is cut to the smaller of the two. With
  // no source surface, the blit only needs the target rectangle and the fill value.
  const host::Rect r{0, 0, std::min(w, s->Width()), std::min(h, s->Height())};
  // A zero or negative size leaves nothing to fill and must not reach Blt.
  if (r.right <= 0 || r.bottom <= 0) return;
  s->Blt(&r, nullptr, nullptr, host::kBltColorFill | host::kBltWait, value);
}

void FillScreenCmd(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t a1, int32_t a2, int32_t a3,
                   int32_t) {
  const kaDraw::PixelFormatInfo& f = kaDraw::ScreenPixelFormat;
  // With no channel above 0 the fill value is the format's colorMask and the area is the whole
  // screen size; any other colour fills GameWidth by GameHeight.
  if (a1 <= 0 && a2 <= 0 && a3 <= 0) {
    FillBackBuffer(kaDraw::State.screenWidth, kaDraw::State.screenHeight, f.colorMask);
    return;
  }
  // Five-bit channels whatever the format, so 8-bit channels reach only 31/255.
  auto ch = [](int32_t v, uint16_t shift) {
    // Scales 0..255 to 0..31 and drops the fraction: 255 gives 31, 128 gives 15.56 and so 15. The
    // shift then moves the channel to its place in the pixel.
    return static_cast<uint32_t>(TruncToInt32(static_cast<double>(v) / 255.0 * 31.0)) << shift;
  };
  const uint32_t value = ch(a1, f.red5Shift) | ch(a2, f.green5Shift) | ch(a3, f.blue5Shift);
  FillBackBuffer(GameWidth, GameHeight, value);
}

void SetColor(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t) {
  uint8_t* b = BlockAt(base, own);
  // The mask keeps the low eight bits and does not clamp: 256 becomes 0, 300 becomes 44 and -1
  // becomes 255.
  const uint32_t r = static_cast<uint32_t>(Trunc(Get(g, b, a1))) & 255;
  const uint32_t gr = static_cast<uint32_t>(Trunc(Get(g, b, a2))) & 255;
  const uint32_t bl = static_cast<uint32_t>(Trunc(Get(g, b, a3))) & 255;
  // Red sits in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
  DrawColour = static_cast<int32_t>(bl << 16 | gr << 8 | r);
}

// ---- Primitives ----

struct Ends {
  int32_t x1, y1, x2, y2;
};

// End points relative to the own event's position.
Ends ReadEnds(uint8_t* b, VariableGetter* g, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  // The position is rounded first, so both ends are measured from the same whole pixel.
  const int32_t qx = Floorish(RdF32(b, CR::cXnpos)), qy = Floorish(RdF32(b, CR::cYnpos));
  auto at = [&](int32_t slot, int32_t q) {
    // The difference is taken before rounding. With the event at x 100.5, q is 100; a variable of
    // 103.2 gives 3.2 and so 3, and one of 99.5 gives -0.5 and so -1.
    const float d = Get(g, b, slot) - static_cast<float>(q);
    return Floorish(d);
  };
  return {at(a1, qx), at(a2, qy), at(a3, qx), at(a4, qy)};
}

// The own event's source rectangle becomes the clip while it draws, when it asks for it.
class PrimitiveClip {
 public:
  explicit PrimitiveClip(uint8_t* b) {
    // A zero dDwType leaves the current clip as it is.
    if (RdI32(b, CR::dDwType) != 0) EngineCalls.setClipRect(RdI32(b, CR::dDrawX1), RdI32(b, CR::dDrawY1), RdI32(b, CR::dDrawX2), RdI32(b, CR::dDrawY2));
  }
  // Runs whether or not the constructor set a clip, so the viewport clip is in force after each
  // primitive.
  ~PrimitiveClip() { EngineCalls.setViewportClip(); }
  // A copy would reset the clip when it is destroyed, while the first object is still drawing.
  PrimitiveClip(const PrimitiveClip&) = delete;
  PrimitiveClip& operator=(const PrimitiveClip&) = delete;
};

// Runs draw between lock and unlock and tells it which depth was locked, so the routine matches
// the surface. When the lock returns 0, draw is not called and there is nothing to unlock.
template <class Draw>
void OnLockedScreen(Draw draw) {
  const bool c32 = Color32();
  if ((c32 ? kaDraw::LockScreen32() : kaDraw::LockScreen16()) == 0) return;
  draw(c32);
  kaDraw::UnlockScreen();
}

void DrawLine(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const Ends e = ReadEnds(b, g, a1, a2, a3, a4);
  // Declared before the lock is taken, so its destructor resets the clip only after the screen is
  // unlocked.
  PrimitiveClip clip(b);
  OnLockedScreen([&](bool c32) {
    (c32 ? kaDraw::Line32 : kaDraw::Line16)(e.x1, e.y1, e.x2, e.y2, DrawColour, 1);
  });
}

void DrawRect(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const Ends e = ReadEnds(b, g, a1, a2, a3, a4);
  PrimitiveClip clip(b);
  // One lock covers all four edges.
  OnLockedScreen([&](bool c32) {
    auto line = c32 ? kaDraw::Line32 : kaDraw::Line16;
    line(e.x1, e.y1, e.x2, e.y1, DrawColour, 1);
    line(e.x1, e.y1, e.x1, e.y2, DrawColour, 1);
    line(e.x2, e.y1, e.x2, e.y2, DrawColour, 1);
    line(e.x1, e.y2, e.x2, e.y2, DrawColour, 1);
  });
}

void FillRect(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const Ends e = ReadEnds(b, g, a1, a2, a3, a4);
  PrimitiveClip clip(b);
  // Runs outside OnLockedScreen, unlike the other primitives, and passes no colour; kaDraw has the
  // address of DrawColour from RegisterDrawCommands.
  kaDraw::FillRectColor(e.x1, e.y1, e.x2, e.y2);
}

void DrawEllipse(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const Ends e = ReadEnds(b, g, a1, a2, a3, a4);
  PrimitiveClip clip(b);
  OnLockedScreen([&](bool c32) { (c32 ? kaDraw::Ellipse32 : kaDraw::Ellipse16)(e.x1, e.y1, e.x2, e.y2, DrawColour); });
}

void DrawLineAdd(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const Ends e = ReadEnds(b, g, a1, a2, a3, a4);
  PrimitiveClip clip(b);
  OnLockedScreen([&](bool c32) { (c32 ? kaDraw::LineAdd32 : kaDraw::LineAdd16)(e.x1, e.y1, e.x2, e.y2, DrawColour); });
}

// ---- Colour key ----

// The top-left pixel of an object as reals 0 to 1; black when there is none.
void TopLeftColour(int32_t object, float rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0.0f;
  if (object <= 0 || object >= kaDraw::kObjectCount) return;
  host::Surface* s = kaDraw::DrawObjectTable[object].surface.get();
  if (!s || s->Width() < 1 || s->Height() < 1) return;
  const host::PixelFormatDesc d = host::Describe(s->Format());
  const uint32_t raw = s->GetRaw(0, 0);
  const uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
  for (int k = 0; k < 3; ++k) {
    const uint32_t m = masks[k];
    // A format without this channel leaves it at 0. An empty mask would also give a shift of 32,
    // which is undefined for a 32-bit value.
    if (m == 0) continue;
    const int shift = std::countr_zero(m);
    // Divides by the channel's own maximum, so the result does not depend on its width. For a red
    // mask of 0xF800 the shift is 11 and the maximum 31, so a raw channel of 31 gives 1.0.
    rgb[k] = static_cast<float>((raw & m) >> shift) / static_cast<float>(m >> shift);
  }
}

void ColorKey(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  // Mode 0 keys on black, mode 1 on each picture's top-left pixel, mode 2 on the colour in a2 to
  // a4. Other modes change nothing.
  if (a1 < 0 || a1 > 2) return;
  const int32_t r = a2 & 255, gr = a3 & 255, bl = a4 & 255;
  const int32_t colour = bl << 16 | gr << 8 | r;
  const int32_t pictureKey = a1 == 0 ? 0 : a1 == 1 ? -1 : colour;
  for (int32_t slot : PictureObjectTable)
    if (slot != 0) kaDraw::SetObjectKey(slot, pictureKey);
  if (DrawWorkObject != 0) kaDraw::SetObjectKey(DrawWorkObject, a1 == 0 ? 0 : colour);
  // pictureCount may exceed the table, so the smaller value bounds the loop.
  const int32_t n = std::min<int32_t>(pictureCount, static_cast<int32_t>(PictureTextureTable.size()));
  for (int32_t i = 0; i < n; ++i) {
    const PictureTexture& t = PictureTextureTable[static_cast<size_t>(i)];
    // Skips empty slots, and textures with alpha unless NoAlpha is set, because the step below
    // rewrites the texture's alpha.
    if (t.slot == 0 || (t.alpha != 0 && NoAlpha == 0)) continue;
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (a1 == 1) {
      // The object table may be shorter than the texture table; object 0 makes TopLeftColour
      // return black.
      const int32_t object = static_cast<size_t>(i) < PictureObjectTable.size() ? PictureObjectTable[static_cast<size_t>(i)] : 0;
      TopLeftColour(object, rgb);
    } else if (a1 == 2) {
      rgb[0] = static_cast<float>(r) / 255.0f;
      rgb[1] = static_cast<float>(gr) / 255.0f;
      rgb[2] = static_cast<float>(bl) / 255.0f;
    }
    // The texture's colour key from (red, green, blue) as reals 0 to 1, and its alpha rewritten.
    ka4D::ColorKeyToPixel(rgb[0], rgb[1], rgb[2]);
    // Takes only the slot, so the colour has to be set by the call just before it, once per
    // texture.
    ka4D::ApplyColorKeyAlpha(t.slot);
  }
}

// ---- 3D flat colours ----

// The flat of variable a4's event when a4 is set, else of the own event; 0 when it has none.
int32_t FlatOf(uint8_t* b, VariableGetter* g, int32_t own, int32_t a4) {
  // Without a4 the own event is used. The range check below also covers an id read from a
  // variable.
  const int32_t id = a4 != 0 ? Trunc(Get(g, b, a4)) : own;
  if (id < 0 || static_cast<size_t>(id) >= EventFlatTable.size()) return 0;
  return EventFlatTable[static_cast<size_t>(id)];
}

void FlatColor(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const int32_t flat = FlatOf(b, g, own, a4);
  if (flat == 0) return;
  // a1 to a3 are literals in ten-thousandths here: 10000 is full intensity, 5000 is half.
  const float k = 0.0001f;
  Flat3D.setFlatColor(flat, static_cast<float>(a1) * k, static_cast<float>(a2) * k, static_cast<float>(a3) * k);
}

// Corner -1 = all four corners.
template <int Corner>
void FlatColorV(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const int32_t flat = FlatOf(b, g, own, a4);
  if (flat == 0) return;
  // Here a1 to a3 name variables that hold percentages: 100 is full intensity.
  const float k = 0.01f;
  const float r = Get(g, b, a1) * k, gr = Get(g, b, a2) * k, bl = Get(g, b, a3) * k;
  if (Corner < 0) {
    Flat3D.setFlatColor(flat, r, gr, bl);
  } else {
    Flat3D.setCornerColor(flat, Corner, r, gr, bl);
  }
}

// ---- Debug prints ----

void Print(int32_t x, int32_t y, const std::string& text, int32_t present) {
  Platform.drawDebugText(x, y, text);
  if (present != 0) Platform.present();
}

// The value in the variable's own form: "%d" for 'i', "%.2f" for 'f', nothing for other letters.
bool FormatValue(int32_t slot, float v, std::string* out) {
  // A slot outside the table gets type 0, which matches neither letter, so the function returns
  // false and leaves out untouched.
  const char type = slot >= 0 && slot < kVariableCount ? VariableNameTable[static_cast<size_t>(slot)].type : 0;
  // The longest text is the largest negative float with "%.2f": a sign, 39 digits, the point and
  // two decimals, 43 characters in all.
  char buf[64];
  if (type == 'i') std::snprintf(buf, sizeof buf, "%d", Trunc(v));
  else if (type == 'f') std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  else return false;
  *out = buf;
  return true;
}

std::string NameOf(int32_t slot) {
  if (slot < 0 || slot >= kVariableCount) return {};
  const auto& e = VariableNameTable[static_cast<size_t>(slot)];
  // The scan stops at the array's end, so a name that fills the whole array needs no terminating
  // zero.
  size_t n = 0;
  while (n < sizeof e.name && e.name[n] != 0) ++n;
  return std::string(e.name, n);
}

// Reads variable `slot` of event `id` with CurrentEventIndex pointed at it.
float ReadOn(uint8_t* base, VariableGetter* g, int32_t id, int32_t slot) {
  // The scope lives until Get has returned its value, so the whole read sees the chosen event.
  CurrentEventScope scope(id);
  return Get(g, BlockAt(base, id), slot);
}

void PrintVar(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  std::string text;
  if (FormatValue(a1, Get(g, BlockAt(base, own), a1), &text)) Print(a2, a3, text, a4);
}

void PrintLabelled(uint8_t* base, VariableGetter* g, int32_t id, int32_t a1, int32_t a2, int32_t a3,
                   int32_t present) {
  std::string value;
  // A variable with no printable type prints nothing, not even its label.
  if (!FormatValue(a1, ReadOn(base, g, id, a1), &value)) return;
  // Event 3 with an integer variable HP of 10 prints "3)HP=10".
  Print(a2, a3, std::to_string(id) + ")" + NameOf(a1) + "=" + value, present);
}

void PrintVarId(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  PrintLabelled(base, g, own, a1, a2, a3, a4);
}

void PrintVarEvt(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  // a4 names the event here, so no argument is left to ask for a present; the call below passes 0.
  const int32_t id = a4 != 0 ? a4 : own;
  if (!EventOk(id)) return;
  PrintLabelled(base, g, id, a1, a2, a3, 0);
}

void PrintBits(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  // Event 0 is not replaced by the own event, as it is in PrintVarEvt; it has to pass EventOk
  // itself.
  if (!EventOk(a4)) return;
  const uint32_t v = static_cast<uint32_t>(Trunc(ReadOn(base, g, a4, a1)));
  std::string text = std::to_string(a4) + ")" + NameOf(a1) + "=";
  // Prints the low 24 bits, highest first, in groups of eight: 5 gives "00000000 00000000
  // 00000101". A float holds whole numbers exactly only up to 2^24, so higher bits would not be
  // reliable.
  for (int bit = 23; bit >= 0; --bit) {
    text.push_back(((v >> bit) & 1) ? '1' : '0');
    if (bit == 16 || bit == 8) text.push_back(' ');
  }
  Print(a2, a3, text, 0);
}

}  // namespace

void RegisterDrawCommands(ScriptCommandHandler* table) {
  // Stores the address, not the value, so a later SetColor is seen without registering again.
  kaDraw::PrimitiveColorRef = &DrawColour;
  table[kCls] = &Cls;
  table[kPrintVar] = &PrintVar;
  table[kFillScreen] = &FillScreenCmd;
  table[kPrintVarId] = &PrintVarId;
  table[kColorKey] = &ColorKey;
  table[kSetColor] = &SetColor;
  table[kDrawLine] = &DrawLine;
  table[kDrawRect] = &DrawRect;
  table[kFillRect] = &FillRect;
  table[kDrawEllipse] = &DrawEllipse;
  table[kPrintVarEvt] = &PrintVarEvt;
  table[kPrintBits] = &PrintBits;
  table[kDrawLineAdd] = &DrawLineAdd;
  table[kFlatColor] = &FlatColor;
  // The -1 instance colours the whole flat; the four below each write one corner.
  table[kFlatColorV] = &FlatColorV<-1>;
  table[kVtxColor0] = &FlatColorV<0>;
  table[kVtxColor1] = &FlatColorV<1>;
  table[kVtxColor2] = &FlatColorV<2>;
  table[kVtxColor3] = &FlatColorV<3>;
}

}  // namespace script
