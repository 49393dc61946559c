#!/usr/bin/env bash
# Installs the Debian packages the console needs: `setup-debian.sh run` what building and running it
# takes, `setup-debian.sh` (or `test`) that and what the tests, the package check and the fuzzers take.
# Idempotent: installs only what is missing, and refreshes the package lists only then.
set -euo pipefail

# Building and running the console, the driver library and the simulator.
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libftdi1-dev libcanberra-dev sound-theme-freedesktop
  libmosquitto-dev nlohmann-json3-dev libcli11-dev
  fonts-dejavu-core fonts-liberation
)
# The suites, the benchmarks, the fuzzers, the window tests, the package check and the service
# demonstration (gtk-launch starts the desktop entry there); dbus-daemon gives the notification test
# a session bus of its own.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick trayer openbox
  mosquitto mosquitto-clients openssl
  dpkg-dev file lintian appstream desktop-file-utils man-db librsvg2-bin systemd systemd-container
  libgtk-3-bin
  dbus-daemon
  chromium
  qemu-system-x86 linux-image-amd64 busybox-static cpio
)

# The office page's browser test runs its tools under node (npm installs them from the lock
# file); a node that came from elsewhere brings its own npm, which Debian's would conflict with.
command -v npm >/dev/null 2>&1 || test_packages+=(nodejs npm)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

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
