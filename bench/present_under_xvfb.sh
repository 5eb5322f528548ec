#!/bin/sh
# Runs a benchmark that presents (bench_present, by default) under its own Xvfb
# with SDL's x11 driver, so presenting puts pixels on an X server instead of
# SDL's dummy driver, whose SDL_UpdateWindowSurface does nothing.
#   bench/present_under_xvfb.sh build-bench/bin/bench_present --benchmark_repetitions=5
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BENCHMARK [ARGS...]" >&2; exit 2; }
exec "$(dirname "$0")/with_xvfb.sh" env SDL_VIDEODRIVER=x11 "$@"
