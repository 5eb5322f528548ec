// Event state, array, motion and placement commands: registration, the activation routine the
// path interpreter shares, and the event access these families have in common.
#pragma once

#include <cstdint>

#include "formats/blocks.h"
#include "runtime/script/script_types.h"
#include "runtime/state/events.h"

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterStateCommands(ScriptCommandHandler* table);
void RegisterArrayCommands(ScriptCommandHandler* table);
void RegisterMotionCommands(ScriptCommandHandler* table);
void RegisterPlaceCommands(ScriptCommandHandler* table);

namespace evcmd {

// Fields of a CharRecord used by these families beyond those of script_types.h.
// The emitter derives its per-step settings again while this particle slot is 0.
constexpr int kEmitterSetUp =
    int(formats::ParticleDataBlock::SlotOffset(formats::ParticleDataBlock::kDerivedFlag));

constexpr int32_t kStatusDead = formats::velkIS_DEAD;

// An index the event array holds: the scene's events and the scratch record after them.
inline bool InScene(int64_t e) { return EventArray != nullptr && e >= 0 && e <= EventCount; }

inline bool IsCharacterKind(int32_t kind) { return kind == 1 || (kind >= 11 && kind <= 14); }
inline bool IsParticleKind(int32_t kind) { return kind == 15 || kind == 16; }

// int32 sums and differences wrap as the stored words always have, without overflow.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Action method of a paused character: 0→11, 1→4, 3→5, 6→7, 8→9; others unchanged.
inline int32_t IdleAction(int32_t a) {
  switch (a) {
    case 0: return 11;
    case 1: return 4;
    case 3: return 5;
    case 6: return 7;
    case 8: return 9;
    default: return a;
  }
}
// The reverse: 11→0, 4→1, 5→3, 7→6, 9→8.
inline int32_t ResumedAction(int32_t a) {
  switch (a) {
    case 11: return 0;
    case 4: return 1;
    case 5: return 3;
    case 7: return 6;
    case 9: return 8;
    default: return a;
  }
}

// Pauses (idle action codes, kind 15 to 16) or resumes one event whose status is 300 or more;
// other kinds and lower statuses stay as they are.
inline void SwitchIdle(uint8_t* base, int32_t e, bool pause) {
  uint8_t* record = RecordAt(base, e);
  if (RdI32(record, 0) < kStatusSleep) return;
  const int32_t kind = RdI32(record, 4 + kBlockBytes);
  if (IsCharacterKind(kind)) {
    const int32_t a = RdI32(record, 4 + CR::Action.offset);
    WrI32(record, 4 + CR::Action.offset, pause ? IdleAction(a) : ResumedAction(a));
  } else if (pause && kind == 15) {
    WrI32(record, 4 + kBlockBytes, 16);
  } else if (!pause && kind == 16) {
    WrI32(record, 4 + kBlockBytes, 15);
  }
}

}  // namespace evcmd
}  // namespace script

// Command 11 `active_evt`; the path interpreter's ACTIVE action calls it with (base, getters,
// setters, moving event, point value, 1, 0, 0).
void ActivateEventRange(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own,
                        int32_t a1, int32_t a2, int32_t a3, int32_t a4);
