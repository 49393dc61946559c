# Sourced by the scripts that run the console under Xvfb: a work folder of their own, the
# processes they start (in pids, killed in reverse order at exit with the folder removed), and
#   start_xvfb GEOMETRY [DISPLAY]   an Xvfb on DISPLAY, or on the first free display; exports DISPLAY
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  local display=${2:-99}
  if [ -z "${2:-}" ]; then
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  fi
  export DISPLAY=:$display
  Xvfb "$DISPLAY" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
