#!/usr/bin/env bash
# Installs the Debian packages Velk builds and tests with; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libpng-dev zlib1g-dev
  libvorbis-dev libogg-dev
  libsndfile1-dev
  libfluidsynth-dev timgm6mb-soundfont
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev  # WMA music
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libgtest-dev libgmock-dev
  libbenchmark-dev libpixman-1-dev liblua5.4-dev
  clang-14 libclang-rt-14-dev
  xauth
  file  # the Debian package step (cpack) reads the binaries' types with it
  lintian  # the package step checks the package against Debian's policy
  xvfb xdotool  # the package step drives the installed editor on a virtual display
  libxtst-dev matchbox-window-manager openbox icewm  # the end-to-end tests on a real X server (with xvfb), with and without title bars
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
