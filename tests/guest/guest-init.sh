#!/bin/sh
# PID 1 of the USB test guest. Presents a faithful FT232R through dummy_hcd, runs the headless
# console on it with the usb and then the tty backend, unplugs the chip several times while it polls,
# checks the udev rule's matching, and sends /results to the host as a tar stream.
export PATH=/bin:/opt/kestal XDG_RUNTIME_DIR=/run
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
while read -r module args; do insmod "/lib/modules/$module" $args; done </etc/guest-modules
mount -t configfs configfs /sys/kernel/config
. /etc/guest-plan  # UNPLUGS, UNPLUG_SECONDS, IDLE_SECONDS, STATION_SERIAL, OTHER_SERIAL, USB_LINK, TTY_LINK
cp /results/usb/current.cfg /etc/station.cfg  # the settings every console here starts from

now() { cut -d' ' -f1 /proc/uptime; }
say() { echo "guest: $*" >/dev/console; }
mark() {
    echo "$1 $(now)" >>"$R/marks"
    say "$R $1 $(now)"
}

# Waits up to $3 seconds until the console has printed at least $2 lines containing $1. The console's
# output file may not be made yet: it is opened by the background job, which can start after this.
wait_lines() {
    i=0
    while n=$(grep -c -F -- "$1" "$R/console.out" 2>/dev/null); [ "${n:-0}" -lt "$2" ]; do
        i=$((i + 1))
        if [ $i -gt $(($3 * 10)) ]; then
            say "no $2 x '$1' in $3 s; the console's last lines:"
            tail -n 5 "$R/console.out" "$R/console.err" >/dev/console
            return 1
        fi
        sleep 0.1
    done
}

virtio_port() {
    for p in /sys/class/virtio-ports/*; do
        [ "$(cat "$p/name")" = "$1" ] && echo "/dev/${p##*/}"
    done
}

G=/sys/kernel/config/usb_gadget/station
UDC=$(ls /sys/class/udc | head -1)
mkdir -p $G/strings/0x409 $G/configs/c.1 $G/functions/ffs.ft232 /dev/ffs-ft232
echo 0x0403 >$G/idVendor
echo 0x6001 >$G/idProduct
echo 0x0600 >$G/bcdDevice  # FT232R
echo 0x0200 >$G/bcdUSB
echo FTDI >$G/strings/0x409/manufacturer
echo "USB <-> Serial" >$G/strings/0x409/product
echo "$STATION_SERIAL" >$G/strings/0x409/serialnumber
echo 90 >$G/configs/c.1/MaxPower
ln -s $G/functions/ffs.ft232 $G/configs/c.1/
mount -t functionfs ft232 /dev/ffs-ft232

plug() { echo "$UDC" >$G/UDC; }
unplug() { echo "" >$G/UDC; }

gadget_up() {
    kestal-ft232-gadget /dev/ffs-ft232 "$(virtio_port "$1")" 2>>"$R/gadget.err" &
    GADGET=$!
    i=0
    while [ ! -e /dev/ffs-ft232/ep2 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    plug
}

gadget_down() {
    unplug
    kill $GADGET
    wait $GADGET 2>/dev/null
}

# run_backend NAME LINK: the console polls through the gadget, records events, and survives unplugs.
run_backend() {
    R=/results/$1
    mkdir -p "$R"
    gadget_up "station-$1"
    mark plugged
    kestal --headless --link "$2" --dir "$R" >"$R/console.out" 2>"$R/console.err" &
    console=$!
    wait_lines "link: polling" 1 90 && mark polling
    wait_lines "event closed: record 1" 1 120 && mark event-closed
    n=1
    while [ $n -le "$UNPLUGS" ]; do
        sleep 2
        unplug
        mark unplug
        wait_lines "link: closed" $n 30 && mark closed
        sleep "$UNPLUG_SECONDS"
        plug
        mark replug
        n=$((n + 1))
        wait_lines "link: polling" $n 60 && mark polling
    done
    wait_lines "event closed: record 2" 1 120 && mark event-closed
    sleep 2
    kill -TERM $console
    wait $console
    echo "exit $?" >>"$R/marks"
    gadget_down
    say "$1 done"
}

# check_udev NAME: what the rules in /etc/udev/rules.d make of the station's chip and QEMU's chip.
check_udev() {
    R=/results/udev-$1
    mkdir -p "$R"
    for d in /sys/bus/usb/devices/*; do
        [ -f "$d/serial" ] || continue
        serial=$(cat "$d/serial")
        [ "$serial" = "$STATION_SERIAL" ] || [ "$serial" = "$OTHER_SERIAL" ] || continue
        udevadm test --action=add "$d" >"$R/usb-$serial" 2>&1
        for t in "$d"/*/ttyUSB*; do
            [ -e "$t" ] && udevadm test --action=add "/sys/class/tty/${t##*/}" >"$R/tty-$serial" 2>&1
        done
    done
}

# The ttyUSB of QEMU's chip.
other_tty() {
    for t in /sys/class/tty/ttyUSB*; do
        [ "$(cat "$t/device/../../serial" 2>/dev/null)" = "$OTHER_SERIAL" ] && echo "/dev/${t##*/}"
    done
}

# check_links PLUGGED: each "PLUGGED NAME WANT LINK" line of /etc/guest-links whose first word is
# PLUGGED starts a console with LINK; WANT "polls" waits for its polling, "idle" watches it for
# IDLE_SECONDS.
check_links() {
    while read -r plugged name want link; do
        [ "$plugged" = "$1" ] || continue
        R=/results/links/$name
        mkdir -p "$R"
        cp /etc/station.cfg "$R/current.cfg"
        link=$(echo "$link" | sed "s|@OTHER_TTY@|$(other_tty)|")
        echo "$link" >"$R/link"
        kestal --headless --link "$link" --dir "$R" </dev/null >"$R/console.out" 2>"$R/console.err" &
        console=$!
        if [ "$want" = polls ]; then
            wait_lines "link: polling" 1 60 && sleep 2
        else
            sleep "$IDLE_SECONDS"
        fi
        kill -TERM $console
        wait $console
        echo "exit $?" >>"$R/marks"
        say "link check $name done"
    done </etc/guest-links
}

say "booted, udc $UDC"
run_backend usb "$USB_LINK"
run_backend tty "$TTY_LINK"
gadget_up station-usb
sleep 2
R=/results
for d in /sys/bus/usb/devices/*; do
    [ -f "$d/product" ] && echo "${d##*/} $(cat "$d/idVendor"):$(cat "$d/idProduct") $(cat "$d/product")"
done >/results/usb-devices
check_udev shipped
cp /etc/udev/station-by-serial.rules /etc/udev/rules.d/61-kestal-station.rules
check_udev by-serial
kestal --list-devices >/results/devices 2>&1
check_links plugged
gadget_down
check_links unplugged
tar -cf "$(virtio_port results)" -C /results .
sync
say "results sent"
poweroff -f
