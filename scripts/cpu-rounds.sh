# Shared by the CPU scripts (sourced): consoles named in the array "consoles", their pids in
# "pid" and their X displays in "display" (associative arrays).

# show_spectrum_display NAME...: View > Spectrum display in each named console. A window found
# but not yet shown refuses the focus: tried again.
show_spectrum_display() {
  local name try
  for name in "$@"; do
    for try in $(seq 20); do
      DISPLAY=${display[$name]} xdotool search --sync --name 'RM 417' windowfocus --sync key alt+v sleep 0.5 key p \
        2>/dev/null && break
      [ "$try" -lt 20 ] || { echo "$(basename "$0"): the $name console's window took no focus" >&2; exit 1; }
      sleep 0.5
    done
  done
}

# measure_rounds TICKS ROUNDS SECONDS FILE: ROUNDS windows of SECONDS, each a line in FILE: the
# round's number, then for each console the CPU ticks that "TICKS PID" counts over the window.
measure_rounds() {
  local ticks=$1 rounds=$2 seconds=$3 file=$4 round name line
  local -A t0
  for ((round = 1; round <= rounds; round++)); do
    for name in "${consoles[@]}"; do t0[$name]=$("$ticks" "${pid[$name]}"); done
    sleep "$seconds"
    line=$round
    for name in "${consoles[@]}"; do line+=" $(($("$ticks" "${pid[$name]}") - ${t0[$name]}))"; done
    echo "$line" >>"$file"
  done
}
