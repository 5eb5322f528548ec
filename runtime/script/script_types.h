// Types and record access shared by the interpreter, the variables and every command handler.
#pragma once

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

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
constexpr int kScriptLines = 50;
constexpr int kLineBytes = 20;
constexpr int kEventRecordBytes = 1032;  // status, 1024-byte block, kind
constexpr int kBlockBytes = 1024;
constexpr int kStatusSleep = 300;
constexpr int kStatusActive = 400;
constexpr int kKindChar = 1;
constexpr int kKindPath = 3;
constexpr int kKindScript = 10;

// CharRecord offsets the machine itself touches.
namespace off {
constexpr int InitX = 0, InitY = 4, InitZ = 8;
constexpr int Parent = 16;
constexpr int ActEvt = 40;
constexpr int Field44 = 44, Field48 = 48, Field52 = 52, Field56 = 56;
constexpr int ShownPattern = 64;
constexpr int Xpos = 68, Ypos = 72, Zpos = 76;
constexpr int Xnpos = 80, Ynpos = 84, Znpos = 88;
constexpr int PicX1 = 100, PicY1 = 104, PicX2 = 108, PicY2 = 112;
constexpr int AnimEvent = 116;
constexpr int NowAnm = 120, StartPattern = 122, NowFrm = 124, StartFrame = 126;
constexpr int AnimSp = 128;
constexpr int PthEvt = 144, PtNSpd = 148, PtNPoi = 152, PtWait = 154, PathStep1 = 156, PathStep2 = 158;
constexpr int CellsPerRow = 196, CellW = 200, CellH = 204;
constexpr int EventAction = 208;
constexpr int Xadd = 212, Yadd = 216, Zadd = 220;
constexpr int ScriptEvent = 280;
constexpr int LineCounter = 284;
constexpr int RetVal = 288;
constexpr int AnmCnt = 296;
constexpr int ScrCnt = 320;
constexpr int NowFlg = 324;
constexpr int SourceLink = 968;
constexpr int CentOffX = 984, CentOffY = 988;
constexpr int DrawX1 = 992, DrawY1 = 996, DrawX2 = 1000, DrawY2 = 1004;
constexpr int Xlsadd = 1008, Ylsadd = 1012;
}  // namespace off

namespace CR = formats::CharRecord;
static_assert(off::Xnpos == CR::cXnpos.offset && off::LineCounter == CR::LineCounter.offset &&
              off::ScrCnt == CR::cScrCnt.offset && off::SourceLink == CR::CopyLink.offset &&
              off::DrawX1 == CR::dDrawX1.offset && off::PthEvt == CR::cPthEvt.offset &&
              off::CentOffX == CR::cCentX.offset && off::NowFrm == CR::cNowFrm.offset);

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
