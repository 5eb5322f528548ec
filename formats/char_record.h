// Field map of the character block (kinds 1 and 11 to 14): byte offsets in
// the 1024-byte block, which are also the offsets in the stored file. Each
// field has one name, the script's variable name where it has one. The only
// words with several names are the draw-method parameter words at 160 to 172
// (see below): they hold different things per draw method, and each role is
// named there, in one place.
#pragma once

#include <cstdint>

#include "formats/le.h"

namespace formats::CharRecord {

using I32 = Field<int32_t>;
using I16 = Field<int16_t>;
using F32 = Field<float>;

constexpr I32 cInitX{0}, cInitY{4}, cInitZ{8};
constexpr I32 cHitRan{12};
constexpr I32 cParent{16};   // parent ID = own ID + value; 0 = none
constexpr I32 cMAngle{20};
constexpr F32 cMSpeed{24};
constexpr I32 OrderLink{28};  // Z/Y ordering list link, runtime scratch
constexpr I32 dLayer{32};    // -1 = none
constexpr I32 cHitDir{36};
constexpr I32 cActEvt{40};
constexpr I32 PrevAngle{44};     // afterimages, particle styles; wave sign word
constexpr F32 PrevZoom{48};      // afterimages; wave phase; WaterFall phase
constexpr F32 PrevWidth{52}, PrevHeight{56};  // afterimages; tile scroll X, Y
constexpr I32 cDataCp{60};
constexpr I32 ShownPattern{64};
constexpr F32 cXpos{68}, cYpos{72}, cZpos{76};
constexpr F32 cXnpos{80}, cYnpos{84}, cZnpos{88};
constexpr F32 dSXsize{92}, dSYsize{96};
// The picture rectangle; its top is also the Y origin of the animation
// cells (the script's cAnimY).
constexpr I32 PicLeft{100}, cAnimY{104}, PicRight{108}, PicBottom{112};
constexpr I32 AnimEvent{116};
constexpr I16 cNowAnm{120}, StartPattern{122};
constexpr I16 cNowFrm{124}, StartFrame{126};
constexpr I32 cAnimSp{128};
constexpr I32 dAngle{132};
constexpr I32 dDwType{136};
constexpr I32 dFallSp{140};
constexpr I32 cPthEvt{144};
constexpr F32 cPtNSpd{148};
constexpr I16 cPtNPoi{152}, cPtWait{154};
constexpr I16 PathOriginX{156}, PathOriginY{158};
// Draw-method parameter words. The same four words mean different things by
// draw method, so each role has its own name (the script variable names):
//   160  dWaveWt wave amplitude      dTilXSp tile X speed
//   164  dWaveSz wave size           dTilYSp tile Y speed
//   168  dWaveSp wave speed          dDwSize mosaic size, wipe state
//        cTexRev texture mirroring mode 0 to 3
//   172  dWaveMd wave mode           dLineIv line interval
//        dMBdiv afterimage count, wipe strip width
// "Tile+Wave" reads 160 and 164 in both roles at once.
constexpr I32 dWaveWt{160}, dTilXSp{160};
constexpr I32 dWaveSz{164}, dTilYSp{164};
constexpr I32 dWaveSp{168}, dDwSize{168}, cTexRev{168};
constexpr I32 dWaveMd{172}, dLineIv{172}, dMBdiv{172};
constexpr I32 dGapSz{176};
constexpr I32 dBlend{180};
constexpr F32 dZoom{184};  // 9999 and above: use dSXsize, dSYsize
constexpr I32 dDrawFn{188};
constexpr I32 dBMPID{192};
constexpr I32 CellsPerRow{196}, CellWidth{200}, CellHeight{204};
constexpr I32 Action{208};  // EventAction
constexpr F32 cXadd{212}, cYadd{216}, cZadd{220};
constexpr I32 LayerOffsetX{224}, LayerOffsetY{228};
constexpr I32 ScriptEvent{280};
constexpr I32 LineCounter{284};
constexpr I32 cRetVal{288};
constexpr I32 RefFrame{292};
constexpr I32 cAnmCnt{296};
constexpr I32 cHitEvt{300};  // collision partner, runtime scratch
constexpr I32 cHitX1{304}, cHitY1{308}, cHitX2{312}, cHitY2{316};
constexpr I32 cScrCnt{320};
constexpr I32 cNowFlg{324};
// Kind 12 keeps its map's index among the scene's maps in the word that is
// b(0) of the other kinds (a map layer has no script variables).
constexpr I32 MapNumber{328};
constexpr I32 CopyLink{968};   // -1 copy source, n >= 1 copy of n, 0 none
constexpr uint32_t kTextOffset = 972;
constexpr uint32_t kTextSize = 12;
constexpr I32 cCentX{984}, cCentY{988};
constexpr I32 dDrawX1{992}, dDrawY1{996}, dDrawX2{1000}, dDrawY2{1004};
constexpr F32 cXlsadd{1008}, cYlsadd{1012};
constexpr F32 dXdwpos{1016}, dYdwpos{1020};

// Variable families. Out-of-range indices give an offset past the block,
// which the block's accessors treat as absent.
constexpr uint32_t kOutOfBlock = 0xFFFFFFF0u;
constexpr F32 f(int n) { return F32{n >= 0 && n < 12 ? uint32_t(232 + 4 * n) : kOutOfBlock}; }
constexpr I32 b(int n) { return I32{n >= 0 && n < 64 ? uint32_t(328 + 4 * n) : kOutOfBlock}; }
constexpr I32 i(int n) { return I32{n >= 0 && n < 64 ? uint32_t(584 + 4 * n) : kOutOfBlock}; }
constexpr I32 l(int n) { return I32{n >= 0 && n < 32 ? uint32_t(840 + 4 * n) : kOutOfBlock}; }

}  // namespace formats::CharRecord
