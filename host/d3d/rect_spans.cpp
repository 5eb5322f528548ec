// Screen-aligned rectangles through integer spans: the entry, which picks
// the row loops the processor runs (rect_spans_sse2.cpp, rect_spans_avx2.cpp),
// and the switches the tests set.

#include "host/d3d/rect_spans.h"

#include "host/d3d/rect_spans_parts.h"

namespace host::d3d_detail {

namespace spans {

bool g_narrowSimd = false;  // tests: the SSE2 spans even where AVX2 is there
bool g_stagedRows = true;   // tests: off leaves rectangles to the gathering spans
#if defined(__SSE2__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && !g_narrowSimd;
}
#endif

}  // namespace spans

void DrawRectSpans(const RectJob& j) {
#if defined(__SSE2__)
  if (spans::HasAvx2()) {
    spans::DrawRectAvx2Spans(j);
    return;
  }
  spans::DrawRectSse2Spans(j);
#else
  (void)j;
#endif
}

namespace test {
void SetNarrowSimd(bool on) {
#if defined(__SSE2__)
  spans::g_narrowSimd = on;
#else
  (void)on;
#endif
}
void SetStagedRows(bool on) {
#if defined(__SSE2__)
  spans::g_stagedRows = on;
#else
  (void)on;
#endif
}
}  // namespace test

}  // namespace host::d3d_detail
