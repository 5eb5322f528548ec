#!/bin/sh
# Runs a benchmark that presents (bench_present, by default) under its own Xvfb
# with SDL's x11 driver, so presenting puts pixels on an X server instead of
# SDL's dummy driver, whose SDL_UpdateWindowSurface does nothing.
#   bench/present_under_xvfb.sh build-bench/bench/bench_present --benchmark_repetitions=5
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BENCHMARK [ARGS...]" >&2; exit 2; }
fifo=$(mktemp -u /tmp/velk-xvfb-XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT INT TERM
read -r display <"$fifo" || true
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@"
