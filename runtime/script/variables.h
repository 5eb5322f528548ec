// The 680 script variables: getter and setter tables and the name table.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/script/script_types.h"

// One 9-byte record per slot: the name (NUL-padded, at most 7 characters; "---" when empty) and
// the type letter ('i' integer, 'f' real, ' ' empty).
struct VariableNameEntry {
  char name[8];
  char type;
};
static_assert(sizeof(VariableNameEntry) == 9);

extern const std::array<VariableNameEntry, script::kVariableCount> VariableNameTable;

void InitVariableGetters();
void InitVariableSetters();

namespace script {

// One row of the variable catalogue: the runtime's name table and the editor's "val.csv" both
// come from it. `description` is UTF-8.
struct VariableDef {
  char name[8];
  char type;             // 'i', 'f', or ' ' for an empty slot
  const char* description;
};

const VariableDef& VariableDefinition(int32_t slot);
// Number of slots that carry a name (536).
int32_t NamedVariableCount();

// Slots whose getter and setter are nothing but a field of the block passed in or one of the
// globals g0..g99: the interpreter's common commands read and write these in place, with
// the same conversions as the accessors. Filled with the tables; `Other` for every slot
// with a computed value, a side effect or no setter.
enum class FieldKind : uint8_t { Other, Int, Real, Global };
struct PlainField {
  FieldKind kind;
  uint16_t at;  // byte offset in the block, or the global's index
};
extern PlainField PlainFieldTable[kVariableCount];
// Counts the fillings of PlainFieldTable; code that keeps what it read from the table
// reads it again when this moves.
extern uint32_t PlainFieldGeneration;

// Conversions shared by every accessor and by the commands.
inline int32_t StoreInt(float v) { return TruncToInt32(v); }
inline int16_t StoreInt16(float v) { return TruncToInt16(v); }

// Reads and writes a slot through its PlainFieldTable entry (kind not `Other`).
inline float ReadPlain(PlainField f, const uint8_t* block, const int32_t* globals) {
  if (f.kind == FieldKind::Real) return RdF32(block, f.at);
  return static_cast<float>(f.kind == FieldKind::Int ? RdI32(block, f.at) : globals[f.at]);
}
inline void WritePlain(PlainField f, uint8_t* block, int32_t* globals, float v) {
  if (f.kind == FieldKind::Real) WrF32(block, f.at, v);
  else if (f.kind == FieldKind::Int) WrI32(block, f.at, StoreInt(v));
  else globals[f.at] = StoreInt(v);
}

}  // namespace script
