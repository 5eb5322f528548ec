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
# Tests leave nothing behind: they run with $TMPDIR in a folder of this run's
# own, each case in its own folder below it (tests/CMakeLists.txt), and
# whatever is left there afterwards fails the run, named by the case that
# left it.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/velk-test-run-XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT
cd "$BUILD"
status=0
VELK_TEST_TMP="$run_tmp" TMPDIR="$run_tmp" \
  ctest --output-on-failure --timeout "${VELK_TEST_TIMEOUT:-300}" -j"${VELK_JOBS:-$(nproc)}" "$@" || status=$?
left=0
for f in "$run_tmp"/cases/*/* "$run_tmp"/cases/*/.[!.]* "$run_tmp"/* "$run_tmp"/.[!.]*; do
  [ -e "$f" ] || [ -L "$f" ] || continue
  case $f in
    "$run_tmp"/cases | "$run_tmp"/names) continue ;;
    "$run_tmp"/cases/*)
      what=${f#"$run_tmp"/cases/}
      by=$(grep -m1 "^${what%%/*} " "$run_tmp/names" | cut -d' ' -f2- || true)
      echo "left in \$TMPDIR by ${by:-a case}: ${what#*/}" >&2 ;;
    *) echo "left in \$TMPDIR by a test outside the cases: ${f#"$run_tmp"/}" >&2 ;;
  esac
  left=1
done
if [ "$left" = 1 ]; then
  echo "the tests left files behind in \$TMPDIR (see above)" >&2
  [ "$status" != 0 ] || status=1
fi
exit "$status"
