#!/usr/bin/env bash
# Shows the package on a booted system where systemd is not PID 1 on the machine itself: boots the
# machine's own Debian (a throw-away overlay over /, only its basic units enabled) with
# systemd-nspawn, installs the package there with apt, and runs the recorder service on the
# simulated base station: first records, `systemctl restart`, a crash restarted, an error in
# `journalctl -p err`, its exposure score, a malformed link that is not restarted, the package
# installed again as an upgrade (the running recorder restarts), protocol.dat whole after each;
# then the console started from its desktop entry (gtk-launch) under Xvfb as an operator, its data
# in ~/.local/share/kestal; last `systemctl stop` and `apt purge` (the unit's enablement goes).
# Needs root, overlayfs, systemd-container, xvfb, libgtk-3-bin; about three minutes.
#   scripts/service-demo.sh [kestal_VERSION_ARCH.deb] [SCREENSHOT.png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=$(realpath "${1:-$(ls "$top"/build/package/kestal_*.deb | tail -1)}")
shot=${2:-}
[ -z "$shot" ] || shot=$(realpath -m "$shot")
display=${KESTAL_DEMO_DISPLAY:-:67}

step() { echo "=== $*"; }
fail() {
  echo "service demo: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root"
for tool in systemd-nspawn Xvfb openbox gtk-launch xdotool import; do
  command -v "$tool" >/dev/null ||
    fail "$tool missing (apt install systemd-container xvfb openbox libgtk-3-bin xdotool imagemagick)"
done

work=$(mktemp -d)
nspawn_pid=
leader=
cleanup() {
  if [ -n "$leader" ]; then nsenter -t "$leader" -a systemctl poweroff >/dev/null 2>&1 || true; fi
  if [ -n "$nspawn_pid" ]; then
    for _ in $(seq 50); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.2; done
    kill "$nspawn_pid" 2>/dev/null || true
    wait "$nspawn_pid" 2>/dev/null || true
  fi
  umount "$work/merged" 2>/dev/null || true
  umount "$work" 2>/dev/null || true
  rmdir "$work" 2>/dev/null || true
}
trap cleanup EXIT

step "a throw-away system: the machine's / under a tmpfs overlay"
mount -t tmpfs tmpfs "$work"
mkdir "$work/upper" "$work/work" "$work/merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/merged"
root=$work/merged
# Only the basic system boots: none of the machine's own services or timers.
rm -f "$root"/etc/systemd/system/*.wants/*
: >"$root/etc/machine-id"
cp "$deb" "$root/root/"

nspawn_log=$work/nspawn.log
systemd-nspawn -D "$root" --register=no --keep-unit --private-network -M kestal-demo --boot \
  </dev/null >"$nspawn_log" 2>&1 &
nspawn_pid=$!
for _ in $(seq 100); do
  leader=$(pgrep -P "$nspawn_pid" -x systemd || true)
  [ -n "$leader" ] && break
  sleep 0.2
done
[ -n "$leader" ] || { cat "$nspawn_log" >&2; fail "the container did not boot"; }
in_box() { nsenter -t "$leader" -a "$@"; }
for _ in $(seq 100); do
  state=$(in_box systemctl is-system-running 2>/dev/null || true)
  [ "$state" = running ] || [ "$state" = degraded ] && break
  sleep 0.2
done
echo "PID 1 in the container: $(in_box ps -o comm= -p 1)"

step "apt install ./$(basename "$deb") (no network in the container: every dependency is already there)"
in_box env DEBIAN_FRONTEND=noninteractive apt-get install -y "/root/$(basename "$deb")" | tail -4
in_box dpkg -s kestal | grep -E '^(Status|Version):'

step "the recorder on the simulated station, four modules"
env_file=$root/etc/default/kestal-recorder
sed -i -e 's/^KESTAL_LINK=.*/KESTAL_LINK=sim/' -e 's/^KESTAL_MODULES=.*/KESTAL_MODULES=4/' "$env_file"
if ! in_box /usr/bin/kestal --help | grep -q -- '--modules'; then
  echo "(this kestal has no --modules yet: the unit runs without it, by a drop-in)"
  mkdir -p "$root/etc/systemd/system/kestal-recorder.service.d"
  printf '[Service]\nExecStart=\nExecStart=/usr/bin/kestal --headless --dir /var/lib/kestal --link ${KESTAL_LINK}\n' \
    >"$root/etc/systemd/system/kestal-recorder.service.d/without-modules.conf"
fi
in_box systemctl daemon-reload
in_box systemctl enable --now kestal-recorder.service
log=/var/lib/private/kestal/protocol.dat
records() { in_box stat -c %s "$log" 2>/dev/null || echo 0; }
whole() {
  local size
  size=$(records)
  [ $((size % 80)) -eq 0 ] || fail "protocol.dat is $size bytes, not whole 80-byte records"
  echo "protocol.dat: $((size / 80)) records, $size bytes"
}
for _ in $(seq 120); do [ "$(records)" -ge 80 ] && break; sleep 2; done
[ "$(records)" -ge 80 ] || fail "no event recorded within four minutes"
whole
in_box journalctl -u kestal-recorder --no-pager -o short | tail -6

step "systemctl restart: an orderly stop (settings written, log flushed), then a new start"
before=$(records)
main_pid=$(in_box systemctl show -p MainPID --value kestal-recorder)
in_box systemctl restart kestal-recorder
sleep 3
in_box systemctl is-active kestal-recorder
[ "$(in_box systemctl show -p MainPID --value kestal-recorder)" != "$main_pid" ] || fail "restart kept the process"
in_box journalctl -u kestal-recorder --no-pager -o cat | grep -q 'kestal-recorder.service: Deactivated successfully' ||
  fail "the stop was not clean"
[ "$(records)" -ge "$before" ] || fail "records were lost"
whole
in_box journalctl -u kestal-recorder --no-pager -o short | grep -E 'Stopping|Deactivated|Started|mode:' | tail -4

step "a crash (SIGKILL): Restart=on-failure starts it again"
main_pid=$(in_box systemctl show -p MainPID --value kestal-recorder)
in_box kill -KILL "$main_pid"
sleep 8
in_box systemctl is-active kestal-recorder
echo "NRestarts=$(in_box systemctl show -p NRestarts --value kestal-recorder)"
[ "$(in_box systemctl show -p NRestarts --value kestal-recorder)" -ge 1 ] || fail "not restarted"
whole

step "an error reaches journalctl -p err (here: a driver library that is not there)"
in_box systemd-run --quiet --unit=kestal-no-driver -p DynamicUser=yes -p StateDirectory=kestal-no-driver \
  -E KESTAL_D2XX=/nonexistent/libkestal-d2xx.so /usr/bin/kestal --headless --link sim --dir /var/lib/kestal-no-driver
sleep 2
in_box systemctl stop kestal-no-driver
in_box journalctl -p err -u kestal-no-driver --no-pager -o short | head -3
in_box journalctl -p err -u kestal-no-driver --no-pager -o cat | grep -q "Can't Load" || fail "no error in the journal"
in_box journalctl -p err -u kestal-recorder --no-pager -o cat | grep -q . &&
  fail "the recorder's ordinary lines count as errors"

step "its exposure (systemd-analyze security) is at most 3.0"
in_box systemd-analyze security --no-pager kestal-recorder | tail -1
in_box systemd-analyze security --no-pager --threshold=30 kestal-recorder >/dev/null || fail "exposure above 3.0"

step "a malformed link in the environment file: status 2, and no restart"
sed -i 's/^KESTAL_LINK=.*/KESTAL_LINK=serial/' "$env_file"
in_box systemctl restart kestal-recorder || true
sleep 8
in_box systemctl show -p ActiveState -p ExecMainStatus -p NRestarts kestal-recorder
[ "$(in_box systemctl show -p ExecMainStatus --value kestal-recorder)" = 2 ] || fail "not ended with status 2"
[ "$(in_box systemctl show -p ActiveState --value kestal-recorder)" = failed ] || fail "restarted after status 2"
sed -i 's/^KESTAL_LINK=.*/KESTAL_LINK=sim/' "$env_file"
in_box systemctl start kestal-recorder
sleep 3
in_box systemctl is-active kestal-recorder
whole

step "the package installed again, as an upgrade: the running recorder restarts with it"
main_pid=$(in_box systemctl show -p MainPID --value kestal-recorder)
in_box env DEBIAN_FRONTEND=noninteractive dpkg -i "/root/$(basename "$deb")" | tail -1
sleep 2
in_box systemctl is-active kestal-recorder
[ "$(in_box systemctl show -p MainPID --value kestal-recorder)" != "$main_pid" ] || fail "not restarted on upgrade"
whole

step "the console from the desktop menu: gtk-launch kestal under Xvfb, as an operator"
in_box useradd --create-home --user-group --shell /bin/bash kestal-operator
in_box bash -c "Xvfb $display -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &"
sleep 2
in_box su - kestal-operator -c "DISPLAY=$display openbox >/dev/null 2>&1 & sleep 1; DISPLAY=$display KESTAL_LINK=sim gtk-launch kestal"
sleep 4
in_box ps -o args= -u kestal-operator | grep '^kestal'
data=/home/kestal-operator/.local/share/kestal
in_box test -d "$data" || fail "no $data"
[ -z "$shot" ] || { in_box env DISPLAY="$display" import -window root /tmp/kestal-demo.png && in_box cat /tmp/kestal-demo.png >"$shot"; }
in_box env DISPLAY="$display" xdotool key Return # the first-run dialog: two modules
sleep 3
console_pid=$(in_box pgrep -u kestal-operator -x kestal)
in_box kill -TERM "$console_pid"
sleep 3
in_box ls -l "$data"
in_box test -s "$data/current.cfg" || fail "no current.cfg in $data"
in_box man -P cat kestal | head -4

step "systemctl stop"
in_box systemctl stop kestal-recorder
in_box systemctl show -p ActiveState -p Result kestal-recorder
whole
step "apt purge: the unit and its enablement go, the records stay"
in_box env DEBIAN_FRONTEND=noninteractive apt-get purge -y kestal | tail -1
in_box sh -c 'ls /etc/systemd/system/*.wants/kestal-recorder.service' 2>/dev/null && fail "the unit is still enabled"
in_box systemctl is-enabled kestal-recorder 2>&1 | head -1 || true
whole
echo "service demo: passed"
