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

// Conversions shared by every accessor and by the commands.
inline int32_t StoreInt(float v) { return TruncToInt32(v); }
inline int16_t StoreInt16(float v) { return TruncToInt16(v); }

}  // namespace script
