#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The kernel-port proof: boots Debian's own kernel in an emulated PC with parallel ports
# at 0x378, 0x278 and 0xd010 (where a PCI or PCIe card's port would sit), runs the panel
# there against the real parport_pc and ppdev drivers, loaded in several ways, and checks
# from a root sampler's record of the data registers what reached each port.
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

# Whole guest run, boot to power-off: three minutes on a shared two-core machine, twice
# that when other work keeps it busy.
readonly guest_limit=${KERNEL_PORT_GUEST_LIMIT:-480}

# The emulated PC's parallel ports, ADDRESS:IRQ: the two legacy ones, and one at an
# address only a card's firmware would choose.  The firmware (ACPI) lists them in the
# reverse of the order they are made in, so they are made last first: 0x378 is parport0.
readonly ports=(0x378:7 0x278:5 0xd010:3)
registers=${ports[*]%:*}
port_devices=()
for ((i = ${#ports[@]} - 1; i >= 0; i--)); do
    port_devices+=(-chardev "null,id=lpt$i"
        -device "isa-parallel,index=$i,iobase=${ports[i]%:*},irq=${ports[i]#*:},chardev=lpt$i")
done

# The step period (ms) the panel is brought to before its display stalls: the shortest.
readonly stall_period=20
# Clicks on + in one round: from 300 ms, three more than the fourteen that reach it.
readonly plus_clicks=17

# Starts that must end at once and touch no port: the exit status wanted, then the
# arguments.  The guest gives them no X server to reach.
readonly no_run_table='
0 --help
0 --version
2 --port /dev/null
2 --port /etc/passwd
2 --port 0x10000
'

# The Debian kernel installed for the guest, whatever the host itself runs.
kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$kernel" ] || { echo "no /boot/vmlinuz-*-amd64: install linux-image-amd64" >&2; exit 1; }
kver=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$kver" ] || { echo "no /lib/modules/$kver for $kernel" >&2; exit 1; }
command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86_64 not found: install qemu-system-x86" >&2; exit 1; }
# The guest runs this machine's own tools.
for tool in setpriv taskset ${program:+prlimit Xvfb xdotool openbox wmctrl}; do
    command -v "$tool" >/dev/null ||
        { echo "$tool not found: run scripts/setup scripts/packages-test/kernel-port.txt" >&2; exit 1; }
done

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
    printf 'REGISTERS=%q\n' "$registers"
    printf 'NO_RUN_ARGUMENTS=%q\n' "$(sed -n 's/^[0-9]* //p' <<<"$no_run_table")"
    echo "# The << and + buttons, relative to the window's client area."
    echo "LEFT_BUTTON_X=60 LEFT_BUTTON_Y=120"
    echo "PLUS_BUTTON_X=210 PLUS_BUTTON_Y=65"
    echo "# Each + takes 20 ms off the 300 ms a panel starts at, down to 20 (drive/step_period.h):"
    echo "# 14 clicks reach it, more leave it there."
    printf 'PLUS_CLICKS=%q SHORTEST_PERIOD_MS=%q\n' "$plus_clicks" "$stall_period"
} >"$results/guest.env"

"$here/make-initramfs.sh" "$kver" "$here/init" "$work/initramfs.cpio.gz"

echo "kernel-port: booting $kernel (software emulation)" >&2
started=$(date +%s)
# -nodefaults: only the devices named here; the parallel ports' far side goes nowhere.
# preempt=full: the sampler, at a real-time priority, takes the CPU even from a process
# busy in the kernel (loading a program over 9p is slow on an emulated CPU), so it sees
# every byte.
qemu_status=0
timeout --kill-after=10 "$guest_limit" qemu-system-x86_64 \
    -accel tcg -machine pc -smp 2 -m 768 -nodefaults -no-reboot -display none \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 rdinit=/init panic=-1 loglevel=4 preempt=full kp.out=$results kp.script=$here/guest-cases.sh" \
    -serial "file:$console" \
    "${port_devices[@]}" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    </dev/null || qemu_status=$?
echo "kernel-port: guest ran $(($(date +%s) - started)) s" >&2

# ---- judging -------------------------------------------------------------------------
# Every check runs, whatever record is missing or malformed.
set +e +o pipefail
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*" >&2; }
fact() { sed -n "s/^$1=//p" "$results/facts" 2>/dev/null | tail -n 1; }
status_of() { grep -m 1 '^varelto: ' "$results/$1.err" 2>/dev/null || true; }
last_status_of() { grep '^varelto: ' "$results/$1.err" 2>/dev/null | tail -n 1; }
status_lines() { grep -c '^varelto: ' "$results/$1.err" 2>/dev/null || true; }
# Does the status line of PANEL match every extended regex given (case-insensitive)?
says() {
    local line pattern
    line=$(status_of "$1"); shift
    [ -n "$line" ] || return 1
    for pattern in "$@"; do grep -qiE -- "$pattern" <<<"$line" || return 1; done
}
# The sampler's record of REGISTER during CASE.
record() { echo "$results/$1.$2.samples"; }
# A moment the guest marked, in microseconds on the samples' clock.
mark() { fact "mark.$1"; }

# Reads a sampler record: the preset byte, then what the program wrote; a 0 at the very
# end is the port let go of, not part of the sequence.  Prints "first last forward
# backward switches bad count median min max first_at last_at held": the first byte of
# the sequence, the last byte of all, step counts, every write, the step times after the
# first step in ms, when the first and last writes came (us), and how long the first
# byte stood before the first step (ms).
summarise() {
    [ -f "$1" ] || { echo "none none 0 0 0 0 0 0 0 0 0 0 0"; return; }
    awk '
        NR == 1 { next }                      # the preset byte, before the program ran
        { t[++n] = $1; v[n] = $2 }
        END {
            m = (n > 0 && v[n] == 0) ? n - 1 : n
            f = 0; b = 0; bad = 0; sw = 0; last = ""; s = 0
            for (i = 2; i <= m; i++) {
                step = v[i-1] "-" v[i]
                if (step == "1-2" || step == "2-4" || step == "4-1") { f++; dir = "f" }
                else if (step == "1-4" || step == "4-2" || step == "2-1") { b++; dir = "b" }
                else { bad++; dir = "" }
                if (dir != "" && last != "" && dir != last) sw++
                if (dir != "") last = dir
                if (i > 2) d[++s] = (t[i] - t[i-1]) / 1000
            }
            if (m >= 1 && v[1] != 1 && v[1] != 2 && v[1] != 4) bad++
            for (i = 1; i <= s; i++) for (j = i + 1; j <= s; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
            med = s > 0 ? d[int((s + 1) / 2)] : 0
            printf "%s %s %d %d %d %d %d %.0f %.0f %.0f %.0f %.0f %.0f\n", (m ? v[1] : "none"), (n ? v[n] : "none"),
                f, b, sw, bad, n, med, (s > 0 ? d[1] : 0), (s > 0 ? d[s] : 0), (n ? t[1] : 0), (n ? t[n] : 0),
                (m >= 2 ? (t[2] - t[1]) / 1000 : 0)
        }' "$1"
}
# Sets first, last, forward, backward, switches, bad, count, median, shortest, longest,
# first_at, last_at and held from the record FILE, as summarise prints them.
read_record() {
    read -r first last forward backward switches bad count median shortest longest first_at last_at held \
        < <(summarise "$1")
}
values() { awk 'NR > 1 { printf "%s ", $2 }' "$1" 2>/dev/null | cut -c1-200; }
written_count() { awk 'NR > 1' "$1" 2>/dev/null | wc -l; }
# Writes in RECORD before, or from FROM up to TO (us).
writes_before() { awk -v t="$2" 'NR > 1 && $1 < t' "$1" 2>/dev/null | wc -l; }
writes_between() { awk -v from="$2" -v to="$3" 'NR > 1 && $1 >= from && $1 <= to' "$1" 2>/dev/null | wc -l; }
# The longest time (ms) the sequence in RECORD stood still at any moment from FROM to TO,
# counting a sequence that stopped before TO up to TO.
longest_still() {
    awk -v from="$2" -v to="$3" '
        NR == 1 { next }
        { t[++n] = $1; v[n] = $2 }
        END {
            if (n > 0 && v[n] == 0) n--
            g = 0
            for (i = 2; i <= n; i++) if (t[i] >= from && t[i-1] <= to && t[i] - t[i-1] > g) g = t[i] - t[i-1]
            if (n == 0 || t[n] < to) { x = to - (n ? t[n] : from); if (x > g) g = x }
            printf "%.0f\n", g / 1000
        }' "$1" 2>/dev/null || echo 999999
}
hex() { printf '0x%x' "$1"; }
# The longest time (ms) the sequence in RECORD stood still from FROM to TO (us), as
# longest_still, less the sampler's HOLES ("FROM TO" lines, us) within it: there the
# emulated CPU the sampler shares with the panel did not run, and neither did the panel.
longest_watched_still() {
    awk -v from="$3" -v to="$4" '
        FILENAME == ARGV[1] { hole_from[++h] = $1; hole_to[h] = $2; next }
        FNR == 1 { next }
        { t[++n] = $1; v[n] = $2 }
        END {
            if (n > 0 && v[n] == 0) n--
            g = 0
            for (i = 2; i <= n + 1; i++) {
                a = i <= n ? t[i-1] : (n ? t[n] : from)
                b = i <= n ? t[i] : to
                if (b < from || a > to || b <= a) continue
                d = b - a
                for (k = 1; k <= h; k++) {
                    lo = hole_from[k] > a ? hole_from[k] : a
                    hi = hole_to[k] < b ? hole_to[k] : b
                    if (hi > lo) d -= hi - lo
                }
                if (d > g) g = d
            }
            printf "%.0f\n", g / 1000
        }' "$2" "$1" 2>/dev/null || echo 999999
}
# The time (ms) from FROM to TO (us) that lies in the sampler's HOLES.
holes_between() {
    awk -v from="$2" -v to="$3" '
        { lo = $1 > from ? $1 : from; hi = $2 < to ? $2 : to; if (hi > lo) sum += hi - lo }
        END { printf "%.0f\n", sum / 1000 }' "$1" 2>/dev/null || echo 0
}
# The median time (ms) between two writes in RECORD, both from FROM to TO (us).
median_between() {
    awk -v from="$2" -v to="$3" '
        NR == 1 || $1 < from || $1 > to { next }
        { if (seen) d[++s] = ($1 - t) / 1000; t = $1; seen = 1 }
        END {
            for (i = 1; i <= s; i++) for (j = i + 1; j <= s; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
            printf "%.0f\n", (s > 0 ? d[int((s + 1) / 2)] : 0)
        }' "$1" 2>/dev/null || echo 0
}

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
    # Every emulated port, the card's at 0xd010 too, as the firmware announces it.
    wanted= found= n=0
    for register in $registers; do wanted+="parport$n $(hex "$register") "; n=$((n + 1)); done
    while IFS== read -r port base; do found+="$port $(hex "$base") "; done \
        < <(sed -n 's/^all\.//p' "$results/facts")
    [ "$found" = "$wanted" ] && pass "plain modprobe parport_pc finds every port the firmware announces: $found" ||
        fail "plain modprobe parport_pc found: ${found:-no port}; wanted $wanted"
    [ "$(sed -n 's/^only-0x278\.//p' "$results/facts" | tr '\n' ' ')" = "parport0=632 " ] &&
        pass "modprobe parport_pc io=0x278: the only port is parport0 at 0x278" ||
        fail "modprobe parport_pc io=0x278 gave: $(sed -n 's/^only-0x278\.//p' "$results/facts" | tr '\n' ' ')"
    [ "$(fact writer-in-lp)" = 0 ] && [ "$(values "$(record writer 0x378)")" = "1 2 4 " ] &&
        pass "a user in group lp writes 1 2 4 through ppdev; the sampler reads them back" ||
        fail "writer in group lp: status $(fact writer-in-lp), sampled: $(values "$(record writer 0x378)") $(cat "$results/writer.err")"
    [ "$(fact writer-not-in-lp)" != 0 ] && grep -q 'Permission denied' "$results/writer-no-lp.err" &&
        pass "a user outside group lp is refused by the node" ||
        fail "writer outside group lp: status $(fact writer-not-in-lp), $(cat "$results/writer-no-lp.err")"
fi

# Each register in CASE, except the ones given, saw only the sampler's preset.
others_untouched() {
    local name=$1 what=$2 register n touched=
    shift 2
    for register in $registers; do
        case " $* " in *" $register "*) continue ;; esac
        n=$(written_count "$(record "$name" "$register")")
        if [ ! -s "$(record "$name" "$register")" ] || [ "$n" -ne 0 ]; then
            touched+=" $register: $(values "$(record "$name" "$register")")"
        fi
    done
    if [ -z "$touched" ]; then pass "$what"
    else fail "$what, but not so:$touched(sampler: $(cat "$results/$name.sampler-err" 2>/dev/null))"; fi
}
# A case in which the program must leave every port alone.
untouched() {
    local name=$1 what=$2; shift 2
    if says "$name" "$@"; then pass "$what: status \"$(status_of "$name")\""
    else fail "$what: status \"$(status_of "$name")\" does not match: $*"; fi
    others_untouched "$name" "$what: nothing reached any port"
}

# Step periods on the emulated CPU are loose; a steady 300 ms shows in the median.
readonly median_low=250 median_high=400 step_low=100 step_high=1500
# From modprobe ppdev to the first byte on the port: the panel looks again every 2 s.
readonly take_limit=6000

# Panels that drive one port: panel, case, register, the fewest forward steps wanted,
# and what the status line says (an extended regex).
readonly driving_table='
direct        direct     0x378  4  ^varelto: Driving I/O port 0x378 directly
by-address    by-address 0x278  4  ^varelto: Driving /dev/parport0 \(0x278\)
by-device     by-device  0x278  4  ^varelto: Driving /dev/parport0 \(0x278\)
drive         drive      0x378  10 ^varelto: Driving /dev/parport0 \(0x378\)
motor-0x278   drive      0x278  4  ^varelto: Driving /dev/parport1 \(0x278\)
card          click      0xd010 4  ^varelto: Driving /dev/parport2 \(0xd010\)
stalled       stepping   0x378  100 ^varelto: Driving /dev/parport0 \(0x378\)
rt-limit      stepping   0x278  3  ^varelto: Driving /dev/parport1 \(0x278\), real-time priority 20$
rt-none       stepping   0xd010 3  ^varelto: Driving /dev/parport2 \(0xd010\), normal priority: RLIMIT_RTPRIO is 0, .+
'
# Starts for a port a panel already drives: the start, how it named the port, the
# running panel, its case and register.
readonly again_table='
by-address-again  /dev/parport0 by-address  by-address 0x278
by-device-again   632           by-device   by-device  0x278
drive-again       default       drive       drive      0x378
'
# How each panel ended and what its register must keep: panel, case, register, how,
# --on-exit.
readonly ending_table='
direct        direct     0x378  SIGTERM   hold
late-ppdev    late-ppdev 0x378  SIGHUP    hold
by-address    by-address 0x278  SIGTERM   hold
drive         drive      0x378  SIGTERM   hold
click         click      0x378  close-box hold
by-device     by-device  0x278  SIGINT    release
motor-0x278   drive      0x278  SIGTERM   release
card          click      0xd010 close-box release
stalled       stepping   0x378  close-box hold
rt-limit      stepping   0x278  SIGTERM   hold
rt-none       stepping   0xd010 SIGTERM   hold
'

# The panels started for real-time priority: panel, its RLIMIT_RTPRIO (soft and hard),
# and its threads not at normal priority, as NAME:POLICY:PRIORITY (1 is SCHED_FIFO).
readonly priority_table='
rt-limit 20 varelto-step:1:20
rt-none  0
'

if [ -f "$results/facts" ] && [ -n "$program" ]; then
    untouched no-driver "no parallel-port driver loaded" 'simulated' 'no parallel-port support|parport_pc'
    # Had a 4 reached 0xcf9, the guest would have reset and powered off here.
    untouched direct-reset "root, --port 0xcf9 (the chipset's reset register)" 'simulated' \
        'no direct access to 0xcf9' 'nothing says a parallel port is there'
    untouched only-0x278 "only a port at 0x278, default start" 'simulated' 'no parallel port at 0x378' \
        'parport0 at 0x278' 'varelto --port 0x278'
    untouched no-permission "user outside group lp" 'simulated' 'permission denied' 'group lp'
    untouched held-by-lp "printer driver lp on the port" 'simulated' 'held by' '\blp\b'

    while read -r panel name register steps status; do
        [ -n "$panel" ] || continue
        what="$panel ($register)"
        if grep -qE -- "$status" <<<"$(status_of "$panel")"; then
            pass "$what: status \"$(status_of "$panel")\""
        else fail "$what: status \"$(status_of "$panel")\" does not match /$status/"; fi
        lines=$(status_lines "$panel")
        if [ "$lines" -eq 1 ]; then pass "$what: the status went to standard error once, nothing per step"
        else fail "$what: wrote $lines status lines to standard error"; fi
        read_record "$(record "$name" "$register")"
        echo "      $panel: $count bytes on $register, step median ${median} ms (${shortest}-${longest}): $(values "$(record "$name" "$register")")" >&2
        if [ "$first" = 1 ] && [ "$bad" -eq 0 ] && [ "$backward" -eq 0 ] && [ "$forward" -ge "$steps" ]; then
            pass "$what: $register saw 1, then 2 4 1 2 4 ... ($forward steps, nothing else)"
        else fail "$what: sequence on $register: first $first, $forward forward, $backward backward, $bad out of order"; fi
        # The start-up byte stands for a step like any other before the first step.
        if [ "$first" = 1 ] && [ "$held" -ge $step_low ]; then pass "$what: the start-up 1 stood $held ms before the first step"
        else fail "$what: the start-up byte $first stood $held ms before the first step; wanted at least $step_low"; fi
    done <<<"$driving_table"
    others_untouched direct "driving 0x378 directly left 0x278 and 0xd010 alone" 0x378
    others_untouched by-address "--port 0x278 left 0x378 and 0xd010 alone" 0x278
    others_untouched by-device "--port /dev/parport0 (at 0x278) left 0x378 and 0xd010 alone" 0x278

    read_record "$(record drive 0x378)"
    # After the first step; the one before it is judged above.
    if [ "$median" -ge $median_low ] && [ "$median" -le $median_high ] &&
        [ "$shortest" -ge $step_low ] && [ "$longest" -le $step_high ]; then
        pass "step period about 300 ms (median $median, $shortest-$longest ms)"
    else fail "step period: median $median ms, $shortest-$longest ms; wanted median $median_low-$median_high, steps $step_low-$step_high"; fi

    # With every port there, the default drives 0x378 only; the other motors run beside it.
    others_started=$(mark drive.others)
    before=
    for register in $registers; do
        [ "$register" = 0x378 ] && continue
        n=$(writes_before "$(record drive "$register")" "${others_started:-0}")
        [ "$n" -eq 0 ] || before+=" $register: $n bytes"
    done
    if [ -n "$others_started" ] && [ -z "$before" ]; then
        pass "with every port there, the default start drove 0x378 only"
    else fail "with every port there, the default start alone reached other ports:${before:- (no mark)}"; fi
    read_record "$(record drive 0x278)"
    side_from=$first_at
    side_to=$(mark motor-0x278.end)
    alongside=$(writes_between "$(record drive 0x378)" "$side_from" "${side_to:-0}")
    own=$(writes_between "$(record drive 0x278)" "$side_from" "${side_to:-0}")
    if [ "$side_from" -gt 0 ] && [ "$alongside" -ge 4 ] && [ "$own" -ge 4 ]; then
        pass "two motors at once: 0x378 stepped $alongside times while 0x278 stepped $own times"
    else fail "two motors at once: 0x378 stepped $alongside times while 0x278 stepped $own times"; fi

    # A second start for a driven port goes, and the running panel never misses a step.
    while read -r again named panel name register; do
        [ -n "$again" ] || continue
        what="second start for $register ($named)"
        err_lines=$(grep -c . "$results/$again.err" 2>/dev/null || true)
        if [ "$(fact "exit.$again")" = 0 ] && [ "$err_lines" -eq 1 ] &&
            says "$again" "^varelto: a panel for $register is already running"; then
            pass "$what: exit 0, \"$(status_of "$again")\""
        else fail "$what: exit $(fact "exit.$again"), standard error: $(tr '\n' '|' <"$results/$again.err" 2>/dev/null)"; fi
        still=$(longest_still "$(record "$name" "$register")" "$(mark "$again.start")" "$(mark "$again.end")")
        read_record "$(record "$name" "$register")"
        if [ -n "$(mark "$again.start")" ] && [ "$still" -le $step_high ] && [ "$bad" -eq 0 ] && [ "$backward" -eq 0 ]; then
            pass "$what: $panel stepped on meanwhile (longest step $still ms, nothing out of the ring)"
        else fail "$what: $panel stood still $still ms meanwhile; $bad out of order, $backward backward"; fi
    done <<<"$again_table"

    # Before ppdev, the port's node is missing; it is taken within a few seconds of it.
    if says late-ppdev 'simulated' 'ppdev' &&
        grep -qE "^varelto: Driving /dev/parport0 \(0x378\)" <<<"$(last_status_of late-ppdev)"; then
        pass "started before ppdev: \"$(status_of late-ppdev)\", then \"$(last_status_of late-ppdev)\""
    else fail "started before ppdev: status lines: $(grep '^varelto: ' "$results/late-ppdev.err" 2>/dev/null | tr '\n' '|')"; fi
    loaded=$(mark late-ppdev.ppdev)
    read_record "$(record late-ppdev 0x378)"
    echo "      late-ppdev: $count bytes on 0x378: $(values "$(record late-ppdev 0x378)")" >&2
    early=$(writes_before "$(record late-ppdev 0x378)" "${loaded:-0}")
    taken=$(( (first_at - ${loaded:-0}) / 1000 ))
    if [ -n "$loaded" ] && [ "$early" -eq 0 ] && [ "$first_at" -gt 0 ] && [ "$taken" -le $take_limit ] &&
        [ "$first" != none ] && [ "$bad" -eq 0 ] && [ "$backward" -eq 0 ] && [ "$forward" -ge 3 ]; then
        pass "taken $taken ms after modprobe ppdev: the current byte $first, then on round the ring ($forward steps)"
    else fail "after modprobe ppdev: $early bytes before it, first byte $first after $taken ms (limit $take_limit), $forward forward, $backward backward, $bad out of order"; fi
    others_untouched late-ppdev "the panel waiting for ppdev left 0x278 and 0xd010 alone" 0x378

    read_record "$(record click 0x378)"
    echo "      click: $count bytes, $(values "$(record click 0x378)")" >&2
    if [ "$first" = 1 ] && [ "$bad" -eq 0 ] && [ "$switches" -eq 1 ] && [ "$forward" -ge 2 ] && [ "$backward" -ge 3 ]; then
        pass "a click on << turned 1 2 4 ... into 1 4 2 ... on the port (clicks sent: $(fact click-rounds))"
    else fail "click on << at (60, 120) in window $(fact click-window): first $first, $forward forward, then $switches turns, $backward backward, $bad out of order"; fi

    # The display stalled: the steps went on through it at their period, in the ring's
    # order.  The gap allowed is loose (an emulated CPU on a busy host), and leaves out
    # the moments the host did not run the emulated CPU at all (the sampler's holes); a
    # stepping thread that waited for the display would stand still the whole three
    # seconds.
    stalled=$(record stepping 0x378)
    read_record "$stalled"
    fast=$(mark stall.fast) from=$(mark stall.start) to=$(mark stall.end)
    before=$(median_between "$stalled" "${fast:-0}" "${from:-0}")
    during=$(writes_between "$stalled" "${from:-0}" "${to:-0}")
    raw_gap=$(longest_still "$stalled" "${from:-0}" "${to:-0}")
    gap=$(longest_watched_still "$stalled" "$results/stepping.holes" "${from:-0}" "${to:-0}")
    unseen=$(holes_between "$results/stepping.holes" "${from:-0}" "${to:-0}")
    stall_ms=$(( (${to:-0} - ${from:-0}) / 1000 ))
    expected=$(( (stall_ms - unseen) / stall_period ))
    stall_gap_limit=$((5 * stall_period))
    echo "      stalled: $count bytes; before the stall a step every $before ms (median); $during steps" \
        "in the $stall_ms ms stall ($expected expected in the $((stall_ms - unseen)) ms the CPU ran);" \
        "longest gap $gap ms ($raw_gap ms with the CPU's holes);" \
        "sampler: $(sed -n 's/^kernel_port_sampler: //p' "$results/stepping.sampler-err" | tr '\n' ' ')" >&2
    if [ -n "$fast" ] && [ "$before" -ge $((stall_period * 3 / 4)) ] && [ "$before" -le $((stall_period * 3 / 2)) ]; then
        pass "clicks on + ($(fact plus-rounds) round(s) of $plus_clicks) brought the steps to one every $before ms (median) before the stall"
    else fail "clicks on + in window $(fact stall-window) (xdotool status $(fact plus-sent)): no steady steps every $stall_period ms; median $before ms before the stall"; fi
    # T: the X server was stopped, as seen at the end of the stall.
    if [ -n "$from" ] && [ -n "$to" ] && [ "$(fact stall.xserver)" = T ] && [ "$bad" -eq 0 ] && [ "$backward" -eq 0 ] &&
        [ "$gap" -le $stall_gap_limit ] && [ "$during" -ge $((expected / 2)) ]; then
        pass "X server stopped for $stall_ms ms: $during steps meanwhile ($expected expected), longest gap $gap ms while the CPU ran (limit $stall_gap_limit), in the ring's order"
    else fail "X server stopped for $stall_ms ms (its state then $(fact stall.xserver), T wanted): $during steps ($expected expected, at least $((expected / 2)) wanted), longest gap $gap ms while the CPU ran (limit $stall_gap_limit), $backward backward, $bad out of order"; fi

    # The stepping thread's scheduling, read from each thread of the running panel: with
    # RLIMIT_RTPRIO 20 the stepping thread alone is SCHED_FIFO at 20; without, none is.
    while read -r panel limit fifo; do
        [ -n "$panel" ] || continue
        threads=$(fact "threads.$panel")
        echo "      $panel: RLIMIT_RTPRIO $(fact "rtprio.$panel"); threads (name:policy:priority): $threads" >&2
        realtime=$(tr ' ' '\n' <<<"$threads" | awk -F: '$2 != 0' | tr '\n' ' ')
        stepping=$(tr ' ' '\n' <<<"$threads" | grep -c '^varelto-step:')
        if [ "$(fact "rtprio.$panel")" = "$limit:$limit" ] && [ "$stepping" -eq 1 ] && [ "${realtime% }" = "$fifo" ]; then
            pass "$panel: RLIMIT_RTPRIO $limit, real-time threads: ${fifo:-none} (of $(wc -w <<<"$threads"))"
        else fail "$panel: RLIMIT_RTPRIO $(fact "rtprio.$panel") (wanted $limit:$limit), real-time threads: ${realtime:-none} (wanted ${fifo:-none}), $stepping stepping threads"; fi
    done <<<"$priority_table"

    # What the port keeps when the panel ends, however it is asked to end.
    while read -r panel name register how keep; do
        [ -n "$panel" ] || continue
        what="$panel ($register, --on-exit $keep) ended by $how"
        read_record "$(record "$name" "$register")"
        ended=$(mark "$panel.end")
        case $keep in
            hold) [ "$last" = 1 ] || [ "$last" = 2 ] || [ "$last" = 4 ] ;;
            release) [ "$last" = 0 ] && [ -n "$ended" ] && [ "$last_at" -ge "$ended" ] ;;
        esac && kept=yes || kept=
        if [ "$(fact "exit.$panel")" = 0 ] && [ -n "$kept" ]; then
            pass "$what: exit 0, the port keeps $last"
        else fail "$what: exit $(fact "exit.$panel"), the port ends on $last: $(values "$(record "$name" "$register")")"; fi
    done <<<"$ending_table"

    # Help, the version and refused values: the status wanted, and nothing on any port.
    row=0
    while read -r wanted arguments; do
        [ -n "$wanted" ] || continue
        row=$((row + 1))
        got=$(fact "exit.no-run-$row")
        out_lines=$(grep -c . "$results/no-run-$row.out" 2>/dev/null || true)
        err_lines=$(grep -c . "$results/no-run-$row.err" 2>/dev/null || true)
        if [ "$wanted" = 0 ]; then [ "$got" = 0 ] && [ "$out_lines" -ge 1 ] && [ "$err_lines" -eq 0 ]
        else [ "$got" = "$wanted" ] && [ "$err_lines" -eq 1 ] && grep -q '^varelto: .*--help' "$results/no-run-$row.err"
        fi && pass "varelto $arguments: exit $got, $([ "$wanted" = 0 ] && echo "$out_lines lines out" ||
            echo "\"$(cat "$results/no-run-$row.err")\"")" ||
            fail "varelto $arguments: exit $got (wanted $wanted), standard error: $(tr '\n' '|' <"$results/no-run-$row.err" 2>/dev/null)"
    done <<<"$no_run_table"
    others_untouched no-permission "help, the version and the refused values reached no port and no display"
fi

if [ -f "$results/facts" ]; then
    if grep -q '^left-running=' "$results/facts"; then
        fail "did not end within 15 s of a signal or a close request: $(sed -n 's/^left-running=//p' "$results/facts" | tr '\n' ';')"
    else pass "every program and sampler ended when asked"; fi
fi

if [ "$failures" -ne 0 ]; then
    for f in "$results"/*err "$results"/*.xdotool "$results"/xvfb.log "$results"/openbox.log; do
        [ -s "$f" ] && { echo "---- ${f##*/} ----"; cat "$f"; } >&2
    done
    echo "---- guest console ($console) ----" >&2
    cat "$console" >&2
    echo "---- end of guest console; records in $results ----" >&2
    exit 1
fi
echo "kernel-port: all checks passed" >&2
