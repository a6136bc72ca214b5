#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The GPIO kernel proof: boots Debian's own kernel in an emulated PC (the kernel-port
# proof's guest), plugs in a CP2112 USB GPIO adapter modelled on this host and handed
# over usbredir, and runs programs there against the kernel's own xhci, usbhid and
# hid-cp2112 drivers.  The adapter's record of its lines, kept on the host, is judged.
#
#   run.sh --work DIR --adapter FILE --stepper FILE [--program FILE]
#   run.sh --work DIR --adapter FILE --stepper FILE --bench
#
# Without --program, or with a program that has no GPIO output yet, only the machinery
# is proved (boot, driver, device node and its group, the adapter's record, unplugging)
# and the panel's cases are skipped; GPIO_KERNEL_REQUIRE_PANEL=1 makes that a failure.
# Exits 0 when every check passed; otherwise prints the records and the guest's console.
# With --bench it only times the stand-in's steps through the adapter and prints the
# figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
guest=$here/../kernel_port # its init and initramfs serve this guest too

work= adapter= stepper= program= bench=
while [ $# -gt 0 ]; do
    case $1 in
        --work) work=$2; shift 2 ;;
        --adapter) adapter=$2; shift 2 ;;
        --stepper) stepper=$2; shift 2 ;;
        --program) program=$2; shift 2 ;;
        --bench) bench=1; shift ;;
        *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$work" ] && [ -x "$adapter" ] && [ -x "$stepper" ] ||
    { echo "run.sh: --work, --adapter and --stepper are needed" >&2; exit 2; }

# Whole guest run, boot to power-off: about a minute and a quarter on a shared two-core
# machine, two to three when other work keeps it busy.
readonly guest_limit=${GPIO_KERNEL_GUEST_LIMIT:-360}
# How long the panel steps before the adapter is pulled, and how long it stays out:
# several steps at the panel's 300 ms, and more than its retry of about 2 s.  After it
# is back, the guest waits for the steps in the adapter's record.
readonly panel_run_s=2 panel_unplugged_s=3

# Starts the panel must refuse at once, touching no line: the exit status wanted, then
# the arguments.
readonly refused_table='
2 --port cp2112_gpio:0
2 --port cp2112_gpio:0,1
'

kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] || { echo "no /boot/vmlinuz-*-amd64: install linux-image-amd64" >&2; exit 1; }
kver=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$kver" ] || { echo "no /lib/modules/$kver for $kernel" >&2; exit 1; }
for tool in qemu-system-x86_64 python3 setpriv; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/setup scripts/packages-test/gpio-kernel.txt" >&2; exit 1; }
done

# The panel's cases need a panel that drives GPIO lines; one that has no --list-ports
# yet is from before that.
panel_skip=
if [ -n "$bench" ]; then
    program=
elif [ -z "$program" ]; then
    panel_skip="no --program given"
elif ! QT_QPA_PLATFORM=offscreen timeout 30 "$program" --help 2>/dev/null | grep -q -- '--list-ports'; then
    panel_skip="$program has no GPIO output yet (no --list-ports in its --help)"
fi
if [ -n "$panel_skip" ] && [ -z "$bench" ]; then
    if [ "${GPIO_KERNEL_REQUIRE_PANEL:-0}" = 1 ]; then
        echo "FAIL: the panel's cases are required, but $panel_skip" >&2
        exit 1
    fi
    program=
fi

mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results
control=$results/adapter
rm -rf "$results"
mkdir -p "$control"
console=$work/console.log
record=$results/adapter.record
socket=$work/adapter.sock
case "$results$here" in
    *[[:space:],]*) echo "run.sh: $results or $here holds a space or comma; use another build folder" >&2; exit 1 ;;
esac
[ ${#socket} -lt 100 ] || { echo "run.sh: $socket is too long for a unix socket; use a shorter build folder" >&2; exit 1; }
: >"$console"

{
    printf 'STEPPER=%q\nPROGRAM=%q\n' "$(realpath "$stepper")" "${program:+$(realpath "$program")}"
    printf 'CONTROL=%q\nLABEL=cp2112_gpio\n' "$control"
    printf 'PANEL_RUN_S=%q\nPANEL_UNPLUGGED_S=%q\n' "$panel_run_s" "$panel_unplugged_s"
    printf 'BENCH=%q BENCH_STEPS=%q BENCH_PERIOD_MS=%q\n' "$bench" 500 20
} >"$results/guest.env"
grep . <<<"$refused_table" >"$results/refused.table"

"$guest/make-initramfs.sh" "$kver" "$guest/init" "$work/initramfs.cpio.gz"

"$adapter" "$socket" "$record" "$control" 2>"$results/adapter.err" &
adapter_pid=$!
trap 'kill "$adapter_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done

echo "gpio-kernel: booting $kernel (software emulation)" >&2
started=$(date +%s)
# KVM is left alone: a KVM guest hangs silently on some hosts.
qemu_status=0
timeout --kill-after=10 "$guest_limit" qemu-system-x86_64 \
    -accel tcg -machine pc -smp 2 -m 768 -nodefaults -no-reboot -display none \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4 kp.out=$results kp.script=$here/guest-cases.sh" \
    -serial "file:$console" \
    -device qemu-xhci,id=xhci \
    -chardev "socket,id=adapter,path=$socket" -device usb-redir,chardev=adapter,bus=xhci.0 \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    </dev/null || qemu_status=$?
echo "gpio-kernel: guest ran $(($(date +%s) - started)) s" >&2
kill "$adapter_pid" 2>/dev/null || true
wait "$adapter_pid" 2>/dev/null || true

judged=0
python3 "$here/judge.py" --results "$results" --qemu-status "$qemu_status" ${bench:+--bench} \
    ${panel_skip:+--panel-skipped "$panel_skip"} || judged=$?
[ -z "$bench" ] || exit "$judged"
if [ "$judged" -ne 0 ]; then
    for f in "$results"/*.err "$results"/*.out; do
        [ -s "$f" ] && { echo "---- ${f##*/} ----"; head -n 40 "$f"; } >&2
    done
    echo "---- adapter record ----" >&2
    cat "$record" >&2
    echo "---- guest console ($console) ----" >&2
    cat "$console" >&2
    echo "---- end of guest console; records in $results ----" >&2
    exit 1
fi
echo "gpio-kernel: all checks passed" >&2
