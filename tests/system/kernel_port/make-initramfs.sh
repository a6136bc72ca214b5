#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the guest's initramfs from what is installed on this machine: busybox, our
# init, and only the modules that reach the host's files over virtio-9p.  The parallel
# port drivers are not in it: the guest loads them later from the shared root, at the
# moment each case wants them.
#   make-initramfs.sh KERNEL_VERSION INIT_SCRIPT OUTPUT.cpio.gz
set -euo pipefail
kver=$1 init=$2 output=$3
moddir=/lib/modules/$kver
busybox=$(command -v busybox) || { echo "busybox not found (package busybox-static)" >&2; exit 1; }
if ldd "$busybox" >/dev/null 2>&1; then
    echo "$busybox is linked dynamically; the initramfs needs busybox-static" >&2
    exit 1
fi
[ -f "$moddir/modules.dep" ] || { echo "no $moddir/modules.dep (package linux-image-amd64)" >&2; exit 1; }

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging"/{bin,dev,proc,sys,host,tmp,"$moddir"}
cp "$busybox" "$staging/bin/busybox"
cp "$init" "$staging/init"
chmod 755 "$staging/init" "$staging/bin/busybox"

# Close the wanted set over modules.dep; keep a modules.dep naming only those files, so
# busybox's modprobe loads each with its dependencies first.
declare -A line_of=()
while IFS= read -r line; do
    file=${line%%:*}
    name=${file##*/}; name=${name%%.ko*}
    line_of[$name]=$line
done <"$moddir/modules.dep"

declare -A taken=()
take() {
    local name=$1 dep
    [ -n "${taken[$name]:-}" ] && return 0
    [ -n "${line_of[$name]:-}" ] || { echo "module $name is not in $moddir/modules.dep" >&2; exit 1; }
    taken[$name]=1
    for dep in ${line_of[$name]#*:}; do
        dep=${dep##*/}; take "${dep%%.ko*}"
    done
}
for m in virtio_pci 9pnet_virtio 9p; do take "$m"; done

: >"$staging/$moddir/modules.dep"
for name in "${!taken[@]}"; do
    line=${line_of[$name]}
    file=${line%%:*}
    mkdir -p "$staging/$moddir/$(dirname "$file")"
    # Store every module uncompressed, whatever the distribution compresses them with.
    case $file in
        *.ko)     cp "$moddir/$file" "$staging/$moddir/$file" ;;
        *.ko.xz)  xz -dc "$moddir/$file" >"$staging/$moddir/${file%.xz}" ;;
        *.ko.zst) zstd -qdc "$moddir/$file" >"$staging/$moddir/${file%.zst}" ;;
        *.ko.gz)  gzip -dc "$moddir/$file" >"$staging/$moddir/${file%.gz}" ;;
        *) echo "cannot unpack $file" >&2; exit 1 ;;
    esac
    echo "$line" | sed -E 's/\.ko\.(xz|zst|gz)/.ko/g' >>"$staging/$moddir/modules.dep"
done

(cd "$staging" && find . -print0 | cpio --null --create --format=newc --quiet) | gzip -1 >"$output.tmp"
mv "$output.tmp" "$output"
