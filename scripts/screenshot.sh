#!/usr/bin/env bash
# Makes docs/screenshot.png: the console polling the built-in simulated base station under Xvfb,
# with a notification area (trayer), after about 100 s of the demo scenario: adapted, detecting,
# with its first events.
#   scripts/screenshot.sh [OUTPUT.png]     (KESTAL_BUILD_DIR: build folder, default build/default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
seconds=${SCREENSHOT_SECONDS:-100}
[ -x "$kestal" ] || { echo "screenshot: $kestal not built" >&2; exit 1; }
for tool in Xvfb trayer import xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

source "$root/scripts/xvfb-session.sh"
start_xvfb 1280x800x24

trayer --edge bottom --align right --widthtype request --height 36 --SetDockType true \
  --transparent false --tint 0xd8d8d8 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# A fresh working folder: the first-run dialog comes up and the operator picks four modules.
cd "$work"
HOME="$work" "$kestal" --link sim >"$work/kestal.log" 2>&1 &
kestal_pid=$!
pids+=($kestal_pid)
sleep 3
xdotool key Down Down Return
sleep "$seconds"
# Without a window manager the console's window covers the notification area: lift the tray.
xdotool search --name '^panel$' windowraise >/dev/null 2>&1 || true
sleep 1

mkdir -p "$(dirname "$out")"
import -window root "$out"
kill -TERM "$kestal_pid"
wait "$kestal_pid" || true
[ -s "$work/current.cfg" ] || echo "screenshot: the console saved no current.cfg" >&2
echo "screenshot: $out"
