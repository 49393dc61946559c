#!/usr/bin/env bash
# Makes docs/spectrum-extras.png: a panel of the spectrum display with the console's additions on
# (max and min hold, an average over 16 sweeps, the peak and delta markers, the DC threshold,
# band marks and a waterfall of 96 sweeps), on the demo scenario under Xvfb after about 100 s.
#   scripts/spectrum-screenshot.sh [OUTPUT.png]   (KESTAL_BUILD_DIR: build folder, default build/default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
out=$(realpath -m "${1:-$root/docs/spectrum-extras.png}")
seconds=${SCREENSHOT_SECONDS:-100}
[ -x "$kestal" ] || { echo "spectrum-screenshot: $kestal not built" >&2; exit 1; }
for tool in Xvfb import xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "spectrum-screenshot: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

source "$root/scripts/xvfb-session.sh"
start_xvfb 1280x900x24

cd "$work"
mkdir -m 700 runtime
# The additions are a text file: written before the start, read by it.
cat >additions.cfg <<'ADDITIONS'
version = 1
band_marks = on

[panel 1]
max_hold = on
min_hold = on
average_sweeps = 16
peak_marker = on
delta_marker = on
threshold_line = on
waterfall = on
waterfall_history = 96
ADDITIONS
HOME="$work" XDG_RUNTIME_DIR="$work/runtime" "$kestal" --link sim >"$work/kestal.log" 2>&1 &
kestal_pid=$!
pids+=($kestal_pid)
sleep 3
xdotool key Down Down Return  # four modules in the first-run dialog
sleep 2
xdotool search --sync --name 'RM 417' windowfocus --sync key alt+v sleep 0.5 key p
sleep 1
xdotool key alt+v sleep 0.5 key a  # View > Arrange panels: none covers another
sleep "$seconds"
# On the first panel: a click puts the delta marker on the plot, N moves the peak marker on.
xdotool mousemove 300 300 click 1 sleep 0.3 key n
sleep 2
mkdir -p "$(dirname "$out")"
import -window root "$out"
kill -TERM "$kestal_pid"
wait "$kestal_pid" || true
echo "spectrum-screenshot: $out"
