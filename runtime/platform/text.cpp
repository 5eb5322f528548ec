/*
 * Draws Shift-JIS text through one shared font description and one open bracket, a font with its
 * drawing context. A Begin call drops the bracket that is open, fills the description and opens a
 * new one, which the drawing and measuring calls use until an End call. The cell layouts borrow
 * the bracket's font, draw the characters onto a separate font surface and record their rectangles
 * in TextCells, from which RevealTextCells copies them out one after another. The status and
 * progress lines close any open bracket and overwrite the shared colours, height and face, so a
 * caller has to begin again after them.
 */
#include "runtime/platform/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "host/core/clock.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"

namespace kaDraw {

std::array<FontFace, kFaceTableSize> FaceTable;
int32_t FaceCount = 0;
// Points into g_description and owns nothing. It is null until InitTextRenderer or the first use
// of Description, and again after FreeFontDescription.
host::LogFont* FontDescription = nullptr;
// The height FillCommon stored last, which is the doubled one after a work bracket was begun.
// Layout takes its line height from it.
int32_t FontHeight = 0;
// Colours hold red in the low byte, then green, then blue: 0x0000FF is pure red.
uint32_t TextColor = 0;
uint32_t ShadowColor = 0;
// Positions are in unscaled pixels and are the same on the font surface and at the destination of
// the reveal.
std::vector<TextCell> TextCells;

namespace {

// Object 2 holds the finished cells. Object 3 takes double-size text, for the work bracket and for
// the smooth layout.
constexpr int32_t kFontSurfaceObject = 2;
constexpr int32_t kFontBufferObject = 3;

std::unique_ptr<host::LogFont> g_description;
// The open bracket: its font, the surface it draws on, and its context.
host::FontPtr g_font;
// Declared after g_font so that it is destroyed first: it has been handed the font as a raw
// pointer.
std::unique_ptr<host::TextContext> g_context;

// The fixed face names and marks, converted once each (map nodes stay put,
// so the references stay valid).
const std::string& Sjis(const char* utf8) {
  // The transparent comparison lets a hit be found without building a std::string.
  static std::map<std::string, std::string, std::less<>> cache;
  auto it = cache.find(std::string_view(utf8));
  if (it == cache.end()) it = cache.emplace(utf8, host::Utf8ToSjis(utf8)).first;
  return it->second;
}

constexpr const char* kFallbackFace = "標準ゴシック";
constexpr const char* kIndexFaces[6] = {"標準明朝",        "標準ゴシック", "ＭＳ Ｐ明朝",
                                        "ＭＳ Ｐゴシック", "MS UI Gothic", "メイリオ"};

// The shared description; a caller before start-up gets one too rather than
// writing through nothing.
host::LogFont& Description() {
  if (!g_description) {
    g_description = std::make_unique<host::LogFont>();
    FontDescription = g_description.get();
  }
  return *g_description;
}

// Clearing the whole array first terminates the name, provided `maxBytes` is smaller than the
// array. The name ends at the first zero byte, at its own length or at `maxBytes`, whichever comes
// first.
void SetFace(host::LogFont& d, std::string_view faceSjis, size_t maxBytes) {
  std::memset(d.faceName, 0, sizeof d.faceName);
  const size_t end = std::min({faceSjis.find('\0'), faceSjis.size(), maxBytes});
  std::memcpy(d.faceName, faceSjis.data(), end);
}

int32_t WeightOf(int32_t bold) { return bold == 1 ? host::FW_BOLD : bold == 0 ? host::FW_NORMAL : host::FW_DONTCARE; }

void FillCommon(host::LogFont& d, int32_t height, int32_t angle, int32_t bold, uint8_t italic, uint8_t underline) {
  d.height = height;
  FontHeight = height;
  d.width = 0;
  // The description wants tenths of a degree, so 45 becomes 450. The product is formed in 64 bits
  // because a large angle would overflow a signed 32-bit one.
  d.escapement = static_cast<int32_t>(static_cast<int64_t>(angle) * 10);
  d.weight = WeightOf(bold);
  d.italic = italic;
  d.underline = underline;
  // Overwrites the character set, so a caller that wants the one of a listed face has to set it
  // after this call.
  d.charSet = host::SHIFTJIS_CHARSET;
}

void CloseBracket() {
  // The context goes first, as it still has the font selected.
  g_context.reset();
  g_font.reset();
}

// Creates the bracket's font from the description and opens the context on
// `surface` (no context without a surface).
void OpenBracket(host::Surface* surface) {
  // A font that already exists is kept, which is how BeginTextDrawByIndex passes in the one it has
  // tried. Everyone else must have closed the bracket before, or the old font would stay in use.
  if (!g_font) g_font = host::CreateFontIndirect(Description());
  // The font stays open without a context, so DrawGlyphText and the cell layouts still work while
  // TextOut calls are skipped.
  if (!surface) return;
  g_context = std::make_unique<host::TextContext>(surface);
  g_context->SelectFont(g_font.get());
  g_context->SetTextColor(TextColor);
  g_context->SetBkColor(ShadowColor);
}

// The current draw surface: the back buffer, or an object's surface a
// command points the blits at.
host::Surface* DrawSurface() { return Target ? Target : BackBuffer(); }

host::Surface* ObjectSurface(int32_t object) {
  if (object < 0 || object >= kObjectCount) return nullptr;
  return DrawObjectTable[static_cast<size_t>(object)].surface.get();
}

}  // namespace

// Appends one face to the table. Returning 0 tells the enumeration to stop because the table is
// full, and 1 asks for the next face.
int32_t EnumFontsProc(const host::LogFont& face, const host::TextMetric*, uint32_t, intptr_t) {
  if (FaceCount >= kFaceTableSize) return 0;
  FontFace& f = FaceTable[static_cast<size_t>(FaceCount)];
  std::memset(f.face, 0, sizeof f.face);
  // A name that fills its array has no terminator, so the length is bounded by the array.
  const size_t n = strnlen(face.faceName, sizeof face.faceName);
  std::memcpy(f.face, face.faceName, std::min<size_t>(n, 32));
  f.charSet = face.charSet;
  ++FaceCount;
  return 1;
}

void InitTextRenderer() {
  g_description = std::make_unique<host::LogFont>();
  FontDescription = g_description.get();
  for (FontFace& f : FaceTable) f = FontFace{};
  FaceCount = 0;
  for (const host::FontFaceInfo& info : host::EnumInstalledFaces()) {
    host::LogFont lf;
    SetFace(lf, info.faceSjis, sizeof lf.faceName - 1);
    lf.charSet = info.charSet;
    // Faces beyond the table's size are dropped, and BeginTextDraw then treats them as not
    // installed.
    if (EnumFontsProc(lf, nullptr, 0, 0) == 0) break;
  }
}

void FreeFontDescription() {
  CloseBracket();
  g_description.reset();
  FontDescription = nullptr;
}

void BeginTextDraw(std::string_view faceSjis, int32_t height, int32_t angle, int32_t bold, uint8_t italic,
                   uint8_t underline) {
  CloseBracket();
  host::LogFont& d = Description();
  SetFace(d, faceSjis, 31);
  FillCommon(d, height, angle, bold, italic, underline);
  // A view of the description's own buffer, valid until SetFace rewrites it below. The comparison
  // thus uses the name after its cut to 31 bytes and needs an exact match.
  const std::string_view name(d.faceName);
  bool found = false;
  for (int32_t i = 0; i < FaceCount; ++i) {
    const FontFace& f = FaceTable[static_cast<size_t>(i)];
    if (name == std::string_view(f.face)) {
      d.charSet = f.charSet;
      found = true;
      break;
    }
  }
  // A face that was not enumerated is replaced by the fallback instead of leaving the choice to
  // the font creation.
  if (!found) {
    SetFace(d, Sjis(kFallbackFace), 31);
    d.charSet = host::SHIFTJIS_CHARSET;
  }
  OpenBracket(DrawSurface());
}

void BeginTextDrawByIndex(int32_t index, int32_t height, int32_t angle, int32_t bold, uint8_t italic,
                          uint8_t underline) {
  CloseBracket();
  host::LogFont& d = Description();
  // An index outside 0 to 5 keeps the face of the previous bracket.
  if (index >= 0 && index < 6) SetFace(d, Sjis(kIndexFaces[index]), 31);
  FillCommon(d, height, angle, bold, italic, underline);
  // Created here to find out whether the face works. On failure g_font is still null, so
  // OpenBracket tries once more with the fallback name.
  g_font = host::CreateFontIndirect(d);
  if (!g_font) SetFace(d, Sjis(kFallbackFace), 31);
  OpenBracket(DrawSurface());
}

void EndTextDraw() { CloseBracket(); }

// Null outside a bracket, and inside one that had no surface to draw on. The pointer dies with the
// bracket.
host::TextContext* TextContext() { return g_context.get(); }

namespace {

// One channel of a pixel format: where it sits and its largest value.
struct Channel {
  uint32_t mask = 0, shift = 0, max = 0;
  // A green mask of 0x07E0 gives shift 5 and max 63. An empty mask must return early, since the
  // search for its lowest bit would not end; its channel then reads and writes 0.
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint32_t Get(uint32_t p) const { return (p & mask) >> shift; }
  // The clamp keeps a sum that is too large from spilling into the neighbouring channel.
  uint32_t Put(uint32_t v) const { return (std::min(v, max) << shift) & mask; }
  // An 8-bit value at this channel's scale: c x (max + 1) / 256.
  uint32_t From8(uint32_t c) const { return c * (max + 1) / 256; }
};

}  // namespace

// Draws the first character of `text` straight into the object's pixels and returns its advance,
// or 0 when font, object, format or lock fails. It needs the bracket's font but not its context.
int32_t DrawGlyphText(int32_t object, int32_t x, int32_t y, std::string_view text) {
  if (!g_font) return 0;
  const int32_t ascent = host::GetTextMetrics(*g_font).ascent;
  host::Surface* s = ObjectSurface(object);
  if (!s) return 0;
  const host::PixelFormatDesc fmt = host::Describe(s->Format());
  const int bytes = host::BytesPerPixel(s->Format());
  if (bytes != 2 && bytes != 4) return 0;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (s->Lock(&bits, &pitch) != host::DD_OK) return 0;

  // The channels of the object's format; a 32-bit format without alpha
  // keeps the coverage in its top byte, as a texture would.
  const Channel red(fmt.redMask), green(fmt.greenMask), blue(fmt.blueMask);
  const Channel alpha(fmt.alphaMask ? fmt.alphaMask : bytes == 4 ? 0xFF000000u : 0u);

  // An alpha of one to three bits (the 1-5-5-5 texture of a 16-bit screen)
  // cannot hold the grey levels: cut at half coverage, every stroke thinner
  // than a pixel would vanish. Such objects take the glyph without grey
  // levels, whose rasteriser keeps those strokes.
  const bool bilevel = alpha.max > 0 && alpha.max < 15;
  const auto outline = bilevel ? host::GetGlyphOutlineBilevel : host::GetGlyphOutlineGray8;
  size_t len = 0;
  const uint32_t code = host::SjisCharAt(text, 0, &len);
  host::GlyphMetrics gm;
  // The call without a buffer asks for the size. A blank character has no bytes, so the loop is
  // skipped and its advance is still returned.
  const uint32_t size = outline(*g_font, code, &gm, 0, nullptr);
  std::vector<uint8_t> glyph(size == host::GDI_ERROR ? 0 : size, 0);
  if (!glyph.empty()) outline(*g_font, code, &gm, size, glyph.data());

  const uint32_t sr = red.From8(TextColor & 0xFF), sg = green.From8((TextColor >> 8) & 0xFF),
                 sb = blue.From8((TextColor >> 16) & 0xFF);
  // Glyph rows are padded to four bytes: a box 10 pixels wide has rows of 12.
  const uint32_t rowBytes = (gm.blackBoxX + 3u) & ~3u;
  // `y` is the top of the line, the ascent leads to the baseline, and originY goes back up to the
  // box: 20 + 18 - 15 puts the first row at 23. With 64 bits a far-off position is clipped instead
  // of overflowing.
  const int64_t left = int64_t(x) + gm.originX, top = int64_t(y) + ascent - gm.originY;
  for (uint32_t r = 0; !glyph.empty() && r < gm.blackBoxY; ++r) {
    const int64_t py = top + r;
    if (py < 0 || py >= s->Height()) continue;
    auto* row = reinterpret_cast<uint8_t*>(bits) + static_cast<size_t>(py) * static_cast<size_t>(pitch);
    for (uint32_t c = 0; c < gm.blackBoxX; ++c) {
      const int64_t px = left + c;
      if (px < 0 || px >= s->Width()) continue;
      // Coverage runs from 0 to 64 and is stretched to 255: 32 becomes 127 and 64 becomes 255.
      const uint32_t a = uint32_t(glyph[r * rowBytes + c]) * 255 / 64;
      if (a == 0) continue;
      uint8_t* p = row + static_cast<size_t>(px) * static_cast<size_t>(bytes);
      uint32_t d = 0;
      std::memcpy(&d, p, static_cast<size_t>(bytes));
      uint32_t out;
      if (a == 255) {
        out = red.Put(sr) | green.Put(sg) | blue.Put(sb) | alpha.Put(alpha.max);
      } else {
        const double t = a / 255.0, u = 1.0 - t;
        auto mix = [&](const Channel& ch, uint32_t sc) {
          return ch.Put(static_cast<uint32_t>(ch.Get(d) * u + sc * t));
        };
        // Colours are blended by coverage while alpha adds up, so overlapping glyphs do not thin
        // each other out. In an 8-bit alpha, 200 plus 127 is held at 255 by Put.
        out = mix(red, sr) | mix(green, sg) | mix(blue, sb) | alpha.Put(alpha.Get(d) + alpha.From8(a));
      }
      std::memcpy(p, &out, static_cast<size_t>(bytes));
    }
  }
  // The lock has to be released on every path, so nothing may return between Lock and here.
  s->Unlock();
  return gm.cellIncX;
}

void SetTextColors(uint32_t textColor, uint32_t backgroundColor, int32_t transparent) {
  // Remembered even without a context, because OpenBracket and the cell layouts read them later.
  TextColor = textColor;
  ShadowColor = backgroundColor;
  if (!g_context) return;
  g_context->SetTextColor(textColor);
  g_context->SetBkColor(backgroundColor);
  // A zero `transparent` leaves the context's mode as it is and does not switch it to opaque.
  if (transparent) g_context->SetBkMode(host::TRANSPARENT);
}

int32_t DrawTextLine(int32_t x, int32_t y, std::string_view text, int32_t glyphObject) {
  // With an object only the first character is drawn, and its advance is dropped. The height comes
  // back even when nothing was drawn.
  if (glyphObject)
    DrawGlyphText(glyphObject, x, y, text);
  else if (g_context)
    g_context->TextOut(x, y, text);
  return FontHeight;
}

void MeasureTextRect(host::Rect* rect, std::string_view text) {
  if (!rect || !g_context) return;
  // Nothing is drawn: the rectangle goes in with the width to wrap at and comes back with the
  // measured size. DT_NOPREFIX keeps an ampersand as a plain character.
  g_context->DrawText(text, rect, host::DT_WORDBREAK | host::DT_CALCRECT | host::DT_NOPREFIX);
}

void DrawTextRect(const host::Rect& rect, std::string_view text, int32_t alignment) {
  if (!g_context || alignment < 0 || alignment > 2) return;
  static constexpr uint32_t kAlign[3] = {host::DT_LEFT, host::DT_CENTER, host::DT_RIGHT};
  // DrawText takes a rectangle it may change, so it gets a copy.
  host::Rect r = rect;
  g_context->DrawText(text, &r, host::DT_WORDBREAK | host::DT_NOPREFIX | kAlign[alignment]);
}

namespace {
// Opens the bracket at twice the height, 24 for 12, on the buffer object. Both callers close the
// old bracket first, without which OpenBracket would keep its font.
void BeginWork(int32_t height) {
  host::LogFont& d = Description();
  FillCommon(d, static_cast<int32_t>(static_cast<int64_t>(height) * 2), 0, 0, 0, 0);
  OpenBracket(ObjectSurface(kFontBufferObject));
}
}  // namespace

void BeginWorkTextDraw(std::string_view faceSjis, int32_t height) {
  CloseBracket();
  SetFace(Description(), faceSjis, 31);
  BeginWork(height);
}

void BeginWorkTextDrawByIndex(int32_t index, int32_t height) {
  CloseBracket();
  // Just the first two faces can be chosen here; another index keeps the current one.
  if (index == 0 || index == 1) SetFace(Description(), Sjis(kIndexFaces[index]), 31);
  BeginWork(height);
}

void EndWorkTextDraw() { CloseBracket(); }

namespace {

// One line on the back buffer in TextColor, over ShadowColor when `bkMode`
// is opaque.
void LineOnBack(const host::Font* font, int32_t bkMode, int32_t x, int32_t y, const char* textSjis) {
  host::Surface* back = BackBuffer();
  if (!font || !back) return;
  // A context of its own, so the line needs no open bracket.
  host::TextContext dc(back);
  dc.SelectFont(font);
  dc.SetTextColor(TextColor);
  dc.SetBkColor(ShadowColor);
  dc.SetBkMode(bkMode);
  dc.TextOut(x, y, textSjis);
}

}  // namespace

void DrawProgressText(const char* textSjis, int32_t x, int32_t y) {
  if (!textSjis) return;
  CloseBracket();
  host::LogFont& d = Description();
  SetFace(d, Sjis("メイリオ"), 31);
  FillCommon(d, 12, 0, 1, 0, 0);
  host::FontPtr font = host::CreateFontIndirect(d);
  if (!font) {
    SetFace(d, Sjis(kFallbackFace), 31);
    font = host::CreateFontIndirect(d);
  }
  TextColor = 0x404040;
  ShadowColor = 0;
  LineOnBack(font.get(), host::TRANSPARENT, x, y, textSjis);
}

// Call it once per frame, since the call itself counts the frame. Every two seconds the count
// becomes a rate: 120 frames give 60.0.
void ShowFps() {
  FrameRateMeter& m = FrameRate;
  const uint32_t now = host::timeGetTime();
  // The signed distance keeps the deadline working across the clock's wrap.
  if (!m.deadlineSet || static_cast<int32_t>(now - m.deadline) >= 0) {
    m.rate = static_cast<float>(m.frames) * 0.5f;
    m.highest = std::max(m.highest, m.rate);
    // A period without frames, such as the one before the first call, would otherwise pin the
    // minimum at 0.
    if (m.rate > 0.0f) m.lowest = std::min(m.lowest, m.rate);
    m.deadline = now + 2000;
    m.deadlineSet = 1;
    m.frames = 0;
  }
  // Counted after the reset, so this frame belongs to the new period.
  m.frames = std::min(m.frames + 1, 999);

  char line[96];
  std::snprintf(line, sizeof line, "%3.1f fps ( max %3.1f / min %3.1f )", double(m.rate), double(m.highest),
                double(m.lowest));
  DrawStatusLine(0, 0, line);
}

void DrawStatusLine(int32_t x, int32_t y, const char* textSjis) {
  CloseBracket();
  host::LogFont& d = Description();
  SetFace(d, Sjis(kFallbackFace), 31);
  FillCommon(d, 12, 0, 0, 0, 0);
  host::FontPtr font = host::CreateFontIndirect(d);
  TextColor = 0xFFFFFF;
  ShadowColor = 0x800000;
  LineOnBack(font.get(), host::OPAQUE, x, y, textSjis);
}

// ---- Character cells ----

namespace {

// `shown` is the number of cells released so far, `elapsed` the seconds since the last release.
struct RevealState {
  size_t shown = 0;
  float elapsed = 0.0f;
};
RevealState g_reveal;

// Colour 0 is the cells' transparent key: near-black becomes 0x101010.
uint32_t KeySafe(uint32_t c) {
  // All three channels must be below 16: 0x0F0F0F is raised, 0x100000 stays. In a 16-bit format
  // such small values could round down to the key.
  const bool dark = (c & 0xFF) < 16 && ((c >> 8) & 0xFF) < 16 && ((c >> 16) & 0xFF) < 16;
  return dark ? 0x101010u : c;
}

// Characters that may not begin a line: they stay on the line they end.
bool StaysOnLine(std::string_view ch) {
  static const char* const kChars[] = {"、", "。", "，", "．", "・", "…", "‥", "”", "’", "（", "」", "　"};
  if (ch == "," || ch == "." || ch == " ") return true;
  for (const char* c : kChars)
    if (ch == Sjis(c)) return true;
  return false;
}

// The rectangle is clipped to the surface first. An empty or reversed one clears nothing.
void ClearRect(host::Surface& s, int32_t l, int32_t t, int32_t r, int32_t b) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, s.Width());
  b = std::min(b, s.Height());
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) s.PutRaw(x, y, 0);
}

// Lays the text out into TextCells by the advances of `font` and draws every
// character through `dc` at `scale` times the cell position.
void Layout(host::TextContext& dc, const host::Font& font, int32_t scale, int32_t left, int32_t top, int32_t right,
            int32_t bottom, std::string_view text, int32_t flags) {
  TextCells.clear();
  // A new layout starts its reveal from the first cell.
  g_reveal = RevealState{};
  const uint32_t textColor = KeySafe(TextColor), shadowColor = KeySafe(ShadowColor);
  // The low byte of `flags` is extra line spacing. 0x100 adds a shadow, 0x200 and 0x400 thicken
  // the strokes by a pixel to the right and downwards.
  const bool shadow = flags & 0x100;
  const int32_t dx = (flags & 0x200) ? 1 : 0, dy = (flags & 0x400) ? 1 : 0;
  // Room for what those extras add: shadow with 0x200 makes a cell two pixels wider and one
  // higher.
  const int32_t growW = shadow ? 1 + dx : dx, growH = shadow ? 1 + dy : dy;
  const int64_t lineH = int64_t(FontHeight) + (flags & 0xFF);
  if (lineH <= 0) return;
  dc.SetBkMode(host::TRANSPARENT);
  int64_t x = left, y = top;
  // A line that does not fit completely is not started.
  if (y + lineH > bottom) return;
  size_t pos = 0, len = 0;
  while (pos < text.size() && text[pos] != '\0') {
    const uint32_t code = host::SjisCharAt(text, pos, &len);
    const std::string_view ch = text.substr(pos, len);
    pos += len;
    // Skipped so that a carriage return with a line feed makes one break.
    if (code == '\r') continue;
    const int32_t advance = code == '\n' ? 0 : host::GetTextExtent(font, ch).cx;
    const int64_t w = int64_t(advance) + growW;
    // With `right` at 100, x at 90 and a width of 12, the character wraps, unless it is one that
    // may not begin a line and then sticks out to 102. The test against `left` lets a character
    // wider than the area be drawn.
    if (code == '\n' || (x + w > right && x > left && !StaysOnLine(ch))) {
      x = left;
      y += lineH;
      if (y + lineH > bottom) return;
      if (code == '\n') continue;
    }
    const int32_t cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
    // The shadow is drawn first so that the text covers it, beyond the thickened stroke.
    if (shadow) {
      dc.SetTextColor(shadowColor);
      dc.TextOut((cx + 1 + dx) * scale, (cy + 1 + dy) * scale, ch);
    }
    dc.SetTextColor(textColor);
    dc.TextOut(cx * scale, cy * scale, ch);
    if (dx) dc.TextOut((cx + 1) * scale, cy * scale, ch);
    if (dy) dc.TextOut(cx * scale, (cy + 1) * scale, ch);
    // The cell includes shadow and thickening, so the reveal copies them with their character, but
    // not the line spacing.
    TextCells.push_back({cx, cy, static_cast<int32_t>(w), static_cast<int32_t>(int64_t(FontHeight) + growH)});
    x += w;
  }
}

host::Surface* PreparedFontSurface(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  host::Surface* s = ObjectSurface(kFontSurfaceObject);
  if (!s || s->IsLost()) return nullptr;
  ClearRect(*s, left, top, right, bottom);
  // Raw 0 is both the cleared background and the key, so a keyed copy leaves the background out.
  SetColorKey(s, 0);
  return s;
}

}  // namespace

void LayoutTextCells(int32_t left, int32_t top, int32_t right, int32_t bottom, std::string_view text, int32_t flags) {
  // Emptied before anything can fail, so a failed layout leaves no old cells and the reveal
  // reports it as finished.
  TextCells.clear();
  host::Surface* s = PreparedFontSurface(left, top, right, bottom);
  if (!g_font || !s) return;
  host::TextContext dc(s);
  dc.SelectFont(g_font.get());
  Layout(dc, *g_font, 1, left, top, right, bottom, text, flags);
}

void LayoutTextCellsSmooth(int32_t left, int32_t top, int32_t right, int32_t bottom, std::string_view text,
                           int32_t flags) {
  TextCells.clear();
  host::Surface* s = PreparedFontSurface(left, top, right, bottom);
  host::Surface* big = ObjectSurface(kFontBufferObject);
  if (!g_font || !s || !big || big->IsLost()) return;
  host::LogFont d = host::FontDescriptionOf(*g_font);
  d.height = static_cast<int32_t>(std::clamp<int64_t>(int64_t(d.height) * 2, INT32_MIN, INT32_MAX));
  host::FontPtr font = host::CreateFontIndirect(d);
  if (!font) return;
  ClearRect(*big, 0, 0, big->Width(), big->Height());
  host::TextContext dc(big);
  dc.SelectFont(font.get());
  // Advances come from the normal font while the double-height one draws, so wrapping and cells
  // match those of LayoutTextCells.
  Layout(dc, *g_font, 2, left, top, right, bottom, text, flags);
  // Each cell's pixel: the average of the non-empty pixels of its 2 x 2 block.
  const host::PixelFormat bf = big->Format(), sf = s->Format();
  for (const TextCell& c : TextCells) {
    for (int32_t y = c.y; y < c.y + c.h; ++y) {
      for (int32_t x = c.x; x < c.x + c.w; ++x) {
        if (x < 0 || y < 0 || x >= s->Width() || y >= s->Height()) continue;
        uint32_t sum[3] = {0, 0, 0}, n = 0;
        for (int32_t k = 0; k < 4; ++k) {
          const int64_t bx = int64_t(x) * 2 + (k & 1), by = int64_t(y) * 2 + (k >> 1);
          if (bx >= big->Width() || by >= big->Height()) continue;
          const uint32_t raw = big->GetRaw(int32_t(bx), int32_t(by));
          // Empty pixels stay out of the average: two white and two empty ones give white, not
          // grey. A block with none set keeps the key.
          if (!raw) continue;
          const uint32_t cr = host::PixelToColorRef(bf, raw);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += (cr >> (8 * ch)) & 0xFF;
          ++n;
        }
        if (!n) continue;
        const uint32_t avg = (sum[0] / n) | ((sum[1] / n) << 8) | ((sum[2] / n) << 16);
        s->PutRaw(x, y, host::ColorRefToPixel(sf, KeySafe(avg)));
      }
    }
  }
}

// Draws the cells released so far, which must be repeated each frame, and returns 1 once all are
// drawn. With an interval of 0.05 and frames of 0.016 the fourth call releases a cell and the
// fifth draws it.
int32_t RevealTextCells(float interval, float frameDelta) {
  // Written as a negation so that a NaN interval, like zero or less, shows everything at once.
  if (!(interval > 0.0f)) g_reveal.shown = TextCells.size();
  const size_t shown = std::min(g_reveal.shown, TextCells.size());
  for (size_t i = 0; i < shown; ++i) {
    const TextCell& c = TextCells[i];
    BltObjectKeyed(c.x, c.y, kFontSurfaceObject, c.x, c.y, c.x + c.w, c.y + c.h);
  }
  if (shown >= TextCells.size()) return 1;
  g_reveal.elapsed += frameDelta;
  if (g_reveal.elapsed >= interval) {
    // The surplus is dropped, so a slow frame releases one cell at most.
    g_reveal.elapsed = 0.0f;
    ++g_reveal.shown;
  }
  return 0;
}

namespace test {
void ResetTextRenderer() {
  // Also closes an open bracket, before the values it was built from are cleared.
  FreeFontDescription();
  for (FontFace& f : FaceTable) f = FontFace{};
  FaceCount = 0;
  FontHeight = 0;
  TextColor = 0;
  ShadowColor = 0;
  TextCells.clear();
  g_reveal = RevealState{};
}
}  // namespace test

}  // namespace kaDraw
