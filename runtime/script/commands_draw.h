// Drawing, display and debug commands: registration, the drawing colour they keep, and the
// flat colour steps of the 3D colour commands.
#pragma once

#include <cstdint>

#include "runtime/script/script_types.h"

namespace script {

// Fills the table slots of the family; the table has kCommandCount entries.
void RegisterDrawCommands(ScriptCommandHandler* table);

// Colour (0x00BBGGRR) of the line, rectangle and ellipse commands; kept across frames and scenes.
extern int32_t DrawColour;

// The flat colour steps of the colour commands, a seam for the draw command tests, which record
// the calls. Both entries start as the 3D layer's own operations; a test that swaps one assigns
// `Flat3D = Flat3DOps{}` when it is done.
namespace flat3d_default {
void SetFlatColor(int32_t flat, float r, float g, float b);
void SetCornerColor(int32_t flat, int32_t corner, float r, float g, float b);
}  // namespace flat3d_default

struct Flat3DOps {
  // All four corners of a flat to (red, green, blue) as reals 0 to 1, each corner keeping its alpha.
  void (*setFlatColor)(int32_t flat, float r, float g, float b) = &flat3d_default::SetFlatColor;
  // One corner (0 to 3), written into that corner's vertex colour under the flat's lock.
  void (*setCornerColor)(int32_t flat, int32_t corner, float r, float g, float b) = &flat3d_default::SetCornerColor;
};
extern Flat3DOps Flat3D;

}  // namespace script
