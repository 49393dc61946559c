#!/usr/bin/env bash
# Everything from a fresh Debian 12 machine to a finished test run: packages, then for each
# build (normal, AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer) configure,
# build and run every test. The sanitizer builds cover the engine, driver and simulator;
# the Qt console's tests run in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc)
for preset in ${KESTAL_PRESETS:-default asan tsan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs"
done
