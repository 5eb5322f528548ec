// The 3D layer's polygon-count line: triangles drawn since the last call, per
// frame and per second.
#pragma once

#include <cstdint>

namespace ka4D {

// Turns the index count of D3D.PolygonCounter into triangles, draws
// "%ld ppf ( %ld pps )" with them and with them times the measured frame rate
// at (0, 15) of the back buffer, and starts the count again.
void DrawPolygonCounter();

}  // namespace ka4D
