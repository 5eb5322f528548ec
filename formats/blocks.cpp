/*
 * Reads and writes the typed fields of an event data block at byte offsets worked out from an
 * index. The block itself holds the data; lines and points are handed over as copies, so a changed
 * one must be set again to take effect. An index out of range reads as a default or zero value and
 * makes a write do nothing.
 */
#include "formats/blocks.h"

#include <cstring>

namespace formats {

namespace ScriptDataBlock {
ScriptLine GetLine(const EventDataBlock& b, int n) {
  ScriptLine line;
  if (n < 0 || n >= kLines) return line;
  const uint32_t off = uint32_t(n) * kLineSize;
  line.command = b.I32(off + Command.offset);
  for (int k = 0; k < 4; ++k) line.arg[k] = b.I32(off + kArgs[k].offset);
  return line;
}
void SetLine(EventDataBlock& b, int n, const ScriptLine& line) {
  if (n < 0 || n >= kLines) return;
  const uint32_t off = uint32_t(n) * kLineSize;
  b.SetI32(off + Command.offset, line.command);
  for (int k = 0; k < 4; ++k) b.SetI32(off + kArgs[k].offset, line.arg[k]);
}
}  // namespace ScriptDataBlock

namespace PathDataBlock {
PathPoint GetPoint(const EventDataBlock& b, int n) {
  PathPoint p;
  if (n < 0 || n >= kPoints) return p;
  const uint32_t off = kPointsOffset + uint32_t(n) * kPointSize;
  p.action = b.I16(off);
  p.value = b.I16(off + 2);
  p.dx = b.I16(off + 4);
  p.dy = b.I16(off + 6);
  return p;
}
void SetPoint(EventDataBlock& b, int n, const PathPoint& p) {
  if (n < 0 || n >= kPoints) return;
  const uint32_t off = kPointsOffset + uint32_t(n) * kPointSize;
  b.SetI16(off, p.action);
  b.SetI16(off + 2, p.value);
  b.SetI16(off + 4, p.dx);
  b.SetI16(off + 6, p.dy);
}
// Counts up to the first point whose action is 0 and ignores what follows: actions 1, 2, 0, 3 give
// 2. With no such point the result is kPoints.
int PointCount(const EventDataBlock& b) {
  int n = 0;
  while (n < kPoints && GetPoint(b, n).action != 0) ++n;
  return n;
}
}  // namespace PathDataBlock

namespace AnimDataBlock {
int32_t Word(const EventDataBlock& b, int w) {
  return (w >= 0 && w < kWords) ? b.I32(uint32_t(w) * 4) : 0;
}
void SetWord(EventDataBlock& b, int w, int32_t v) {
  if (w >= 0 && w < kWords) b.SetI32(uint32_t(w) * 4, v);
}
// The pattern number is checked here as well as in Word, since a bad k could still land on a valid
// word of another field.
int32_t LastFrame(const EventDataBlock& b, int k) {
  return (k >= 0 && k < kMaxPatterns) ? Word(b, int(kFirstLastFrameWord) + k) : 0;
}
void SetLastFrame(EventDataBlock& b, int k, int32_t frame) {
  if (k >= 0 && k < kMaxPatterns) SetWord(b, int(kFirstLastFrameWord) + k, frame);
}
// A pattern starts one frame after the value in its word: 9 gives 10. Pattern 0 starts at 0
// without a lookup, as its word would be the pattern count itself.
int32_t FirstFrame(const EventDataBlock& b, int k) {
  if (k <= 0 || k >= kMaxPatterns) return 0;
  // Wraps like the stored int32 would rather than overflowing.
  return int32_t(uint32_t(Word(b, int(kPatternCountWord) + k)) + 1u);
}
}  // namespace AnimDataBlock

namespace ArrayDataBlock {
float Get(const EventDataBlock& b, int n) { return (n >= 0 && n < kValues) ? b.F32(uint32_t(n) * 4) : 0.0f; }
void Set(EventDataBlock& b, int n, float v) {
  if (n >= 0 && n < kValues) b.SetF32(uint32_t(n) * 4, v);
}
}  // namespace ArrayDataBlock

namespace IncludeRecord {
std::string Path(const EventDataBlock& b) {
  const char* p = reinterpret_cast<const char*>(b.bytes + kPathOffset);
  return std::string(p, strnlen(p, kPathSize));
}
// Clearing the whole field first removes the tail of a longer old path, and copying at most
// kPathSize - 1 bytes keeps a final zero. The new path must not be a view into this same field,
// which is wiped before the copy.
void SetPath(EventDataBlock& b, std::string_view pathSjis) {
  std::memset(b.bytes + kPathOffset, 0, kPathSize);
  const size_t n = pathSjis.size() < kPathSize - 1 ? pathSjis.size() : kPathSize - 1;
  if (n) std::memcpy(b.bytes + kPathOffset, pathSjis.data(), n);
}
}  // namespace IncludeRecord

namespace ParticleDataBlock {
int32_t Slot(const EventDataBlock& b, int n) { return (n >= 0 && n < kSlots) ? b.I32(uint32_t(n) * 4) : 0; }
void SetSlot(EventDataBlock& b, int n, int32_t v) {
  if (n >= 0 && n < kSlots) b.SetI32(uint32_t(n) * 4, v);
}
bool IsEditorSlot(int n) {
  return (n >= 1 && n <= 50) || (n >= 62 && n <= 83) || (n >= 89 && n <= 94) ||
         (n >= 97 && n <= 122) || (n >= 125 && n <= 130) || (n >= 132 && n <= 144) ||
         (n >= 146 && n <= 148);
}
}  // namespace ParticleDataBlock

}  // namespace formats
