// Helpers the character and map draw methods share: saturating number
// conversions and the lookups of a picture's object and an event's flat,
// which give 0 for anything the scene does not hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/state/events.h"
#include "runtime/state/scene_tables.h"

namespace drawlookup {

// Truncates toward zero; a value outside int32 (or no number) gives INT32_MIN.
inline int32_t TruncI32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

inline int32_t ClampI32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Where a character's picture comes from: its drawing position (truncated),
// source rectangle and cell size, read from its block.
struct Source {
  int32_t x, y, l, t, r, b, w, h;
};

inline Source ReadSource(const uint8_t* b) {
  return Source{TruncI32(ev::LoadF32(b, CR::dXdwpos)), TruncI32(ev::LoadF32(b, CR::dYdwpos)),
                ev::LoadI32(b, CR::dDrawX1), ev::LoadI32(b, CR::dDrawY1), ev::LoadI32(b, CR::dDrawX2),
                ev::LoadI32(b, CR::dDrawY2), ev::LoadI32(b, CR::CellWidth), ev::LoadI32(b, CR::CellHeight)};
}

// The object of picture `picture` of the scene: its blit object, or with
// `systemCopy` its system-memory copy; 0 when there is none.
inline int32_t PictureObject(int32_t picture, bool systemCopy = false) {
  if (picture < 0 || picture >= pictureCount) return 0;
  const size_t i = (systemCopy ? static_cast<size_t>(pictureCount) : 0) + static_cast<size_t>(picture);
  return i < PictureObjectTable.size() ? PictureObjectTable[i] : 0;
}

// The same for the picture a character block names (its picture ID).
inline int32_t PictureObjectOf(const uint8_t* block, bool systemCopy = false) {
  return PictureObject(ev::LoadI32(block, CR::dBMPID), systemCopy);
}

inline int32_t FlatOf(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= EventFlatTable.size()) return 0;
  return EventFlatTable[static_cast<size_t>(id)];
}

}  // namespace drawlookup
