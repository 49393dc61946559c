#!/usr/bin/env bash
# The CPU share of one core that the console takes, four consoles side by side in the same run on
# the demo scenario with 32 modules: the headless console, and the desktop console in the standard
# display, the spectrum display without templates and the spectrum display with both templates,
# each on an Xvfb screen of its own (3840 x 2160) with its 32 panels side by side, none covered.
# The X servers are not counted. After the adaptation the four are measured over the same windows,
# several in a row; the machine's other load moves all four alike, so compare within a round.
#   scripts/console-cpu.sh        (KESTAL_BUILD_DIR: build folder, default build/default;
#                                  CPU_SETTLE_SECONDS: wait before measuring, default 90;
#                                  CPU_SECONDS: one measured window, default 30;
#                                  CPU_ROUNDS: windows in a row, default 3;
#                                  CPU_SCREENSHOT: a picture of the spectrum screen with templates)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
settings=$build/bin/bench_console_settings
settle=${CPU_SETTLE_SECONDS:-90}
window=${CPU_SECONDS:-30}
rounds=${CPU_ROUNDS:-3}
for program in "$kestal" "$settings"; do
  [ -x "$program" ] || { echo "console-cpu: $program not built" >&2; exit 1; }
done
for tool in Xvfb xdpyinfo xdotool od; do
  command -v "$tool" >/dev/null || { echo "console-cpu: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

source "$root/scripts/xvfb-session.sh"
source "$root/scripts/cpu-rounds.sh"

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

consoles=(headless standard spectrum spectrum-templates)
declare -A pid display
for name in "${consoles[@]}"; do
  dir=$work/$name
  mkdir -p "$dir/tmp"
  mkdir -m 700 "$dir/runtime"  # one console per user and runtime folder
  "$settings" "$dir/current.cfg" "$([ "$name" = headless ] && echo standard || echo "$name")"
  if [ "$name" = headless ]; then
    args=(--headless)
  else
    start_xvfb 3840x2160x24
    display[$name]=$DISPLAY
    args=()
  fi
  (cd "$dir" && HOME="$dir" TMPDIR="$dir/tmp" XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="${display[$name]:-}" \
    exec "$kestal" "${args[@]}" --link "sim:$scenario" >"$dir/console.log" 2>&1) &
  pid[$name]=$!
  pids+=("${pid[$name]}")
done

# Every console starts in the standard display.
show_spectrum_display spectrum spectrum-templates

sleep "$settle"
for name in "${consoles[@]}"; do
  kill -0 "${pid[$name]}" 2>/dev/null || { echo "console-cpu: the $name console ended:" >&2; cat "$work/$name/console.log" >&2; exit 1; }
done

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
results=$work/rounds.txt
measure_rounds ticks "$rounds" "$window" "$results"
peaks="peak memory (MB):"
for name in "${consoles[@]}"; do
  peaks+=" $name $(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/${pid[$name]}/status")"
done
if [ -n "${CPU_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  DISPLAY=${display[spectrum-templates]} import -window root "$CPU_SCREENSHOT"
fi

# The consoles save their settings as they close: the display they were measured in.
for name in standard spectrum spectrum-templates; do
  kill -TERM "${pid[$name]}"
  wait "${pid[$name]}" || true
  shown=$(od -An -tu4 -j2832 -N4 "$work/$name/current.cfg" | tr -d ' ')  # SettingsBlock.spectrumView
  want=$([ "$name" = standard ] && echo 0 || echo 1)
  [ "$shown" = "$want" ] || { echo "console-cpu: the $name console was not in its display" >&2; exit 1; }
done

awk -v hz="$hz" -v s="$window" -v n="$rounds" 'BEGIN {
  printf "CPU %% of one core, 32 modules at 2 cycles/s after adaptation, %d windows of %d s\n", n, s
  printf "%-7s %9s %9s %9s %11s %16s\n", "window", "headless", "standard", "spectrum", "+templates", "+templates/std"
}
{
  for (i = 2; i <= 5; i++) { share[i] = 100 * $i / (hz * s); sum[i] += share[i] }
  printf "%-7d %9.2f %9.2f %9.2f %11.2f %15.2fx\n", $1, share[2], share[3], share[4], share[5],
         (share[3] > 0 ? share[5] / share[3] : 0)
}
END {
  printf "%-7s %9.2f %9.2f %9.2f %11.2f %15.2fx\n", "mean", sum[2] / n, sum[3] / n, sum[4] / n, sum[5] / n,
         (sum[3] > 0 ? sum[5] / sum[3] : 0)
}' "$results"
echo "$peaks"
