#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
# Findings and the growing corpora go to fuzz-out/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
case "$SECONDS_EACH" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2;; esac
bash scripts/install-deps.sh
BUILD=${VELK_FUZZ_BUILD:-build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELK_FUZZ=ON -DVELK_TESTS=OFF -DVELK_EDITOR=OFF
# Only the fuzz targets, so a program that does not build yet cannot stop fuzzing.
cmake --build "$BUILD" -j"${VELK_JOBS:-$(nproc)}" --target velk_fuzz_all

shopt -s nullglob
targets=("$BUILD"/bin/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets built."
  exit 0
fi
status=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  out="fuzz-out/$name"
  mkdir -p "$out/corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name (${SECONDS_EACH}s)"
  if ! "$t" -max_total_time="$SECONDS_EACH" -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}"; then
    echo "!! $name found a failure; see $out/"
    status=1
  fi
done
exit $status
