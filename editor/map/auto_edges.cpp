/*
 * Surrounds a drawn chip with matching border pieces. For each cell in the 3x3 square around a
 * position, the neighbours holding that chip become a bit mask, the mask selects a piece, and the
 * piece's place in its block gives the chip number to store. Masks are read from the map itself,
 * so the drawn chip must be in place first.
 */
#include "editor/map/auto_edges.h"

#include "editor/map/map_cells.h"

namespace editor::map {

std::optional<BlockPiece> FutidoriPiece(uint8_t m, bool detailed) {
  const bool U = m & kNbUp, D = m & kNbDown, L = m & kNbLeft, R = m & kNbRight;
  const bool UL = m & kNbUpLeft, UR = m & kNbUpRight, DL = m & kNbDownLeft, DR = m & kNbDownRight;
  using P = BlockPiece;
  // Sides are tested from four down to one, so each test relies on the earlier ones having failed:
  // U && D alone means neither L nor R is set.
  if (U && D && L && R) return P{1, 1};
  if (U && D && L) return P{5, 1};
  if (U && D && R) return P{3, 1};
  if (U && D) return P{6, 1};
  if (U && L && R) return P{4, 2};
  // Corners next to a set side are ignored; only the opposite one, here DR, changes the piece.
  if (U && L) return DR ? P{7, 2} : P{5, 2};
  if (U && R) return DL ? P{6, 2} : P{3, 2};
  if (U) {
    if (detailed) {
      if (DL && DR) return P{3, 3};
      if (DL) return P{4, 3};
      if (DR) return P{2, 3};
    }
    return P{1, 2};
  }
  if (D && L && R) return P{4, 0};
  if (D && L) return UR ? P{7, 0} : P{5, 0};
  if (D && R) return UL ? P{6, 0} : P{3, 0};
  if (D) {
    if (detailed) {
      if (UL && UR) return P{3, 4};
      if (UL) return P{4, 4};
      if (UR) return P{2, 4};
    }
    return P{1, 0};
  }
  if (L && R) return P{7, 1};
  if (L) {
    if (detailed) {
      if (UR && DR) return P{0, 4};
      if (UR) return P{0, 5};
      if (DR) return P{0, 3};
    }
    return P{2, 1};
  }
  if (R) {
    if (detailed) {
      if (UL && DL) return P{1, 4};
      if (UL) return P{1, 5};
      if (DL) return P{1, 3};
    }
    return P{0, 1};
  }
  const int corners = int(UL) + int(UR) + int(DL) + int(DR);
  if (corners == 0) return std::nullopt;
  if (corners == 1) {
    if (UL) return P{2, 2};
    if (UR) return P{0, 2};
    if (DL) return P{2, 0};
    return P{0, 0};
  }
  if (corners == 4) return P{4, 1};
  // Without `detailed`, two or three corners have no piece, and the caller clears the cell.
  if (!detailed) return std::nullopt;
  if (corners == 2) {
    if (UL && UR) return P{2, 5};
    if (UL && DL) return P{5, 5};
    if (UR && DL) return P{5, 4};
    if (UR && DR) return P{4, 5};
    if (UL && DR) return P{5, 3};
    return P{3, 5};  // DL + DR
  }
  if (!DR) return P{7, 4};  // UL + UR + DL
  if (!DL) return P{6, 4};  // UL + UR + DR
  if (!UR) return P{7, 3};  // UL + DL + DR
  return P{6, 3};           // UR + DL + DR
}

uint8_t NeighbourMask(const EditorState& s, int32_t x, int32_t y, uint8_t chip) {
  static constexpr struct { int dx, dy; uint8_t bit; } kNb[] = {
      {-1, -1, kNbUpLeft}, {0, -1, kNbUp},      {1, -1, kNbUpRight}, {-1, 0, kNbLeft},
      {1, 0, kNbRight},    {-1, 1, kNbDownLeft}, {0, 1, kNbDown},     {1, 1, kNbDownRight},
  };
  uint8_t m = 0;
  // InMap comes first so that CellAt is not asked about cells off the map; those count as not
  // matching.
  for (const auto& n : kNb)
    if (InMap(s, x + n.dx, y + n.dy) && CellAt(s, x + n.dx, y + n.dy) == chip) m |= n.bit;
  return m;
}

void PutFutidoriChips(EditorState& s, const FutidoriSettings& f, int32_t x, int32_t y) {
  // The range check makes the cast to uint8_t lossless.
  if (!f.enabled || f.drawnChip <= 0 || f.drawnChip > 255 || !InMap(s, x, y)) return;
  const uint8_t k = uint8_t(f.drawnChip);
  const bool detailed = f.proc == 1;
  const int64_t perRow = s.gMapHeader.chipsPerRow;
  for (int32_t cy = y - 1; cy <= y + 1; ++cy) {
    for (int32_t cx = x - 1; cx <= x + 1; ++cx) {
      if (!InMap(s, cx, cy) || CellAt(s, cx, cy) == k) continue;
      const auto piece = FutidoriPiece(NeighbourMask(s, cx, cy, k), detailed);
      if (!piece) {
        // This also overwrites a cell that touches no drawn chip at all.
        SetCell(s, cx, cy, 0);
        continue;
      }
      // With blockTopLeft 16, 8 chips per row and a piece at column 2, row 1, n is 16 + 2 + 8 =
      // 26.
      const int64_t n = int64_t(f.blockTopLeft) + piece->column + piece->row * perRow;
      // A piece past the sheet's 256 chips leaves the cell as it is.
      if (n >= 0 && n <= 255) SetCell(s, cx, cy, uint8_t(n));
    }
  }
}

}  // namespace editor::map
