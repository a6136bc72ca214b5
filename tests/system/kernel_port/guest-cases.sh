#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs inside the test guest, as root, chrooted into the host's root (read-only) with
# the results folder writable at its host path.  It only gathers facts into that
# folder: samples of the data register, the program's standard error, what the kernel
# says.  The host judges them after the guest has powered off.
#   guest-cases.sh RESULTS_DIR        (RESULTS_DIR/guest.env names the executables)
set -u
out=$1
# shellcheck source=/dev/null
. "$out/guest.env" # SAMPLER, WRITER, PROGRAM (empty: check the machinery only)

# The build tree may lie where the unprivileged user cannot reach it (a clone under a
# /root of mode 0700, say): what the user runs is copied into the guest's own scratch
# space first.  The sampler runs as root and stays where it is.
staged=$(mktemp -d /tmp/kernel-port-bin.XXXXXX) && chmod 755 "$staged" || exit 1
for var in WRITER PROGRAM; do
    [ -n "${!var}" ] || continue
    copy=$staged/$(basename "${!var}")
    cp "${!var}" "$copy" && chmod 755 "$copy" || exit 1
    printf -v "$var" '%s' "$copy"
done

export PATH=/usr/sbin:/usr/bin:/sbin:/bin
readonly user=4321  # a user with no passwd entry: nothing of the host's users is needed
readonly lp_group=7 # Debian's group lp, which owns /dev/parport* under udev
readonly wait_limit=60 # seconds for anything to start on the emulated CPU

say() { echo "guest: [$(cut -d' ' -f1 /proc/uptime)] $*"; }
fact() { echo "$1=$2" >>"$out/facts"; }

# Sets user_cmd to the prefix that runs a command as the unprivileged user, with or
# without group lp, with no capabilities and a clean environment.  Each tool execs the
# next, so a command started with it in the background has its own pid in $!.
as_user() {
    local group_opt=(--clear-groups)
    [ "$1" = lp ] && group_opt=(--groups="$lp_group")
    user_cmd=(setpriv --reuid="$user" --regid="$user" "${group_opt[@]}" --inh-caps=-all --
        env -i PATH=/usr/bin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8
        QT_QPA_PLATFORM="${platform:-offscreen}" ${display:+DISPLAY=$display})
}

# Waits until FILE has a line matching the extended regex PATTERN, for at most
# wait_limit seconds, and no longer than process PID (if given) lives.
wait_for_line() {
    local file=$1 pattern=$2 pid=${3:-} deadline=$((SECONDS + wait_limit))
    while [ $SECONDS -lt $deadline ]; do
        grep -qiE -- "$pattern" "$file" 2>/dev/null && return 0
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            grep -qiE -- "$pattern" "$file" 2>/dev/null && return 0
            say "gave up waiting for /$pattern/ in $file: process $pid ended"
            return 1
        fi
        sleep 0.2
    done
    say "timed out waiting for /$pattern/ in $file"
    return 1
}

# Sampler at a known byte (0) in the background; waits until it has read the register.
start_sampler() {
    "$SAMPLER" --preset 0 120000 >"$out/$1.samples" 2>"$out/$1.sampler-err" &
    sampler_pid=$!
    wait_for_line "$out/$1.samples" '^[0-9]+ [0-9]+$' "$sampler_pid"
}
# Is PID running (a zombie not reaped yet has ended)?
running() {
    local pid comm state
    read -r pid comm state _ <"/proc/$1/stat" 2>/dev/null && [ "$state" != Z ]
}
# Ends the given children: SIGTERM, a few seconds' grace, then SIGKILL for any that
# outlived it, which is recorded.
stop() {
    local pid deadline=$((SECONDS + 5))
    for pid in "$@"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "$@"; do
        while running "$pid" && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
        if running "$pid"; then
            fact left-running "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline")"
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
    return 0
}
# The program has gone first, so a byte it wrote on its way out would be on record.
stop_sampler() {
    sleep 0.2
    stop "$sampler_pid"
}

# The program says once, on standard error, which port it drives or why it cannot.
readonly status_line='^varelto: '

# Starts the program as the user (GROUPS lp or none) with standard error in CASE.err and
# waits for its status line.  Sets program_pid.  Once the program has kept silent, later
# cases do not wait for it again: the host reports every case that lacks its line.
start_program() {
    local name=$1 groups=$2
    as_user "$groups"
    "${user_cmd[@]}" "$PROGRAM" >"$out/$name.out" 2>"$out/$name.err" &
    program_pid=$!
    [ -z "${program_silent:-}" ] && wait_for_line "$out/$name.err" "$status_line" "$program_pid" && return 0
    program_silent=1
    fact program-silent "$name"
}

# A case in which the port must stay untouched: the sampler watches while the program
# starts, says why it cannot drive the port and runs on for a few steps' time.
untouched_case() {
    local name=$1 groups=$2
    say "case $name"
    start_sampler "$name"
    start_program "$name" "$groups"
    sleep 2
    stop "$program_pid"
    stop_sampler
}

mkdir -p /tmp/home /tmp/runtime
chown "$user:$user" /tmp/home /tmp/runtime
chmod 700 /tmp/runtime
: >"$out/facts"

# 1. No parallel-port driver at all.
if [ -e /proc/sys/dev/parport ]; then fact parport-before-load present; else fact parport-before-load absent; fi
[ -n "$PROGRAM" ] && untouched_case no-driver lp

# 2. Load the drivers as a distribution would, and give the node to group lp as udev does.
modprobe parport_pc && modprobe ppdev || say "modprobe parport_pc ppdev failed"
deadline=$((SECONDS + 10))
until [ -c /dev/parport0 ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
chgrp "$lp_group" /dev/parport0 && chmod 0660 /dev/parport0
fact node "$(stat -c '%F %G %a' /dev/parport0 2>&1)"
fact base-addr "$(cat /proc/sys/dev/parport/parport0/base-addr 2>&1)"

# 3. The machinery itself: an unprivileged writer in group lp reaches the register
#    through ppdev and the sampler sees it; without group lp the node refuses it.
say "machinery"
start_sampler writer
as_user lp
"${user_cmd[@]}" "$WRITER" /dev/parport0 1 2 4 2>"$out/writer.err"
fact writer-in-lp $?
sleep 0.2
stop_sampler
as_user none
"${user_cmd[@]}" "$WRITER" /dev/parport0 1 2>"$out/writer-no-lp.err"
fact writer-not-in-lp $?

if [ -n "$PROGRAM" ]; then
    # 4. A user outside group lp.
    untouched_case no-permission none

    # 5. The program drives the port; a second copy started meanwhile must not get it.
    say "case drive"
    start_sampler drive
    start_program drive lp
    first_pid=$program_pid
    sleep 3
    start_program second lp
    second_pid=$program_pid
    sleep 2
    stop "$second_pid"
    sleep 2
    stop "$first_pid"
    stop_sampler

    # 6. The same on a real X server, with a click on << after a few forward steps.
    say "case click"
    Xvfb :7 -screen 0 640x480x24 -nolisten tcp -ac >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    deadline=$((SECONDS + wait_limit))
    until [ -S /tmp/.X11-unix/X7 ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
    start_sampler click
    display=:7 platform=xcb start_program click lp
    sleep 2
    window=
    [ -z "${program_silent:-}" ] &&
        window=$(DISPLAY=:7 timeout 30 xdotool search --sync --onlyvisible --pid "$program_pid" 2>>"$out/click.xdotool" | head -n 1)
    fact click-window "${window:-none}"
    if [ -n "$window" ]; then
        DISPLAY=:7 xdotool mousemove --window "$window" "$LEFT_BUTTON_X" "$LEFT_BUTTON_Y" click 1 2>>"$out/click.xdotool"
        fact click-sent $?
    fi
    sleep 3
    stop "$program_pid"
    stop_sampler
    stop "$xvfb_pid"

    # 7. The printer driver on the port.
    modprobe lp || say "modprobe lp failed"
    fact devices "$(ls /proc/sys/dev/parport/parport0/devices 2>&1 | tr '\n' ' ')"
    untouched_case held-by-lp lp
fi

echo done >"$out/guest.done"
