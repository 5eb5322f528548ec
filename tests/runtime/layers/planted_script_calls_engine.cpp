// Planted in the script machine: a call up to the engine through a
// declaration of its own. The link must fail.
#include <cstdint>

int32_t StepAnimation(uint8_t* block);

int32_t PlantedScriptRoutine(uint8_t* block) { return StepAnimation(block); }
