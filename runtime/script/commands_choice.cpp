// The choice message command: a message typed cell by cell into a working copy of the event's
// picture and composed into the visible picture, with the codes of the text (colours, sizes,
// fonts, waits, flags and variables, embedded event pictures, choice items and jumps) and the
// choice wait that moves a cursor between the items by mouse, keys or joystick.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/sjis.h"
#include "host/video/surface.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/text.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_choice.h"
#include "runtime/script/commands_message.h"
#include "runtime/script/commands_replay.h"
#include "runtime/script/engine_calls.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace script {
namespace {

using namespace ops;
using msg::Block;

constexpr int32_t kMsgChoice = 167;
// Offset of the last variable, so one block takes 61 consecutive slots.
constexpr int32_t kBlockLast = 60;
constexpr int32_t kItems = 10;

// ChoiceBlock offsets.
enum : int32_t {
  // The block is the command's whole memory between calls, and scripts read and write it by these
  // offsets, so moving one breaks them. Items take an x, y pair each from 30 and a jump number
  // each from 50: item 3 uses 36, 37 and 53.
  kState = 0, kPos = 1, kNumber = 2, kPageStart = 3, kSpeed = 4, kSpacing = 5, kFont = 6, kBaseH = 7, kBold = 8,
  kItalic = 9, kUnderline = 10, kRed = 11, kGreen = 12, kBlue = 13, kLargeH = 14, kSmallH = 15, kWait = 16,
  kEffect = 17, kScrollStep = 18, kSizeMode = 19, kCurX = 20, kCurY = 21, kBackground = 22, kEdgeR = 23,
  kEdgeG = 24, kEdgeB = 25, kCursorItem = 26, kCursorX = 27, kCursorY = 28, kOverflow = 29, kItemXY = 30,
  kItemJump = 50, kDelay = 60
};

// A script may also write -1 to start the message over. In kPageWait, kStopped and kEnded the
// command does nothing until the script changes the state.
enum : int32_t { kTyping = 0, kPageWait = 1, kStopped = 2, kEnded = 3, kChoosing = 4 };

// First slots of the %b and %g variables: %b5 is slot 105 and %g7 is slot 507.
constexpr int32_t kFlagSlot = 100, kGlobalSlot = 500;

bool Lead(char c) { return host::IsDBCSLeadByte(static_cast<uint8_t>(c)); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Red goes in the lowest byte. Each component keeps its low 8 bits, so 300 becomes 44.
uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r & 255) | static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255) << 16;
}

// The images of one call (2D): slots in the picture table, 0 when missing.
struct Images {
  // When the scene draws through Direct3D these hold texture slots instead.
  int32_t visible = 0, working = 0, background = 0;
};

// Entries from pictureCount upwards hold the working copies: picture 3 has its copy at
// pictureCount + 3. An index outside the table gives null.
int32_t* PictureSlot(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(PictureObjectTable.size())) return nullptr;
  return &PictureObjectTable[static_cast<size_t>(index)];
}

// Loads the picture into its table entry when the entry is empty.
int32_t EnsurePicture(int64_t entry, int32_t pictureId, bool workingCopy) {
  int32_t* slot = PictureSlot(entry);
  if (!slot) return 0;
  // The table acts as a cache. A failed load leaves 0 in the entry, so the next call tries again.
  if (*slot == 0) {
    *slot = msg::LoadPictureFile(pictureId);
    // The working copy is composed keyed: colour 0 is its transparent colour.
    if (*slot != 0 && workingCopy) kaDraw::SetObjectKey(*slot, 0);
  }
  return *slot;
}

PictureTexture* TextureEntry(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(PictureTextureTable.size())) return nullptr;
  return &PictureTextureTable[static_cast<size_t>(index)];
}

// The texture of a picture entry, loaded from the picture's file when the entry has none.
int32_t EnsureTexture(int64_t entry, int32_t pictureId) {
  PictureTexture* t = TextureEntry(entry);
  if (!t) return 0;
  if (t->slot == 0) {
    // The file row comes from the picture's own entry even when the entry to fill is the working
    // copy, so both textures are loaded separately from the same file.
    const PictureTexture* own = TextureEntry(pictureId);
    const int32_t row = own ? own->row : -1;
    if (row >= 0 && static_cast<size_t>(row) < SceneRows.size()) {
      int32_t alpha = 0;
      t->slot = Platform.loadTexture(SceneRows[static_cast<size_t>(row)].Text(), &alpha);
      t->alpha = alpha;
      t->row = row;
    }
  }
  return t->slot;
}

// Moves the rectangle (x1, y1 + step) - (right, bottom) of an image up to (x1, y1), in place.
void ScrollUp(int32_t slot, int32_t x1, int32_t y1, int32_t right, int32_t bottom, int32_t step) {
  // The rectangle is cut to the surface first. Rows are copied from the top down, so each is read
  // before it is overwritten. With rows 0..99 and a step of 4, rows 0..95 receive 4..99 and the
  // last four keep their old pixels.
  host::Surface* s = msg::ObjectSurface(slot);
  if (!s || step <= 0) return;
  const int64_t l = std::max<int64_t>(x1, 0), r = std::min<int64_t>(right, s->Width());
  const int64_t t = std::max<int64_t>(y1, 0), b = std::min<int64_t>(bottom, s->Height());
  if (r <= l) return;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (s->Lock(&bits, &pitch) != host::DD_OK) return;
  const int64_t bpp = host::BytesPerPixel(s->Format());
  auto* base = static_cast<uint8_t*>(bits);
  for (int64_t y = t; y + step < b; ++y)
    std::memmove(base + y * pitch + l * bpp, base + (y + step) * pitch + l * bpp, static_cast<size_t>((r - l) * bpp));
  s->Unlock();
}

// One call of the command on one event.
class ChoiceCall {
 public:
  // Slot v starts the block and must already be checked, as MsgChoice does. The object lives for
  // one call, so whatever the next call needs has to be written to the block.
  ChoiceCall(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a2, int32_t v, int32_t flags)
      : base_(base), g_(g), s_(s), own_(own), b_(BlockAt(base, own)), blk_{g, s, BlockAt(base, own), v},
        numberSlot_(a2), flags_(flags) {}

  void Run(int32_t number);

 private:
  // Reads the block's settings: delay, speed, font and style, colours, character sizes,
  // effect, scroll step, cursor, background, edge colour and what overflowing text does.
  void ReadSettings();
  // Any size mode other than 1 and 2 counts as the base size.
  int32_t CurrentHeight() const { return sizeMode_ == 1 ? largeH_ : sizeMode_ == 2 ? smallH_ : baseH_; }
  void PageStart();
  // The cursor below the rectangle: a page wait, or the text scrolled up by one step; false
  // when the call ends.
  bool Overflow();
  void Type();
  // One code at i; false when the typing of the call ends.
  bool Code();
  void DrawChar(const std::string& ch, int32_t w);
  void Jump(int64_t target);
  void Compose(bool scrolling);
  void ChoiceWait();
  void SetItemCursor(int32_t item);
  // PageStart marks an unused item with -1. An item scrolled above the picture gets a negative y
  // and stops existing too.
  bool ItemExists(int32_t item) const { return blk_.Get(kItemXY + 2 * item + 1) >= 0; }

  // Reads the digit run at `at`; false when there is none. Runs longer than 10 digits saturate.
  bool Number(size_t* at, int64_t* value) const {
    size_t k = *at;
    int64_t v = 0;
    while (k < copy_.size() && Digit(copy_[k])) {
      // The cap keeps v * 10 inside 64 bits and is still far above every limit the codes test, so
      // a huge number is refused rather than wrapped.
      v = std::min<int64_t>(v * 10 + (copy_[k] - '0'), 99999999999LL);
      ++k;
    }
    if (k == *at) return false;
    *at = k;
    *value = v;
    return true;
  }

  uint8_t* base_;
  VariableGetter* g_;
  VariableSetter* s_;
  int32_t own_;
  uint8_t* b_;
  Block blk_;
  // Variable that supplies the message number and receives jump targets and the chosen item's
  // jump. Slot 0 is no variable, and writes to it are ignored.
  int32_t numberSlot_;
  // Bit 1 lets input bits 1 and 4 move the choice cursor, bit 2 does so for input bits 8 and 2,
  // and bit 4 turns on the mouse.
  int32_t flags_;

  int32_t pictureId_ = -1;
  Images img_;
  int32_t number_ = 0;
  // Byte offsets into the message, with pageStart_ never above pos_ when typing starts.
  int64_t pageStart_ = 0, pos_ = 0;
  int32_t delay_ = 0, speed_ = 1, font_ = 0, baseH_ = 24, lineH_ = 0, bold_ = 0, italic_ = 0, underline_ = 0;
  int32_t red_ = 0, green_ = 0, blue_ = 0, largeH_ = 0, smallH_ = 0, effect_ = 0, step_ = 1, sizeMode_ = 0;
  int32_t x_ = 0, y_ = 0, bg_ = 0, edgeR_ = 0, edgeG_ = 0, edgeB_ = 0, overflow_ = 0;
  int32_t hx1_ = 0, hy1_ = 0, hx2_ = 0, hy2_ = 0, cw_ = 0, ch_ = 0, drawY2_ = 0;
  // The message from pageStart_ on, with zero bytes appended. Codes may alter this copy, never the
  // message.
  std::string copy_;
  // Offsets into copy_, so the place in the message is pageStart_ + i_. Typing stops once i_
  // reaches limit_.
  int64_t i_ = 0, limit_ = 0;
  // Set when %t has stored its own wait, which Run must then not replace with the normal delay.
  bool waitMet_ = false;
  bool canDraw_ = false;  // the working copy (and in 2D the work object) exist
  bool d3d_ = false;      // the images are textures; characters are blended glyphs
};

// Needs baseH_, hy2_ and drawY2_, so Run loads those first.
void ChoiceCall::ReadSettings() {
  delay_ = blk_.Get(kDelay);
  speed_ = std::max(blk_.Get(kSpeed), 1);
  font_ = blk_.Get(kFont);
  lineH_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t(blk_.Get(kSpacing)) + baseH_ + 2, INT16_MIN, INT16_MAX));
  bold_ = blk_.Get(kBold) == 1 ? 1 : 0;
  italic_ = blk_.Get(kItalic);
  underline_ = blk_.Get(kUnderline);
  red_ = blk_.Get(kRed);
  green_ = blk_.Get(kGreen);
  blue_ = blk_.Get(kBlue);
  largeH_ = blk_.Get(kLargeH);
  // Without sizes from the script, large is double and small is half: 48 and 12 for a base of 24.
  if (largeH_ < 1) largeH_ = baseH_ * 2;
  smallH_ = blk_.Get(kSmallH);
  if (smallH_ < 1) smallH_ = std::max(baseH_ / 2, 1);
  effect_ = blk_.Get(kEffect);
  // At least one pixel, so scrolling always makes progress.
  step_ = std::max(1, std::min(blk_.Get(kScrollStep), drawY2_ - hy2_));
  sizeMode_ = blk_.Get(kSizeMode);
  x_ = blk_.Get(kCurX);
  y_ = blk_.Get(kCurY);
  bg_ = blk_.Get(kBackground);
  edgeR_ = blk_.Get(kEdgeR);
  edgeG_ = blk_.Get(kEdgeG);
  edgeB_ = blk_.Get(kEdgeB);
  overflow_ = blk_.Get(kOverflow);
}

// Drives one call: pass the state and wait checks, get the images, clear a new page, deal with
// overflow, type a few bytes, then save the position to the block. A missing message changes
// nothing.
void ChoiceCall::Run(int32_t number) {
  const std::string* message = msg::Message(number);
  if (!message) return;
  number_ = number;
  const int32_t state = blk_.Get(kState);
  baseH_ = blk_.Get(kBaseH);
  if (baseH_ == 0) baseH_ = 24;
  hx1_ = RdI32(b_, CR::cHitX1);
  hy1_ = RdI32(b_, CR::cHitY1);
  hx2_ = RdI32(b_, CR::cHitX2);
  hy2_ = RdI32(b_, CR::cHitY2);
  cw_ = RdI32(b_, CR::CellWidth);
  ch_ = RdI32(b_, CR::CellHeight);
  drawY2_ = RdI32(b_, CR::dDrawY2);

  // Handled before the picture checks, because choosing only reads and writes variables and needs
  // no image.
  if (state == kChoosing) {
    ChoiceWait();
    return;
  }
  if (state != -1 && state != kTyping) return;

  // The event must show one of the scene's pictures.
  pictureId_ = RdI32(b_, CR::dBMPID);
  if (pictureId_ < 0 || pictureId_ >= pictureCount) return;

  const int64_t length = msg::MessageLength(*message);
  if (number == blk_.Get(kNumber) && state == kTyping) {
    // Values written by the script are kept inside the message.
    pageStart_ = std::clamp<int64_t>(blk_.Get(kPageStart), 0, length);
    // For a message of 50 bytes, a stored page start of 60 becomes 50, and the position follows to
    // 50. Without this the substr below could start past the end and throw.
    pos_ = std::clamp<int64_t>(blk_.Get(kPos), pageStart_, length);
  } else {
    // A different message number or state -1 starts at the beginning and drops a wait left over
    // from the old message.
    if (state == -1) blk_.Set(kState, kTyping);
    pageStart_ = pos_ = 0;
    blk_.Set(kPos, 0);
    blk_.Set(kPageStart, 0);
    blk_.Set(kWait, 0);
  }
  // Stored before the wait test; otherwise the next call would take the same message for a new one
  // and restart it.
  blk_.Set(kNumber, number);

  const int32_t wait = blk_.Get(kWait);
  // A wait of 3 skips three calls, and typing goes on in the fourth.
  if (wait > 0) {
    blk_.Set(kWait, wait - 1);
    return;
  }
  ReadSettings();

  // The text goes where the characters are drawn from: the textures only
  // when the scene draws through Direct3D, else the pictures (a device
  // that merely exists would leave the window empty).
  d3d_ = Use3D == 1 && Direct3DSetting == 1;
  // The background is the picture with the next ID, so the scene's last picture cannot have one.
  const bool withBackground = bg_ != 0 && pictureId_ + 1 < pictureCount;
  if (d3d_) {
    img_.visible = EnsureTexture(pictureId_, pictureId_);
    img_.working = EnsureTexture(int64_t(pictureCount) + pictureId_, pictureId_);
    if (withBackground) img_.background = EnsureTexture(pictureId_ + 1, pictureId_ + 1);
    // If this stays false the text still advances, with its positions, items and states, but
    // nothing is drawn.
    canDraw_ = img_.working != 0 && msg::ObjectSurface(img_.working) != nullptr;
  } else {
    img_.visible = EnsurePicture(pictureId_, pictureId_, false);
    img_.working = EnsurePicture(int64_t(pictureCount) + pictureId_, pictureId_, true);
    if (withBackground) img_.background = EnsurePicture(pictureId_ + 1, pictureId_ + 1, false);
    canDraw_ = img_.working != 0 && msg::ObjectSurface(DrawWorkObject) != nullptr;
  }
  // Position equal to page start means nothing of this page is typed yet. The images must be
  // loaded by now, since PageStart clears them.
  if (pos_ == pageStart_) PageStart();
  // Paired with setViewportClip at the end of the function. A return added in between would leave
  // the wide clip in place.
  msg::ClipWholeScreen();
  // When this is false, Overflow has already saved the position and cursor itself.
  if (Overflow()) {
    copy_ = message->substr(static_cast<size_t>(pageStart_), static_cast<size_t>(length - pageStart_));
    // The codes look a few bytes ahead. With the padding, a "%" as the last byte meets zeros there
    // instead of reading outside the string.
    copy_.append(4, '\0');
    Type();
    blk_.Set(kPos, static_cast<int32_t>(pageStart_ + i_));
    blk_.Set(kCurX, x_);
    blk_.Set(kCurY, y_);
    if (!waitMet_) blk_.Set(kWait, delay_);
  }
  EngineCalls.setViewportClip();
}

void ChoiceCall::PageStart() {
  if (img_.visible) kaDraw::FillObject(img_.visible);
  if (img_.working) kaDraw::FillObject(img_.working);
  x_ = hx1_;
  y_ = hy1_;
  // Covers item positions and jump numbers in one pass, offsets 30 to 59. The -1 is what
  // ItemExists and ChoiceWait take as absent.
  for (int32_t k = kItemXY; k < kDelay; ++k) blk_.Set(k, -1);
  blk_.Set(kCursorItem, 0);
  blk_.Set(kCursorX, 0);
  blk_.Set(kCursorY, 0);
}

bool ChoiceCall::Overflow() {
  // With base height 24 and a bottom edge of 100, a line at y 74 still fits and one at 75 does
  // not. Mode 2 scrolls on every call, even when the line fits.
  if (!(int64_t(y_) + 2 + baseH_ > hy2_ || overflow_ == 2)) return true;
  if (overflow_ == 1) {
    blk_.Set(kPos, static_cast<int32_t>(pos_));
    // Making the page start equal to the position means that once the script sets the state back
    // to typing, Run sees a new page and clears it.
    blk_.Set(kPageStart, static_cast<int32_t>(pos_));
    blk_.Set(kState, kPageWait);
    return false;
  }
  // The text scrolls up by one step.
  if (canDraw_) ScrollUp(img_.working, hx1_, hy1_, cw_, ch_, step_);
  // The scroll changed the working copy directly, so Compose must not fetch the work object, which
  // would bring the old text back.
  Compose(true);
  y_ -= step_;
  for (int32_t n = 0; n < kItems; ++n) {
    const int32_t iy = blk_.Get(kItemXY + 2 * n + 1);
    // Items move with their text so that the cursor and the mouse still find them.
    if (iy > 0) blk_.Set(kItemXY + 2 * n + 1, iy - step_);
  }
  blk_.Set(kCurX, x_);
  blk_.Set(kCurY, y_);
  // Other modes scroll one step per call and type again once the line fits.
  if (overflow_ != 2) return false;
  y_ = std::max(y_, hy1_);
  blk_.Set(kCurY, y_);
  // In mode 2 typing goes on while scrolling, as long as the line stays at least one base height
  // above the bottom of the drawn rectangle.
  return !(int64_t(y_) + 2 + baseH_ > int64_t(drawY2_) - baseH_);
}

void ChoiceCall::Type() {
  i_ = pos_ - pageStart_;
  // The speed counts bytes, not characters, and codes use it up too. At speed 1 a two-byte
  // character is still typed whole, because the limit is tested only between steps.
  limit_ = i_ + speed_;
  {
    // In 2D the characters are drawn on the work object, which holds the working copy meanwhile.
    msg::DrawTargetScope onWork(d3d_ ? 0 : DrawWorkObject);
    // The work object has to receive the earlier text first, since Compose copies it back over the
    // whole working copy.
    if (canDraw_ && !d3d_) kaDraw::BltObjectToObject(DrawWorkObject, 0, 0, img_.working, 0, 0, cw_, ch_);
    while (i_ < limit_) {
      const size_t at = static_cast<size_t>(i_);
      const char c = copy_[at];
      if (c == '%') {
        if (!Code()) break;
        continue;
      }
      if (c == '\0') {
        // The position stays on the terminator.
        blk_.Set(kState, kEnded);
        break;
      }
      if (c == '\r') {
        x_ = hx1_;
        y_ += lineH_;
        // The byte after a CR is taken as its line feed whatever it is; only
        // the terminator is never stepped over.
        i_ += copy_[at + 1] == '\0' ? 1 : 2;
        // A line break ends the call's typing, so the next call's Overflow test runs before
        // anything is drawn on the new line.
        break;
      }
      if (c == '\t') {
        x_ += CurrentHeight();
        i_ += 1;
        continue;
      }
      // A lead byte right before the terminator is typed as a single byte, so the terminator is
      // never swallowed.
      const bool dbcs = Lead(c) && copy_[at + 1] != '\0';
      const int32_t w = dbcs ? CurrentHeight() : CurrentHeight() / 2;
      // The character is not consumed here; the next call draws it at the start of the new line.
      // With a right edge of 320 and width 24, x 295 still fits and 296 wraps.
      if (int64_t(x_) + w >= hx2_) {
        x_ = hx1_;
        y_ += lineH_;
        break;
      }
      DrawChar(copy_.substr(at, dbcs ? 2 : 1), w);
      i_ += dbcs ? 2 : 1;
    }
  }
  // Runs after the scope has closed, so the work object is no longer the draw target while it is
  // copied back.
  Compose(false);
}

// The draws of each text effect: colour (0 main, 1 edge, 2 dark edge) and offset.
struct EffectDraw {
  int8_t colour, dx, dy;
};
struct Effect {
  // Pixels added to the advance, equal to the largest dx in the row, so the next character clears
  // the effect.
  int32_t extra;
  std::vector<EffectDraw> draws;
};
// Indexed by the effect number. Draws run in order and later ones cover earlier ones, so the main
// colour comes last.
const Effect kEffects[10] = {
    {0, {{0, 0, 0}}},
    {1, {{1, 1, 1}, {0, 0, 0}}},
    {2, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 2, 1}, {1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {0, 1, 1}}},
    {0, {{1, 0, 1}, {0, 0, 0}}},
    {2, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 2, 1}, {1, 0, 2}, {1, 1, 2}, {2, 2, 2}, {0, 1, 1}}},
    {2, {{1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 2, 1}, {1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {2, 0, 0}, {0, 1, 1}}},
    {2, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}},
    {3, {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}}},
    {4, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 0, 1}, {1, 4, 1}, {1, 0, 2}, {1, 1, 2}, {1, 2, 2},
         {1, 3, 2}, {1, 4, 2}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}},
    {2, {{1, 2, 2}, {0, 1, 1}, {0, 0, 0}}},
};

void ChoiceCall::DrawChar(const std::string& ch, int32_t w) {
  // An unknown effect draws nothing but still moves the cursor by the character's width.
  if (effect_ < 0 || effect_ > 9) {
    x_ += w;
    return;
  }
  const int32_t h = CurrentHeight();
  // Other sizes line up at the bottom with base-size text: at y 100 with base 24, a character 48
  // high starts at 76 and one 12 high at 112.
  const int32_t top = sizeMode_ == 0 ? y_ : static_cast<int32_t>(int64_t(y_) - h + baseH_);
  const Effect& e = kEffects[effect_];
  const uint32_t main = Rgb(red_, green_, blue_), edge = Rgb(edgeR_, edgeG_, edgeB_),
                 dark = Rgb(edgeR_ - 64, edgeG_ - 64, edgeB_ - 64);
  // In 2D the cursor steps by the font height whatever the character's width; blended glyphs
  // step by their own advance.
  int64_t advance = h;
  if (canDraw_) {
    msg::BeginFont(font_, h, 0, bold_, italic_, underline_);
    for (const EffectDraw& d : e.draws) {
      kaDraw::SetTextColors(d.colour == 0 ? main : d.colour == 1 ? edge : dark, 0, 1);
      if (d3d_) advance = kaDraw::DrawGlyphText(img_.working, x_ + d.dx, top + d.dy, ch);
      else kaDraw::DrawTextLine(x_ + d.dx, top + d.dy, ch, 0);
    }
    kaDraw::EndTextDraw();
  }
  x_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t(x_) + advance + e.extra, INT32_MIN, INT32_MAX));
}

// Sends the next call to another message through the number variable. Run then saves position 0,
// so a jump to the message already running, or one with no variable to write, starts it again from
// the top.
void ChoiceCall::Jump(int64_t target) {
  Set(s_, b_, numberSlot_, static_cast<float>(target));
  pageStart_ = 0;
  i_ = 0;
  blk_.Set(kPageStart, 0);
}

// Every path that goes on typing must move i_ forward, or the loop in Type would never end. Paths
// returning false leave i_ where the next call should resume.
bool ChoiceCall::Code() {
  const size_t at = static_cast<size_t>(i_);
  const char letter = copy_[at + 1];
  auto consumed = [&](size_t end) { i_ = static_cast<int64_t>(end); };
  auto unknown = [&] {
    i_ += 1;  // only the "%" goes; what follows is typed
    return true;
  };
  auto setFlag = [&](int32_t slot, float v) { Set(s_, b_, slot, v); };
  auto toggle = [&](int32_t slot) { setFlag(slot, Get(g_, b_, slot) == 0.0f ? 1.0f : 0.0f); };

  // Marks a choice item at the cursor: "%3:120" puts item 3 here with jump 120. One digit names
  // the item, so there are ten at most.
  if (Digit(letter)) {
    const int32_t d = letter - '0';
    blk_.Set(kItemXY + 2 * d, x_);
    blk_.Set(kItemXY + 2 * d + 1, y_);
    blk_.Set(kItemJump + d, -1);
    size_t end = at + 2;
    if (copy_[end] == ':' && Digit(copy_[end + 1])) {
      size_t k = end + 1;
      int64_t m = 0;
      Number(&k, &m);
      // A number that is too large is skipped as text but leaves the jump at -1.
      if (m < 100000) blk_.Set(kItemJump + d, static_cast<int32_t>(m));
      end = k;
    }
    consumed(end);
    return true;
  }
  size_t k = at + 2;
  int64_t n = 0;
  switch (letter) {
    case '?': {
      blk_.Set(kState, kChoosing);
      for (int32_t item = 0; item < kItems; ++item)
        if (ItemExists(item)) {
          // The cursor starts on the lowest numbered item.
          SetItemCursor(item);
          break;
        }
      consumed(at + 2);
      return false;
    }
    case 't':
    case 'T': {
      const bool has = Number(&k, &n);
      consumed(k);
      if (has && n < 10000) {
        // "%t30" makes one wait of 30 calls, while "%T30" becomes the delay after every later
        // call. The member is updated as well, because Run stores it at the end of this call.
        if (letter == 't') {
          blk_.Set(kWait, static_cast<int32_t>(n));
          waitMet_ = true;
        } else {
          blk_.Set(kDelay, static_cast<int32_t>(n));
          delay_ = static_cast<int32_t>(n);
        }
      }
      return true;
    }
    case 'b':
    case 'g': {
      const bool flag = letter == 'b';
      const int64_t count = flag ? 64 : 100;
      const int32_t first = flag ? kFlagSlot : kGlobalSlot;
      if (!Number(&k, &n)) {
        consumed(k);
        return true;
      }
      // "%b5=1" stores 1 in slot 105, while a plain "%b5" toggles the slot between 0 and 1. An
      // index or value out of range consumes the code without effect.
      if (copy_[k] == '=' && Digit(copy_[k + 1])) {
        size_t kv = k + 1;
        int64_t v = 0;
        Number(&kv, &v);
        consumed(kv);
        if (n < count && v <= 99999) setFlag(first + static_cast<int32_t>(n), static_cast<float>(v));
        return true;
      }
      if (!flag && copy_[k] == '#') {
        size_t e = k;
        while (copy_[e] == '#') ++e;
        if (n >= count) {  // no such variable: the whole code goes without effect
          consumed(e);
          return true;
        }
        // "%g7###" shows the variable in three columns: 42 becomes " 42", and 12345 keeps its
        // leading digits, "123". Replacing exactly the # signs keeps offsets in the copy equal to
        // those in the message.
        const int64_t w = static_cast<int64_t>(e - k);
        const int32_t value = TruncToInt32(Get(g_, b_, first + static_cast<int32_t>(n)));
        std::string digits = std::to_string(value);
        if (static_cast<int64_t>(digits.size()) < w) digits.insert(0, static_cast<size_t>(w) - digits.size(), ' ');
        copy_.replace(k, static_cast<size_t>(w), digits.substr(0, static_cast<size_t>(w)));
        i_ = static_cast<int64_t>(k);
        // Raised so that the whole number can be typed now. The next call builds its copy from the
        // message again and would find the # signs there.
        limit_ = std::max(limit_, i_ + w);
        return true;
      }
      consumed(k);
      if (n < count) toggle(first + static_cast<int32_t>(n));
      return true;
    }
    // Conditional jump: "%ib5:120:130" goes to message 120 when slot 105 is not 0, else to 130. A
    // target left out is -1, which means typing simply continues.
    case 'i': {
      const char which = copy_[at + 2];
      if (which != 'b' && which != 'g') return unknown();
      k = at + 3;
      const bool has = Number(&k, &n);
      int64_t m = -1, kk = -1;
      if (copy_[k] == ':') {
        ++k;
        if (!Number(&k, &m)) m = -1;
        if (copy_[k] == ':') {
          ++k;
          if (!Number(&k, &kk)) kk = -1;
        }
      }
      consumed(k);
      const int64_t count = which == 'b' ? 64 : 100;
      if (!has || n >= count) return true;
      const int32_t slot = (which == 'b' ? kFlagSlot : kGlobalSlot) + static_cast<int32_t>(n);
      const int64_t target = Get(g_, b_, slot) != 0.0f ? m : kk;
      if (target < 0 || target > 99999) return true;
      Jump(target);
      return false;
    }
    case 'j': {
      const bool has = Number(&k, &n);
      consumed(k);
      if (!has || n >= 100000) return true;
      Jump(n);
      return false;
    }
    case 'p':
      // The new page begins after the two bytes of "%p". This sum needs the old i_, so i_ is
      // cleared afterwards.
      pageStart_ = pageStart_ + i_ + 2;
      blk_.Set(kPageStart, static_cast<int32_t>(pageStart_));
      i_ = 0;
      blk_.Set(kState, kPageWait);
      return false;
    case 's':
      consumed(at + 2);
      // Unlike %p, the page start stays, so typing resumes on the same page without clearing it.
      blk_.Set(kState, kStopped);
      return false;
    case 'e': {
      const bool has = Number(&k, &n);
      // The range test comes first because Status is asked by event number.
      if (!has || n >= EventCount || ev::Status(static_cast<int32_t>(n)) < ev::kSleep) {
        consumed(k);
        return true;
      }
      const int32_t id = static_cast<int32_t>(n);
      const int32_t w = ev::I32(id, CR::CellWidth);
      if (int64_t(x_) + w >= hx2_) {
        x_ = hx1_;
        y_ += lineH_;
        // The code is left unconsumed, so the next call tries the picture again on the new line.
        return false;
      }
      consumed(k);
      const int32_t pic = ev::I32(id, CR::dBMPID);
      const int32_t l = ev::I32(id, CR::dDrawX1), t = ev::I32(id, CR::dDrawY1), r = ev::I32(id, CR::dDrawX2),
                    bt = ev::I32(id, CR::dDrawY2);
      if (canDraw_ && pic >= 0 && pic < pictureCount) {
        if (d3d_) {
          // Uses a texture that is already loaded and does not load one. Without it the cursor
          // still moves by the cell width.
          const PictureTexture* tex = TextureEntry(pic);
          if (tex && tex->slot != 0) kaDraw::BltObjectToObjectKeyed(img_.working, x_, y_, tex->slot, l, t, r, bt);
        } else if (const int32_t* slot = PictureSlot(pic); slot && *slot != 0) {
          kaDraw::BltObjectKeyed(x_, y_, *slot, l, t, r, bt);
        }
      }
      x_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t(x_) + w, INT32_MIN, INT32_MAX));
      return true;
    }
    case 'c': {
      const char c = copy_[at + 2];
      int32_t r = red_, g = green_, b = blue_;
      switch (c) {
        case 'k': r = 16, g = 16, b = 16; break;
        case 'w': r = 255, g = 255, b = 255; break;
        case 'r': r = 255, g = 16, b = 16; break;
        case 'g': r = 16, g = 255, b = 16; break;
        case 'b': r = 16, g = 16, b = 255; break;
        case 'y': r = 255, g = 255, b = 16; break;
        case 's': r = 16, g = 255, b = 255; break;
        case 'p': r = 255, g = 16, b = 255; break;
        // Lighter and darker move each component by 32 within 16..255: 240 becomes 255 and 40
        // becomes 16.
        case 'l': r = std::min(r + 32, 255), g = std::min(g + 32, 255), b = std::min(b + 32, 255); break;
        case 'd': r = std::max(r - 32, 16), g = std::max(g - 32, 16), b = std::max(b - 32, 16); break;
        default: return unknown();
      }
      // The members colour the rest of this call, the block carries the colour to the next ones.
      red_ = r, green_ = g, blue_ = b;
      blk_.Set(kRed, r);
      blk_.Set(kGreen, g);
      blk_.Set(kBlue, b);
      consumed(at + 3);
      return true;
    }
    case 'f': {
      switch (copy_[at + 2]) {
        case 'l': sizeMode_ = 1, blk_.Set(kSizeMode, 1); break;
        case 'm': sizeMode_ = 0, blk_.Set(kSizeMode, 0); break;
        case 's': sizeMode_ = 2, blk_.Set(kSizeMode, 2); break;
        case 'B': bold_ = 1, blk_.Set(kBold, 1); break;
        case 'I': italic_ = 1, blk_.Set(kItalic, 1); break;
        case 'L': underline_ = 1, blk_.Set(kUnderline, 1); break;
        // Resets bold, italic and underline, but leaves size and font as they are.
        case 'N':
          bold_ = italic_ = underline_ = 0;
          blk_.Set(kBold, 0);
          blk_.Set(kItalic, 0);
          blk_.Set(kUnderline, 0);
          break;
        case 'M': font_ = 0, blk_.Set(kFont, 0); break;
        case 'G': font_ = 1, blk_.Set(kFont, 1); break;
        default: return unknown();
      }
      consumed(at + 3);
      return true;
    }
    default:
      return unknown();
  }
}

void ChoiceCall::Compose(bool scrolling) {
  if (!img_.visible || !canDraw_) return;
  if (d3d_) {
    if (img_.background) {
      // The visible image is rebuilt from the background each time, then the text is merged over
      // it by alpha.
      kaDraw::BltObjectToObject(img_.visible, 0, 0, img_.background, 0, 0, cw_, ch_);
      if (kaDraw::State.colorDepth == 32) kaDraw::MergeObjectAlpha32(img_.visible, 0, 0, img_.working, 0, 0, cw_, ch_);
      else kaDraw::MergeObjectAlpha16(img_.visible, 0, 0, img_.working, 0, 0, cw_, ch_);
    } else {
      kaDraw::BltObjectToObject(img_.visible, 0, 0, img_.working, 0, 0, cw_, ch_);
    }
    return;
  }
  if (!scrolling)
    kaDraw::BltObjectToObject(img_.working, 0, 0, DrawWorkObject, 0, 0, cw_, ch_);
  if (img_.background) kaDraw::BltObjectToObject(img_.visible, 0, 0, img_.background, 0, 0, cw_, ch_);
  if (scrolling) {
    // The whole cell is redrawn, because the scroll moved everything down to the cell's bottom
    // right corner, beyond the text rectangle.
    if (img_.background) kaDraw::BltObjectToObjectKeyed(img_.visible, 0, 0, img_.working, 0, 0, cw_, ch_);
    else kaDraw::BltObjectToObject(img_.visible, 0, 0, img_.working, 0, 0, cw_, ch_);
    return;
  }
  // One is added because the rectangle's right and bottom edges are to be included. The sum is
  // done in 64 bits so that INT32_MAX cannot overflow.
  const int32_t r = static_cast<int32_t>(std::min<int64_t>(int64_t(hx2_) + 1, INT32_MAX));
  const int32_t b = static_cast<int32_t>(std::min<int64_t>(int64_t(hy2_) + 1, INT32_MAX));
  kaDraw::BltObjectToObjectKeyed(img_.visible, hx1_, hy1_, img_.working, hx1_, hy1_, r, b);
}

// Copies the item's position for the script to read. Callers pass an item that exists, since
// otherwise -1 would be stored.
void ChoiceCall::SetItemCursor(int32_t item) {
  blk_.Set(kCursorItem, item);
  blk_.Set(kCursorX, blk_.Get(kItemXY + 2 * item));
  blk_.Set(kCursorY, blk_.Get(kItemXY + 2 * item + 1));
}

// Lets the mouse pick first, then the keys, then reports the current item. The state stays
// kChoosing, so it is the script that decides when the choice is over.
void ChoiceCall::ChoiceWait() {
  if (flags_ & 4) {
    const int32_t mx = GameMouseX;
    const int32_t my = GameMouseY;
    const float ex = RdF32(b_, CR::cXnpos), ey = RdF32(b_, CR::cYnpos);
    int32_t best = -1;
    int64_t bestDist = 0;
    for (int32_t n = 0; n < kItems; ++n) {
      if (!ItemExists(n)) continue;
      // Item positions are relative to the picture, so the event's position is added to compare
      // them with the mouse.
      const float ix = static_cast<float>(blk_.Get(kItemXY + 2 * n)) + ex;
      const float iy = static_cast<float>(blk_.Get(kItemXY + 2 * n + 1)) + ey;
      // The mouse must be in the item's row and not left of it. With items at x 10 and 100 in one
      // row, a mouse at 120 matches both and the nearer one, at 100, wins. A tie keeps the lower
      // number.
      if (!(mx >= ix && my >= iy && my <= iy + static_cast<float>(baseH_))) continue;
      const int64_t dx = int64_t(TruncToInt32(ix)) - mx, dy = int64_t(TruncToInt32(iy)) - my;
      const int64_t dist = dx * dx + dy * dy;
      if (best < 0 || dist < bestDist) {
        best = n;
        bestDist = dist;
      }
    }
    if (best >= 0) SetItemCursor(best);
  }
  const bool changed = InputChangeTest();
  WrI32(b_, CR::cRetVal, changed ? 1 : 0);
  if (changed) {
    const int32_t input = CombinedInputBits();
    // Moves to the next existing item with a lower or higher number and wraps around. With items
    // 0, 2 and 5, lower from 0 gives 5 and higher from 5 gives 0.
    auto moveDown = [&](bool lower) {
      const int32_t at = blk_.Get(kCursorItem);
      int32_t found = -1;
      if (lower) {
        // The script can write any cursor number, so the start of the search is held inside the
        // item range.
        for (int32_t n = std::min(at - 1, kItems - 1); n >= 0; --n)
          if (ItemExists(n)) { found = n; break; }
        if (found < 0)
          for (int32_t n = kItems - 1; n >= 0; --n)
            if (ItemExists(n)) { found = n; break; }
      } else {
        for (int32_t n = std::max(at + 1, 0); n < kItems; ++n)
          if (ItemExists(n)) { found = n; break; }
        if (found < 0)
          for (int32_t n = 0; n < kItems; ++n)
            if (ItemExists(n)) { found = n; break; }
      }
      if (found >= 0) SetItemCursor(found);
    };
    if (((input & 1) && (flags_ & 1)) || ((input & 8) && (flags_ & 2))) moveDown(true);
    if (((input & 4) && (flags_ & 1)) || ((input & 2) && (flags_ & 2))) moveDown(false);
  }
  // Read again, as the mouse or the keys may just have moved the cursor.
  const int32_t item = blk_.Get(kCursorItem);
  const int32_t jump = item >= 0 && item < kItems ? blk_.Get(kItemJump + item) : -1;
  // Written on every call, changed or not. An item without a jump gives the current message
  // number, so the same message keeps running.
  Set(s_, b_, numberSlot_, static_cast<float>(jump >= 0 ? jump : blk_.Get(kNumber)));
}

// The message number comes from variable a2, or from a1 when a2 is 0. a3 is the block's first slot
// and a4 the input flags.
void MsgChoice(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  // The block must lie inside the variable tables.
  if (a3 < 1 || !ValidSlotBlock(a3, kBlockLast)) return;
  ChoiceCall call(base, g, s, own, a2, a3, a4);
  call.Run(IntOr(g, b, a2, a1));
}

}  // namespace

void RegisterChoiceCommands(ScriptCommandHandler* table) { table[kMsgChoice] = &MsgChoice; }

}  // namespace script
