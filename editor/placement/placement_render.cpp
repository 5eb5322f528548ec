/*
 * Paints the placement canvas from back to front: map chips, grid, links, characters, drop
 * preview, edited path, centre marks and the marker of the current drawing or particle event.
 * Later layers simply overwrite earlier ones, so the order of the steps in RenderPlacementView
 * decides what stays visible. Map positions become canvas pixels by multiplying with the zoom and
 * subtracting the scroll offset; in reduced mode chips and pictures come from sheets scaled
 * beforehand, which MakeZoomSheet can build. Painting can change the editor state, because the
 * link pass clears links that lead to no character.
 */
#include "editor/placement/placement_render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/shell/number_rules.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/gcc12_string_warning.h"

namespace editor::placement {

namespace CR = formats::CharRecord;
using map::Blit;
using map::BlitMode;
using map::Rgb;

namespace {

constexpr uint32_t kGridColour = Rgb(0, 0, 160);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kBlack = 0;
constexpr uint32_t kDrawEventColour = Rgb(192, 255, 192);
constexpr uint32_t kCursorColour = Rgb(0, 255, 255);
constexpr uint32_t kSelectedPathColour = Rgb(255, 196, 0);
// Character pass pens (colour values turned from 0x00BBGGRR into RGB).
constexpr uint32_t kLinkPen = Rgb(0, 255, 0);
constexpr uint32_t kCharFrame = Rgb(0, 0, 255);
constexpr uint32_t kSourceFrame = Rgb(0, 255, 255);
constexpr uint32_t kSelectFrame = Rgb(170, 170, 170);
constexpr uint32_t kSelectSourceFrame = Rgb(170, 255, 255);

int32_t R(double v) { return RoundHalfEven32(v); }

// Stops at half the int32 range, so that callers can still add small offsets or cell sizes to the
// result without overflow.
int32_t Sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

void Line(PixelImage& img, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t c) {
  map::DrawLine(img, x1, y1, x2, y2, c);
}

// Hollow box covering columns l..r-1 and rows t..b-1, clipped first so far
// away boxes cost nothing.
void Frame(PixelImage& img, int64_t l, int64_t t, int64_t r, int64_t b, uint32_t c) {
  // Swapped edges are put in order, and a box without width or height draws nothing.
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  if (r == l || b == t) return;
  const int64_t x0 = std::max<int64_t>(l, 0), x1 = std::min<int64_t>(r, img.width);
  const int64_t y0 = std::max<int64_t>(t, 0), y1 = std::min<int64_t>(b, img.height);
  for (int64_t x = x0; x < x1; ++x) {
    // The unclipped edge is tested here, so a side lying off the canvas is left out instead of
    // being drawn along the canvas border.
    if (t >= 0 && t < img.height) img.Set(int32_t(x), int32_t(t), c);
    if (b - 1 >= 0 && b - 1 < img.height) img.Set(int32_t(x), int32_t(b - 1), c);
  }
  for (int64_t y = y0; y < y1; ++y) {
    if (l >= 0 && l < img.width) img.Set(int32_t(l), int32_t(y), c);
    if (r - 1 >= 0 && r - 1 < img.width) img.Set(int32_t(r - 1), int32_t(y), c);
  }
}

void Glyph(PixelImage& dst, const PixelImage* glyphs, uint8_t code, int32_t x, int32_t y,
           BlitMode mode = BlitMode::kCopy) {
  if (!glyphs) return;
  // The sheet holds 16 cells of 8 pixels per row, starting at code 32. "A" (65) is in row (65 -
  // 32) / 16 = 2 and column 65 & 15 = 1, so it is read from (8, 16). Codes below 32 have no cell
  // and point above the sheet.
  const int32_t sy = code >= 32 ? (code - 32) / 16 * 8 : -8;
  Blit(dst, x, y, *glyphs, (code & 15) * 8, sy, 8, 8, mode);
}

// Positions off the map give the header's outside chip. A data array shorter than the header
// promises reads as 0, which ChipPass leaves unpainted.
int32_t ChipOf(const EditorState& s, int64_t i, int64_t j) {
  const auto& h = s.gPutMapHeader;
  if (i < 0 || j < 0 || i > h.width - 1 || j > h.height - 1) return h.outsideChip;
  const size_t at = size_t(j) * size_t(h.width) + size_t(i);
  return at < s.gPutMapData.size() ? s.gPutMapData[at] : 0;
}

// Map chips at cell size z from the sheet, rows and columns [from, to].
void ChipPass(PixelImage& buf, const EditorState& s, const PixelImage* sheet, int32_t z, int64_t i0,
              int64_t i1, int64_t j0, int64_t j1, int32_t sx, int32_t sy) {
  const int32_t perRow = s.gPutMapHeader.chipsPerRow;
  if (!sheet || z <= 0 || perRow <= 0) return;  // no sheet position without chips per row
  for (int64_t j = j0; j <= j1; ++j)
    for (int64_t i = i0; i <= i1; ++i) {
      const int32_t m = ChipOf(s, i, j);
      if (m == 0) continue;
      // Chip numbers count along the sheet's rows: with 8 per row and z = 16, chip 19 is in column
      // 3 and row 2, read from (48, 32). The scroll is subtracted in whole chips before scaling.
      Blit(buf, Sat(z * (i - sx)), Sat(z * (j - sy)), *sheet, Sat(int64_t(z) * (m % perRow)),
           Sat(int64_t(z) * (m / perRow)), z, z);
    }
}

void Grid(PixelImage& buf, const EditorState& s, const RenderView& v, double zs) {
  const auto& t = s.gEventTrailer;
  const int64_t sw = int64_t(t.right) - t.left, sh = int64_t(t.bottom) - t.top;
  // Zero sizes would divide by zero in the remainders below, and a step that is not positive would
  // keep the line loops from ending.
  if (sw <= 0 || sh <= 0 || v.zoomChipSize <= 0 || !(zs > 0)) return;
  const int64_t chip = s.gPutMapHeader.chipSize;
  const double stepX = zs * double(sw), stepY = zs * double(sh);
  // The first line is placed by the scroll's remainder within one grid cell. Example: scrollH 25
  // with 16-pixel chips is 400; in a cell 320 wide with left 0 the remainder is 80, so at zoom 1
  // lines fall at -80, 240, 560 and so on.
  const double x0 = -zs * double((int64_t(v.scrollH) * chip) % sw - t.left);
  const double y0 = -zs * double((int64_t(v.scrollV) * chip) % sh - t.top);
  // Lines left of or above the canvas fall outside it and draw nothing.
  double gx = x0;
  // A far negative start is moved up by whole steps at once, which keeps the grid's phase and
  // saves the loop many invisible lines.
  if (gx < -stepX) gx += std::floor((-stepX - gx) / stepX) * stepX;
  for (; float(gx) < float(v.canvasWidth); gx += stepX)
    Line(buf, R(gx), 0, R(gx), v.canvasHeight, kGridColour);
  double gy = y0;
  if (gy < -stepY) gy += std::floor((-stepY - gy) / stepY) * stepY;
  for (; float(gy) < float(v.canvasHeight); gy += stepY)
    Line(buf, 0, R(gy), v.canvasWidth, R(gy), kGridColour);
}

// The text of a character: its own, or its source's for a copy.
bool CharText(const EditorState& s, const CharMemRecord& r, std::string& out) {
  // Values of 0 and -1 are no copy link, so the character's own text is used. The link is followed
  // for one step only.
  const int32_t link = r.Field(CR::CopyLink);
  const CharMemRecord* from = &r;
  if (link >= 1) {
    from = CharOf(s, link);
    if (!from) return false;  // a link to no character shows no text
  }
  // Trailing spaces are trimmed, so a text made only of spaces comes out empty.
  out = from->Text();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return true;
}

// Holds what the link, character and preview passes share for one repaint. hs and vs are the
// scroll in canvas pixels; in reduced mode positions and frame sizes are multiplied by zs,
// otherwise they are used as they are. The state is not const because Links writes to it.
struct CharPass {
  PixelImage& buf;
  EditorState& s;
  const RenderView& v;
  const RenderSheets& sh;
  bool reduced;
  double zs;   // zoom factor
  int64_t hs, vs;
  BlitMode rop;
  uint32_t mask;

  // Scaled map position of a character (reduced) or the position itself.
  int64_t Sx(int64_t x) const { return reduced ? R(double(x) * zs) : x; }

  // The marker glyph comes first, then the text, or the event ID when there is no text: an empty
  // event 512 shows the marker and "512".
  void Debug(const CharMemRecord& r, int32_t id, int32_t x, int32_t y) {
    std::string text;
    // The result can be ignored, because a failed lookup leaves text empty and the ID is shown
    // instead.
    CharText(s, r, text);
    std::string str = std::string(1, char(kMarkerCode)) + text;
    if (str.size() == 1) str += std::to_string(id);
    for (size_t j = 0; j < str.size(); ++j)
      Glyph(buf, sh.glyphs, uint8_t(str[j]), Sat(int64_t(x) + 8 * int64_t(j)), y, rop);
  }

  void SheetText(const CharMemRecord& r, int32_t x, int32_t y) {
    std::string text;
    if (!CharText(s, r, text) || !sh.chars) return;
    const int32_t n = r.Field(CR::CellsPerRow), w = r.Field(CR::CellWidth), h = r.Field(CR::CellHeight);
    if (n <= 0) return;
    for (size_t j = 0; j < text.size(); ++j) {
      const int32_t c = int32_t(uint8_t(text[j])) - 32;
      // Finds the cell of a character code in a sheet that starts at the space. With n = 16, "A"
      // gives c = 33, column 1 and row 2. The double remainder keeps the column positive for codes
      // below 32, whose row becomes -1, above the sheet.
      const int32_t cx = (c % n + n) % n, cy = c >= 0 ? c / n : -1;
      // In the normal mode sheet graphics are drawn keyed with mask instead of copied; the
      // half-transparent mode keeps kOr.
      Blit(buf, Sat(int64_t(x) + int64_t(j) * w), y, *sh.chars, Sat(int64_t(cx) * w), Sat(int64_t(cy) * h), w, h,
           rop == BlitMode::kOr ? BlitMode::kOr : BlitMode::kKeyed, mask);
    }
  }

  void Picture(const CharMemRecord& r, int32_t x, int32_t y, bool fromReduced) {
    const int32_t w = r.Field(CR::CellWidth), h = r.Field(CR::CellHeight);
    int64_t sx = r.Field(CR::PicLeft), sy = r.Field(CR::cAnimY);
    // With an animation event the start frame picks the cell and PicLeft is ignored. Frame 5 with
    // 4 cells per row and 32 x 48 cells is read from x = 32 and y = 48 + cAnimY.
    if (r.Field(CR::AnimEvent) >= 1) {
      const int32_t n = r.Field(CR::CellsPerRow);
      if (n <= 0) return;
      const int32_t f = r.Field(CR::StartFrame);
      sx = int64_t(f % n) * w;
      sy = int64_t(f / n) * h + r.Field(CR::cAnimY);
    }
    if (fromReduced) {
      if (!sh.zoomChars) return;
      // Scaling the full-size source position is enough, because MakeZoomSheet leaves the reduced
      // picture at the sheet's top left.
      Blit(buf, x, y, *sh.zoomChars, R(double(sx) * zs), R(double(sy) * zs), R(w * zs), R(h * zs), rop);
    } else if (sh.chars) {
      Blit(buf, x, y, *sh.chars, Sat(sx), Sat(sy), w, h,
           rop == BlitMode::kOr ? BlitMode::kOr : BlitMode::kKeyed, mask);
    }
  }

  // Method 40 has a picture only in the drop preview; when placed it shows just the frame that
  // Characters adds. The preview takes its picture from the full-size sheet, in reduced mode too.
  void Full(const CharMemRecord& r, int32_t id, int32_t x, int32_t y, bool preview) {
    switch (r.Field(CR::dDrawFn)) {
      case 37: Debug(r, id, x, y); break;
      case 38: case 46: case 47: SheetText(r, x, y); break;
      case 40: if (preview) Picture(r, x, y, false); break;
      default: Picture(r, x, y, reduced && !preview); break;
    }
  }

  // The corner is already in canvas pixels while w and h are map units, so only the size is scaled
  // here. The far edge is rounded from the sum: x = 10 and w = 25 at zoom 0.5 end at 22.5, rounded
  // to 22.
  void FrameAt(int64_t x, int64_t y, int32_t w, int32_t h, uint32_t c) {
    if (reduced) Frame(buf, x, y, R(double(x) + w * zs), R(double(y) + h * zs), c);
    else Frame(buf, x, y, x + w, y + h, c);
  }

  bool OnLayer(const CharMemRecord& r) const { return v.options.layer == -1 || r.Field(CR::dLayer) == v.options.layer; }

  void Links() {
    const int32_t n = s.EventCount();
    for (int32_t i = 0; i < n; ++i) {
      CharMemRecord* r = CharOf(s, i);
      // The display and layer filters apply to the character that holds the link. Its target is
      // drawn even when it is hidden itself.
      if (!r || !IsShown(s, v.options, i) || !OnLayer(*r)) continue;
      const int32_t link = r->Field(CR::cActEvt);
      if (link == 0) continue;
      const Point a = GetAbsolutePos(s, i);
      const int32_t x = Sat(Sx(a.x) - hs), y = Sat(Sx(a.y) - vs);
      if (CharOf(s, link)) {
        const Point b = GetAbsolutePos(s, link);
        const int32_t x2 = Sat(Sx(b.x) - hs), y2 = Sat(Sx(b.y) - vs);
        Line(buf, x, y, x2, y2, kLinkPen);
        // The target end gets a cross and the origin end a small box, which shows the link's
        // direction.
        Line(buf, x2 - 4, y2, x2 + 4, y2, kLinkPen);
        Line(buf, x2, y2 - 4, x2, y2 + 4, kLinkPen);
      } else {
        // The target has no character record, so the link is removed from the state itself during
        // the repaint. The origin box is still drawn this once.
        r->SetField(CR::cActEvt, 0);
      }
      Frame(buf, int64_t(x) - 4, int64_t(y) - 4, int64_t(x) + 4, int64_t(y) + 4, kLinkPen);
    }
  }

  void Characters() {
    const int32_t n = s.EventCount();
    for (int32_t i = 0; i < n; ++i) {
      const CharMemRecord* r = CharOf(s, i);
      if (!r || !IsShown(s, v.options, i) || !OnLayer(*r)) continue;
      const Point a = GetAbsolutePos(s, i);
      const int64_t X = Sx(a.x), Y = Sx(a.y);
      const int32_t w = r->Field(CR::CellWidth), h = r->Field(CR::CellHeight);
      // Compares the unscaled cell size even in reduced mode. Below zoom 1 that is larger than
      // what is drawn, so the test may let through a character just off the canvas but does not
      // drop a visible one.
      const bool onScreen = X < v.canvasWidth + hs && Y < v.canvasHeight + vs && Y + h >= vs && X + w >= hs;
      const int64_t x = X - hs, y = Y - vs;
      const int32_t method = r->Field(CR::dDrawFn);
      // Only the loaded sheet's pictures can be drawn, so other characters get a plain frame at
      // most, and none of the source or selection frames. Method 37 is exempt because it draws
      // with glyphs.
      if (r->Field(CR::dBMPID) != v.options.loadedSheet && method != 37) {
        if (v.options.simpleAllChars && onScreen) FrameAt(x, y, w, h, kCharFrame);
        continue;
      }
      if (!onScreen) continue;
      Full(*r, i, Sat(x), Sat(y), false);
      if (method == 37 || method == 38 || method == 46 || method == 47 || method == 40)
        FrameAt(x, y, w, h, kCharFrame);
      if (i == v.srcCharId) FrameAt(x, y, w, h, kSourceFrame);
      // Drawn after the source frame and over it, so an event that is both source and selection
      // needs its own colour to show it.
      if (i == v.selCharId) FrameAt(x, y, w, h, v.selCharId == v.srcCharId ? kSelectSourceFrame : kSelectFrame);
    }
  }

  // Drawn at previewX and previewY, which are canvas positions already, so no scroll is
  // subtracted.
  void Preview() {
    const CharMemRecord* r = CharOf(s, v.srcCharId);
    if (!r || !v.showDropPreview) return;
    // The frame changes from white to the source colour once the drag count passes 8.
    const uint32_t pen = v.rightDragCount <= 8 ? kWhite : kSourceFrame;
    // A source from another sheet is previewed by its frame alone.
    if (r->Field(CR::dBMPID) == v.options.loadedSheet || r->Field(CR::dDrawFn) == 37)
      Full(*r, v.srcCharId, v.previewX, v.previewY, true);
    FrameAt(v.previewX, v.previewY, r->Field(CR::CellWidth), r->Field(CR::CellHeight), pen);
  }
};

// The glyph of a path point, 0 for none.
uint8_t PointGlyph(int action, int index, bool atCursor) {
  // Indexed by the action number. The entries for actions 1 and 13 are zero bytes because both
  // return before the lookup; the array must not be handled as a C string, which would end at the
  // first of them.
  static const char kGlyphs[] = " \0+-S!WR=*@AP\0>";
  if (action < 0 || action > 14) return 0;
  // The glyph at the cursor and the glyph on the path differ: an unused point has no mark on the
  // path, but the cursor shows a blank cell.
  if (action == 0 || (action == 1 && atCursor)) return atCursor ? ' ' : 0;
  if (action == 13) return atCursor ? '~' : uint8_t('0' + index % 10);
  // Plain points show the last digit of their index, so point 27 is marked "7".
  if (action == 1) return uint8_t('0' + index % 10);
  return uint8_t(kGlyphs[action]);
}

// No straight line leaves a point with one of these actions. For 13 the curve drawn by Splines
// takes its place.
bool IsBreak(int16_t a) { return a == 6 || a == 7 || a == 8 || a == 13; }

// Here hs and vs are doubles in zoomed pixels, subtracted before rounding, so each point is
// rounded once.
struct PathPass {
  PixelImage& buf;
  const formats::EventDataBlock& path;
  const RenderView& v;
  double zs;
  double hs, vs;

  // The black line, shifted by one map unit right and down, goes first as a shadow; the coloured
  // line is then painted over it.
  void Segment(const formats::PathPoint& a, const formats::PathPoint& b, double bx, double by, uint32_t c) {
    Line(buf, R((a.dx + bx + 1) * zs - hs), R((a.dy + by + 1) * zs - vs), R((b.dx + bx + 1) * zs - hs),
         R((b.dy + by + 1) * zs - vs), kBlack);
    Line(buf, R((a.dx + bx) * zs - hs), R((a.dy + by) * zs - vs), R((b.dx + bx) * zs - hs),
         R((b.dy + by) * zs - vs), c);
  }

  void Lines(double bx, double by) {
    namespace PDB = formats::PathDataBlock;
    int last = 0;
    for (int i = 0; i < PDB::kPoints - 1; ++i) {
      const auto p = PDB::GetPoint(path, i), q = PDB::GetPoint(path, i + 1);
      if (p.action != 0 && !IsBreak(p.action) && q.action != 0)
        Segment(p, q, bx, by, v.selectedPoint == i || v.selectedPoint == i + 1 ? kSelectedPathColour : kWhite);
      // Remembers the highest used index, even behind a gap, as the point from which a looped path
      // is closed. With points 0 to 4 used, the closing line runs from 4 to 0.
      if (p.action != 0) last = i;
    }
    const auto p = PDB::GetPoint(path, last);
    if (path.Get(PDB::Loop) == 1 && last > 0 && !IsBreak(p.action))
      Segment(p, PDB::GetPoint(path, 0), bx, by,
              v.selectedPoint == 0 || v.selectedPoint == last ? kSelectedPathColour : kWhite);
  }

  // Splits the path into runs that end before an unused point or one with action 6, and draws
  // curve pieces from the points with action 13 in each run.
  void Splines(double bx, double by) {
    namespace PDB = formats::PathDataBlock;
    const bool loop = path.Get(PDB::Loop) != 0;
    // Clamping the index lets the neighbour lookups reach past either end of the table.
    auto pt = [&](int k) { return PDB::GetPoint(path, std::clamp(k, 0, PDB::kPoints - 1)); };
    int start = 0, end = -1;
    while (start <= 117) {
      for (int k = start; k < PDB::kPoints; ++k) {
        const int16_t a = PDB::GetPoint(path, k).action;
        if (a == 0 || a == 6) break;
        // If the very first point ends the run, end keeps its older, smaller value; the loop below
        // then does nothing and start moves on by one.
        end = k;
      }
      float X = pt(start).dx, Y = pt(start).dy;
      for (int b = start; b <= end; ++b) {
        // P1 to P2 is the piece being drawn, and P0 and P3 are the neighbours that shape it. In a
        // loop the neighbours wrap around the run, so the last point's piece leads back to the
        // start.
        auto P1 = pt(b), P0 = b == start ? pt(end) : pt(b - 1), P2 = pt(b + 1), P3 = pt(b + 2);
        if (b == end - 1) { P2 = pt(b + 1); P3 = pt(start); }
        if (b == end) { P2 = pt(start); P3 = pt(start + 1); }
        if (!loop) {
          // An open run has no point before its first, so P1 is used to mirror P2: with P1 at 10
          // and P2 at 30, P0 lies at -10. At the far end P2 is doubled as P3, and no piece leaves
          // the last point.
          if (b == start) { P0.dx = int16_t(2 * P1.dx - P2.dx); P0.dy = int16_t(2 * P1.dy - P2.dy); }
          if (b == end - 1) P3 = P2;
          if (b == end) break;
        }
        // value is the number of steps between the two points: 3 gives a step of 0.25 and t = 0,
        // 0.25, 0.5, 0.75, 1. Negative values are skipped, since -2 would give a step of -1 and t
        // would never pass the limit.
        if (P1.action != 13 || P1.value < 0) continue;
        const uint32_t c = v.selectedPoint == b || v.selectedPoint == b + 1 ? kSelectedPathColour : kWhite;
        const float step = 1.0f / float(P1.value + 1);
        // The limit lies slightly above 1 so that rounding in the repeated addition does not lose
        // the step at t = 1.
        for (float t = 0; t <= 1.01f; t += step) {
          // The pixel set below is the position computed one step earlier, so a piece begins where
          // the last computed one ended.
          const float px = X, py = Y;
          const float t2 = t * t, t3 = t2 * t;
          // These are the Catmull-Rom weights. They sum to 1; at t = 0 only B is 1 and at t = 1
          // only C is, so the curve passes through P1 and P2.
          const float A = -0.5f * t3 + t2 - 0.5f * t, B = 1.5f * t3 - 2.5f * t2 + 1;
          const float C = 2 * t2 - 1.5f * t3 + 0.5f * t, D = 0.5f * t3 - 0.5f * t2;
          X = B * P1.dx + A * P0.dx + C * P2.dx + D * P3.dx;
          Y = B * P1.dy + A * P0.dy + C * P2.dy + D * P3.dy;
          buf.Set(R((px + bx) * zs - hs), R((py + by) * zs - vs), c);
        }
      }
      // Steps over the run and the point that ended it: a run of 0 to 4 sets start to 5, and the
      // next line makes it 6.
      if (end > start) start = end + 1;
      start = start + 1;
    }
  }
};

}  // namespace

// Draws only the ground and the marker cell: each 8-pixel row gets a light top line and a dark
// bottom line, and no character shapes are added.
PixelImage MakeGlyphSheetGround() {
  PixelImage g(kGlyphSheetWidth, kGlyphSheetHeight, Rgb(64, 64, 64));
  for (int32_t row = 0; row < 6; ++row)
    for (int32_t x = 0; x < kGlyphSheetWidth; ++x) {
      g.Set(x, row * 8, Rgb(96, 96, 96));
      g.Set(x, row * 8 + 7, Rgb(32, 32, 32));
    }
  // Marker: a small sunken square in cell 127.
  const int32_t mx = (kMarkerCode & 15) * 8, my = (kMarkerCode - 32) / 16 * 8;
  for (int32_t i = 2; i < 6; ++i) {
    g.Set(mx + i, my + 2, Rgb(32, 32, 32));
    g.Set(mx + 2, my + i, Rgb(32, 32, 32));
    g.Set(mx + i, my + 5, Rgb(192, 192, 192));
    g.Set(mx + 5, my + i, Rgb(192, 192, 192));
  }
  return g;
}

// A zoom chip size of 0 or less, or equal to the full size, counts as not reduced, so the division
// by the zoom chip size in the reduced branch cannot meet zero.
bool ReducedMode(const RenderView& v, int32_t chipSize) {
  return v.zoomChipSize > 0 && v.zoomChipSize < chipSize;
}

// The result keeps the size of the full sheet, with the reduced picture at the top left and 0
// elsewhere. A zoom chip of 0 or a chip size below 1 gives an unscaled copy.
PixelImage MakeZoomSheet(const PixelImage& sheet, int32_t zoomChip, int32_t chipSize) {
  PixelImage box(sheet.width, sheet.height, 0);
  if (sheet.Empty()) return box;
  const PixelImage reduced = zoomChip != 0 && chipSize > 0 ? map::MakeZoomChipSheet(sheet, zoomChip, chipSize) : sheet;
  Blit(box, 0, 0, reduced, 0, 0, reduced.width, reduced.height);
  return box;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void RenderPlacementView(PixelImage& buf, EditorState& s, const formats::EventDataBlock& path,
                         const RenderView& v, const RenderSheets& sh) {
  const int32_t chip = s.gPutMapHeader.chipSize;
  const bool reduced = ReducedMode(v, chip);
  const double zs = v.zoomPercent * 0.01 > 0 ? v.zoomPercent * 0.01 : 1.0;
  buf.Fill(0);

  // Map chips.
  if (reduced) {
    const int32_t z = v.zoomChipSize;
    // The last column is included and one more is added for the partly visible chip: 640 pixels at
    // 12 per chip are 53 whole chips, so columns run up to scrollH + 54.
    ChipPass(buf, s, sh.zoomChips, z, v.scrollH, int64_t(v.canvasWidth / z) + v.scrollH + 1,
             v.scrollV, int64_t(v.canvasHeight / z) + v.scrollV + 1, v.scrollH, v.scrollV);
  } else {
    ChipPass(buf, s, sh.chips, chip, v.scrollH, int64_t(v.scrollH) + v.viewChipsX, v.scrollV,
             int64_t(v.scrollV) + v.viewChipsY, v.scrollH, v.scrollV);
  }
  if (v.showGrid) Grid(buf, s, v, zs);

  // Characters.
  {
    const int64_t cell = reduced ? v.zoomChipSize : chip;
    const uint32_t mask = sh.chars ? map::KeyColour(s.gEventTrailer, *sh.chars) : 0;
    CharPass pass{buf, s, v, sh, reduced, zs, int64_t(v.scrollH) * cell, int64_t(v.scrollV) * cell,
                  v.halfTransparent ? BlitMode::kOr : BlitMode::kCopy, mask};
    // Links go first so that characters cover the lines, and the preview goes last so that it
    // stays on top.
    if (v.showLinks) pass.Links();
    pass.Characters();
    pass.Preview();
  }

  const double hs = double(v.scrollH) * v.zoomChipSize, vs = double(v.scrollV) * v.zoomChipSize;
  // The edited path.
  if (v.pathEditorLoaded) {
    // The edited event is passed as 0 because PathOriginOf reads it only for the Editing use.
    const PathOrigin origin = PathOriginOf(s, path, v.pathDrawBaseEvt, 0, PathOriginUse::Drawing);
    // Kept to half the int32 range so the pixel arithmetic below stays in range.
    const Point base{Sat(origin.at.x), Sat(origin.at.y)};
    PathPass pp{buf, path, v, zs, hs, vs};
    pp.Lines(base.x, base.y);
    pp.Splines(base.x, base.y);
    if (!origin.copyBase) {
      namespace PDB = formats::PathDataBlock;
      for (int i = 0; i < PDB::kPoints; ++i) {
        const auto p = PDB::GetPoint(path, i);
        // Marks end at the first unused point.
        if (p.action == 0) break;
        const double px = double(base.x) + p.dx, py = double(base.y) + p.dy;
        // The frame acts as a shadow one map unit off the 8-pixel glyph that follows. The glyph is
        // centred on the point, like the box that HitPathPoint tests.
        Frame(buf, R((px + 1) * zs - 4 - hs), R((py + 1) * zs - 4 - vs), R((px + 1) * zs + 4 - hs),
              R((py + 1) * zs + 4 - vs), kBlack);
        if (const uint8_t g = PointGlyph(p.action, i, false))
          Glyph(buf, sh.glyphs, g, R(px * zs - 4 - hs), R(py * zs - 4 - vs));
        // At zoom 1 this frame runs from 5 pixels before the point to 4 after it, one pixel
        // outside the glyph on each side.
        if (i == v.selectedPoint)
          Frame(buf, R((px + 1) * zs - 6 - hs), R((py + 1) * zs - 6 - vs), R((px + 1) * zs + 4 - hs),
                R((py + 1) * zs + 4 - vs), kCursorColour);
      }
      const int32_t kind = s.gEventKind.size() > size_t(std::max(s.gNowEventID, 0)) && s.gNowEventID >= 0
                               ? s.gEventKind[size_t(s.gNowEventID)] : 0;
      // Characters and drawing events show their own shape at the cursor, so the point glyph
      // appears only for other kinds.
      if (kind != 1 && !(kind >= 11 && kind <= 14) && v.showDropPreview)
        if (const uint8_t g = PointGlyph(v.pathAction, 0, true))
          Glyph(buf, sh.glyphs, g, R(v.cursorX * zs - 4 - hs), R(v.cursorY * zs - 4 - vs));
    }
  }

  // Centre marks.
  {
    const float cx = float(v.canvasWidth) / 2;
    const int32_t cy = R(v.canvasHeight / 2.0);
    const int32_t w = v.canvasWidth, h = v.canvasHeight;
    Line(buf, R(cx - 1), 0, R(cx + 1), 0, kWhite);
    Line(buf, R(cx - 1), h - 1, R(cx + 1), h - 1, kWhite);
    Line(buf, 0, cy - 1, 0, cy + 1, kWhite);
    Line(buf, w - 1, cy - 1, w - 1, cy + 1, kWhite);
  }

  // Drawing-event marker.
  const int32_t d = v.nowDrawEvent;
  if (d >= 0 && d < s.EventCount()) {
    const int32_t kind = s.gEventKind[size_t(d)];
    if (const CharMemRecord* r = kind >= 11 && kind <= 14 ? CharOf(s, d, true) : nullptr) {
      int64_t L = s.gEventTrailer.left, T = s.gEventTrailer.top, Rr = s.gEventTrailer.right, B = s.gEventTrailer.bottom;
      // The marker normally has the size of the trailer's rectangle; with dDwType 1 the record's
      // own picture rectangle replaces it.
      if (r->Field(CR::dDwType) == 1) { L = r->Field(CR::PicLeft); T = r->Field(CR::cAnimY); Rr = r->Field(CR::PicRight); B = r->Field(CR::PicBottom); }
      auto box = [&](int64_t X, int64_t Y, uint32_t c, bool inner) {
        const int32_t x1 = R(zs * double(L + X) - hs), y1 = R(zs * double(T + Y) - vs);
        Frame(buf, x1, y1, R(zs * double(Rr - L) + x1), R(zs * double(B - T) + y1), c);
        if (!inner) return;
        // The second frame lies 2 pixels inside the first. At zoom 1 with L = 0, Rr = 320 and X =
        // 10, the outer one spans 10 to 330 and the inner one 12 to 328.
        const int32_t a = R(zs * double(L + X) - hs + 2), b = R(zs * double(T + Y) - vs + 2);
        Frame(buf, a, b, R(zs * double(Rr - L) + a - 4), R(zs * double(B - T) + b - 4), c);
      };
      box(r->Field(CR::cInitX), r->Field(CR::cInitY), kDrawEventColour, true);
      if (v.showDropPreview) box(v.cursorX, v.cursorY, kCursorColour, false);
    } else if (kind == 15) {
      const int32_t index = s.gEventIndex[size_t(d)];
      if (index >= 0 && size_t(index) < s.gParticleBlocks.size()) {
        const auto& p = s.gParticleBlocks[size_t(index)];
        // Slots 6 and 7 of the particle block serve as its map position.
        const double X = formats::ParticleDataBlock::Slot(p, 6), Y = formats::ParticleDataBlock::Slot(p, 7);
        const std::string text = std::string(1, char(kMarkerCode)) + std::to_string(d);
        for (size_t j = 0; j < text.size(); ++j)
          Glyph(buf, sh.glyphs, uint8_t(text[j]), R(double(j) * 8 + zs * X - hs), R(zs * Y - vs));
        auto cross = [&](double x, double y, uint32_t c) {
          Line(buf, R(zs * x - 6 - hs), R(zs * y - vs), R(zs * x + 6 - hs), R(zs * y - vs), c);
          Line(buf, R(zs * x - hs), R(zs * y - 6 - vs), R(zs * x - hs), R(zs * y + 6 - vs), c);
        };
        cross(X, Y, kDrawEventColour);
        if (v.showDropPreview) cross(v.cursorX, v.cursorY, kCursorColour);
      }
    }
  }
}
VELK_GCC12_STRING_WARNING_ON

}  // namespace editor::placement
