// Getter and setter tables of the 680 script variables.
#include "formats/save_file.h"
#include "runtime/script/variables.h"

#include <numbers>
#include <type_traits>
#include <utility>

#include "host/core/random.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/present.h"
#include "runtime/platform/system.h"
#include "runtime/script/engine_calls.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

VariableGetter VariableGetterTable[kVariableCount];
VariableSetter VariableSetterTable[kVariableCount];
PlainField script::PlainFieldTable[kVariableCount];
uint32_t script::PlainFieldGeneration = 0;

namespace {

// Both init routines walk the same registrations; each keeps only its own half.
bool FillGetters = false;
bool FillSetters = false;
// Both passes mark the plain slots (the getter pass clears the table first); any other
// registration of a slot takes its mark away again.
void RegG(size_t slot, VariableGetter g) {
  if (FillGetters) VariableGetterTable[slot] = g;
  PlainFieldTable[slot] = {FieldKind::Other, 0};
}
void RegS(size_t slot, VariableSetter s) {
  if (FillSetters) VariableSetterTable[slot] = s;
  PlainFieldTable[slot] = {FieldKind::Other, 0};
}
void Plain(size_t slot, FieldKind kind, int at) {
  // The line counter is the interpreter's own: writes to it take the accessors' path.
  if (kind != FieldKind::Global && at == int(CR::LineCounter.offset)) return;
  PlainFieldTable[slot] = {kind, static_cast<uint16_t>(at)};
}

float Zero(uint8_t*) { return 0.0f; }
void Ignore(uint8_t*, float) {}

// ---- Plain fields of the block passed in ----
// Registered by their CharRecord names; the field's type picks the accessor,
// so a field used at the wrong type does not compile.
using IntField = formats::Field<int32_t>;
using ShortField = formats::Field<int16_t>;
using RealField = formats::Field<float>;
template <IntField F> float GetI32(uint8_t* b) { return static_cast<float>(RdI32(b, F)); }
template <IntField F> void SetI32(uint8_t* b, float v) { WrI32(b, F, StoreInt(v)); }
template <ShortField F> float GetI16(uint8_t* b) { return static_cast<float>(RdI16(b, F)); }
template <ShortField F> void SetI16(uint8_t* b, float v) { WrI16(b, F, StoreInt16(v)); }
template <RealField F> float GetF32(uint8_t* b) { return RdF32(b, F); }
template <RealField F> void SetF32(uint8_t* b, float v) { WrF32(b, F, v); }

template <IntField F> void Int(int slot) { RegG(slot, &GetI32<F>); RegS(slot, &SetI32<F>); Plain(slot, FieldKind::Int, int(F.offset)); }
template <ShortField F> void Short(int slot) { RegG(slot, &GetI16<F>); RegS(slot, &SetI16<F>); }
template <RealField F> void Real(int slot) { RegG(slot, &GetF32<F>); RegS(slot, &SetF32<F>); Plain(slot, FieldKind::Real, int(F.offset)); }
template <RealField F> void RealRO(int slot) { RegG(slot, &GetF32<F>); }

// ---- Parent and active event ----
// An index outside the event array reads 0 and ignores writes.
uint8_t* EventBlockOrNull(int64_t index) {
  if (index < 0 || index > EventCount || EventArray == nullptr) return nullptr;
  return ev::Block(static_cast<int32_t>(index));
}
uint8_t* Parent(uint8_t* b) { return EventBlockOrNull(int64_t(CurrentEventIndex) + RdI32(b, CR::cParent)); }
uint8_t* Active(uint8_t* b) { return EventBlockOrNull(RdI32(b, CR::cActEvt)); }

template <uint8_t* (*Who)(uint8_t*), auto F>
float GetOther(uint8_t* b) {
  uint8_t* o = Who(b);
  if (!o) return 0.0f;
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(F)>, RealField>) return RdF32(o, F);
  else return static_cast<float>(RdI32(o, F));
}
template <uint8_t* (*Who)(uint8_t*), auto F>
void SetOther(uint8_t* b, float v) {
  uint8_t* o = Who(b);
  if (!o) return;
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(F)>, RealField>) WrF32(o, F, v);
  else WrI32(o, F, StoreInt(v));
}

// par_b0..par_f7 (first = 334) or act_b0..act_f7 (first = 366): b, i, l, f groups of eight.
template <uint8_t* (*Who)(uint8_t*), auto F>
void Other(int slot) {
  RegG(slot, &GetOther<Who, F>);
  RegS(slot, &SetOther<Who, F>);
}
template <uint8_t* (*Who)(uint8_t*), size_t... N>
void FillOther(int first, std::index_sequence<N...>) {
  (Other<Who, CR::b(int(N))>(first + N), ...);
  (Other<Who, CR::i(int(N))>(first + 8 + N), ...);
  (Other<Who, CR::l(int(N))>(first + 16 + N), ...);
  (Other<Who, CR::f(int(N))>(first + 24 + N), ...);
}

template <size_t... N> void FillB(std::index_sequence<N...>) { (Int<CR::b(int(N))>(100 + N), ...); }
template <size_t... N> void FillI(std::index_sequence<N...>) { (Int<CR::i(int(N))>(200 + N), ...); }
template <size_t... N> void FillL(std::index_sequence<N...>) { (Int<CR::l(int(N))>(300 + N), ...); }
template <size_t... N> void FillF(std::index_sequence<N...>) { (Real<CR::f(int(N))>(400 + N), ...); }

// ---- Globals g0..g99 ----
template <int N> float GetG(uint8_t*) { return static_cast<float>(GlobalVariableBlock[N]); }
template <int N> void SetG(uint8_t*, float v) { GlobalVariableBlock[N] = StoreInt(v); }
template <size_t... N> void FillG(std::index_sequence<N...>) {
  ((RegG(500 + N, &GetG<N>), RegS(500 + N, &SetG<N>), Plain(500 + N, FieldKind::Global, N)), ...);
}

// ---- Runtime and platform state ----
float Flag(bool on) { return on ? 1.0f : 0.0f; }
// Field `field` of the input assignment record of `joystick` (record 0 is the
// keyboard's, record j joystick j's).
namespace InputAssign = formats::InputAssignRecord;
int32_t Joy(int joystick, int field) {
  const int32_t* records = Platform.inputAssignRecords();
  return records ? records[joystick * InputAssign::kFields + field] : 0;
}
// Mouse position in game pixels.
float GetMouseX(uint8_t*) { return static_cast<float>(GameMouseX); }
float GetMouseY(uint8_t*) { return static_cast<float>(GameMouseY); }

template <int32_t* P> float GetGlobal(uint8_t*) { return static_cast<float>(*P); }
template <int32_t* P> void SetGlobal(uint8_t*, float v) { *P = StoreInt(v); }
template <int32_t* P> void Global(int slot) { RegG(slot, &GetGlobal<P>); RegS(slot, &SetGlobal<P>); }

template <int K> float GetKey(uint8_t*) { return Flag(GameKeys[K] != 0); }
template <int K> float GetHold(uint8_t*) { return static_cast<float>(HoldCounters[K]); }
template <int K> float GetTrigger(uint8_t*) { return Flag(HoldCounters[K] == 1); }
template <int J, int F> float GetJoyField(uint8_t*) { return static_cast<float>(Joy(J, F)); }
// Logical button K (0 to 11) of joystick J held.
template <int J, int K> float GetJoyButton(uint8_t*) { return Flag(Joy(J, InputAssign::kLogical + K) != 0); }
template <int J> float GetJoyUp(uint8_t*) { return Flag(Joy(J, InputAssign::kStickY) < 0); }
template <int J> float GetJoyRight(uint8_t*) { return Flag(Joy(J, InputAssign::kStickX) > 0); }
template <int J> float GetJoyDown(uint8_t*) { return Flag(Joy(J, InputAssign::kStickY) > 0); }
template <int J> float GetJoyLeft(uint8_t*) { return Flag(Joy(J, InputAssign::kStickX) < 0); }
template <int J> float GetJoyButtonNumber(uint8_t*) {
  int found = 0;
  for (int k = 0; k < InputAssign::kButtons; ++k) {
    if (Joy(J, InputAssign::kPhysical + k) == 0) continue;
    if (found) return 0.0f;  // several buttons down
    found = k + 1;
  }
  return static_cast<float>(found);
}

// Game inputs 80..83: replayed, key, or joystick 1's axis; 85..88: replayed, key or button.
float DirectionOn(int k) {
  bool joy = (k == 0 && Joy(1, 1) < 0) || (k == 1 && Joy(1, 0) > 0) || (k == 2 && Joy(1, 1) > 0) ||
             (k == 3 && Joy(1, 0) < 0);
  return Flag(ReplayedInput[k] != 0 || GameKeys[k] != 0 || joy);
}
template <int K> float GetDirection(uint8_t*) { return DirectionOn(K); }
template <int K> float GetButton(uint8_t*) {
  return Flag(ReplayedInput[4 + K] != 0 || GameKeys[5 + K] != 0 || Joy(1, 10 + K) != 0);
}
float GetSpace(uint8_t*) { return Flag(GameKeys[4] != 0 || (Mode360 != 0 && Joy(1, 17) != 0)); }

// ---- Own-event fields with computed values or side effects ----
void SetAnimY(uint8_t* b, float value) {
  int32_t v = StoreInt(value);
  int32_t old = RdI32(b, CR::cAnimY);
  WrI32(b, CR::PicBottom, static_cast<int32_t>(uint32_t(RdI32(b, CR::PicBottom)) + (uint32_t(v) - uint32_t(old))));
  WrI32(b, CR::cAnimY, v);
  int32_t perRow = RdI32(b, CR::CellsPerRow);
  int32_t h = RdI32(b, CR::CellHeight);
  // A sheet without a frames-per-row count keeps the frame in its first row.
  int32_t row = perRow != 0 ? RdI16(b, CR::cNowFrm) / perRow : 0;
  int32_t y1 = static_cast<int32_t>(uint32_t(v) + uint32_t(row) * uint32_t(h));
  WrI32(b, CR::dDrawY1, y1);
  WrI32(b, CR::dDrawY2, static_cast<int32_t>(uint32_t(y1) + uint32_t(h)));
}

void SetPthEvt(uint8_t* b, float value) {
  int32_t v = StoreInt(value);
  if (v < 0 || v > EventCount || EventArray == nullptr) return;
  if (ev::Kind(v) != kKindPath || v == RdI32(b, CR::cPthEvt)) return;
  const uint8_t* p = ev::Block(v);
  WrI32(b, CR::cPthEvt, v);
  WrI16(b, CR::cPtNPoi, 0);
  WrF32(b, CR::cPtNSpd, RdI16(p, path::FirstAction) == path::ActionSpline ? 0.0f : RdF32(p, path::InitialSpeed));
  WrI16(b, CR::cPtWait, 0);
  WrI16(b, CR::PathOriginX, 0);
  WrI16(b, CR::PathOriginY, 0);
}

float GetCentX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::cXpos); }
float GetCentY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::cYpos); }
void SetCentX(uint8_t* b, float v) { WrI32(b, CR::cCentX, StoreInt(v)); }
void SetCentY(uint8_t* b, float v) { WrI32(b, CR::cCentY, StoreInt(v)); }
float GetCentnX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::cXnpos); }
float GetCentnY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::cYnpos); }
void SetCentnX(uint8_t* b, float v) { WrF32(b, CR::cXnpos, v - static_cast<float>(RdI32(b, CR::cCentX))); }
void SetCentnY(uint8_t* b, float v) { WrF32(b, CR::cYnpos, v - static_cast<float>(RdI32(b, CR::cCentY))); }
float GetCentdX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::dXdwpos); }
float GetCentdY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::dYdwpos); }

// Position corrected for zoom: pos + cell/2 - shown/2.
template <RealField Pos, IntField Cell, RealField Size>
float GetZoomed(uint8_t* b) {
  double cell = RdI32(b, Cell);
  float zoom = RdF32(b, CR::dZoom);
  double shown = zoom < 9999.0f ? cell * zoom * 0.01 : RdF32(b, Size);
  if (zoom == 100.0f) shown = cell;
  return static_cast<float>(RdF32(b, Pos) + cell / 2.0 - shown / 2.0);
}

float GetHalfAB(uint8_t*) { return Flag(HalfFrameFlag != 0); }
void SetHalfAB(uint8_t*, float v) { HalfFrameFlag = StoreInt(v) != 0 ? 1 : 0; }
float GetNowSt(uint8_t*) { return static_cast<float>(ev::Status(CurrentEventIndex)); }
void SetNowSt(uint8_t*, float v) { ev::SetStatus(CurrentEventIndex, StoreInt(v)); }
float GetEvtID(uint8_t*) { return static_cast<float>(CurrentEventIndex); }
float GetParID(uint8_t* b) { return static_cast<float>(int64_t(CurrentEventIndex) + RdI32(b, CR::cParent)); }
void SetParID(uint8_t* b, float v) {
  WrI32(b, CR::cParent, static_cast<int32_t>(uint32_t(StoreInt(v)) - uint32_t(CurrentEventIndex)));
}

float GetSC(uint8_t* b, float factor) { return static_cast<float>(RdI32(b, CR::cScrCnt)) * factor; }
float GetSC01(uint8_t* b) { return GetSC(b, 0.1f); }
float GetSC001(uint8_t* b) { return GetSC(b, 0.01f); }
float GetSC0001(uint8_t* b) { return GetSC(b, 0.001f); }

float GetRand(uint8_t*) { return static_cast<float>(host::rand()) / 32768.0f; }
float GetRandMP(uint8_t*) { return 2.0f * static_cast<float>(host::rand()) / 32768.0f - 0.99999f; }

template <int N> float GetConstant(uint8_t*) {
  constexpr double kValues[] = {std::numbers::pi,         2 * std::numbers::pi,   std::numbers::pi / 2,
                                std::numbers::pi / 4,     std::numbers::inv_pi,   2 * std::numbers::inv_pi,
                                2 * std::numbers::inv_sqrtpi, std::numbers::sqrt2, 1 / std::numbers::sqrt2,
                                std::numbers::e,          std::numbers::log2e,    std::numbers::log10e,
                                std::numbers::ln2,        std::numbers::ln10};
  return static_cast<float>(kValues[N]);
}
template <size_t... N> void FillConstants(std::index_sequence<N...>) { ((RegG(452 + N, &GetConstant<N>)), ...); }

// ---- Mouse ----
// The system cursor moves to the new position too (and, with the mouse device
// in use, the input layer's position with it).
void SetMouseX(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  kaSystem::SetCursorToClient(v, GameMouseY);
  GameMouseX = v;
}
void SetMouseY(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  kaSystem::SetCursorToClient(GameMouseX, v);
  GameMouseY = v;
}
void SetCursorClip(uint8_t*, float value) {
  if (StoreInt(value) != 0) {
    kaSystem::ClipCursorToWindow();
  } else {
    kaSystem::UnclipCursor();
  }
}

// ---- Settings ----
float GetFps(uint8_t*) { return MeasuredFps; }
void SetRefreshMode(uint8_t*, float value) {
  if (NoVsync == 0) SetRefreshModeSynced(StoreInt(value));
  RefreshModeGiven = 1;
}
float GetVsync(uint8_t*) { return static_cast<float>(VsyncMode); }
float GetHitCom(uint8_t*) { return HitCorrection; }
void SetHitCom(uint8_t*, float v) { HitCorrection = v; }
float GetScene(uint8_t*) { return static_cast<float>(CurrentScene); }
float GetSleepT(uint8_t*) { return static_cast<float>(sSleepT); }
float Get3D(uint8_t*) { return Flag(Use3D != 0); }

float GetScreen(uint8_t*) {
  if (FullScreenRequest != 0) return 1.0f;
  return WindowModeOption >= 3 && WindowModeOption <= 8 ? static_cast<float>(WindowModeOption - 1) : 0.0f;
}
void SetScreen(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  int32_t mode;
  if (v == 0) mode = kWindowModeWindow;
  else if (v == 1) mode = kWindowModeFull;
  else if (v >= 2 && v <= 7) mode = v + 1;
  else return;
  bool already = mode == kWindowModeFull ? FullScreenRequest != 0
                                          : FullScreenRequest == 0 && WindowModeOption == mode;
  if (!already) RequestedWindowMode = mode;
}
float GetReload(uint8_t*) { return Flag(ReloadOption != 0); }
void SetReload(uint8_t*, float v) { ReloadOption = StoreInt(v) != 0 ? 1 : 0; }
float GetColor(uint8_t*) { return Flag(Use32BitColor != 0); }
void SetColor(uint8_t*, float value) {
  bool want32 = StoreInt(value) != 0;
  if (want32 == (Use32BitColor != 0)) return;
  RequestedColor = want32 ? 2 : 1;
}
float GetSndVol(uint8_t*) { return SoundVolume * 100.0f; }
void SetSndVol(uint8_t*, float v) { SoundVolume = static_cast<float>(v * 0.01); }
float GetAudVol(uint8_t*) { return MusicVolume * 100.0f; }
void SetAudVol(uint8_t*, float v) { MusicVolume = static_cast<float>(v * 0.01); }
float GetDebug(uint8_t*) { return 1.0f; }
float GetDPrev(uint8_t*) { return Flag(StartScene > 0); }

void RegisterAll() {
  // Own-event fields, 1 to 69.
  Int<CR::cRetVal>(1); Int<CR::cAnmCnt>(2);
  RegG(3, &GetI32<CR::cAnimY>); RegS(3, &SetAnimY);
  Int<CR::cNowFlg>(4); Int<CR::cHitEvt>(5); Int<CR::cScrCnt>(6);
  RegG(7, &GetHalfAB); RegS(7, &SetHalfAB);
  RegG(8, &GetNowSt); RegS(8, &SetNowSt);
  RegG(9, &GetEvtID); RegS(9, &Ignore);
  Real<CR::cXpos>(10); Real<CR::cYpos>(11); Real<CR::cZpos>(12);
  Real<CR::cXnpos>(13); Real<CR::cYnpos>(14); Real<CR::cZnpos>(15);
  Real<CR::dSXsize>(16); Real<CR::dSYsize>(17);
  Real<CR::cXadd>(18); Real<CR::cYadd>(19); Real<CR::cZadd>(20);
  Short<CR::cNowAnm>(21); Short<CR::cNowFrm>(22);
  Int<CR::cAnimSp>(23); Int<CR::dAngle>(24); Int<CR::dDwType>(25); Int<CR::dFallSp>(26);
  Int<CR::dWaveWt>(27); Int<CR::dWaveSz>(28); Int<CR::dWaveSp>(29); Int<CR::dWaveMd>(30);
  Int<CR::dTilXSp>(31); Int<CR::dTilYSp>(32); Int<CR::dDwSize>(33); Int<CR::dLineIv>(34);
  Int<CR::dGapSz>(35); Int<CR::dBlend>(36);
  Real<CR::dZoom>(37);
  RealRO<CR::cXlsadd>(38); RealRO<CR::cYlsadd>(39);
  Real<CR::dXdwpos>(40); Real<CR::dYdwpos>(41);
  Int<CR::dDrawFn>(42);
  Int<CR::cHitX1>(43); Int<CR::cHitY1>(44); Int<CR::cHitX2>(45); Int<CR::cHitY2>(46);
  RegG(47, &GetCentX); RegS(47, &SetCentX);
  RegG(48, &GetCentY); RegS(48, &SetCentY);
  RegG(49, &GetCentnX); RegS(49, &SetCentnX);
  RegG(50, &GetCentnY); RegS(50, &SetCentnY);
  RegG(51, &GetCentdX); RegG(52, &GetCentdY);
  Int<CR::cMAngle>(53); Real<CR::cMSpeed>(54);
  RegG(55, &GetParID); RegS(55, &SetParID);
  Int<CR::dLayer>(56); Int<CR::dBMPID>(57); Int<CR::cHitDir>(58); Int<CR::cParent>(59); Int<CR::cHitRan>(60);
  Int<CR::dDrawX1>(61); Int<CR::dDrawY1>(62); Int<CR::dDrawX2>(63); Int<CR::dDrawY2>(64);
  Int<CR::cDataCp>(65); Int<CR::cInitX>(66); Int<CR::cInitY>(67); Int<CR::cActEvt>(68); Int<CR::cTexRev>(69);

  // Mouse.
  RegG(70, &GetGlobal<&sMse_LC>);
  RegG(71, &GetGlobal<&sMse_RC>);
  RegG(72, &GetGlobal<&sMse_LP>);
  RegG(73, &GetGlobal<&sMse_RP>);
  RegG(74, &GetGlobal<&sMse_LD>);
  RegG(75, &GetGlobal<&sMse_RD>);
  RegG(76, &GetMouseX); RegS(76, &SetMouseX);
  RegG(77, &GetMouseY); RegS(77, &SetMouseY);
  RegG(78, &GetGlobal<&kaSystem::cursorConfined>); RegS(78, &SetCursorClip);

  // Game inputs.
  RegG(80, &GetDirection<0>); RegG(81, &GetDirection<1>); RegG(82, &GetDirection<2>); RegG(83, &GetDirection<3>);
  RegG(84, &GetSpace);
  RegG(85, &GetButton<0>); RegG(86, &GetButton<1>); RegG(87, &GetButton<2>); RegG(88, &GetButton<3>);

  // Settings and frame state.
  Global<&SleepMode>(89);
  RegG(90, &GetFps);
  RegG(91, &GetVsync); RegS(91, &SetRefreshMode);
  Global<&sScrOut>(92);
  Global<&sRefrsh>(93);
  RegG(94, &GetScene);
  Global<&sFrmSkp>(95);
  Global<&sLoadIf>(96);
  RegG(97, &GetHitCom); RegS(97, &SetHitCom);
  RegG(98, &GetSleepT);
  RegG(99, &Get3D);

  FillB(std::make_index_sequence<64>());
  FillI(std::make_index_sequence<64>());
  FillL(std::make_index_sequence<32>());
  FillF(std::make_index_sequence<12>());
  FillG(std::make_index_sequence<100>());
  FillOther<&Parent>(334, std::make_index_sequence<8>());
  FillOther<&Active>(366, std::make_index_sequence<8>());

  // Path and zoom.
  RegG(180, &GetI32<CR::cPthEvt>); RegS(180, &SetPthEvt);
  Short<CR::cPtNPoi>(181); Real<CR::cPtNSpd>(182); Short<CR::cPtWait>(183);
  RegG(184, &GetZoomed<CR::cXnpos, CR::CellWidth, CR::dSXsize>);
  RegG(185, &GetZoomed<CR::cYnpos, CR::CellHeight, CR::dSYsize>);
  RegG(186, &GetZoomed<CR::dXdwpos, CR::CellWidth, CR::dSXsize>);
  RegG(187, &GetZoomed<CR::dYdwpos, CR::CellHeight, CR::dSYsize>);
  Int<CR::dMBdiv>(188);

  RegG(420, &GetSC01); RegG(421, &GetSC001); RegG(422, &GetSC0001);
  RegG(450, &GetRand); RegG(451, &GetRandMP);
  FillConstants(std::make_index_sequence<14>());

  // Keyboard, joysticks, triggers and hold counters.
  RegG(600, &GetKey<0>); RegG(601, &GetKey<1>); RegG(602, &GetKey<2>); RegG(603, &GetKey<3>); RegG(604, &GetKey<4>);
  RegG(605, &GetKey<5>); RegG(606, &GetKey<6>); RegG(607, &GetKey<7>); RegG(608, &GetKey<8>);
  RegG(610, &GetJoyUp<1>); RegG(611, &GetJoyRight<1>); RegG(612, &GetJoyDown<1>); RegG(613, &GetJoyLeft<1>);
  RegG(615, &GetJoyButton<1, 0>); RegG(616, &GetJoyButton<1, 1>); RegG(617, &GetJoyButton<1, 2>); RegG(618, &GetJoyButton<1, 3>);
  RegG(619, &GetJoyButtonNumber<1>);
  RegG(620, &GetJoyUp<2>); RegG(621, &GetJoyRight<2>); RegG(622, &GetJoyDown<2>); RegG(623, &GetJoyLeft<2>);
  RegG(625, &GetJoyButton<2, 0>); RegG(626, &GetJoyButton<2, 1>); RegG(627, &GetJoyButton<2, 2>); RegG(628, &GetJoyButton<2, 3>);
  RegG(629, &GetJoyButtonNumber<2>);

  RegG(630, &GetScreen); RegS(630, &SetScreen);
  RegG(631, &GetReload); RegS(631, &SetReload);
  RegG(632, &GetColor); RegS(632, &SetColor);
  RegG(633, &GetSndVol); RegS(633, &SetSndVol);
  RegG(634, &GetAudVol); RegS(634, &SetAudVol);
  Global<&ScreenOffsetX>(635);
  Global<&ScreenOffsetY>(636);
  RegG(637, &GetDebug);
  RegG(638, &GetDPrev);

  RegG(640, &GetJoyField<1, 0>); RegG(641, &GetJoyField<1, 1>); RegG(642, &GetJoyField<1, 2>); RegG(643, &GetJoyField<1, 3>);
  RegG(644, &GetJoyField<1, 4>); RegG(645, &GetJoyField<1, 5>); RegG(646, &GetJoyField<1, 6>); RegG(647, &GetJoyField<1, 7>);
  RegG(648, &GetJoyField<1, 8>); RegG(649, &GetJoyField<1, 9>);
  RegG(650, &GetJoyField<2, 0>); RegG(651, &GetJoyField<2, 1>); RegG(652, &GetJoyField<2, 2>); RegG(653, &GetJoyField<2, 3>);
  RegG(654, &GetJoyField<2, 4>); RegG(655, &GetJoyField<2, 5>); RegG(656, &GetJoyField<2, 6>); RegG(657, &GetJoyField<2, 7>);
  RegG(658, &GetJoyField<2, 8>); RegG(659, &GetJoyField<2, 9>);
  RegG(660, &GetTrigger<0>); RegG(661, &GetTrigger<1>); RegG(662, &GetTrigger<2>); RegG(663, &GetTrigger<3>);
  RegG(664, &GetTrigger<4>); RegG(665, &GetTrigger<5>); RegG(666, &GetTrigger<6>); RegG(667, &GetTrigger<7>);
  RegG(668, &GetTrigger<8>);
  RegG(670, &GetHold<0>); RegG(671, &GetHold<1>); RegG(672, &GetHold<2>); RegG(673, &GetHold<3>);
  RegG(674, &GetHold<4>); RegG(675, &GetHold<5>); RegG(676, &GetHold<6>); RegG(677, &GetHold<7>);
  RegG(678, &GetHold<8>);
}

}  // namespace

void InitVariableGetters() {
  for (auto& g : VariableGetterTable) g = &Zero;
  for (auto& f : PlainFieldTable) f = {FieldKind::Other, 0};
  ++PlainFieldGeneration;
  FillGetters = true;
  FillSetters = false;
  RegisterAll();
  FillGetters = false;
  // The two empty joystick slots get an explicit zero getter.
  VariableGetterTable[614] = &Zero;
  VariableGetterTable[624] = &Zero;
}

void InitVariableSetters() {
  for (auto& s : VariableSetterTable) s = &Ignore;
  ++PlainFieldGeneration;
  FillSetters = true;
  RegisterAll();
  FillSetters = false;
}
