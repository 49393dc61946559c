#!/usr/bin/env bash
# Builds the Debian package (the "package" presets: cpack's DEB generator) and checks it: what it
# holds, lintian, the desktop entry, the AppStream metainfo, the manual pages, the service unit, and
# the programs run from the package unpacked into a temporary root.
#   scripts/check-package.sh            (KESTAL_JOBS: build jobs, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check: $*" >&2
  exit 1
}

jobs=${KESTAL_JOBS:-$(nproc)}
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs"
rm -f build/package/kestal_*.deb
cpack --preset package >/dev/null
version=$(sed -n 's/^project(kestal VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/package/kestal_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
echo "=== $deb"
dpkg-deb --info "$deb"

work=$(mktemp -d)
console_pid=
cleanup() {
  [ -z "$console_pid" ] || kill "$console_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "=== dpkg-deb --contents"
dpkg-deb --contents "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' | tee "$work/contents"
expected=(
  /usr/bin/kestal /usr/bin/kestal-sim /usr/bin/kestal-log /usr/lib/kestal/libkestal-d2xx.so
  /usr/lib/udev/rules.d/60-kestal-ftdi.rules
  /usr/lib/systemd/system/kestal-recorder.service /etc/default/kestal-recorder
  /usr/share/applications/kestal.desktop /usr/share/metainfo/org.kestal.console.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/kestal.svg
  /usr/share/man/man1/kestal.1.gz /usr/share/man/man1/kestal-sim.1.gz /usr/share/man/man1/kestal-log.1.gz
  /usr/share/doc/kestal/copyright /usr/share/doc/kestal/changelog.Debian.gz
  /usr/share/kestal/office/index.html /usr/share/kestal/office/office.js /usr/share/kestal/office/model.js
  /usr/share/kestal/office/office.css /usr/share/kestal/office/lib/mqtt.js
  /usr/share/doc/kestal/examples/mosquitto-websockets.conf
)
for size in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kestal.png"); done
for path in "${expected[@]}"; do grep -qx "$path" "$work/contents" || fail "the package lacks $path"; done
# Dependencies found by dpkg-shlibdeps from the binaries, beside the one written by hand.
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libqt6widgets6 libftdi1-2 libcanberra0 libmosquitto1 libstdc++6 qt6-qpa-plugins; do
  [[ $depends == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | grep -q 'udevadm control --reload-rules' ||
  fail "postinst does not reload udev"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/default/kestal-recorder ||
  fail "/etc/default/kestal-recorder is no conffile"

echo "=== lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

root=$work/root
dpkg -x "$deb" "$root"

echo "=== desktop entry, metainfo, manual pages, service unit"
desktop-file-validate "$root/usr/share/applications/kestal.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kestal.console.metainfo.xml"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  name=$(basename "$page" .1.gz)
  MANWIDTH=80 man -l "$page" | grep -q "^ *$name  *- " || fail "$page does not render its NAME line"
done
# The unit as it is, but for its program, which is in the temporary root.
mkdir "$work/unit"
sed "s#/usr/bin/kestal#$root/usr/bin/kestal#" "$root/usr/lib/systemd/system/kestal-recorder.service" \
  >"$work/unit/kestal-recorder.service"
verify=$(systemd-analyze verify --man=no "$work/unit/kestal-recorder.service" 2>&1)
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
# A recorder needs its USB device, its state folder and the network: its exposure stays at 3.0 or lower.
systemd-analyze security --offline=true --threshold=30 --no-pager "$work/unit/kestal-recorder.service" \
  >"$work/security" || fail "systemd-analyze security: $(tail -1 "$work/security")"
tail -1 "$work/security"

echo "=== the programs from the unpacked package"
clean_env=(env -u KESTAL_D2XX -u KESTAL_LINK -u LD_LIBRARY_PATH -u XDG_DATA_HOME HOME="$work/home")
run() { "${clean_env[@]}" "$@"; }
run "$root/usr/bin/kestal" --version | tee "$work/version"
grep -qx "kestal ${version%.*}${version##*.}" "$work/version" || fail "kestal --version does not say $version"
run "$root/usr/bin/kestal-sim" --help >/dev/null
run "$root/usr/bin/kestal-log" --help >/dev/null
# As the desktop entry starts it, but headless: its files go to ~/.local/share/kestal.
cd "$work"
"${clean_env[@]}" "$root/usr/bin/kestal" --headless --link sim --dir "\$XDG_DATA_HOME/kestal" >"$work/out" 2>"$work/err" &
console_pid=$!
# Each line starts with the local time, "YYYY-MM-DD HH:MM:SS ".
polling='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} link: polling$'
for _ in $(seq 100); do grep -qE "$polling" "$work/out" && break; sleep 0.2; done
sleep 2
kill -TERM "$console_pid"
status=0
wait "$console_pid" || status=$?
console_pid=
cat "$work/out"
cat "$work/err" >&2
[ "$status" -eq 0 ] || fail "kestal --headless --link sim ended with status $status"
grep -qE "$polling" "$work/out" || fail "kestal --headless did not reach the simulated station"
[ ! -s "$work/err" ] || fail "kestal --headless complained (driver library not found?)"
[ "$(stat -c %s "$work/home/.local/share/kestal/current.cfg")" -eq 3868 ] ||
  fail "no current.cfg in ~/.local/share/kestal after the stop"
echo "package check: $deb passed"
