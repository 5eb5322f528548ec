// Particle commands: emitting from a particle event, its gather and aim
// targets, its counters, and hit tests of the own shape against particles.
#pragma once

#include "runtime/script/script_types.h"

namespace script {
void RegisterParticleCommands(ScriptCommandHandler* table);
}  // namespace script
