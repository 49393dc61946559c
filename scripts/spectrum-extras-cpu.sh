#!/usr/bin/env bash
# What the spectrum display's additions cost the window thread: four desktop consoles side by
# side in the same run on the demo scenario with 32 modules, each on an Xvfb screen of its own
# (3840 x 2600) with its 32 panels in the spectrum display, none covered: the plain display and
# the display with max hold, min hold and a waterfall of 64 sweeps on every panel, each at the
# link's rate (2 sweeps a second) and at 10 sweeps a second. Counted is the CPU time of each
# console's window thread (its main thread) as a share of one core, not the whole process's.
#   scripts/spectrum-extras-cpu.sh   (KESTAL_BUILD_DIR: build folder, default build/default;
#                                     CPU_SETTLE_SECONDS: wait before measuring, default 60;
#                                     CPU_SECONDS: one measured window, default 30;
#                                     CPU_ROUNDS: windows in a row, default 3;
#                                     CPU_SCREENSHOT: a picture of the fast screen with additions)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
settings=$build/bin/bench_console_settings
settle=${CPU_SETTLE_SECONDS:-60}
window=${CPU_SECONDS:-30}
rounds=${CPU_ROUNDS:-3}
for program in "$kestal" "$settings"; do
  [ -x "$program" ] || { echo "spectrum-extras-cpu: $program not built" >&2; exit 1; }
done
for tool in Xvfb xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "spectrum-extras-cpu: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

source "$root/scripts/xvfb-session.sh"
source "$root/scripts/cpu-rounds.sh"

# The demo scenario with 32 modules, at a cycle of CYCLE_MS.
scenario() {
  cat <<SCENARIO
modules 32
cycle-ms $1
adapt-s 10
at 8 ident 1 gsm
at 8 dc 1 +10
at 30 signal 0 433.9 width 3 level 170
at 40 signal 5 940.0 width 6 level 150
SCENARIO
}
scenario 500 >"$work/slow.txt"
scenario 100 >"$work/fast.txt"

consoles=(plain-2 extras-2 plain-10 extras-10)
declare -A pid display
for name in "${consoles[@]}"; do
  dir=$work/$name
  mkdir -p "$dir/tmp"
  mkdir -m 700 "$dir/runtime"  # one console per user and runtime folder
  view=$([ "${name%-*}" = extras ] && echo spectrum-extras || echo spectrum)
  "$settings" "$dir/current.cfg" "$view"
  rate=$([ "${name#*-}" = 2 ] && echo slow || echo fast)
  start_xvfb 3840x2600x24
  display[$name]=$DISPLAY
  (cd "$dir" && HOME="$dir" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="${display[$name]}" \
    exec "$kestal" --link "sim:$work/$rate.txt" >"$dir/console.log" 2>&1) &
  pid[$name]=$!
  pids+=("${pid[$name]}")
done

# Every console starts in the standard display.
show_spectrum_display "${consoles[@]}"

sleep "$settle"
for name in "${consoles[@]}"; do
  kill -0 "${pid[$name]}" 2>/dev/null || { echo "spectrum-extras-cpu: the $name console ended:" >&2; cat "$work/$name/console.log" >&2; exit 1; }
done

# The window thread is the main thread: its task id is the process id.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }
hz=$(getconf CLK_TCK)
results=$work/rounds.txt
measure_rounds ticks "$rounds" "$window" "$results"
if [ -n "${CPU_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  DISPLAY=${display[extras-10]} import -window root "$CPU_SCREENSHOT"
fi

for name in "${consoles[@]}"; do
  kill -TERM "${pid[$name]}"
  wait "${pid[$name]}" || true
done
grep -q '^max_hold = on' "$work/extras-2/additions.cfg" ||
  { echo "spectrum-extras-cpu: the additions were not in force" >&2; exit 1; }

awk -v hz="$hz" -v s="$window" -v n="$rounds" 'BEGIN {
  printf "Window thread, %% of one core, 32 panels in the spectrum display, %d windows of %d s\n", n, s
  printf "%-7s %9s %9s %8s %9s %9s %8s\n", "window", "plain@2", "extras@2", "ratio", "plain@10", "extras@10", "ratio"
}
{
  for (i = 2; i <= 5; i++) { share[i] = 100 * $i / (hz * s); sum[i] += share[i] }
  printf "%-7d %9.2f %9.2f %7.2fx %9.2f %9.2f %7.2fx\n", $1, share[2], share[3],
         (share[2] > 0 ? share[3] / share[2] : 0), share[4], share[5], (share[4] > 0 ? share[5] / share[4] : 0)
}
END {
  printf "%-7s %9.2f %9.2f %7.2fx %9.2f %9.2f %7.2fx\n", "mean", sum[2] / n, sum[3] / n,
         (sum[2] > 0 ? sum[3] / sum[2] : 0), sum[4] / n, sum[5] / n, (sum[4] > 0 ? sum[5] / sum[4] : 0)
}' "$results"
