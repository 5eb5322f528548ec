// Map-hit commands: the own event's hit rectangle against the cells of a map layer's map.
// Most of them correct the position and speeds so that the event stands on floors, stops at
// walls and ceilings, slides on sloped cells or bounces; one only reports what it touches;
// four handle a single sloped cell under one point of the event.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_map.h"

namespace script {
namespace {

using namespace ops;
using namespace mapcmd;

// Result bits: sides, then the sloped cells touched.
constexpr int32_t kTop = 1, kRight = 2, kBottom = 4, kLeft = 8, kFloorLine = 16, kCeilingLine = 32;

enum class Mode { Stop, Bounce, Check };

// Cell index of a map coordinate: the real quotient truncated toward zero.
int32_t CellOf(float v, int32_t chip) { return TruncToInt32(static_cast<double>(v) / chip); }

uint32_t Bit(int64_t n) { return 1u << (static_cast<uint64_t>(n) & 31u); }

struct Hit {
  const MapRecord& map;
  int32_t chip;
  bool table;
  int32_t lo, hi;

  // Hit type of a cell in table mode; a cell outside the map is empty.
  int32_t Type(int64_t column, int64_t row) const {
    const int32_t n = CellAt(map, column, row);
    if (n < 0) return 0;
    const int32_t t = map.hits[static_cast<size_t>(n)].type;
    return t >= 1 && t <= 3 ? t : 0;
  }
  // Blocks like a rectangle: type 1 in table mode, a chip in lo..hi otherwise.
  bool Solid(int64_t column, int64_t row) const {
    if (table) return Type(column, row) == 1;
    const int32_t n = CellAt(map, column, row);
    return n >= 0 && lo <= n && n <= hi;
  }
  // The sloped line of cell (column, row) at map x. A line without width (dx 0) is flat.
  double Line(int64_t column, int64_t row, double x) const {
    const ChipHit& h = map.hits[static_cast<size_t>(CellAt(map, column, row))];
    const double slope = h.dx != 0 ? static_cast<double>(h.dy) / h.dx : 0.0;
    return static_cast<double>(row) * chip + h.offset + slope * (x - static_cast<double>(column) * chip);
  }
};

// W = V - 2 (V.u) u with u the unit normal; a normal without length reflects nothing.
void Reflect(float vx, float vy, int32_t nx, int32_t ny, double* wx, double* wy) {
  const double len = std::sqrt(double(nx) * nx + double(ny) * ny);
  if (!(len > 0)) {
    *wx = vx;
    *wy = vy;
    return;
  }
  const double ux = nx / len, uy = ny / len;
  const double dot = vx * ux + vy * uy;
  *wx = vx - 2.0 * dot * ux;
  *wy = vy - 2.0 * dot * uy;
}

// The shared routine of the correcting commands and of map_hit_chk. `p` and `q` are lo and hi
// in stop and check mode, the stored restitution and friction in bounce mode; `sides` and
// `tolerance` are the edge nudges of maphit_act4.
void MapHitAction(uint8_t* base, VariableSetter* setters, int32_t own, const MapRecord& map, int32_t result,
                  int32_t p, int32_t q, Mode mode, int32_t sides, int32_t tolerance) {
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  Set(setters, o, result, 0.0f);

  const int32_t c = map.chipSize;
  const bool bounce = mode == Mode::Bounce;
  const Hit hit{map, c, map.hitFlag == 1 && (bounce || (p == 0 && q == 0)), bounce ? 0 : p, bounce ? 0 : q};
  const double G = p * 0.01, F = q * 0.01;

  const float X = RdF32(o, CR::cXnpos), Y = RdF32(o, CR::cYnpos);
  const int32_t hx1 = RdI32(o, CR::cHitX1), hy1 = RdI32(o, CR::cHitY1), hx2 = RdI32(o, CR::cHitX2), hy2 = RdI32(o, CR::cHitY2);
  const int32_t centreX = RdI32(o, CR::cCentX);
  const float fx1 = static_cast<float>(hx1), fy1 = static_cast<float>(hy1);
  const float fx2 = static_cast<float>(hx2), fy2 = static_cast<float>(hy2);
  const float fcx = static_cast<float>(centreX);

  const int64_t L = CellOf(X + fx1, c), T = CellOf(Y + fy1, c), R = CellOf(X + fx2, c), B = CellOf(Y + fy2, c);
  const int64_t col0 = std::max<int64_t>(L, 0), col1 = std::min<int64_t>(R, map.width - 1);
  const int64_t row0 = std::max<int64_t>(T, 0), row1 = std::min<int64_t>(B, map.height - 1);
  const float px = RdF32(o, CR::cXpos), py = RdF32(o, CR::cYpos);
  const int64_t pL = CellOf(px + fx1, c), pT = CellOf(py + fy1, c), pR = CellOf(px + fx2, c),
                pB = CellOf(py + fy2, c);
  const int64_t K = CellOf(X + fcx, c);

  // Scan of the cells under the box.
  int32_t flags = 0;
  uint32_t topMask = 0, rightMask = 0, bottomMask = 0, leftMask = 0;
  bool touched = false;
  for (int64_t r = row0; r <= row1; ++r) {
    for (int64_t k = col0; k <= col1; ++k) {
      if (hit.table) {
        const int32_t type = hit.Type(k, r);
        if (type == 2) flags |= kFloorLine;
        if (type == 3) flags |= kCeilingLine;
        if (type != 0) touched = true;
        if (type != 1) continue;
      } else {
        if (!hit.Solid(k, r)) continue;
        touched = true;
      }
      if (r < pT) {
        flags |= kTop;
        topMask |= Bit(k - col0);
      }
      if (k > pR) {
        flags |= kRight;
        rightMask |= Bit(r - row0);
      }
      if (r > pB) {
        flags |= kBottom;
        bottomMask |= Bit(k - col0);
      }
      if (k < pL) {
        flags |= kLeft;
        leftMask |= Bit(r - row0);
      }
    }
  }
  if (!touched) return;
  Answer(o, 1);
  if (mode == Mode::Check) {
    Set(setters, o, result, static_cast<float>(flags));
    return;
  }

  auto setX = [o](double v) { WrF32(o, CR::cXnpos, static_cast<float>(v)); };
  auto setY = [o](double v) { WrF32(o, CR::cYnpos, static_cast<float>(v)); };
  auto curX = [o] { return RdF32(o, CR::cXnpos); };
  auto curY = [o] { return RdF32(o, CR::cYnpos); };
  const double x = static_cast<double>(X + fcx);
  int32_t J = 0;

  // Slopes before the walls, at the scan's first and last rows.
  if (mode == Mode::Stop && hit.table) {
    if ((flags & kCeilingLine) && hit.Type(K, row0) == 3) {
      const double v = hit.Line(K, row0, x) - hy1;
      if (v >= curY()) {
        setY(v);
        WrF32(o, CR::cYadd, 0.0f);
        J = kTop;
      }
    }
    if ((flags & kFloorLine) && hit.Type(K, row1) == 2) {
      const double v = hit.Line(K, row1, x) - hy2;
      if (curY() >= v) {
        setY(v);
        WrF32(o, CR::cYadd, 0.0f);
        J += kBottom;
      }
    }
  }

  // The box again from the corrected height, not clamped.
  const float Y1 = curY();
  const int64_t L1 = CellOf(X + fx1, c), T1 = CellOf(Y1 + fy1, c), R1 = CellOf(X + fx2, c), B1 = CellOf(Y1 + fy2, c);

  auto top = [&] { setY(static_cast<double>(pT * c - hy1)); };
  auto bottom = [&] { setY(static_cast<double>((pB + 1) * c - hy2) - 0.5); };
  auto right = [&] { setX(static_cast<double>((pR + 1) * c - hx2) - 0.5); };
  auto left = [&] { setX(static_cast<double>(pL * c - hx1)); };

  // Edge nudges: an event whose box reaches past the end of a ledge or wall by less than the
  // tolerance is moved off that end instead of being stopped there.
  auto nudgeAcross = [&](uint32_t mask, int32_t side, bool inclusive) {
    if (!(sides & side) || col1 - col0 < 1) return false;
    auto within = [&](int64_t v) { return inclusive ? v <= tolerance : v < tolerance; };
    if (mask == Bit(col1 - col0)) {
      const int64_t r = TruncToInt32(X + fx2 + 1.0f) % c;
      if (within(r)) {
        setX(static_cast<double>(X) - r);
        return true;
      }
    } else if (mask == 1) {
      const int64_t d = int64_t{c} - TruncToInt32(X + fx1) % c;
      if (within(d)) {
        setX(static_cast<double>(X) + d);
        return true;
      }
    }
    return false;
  };
  auto nudgeAlong = [&](uint32_t mask, int32_t side) {
    if (!(sides & side) || row1 - row0 < 1) return false;
    if (mask == Bit(row1 - row0)) {
      const int64_t r = TruncToInt32(Y1 + fy2 + 1.0f) % c;
      if (r < tolerance) {
        setY(static_cast<double>(Y1) - r);
        return true;
      }
    } else if (mask == 1) {
      const int64_t d = int64_t{c} - TruncToInt32(Y1 + fy1) % c;
      if (d < tolerance) {
        setY(static_cast<double>(Y1) + d);
        return true;
      }
    }
    return false;
  };
  auto anySolidInRow = [&](int64_t row, int64_t from, int64_t to) {
    if (row < 0 || row >= map.height) return false;
    for (int64_t k = std::max<int64_t>(from, 0); k <= std::min<int64_t>(to, map.width - 1); ++k)
      if (hit.Solid(k, row)) return true;
    return false;
  };
  auto anySolidInColumn = [&](int64_t column, int64_t from, int64_t to) {
    if (column < 0 || column >= map.width) return false;
    for (int64_t r = std::max<int64_t>(from, 0); r <= std::min<int64_t>(to, map.height - 1); ++r)
      if (hit.Solid(column, r)) return true;
    return false;
  };
  // The larger speed decides which side a corner hit comes from; ties land or hit the head.
  auto corner = [&](bool toRight, bool toBottom) {
    const int64_t h = std::llabs(int64_t{TruncToInt32(RdF32(o, CR::cXadd) * 100.0f)});
    const int64_t v = std::llabs(int64_t{TruncToInt32(RdF32(o, CR::cYadd) * 100.0f)});
    if (h < v) {
      toRight ? right() : left();
      J = toRight ? kRight : kLeft;
    } else {
      toBottom ? bottom() : top();
      J = toBottom ? kBottom : kTop;
    }
  };
  // Two sides: the row scan leaves out the corner cell, as does the column scan.
  auto twoSides = [&](bool toRight, bool toBottom) {
    const int64_t row = toBottom ? B1 : T1;
    const bool rowHit = toRight ? anySolidInRow(row, L1, R1 - 1) : anySolidInRow(row, L1 + 1, R1);
    if (rowHit) {
      toBottom ? bottom() : top();
      J |= toBottom ? kBottom : kTop;
    }
    const int64_t column = toRight ? R1 : L1;
    const bool columnHit = toBottom ? anySolidInColumn(column, T1, B1 - 1) : anySolidInColumn(column, T1 + 1, B1);
    if (columnHit) {
      toRight ? right() : left();
      J |= toRight ? kRight : kLeft;
    }
    if (!rowHit && !columnHit) corner(toRight, toBottom);
  };

  switch (flags & 15) {
    case kTop:
      top();
      if (!nudgeAcross(topMask, kTop, false)) J = kTop;
      break;
    case kRight:
      right();
      if (!nudgeAlong(rightMask, kRight)) J = kRight;
      break;
    case kLeft:
      left();
      if (!nudgeAlong(leftMask, kLeft)) J = kLeft;
      break;
    case kBottom:
      bottom();
      // Past the tolerance the event has been put onto the floor all the same, so the landing
      // is reported as on the other sides.
      if (!nudgeAcross(bottomMask, kBottom, true)) J = kBottom;
      break;
    case kBottom | kLeft:
      twoSides(false, true);
      break;
    case kBottom | kRight:
      twoSides(true, true);
      break;
    case kTop | kLeft:
      twoSides(false, false);
      break;
    case kTop | kRight:
      twoSides(true, false);
      break;
    default:
      break;
  }

  // Speeds.
  if (mode == Mode::Stop) {
    if (J & (kTop | kBottom)) WrF32(o, CR::cYadd, 0.0f);
    if (J & (kRight | kLeft)) WrF32(o, CR::cXadd, 0.0f);
  } else {
    if (J & (kTop | kBottom)) {
      WrF32(o, CR::cYadd, static_cast<float>(-G * RdF32(o, CR::cYadd)));
      if (J == kTop || J == kBottom) WrF32(o, CR::cXadd, static_cast<float>((1.0 - F) * RdF32(o, CR::cXadd)));
    }
    if (J & (kRight | kLeft)) {
      WrF32(o, CR::cXadd, static_cast<float>(-G * RdF32(o, CR::cXadd)));
      if (J == kRight || J == kLeft) WrF32(o, CR::cYadd, static_cast<float>((1.0 - F) * RdF32(o, CR::cYadd)));
    }
  }

  // Slopes after the walls, at the rows of the corrected box.
  if (hit.table) {
    auto slopeSpeeds = [&](int64_t column, int64_t row) {
      if (mode == Mode::Stop) {
        WrF32(o, CR::cYadd, 0.0f);
        return;
      }
      const ChipHit& h = map.hits[static_cast<size_t>(CellAt(map, column, row))];
      double wx, wy;
      Reflect(RdF32(o, CR::cXadd), RdF32(o, CR::cYadd), h.dx, h.dy, &wx, &wy);
      WrF32(o, CR::cXadd, static_cast<float>(-(1.0 - F) * wx));
      WrF32(o, CR::cYadd, static_cast<float>(-G * wy));
    };
    const float x2 = curX() + fcx;
    const int64_t K2 = CellOf(x2, c), T2 = CellOf(curY() + fy1, c), B2 = CellOf(curY() + fy2, c);
    if ((flags & kCeilingLine) && hit.Type(K2, T2) == 3) {
      const double v = hit.Line(K2, T2, x2) - hy1;
      if (v >= curY()) {
        setY(v);
        J += kTop;  // added, not or-ed: a wall's side already in J counts twice
        slopeSpeeds(K2, T2);
      }
    }
    if ((flags & kFloorLine) && hit.Type(K2, B2) == 2) {
      const double v = hit.Line(K2, B2, x2) - hy2;
      if (curY() >= v) {
        setY(v);
        J += kBottom;
        slopeSpeeds(K2, B2);
      }
    }
  }
  Set(setters, o, result, static_cast<float>(J));
}

template <Mode M>
void HitCommand(const char* name, uint8_t* base, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4, int32_t sides = 0, int32_t tolerance = 0) {
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a1, name, &refused);
  if (!map) return;
  MapHitAction(base, s, own, *map, a2, a3, a4, M, sides, tolerance);
}

void MapHitAct(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  HitCommand<Mode::Stop>("map_hit_act", base, s, own, a1, a2, a3, a4);
}

void MapHitAct2(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const float vx = RdF32(o, CR::cXadd), vy = RdF32(o, CR::cYadd);
  HitCommand<Mode::Stop>("maphit_act2", base, s, own, a1, a2, a3, a4);
  WrF32(o, CR::cXadd, vx);
  WrF32(o, CR::cYadd, vy);
}

void MapHitAct3(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  HitCommand<Mode::Bounce>("maphit_act3", base, s, own, a1, a2, a3, a4);
}

void MapHitAct4(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  HitCommand<Mode::Stop>("maphit_act4", base, s, own, a1, a2, 0, 0, a3, a4);
}

void MapHitChk(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  HitCommand<Mode::Check>("map_hit_chk", base, s, own, a1, a2, a3, a4);
}

// ---- One sloped cell under a point of the event (92, 215, 228, 229) ----

enum class Foot { Centre, Corner };

template <bool Floor, Foot Where>
void SlopeCommand(const char* name, uint8_t* base, int32_t own, int32_t a1, int32_t chipNumber, int32_t a3,
                  int32_t a4) {
  bool refused;
  const MapRecord* map = MapOfEvent(base, own, a1, name, &refused);
  if (refused) return;
  uint8_t* o = BlockAt(base, own);
  Answer(o, 0);
  if (!map) return;
  const int32_t c = map->chipSize;
  const double k = a3 * 0.01;
  const float X = RdF32(o, CR::cXnpos), Y = RdF32(o, CR::cYnpos);
  const int32_t hx1 = RdI32(o, CR::cHitX1), hx2 = RdI32(o, CR::cHitX2);
  const int32_t hy = RdI32(o, Floor ? CR::cHitY2.offset : CR::cHitY1.offset);
  float fx;
  if (Where == Foot::Centre)
    fx = X + static_cast<float>(RdI32(o, CR::cCentX));
  else if (Floor)
    fx = X + static_cast<float>(k < 0 ? hx1 : hx2);
  else
    fx = X + static_cast<float>(k < 0 ? hx2 : hx1);
  const float fy = Y + static_cast<float>(hy);
  const int32_t column = CellOf(fx, c), row = CellOf(fy, c);
  const int32_t chip = CellAt(*map, column, row);
  if (chip < 0 || chip != chipNumber) return;
  const double y = static_cast<double>(row) * c - k * static_cast<double>(TruncToInt32(fx) % c) + a4;
  if (Floor) {
    const double v = y - hy - 0.5;
    if (Y > v) {
      WrF32(o, CR::cYnpos, static_cast<float>(v));
      Answer(o, 1);
    }
  } else {
    const double v = y - hy + 0.5;
    if (Y < v) {
      WrF32(o, CR::cYnpos, static_cast<float>(v));
      Answer(o, 1);
    }
  }
}

void MapHitSlp(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  SlopeCommand<true, Foot::Centre>("map_hit_slp", base, own, a1, a2, a3, a4);
}
void MapHitSlpUpd(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  SlopeCommand<false, Foot::Centre>("map_hit_slp_upd", base, own, a1, a2, a3, a4);
}
void MapHitAct2Slp(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                   int32_t a4) {
  SlopeCommand<true, Foot::Corner>("maphit_act2_slp", base, own, a1, a2, a3, a4);
}
void MapHitAct2Clg(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                   int32_t a4) {
  SlopeCommand<false, Foot::Corner>("maphit_act2_clg", base, own, a1, a2, a3, a4);
}

}  // namespace

void RegisterMapHitCommands(ScriptCommandHandler* t) {
  t[76] = MapHitAct;
  t[92] = MapHitSlp;
  t[215] = MapHitSlpUpd;
  t[227] = MapHitAct2;
  t[228] = MapHitAct2Slp;
  t[229] = MapHitAct2Clg;
  t[260] = MapHitAct3;
  t[289] = MapHitChk;
  t[300] = MapHitAct4;
}

}  // namespace script
