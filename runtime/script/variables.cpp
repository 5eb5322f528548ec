// The 680 script variables: one row per named slot (name, type, description
// and accessors), from which the getter and setter tables, the runtime's name
// table and the editor's catalogue are all made.
#include "formats/save_file.h"
#include "runtime/script/variables.h"

#include <array>
#include <numbers>
#include <type_traits>
#include <utility>

#include "host/core/random.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/present.h"
#include "runtime/platform/system.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

// Each table is indexed by slot number. InitVariableGetters and InitVariableSetters first give
// every entry a default function and then bind the rows over it. Once both have run, any slot in
// range can be called without a null check, including slots that have no row.
VariableGetter VariableGetterTable[kVariableCount];
VariableSetter VariableSetterTable[kVariableCount];
PlainField script::PlainFieldTable[kVariableCount];
// Goes up by one in each init pass, since both passes rewrite PlainFieldTable. Anything worked out
// from that table under an older number may no longer match it.
uint32_t script::PlainFieldGeneration = 0;

namespace {

// Both init routines walk the same registrations; each keeps only its own half.
bool FillGetters = false;
bool FillSetters = false;
// Both passes mark the plain slots (the getter pass clears the table first); any other
// registration of a slot takes its mark away again.
void RegG(size_t slot, VariableGetter g) {
  // With the flag off the table entry stays as it is, but the mark below is still reset. That is
  // why a pass over the rows leaves the same marks whichever half it fills.
  if (FillGetters) VariableGetterTable[slot] = g;
  PlainFieldTable[slot] = {FieldKind::Other, 0};
}
void RegS(size_t slot, VariableSetter s) {
  if (FillSetters) VariableSetterTable[slot] = s;
  PlainFieldTable[slot] = {FieldKind::Other, 0};
}
// For Int and Real, `at` is a byte offset in the event block; for Global it is an index into
// GlobalVariableBlock. The line counter test therefore leaves Global out, as a global's index
// could happen to equal that offset. A binder must call this after RegG and RegS, because both of
// them wipe the mark.
void Plain(size_t slot, FieldKind kind, int at) {
  // The line counter is the interpreter's own: writes to it take the accessors' path.
  if (kind != FieldKind::Global && at == int(CR::LineCounter.offset)) return;
  // The position is kept in 16 bits, so an offset or index above 65535 would be cut short without
  // notice.
  PlainFieldTable[slot] = {kind, static_cast<uint16_t>(at)};
}

// Default for slots that register no getter: they read as 0 whatever block is passed.
float Zero(uint8_t*) { return 0.0f; }
// Default for slots that register no setter, which is how a read-only variable swallows a write.
// Slot 9 names it explicitly, with the same effect as leaving the setter out.
void Ignore(uint8_t*, float) {}

// ---- Plain fields of the block passed in ----
// Registered by their CharRecord names; the field's type picks the accessor,
// so a field used at the wrong type does not compile.
using IntField = formats::Field<int32_t>;
using ShortField = formats::Field<int16_t>;
using RealField = formats::Field<float>;
// Script values travel as float, so integers are exact only up to 16,777,216 in size. A field
// holding 16,777,217 reads as 16,777,216, and writing that value back changes the field.
template <IntField F> float GetI32(uint8_t* b) { return static_cast<float>(RdI32(b, F)); }
template <IntField F> void SetI32(uint8_t* b, float v) { WrI32(b, F, StoreInt(v)); }
template <ShortField F> float GetI16(uint8_t* b) { return static_cast<float>(RdI16(b, F)); }
template <ShortField F> void SetI16(uint8_t* b, float v) { WrI16(b, F, StoreInt16(v)); }
template <RealField F> float GetF32(uint8_t* b) { return RdF32(b, F); }
template <RealField F> void SetF32(uint8_t* b, float v) { WrF32(b, F, v); }

// The mark has to come last, since RegG and RegS each set the slot back to Other.
template <IntField F> void Int(int slot) { RegG(slot, &GetI32<F>); RegS(slot, &SetI32<F>); Plain(slot, FieldKind::Int, int(F.offset)); }
// Gives no plain mark, so 16-bit fields stay Other and are reached through their accessors. The
// conversion to 16 bits is in SetI16.
template <ShortField F> void Short(int slot) { RegG(slot, &GetI16<F>); RegS(slot, &SetI16<F>); }
template <RealField F> void Real(int slot) { RegG(slot, &GetF32<F>); RegS(slot, &SetF32<F>); Plain(slot, FieldKind::Real, int(F.offset)); }
// Registers no setter, so the Ignore that InitVariableSetters put in the slot stays there. The
// slot is not marked plain either, as a direct write would get past that protection.
template <RealField F> void RealRO(int slot) { RegG(slot, &GetF32<F>); }

// ---- Parent and active event ----
// An index outside the event array reads 0 and ignores writes.
uint8_t* EventBlockOrNull(int64_t index) {
  if (index < 0 || index > EventCount || EventArray == nullptr) return nullptr;
  return ev::Block(static_cast<int32_t>(index));
}
// cParent is relative to the running event, so this is right only when b is the block of
// CurrentEventIndex. The sum is made in 64 bits: a huge offset ends up outside the range test
// instead of wrapping round to some valid event.
uint8_t* Parent(uint8_t* b) { return EventBlockOrNull(int64_t(CurrentEventIndex) + RdI32(b, CR::cParent)); }
// Unlike cParent, cActEvt holds the event's index itself, so nothing is added.
uint8_t* Active(uint8_t* b) { return EventBlockOrNull(RdI32(b, CR::cActEvt)); }

// Who looks the other event up at each call, so a change to cParent or cActEvt takes effect at the
// next read. The field's type picks the branch at compile time; with a plain if, both branches
// would have to compile for each field type, and one would not.
template <uint8_t* (*Who)(uint8_t*), auto F>
float GetOther(uint8_t* b) {
  uint8_t* o = Who(b);
  if (!o) return 0.0f;
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(F)>, RealField>) return RdF32(o, F);
  else return static_cast<float>(RdI32(o, F));
}
// The write lands in the other event's block and b is only used to find it. When there is no such
// event the value is dropped and the script gets no sign of it.
template <uint8_t* (*Who)(uint8_t*), auto F>
void SetOther(uint8_t* b, float v) {
  uint8_t* o = Who(b);
  if (!o) return;
  if constexpr (std::is_same_v<std::remove_cv_t<decltype(F)>, RealField>) WrF32(o, F, v);
  else WrI32(o, F, StoreInt(v));
}

// Eight fields of the parent (par_b0..par_f7) or active event (act_b0..act_f7).
template <uint8_t* (*Who)(uint8_t*), auto F>
void Other(int slot) {
  // Neither call is followed by Plain: a plain mark means an offset in the block passed in, and
  // this field lies in another event's block.
  RegG(slot, &GetOther<Who, F>);
  RegS(slot, &SetOther<Who, F>);
}
// FieldOf(int(N)) is evaluated at compile time and becomes a template argument, so each slot gets
// accessors of its own with the field built in. With first = 334 and N = 3, slot 337 is bound to
// the parent's field FieldOf(3).
template <uint8_t* (*Who)(uint8_t*), auto FieldOf, size_t... N>
void OtherSeq(int first, std::index_sequence<N...>) { (Other<Who, FieldOf(int(N))>(first + int(N)), ...); }
template <uint8_t* (*Who)(uint8_t*), auto FieldOf>
void OtherGroup(int first) { OtherSeq<Who, FieldOf>(first, std::make_index_sequence<8>()); }

// The own event's numbered variables: b, i and l (integers) and f (reals).
template <auto FieldOf, size_t... N>
void IntSeq(int first, std::index_sequence<N...>) { (Int<FieldOf(int(N))>(first + int(N)), ...); }
// Binds Count slots in a row from first: 64 from slot 100 covers 100 to 163.
template <auto FieldOf, size_t Count>
void IntGroup(int first) { IntSeq<FieldOf>(first, std::make_index_sequence<Count>()); }
template <auto FieldOf, size_t... N>
void RealSeq(int first, std::index_sequence<N...>) { (Real<FieldOf(int(N))>(first + int(N)), ...); }
template <auto FieldOf, size_t Count>
void RealGroup(int first) { RealSeq<FieldOf>(first, std::make_index_sequence<Count>()); }

// ---- Globals g0..g99 ----
template <int N> float GetG(uint8_t*) { return static_cast<float>(GlobalVariableBlock[N]); }
template <int N> void SetG(uint8_t*, float v) { GlobalVariableBlock[N] = StoreInt(v); }
// The slot and the index differ by first: slot 537 with first = 500 is GlobalVariableBlock[37].
// The mark stores that 37, not a byte offset, and follows the two registrations because they would
// erase it.
template <size_t... N> void GlobalSeq(int first, std::index_sequence<N...>) {
  ((RegG(first + N, &GetG<N>), RegS(first + N, &SetG<N>), Plain(first + N, FieldKind::Global, N)), ...);
}
template <size_t Count> void GlobalGroup(int first) { GlobalSeq(first, std::make_index_sequence<Count>()); }

// ---- Runtime and platform state ----
float Flag(bool on) { return on ? 1.0f : 0.0f; }
// Field `field` of the input assignment record of `joystick` (record 0 is the
// keyboard's, record j joystick j's).
namespace InputAssign = formats::InputAssignRecord;
// The records lie one after another, kFields integers each, so field 1 of joystick 2 is at 2 *
// kFields + 1. Neither argument is range checked. Without any records everything reads 0, which
// callers see as a centred stick and released buttons.
int32_t Joy(int joystick, int field) {
  const int32_t* records = Platform.inputAssignRecords();
  return records ? records[joystick * InputAssign::kFields + field] : 0;
}
// Mouse position in game pixels.
float GetMouseX(uint8_t*) { return static_cast<float>(GameMouseX); }
float GetMouseY(uint8_t*) { return static_cast<float>(GameMouseY); }

// The variable's address is a template argument, so each one gets its own function with the
// signature the tables need, and no lookup is made at run time.
template <int32_t* P> float GetGlobal(uint8_t*) { return static_cast<float>(*P); }
template <int32_t* P> void SetGlobal(uint8_t*, float v) { *P = StoreInt(v); }
// Not marked plain: FieldKind::Global stands for an index into GlobalVariableBlock, and these are
// separate variables elsewhere.
template <int32_t* P> void Global(int slot) { RegG(slot, &GetGlobal<P>); RegS(slot, &SetGlobal<P>); }

template <int K> float GetKey(uint8_t*) { return Flag(GameKeys[K] != 0); }
template <int K> float GetHold(uint8_t*) { return static_cast<float>(HoldCounters[K]); }
// True only while the hold counter is exactly 1. A counter at 0 or at 2 and above reads 0, so a
// held input does not trigger again until its counter passes through 1 once more.
template <int K> float GetTrigger(uint8_t*) { return Flag(HoldCounters[K] == 1); }
template <int J, int F> float GetJoyField(uint8_t*) { return static_cast<float>(Joy(J, F)); }
// Logical button K (0 to 11) of joystick J held.
template <int J, int K> float GetJoyButton(uint8_t*) { return Flag(Joy(J, InputAssign::kLogical + K) != 0); }
// A negative Y is up and a positive Y is down. A value of exactly 0 counts as no direction, and
// there is no dead zone here.
template <int J> float GetJoyUp(uint8_t*) { return Flag(Joy(J, InputAssign::kStickY) < 0); }
template <int J> float GetJoyRight(uint8_t*) { return Flag(Joy(J, InputAssign::kStickX) > 0); }
template <int J> float GetJoyDown(uint8_t*) { return Flag(Joy(J, InputAssign::kStickY) > 0); }
template <int J> float GetJoyLeft(uint8_t*) { return Flag(Joy(J, InputAssign::kStickX) < 0); }
// Numbers the physical buttons from 1 and answers only when exactly one is down. Index 2 alone
// gives 3; indexes 2 and 5 together give 0, the same as no button at all.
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
  // The order is 0 up, 1 right, 2 down, 3 left, and ReplayedInput and GameKeys use it too.
  // Joystick field 0 is the X axis and field 1 the Y axis. Changing the order in one place would
  // cross the directions between input sources.
  bool joy = (k == 0 && Joy(1, 1) < 0) || (k == 1 && Joy(1, 0) > 0) || (k == 2 && Joy(1, 1) > 0) ||
             (k == 3 && Joy(1, 0) < 0);
  return Flag(ReplayedInput[k] != 0 || GameKeys[k] != 0 || joy);
}
template <int K> float GetDirection(uint8_t*) { return DirectionOn(K); }
template <int K> float GetButton(uint8_t*) {
  // The three sources number the buttons differently. GameKeys has the space key at 4, so its
  // buttons start at 5, while ReplayedInput starts them at 4. For K = 2 this reads
  // ReplayedInput[6], GameKeys[7] and joystick field 12.
  return Flag(ReplayedInput[4 + K] != 0 || GameKeys[5 + K] != 0 || Joy(1, 10 + K) != 0);
}
// Has no replayed source, unlike the directions and buttons. The joystick field counts only while
// Mode360 is on.
float GetSpace(uint8_t*) { return Flag(GameKeys[4] != 0 || (Mode360 != 0 && Joy(1, 17) != 0)); }

// ---- Own-event fields with computed values or side effects ----
void SetAnimY(uint8_t* b, float value) {
  int32_t v = StoreInt(value);
  int32_t old = RdI32(b, CR::cAnimY);
  // The bottom edge moves as far as the top, so the picture keeps its height: moving cAnimY from
  // 32 to 64 takes PicBottom from 96 to 128. This must run before cAnimY is overwritten, though
  // the old value is also held in a local. The unsigned sums wrap on overflow, where signed ones
  // would be undefined.
  WrI32(b, CR::PicBottom, static_cast<int32_t>(uint32_t(RdI32(b, CR::PicBottom)) + (uint32_t(v) - uint32_t(old))));
  WrI32(b, CR::cAnimY, v);
  int32_t perRow = RdI32(b, CR::CellsPerRow);
  int32_t h = RdI32(b, CR::CellHeight);
  // A sheet without a frames-per-row count keeps the frame in its first row.
  int32_t row = perRow != 0 ? RdI16(b, CR::cNowFrm) / perRow : 0;
  // The shown range is rebuilt from the new top instead of being shifted. With v = 64, row 1 and a
  // cell height of 32, it runs from 96 to 128.
  int32_t y1 = static_cast<int32_t>(uint32_t(v) + uint32_t(row) * uint32_t(h));
  WrI32(b, CR::dDrawY1, y1);
  WrI32(b, CR::dDrawY2, static_cast<int32_t>(uint32_t(y1) + uint32_t(h)));
}

void SetPthEvt(uint8_t* b, float value) {
  int32_t v = StoreInt(value);
  // The index must pass this test before ev::Kind and ev::Block use it as an event number.
  if (v < 0 || v > EventCount || EventArray == nullptr) return;
  // Writing the path that is already set does nothing, so a script may assign it on every run
  // without sending the event back to the first point. An event of another kind is ignored too,
  // leaving the current path in place.
  if (ev::Kind(v) != kKindPath || v == RdI32(b, CR::cPthEvt)) return;
  const uint8_t* p = ev::Block(v);
  WrI32(b, CR::cPthEvt, v);
  WrI16(b, CR::cPtNPoi, 0);
  // A path whose first action is a spline starts at speed 0; any other takes the path's own
  // initial speed. The point, wait counter and path origin are cleared with it, so nothing carries
  // over from the previous path.
  WrF32(b, CR::cPtNSpd, RdI16(p, path::FirstAction) == path::ActionSpline ? 0.0f : RdF32(p, path::InitialSpeed));
  WrI16(b, CR::cPtWait, 0);
  WrI16(b, CR::PathOriginX, 0);
  WrI16(b, CR::PathOriginY, 0);
}

float GetCentX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::cXpos); }
float GetCentY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::cYpos); }
// Reading and writing do not mirror each other: the getter adds the base position, the setter
// stores only the offset. With cXpos at 100, writing 16 makes the variable read 116.
void SetCentX(uint8_t* b, float v) { WrI32(b, CR::cCentX, StoreInt(v)); }
void SetCentY(uint8_t* b, float v) { WrI32(b, CR::cCentY, StoreInt(v)); }
float GetCentnX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::cXnpos); }
float GetCentnY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::cYnpos); }
// The exact reverse of GetCentnX: the offset stays and the position moves. With cCentX at 16,
// writing 116 sets cXnpos to 100, and the variable then reads 116.
void SetCentnX(uint8_t* b, float v) { WrF32(b, CR::cXnpos, v - static_cast<float>(RdI32(b, CR::cCentX))); }
void SetCentnY(uint8_t* b, float v) { WrF32(b, CR::cYnpos, v - static_cast<float>(RdI32(b, CR::cCentY))); }
float GetCentdX(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentX)) + RdF32(b, CR::dXdwpos); }
float GetCentdY(uint8_t* b) { return static_cast<float>(RdI32(b, CR::cCentY)) + RdF32(b, CR::dYdwpos); }

// Position corrected for zoom: pos + cell/2 - shown/2.
template <RealField Pos, IntField Cell, RealField Size>
float GetZoomed(uint8_t* b) {
  double cell = RdI32(b, Cell);
  float zoom = RdF32(b, CR::dZoom);
  // A zoom below 9999 is a percentage of the cell size. From 9999 up it is not used as one, and
  // the shown size is taken from the Size field.
  double shown = zoom < 9999.0f ? cell * zoom * 0.01 : RdF32(b, Size);
  // At 100 percent the cell size is used as it is, which avoids the rounding that multiplying by
  // 0.01 can bring in.
  if (zoom == 100.0f) shown = cell;
  // The picture grows around its centre, so the corner moves by half the difference. Position 50,
  // cell 32 and zoom 200 give a shown size of 64 and a result of 50 + 16 - 32 = 34.
  return static_cast<float>(RdF32(b, Pos) + cell / 2.0 - shown / 2.0);
}

float GetHalfAB(uint8_t*) { return Flag(HalfFrameFlag != 0); }
void SetHalfAB(uint8_t*, float v) { HalfFrameFlag = StoreInt(v) != 0 ? 1 : 0; }
// Goes by CurrentEventIndex and not by the block passed in, as do the setter and the event ID
// below.
float GetNowSt(uint8_t*) { return static_cast<float>(ev::Status(CurrentEventIndex)); }
void SetNowSt(uint8_t*, float v) { ev::SetStatus(CurrentEventIndex, StoreInt(v)); }
float GetEvtID(uint8_t*) { return static_cast<float>(CurrentEventIndex); }
// Turns the relative cParent into an absolute event number, and SetParID turns it back. While
// event 40 runs, writing 37 stores -3, and reading then gives 40 - 3 = 37. No check is made that
// such an event exists; Parent does that when the link is used.
float GetParID(uint8_t* b) { return static_cast<float>(int64_t(CurrentEventIndex) + RdI32(b, CR::cParent)); }
void SetParID(uint8_t* b, float v) {
  WrI32(b, CR::cParent, static_cast<int32_t>(uint32_t(StoreInt(v)) - uint32_t(CurrentEventIndex)));
}

float GetSC(uint8_t* b, float factor) { return static_cast<float>(RdI32(b, CR::cScrCnt)) * factor; }
float GetSC01(uint8_t* b) { return GetSC(b, 0.1f); }
float GetSC001(uint8_t* b) { return GetSC(b, 0.01f); }
float GetSC0001(uint8_t* b) { return GetSC(b, 0.001f); }

// Stays below 1 as long as host::rand gives at most 32767: 32767 / 32768 is about 0.99997.
float GetRand(uint8_t*) { return static_cast<float>(host::rand()) / 32768.0f; }
// Subtracting 0.99999 instead of 1 shifts the range slightly: 0 gives -0.99999 and 32767 gives
// about 0.99995.
float GetRandMP(uint8_t*) { return 2.0f * static_cast<float>(host::rand()) / 32768.0f - 0.99999f; }

// N is the place in this list, and the rows for slots 452 to 465 use 0 to 13 in the same order. A
// constant put in the middle would shift the ones after it to the wrong names.
template <int N> float GetConstant(uint8_t*) {
  constexpr double kValues[] = {std::numbers::pi,         2 * std::numbers::pi,   std::numbers::pi / 2,
                                std::numbers::pi / 4,     std::numbers::inv_pi,   2 * std::numbers::inv_pi,
                                2 * std::numbers::inv_sqrtpi, std::numbers::sqrt2, 1 / std::numbers::sqrt2,
                                std::numbers::e,          std::numbers::log2e,    std::numbers::log10e,
                                std::numbers::ln2,        std::numbers::ln10};
  return static_cast<float>(kValues[N]);
}

// ---- Mouse ----
// The system cursor moves to the new position too (and, with the mouse device
// in use, the input layer's position with it).
void SetMouseX(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  // The cursor call needs both coordinates, so the axis that is not written comes from its current
  // value. Storing the new one afterwards makes the script's next read return it at once.
  kaSystem::SetCursorToClient(v, GameMouseY);
  GameMouseX = v;
}
void SetMouseY(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  kaSystem::SetCursorToClient(GameMouseX, v);
  GameMouseY = v;
}
// Any value that converts to a nonzero integer confines the cursor. The slot reads back
// kaSystem::cursorConfined, which this function does not set itself.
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
  // While NoVsync is set the requested mode is not passed on, yet RefreshModeGiven is set all the
  // same. The slot reads VsyncMode, so it need not return the number written.
  if (NoVsync == 0) SetRefreshModeSynced(StoreInt(value));
  RefreshModeGiven = 1;
}
float GetVsync(uint8_t*) { return static_cast<float>(VsyncMode); }
float GetHitCom(uint8_t*) { return HitCorrection; }
void SetHitCom(uint8_t*, float v) { HitCorrection = v; }
float GetScene(uint8_t*) { return static_cast<float>(CurrentScene); }
float GetSleepT(uint8_t*) { return static_cast<float>(sSleepT); }
float Get3D(uint8_t*) { return Flag(Use3D != 0); }

// Full screen wins over the window option. Options 3 to 8 appear to scripts as 2 to 7, so option 5
// reads 4; any other option reads 0.
float GetScreen(uint8_t*) {
  if (FullScreenRequest != 0) return 1.0f;
  return WindowModeOption >= 3 && WindowModeOption <= 8 ? static_cast<float>(WindowModeOption - 1) : 0.0f;
}
// Reverses GetScreen's numbering: 0 is the window, 1 full screen, and 2 to 7 become options 3 to
// 8, so writing 4 asks for option 5. Other values are ignored. Nothing switches here; the mode is
// only left in RequestedWindowMode.
void SetScreen(uint8_t*, float value) {
  int32_t v = StoreInt(value);
  int32_t mode;
  if (v == 0) mode = kWindowModeWindow;
  else if (v == 1) mode = kWindowModeFull;
  else if (v >= 2 && v <= 7) mode = v + 1;
  else return;
  // The option counts only when full screen is off, as in GetScreen. Without this test, a script
  // that writes the current mode on every run would ask for a switch each time.
  bool already = mode == kWindowModeFull ? FullScreenRequest != 0
                                          : FullScreenRequest == 0 && WindowModeOption == mode;
  if (!already) RequestedWindowMode = mode;
}
float GetReload(uint8_t*) { return Flag(ReloadOption != 0); }
void SetReload(uint8_t*, float v) { ReloadOption = StoreInt(v) != 0 ? 1 : 0; }
float GetColor(uint8_t*) { return Flag(Use32BitColor != 0); }
void SetColor(uint8_t*, float value) {
  bool want32 = StoreInt(value) != 0;
  // Writing the depth already in use makes no request, for the same reason as in SetScreen.
  if (want32 == (Use32BitColor != 0)) return;
  RequestedColor = want32 ? 2 : 1;
}
float GetSndVol(uint8_t*) { return SoundVolume * 100.0f; }
// Scripts work in percent while the stored volume is a factor: writing 80 stores 0.8. There is no
// clamping here, so 150 stores 1.5.
void SetSndVol(uint8_t*, float v) { SoundVolume = static_cast<float>(v * 0.01); }
float GetAudVol(uint8_t*) { return MusicVolume * 100.0f; }
void SetAudVol(uint8_t*, float v) { MusicVolume = static_cast<float>(v * 0.01); }
float GetDebug(uint8_t*) { return 1.0f; }
float GetDPrev(uint8_t*) { return Flag(StartScene > 0); }

// ---- The variables, one row each ----
// A slot's name, its type letter ('i' integer, 'f' real), the description the
// editor shows (UTF-8; "val.csv" is written from it) and how the runtime reads
// and writes it. Groups of numbered slots are one row for the group.
template <VariableGetter G>
void Get(int slot) { RegG(slot, G); }
// Leaves the slot unmarked even when the getter is a plain field read, as for cAnimY. A direct
// write there would skip SetAnimY and leave the shown range behind.
template <VariableGetter G, VariableSetter S>
void GetSet(int slot) {
  RegG(slot, G);
  RegS(slot, S);
}

// The bind function carries the accessors in its template arguments, so a row is pure constant
// data: the same row can build the catalogue at compile time and register the slot at run time.
struct Variable {
  int slot;
  const char* name;
  char type;
  const char* description;
  void (*bind)(int slot);
};

// The type letter goes only into the catalogue; the binder alone decides how a slot is stored, so
// dZoom is listed as 'i' but bound to a real field. A new row needs a free slot, a name of at most
// 7 characters and a new total in the static_assert below. A slot outside the table fails to
// compile in Build.
constexpr Variable kVariables[] = {
    {1, "cRetVal", 'i', "直前の判定・問い合わせの結果", &Int<CR::cRetVal>},
    {2, "cAnmCnt", 'i', "アニメーション待ちカウンタ", &Int<CR::cAnmCnt>},
    {3, "cAnimY", 'i', "絵の切り出し位置の上端（書くと表示範囲も動く）", &GetSet<&GetI32<CR::cAnimY>, &SetAnimY>},
    {4, "cNowFlg", 'i', "初回実行フラグ", &Int<CR::cNowFlg>},
    {5, "cHitEvt", 'i', "当たり判定で最後に当たったイベント", &Int<CR::cHitEvt>},
    {6, "cScrCnt", 'i', "スクリプト実行回数", &Int<CR::cScrCnt>},
    {7, "dHalfAB", 'i', "半フレーム切り替え（0/1）", &GetSet<&GetHalfAB, &SetHalfAB>},
    {8, "cNowSt", 'i', "実行中イベントの状態", &GetSet<&GetNowSt, &SetNowSt>},
    {9, "cEvtID", 'i', "実行中イベントのID（読み取り専用）", &GetSet<&GetEvtID, &Ignore>},
    {10, "cXpos", 'f', "基準位置X", &Real<CR::cXpos>},
    {11, "cYpos", 'f', "基準位置Y", &Real<CR::cYpos>},
    {12, "cZpos", 'f', "基準位置Z", &Real<CR::cZpos>},
    {13, "cXnpos", 'f', "現在位置X", &Real<CR::cXnpos>},
    {14, "cYnpos", 'f', "現在位置Y", &Real<CR::cYnpos>},
    {15, "cZnpos", 'f', "現在位置Z", &Real<CR::cZnpos>},
    {16, "dSXsize", 'f', "表示幅", &Real<CR::dSXsize>},
    {17, "dSYsize", 'f', "表示高さ", &Real<CR::dSYsize>},
    {18, "cXadd", 'f', "X方向の速度", &Real<CR::cXadd>},
    {19, "cYadd", 'f', "Y方向の速度", &Real<CR::cYadd>},
    {20, "cZadd", 'f', "Z方向の速度", &Real<CR::cZadd>},
    {21, "cNowAnm", 'i', "現在のアニメーションパターン", &Short<CR::cNowAnm>},
    {22, "cNowFrm", 'i', "現在のアニメーションフレーム", &Short<CR::cNowFrm>},
    {23, "cAnimSp", 'i', "アニメーション速度（待ちフレーム数）", &Int<CR::cAnimSp>},
    {24, "dAngle", 'i', "描画角度", &Int<CR::dAngle>},
    {25, "dDwType", 'i', "描画の種類", &Int<CR::dDwType>},
    {26, "dFallSp", 'i', "描画パラメータ", &Int<CR::dFallSp>},
    {27, "dWaveWt", 'i', "波描画の幅", &Int<CR::dWaveWt>},
    {28, "dWaveSz", 'i', "波描画の大きさ", &Int<CR::dWaveSz>},
    {29, "dWaveSp", 'i', "波描画の速さ", &Int<CR::dWaveSp>},
    {30, "dWaveMd", 'i', "波描画のモード", &Int<CR::dWaveMd>},
    {31, "dTilXSp", 'i', "タイルのX方向スクロール速度", &Int<CR::dTilXSp>},
    {32, "dTilYSp", 'i', "タイルのY方向スクロール速度", &Int<CR::dTilYSp>},
    {33, "dDwSize", 'i', "描画サイズ", &Int<CR::dDwSize>},
    {34, "dLineIv", 'i', "ライン間隔", &Int<CR::dLineIv>},
    {35, "dGapSz", 'i', "すき間の大きさ", &Int<CR::dGapSz>},
    {36, "dBlend", 'i', "合成の度合い", &Int<CR::dBlend>},
    {37, "dZoom", 'i', "拡大率（％）", &Real<CR::dZoom>},
    {38, "cXlsadd", 'f', "持ち越し移動量X（読み取り専用）", &RealRO<CR::cXlsadd>},
    {39, "cYlsadd", 'f', "持ち越し移動量Y（読み取り専用）", &RealRO<CR::cYlsadd>},
    {40, "dXdwpos", 'f', "画面上の描画位置X", &Real<CR::dXdwpos>},
    {41, "dYdwpos", 'f', "画面上の描画位置Y", &Real<CR::dYdwpos>},
    {42, "dDrawFn", 'i', "描画方法", &Int<CR::dDrawFn>},
    {43, "cHitX1", 'i', "当たり矩形の左", &Int<CR::cHitX1>},
    {44, "cHitY1", 'i', "当たり矩形の上", &Int<CR::cHitY1>},
    {45, "cHitX2", 'i', "当たり矩形の右", &Int<CR::cHitX2>},
    {46, "cHitY2", 'i', "当たり矩形の下", &Int<CR::cHitY2>},
    {47, "cCentX", 'f', "基準位置から見た中心X（書くと中心オフセットを設定）", &GetSet<&GetCentX, &SetCentX>},
    {48, "cCentY", 'f', "基準位置から見た中心Y（書くと中心オフセットを設定）", &GetSet<&GetCentY, &SetCentY>},
    {49, "cCentnX", 'f', "現在の中心X（書くと位置を動かす）", &GetSet<&GetCentnX, &SetCentnX>},
    {50, "cCentnY", 'f', "現在の中心Y（書くと位置を動かす）", &GetSet<&GetCentnY, &SetCentnY>},
    {51, "dCentdX", 'f', "描画位置の中心X（読み取り専用）", &Get<&GetCentdX>},
    {52, "dCentdY", 'f', "描画位置の中心Y（読み取り専用）", &Get<&GetCentdY>},
    {53, "cMAngle", 'i', "移動角度", &Int<CR::cMAngle>},
    {54, "cMSpeed", 'f', "移動速度", &Real<CR::cMSpeed>},
    {55, "cParID", 'i', "親イベントのID", &GetSet<&GetParID, &SetParID>},
    {56, "dLayer", 'i', "描画レイヤー", &Int<CR::dLayer>},
    {57, "dBMPID", 'i', "画像ID", &Int<CR::dBMPID>},
    {58, "cHitDir", 'i', "当たった方向", &Int<CR::cHitDir>},
    {59, "cParent", 'i', "親イベント（自分のIDからの相対）", &Int<CR::cParent>},
    {60, "cHitRan", 'i', "当たり半径", &Int<CR::cHitRan>},
    {61, "dDrawX1", 'i', "表示する絵の範囲の左", &Int<CR::dDrawX1>},
    {62, "dDrawY1", 'i', "表示する絵の範囲の上", &Int<CR::dDrawY1>},
    {63, "dDrawX2", 'i', "表示する絵の範囲の右", &Int<CR::dDrawX2>},
    {64, "dDrawY2", 'i', "表示する絵の範囲の下", &Int<CR::dDrawY2>},
    {65, "cDataCp", 'i', "次シーンへの引き継ぎ", &Int<CR::cDataCp>},
    {66, "cInitX", 'i', "初期位置X", &Int<CR::cInitX>},
    {67, "cInitY", 'i', "初期位置Y", &Int<CR::cInitY>},
    {68, "cActEvt", 'i', "自分をアクティブにしたイベント", &Int<CR::cActEvt>},
    {69, "cTexRev", 'i', "テクスチャの反転", &Int<CR::cTexRev>},
    {70, "sMse_LC", 'i', "マウス左ボタンが押された", &Get<&GetGlobal<&sMse_LC>>},
    {71, "sMse_RC", 'i', "マウス右ボタンが押された", &Get<&GetGlobal<&sMse_RC>>},
    {72, "sMse_LP", 'i', "マウス左ボタンを押している", &Get<&GetGlobal<&sMse_LP>>},
    {73, "sMse_RP", 'i', "マウス右ボタンを押している", &Get<&GetGlobal<&sMse_RP>>},
    {74, "sMse_LD", 'i', "マウス左ボタンのダブルクリック", &Get<&GetGlobal<&sMse_LD>>},
    {75, "sMse_RD", 'i', "マウス右ボタンのダブルクリック", &Get<&GetGlobal<&sMse_RD>>},
    {76, "sMse_X", 'i', "マウス位置X（書くとカーソルを移動）", &GetSet<&GetMouseX, &SetMouseX>},
    {77, "sMse_Y", 'i', "マウス位置Y（書くとカーソルを移動）", &GetSet<&GetMouseY, &SetMouseY>},
    {78, "sMse_IS", 'i', "カーソルをウィンドウ内に閉じ込める", &GetSet<&GetGlobal<&kaSystem::cursorConfined>, &SetCursorClip>},
    {80, "sKArJ_U", 'i', "上入力（キー・ジョイスティック1・再生）", &Get<&GetDirection<0>>},
    {81, "sKArJ_R", 'i', "右入力（キー・ジョイスティック1・再生）", &Get<&GetDirection<1>>},
    {82, "sKArJ_D", 'i', "下入力（キー・ジョイスティック1・再生）", &Get<&GetDirection<2>>},
    {83, "sKArJ_L", 'i', "左入力（キー・ジョイスティック1・再生）", &Get<&GetDirection<3>>},
    {84, "sKeyJSp", 'i', "スペース入力（キー・ジョイスティック1）", &Get<&GetSpace>},
    {85, "sKJB1Sh", 'i', "ボタン1入力（Shift・ジョイスティック1・再生）", &Get<&GetButton<0>>},
    {86, "sKJB2_Z", 'i', "ボタン2入力（Z・ジョイスティック1・再生）", &Get<&GetButton<1>>},
    {87, "sKJB3_X", 'i', "ボタン3入力（X・ジョイスティック1・再生）", &Get<&GetButton<2>>},
    {88, "sKJB4_C", 'i', "ボタン4入力（C・ジョイスティック1・再生）", &Get<&GetButton<3>>},
    {89, "sSleepW", 'i', "フレーム待ちの方法", &Global<&SleepMode>},
    {90, "sFpsDat", 'i', "計測した毎秒フレーム数", &Get<&GetFps>},
    {91, "sRfMode", 'i', "画面更新モード", &GetSet<&GetVsync, &SetRefreshMode>},
    {92, "sScrOut", 'i', "画面フェードの強さ（0でなし）", &Global<&sScrOut>},
    {93, "sRefrsh", 'i', "画面を表示する（0で表示しない）", &Global<&sRefrsh>},
    {94, "sScene", 'i', "現在のシーン番号", &Get<&GetScene>},
    {95, "sFrmSkp", 'i', "フレームスキップ", &Global<&sFrmSkp>},
    {96, "sLoadIf", 'i', "読み込み中の表示", &Global<&sLoadIf>},
    {97, "sHitCom", 'f', "当たり判定の補正係数", &GetSet<&GetHitCom, &SetHitCom>},
    {98, "sSleepT", 'i', "1フレームの時間（ミリ秒）", &Get<&GetSleepT>},
    {99, "s3DFlg", 'i', "3D描画中なら1", &Get<&Get3D>},
    {180, "cPthEvt", 'i', "パスデータイベント（書くとパスを最初から）", &GetSet<&GetI32<CR::cPthEvt>, &SetPthEvt>},
    {181, "cPtNPoi", 'i', "現在のパスポイント", &Short<CR::cPtNPoi>},
    {182, "cPtNSpd", 'f', "現在のパス速度", &Real<CR::cPtNSpd>},
    {183, "cPtWait", 'i', "パスの待ちカウンタ", &Short<CR::cPtWait>},
    {184, "cZXnpos", 'f', "拡大を考えた現在位置X", &Get<&GetZoomed<CR::cXnpos, CR::CellWidth, CR::dSXsize>>},
    {185, "cZYnpos", 'f', "拡大を考えた現在位置Y", &Get<&GetZoomed<CR::cYnpos, CR::CellHeight, CR::dSYsize>>},
    {186, "dZXdpos", 'f', "拡大を考えた描画位置X", &Get<&GetZoomed<CR::dXdwpos, CR::CellWidth, CR::dSXsize>>},
    {187, "dZYdpos", 'f', "拡大を考えた描画位置Y", &Get<&GetZoomed<CR::dYdwpos, CR::CellHeight, CR::dSYsize>>},
    {188, "dMBdiv", 'i', "分割数", &Int<CR::dMBdiv>},
    {420, "cSC01", 'f', "スクリプト実行回数×0.1", &Get<&GetSC01>},
    {421, "cSC001", 'f', "スクリプト実行回数×0.01", &Get<&GetSC001>},
    {422, "cSC0001", 'f', "スクリプト実行回数×0.001", &Get<&GetSC0001>},
    {450, "mRand", 'f', "乱数（0以上1未満）", &Get<&GetRand>},
    {451, "mRandMP", 'f', "乱数（-1から1）", &Get<&GetRandMP>},
    {452, "mPI", 'f', "円周率π", &Get<&GetConstant<0>>},
    {453, "m2PI", 'f', "2π", &Get<&GetConstant<1>>},
    {454, "mPI/2", 'f', "π/2", &Get<&GetConstant<2>>},
    {455, "mPI/4", 'f', "π/4", &Get<&GetConstant<3>>},
    {456, "m1/PI", 'f', "1/π", &Get<&GetConstant<4>>},
    {457, "m2/PI", 'f', "2/π", &Get<&GetConstant<5>>},
    {458, "m2/SQPI", 'f', "2/√π", &Get<&GetConstant<6>>},
    {459, "mSQRT2", 'f', "√2", &Get<&GetConstant<7>>},
    {460, "m1/SQ2", 'f', "1/√2", &Get<&GetConstant<8>>},
    {461, "mE", 'f', "自然対数の底e", &Get<&GetConstant<9>>},
    {462, "mLOG2E", 'f', "log2(e)", &Get<&GetConstant<10>>},
    {463, "mLOG10E", 'f', "log10(e)", &Get<&GetConstant<11>>},
    {464, "mLN2", 'f', "ln(2)", &Get<&GetConstant<12>>},
    {465, "mLN10", 'f', "ln(10)", &Get<&GetConstant<13>>},
    {600, "sKArwU", 'i', "↑キー", &Get<&GetKey<0>>},
    {601, "sKArwR", 'i', "→キー", &Get<&GetKey<1>>},
    {602, "sKArwD", 'i', "↓キー", &Get<&GetKey<2>>},
    {603, "sKArwL", 'i', "←キー", &Get<&GetKey<3>>},
    {604, "sKeySp", 'i', "スペースキー", &Get<&GetKey<4>>},
    {605, "sKeySh", 'i', "左Shiftキー", &Get<&GetKey<5>>},
    {606, "sKey_Z", 'i', "Zキー", &Get<&GetKey<6>>},
    {607, "sKey_X", 'i', "Xキー", &Get<&GetKey<7>>},
    {608, "sKey_C", 'i', "Cキー", &Get<&GetKey<8>>},
    {610, "sJ1_U", 'i', "ジョイスティック1の上", &Get<&GetJoyUp<1>>},
    {611, "sJ1_R", 'i', "ジョイスティック1の右", &Get<&GetJoyRight<1>>},
    {612, "sJ1_D", 'i', "ジョイスティック1の下", &Get<&GetJoyDown<1>>},
    {613, "sJ1_L", 'i', "ジョイスティック1の左", &Get<&GetJoyLeft<1>>},
    {615, "sJ1_B1", 'i', "ジョイスティック1のボタン1", &Get<&GetJoyButton<1, 0>>},
    {616, "sJ1_B2", 'i', "ジョイスティック1のボタン2", &Get<&GetJoyButton<1, 1>>},
    {617, "sJ1_B3", 'i', "ジョイスティック1のボタン3", &Get<&GetJoyButton<1, 2>>},
    {618, "sJ1_B4", 'i', "ジョイスティック1のボタン4", &Get<&GetJoyButton<1, 3>>},
    {619, "sJ1_BNO", 'i', "ジョイスティック1で押されているボタン番号", &Get<&GetJoyButtonNumber<1>>},
    {620, "sJ2_U", 'i', "ジョイスティック2の上", &Get<&GetJoyUp<2>>},
    {621, "sJ2_R", 'i', "ジョイスティック2の右", &Get<&GetJoyRight<2>>},
    {622, "sJ2_D", 'i', "ジョイスティック2の下", &Get<&GetJoyDown<2>>},
    {623, "sJ2_L", 'i', "ジョイスティック2の左", &Get<&GetJoyLeft<2>>},
    {625, "sJ2_B1", 'i', "ジョイスティック2のボタン1", &Get<&GetJoyButton<2, 0>>},
    {626, "sJ2_B2", 'i', "ジョイスティック2のボタン2", &Get<&GetJoyButton<2, 1>>},
    {627, "sJ2_B3", 'i', "ジョイスティック2のボタン3", &Get<&GetJoyButton<2, 2>>},
    {628, "sJ2_B4", 'i', "ジョイスティック2のボタン4", &Get<&GetJoyButton<2, 3>>},
    {629, "sJ2_BNO", 'i', "ジョイスティック2で押されているボタン番号", &Get<&GetJoyButtonNumber<2>>},
    {630, "sScreen", 'i', "画面モード（書くと切り替えて再起動）", &GetSet<&GetScreen, &SetScreen>},
    {631, "sReload", 'i', "再起動で始まったなら1", &GetSet<&GetReload, &SetReload>},
    {632, "sColor", 'i', "32ビットカラーなら1（書くと切り替えて再起動）", &GetSet<&GetColor, &SetColor>},
    {633, "sSndVol", 'f', "効果音の音量（％）", &GetSet<&GetSndVol, &SetSndVol>},
    {634, "sAudVol", 'f', "音楽の音量（％）", &GetSet<&GetAudVol, &SetAudVol>},
    {635, "sOffs_X", 'i', "ゲーム画面の表示位置X", &Global<&ScreenOffsetX>},
    {636, "sOffs_Y", 'i', "ゲーム画面の表示位置Y", &Global<&ScreenOffsetY>},
    {637, "sDebug", 'i', "デバッグ版なら1", &Get<&GetDebug>},
    {638, "sDPrev", 'i', "開始シーンを指定して起動したなら1", &Get<&GetDPrev>},
    {640, "sJ1P_X", 'i', "ジョイスティック1のX軸", &Get<&GetJoyField<1, 0>>},
    {641, "sJ1P_Y", 'i', "ジョイスティック1のY軸", &Get<&GetJoyField<1, 1>>},
    {642, "sJ1P_Z", 'i', "ジョイスティック1のZ軸", &Get<&GetJoyField<1, 2>>},
    {643, "sJ1R_X", 'i', "ジョイスティック1のX回転", &Get<&GetJoyField<1, 3>>},
    {644, "sJ1R_Y", 'i', "ジョイスティック1のY回転", &Get<&GetJoyField<1, 4>>},
    {645, "sJ1R_Z", 'i', "ジョイスティック1のZ回転", &Get<&GetJoyField<1, 5>>},
    {646, "sJ1SL1", 'i', "ジョイスティック1のスライダー1", &Get<&GetJoyField<1, 6>>},
    {647, "sJ1SL2", 'i', "ジョイスティック1のスライダー2", &Get<&GetJoyField<1, 7>>},
    {648, "sJ1PV1", 'i', "ジョイスティック1のハット1", &Get<&GetJoyField<1, 8>>},
    {649, "sJ1PV2", 'i', "ジョイスティック1のハット2", &Get<&GetJoyField<1, 9>>},
    {650, "sJ2P_X", 'i', "ジョイスティック2のX軸", &Get<&GetJoyField<2, 0>>},
    {651, "sJ2P_Y", 'i', "ジョイスティック2のY軸", &Get<&GetJoyField<2, 1>>},
    {652, "sJ2P_Z", 'i', "ジョイスティック2のZ軸", &Get<&GetJoyField<2, 2>>},
    {653, "sJ2R_X", 'i', "ジョイスティック2のX回転", &Get<&GetJoyField<2, 3>>},
    {654, "sJ2R_Y", 'i', "ジョイスティック2のY回転", &Get<&GetJoyField<2, 4>>},
    {655, "sJ2R_Z", 'i', "ジョイスティック2のZ回転", &Get<&GetJoyField<2, 5>>},
    {656, "sJ2SL1", 'i', "ジョイスティック2のスライダー1", &Get<&GetJoyField<2, 6>>},
    {657, "sJ2SL2", 'i', "ジョイスティック2のスライダー2", &Get<&GetJoyField<2, 7>>},
    {658, "sJ2PV1", 'i', "ジョイスティック2のハット1", &Get<&GetJoyField<2, 8>>},
    {659, "sJ2PV2", 'i', "ジョイスティック2のハット2", &Get<&GetJoyField<2, 9>>},
    {660, "sTr_U", 'i', "上を押した瞬間", &Get<&GetTrigger<0>>},
    {661, "sTr_R", 'i', "右を押した瞬間", &Get<&GetTrigger<1>>},
    {662, "sTr_D", 'i', "下を押した瞬間", &Get<&GetTrigger<2>>},
    {663, "sTr_L", 'i', "左を押した瞬間", &Get<&GetTrigger<3>>},
    {664, "sTrSp", 'i', "スペースを押した瞬間", &Get<&GetTrigger<4>>},
    {665, "sTrB1Sh", 'i', "ボタン1を押した瞬間", &Get<&GetTrigger<5>>},
    {666, "sTrB2_Z", 'i', "ボタン2を押した瞬間", &Get<&GetTrigger<6>>},
    {667, "sTrB3_X", 'i', "ボタン3を押した瞬間", &Get<&GetTrigger<7>>},
    {668, "sTrB4_C", 'i', "ボタン4を押した瞬間", &Get<&GetTrigger<8>>},
    {670, "sCt_U", 'i', "上を押し続けたフレーム数", &Get<&GetHold<0>>},
    {671, "sCt_R", 'i', "右を押し続けたフレーム数", &Get<&GetHold<1>>},
    {672, "sCt_D", 'i', "下を押し続けたフレーム数", &Get<&GetHold<2>>},
    {673, "sCt_L", 'i', "左を押し続けたフレーム数", &Get<&GetHold<3>>},
    {674, "sCtSp", 'i', "スペースを押し続けたフレーム数", &Get<&GetHold<4>>},
    {675, "sCtB1Sh", 'i', "ボタン1を押し続けたフレーム数", &Get<&GetHold<5>>},
    {676, "sCtB2_Z", 'i', "ボタン2を押し続けたフレーム数", &Get<&GetHold<6>>},
    {677, "sCtB3_X", 'i', "ボタン3を押し続けたフレーム数", &Get<&GetHold<7>>},
    {678, "sCtB4_C", 'i', "ボタン4を押し続けたフレーム数", &Get<&GetHold<8>>},
};

// The slot count appears twice in a row: in count, which the names and the checks use, and inside
// the bind function, which registers the accessors. The two must agree, as no check compares them;
// OtherGroup is fixed at 8.
struct VariableGroup {
  int first, count;
  const char* prefix;  // the name is the prefix and the number in the group
  char type;
  const char* description;
  void (*bind)(int first);
};

// Names count from 0 within the group: first 400 with count 12 gives f0 to f11 in slots 400 to
// 411.
constexpr VariableGroup kVariableGroups[] = {
    {100, 64, "b", 'i', "イベント変数b", &IntGroup<&CR::b, 64>},
    {200, 64, "i", 'i', "イベント変数i（初期値つき）", &IntGroup<&CR::i, 64>},
    {300, 32, "l", 'i', "イベント変数l", &IntGroup<&CR::l, 32>},
    {334, 8, "par_b", 'i', "親イベントの変数", &OtherGroup<&Parent, &CR::b>},
    {342, 8, "par_i", 'i', "親イベントの変数", &OtherGroup<&Parent, &CR::i>},
    {350, 8, "par_l", 'i', "親イベントの変数", &OtherGroup<&Parent, &CR::l>},
    {358, 8, "par_f", 'f', "親イベントの変数", &OtherGroup<&Parent, &CR::f>},
    {366, 8, "act_b", 'i', "自分をアクティブにしたイベントの変数", &OtherGroup<&Active, &CR::b>},
    {374, 8, "act_i", 'i', "自分をアクティブにしたイベントの変数", &OtherGroup<&Active, &CR::i>},
    {382, 8, "act_l", 'i', "自分をアクティブにしたイベントの変数", &OtherGroup<&Active, &CR::l>},
    {390, 8, "act_f", 'f', "自分をアクティブにしたイベントの変数", &OtherGroup<&Active, &CR::f>},
    {400, 12, "f", 'f', "イベント実数変数f", &RealGroup<&CR::f, 12>},
    {500, 100, "g", 'i', "グローバル変数（セーブされる）", &GlobalGroup<100>},
};

// The fill flags decide what this changes: a pass must set one of them first, or only the plain
// marks are rewritten. The order of the rows does not matter, since no slot appears twice.
void RegisterAll() {
  for (const Variable& v : kVariables) v.bind(v.slot);
  for (const VariableGroup& g : kVariableGroups) g.bind(g.first);
}

// ---- The catalogue built from the rows ----
using Defs = std::array<VariableDef, kVariableCount>;

constexpr void Put(Defs& d, int slot, const char* name, char type, const char* desc) {
  VariableDef& v = d[size_t(slot)];
  for (int i = 0; i < 8; ++i) v.name[i] = 0;
  // Copies at most 7 characters into the 8 cleared above, so the name always ends in a zero. A
  // longer name is cut without an error.
  for (int i = 0; name[i] != 0 && i < 7; ++i) v.name[i] = name[i];
  v.type = type;
  v.description = desc;
}

// "b12" and the like.
constexpr void PutNumbered(Defs& d, int slot, const char* prefix, int n, char type, const char* desc) {
  char name[8] = {};
  int k = 0;
  for (; prefix[k] != 0; ++k) name[k] = prefix[k];
  // Handles numbers 0 to 99, which is just enough for the largest group: 37 gives '3' and '7'. At
  // 100 the tens digit would become the character after '9', so a larger group needs a change
  // here.
  if (n >= 10) name[k++] = static_cast<char>('0' + n / 10);
  name[k++] = static_cast<char>('0' + n % 10);
  Put(d, slot, name, type, desc);
}

constexpr Defs Build() {
  Defs d{};
  // Every slot starts as unnamed and the rows then overwrite their own, so this loop must come
  // first. The blank type is what marks a slot as unnamed for CountNamed.
  for (int s = 0; s < kVariableCount; ++s) Put(d, s, "---", ' ', "");
  for (const Variable& v : kVariables) Put(d, v.slot, v.name, v.type, v.description);
  for (const VariableGroup& g : kVariableGroups)
    for (int n = 0; n < g.count; ++n) PutNumbered(d, g.first + n, g.prefix, n, g.type, g.description);
  return d;
}

// Built wholly at compile time, which lets the static_asserts check it. It lasts as long as the
// program, so VariableDefinition can hand out references into it.
constexpr Defs kDefs = Build();

constexpr int CountNamed() {
  int n = 0;
  for (const VariableDef& v : kDefs) n += v.type != ' ';
  return n;
}
// The total is 200 single rows plus 336 slots from the groups. Adding or removing a variable means
// changing this number, which catches a row lost by accident.
static_assert(CountNamed() == 536, "the catalogue names 536 slots");

// No slot is named twice.
constexpr bool EachSlotOnce() {
  // Counts uses from the rows themselves because kDefs cannot show a clash: there the later row
  // has simply replaced the earlier one.
  std::array<int, kVariableCount> uses{};
  for (const Variable& v : kVariables) ++uses[size_t(v.slot)];
  for (const VariableGroup& g : kVariableGroups)
    for (int n = 0; n < g.count; ++n) ++uses[size_t(g.first + n)];
  for (int u : uses)
    if (u > 1) return false;
  return true;
}
static_assert(EachSlotOnce(), "every slot has one row");

// Copies only names and types, without the descriptions. Taking them from kDefs keeps the
// runtime's names in step with the editor's.
constexpr std::array<VariableNameEntry, kVariableCount> BuildNames() {
  std::array<VariableNameEntry, kVariableCount> t{};
  for (size_t s = 0; s < t.size(); ++s) {
    for (int i = 0; i < 8; ++i) t[s].name[i] = kDefs[s].name[i];
    t[s].type = kDefs[s].type;
  }
  return t;
}

}  // namespace

// The table is ready before any run-time initialisation starts, so static constructors elsewhere
// can read it too.
constinit const std::array<VariableNameEntry, kVariableCount> VariableNameTable = BuildNames();

// A slot outside the table gets a shared entry with the same "---" name and blank type as an
// unnamed slot, so callers can treat both alike and always receive a valid reference.
const VariableDef& script::VariableDefinition(int32_t slot) {
  static const VariableDef empty{{'-', '-', '-'}, ' ', ""};
  if (slot < 0 || slot >= kVariableCount) return empty;
  return kDefs[size_t(slot)];
}

int32_t script::NamedVariableCount() { return CountNamed(); }

void InitVariableGetters() {
  for (auto& g : VariableGetterTable) g = &Zero;
  // Only this pass clears the whole table. The setter pass touches just the slots that have a row.
  for (auto& f : PlainFieldTable) f = {FieldKind::Other, 0};
  ++PlainFieldGeneration;
  FillGetters = true;
  FillSetters = false;
  RegisterAll();
  // Turned off again so that the setter pass, which runs the same registrations, leaves the
  // getters alone.
  FillGetters = false;
  // The two empty joystick slots get an explicit zero getter.
  VariableGetterTable[614] = &Zero;
  VariableGetterTable[624] = &Zero;
}

// Read-only slots keep the Ignore set here because their binders never call RegS. The
// registrations also reset and rewrite the plain marks, ending with the same marks as the getter
// pass, and the generation goes up for that rewrite as well.
void InitVariableSetters() {
  for (auto& s : VariableSetterTable) s = &Ignore;
  ++PlainFieldGeneration;
  FillSetters = true;
  RegisterAll();
  FillSetters = false;
}
