#!/usr/bin/env bash
# Everything from a fresh Debian 12 machine to a finished test run: packages, then for each
# build (normal, AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer) configure,
# build and run every test, then each fuzz target briefly on its seed corpus. The sanitizer
# builds cover the engine, driver and simulator; the Qt console's tests run in the normal build.
# First of all the Debian package is built and checked (KESTAL_PACKAGE=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc)
if [ "${KESTAL_PACKAGE:-1}" != 0 ]; then
  echo "=== Debian package ==="
  KESTAL_JOBS=$jobs ./scripts/check-package.sh
  # The service in a container booted with systemd: on request (root, systemd-container, overlayfs).
  if [ "${KESTAL_SERVICE_DEMO:-0}" = 1 ]; then ./scripts/service-demo.sh; fi
fi

for preset in ${KESTAL_PRESETS:-default asan tsan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs"
done
# The fuzzers on their seed corpus, 25 s each: a crash on the corpus fails the run.
echo "=== fuzz targets ==="
./scripts/fuzz.sh 25
