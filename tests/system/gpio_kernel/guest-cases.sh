#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs inside the test guest, as root, chrooted into the host's root (read-only) with
# the results folder writable at its host path.  It only gathers facts: the programs'
# output and exit status, and moments written into the adapter's own record on the host
# (mark), where every change of the lines is.  The host judges after power-off.
#   guest-cases.sh RESULTS_DIR        (RESULTS_DIR/guest.env names the executables)
set -u
out=$1
# shellcheck source=/dev/null
. "$out/guest.env" # STEPPER, PROGRAM (empty: the machinery only), CONTROL, LABEL, ...

# What the user runs is copied into the guest's own scratch space first: the build tree
# may lie where the unprivileged user cannot reach it.
staged=$(mktemp -d /tmp/gpio-kernel-bin.XXXXXX) && chmod 755 "$staged" || exit 1
for var in STEPPER PROGRAM; do
    [ -n "${!var}" ] || continue
    copy=$staged/$(basename "${!var}")
    cp "${!var}" "$copy" && chmod 755 "$copy" || exit 1
    printf -v "$var" '%s' "$copy"
done

export PATH=/usr/sbin:/usr/bin:/sbin:/bin
readonly user=4321 # no passwd entry: nothing of the host's users is needed
readonly wait_limit=60 # seconds for anything to start on the emulated CPU
readonly end_limit=15  # seconds a program has to end once asked
gpio_group=$(getent group plugdev | cut -d: -f3)
readonly gpio_group=${gpio_group:-46}

say() { echo "guest: [$(cut -d' ' -f1 /proc/uptime)] $*"; }
fact() { echo "$1=$2" >>"$out/facts"; }

# Asks the adapter model on the host to do REQUEST (unplug, plug, mark.NAME) and waits
# until it has: its record then holds the moment on the host's clock.
ask_adapter() {
    local deadline=$((SECONDS + 10))
    # Made whole under another name first: the adapter may act on it at any moment.
    : >"$CONTROL/.$1" && mv "$CONTROL/.$1" "$CONTROL/$1"
    while [ -e "$CONTROL/$1" ]; do
        [ $SECONDS -lt $deadline ] || { say "the adapter did not take $1"; rm -f "$CONTROL/$1"; return 1; }
        sleep 0.02
    done
}
mark() { ask_adapter "mark.$1"; }

# Sets user_cmd to run a command as the unprivileged user, in the GPIO devices' group
# (gpio) or in none, with no capabilities and a clean environment.
as_user() {
    local membership=(--clear-groups)
    [ "$1" = gpio ] && membership=(--groups="$gpio_group")
    user_cmd=(setpriv --reuid="$user" --regid="$user" "${membership[@]}" --inh-caps=-all --
        env -i --default-signal=INT PATH=/usr/bin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/home/runtime
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
}

. "${BASH_SOURCE[0]%/*}/../guest_processes.sh" # running, reap
wait_for_line() {
    local file=$1 pattern=$2 pid=$3 deadline=$((SECONDS + wait_limit))
    until grep -qE -- "$pattern" "$file" 2>/dev/null; do
        running "$pid" || { grep -qE -- "$pattern" "$file" 2>/dev/null; return; }
        [ $SECONDS -lt $deadline ] || { say "timed out waiting for /$pattern/ in $file"; return 1; }
        sleep 0.1
    done
}

# Programs run in the background under a name: NAME.out, NAME.err, facts exit.NAME, and
# the marks NAME.start and NAME.end in the adapter's record.
declare -A pid_of=()
launch() {
    local name=$1 groups=$2
    shift 2
    as_user "$groups"
    mark "$name.start"
    "${user_cmd[@]}" "$@" >"$out/$name.out" 2>"$out/$name.err" &
    pid_of[$name]=$!
}
# Ends NAME with SIGNAL (or waits, with "wait", for at most LIMIT seconds) and records
# how.
finish() {
    local name=$1 signal=$2 limit=${3:-$end_limit}
    [ "$signal" = wait ] || { mark "$name.end"; kill "-$signal" "${pid_of[$name]}" 2>/dev/null; }
    reap "$name" "${pid_of[$name]}" "$limit"
    fact "exit.$name" "$ended_status"
    [ "$signal" = wait ] && mark "$name.end"
    return 0
}
# Runs a command as the user in group gpio in the foreground: for a start that must end
# by itself at once.
run_once() {
    local name=$1
    shift
    as_user gpio
    mark "$name.start"
    timeout --kill-after=5 "$wait_limit" "${user_cmd[@]}" "$@" >"$out/$name.out" 2>"$out/$name.err"
    fact "exit.$name" $?
    mark "$name.end"
}
# Waits until the record has N lines of STEP from the stepper NAME.
wait_for_steps() {
    local name=$1 n=$2 deadline=$((SECONDS + wait_limit))
    local made
    until made=$(grep -c '^STEP ' "$out/$name.out" 2>/dev/null); [ "${made:-0}" -ge "$n" ]; do
        running "${pid_of[$name]}" && [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}
# Waits until the adapter's record (shared with the guest) shows N steps, each one line
# lit alone, since its last line matching the extended regex SINCE.
wait_for_record_steps() {
    local deadline=$((SECONDS + wait_limit))
    until awk -v n="$1" -v since="$2" '
            $0 ~ since { lit = 0 }
            /^LINES / { b = $NF; sub(/byte=/, "", b); b += 0
                        if (b > 0) { while (b % 2 == 0) b /= 2; if (b == 1) lit++ } }
            END { exit lit < n }' "$out/adapter.record"; do
        [ $SECONDS -lt $deadline ] || { say "no $1 steps since /$2/ in the adapter's record"; return 1; }
        sleep 0.2
    done
}
# Between cases: every line of the chip put low, so each case starts from a known state.
# The mark low.NAME ends case NAME's stretch of the record: the host judges what the case
# left on the lines there, by the case's name.  That the lines did go low is the fact
# low.NAME (the last byte the record shows; 0 when all are low).
all_low() {
    local name=$1 deadline=$((SECONDS + 10)) last
    mark "low.$name"
    "$STEPPER" "$LABEL" low 2>>"$out/low.$name.err" || say "could not put the lines low after $name"
    until last=$(awk '/^LINES / { b = $NF } END { sub(/byte=/, "", b); print b + 0 }' "$out/adapter.record")
        [ "$last" = 0 ] || [ $SECONDS -ge $deadline ]; do
        sleep 0.1
    done
    fact "low.$name" "$last"
}
# Pulls the adapter out for SECONDS, then plugs it back in.
replug() {
    ask_adapter unplug
    sleep "$1"
    ask_adapter plug
}
# Our stand-in for udev's rule: every GPIO chip's node to the group, mode 0660, also for
# a chip that comes back under a new number.
give_nodes_to_group() {
    while :; do
        find /dev -maxdepth 1 -name 'gpiochip*' ! -group "$gpio_group" \
            -exec chgrp "$gpio_group" {} + -exec chmod 0660 {} + 2>/dev/null
        sleep 0.1
    done
}
# The device node of the adapter's chip: the one whose device sits under the CP2112
# (USB 10c4:ea90) in sysfs, whatever number it has now.
chip_node() {
    local dir
    for dir in /sys/bus/gpio/devices/gpiochip*; do
        case $(readlink -f "$dir") in
            *:10C4:EA90.*) echo "/dev/${dir##*/}"; return ;;
        esac
    done
}

mkdir -p /tmp/home/runtime
chown -R "$user:$user" /tmp/home
chmod 700 /tmp/home/runtime
: >"$out/facts"

# 1. The adapter's driver chain, from the host's module tree.
fact chips-before "$(ls /dev/gpiochip* 2>/dev/null | tr '\n' ' ')"
mark modules
for module in xhci_pci usbhid hid_cp2112; do modprobe "$module" || say "modprobe $module failed"; done
give_nodes_to_group &
nodes_pid=$!
deadline=$((SECONDS + wait_limit))
until [ -n "$(ls /dev/gpiochip* 2>/dev/null)" ] || [ $SECONDS -ge $deadline ]; do sleep 0.05; done
mark chip
sleep 0.3
node=$(chip_node)
fact node "$node $(stat -c '%F %G %a' "$node" 2>&1)"
fact driver "$(dmesg | grep -m 1 -oE 'cp2112 [^ ]+: .*' || true)"

# Timing only: many short steps of the stand-in, for the figures.
if [ -n "$BENCH" ]; then
    say "bench"
    launch bench gpio "$STEPPER" "$LABEL" 0,1,2 "$BENCH_STEPS" "$BENCH_PERIOD_MS"
    finish bench wait "$wait_limit"
    echo done >"$out/guest.done"
    exit 0
fi

# 2. The machinery: an unprivileged stepper in the group drives the lines through the
#    kernel's hid-cp2112 and the adapter records them; outside the group it is refused.
say "case stand-in"
launch stand-in gpio "$STEPPER" "$LABEL" 0,1,2 9 100
finish stand-in wait
all_low stand-in

# Every step as one request for the three lines: the driver writes them one by one.
say "case together"
launch together gpio "$STEPPER" "$LABEL" 0,1,2 9 100 together
finish together wait
all_low together

say "case no-group"
as_user none
"${user_cmd[@]}" "$STEPPER" "$LABEL" 0,1,2 3 100 >"$out/no-group.out" 2>"$out/no-group.err"
fact exit.no-group $?
all_low no-group

# The lines taken: a second stepper is refused by the kernel; the first steps on.
say "case busy"
launch busy gpio "$STEPPER" "$LABEL" 7,3,5 1000 100
wait_for_steps busy 3
run_once busy-again "$STEPPER" "$LABEL" 2,3,4 3 100
sleep 0.5
finish busy TERM
all_low busy

# Pulled out mid-run and plugged back in: the stepper waits and goes on.
say "case replug"
launch replug gpio "$STEPPER" "$LABEL" 0,1,2 1000 100
wait_for_steps replug 5
replug 2
wait_for_record_steps 5 "^PLUG "
finish replug TERM
fact node-after-replug "$(chip_node)"
all_low replug

# 3. The panel, on the lines named by the chip's label.
if [ -n "$PROGRAM" ]; then
    # Refused at once: each its own stretch of the record, which must stay still.
    row=0
    while read -r _ arguments; do
        row=$((row + 1))
        read -r -a words <<<"$arguments"
        run_once "refused-$row" "$PROGRAM" "${words[@]}"
    done <"$out/refused.table"
    all_low refused

    say "case panel"
    launch panel gpio "$PROGRAM" --port "$LABEL:0,1,2" --on-exit release
    wait_for_line "$out/panel.err" '^varelto: ' "${pid_of[panel]}"
    sleep "$PANEL_RUN_S"
    run_once list-ports "$PROGRAM" --list-ports
    # The same lines by the chip's device: the same output, one panel for it.
    run_once panel-again "$PROGRAM" --port "$(chip_node):0,1,2"
    sleep 1
    replug "$PANEL_UNPLUGGED_S"
    wait_for_record_steps 4 "^PLUG "
    sleep 0.5
    finish panel TERM
    all_low panel

    # Lines in another order, away from 0, 1, 2: each byte reaches the line named for it.
    say "case mapped"
    launch mapped gpio "$PROGRAM" --port "$LABEL:7,3,5" --on-exit release
    wait_for_line "$out/mapped.err" '^varelto: ' "${pid_of[mapped]}"
    wait_for_record_steps 5 "name=mapped.start$"
    finish mapped TERM
    all_low mapped

    # The lines held by another program: the panel says whose they are and drives nothing.
    say "case held"
    launch holder gpio "$STEPPER" "$LABEL" 0,1,2 1000 100
    wait_for_steps holder 3
    launch held gpio "$PROGRAM" --port "$LABEL:0,1,2"
    wait_for_line "$out/held.err" '^varelto: ' "${pid_of[held]}"
    sleep 1.5
    finish held TERM
    finish holder TERM
    all_low held
fi

kill "$nodes_pid" 2>/dev/null
echo done >"$out/guest.done"
