// Types and record access shared by the interpreter, the variables and every command handler.
#pragma once

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/blocks.h"
#include "formats/char_record.h"

static_assert(std::endian::native == std::endian::little,
              "event records are read in place as little-endian bytes");

using VariableGetter = float (*)(uint8_t* block);
using VariableSetter = void (*)(uint8_t* block, float value);

// Handler of one script command: event array base, getter table, setter table,
// own event index and the four arguments exactly as stored in the line.
using ScriptCommandHandler = void (*)(uint8_t* base, VariableGetter* getters, VariableSetter* setters,
                                      int32_t own, int32_t a1, int32_t a2, int32_t a3, int32_t a4);

namespace script {

constexpr int kCommandCount = 301;       // slots 0..300
constexpr int kVariableCount = 680;      // slots 0..679
constexpr int kScriptLines = formats::ScriptDataBlock::kLines;
constexpr int kLineBytes = int(formats::ScriptDataBlock::kLineSize);
constexpr int kEventRecordBytes = int(formats::EventRecord::kSize);  // status, 1024-byte block, kind
constexpr int kBlockBytes = int(formats::EventDataBlock::kSize);
constexpr int kStatusSleep = formats::velkIS_SLEEP;
constexpr int kStatusActive = formats::velkIS_ACTIVE;
constexpr int kKindChar = formats::kKindCharacter;
constexpr int kKindPath = formats::kKindPathData;
constexpr int kKindScript = formats::kKindScriptData;

namespace CR = formats::CharRecord;
// A script line's fields (command, Arg1 to Arg4), read in place from the line's bytes.
namespace SL = formats::ScriptDataBlock;

// PathDataBlock fields read by the reset and the path setter.
namespace path {
constexpr int InitialSpeed = 4;
constexpr int FirstAction = 64;
constexpr int ActionSpline = 13;
}  // namespace path

inline int32_t RdI32(const uint8_t* p, int off) { int32_t v; std::memcpy(&v, p + off, 4); return v; }
inline void WrI32(uint8_t* p, int off, int32_t v) { std::memcpy(p + off, &v, 4); }
inline float RdF32(const uint8_t* p, int off) { float v; std::memcpy(&v, p + off, 4); return v; }
inline void WrF32(uint8_t* p, int off, float v) { std::memcpy(p + off, &v, 4); }
inline int16_t RdI16(const uint8_t* p, int off) { int16_t v; std::memcpy(&v, p + off, 2); return v; }
inline void WrI16(uint8_t* p, int off, int16_t v) { std::memcpy(p + off, &v, 2); }
// The same through the named fields of formats::CharRecord and the other
// block layouts; the field's type must match the accessor's.
inline int32_t RdI32(const uint8_t* p, formats::Field<int32_t> f) { return RdI32(p, int(f.offset)); }
inline void WrI32(uint8_t* p, formats::Field<int32_t> f, int32_t v) { WrI32(p, int(f.offset), v); }
inline float RdF32(const uint8_t* p, formats::Field<float> f) { return RdF32(p, int(f.offset)); }
inline void WrF32(uint8_t* p, formats::Field<float> f, float v) { WrF32(p, int(f.offset), v); }
inline int16_t RdI16(const uint8_t* p, formats::Field<int16_t> f) { return RdI16(p, int(f.offset)); }
inline void WrI16(uint8_t* p, formats::Field<int16_t> f, int16_t v) { WrI16(p, int(f.offset), v); }

inline uint8_t* RecordAt(uint8_t* base, int32_t index) { return base + static_cast<intptr_t>(index) * kEventRecordBytes; }
inline uint8_t* BlockAt(uint8_t* base, int32_t index) { return RecordAt(base, index) + 4; }
inline int32_t StatusOf(uint8_t* base, int32_t index) { return RdI32(RecordAt(base, index), 0); }
inline int32_t KindOf(uint8_t* base, int32_t index) { return RdI32(RecordAt(base, index), 4 + kBlockBytes); }

// Real to int32 truncating toward zero; NaN and values outside int32 give INT_MIN,
// as the stored form has always shown them, without undefined behaviour.
inline int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}
inline int32_t TruncToInt32(float v) { return TruncToInt32(static_cast<double>(v)); }

// Low 16 bits of the truncated value (int16 fields).
inline int16_t TruncToInt16(float v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncToInt32(v)) & 0xFFFFu));
}

}  // namespace script
