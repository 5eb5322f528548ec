// Planted in the platform layer: a call up to the engine through a
// declaration of its own. The link must fail.
#include <cstdint>

void StepParticleEmitter(int32_t id);

void PlantedPlatformRoutine() { StepParticleEmitter(1); }
