// Planted in the platform layer: a call down to the state layer, which links.
#include <cstdint>

namespace ev {
void Allocate(int32_t n);
}

void PlantedPlatformRoutine() { ev::Allocate(0); }
