#!/usr/bin/env bash
# Sets up what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder, and runs them.
# VELK_TEST_BUILD_TYPE=Release builds them as the shipped build instead
# (optimised, no sanitizers), in build-release unless VELK_TEST_BUILD says.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Program code reaches files only through the host file service.
bash scripts/check-file-access.sh
type=${VELK_TEST_BUILD_TYPE:-Debug}
if [ "$type" = Release ]; then
  BUILD=${VELK_TEST_BUILD:-build-release}; sanitize=OFF
else
  BUILD=${VELK_TEST_BUILD:-build-test}; sanitize=ON
fi
# CI treats compiler warnings as errors; VELK_WERROR=ON|OFF decides elsewhere.
werror=${VELK_WERROR:-$([ "${CI:-}" = true ] && echo ON || echo OFF)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVELK_SANITIZE="$sanitize" -DVELK_TESTS=ON \
  -DVELK_WERROR="$werror"
cmake --build "$BUILD" -j"${VELK_JOBS:-$(nproc)}"
cd "$BUILD"
ctest --output-on-failure --timeout "${VELK_TEST_TIMEOUT:-300}" -j"${VELK_JOBS:-$(nproc)}" "$@"
