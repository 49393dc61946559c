#!/usr/bin/env bash
# The CPU share of the desktop console beside the headless one, in the same run: both on the
# demo scenario with 32 modules, the desktop console under Xvfb in the standard display with
# every panel visible. After the adaptation both are measured over the same window.
#   scripts/console-cpu.sh        (KESTAL_BUILD_DIR: build folder, default build/default;
#                                  CPU_SETTLE_SECONDS: wait before measuring, default 90;
#                                  CPU_SECONDS: the measured window, default 60;
#                                  CPU_DISPLAY: X display number, default the first free one;
#                                  CPU_VIEW=spectrum: the desktop console in the spectrum display)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
settle=${CPU_SETTLE_SECONDS:-90}
window=${CPU_SECONDS:-60}
[ -x "$kestal" ] || { echo "console-cpu: $kestal not built" >&2; exit 1; }
for tool in Xvfb xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "console-cpu: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

source "$root/scripts/xvfb-session.sh"
start_xvfb 1280x1024x24 "${CPU_DISPLAY:-}"

# The demo scenario with 32 modules.
scenario=$work/demo32.txt
cat >"$scenario" <<'SCENARIO'
modules 32
cycle-ms 500
adapt-s 10
at 8 ident 1 gsm
at 8 dc 1 +10
at 30 lost 3
at 52 back 3
at 75 signal 0 433.9 width 3 level 170
at 80 ident 0 dect
at 80 dc 0 +40
at 95 signal 0 off
at 100 dc 0 +0
at 100 ident 0 none
at 105 lost 1
at 110 battery 3 180
at 118 back 1
SCENARIO

# Settings for 32 modules, made once through the first-run dialog ("do not show again").
mkdir -p "$work/setup" "$work/qt/tmp" "$work/headless/tmp" "$work/setup/tmp"
(cd "$work/setup" && HOME="$work/setup" TMPDIR="$work/setup/tmp" exec "$kestal" --link "sim:$scenario" \
  >"$work/setup.log" 2>&1) &
setup_pid=$!
sleep 3
xdotool key End Tab space Return
sleep 3
kill -TERM "$setup_pid"
wait "$setup_pid" || true
[ -s "$work/setup/current.cfg" ] || { echo "console-cpu: no settings were saved" >&2; exit 1; }
cp "$work/setup/current.cfg" "$work/qt/"
cp "$work/setup/current.cfg" "$work/headless/"

(cd "$work/qt" && HOME="$work/qt" TMPDIR="$work/qt/tmp" exec "$kestal" --link "sim:$scenario" \
  >"$work/qt.log" 2>&1) &
qt_pid=$!
pids+=($qt_pid)
(cd "$work/headless" && HOME="$work/headless" TMPDIR="$work/headless/tmp" exec "$kestal" --headless \
  --link "sim:$scenario" >"$work/headless.log" 2>&1) &
headless_pid=$!
pids+=($headless_pid)

if [ "${CPU_VIEW:-standard}" = spectrum ]; then
  sleep 5
  xdotool search --name 'RM 417' windowfocus --sync key alt+v sleep 0.5 key p  # View > Spectrum display
  sleep $((settle - 5))
else
  sleep "$settle"
fi
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
qt0=$(ticks "$qt_pid")
hl0=$(ticks "$headless_pid")
sleep "$window"
qt1=$(ticks "$qt_pid")
hl1=$(ticks "$headless_pid")
hz=$(getconf CLK_TCK)
peak() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }
qt_peak=$(peak "$qt_pid")
hl_peak=$(peak "$headless_pid")

awk -v q=$((qt1 - qt0)) -v h=$((hl1 - hl0)) -v hz="$hz" -v s="$window" -v qm="$qt_peak" -v hm="$hl_peak" -v v="${CPU_VIEW:-standard}" 'BEGIN {
  qs = 100 * q / (hz * s); hs = 100 * h / (hz * s)
  printf "CPU of one core over %d s, 32 modules, after adaptation, %s display\n", s, v
  printf "  desktop console (Xvfb)   %6.2f %%\n", qs
  printf "  headless console         %6.2f %%\n", hs
  if (h > 0) printf "  desktop / headless       %6.2fx\n", q / h
  printf "peak memory: desktop %.1f MB, headless %.1f MB\n", qm / 1024, hm / 1024
}'
if [ -n "${CPU_SCREENSHOT:-}" ] && command -v import >/dev/null; then import -window root "$CPU_SCREENSHOT"; fi
