// Planted in the state layer: a call up to the platform layer through a
// declaration of its own. The link must fail.
#include <cstdint>

namespace kaDraw {
void BltObject(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom);
}

void PlantedStateRoutine() { kaDraw::BltObject(0, 0, 1, 0, 0, 8, 8); }
