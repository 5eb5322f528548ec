#!/usr/bin/env bash
# Sets up what is missing, builds Release, builds the sample game and runs
# VelkDebug on it the way the editor starts a game: the program copied into
# the game folder, which is the current folder. Without a display (or with
# SDL_VIDEODRIVER=dummy) it runs headless for VELK_RUN_SECONDS and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${VELK_BUILD:-build}
JOBS=${VELK_JOBS:-$(nproc)}
# The sample game is made with the test fixture code, so the tests are configured too.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=ON
targets=(VelkDebug make_sample_game)
for t in VelkEditor VelkFileAccess fontsheetmono; do
  if cmake --build "$BUILD" --target help | grep -q "^$t:"; then targets+=("$t"); fi
done
cmake --build "$BUILD" -j"$JOBS" --target "${targets[@]}"

BUILD=$(cd "$BUILD" && pwd)
GAME="$BUILD/sample-game"
rm -rf "$GAME"
"$BUILD/bin/make_sample_game" "$GAME"
cp "$BUILD/bin/VelkDebug" "$GAME/VelkDebug"
cd "$GAME"
if [ "${SDL_VIDEODRIVER:-}" = dummy ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  secs=${VELK_RUN_SECONDS:-10}
  echo "No display: running the sample game headless for $secs seconds."
  status=0
  timeout --signal=TERM --kill-after=5 "$secs" ./VelkDebug -wm window || status=$?
  # 124: ended by the time limit, which is how a headless run stops.
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "VelkDebug failed with status $status" >&2
    exit "$status"
  fi
  echo "REPORT.TXT:"
  iconv -f CP932 -t UTF-8 REPORT.TXT 2>/dev/null | head -40 || true
  echo "The editor needs a display: $BUILD/bin/VelkEditor $GAME"
else
  echo "Arrows walk, X goes on in the message window, Z rings a bell, Space changes scene, Esc ends the game."
  ./VelkDebug -wm window
  # Then the editor, with the sample game preselected in its work-folder chooser.
  if [ -x "$BUILD/bin/VelkEditor" ]; then
    echo "Opening the editor on $GAME."
    "$BUILD/bin/VelkEditor" "$GAME"
  fi
fi
