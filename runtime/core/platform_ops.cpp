/*
 * Defines both global tables; Platform starts empty, Motion with the defaults.
 */
#include "runtime/core/platform_ops.h"

PlatformOps Platform;
MotionOps Motion;
