/*
 * Shows the indices counted since the last call as triangles per frame and per second; 3000
 * indices at a rate of 60 give 1000 ppf and 60000 pps.
 */
#include "runtime/platform/polygon_counter.h"

#include <cmath>
#include <cstdio>

#include "runtime/platform/d3d.h"
#include "runtime/platform/present.h"
#include "runtime/platform/text.h"

namespace ka4D {

void DrawPolygonCounter() {
  if (D3D.PolygonCounter != 0) D3D.PolygonCounter /= 3;
  const uint32_t perFrame = D3D.PolygonCounter;
  const double perSecond = std::trunc(double(perFrame) * double(kaDraw::FrameRate.rate));
  char line[64];
  std::snprintf(line, sizeof line, "%ld ppf ( %ld pps )", long(perFrame), long(perSecond));
  D3D.PolygonCounter = 0;
  kaDraw::DrawStatusLine(0, 15, line);
}

}  // namespace ka4D
