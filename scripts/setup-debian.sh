#!/usr/bin/env bash
# Installs the Debian packages the console needs to build, test and run.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  qt6-base-dev libgl-dev
  libftdi1-dev libcanberra-dev sound-theme-freedesktop
  xvfb xauth x11-utils xdotool imagemagick trayer openbox
  fonts-dejavu-core fonts-liberation
  dpkg-dev file lintian appstream desktop-file-utils man-db librsvg2-bin systemd systemd-container
  chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
