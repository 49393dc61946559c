#!/usr/bin/env bash
# Builds the console and starts it on the built-in simulated base station. Arguments are passed
# on (e.g. --headless, or --link to choose another link). Without a display it runs headless.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

./scripts/setup-debian.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"

# current.cfg and protocol.dat live in the working directory.
workdir="${KESTAL_WORKDIR:-$top/build/demo}"
mkdir -p "$workdir"
cd "$workdir"

args=(--link sim)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the headless console (Ctrl-C stops it)." >&2
  args+=(--headless)
fi
exec "$top/build/run/bin/kestal" "${args[@]}" "$@"
