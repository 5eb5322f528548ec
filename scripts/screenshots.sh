#!/usr/bin/env bash
# Pictures every editor window: builds the editor's windows and the sample
# game, opens each window on the game under a virtual X display (Xvfb) and
# writes one PNG per window, named for the window, into build/screenshots/.
#   VELK_BUILD      build folder (default build)
# The X server is always its own: Xvfb picks a free display number itself
# (-displayfd), so the pictures never land on another program's screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for t in Xvfb; do
  command -v $t >/dev/null || { echo "screenshots.sh: $t is missing (apt-get install xvfb)" >&2; exit 2; }
done
BUILD=${VELK_BUILD:-build}
JOBS=${VELK_JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=${VELK_BUILD_TYPE:-Release} -DVELK_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target velk_window_shots make_sample_game VelkFileAccess
BUILD=$(cd "$BUILD" && pwd)
OUT="$BUILD/screenshots"
GAME="$BUILD/screenshots-game"
rm -rf "$OUT" "$GAME"
"$BUILD/bin/make_sample_game" "$GAME"

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
# Xvfb writes the number, ending in a newline, once it accepts connections.
ready() { [ "$(wc -l <"$display_file")" -ge 1 ]; }
for _ in $(seq 100); do ready && break; sleep 0.1; done
ready || { echo "screenshots.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$display_file")"
QT_QPA_PLATFORM=xcb LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  "$BUILD/bin/velk_window_shots" "$PWD/data" "$GAME" "$OUT" 2> "$OUT.log" || {
  status=$?
  grep -v '^message box' "$OUT.log" >&2 || true
  exit $status
}
echo "Pictures of $(ls "$OUT"/*.png | wc -l) windows in $OUT"
