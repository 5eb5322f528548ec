/*
 * Defines the single table through which script commands reach engine routines.
 */
#include "runtime/script/engine_calls.h"

ScriptEngineCalls EngineCalls;
