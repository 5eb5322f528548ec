/*
 * Defines the shared Motion table and adapts two engine routines to the plain signatures its
 * entries need, supplying the event arrays and zero arguments.
 */
#include "runtime/core/motion_ops.h"

#include "runtime/core/map_draw.h"
#include "runtime/script/angles.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"

MotionOps Motion;

namespace motion_default {

void ResetEventMotion(int32_t id) {
  ::ResetEventMotion(EventArray, VariableGetterTable, VariableSetterTable, id, 0, 0, 0, 0);
}

// The table follows Use3D and Direct3DSetting themselves.
void FillMapDrawTable(int32_t, int32_t) { InitMapDrawFunc(); }

}  // namespace motion_default
