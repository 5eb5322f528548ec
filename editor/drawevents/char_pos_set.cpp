/*
 * Works out what the relative position dialog shows and the offset of the edited child from its
 * parent. Open sets nBase, the parent's top left in the view, and nRel, the child's offset; it
 * must run before Redraw. MouseMove changes only the shared cursor, MouseUp adopts its position as
 * the offset, Nudge changes the offset and Pan the base. Redraw then builds the whole list of
 * operations anew. The state and the editor model are held by const reference, so both must
 * outlive this object, and Ok only returns texts for the caller to write back.
 */
#include "editor/drawevents/char_pos_set.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "editor/drawevents/char_codes.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"

namespace editor::drawevents {
namespace {

namespace CR = formats::CharRecord;

constexpr uint32_t kBlack = 0x000000, kSilver = 0xC0C0C0, kWhite = 0xFFFFFF, kRed = 0xFF0000,
                   kGrey = 0x808080, kCyan = 0x00FFFF, kDarkCyan = 0x00C0C0, kDeepCyan = 0x008080;

// Halves round to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
int32_t Px(std::string_view text) { return RoundHalfEven32(Val(text)); }
bool NoPictureMethod(int32_t m) { return m == kDrawDebugNoPicture || m == kDrawNothing; }

PosDrawOp Outline(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
  PosDrawOp op;
  op.kind = PosDrawOp::kOutline;
  op.x = x, op.y = y, op.w = w, op.h = h, op.rgb = rgb;
  return op;
}
PosDrawOp Line(int32_t x, int32_t y, int32_t x2, int32_t y2, uint32_t rgb) {
  PosDrawOp op;
  op.kind = PosDrawOp::kLine;
  op.x = x, op.y = y, op.x2 = x2, op.y2 = y2, op.rgb = rgb;
  return op;
}
PosDrawOp Cell(PosDrawOp::Kind k, PosDrawOp::Holder h, int32_t x, int32_t y, int32_t w, int32_t hh, int32_t sx,
               int32_t sy) {
  PosDrawOp op;
  op.kind = k, op.holder = h;
  op.x = x, op.y = y, op.w = w, op.h = hh, op.sx = sx, op.sy = sy;
  return op;
}

// Saturates where a plain cast would wrap: 40000 becomes 32767.
int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// The order of the tests settles the combinations: Ctrl+Alt gives 2 with or without Shift, and
// Shift+Ctrl gives 8, not 32.
int32_t PosGridStep(int shift) {
  const bool sh = shift & 1, ctrl = shift & 2, alt = shift & 4;
  if (sh && alt && !ctrl) return 1;
  if (ctrl && alt) return 2;
  if (alt) return 4;
  if (sh) return 8;
  if (ctrl) return 32;
  return 16;
}

PosCursor& PosSetCursor() {
  static PosCursor c;
  return c;
}

CharPosSetModel::CharPosSetModel(const EditorState& s, const CharacterModel& editor) : s_(s), ed_(editor) {}

// The box holds the parent as a distance from the current event: event 12 with "-3" has parent 9.
int32_t CharPosSetModel::ParentId() const {
  return RoundHalfEven16(double(s_.gNowEventID) + Val(ed_.text1[19]));
}

// Returns null unless the id is in range, its kind is 1 and its index lies inside gCharRecords.
// The pointer goes into that vector, so it must not be kept across a change of the vector's size.
const CharMemRecord* CharPosSetModel::Record(int32_t id) const {
  if (id < 0 || id >= s_.EventCount() || s_.gEventKind[size_t(id)] != 1) return nullptr;
  const int32_t index = s_.gEventIndex[size_t(id)];
  if (index < 0 || size_t(index) >= s_.gCharRecords.size()) return nullptr;
  return &s_.gCharRecords[size_t(index)];
}

bool CharPosSetModel::Open() {
  const int32_t p = ParentId();
  parentCaption = Sjis("親イベント：") +
                  (p >= 0 && size_t(p) < s_.gListLines.size() ? s_.gListLines[size_t(p)] : std::string());
  const CharMemRecord* parent = Record(p);
  CharMemRecord none{};
  // An empty record stands in for a missing parent, so the code below needs no null tests.
  const CharMemRecord& pr = parent ? *parent : none;
  scrollEnabled = false;
  scrollMax = 32767;
  const int32_t anim = pr.Field(CR::AnimEvent);
  if (parent && anim >= 0 && anim < s_.EventCount() && s_.gEventKind[size_t(anim)] == 9) {
    const int32_t index = s_.gEventIndex[size_t(anim)];
    if (index >= 0 && size_t(index) < s_.gAnimBlocks.size()) {
      const auto& a = s_.gAnimBlocks[size_t(index)];
      namespace AD = formats::AnimDataBlock;
      const int32_t last = a.I32(AD::WordOffset(AD::kPatternCountWord));
      // The stored value serves as the index of the last pattern and forms an offset into the
      // block, so its range is checked first. Outside it, scrolling stays off and the maximum
      // stays 32767.
      if (last >= 0 && last <= 251) {
        scrollEnabled = true;
        scrollMax = std::max(0, a.I32(AD::LastFrameOffset(uint32_t(last))));
      }
    }
  }
  const bool loaded = !s_.gSceneRows.empty();
  childPicturePath.clear();
  parentPicturePath.clear();
  if (loaded) {
    childPicturePath = SceneBitmapPath(s_, s_.gNowScene, Px(ed_.text1[4]));
    parentPicturePath = SceneBitmapPath(s_, s_.gNowScene, pr.Field(CR::dBMPID));
  }
  // Centres the parent's cell in a 640 by 480 area: a width of 33 gives 303.5, which rounds to
  // 304.
  nBaseX = Clamp16(RoundHalfEven64(320 - pr.Field(CR::CellWidth) / 2.0));
  nBaseY = Clamp16(RoundHalfEven64(240 - pr.Field(CR::CellHeight) / 2.0));
  nRelX = RoundHalfEven16(Val(ed_.text1[0]));
  nRelY = RoundHalfEven16(Val(ed_.text1[1]));
  lCharX = nBaseX + nRelX;
  lCharY = nBaseY + nRelY;
  // Needs the final scrollMax, so it follows the animation lookup.
  scrollValue = std::clamp(Px(ed_.text1[21]), 0, scrollMax);
  return loaded;
}

// Operations run in list order, later ones over earlier ones: parent, its centre lines, the other
// children, the edited child, and last the preview at the cursor.
std::vector<PosDrawOp> CharPosSetModel::Redraw() {
  std::vector<PosDrawOp> ops;
  const int32_t p = ParentId();
  CharMemRecord none{};
  const CharMemRecord* parent = Record(p);
  const CharMemRecord& pr = parent ? *parent : none;
  // Nudge, Pan and MouseUp leave lCharX and lCharY alone, so they are derived again here.
  lCharX = nBaseX + nRelX;
  lCharY = nBaseY + nRelY;

  const int32_t W = pr.Field(CR::CellWidth), H = pr.Field(CR::CellHeight);
  if (NoPictureMethod(pr.Field(CR::dDrawFn))) {
    ops.push_back(Outline(nBaseX, nBaseY, W, H, kSilver));
  } else if (pr.Field(CR::AnimEvent) != 0) {
    // The frame number picks a cell of the sheet: with 4 cells per row of 32 by 48, frame 6 is
    // column 2, row 1, so sx is 64 and sy is 48 plus cAnimY.
    const int32_t c = pr.Field(CR::CellsPerRow), f = scrollValue;
    // Without cells per row the frame has no place; the strip's first cell shows.
    const int32_t sx = c > 0 ? (f % c) * W : 0;
    const int32_t sy = (c > 0 ? (f / c) * H : 0) + pr.Field(CR::cAnimY);
    ops.push_back(Cell(PosDrawOp::kCopy, PosDrawOp::kParent, nBaseX, nBaseY, W, H, sx, sy));
  } else {
    ops.push_back(Cell(PosDrawOp::kCopy, PosDrawOp::kParent, nBaseX, nBaseY, W, H, pr.Field(CR::PicLeft),
                       pr.Field(CR::cAnimY)));
  }
  ops.push_back(Line(nBaseX + pr.Field(CR::cCentX), nBaseY, nBaseX + pr.Field(CR::cCentX), nBaseY + H, kDarkCyan));
  ops.push_back(Line(nBaseX, nBaseY + pr.Field(CR::cCentY), nBaseX + W, nBaseY + pr.Field(CR::cCentY), kDarkCyan));

  // The other children of the parent at this frame.
  const int32_t childPic = RoundHalfEven16(Val(ed_.text1[4]));
  const int32_t n = std::min(s_.gEventHeader.total, s_.EventCount());
  for (int32_t i = 0; i < n; ++i) {
    const CharMemRecord* r = Record(i);
    if (!r || i == s_.gNowEventID) continue;
    const int32_t rel = r->Field(CR::cParent);
    // cParent is a distance from the child's own id: event 7 with 2 belongs to event 9, and 0
    // means no parent. The sum is made in 64 bits so that a wild stored value cannot overflow.
    // Only children whose reference frame is the one shown are drawn.
    if (rel == 0 || int64_t(i) + rel != p || r->Field(CR::RefFrame) != scrollValue) continue;
    const int32_t x = nBaseX + r->Field(CR::cInitX), y = nBaseY + r->Field(CR::cInitY);
    const int32_t w = r->Field(CR::CellWidth), h = r->Field(CR::CellHeight);
    if (NoPictureMethod(r->Field(CR::dDrawFn))) {
      ops.push_back(Outline(x, y, w, h, kWhite));
      continue;
    }
    // Only the edited child's and the parent's pictures are at hand as sources, so a sibling that
    // uses a third picture is not drawn.
    const int32_t pic = r->Field(CR::dBMPID);
    if (pic == childPic)
      ops.push_back(Cell(PosDrawOp::kOr, PosDrawOp::kChild, x, y, w, h, r->Field(CR::PicLeft), r->Field(CR::cAnimY)));
    else if (pic == pr.Field(CR::dBMPID))
      ops.push_back(Cell(PosDrawOp::kOr, PosDrawOp::kParent, x, y, w, h, r->Field(CR::PicLeft), r->Field(CR::cAnimY)));
  }

  // The edited child is drawn from the editor's boxes, not from its stored record, so values just
  // typed there show.
  const int32_t w = Px(ed_.combo8), h = Px(ed_.combo9);
  const int32_t cellX = Px(ed_.text1[13]), cellY = Px(ed_.text1[14]);
  const int32_t cx = Px(ed_.text1[16]), cy = Px(ed_.text1[17]);
  const int32_t hx1 = Px(ed_.text1[8]), hy1 = Px(ed_.text1[9]), hx2 = Px(ed_.text1[10]), hy2 = Px(ed_.text1[11]);
  const bool noPicture = NoPictureMethod(ed_.combo6);
  // A "-" in the picture box leaves out the picture only; the centre lines and the red box are
  // still drawn.
  const bool noBox = ed_.text1[4] == "-";
  auto guides = [&](int32_t x, int32_t y, uint32_t rgb) {
    ops.push_back(Line(x + cx, y, x + cx, y + h, rgb));
    ops.push_back(Line(x, y + cy, x + w, y + cy, rgb));
  };
  auto hit = [&](int32_t x, int32_t y) {
    // Both corners belong to the box, hence the + 1: from 4 to 11 is 8 wide.
    ops.push_back(Outline(x + hx1, y + hy1, hx2 - hx1 + 1, hy2 - hy1 + 1, kRed));
  };
  if (noPicture) ops.push_back(Outline(lCharX, lCharY, w, h, kWhite));
  else if (!noBox) ops.push_back(Cell(PosDrawOp::kOr, PosDrawOp::kChild, lCharX, lCharY, w, h, cellX, cellY));
  guides(lCharX, lCharY, kCyan);
  hit(lCharX, lCharY);

  const PosCursor& cur = PosSetCursor();
  if (!noPicture && !noBox)
    ops.push_back(Cell(PosDrawOp::kOr, PosDrawOp::kChild, cur.lMouseX, cur.lMouseY, w, h, cellX, cellY));
  ops.push_back(Outline(cur.lMouseX, cur.lMouseY, w, h, kGrey));
  guides(cur.lMouseX, cur.lMouseY, kDeepCyan);
  hit(cur.lMouseX, cur.lMouseY);
  (void)kBlack;
  return ops;
}

std::string CharPosSetModel::CoordinateLine() const {
  const PosCursor& cur = PosSetCursor();
  char buf[128];
  std::snprintf(buf, sizeof buf, "X:%5d   Y:%5d      NowX:%5d  NowY:%5d", nRelX, nRelY, cur.nNowX, cur.nNowY);
  return buf;
}

void CharPosSetModel::MouseMove(double x, double y, int buttons, int shift) {
  PosCursor& cur = PosSetCursor();
  if (buttons == 1 || buttons == 2) {
    const int32_t s = PosGridStep(shift);
    // Adding the base's remainder ties the grid to the parent, so the offset is a multiple of the
    // step. With step 16, base 310 and x 330 this gives 320 + 6 = 326, an offset of 16. With no
    // button held, or both left and right, the cursor moves freely.
    cur.lMouseX = RoundHalfEven32(s * std::floor(x / s) + (nBaseX % s));
    cur.lMouseY = RoundHalfEven32(s * std::floor(y / s) + (nBaseY % s));
  } else {
    cur.lMouseX = RoundHalfEven32(x);
    cur.lMouseY = RoundHalfEven32(y);
  }
  cur.nNowX = Clamp16(int64_t(cur.lMouseX) - nBaseX);
  cur.nNowY = Clamp16(int64_t(cur.lMouseY) - nBaseY);
}

// Takes no coordinates: the offset is the one the last MouseMove left in the shared cursor.
void CharPosSetModel::MouseUp(int button) {
  if (button == 1 || button == 2) {
    nRelX = PosSetCursor().nNowX;
    nRelY = PosSetCursor().nNowY;
  }
}

bool CharPosSetModel::Nudge(int keyCode, int shift) {
  // False tells the caller to pan instead. With a modifier held the result is true for any key,
  // even one that moves nothing.
  if ((shift & 7) == 0) return false;
  auto step = [](int16_t& v, int d) {
    const int32_t n = int32_t(v) + d;
    // At the int16_t limits the offset stays put and does not wrap.
    if (n >= INT16_MIN && n <= INT16_MAX) v = int16_t(n);
  };
  switch (keyCode) {
    case 0x26: step(nRelY, -1); break;
    case 0x28: step(nRelY, +1); break;
    case 0x25: step(nRelX, -1); break;
    case 0x27: step(nRelX, +1); break;
    default: break;
  }
  return true;
}

// The base moves against the arrow, so Up shifts the picture down by 32 and shows more of what
// lies above. The child's offset does not change.
void CharPosSetModel::Pan(int keyCode) {
  switch (keyCode) {
    case 0x26: nBaseY = Clamp16(int32_t(nBaseY) + 32); break;
    case 0x28: nBaseY = Clamp16(int32_t(nBaseY) - 32); break;
    case 0x25: nBaseX = Clamp16(int32_t(nBaseX) + 32); break;
    case 0x27: nBaseX = Clamp16(int32_t(nBaseX) - 32); break;
    default: break;
  }
}

CharPosSetModel::Result CharPosSetModel::Ok() const {
  return {std::to_string(nRelX), std::to_string(nRelY), std::to_string(scrollValue)};
}

}  // namespace editor::drawevents
