// Message text commands: a message of the scene's text typed a few bytes per call, stopping at
// the page and stop codes, the visible page word-wrapped into the event's hit rectangle and
// composed into its picture (or drawn straight onto the back buffer without one). All state
// lives in 17 script variables the script chooses; nothing is kept between calls.
#include <algorithm>
#include <string>
#include <string_view>

#include "host/core/sjis.h"
#include "host/video/surface.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/text.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_message.h"
#include "runtime/script/engine_calls.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace script {
namespace msg {

using namespace ops;

int32_t Block::Get(int32_t k) const { return TruncToInt32(ops::Get(getters, own, first + k)); }
void Block::Set(int32_t k, int32_t v) const { ops::Set(setters, own, first + k, static_cast<float>(v)); }

const std::string* Message(int32_t n) {
  if (n < 0 || static_cast<size_t>(n) >= MessageTable.size()) return nullptr;
  return &MessageTable[static_cast<size_t>(n)];
}

int32_t MessageLength(const std::string& m) {
  const size_t z = m.find('\0');
  const size_t n = z == std::string::npos ? m.size() : z;
  return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX - 8));
}

void BeginFont(int32_t font, int32_t height, int32_t angle, int32_t bold, int32_t italic, int32_t underline) {
  const auto it = static_cast<uint8_t>(italic & 0xFF), ul = static_cast<uint8_t>(underline & 0xFF);
  if (font >= 0 && static_cast<size_t>(font) < FontRows.size()) {
    const int32_t row = FontRows[static_cast<size_t>(font)];
    if (row >= 0 && static_cast<size_t>(row) < SceneRows.size()) {
      kaDraw::BeginTextDraw(SceneRows[static_cast<size_t>(row)].Text(), height, angle, bold, it, ul);
      return;
    }
  }
  kaDraw::BeginTextDrawByIndex(font, height, angle, bold, it, ul);
}

void ClipWholeScreen() { kaDraw::SetClip(0, 0, kaDraw::State.screenWidth, kaDraw::State.screenHeight); }

host::Surface* ObjectSurface(int32_t slot) {
  if (slot <= 0 || slot >= kaDraw::kObjectCount) return nullptr;
  return kaDraw::DrawObjectTable[static_cast<size_t>(slot)].surface.get();
}

void FillObjectRect(int32_t slot, int32_t w, int32_t h) {
  host::Surface* s = ObjectSurface(slot);
  if (!s) return;
  const host::Rect r{0, 0, std::clamp(w, 0, s->Width()), std::clamp(h, 0, s->Height())};
  if (r.right <= 0 || r.bottom <= 0) return;
  s->Blt(&r, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
}

int32_t LoadPictureFile(int32_t pictureId) {
  if (pictureId < 0 || static_cast<size_t>(pictureId) >= PictureTextureTable.size()) return 0;
  const int32_t row = PictureTextureTable[static_cast<size_t>(pictureId)].row;
  if (row < 0 || static_cast<size_t>(row) >= SceneRows.size()) return 0;
  return kaDraw::LoadObject(SceneRows[static_cast<size_t>(row)].Text(), 1);
}

DrawTargetScope::DrawTargetScope(int32_t slot) : saved_(kaDraw::Target) {
  if (host::Surface* s = ObjectSurface(slot)) kaDraw::Target = s;
}
DrawTargetScope::~DrawTargetScope() { kaDraw::Target = saved_; }

}  // namespace msg

namespace {

using namespace ops;
using msg::Block;

constexpr int32_t kMsgText = 130, kMsgTextSd = 140;
constexpr int32_t kBlockSize = 17;

constexpr uint32_t kShadowColour = 0x101010;

bool Lead(char c) { return host::IsDBCSLeadByte(static_cast<uint8_t>(c)); }

// The word-wrapped text of the page and the message's progress.
struct Page {
  std::string text;        // shown text, codes hidden
  int32_t pageStart = 0;
  bool pageEnded = false;  // a "%p" ended the page: pageStart is already the next page's
};

// Continues the message or starts it again, types up to the speed or the next code, stores
// the progress and hides the codes in the shown text. The copy is the message from the page
// start with its terminating zero; `text` holds it up to the cut.
bool Advance(const Block& blk, int32_t number, const std::string& message, Page* out) {
  const int32_t length = msg::MessageLength(message);
  int32_t pos = 0, pageStart = 0;
  if (number == blk.Get(2) && blk.Get(0) != -1) {
    // Values written by the script are kept inside the message.
    pageStart = std::clamp(blk.Get(3), 0, length);
    pos = std::clamp(blk.Get(1), pageStart, length);
  } else {
    blk.Set(0, 0);
  }
  const int32_t speed = std::max(blk.Get(4), 1);
  const int32_t waitMark = blk.Get(16);

  std::string copy = message.substr(static_cast<size_t>(pageStart), static_cast<size_t>(length - pageStart));
  copy.push_back('\0');
  copy.push_back('\0');  // room for the wait mark's zero behind a code at the very end
  int64_t i = pos - pageStart;
  const int64_t limit = i + speed;
  size_t cut = std::string::npos;
  auto endWithMark = [&](int64_t at) {
    if (waitMark != 0) {
      copy[static_cast<size_t>(at)] = '\x81';
      copy[static_cast<size_t>(at) + 1] = '\xA5';
      cut = static_cast<size_t>(at) + 2;
    } else {
      cut = static_cast<size_t>(at);
    }
  };
  bool reachedLimit = true;
  while (i < limit) {
    const char c = copy[static_cast<size_t>(i)];
    const char next = copy[static_cast<size_t>(i) + 1];
    if (c == '\0') {
      blk.Set(0, 3);
      reachedLimit = false;
      break;
    }
    if (c == '%' && next == 'p') {
      pageStart = static_cast<int32_t>(pageStart + i + 2);
      blk.Set(3, pageStart);
      blk.Set(0, 1);
      out->pageEnded = true;
      endWithMark(i);
      i = 0;
      reachedLimit = false;
      break;
    }
    if (c == '%' && next == 's') {
      blk.Set(0, 2);
      endWithMark(i);
      i += 2;
      reachedLimit = false;
      break;
    }
    // A code or a double-byte character is never split; a lone byte before the end stays one.
    if ((c == '%' || Lead(c)) && next != '\0') i += 2;
    else i += 1;
  }
  if (reachedLimit) cut = static_cast<size_t>(i);
  blk.Set(1, static_cast<int32_t>(pageStart + i));
  blk.Set(2, number);

  size_t end = copy.find('\0');
  if (cut != std::string::npos) end = std::min(end, cut);
  std::string text = copy.substr(0, end);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && k + 1 < text.size() && text[k + 1] != '\n') {
      text[k] = ' ';
      text[k + 1] = ' ';
      ++k;
    } else if (text[k] == '\t') {
      text[k] = ' ';
    }
  }
  out->text = std::move(text);
  out->pageStart = pageStart;
  return true;
}

struct Style {
  int32_t font, height, angle, bold, italic, underline, align;
  uint32_t colour;
};

void Begin(const Style& s) { msg::BeginFont(s.font, s.height, s.angle, s.bold, s.italic, s.underline); }

// Draws the text (and its shadow) into the rectangle on the current draw surface.
void DrawPasses(const Style& s, const std::string& text, const host::Rect& textRect, const host::Rect& shadowRect,
                bool shadow) {
  if (s.align < 0 || s.align > 2) return;
  if (shadow) {
    Begin(s);
    kaDraw::SetTextColors(kShadowColour, 0, 1);
    kaDraw::DrawTextRect(shadowRect, text, s.align);
    kaDraw::EndTextDraw();
  }
  Begin(s);
  kaDraw::SetTextColors(s.colour, 0, 1);
  kaDraw::DrawTextRect(textRect, text, s.align);
  kaDraw::EndTextDraw();
}

void MessageText(uint8_t* base, VariableGetter* g, VariableSetter* st, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, bool shadow) {
  uint8_t* b = BlockAt(base, own);
  const int32_t number = IntOr(g, b, a2, a1);
  const std::string* message = msg::Message(number);
  if (!message) return;
  // The block must lie inside the variable tables.
  if (a3 < 1 || !ValidSlotBlock(a3, kBlockSize - 1)) return;
  const Block blk{g, st, b, a3};

  const int32_t hx1 = RdI32(b, CR::cHitX1), hy1 = RdI32(b, CR::cHitY1), hx2 = RdI32(b, CR::cHitX2), hy2 = RdI32(b, CR::cHitY2);
  int32_t height = blk.Get(7);
  if (height == 0) height = 24;
  // Settings are read before the typewriter runs; a rectangle lower than one line draws nothing.
  int32_t lines = blk.Get(5);
  const bool sameMessage = number == blk.Get(2) && blk.Get(0) != -1;
  if (lines == 0) {
    const int64_t rectHeight = int64_t(hy2) - hy1 + 1;
    if (rectHeight < height) {
      if (!sameMessage) blk.Set(0, 0);
      return;
    }
    lines = static_cast<int32_t>(rectHeight / height);
    blk.Set(5, lines);
  }
  const int64_t pageHeight = int64_t(lines) * height;

  Page page;
  Advance(blk, number, *message, &page);

  const Style style{blk.Get(6),  height,      blk.Get(14), blk.Get(8), blk.Get(9), blk.Get(10), blk.Get(15),
                    static_cast<uint32_t>((blk.Get(13) & 255) << 16 | (blk.Get(12) & 255) << 8 | (blk.Get(11) & 255))};

  // Fitting: the oldest characters leave the page until the wrapped text fits.
  msg::ClipWholeScreen();
  Begin(style);
  size_t drop = 0;
  while (drop < page.text.size()) {
    host::Rect r{hx1, hy1, static_cast<int32_t>(int64_t(hx2) + 1), static_cast<int32_t>(int64_t(hy2) + 1)};
    kaDraw::MeasureTextRect(&r, std::string_view(page.text).substr(drop));
    if (int64_t(r.bottom) - r.top <= pageHeight) break;
    drop += (Lead(page.text[drop]) && drop + 1 < page.text.size()) ? 2 : 1;
  }
  kaDraw::EndTextDraw();
  EngineCalls.setViewportClip();
  // Scrolling moves the start of the page being shown. After a "%p" the stored start is
  // already the next page's, which the dropped characters of this page must not move.
  if (!page.pageEnded) page.pageStart = static_cast<int32_t>(page.pageStart + drop);
  blk.Set(3, page.pageStart);
  const std::string text = page.text.substr(drop);

  const int32_t pictureId = RdI32(b, CR::dBMPID);
  if (pictureId >= 0) {
    // A picture the scene does not have draws nothing.
    if (pictureId >= pictureCount || static_cast<size_t>(pictureId) >= PictureObjectTable.size()) return;
    msg::ClipWholeScreen();
    int32_t& object = PictureObjectTable[static_cast<size_t>(pictureId)];
    if (object == 0) object = msg::LoadPictureFile(pictureId);
    if (object == 0) {
      EngineCalls.setViewportClip();
      return;
    }
    const int32_t cw = RdI32(b, CR::CellWidth), ch = RdI32(b, CR::CellHeight);
    {
      msg::DrawTargetScope onWork(DrawWorkObject);
      msg::FillObjectRect(DrawWorkObject, cw, ch);
      const host::Rect textRect{hx1, hy1, static_cast<int32_t>(int64_t(hx2) + 1), static_cast<int32_t>(int64_t(hy2) + 1)};
      const host::Rect shadowRect{static_cast<int32_t>(int64_t(hx1) + 1), static_cast<int32_t>(int64_t(hy1) + 1),
                                  textRect.right, textRect.bottom};
      DrawPasses(style, text, textRect, shadowRect, shadow);
    }
    kaDraw::BltObjectToObject(object, 0, 0, DrawWorkObject, 0, 0, cw, ch);
    if (Use3D != 0 && static_cast<size_t>(pictureId) < PictureTextureTable.size()) {
      const int32_t texture = PictureTextureTable[static_cast<size_t>(pictureId)].slot;
      if (texture != 0) {
        kaDraw::FillObject(texture);
        if (kaDraw::State.colorDepth == 32) kaDraw::CopyObjectOpaque32(texture, 0, 0, object, 0, 0, cw, ch);
        else kaDraw::CopyObjectOpaque16(texture, 0, 0, object, 0, 0, cw, ch);
      }
    }
    EngineCalls.setViewportClip();
    return;
  }

  // Straight onto the back buffer at the event's draw position.
  const int64_t dx = int64_t(TruncToInt32(RdF32(b, CR::dXdwpos))) + RdI32(b, CR::LayerOffsetX) + ScreenOffsetX;
  const int64_t dy = int64_t(TruncToInt32(RdF32(b, CR::dYdwpos))) + RdI32(b, CR::LayerOffsetY) + ScreenOffsetY;
  auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const host::Rect textRect{at(hx1 + dx), at(hy1 + dy), at(int64_t(hx2) + 1 + dx), at(int64_t(hy2) + 1 + dy)};
  const host::Rect shadowRect{at(int64_t(hx1) + 1 + dx), at(int64_t(hy1) + 1 + dy), at(int64_t(hx2) + 2 + dx),
                              at(int64_t(hy2) + 2 + dy)};
  DrawPasses(style, text, textRect, shadowRect, shadow);
}

void MsgText(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
             int32_t) {
  MessageText(base, g, s, own, a1, a2, a3, false);
}
void MsgTextSd(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  MessageText(base, g, s, own, a1, a2, a3, true);
}

}  // namespace

void RegisterMessageCommands(ScriptCommandHandler* table) {
  table[kMsgText] = &MsgText;
  table[kMsgTextSd] = &MsgTextSd;
}

}  // namespace script
