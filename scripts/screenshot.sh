#!/usr/bin/env bash
# Makes docs/screenshot.png: the console polling the built-in simulated base station under Xvfb,
# with a notification area (trayer), after about 20 s of the demo scenario.
#   scripts/screenshot.sh [OUTPUT.png]     (KESTAL_BUILD_DIR: build folder, default build/default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTAL_BUILD_DIR:-$root/build/default}
kestal=$build/bin/kestal
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
seconds=${SCREENSHOT_SECONDS:-20}
[ -x "$kestal" ] || { echo "screenshot: $kestal not built" >&2; exit 1; }
for tool in Xvfb trayer import xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool missing (scripts/setup-debian.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

trayer --edge bottom --align right --widthtype request --height 36 --SetDockType true \
  --transparent false --tint 0xd8d8d8 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Press a key on the display (XTEST), as the operator would.
press() {
  python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
code = x11.XKeysymToKeycode(d, ctypes.c_ulong(int(sys.argv[1], 16)))
xtst.XTestFakeKeyEvent(d, code, 1, 0)
xtst.XTestFakeKeyEvent(d, code, 0, 0)
x11.XFlush(d)
PY
}

# A fresh working folder: the first-run dialog comes up and is confirmed with its default.
cd "$work"
HOME="$work" "$kestal" --link sim >"$work/kestal.log" 2>&1 &
kestal_pid=$!
pids+=($kestal_pid)
sleep 3
press ff0d  # Return
sleep "$seconds"
# Without a window manager the console's window covers the notification area: lift the tray.
python3 - <<'PY'
import ctypes
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
d = ctypes.c_void_p(x11.XOpenDisplay(None))
root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
x11.XQueryTree(d, ctypes.c_ulong(x11.XDefaultRootWindow(d)), ctypes.byref(root), ctypes.byref(parent),
               ctypes.byref(children), ctypes.byref(count))
for i in range(count.value):
    name = ctypes.c_char_p()
    if x11.XFetchName(d, ctypes.c_ulong(children[i]), ctypes.byref(name)) and name.value == b"panel":
        x11.XRaiseWindow(d, ctypes.c_ulong(children[i]))
x11.XSync(d, 0)
PY
sleep 1

mkdir -p "$(dirname "$out")"
import -window root "$out"
kill -TERM "$kestal_pid"
wait "$kestal_pid" || true
[ -s "$work/current.cfg" ] || echo "screenshot: the console saved no current.cfg" >&2
echo "screenshot: $out"
