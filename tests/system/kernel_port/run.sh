#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The kernel-port proof: boots Debian's own kernel in an emulated PC whose parallel port
# sits at 0x378, runs the panel there against the real parport_pc and ppdev drivers and
# checks, from a root sampler's record of the data register, what reached the port.
#
#   run.sh --work DIR --sampler FILE --writer FILE [--program FILE]
#
# Without --program only the machinery is proved (boot, drivers, device node, group lp,
# sampler).  Exits 0 when every check passed; otherwise prints the guest's console.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

work= sampler= writer= program=
while [ $# -gt 0 ]; do
    case $1 in
        --work) work=$2; shift 2 ;;
        --sampler) sampler=$2; shift 2 ;;
        --writer) writer=$2; shift 2 ;;
        --program) program=$2; shift 2 ;;
        *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$work" ] && [ -x "$sampler" ] && [ -x "$writer" ] || { echo "run.sh: --work, --sampler and --writer are needed" >&2; exit 2; }

# Whole guest run, boot to power-off; the cases need well under half of it.
readonly guest_limit=${KERNEL_PORT_GUEST_LIMIT:-300}

# The Debian kernel installed for the guest, whatever the host itself runs.
kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] || { echo "no /boot/vmlinuz-*-amd64: install linux-image-amd64" >&2; exit 1; }
kver=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$kver" ] || { echo "no /lib/modules/$kver for $kernel" >&2; exit 1; }
command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86_64 not found: install qemu-system-x86" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
results=$work/results
rm -rf "$results"
mkdir -p "$results"
console=$work/console.log
# Both paths go on the kernel's command line and into qemu's option lists.
case "$results$here" in
    *[[:space:],]*) echo "run.sh: $results or $here holds a space or comma; use another build folder" >&2; exit 1 ;;
esac
: >"$console"

{
    printf 'SAMPLER=%q\nWRITER=%q\n' "$(realpath "$sampler")" "$(realpath "$writer")"
    printf 'PROGRAM=%q\n' "${program:+$(realpath "$program")}"
    echo "# The << button, relative to the window's client area."
    echo "LEFT_BUTTON_X=60 LEFT_BUTTON_Y=120"
} >"$results/guest.env"

"$here/make-initramfs.sh" "$kver" "$here/init" "$work/initramfs.cpio.gz"

echo "kernel-port: booting $kernel (software emulation)" >&2
started=$(date +%s)
# -nodefaults: only the devices named here; the parallel port's far side goes nowhere.
qemu_status=0
timeout --kill-after=10 "$guest_limit" qemu-system-x86_64 \
    -accel tcg -machine pc -smp 2 -m 768 -nodefaults -no-reboot -display none \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4 kp.out=$results kp.script=$here/guest-cases.sh" \
    -serial "file:$console" \
    -chardev null,id=lpt0 -device isa-parallel,chardev=lpt0,iobase=0x378,irq=7 \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    </dev/null || qemu_status=$?
echo "kernel-port: guest ran $(($(date +%s) - started)) s" >&2

# ---- judging -------------------------------------------------------------------------
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*" >&2; }
fact() { sed -n "s/^$1=//p" "$results/facts" 2>/dev/null | tail -n 1; }
status_of() { grep -m 1 '^varelto: ' "$results/$1.err" 2>/dev/null || true; }
# Does the status line of CASE match every extended regex given (case-insensitive)?
says() {
    local line pattern
    line=$(status_of "$1"); shift
    [ -n "$line" ] || return 1
    for pattern in "$@"; do grep -qiE -- "$pattern" <<<"$line" || return 1; done
}

# Reads a sampler record: the preset byte, then what the program wrote.  Prints
# "first forward backward switches bad count median min max" (times in ms).
summarise() {
    [ -f "$1" ] || { echo "none 0 0 0 0 0 0 0 0"; return; }
    awk '
        NR == 1 { next }                      # the preset byte, before the program ran
        { t[++n] = $1 / 1000; v[n] = $2 }
        END {
            f = 0; b = 0; bad = 0; sw = 0; last = ""
            for (i = 2; i <= n; i++) {
                step = v[i-1] "-" v[i]
                if (step == "1-2" || step == "2-4" || step == "4-1") { f++; dir = "f" }
                else if (step == "1-4" || step == "4-2" || step == "2-1") { b++; dir = "b" }
                else { bad++; dir = "" }
                if (dir != "" && last != "" && dir != last) sw++
                if (dir != "") last = dir
                d[i-1] = t[i] - t[i-1]
            }
            if (n >= 1 && v[1] != 1 && v[1] != 2 && v[1] != 4) bad++
            m = n - 1
            for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
            med = m > 0 ? d[int((m + 1) / 2)] : 0
            printf "%s %d %d %d %d %d %.0f %.0f %.0f\n", (n ? v[1] : "none"), f, b, sw, bad, n,
                med, (m > 0 ? d[1] : 0), (m > 0 ? d[m] : 0)
        }' "$1"
}
values() { awk 'NR > 1 { printf "%s ", $2 }' "$1" | cut -c1-200; }
written_count() { awk 'NR > 1' "$1" 2>/dev/null | wc -l; }

# Whatever the guest got through is judged, even when it did not finish.
[ -f "$results/guest.done" ] || fail "the guest did not finish its cases (qemu exit status $qemu_status)"
if [ -f "$results/facts" ]; then
    # The machinery, apart from the panel
    [ "$(fact parport-before-load)" = absent ] && pass "no parallel-port driver before loading one" ||
        fail "parport present before loading the drivers: $(fact parport-before-load)"
    [ "$(fact node)" = "character special file lp 660" ] || [ "$(fact node)" = "character special file 7 660" ] &&
        pass "/dev/parport0 is group lp, mode 0660" || fail "/dev/parport0: $(fact node)"
    [ "$(fact base-addr | awk '{print $1}')" = 888 ] && pass "parport0 sits at 888" ||
        fail "parport0 base address: $(fact base-addr)"
    [ "$(fact writer-in-lp)" = 0 ] && [ "$(values "$results/writer.samples")" = "1 2 4 " ] &&
        pass "a user in group lp writes 1 2 4 through ppdev; the sampler reads them back" ||
        fail "writer in group lp: status $(fact writer-in-lp), sampled: $(values "$results/writer.samples") $(cat "$results/writer.err")"
    [ "$(fact writer-not-in-lp)" != 0 ] && grep -q 'Permission denied' "$results/writer-no-lp.err" &&
        pass "a user outside group lp is refused by the node" ||
        fail "writer outside group lp: status $(fact writer-not-in-lp), $(cat "$results/writer-no-lp.err")"
fi

# A case in which the program must leave the port alone: the sampler saw only its preset.
untouched() {
    local name=$1 what=$2; shift 2
    if says "$name" "$@"; then pass "$what: status \"$(status_of "$name")\""
    else fail "$what: status \"$(status_of "$name")\" does not match: $*"; fi
    local n; n=$(written_count "$results/$name.samples")
    if [ -s "$results/$name.samples" ] && [ "$n" -eq 0 ]; then pass "$what: nothing reached the port"
    else fail "$what: the port saw $(values "$results/$name.samples")(sampler: $(cat "$results/$name.sampler-err"))"; fi
}

# Step periods on the emulated CPU are loose; a steady 300 ms shows in the median.
readonly median_low=250 median_high=400 step_low=100 step_high=1500

if [ -f "$results/facts" ] && [ -n "$program" ]; then
    untouched no-driver "no parallel-port driver loaded" 'simulated' 'no parallel-port support|parport_pc'
    untouched no-permission "user outside group lp" 'simulated' 'permission denied' 'group lp'
    untouched held-by-lp "printer driver lp on the port" 'simulated' 'held by' '\blp\b'

    if says drive 'driving' '/dev/parport0' '0x378' && ! says drive 'simulated'; then
        pass "in group lp: status \"$(status_of drive)\""
    else fail "in group lp: status \"$(status_of drive)\" does not say it drives /dev/parport0 (0x378)"; fi
    lines=$(grep -c '^varelto: ' "$results/drive.err" || true)
    if [ "$lines" -eq 1 ]; then pass "the status went to standard error once, nothing per step"
    else fail "the driving copy wrote $lines status lines to standard error"; fi
    if says second 'simulated' 'held by|in use|busy' 'another program|second copy'; then
        pass "second copy: status \"$(status_of second)\""
    else fail "second copy: status \"$(status_of second)\" does not say the port is in use"; fi

    read -r first forward backward switches bad count median shortest longest < <(summarise "$results/drive.samples")
    echo "      drive: $count bytes, step median ${median} ms (${shortest}-${longest}): $(values "$results/drive.samples")" >&2
    if [ "$first" = 1 ] && [ "$bad" -eq 0 ] && [ "$backward" -eq 0 ] && [ "$forward" -ge 10 ]; then
        pass "the port saw 1, then 2 4 1 2 4 ... ($forward steps, nothing else, the second copy left it alone)"
    else fail "sequence: first $first, $forward forward, $backward backward, $bad out of order"; fi
    if [ "$median" -ge $median_low ] && [ "$median" -le $median_high ] &&
        [ "$shortest" -ge $step_low ] && [ "$longest" -le $step_high ]; then
        pass "step period about 300 ms (median $median, $shortest-$longest ms)"
    else fail "step period: median $median ms, $shortest-$longest ms; wanted median $median_low-$median_high, steps $step_low-$step_high"; fi

    read -r first forward backward switches bad count median shortest longest < <(summarise "$results/click.samples")
    echo "      click: $count bytes, $(values "$results/click.samples")" >&2
    if [ "$first" = 1 ] && [ "$bad" -eq 0 ] && [ "$switches" -eq 1 ] && [ "$forward" -ge 2 ] && [ "$backward" -ge 3 ]; then
        pass "a click on << turned 1 2 4 ... into 1 4 2 ... on the port"
    else fail "click on << at (60, 120) in window $(fact click-window): first $first, $forward forward, then $switches turns, $backward backward, $bad out of order"; fi
fi

if [ -f "$results/facts" ]; then
    if grep -q '^left-running=' "$results/facts"; then
        fail "did not end on SIGTERM within 5 s: $(sed -n 's/^left-running=//p' "$results/facts" | tr '\n' ';')"
    else pass "every program and sampler ended on SIGTERM"; fi
fi

if [ "$failures" -ne 0 ]; then
    for f in "$results"/*err "$results"/*.xdotool "$results"/xvfb.log; do
        [ -s "$f" ] && { echo "---- ${f##*/} ----"; cat "$f"; } >&2
    done
    echo "---- guest console ($console) ----" >&2
    cat "$console" >&2
    echo "---- end of guest console; records in $results ----" >&2
    exit 1
fi
echo "kernel-port: all checks passed" >&2
