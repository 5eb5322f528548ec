#!/usr/bin/env bash
# Sets up what is missing, builds Release and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${VELK_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_TESTS=OFF
cmake --build "$BUILD" -j"${VELK_JOBS:-$(nproc)}"
echo "Built into $BUILD/bin:"
ls -1 "$BUILD/bin" 2>/dev/null || true
