#!/usr/bin/env bash
# Builds the initramfs of the USB test guest from this machine's own files: Debian's kernel modules
# for a USB host and gadget stack, busybox, the given programs with the libraries ldd names, and a
# folder laid over the root (the init script, settings, udev rules).
#
#   make-guest.sh IMAGE ROOT-OVERLAY PROGRAM...
#
# Prints the kernel image to boot with it. Exits 77 when no kernel image or busybox is here.
set -euo pipefail

image=$1 overlay=$2
shift 2

kernel="" version=""
for k in /boot/vmlinuz-*; do
    v=${k#/boot/vmlinuz-}
    [ -r "$k" ] && [ -f "/lib/modules/$v/modules.dep" ] && kernel=$k version=$v
done
[ -n "$kernel" ] || { echo "no readable /boot/vmlinuz-* with its modules (package linux-image-amd64)"; exit 77; }
busybox=$(command -v busybox || true)
tools=$([ -n "$busybox" ] && "$busybox" --list || true)
grep -qx insmod <<<"$tools" || { echo "no static busybox (package busybox-static)"; exit 77; }

modules=/lib/modules/$version
# The guest's drivers in load order: the console's port to the host, the host controller for QEMU's
# own serial chip, the gadget side (configfs, FunctionFS, dummy_hcd) and the kernel's FTDI driver.
wanted=(virtio_pci virtio_console xhci_pci configfs libcomposite usb_f_fs dummy_hcd usbserial ftdi_sio)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,sbin,dev,proc,sys,tmp,run,etc,results,lib/modules}

declare -A loaded=()
load_order=()
load() {  # modules.dep lists a module's dependencies, the one to load last first
    local name=$1 line path deps
    line=$(grep -E "(^|/)${name//_/[_-]}\.ko(\.[a-z]+)?:" "$modules/modules.dep" | head -1)  # file names mix _ and -
    [ -n "$line" ] || { echo "module $name is missing in $modules"; exit 1; }  # Debian builds them all
    path=${line%%:*}
    [ -n "${loaded[$path]:-}" ] && return
    deps=(${line#*:})
    for ((i = ${#deps[@]} - 1; i >= 0; i--)); do
        [ -n "${loaded[${deps[i]}]:-}" ] && continue
        loaded[${deps[i]}]=1
        load_order+=("${deps[i]}")
    done
    loaded[$path]=1
    load_order+=("$path")
}
for m in "${wanted[@]}"; do load "$m"; done
for path in "${load_order[@]}"; do
    mkdir -p "$root/lib/modules/$(dirname "$path")"
    cp "$modules/$path" "$root/lib/modules/$path"
    args=""
    [[ $path == */dummy_hcd.ko* ]] && args="is_high_speed=0"  # the FT232R is a full-speed device
    echo "$path $args" >>"$root/etc/guest-modules"
done

# Programs keep their folder's name under /opt (the console finds its driver library beside it).
copy_with_libraries() {
    local file=$1 dest=$2 lib
    mkdir -p "$(dirname "$root$dest")"
    cp -L "$file" "$root$dest"
    for lib in $(ldd "$file" 2>/dev/null | grep -oE '/[^ ]+' || true); do
        [ -e "$root$lib" ] && continue
        mkdir -p "$root$(dirname "$lib")"
        cp -L "$lib" "$root$lib"
    done
}
for program in "$@"; do
    copy_with_libraries "$program" "/opt/kestal/$(basename "$program")"
done
copy_with_libraries "$(command -v udevadm)" /bin/udevadm
copy_with_libraries "$busybox" /bin/busybox
for tool in $tools; do
    [ -e "$root/bin/$tool" ] || ln -s busybox "$root/bin/$tool"
done

cp -a "$overlay/." "$root/"
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$image"
echo "$kernel"
