#!/usr/bin/env bash
# Builds the Debian package: a Release build in $VELK_PACKAGE_BUILD (default
# build-pkg) installed under /usr, packed by CPack. Prints the package's path.
#   scripts/package.sh && sudo apt-get install ./build-pkg/velk_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
BUILD=${VELK_PACKAGE_BUILD:-build-pkg}
JOBS=${VELK_JOBS:-$(nproc)}
# The sample game is made with the test fixture code, so the tests are
# configured; installing builds only what is installed.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELK_TESTS=ON -DVELK_SANITIZE=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DVELK_WERROR="${VELK_WERROR:-OFF}" >&2
cmake --build "$BUILD" -j"$JOBS" --target VelkDebug VelkEditor VelkFileAccess fontsheetmono velk_sample_game_files >&2
rm -f "$BUILD"/velk_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
ls "$(cd "$BUILD" && pwd)"/velk_*_amd64.deb
