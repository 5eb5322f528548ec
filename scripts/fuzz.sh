#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
# Findings and the growing corpora go to fuzz-out/<target>/; a target's own
# temporary files go to a folder of its run that is removed when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=${1:-60}
case "$SECONDS_EACH" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2;; esac
bash scripts/install-deps.sh
BUILD=${VELK_FUZZ_BUILD:-build-fuzz}
# The editor is configured for its readers (its picture reader needs Qt's Gui
# module); only the fuzz targets are built, so a program that does not build
# yet cannot stop fuzzing.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELK_FUZZ=ON -DVELK_TESTS=OFF -DVELK_EDITOR=ON
cmake --build "$BUILD" -j"${VELK_JOBS:-$(nproc)}" --target velk_fuzz_all

shopt -s nullglob
targets=("$(cd "$BUILD" && pwd)"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets built."
  exit 0
fi

# Headless, like the tests; leaks inside system libraries (fontconfig's
# caches, SDL) are suppressed by the tests' list, never one in our code.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"

run_tmp=""
trap '[ -n "$run_tmp" ] && rm -rf "$run_tmp"' EXIT
status=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  # Absolute paths: some targets change their working folder.
  out="$ROOT/fuzz-out/$name"
  mkdir -p "$out/corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$ROOT/fuzz/corpus/$name")
  run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/velk-fuzz-run-XXXXXX")
  echo "== $name (${SECONDS_EACH}s)"
  if ! TMPDIR="$run_tmp" "$t" -max_total_time="$SECONDS_EACH" -artifact_prefix="$out/" \
       "$out/corpus" "${seeds[@]}"; then
    echo "!! $name found a failure; see $out/"
    status=1
  fi
  rm -rf "$run_tmp"
  run_tmp=""
done
exit $status
