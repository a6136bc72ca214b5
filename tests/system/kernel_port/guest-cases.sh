#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs inside the test guest, as root, chrooted into the host's root (read-only) with
# the results folder writable at its host path.  It only gathers facts into that
# folder: samples of the data registers, the program's standard error and exit status,
# what the kernel says, and marks of its own moments on the samples' clock.  The host
# judges them after the guest has powered off.
#   guest-cases.sh RESULTS_DIR        (RESULTS_DIR/guest.env names the executables)
set -u
out=$1
# shellcheck source=/dev/null
. "$out/guest.env" # SAMPLER, WRITER, PROGRAM (empty: check the machinery only), REGISTERS, ...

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
# Seconds a panel has to end once asked (a signal, its close box): loose, for an
# emulated CPU on a busy host.
readonly end_limit=15
readonly display_number=7

say() { echo "guest: [$(cut -d' ' -f1 /proc/uptime), load $(cut -d' ' -f1 /proc/loadavg)] $*"; }
fact() { echo "$1=$2" >>"$out/facts"; }
# Microseconds since boot, the clock the sampler stamps its lines with.
uptime_us() {
    local up
    read -r up _ </proc/uptime
    echo $((${up%.*} * 1000000 + 10#${up#*.} * 10000))
}
# Records this moment as fact mark.WHAT.
mark() { fact "mark.$1" "$(uptime_us)"; }

# Sets user_cmd to the prefix that runs a command as the unprivileged user, with or
# without group lp, with no capabilities and a clean environment.  Each tool execs the
# next, so a command started with it in the background has its own pid in $!.  A
# script's background job starts with SIGINT ignored; a terminal's command does not,
# and the panel keeps an ignored SIGINT ignored, so it is set back to its default.
# As root (GROUPS root) it keeps the right to port I/O but not CAP_SYS_NICE, so its
# steps run at normal priority as everyone else's here.
as_user() {
    local who=(--reuid="$user" --regid="$user" --clear-groups --inh-caps=-all) home=/tmp/home
    [ "$1" = lp ] && who=(--reuid="$user" --regid="$user" --groups="$lp_group" --inh-caps=-all)
    [ "$1" = root ] && who=(--bounding-set=-sys_nice) home=/tmp/root-home
    user_cmd=(setpriv "${who[@]}" --
        env -i --default-signal=INT PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime"
        LANG=C.UTF-8 QT_QPA_PLATFORM="${platform:-offscreen}" ${display:+DISPLAY=$display})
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

# One sampler per case, watching every emulated port's data register from a known byte
# (0) into CASE.ADDRESS.samples, and the times it did not run into CASE.holes; waits
# until it has read each register.  It runs on the first CPU: a panel run there too
# (cpu=0) cannot step twice between two of its reads, even when the host holds up one
# emulated CPU and not the other, since the sampler's higher priority wins the CPU
# every millisecond and the panel sleeps between steps; and the sampler's holes are
# times that panel could not run either.
start_sampler() {
    local name=$1 register records=()
    for register in $REGISTERS; do records+=(--record "$register" "$out/$name.$register.samples"); done
    taskset -c 0 "$SAMPLER" --preset 0 --holes "$out/$name.holes" "${records[@]}" 600000 \
        2>"$out/$name.sampler-err" &
    sampler_pid=$!
    for register in $REGISTERS; do
        wait_for_line "$out/$name.$register.samples" '^[0-9]+ [0-9]+$' "$sampler_pid" || return 1
    done
}
# The state letter of process PID (R, S, T for stopped, Z ...), as its stat gives it.
state_of() {
    local stat
    read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
    stat=${stat##*) }
    echo "${stat%% *}"
}
. "${BASH_SOURCE[0]%/*}/../guest_processes.sh" # running, reap
# Ends helpers (sampler, X server, window manager) with SIGTERM.
stop() {
    local pid
    for pid in "$@"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "$@"; do reap "pid $pid" "$pid" 5; done
    return 0
}
# The program has gone first, so a byte it wrote on its way out would be on record.
stop_sampler() {
    sleep 0.2
    stop "$sampler_pid"
}

# The program says on standard error which port it drives or why it cannot, once, and
# again each time that changes.
readonly status_line='^varelto: '

# Panels run in the background under a name of their own: NAME.err, NAME.out, and
# facts exit.NAME and mark.NAME.end when they end.
declare -A pid_of=()

# Starts a panel as the user (GROUPS lp or none) with the given arguments; no waiting.
# With rtprio set, RLIMIT_RTPRIO is that, soft and hard, set by root before the user is
# taken on, as pam_limits does at log-in.  With cpu set, the panel runs on that CPU only.
launch() {
    local name=$1 groups=$2 prefix=()
    shift 2
    as_user "$groups"
    [ -n "${rtprio:-}" ] && prefix+=(prlimit --rtprio="$rtprio:$rtprio")
    [ -n "${cpu:-}" ] && prefix+=(taskset -c "$cpu")
    "${prefix[@]}" "${user_cmd[@]}" "$PROGRAM" "$@" >"$out/$name.out" 2>"$out/$name.err" &
    pid_of[$name]=$!
}
# Waits for each named panel's status line.  Once the program has run on without one,
# later panels are not waited for again: the host reports every one that lacks its line.
# A panel that ended without one is only reported.
await_status() {
    local name
    for name in "$@"; do
        [ -n "${program_silent:-}" ] && return 0
        wait_for_line "$out/$name.err" "$status_line" "${pid_of[$name]}" && continue
        running "${pid_of[$name]}" || continue
        program_silent=1
        fact program-silent "$name"
    done
}
start_program() {
    launch "$@"
    await_status "$1"
}
# Sends each named panel SIGNAL (TERM, INT, HUP) and records how it ended.
end_panels() {
    local signal=$1 name
    shift
    for name in "$@"; do
        mark "$name.end"
        kill "-$signal" "${pid_of[$name]}" 2>/dev/null
    done
    for name in "$@"; do
        reap "$name" "${pid_of[$name]}" "$end_limit"
        fact "exit.$name" "$ended_status"
    done
}
# Asks the window manager to close panel NAME's WINDOW, as its close box does, and
# records how the panel ended.
close_panel() {
    local name=$1 window=$2
    mark "$name.end"
    if [ -n "$window" ]; then
        DISPLAY=:$display_number wmctrl -i -c "$window" 2>>"$out/$name.xdotool"
        fact "close-sent.$name" $?
    fi
    reap "$name" "${pid_of[$name]}" "$end_limit"
    fact "exit.$name" "$ended_status"
}
# Runs the program as a user in group lp in the foreground, for a start that must end by
# itself at once (help, a refused value, a port a running panel already drives).
run_once() {
    local name=$1
    shift
    as_user lp
    mark "$name.start"
    timeout --kill-after=5 "$wait_limit" "${user_cmd[@]}" "$PROGRAM" "$@" >"$out/$name.out" 2>"$out/$name.err"
    fact "exit.$name" $?
    mark "$name.end"
}

# A case in which every port must stay untouched: the sampler watches while the program
# starts, says why it cannot drive the port and runs on for a few steps' time.
untouched_case() {
    local name=$1 groups=$2
    shift 2
    say "case $name"
    start_sampler "$name"
    start_program "$name" "$groups" "$@"
    sleep 2
    end_panels TERM "$name"
    stop_sampler
}

# The kernel's ports now: a fact PHASE.parportN=BASE (decimal) for each.
list_ports() {
    local dir
    for dir in /proc/sys/dev/parport/parport*; do
        [ -d "$dir" ] || continue
        fact "$1.${dir##*/}" "$(awk '{ print $1; exit }' "$dir/base-addr")"
    done
}
# The device of the kernel's port at ADDRESS (hex or decimal), or nothing.
node_at() {
    local dir
    for dir in /proc/sys/dev/parport/parport*; do
        [ "$(awk '{ print $1; exit }' "$dir/base-addr" 2>/dev/null)" = "$(($1))" ] || continue
        echo "/dev/${dir##*/}"
        return
    done
}
# Loads ppdev and gives every port's node to group lp, as udev does.
load_ppdev() {
    modprobe ppdev || say "modprobe ppdev failed"
    local dir node deadline=$((SECONDS + 10))
    for dir in /proc/sys/dev/parport/parport*; do
        node=/dev/${dir##*/}
        until [ -c "$node" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
        chgrp "$lp_group" "$node" && chmod 0660 "$node"
    done
}
# Lines in FILE.
lines_in() { wc -l <"$1" 2>/dev/null || echo 0; }
# Waits until the last five steps in the sampler record FILE each came within MS
# milliseconds of the one before, for at most wait_limit seconds.
wait_for_steps_within() {
    local file=$1 ms=$2 deadline=$((SECONDS + ${3:-$wait_limit}))
    until tail -n 6 "$file" 2>/dev/null |
        awk -v us="$(($2 * 1000))" 'NR > 1 && $1 - t > us { slow = 1 } { t = $1 } END { exit !(NR == 6 && !slow) }'; do
        [ $SECONDS -lt $deadline ] || { say "the steps in $file never came within $ms ms"; return 1; }
        sleep 0.2
    done
}
# Waits (up to SECONDS) for FILE's samples to show a step backward round the ring.
wait_for_backward_step() {
    local file=$1 deadline=$((SECONDS + $2))
    until awk '$2 == 1 && t == 2 || $2 == 2 && t == 4 || $2 == 4 && t == 1 { found = 1 } { t = $2 }
               END { exit !found }' "$file" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}
# Every thread of process PID as NAME:POLICY:PRIORITY, from its stat (policy 0 normal,
# 1 SCHED_FIFO, 2 SCHED_RR; the real-time priority, 0 for normal threads); a space in a
# name becomes _.  Builtins only: a process started per thread is slow on this CPU.
threads_of() {
    local task stat comm fields list=()
    for task in "/proc/$1/task/"*; do
        { read -r stat <"$task/stat" && read -r comm <"$task/comm"; } 2>/dev/null || continue
        # From the state (field 3) on: rt_priority is field 40, policy 41.
        read -r -a fields <<<"${stat##*) }"
        list+=("${comm// /_}:${fields[38]}:${fields[37]}")
    done
    echo "${list[*]}"
}
# Process PID's RLIMIT_RTPRIO as SOFT:HARD.
rtprio_of() {
    local line words
    while read -r line; do
        [[ $line == "Max realtime priority "* ]] || continue
        read -r -a words <<<"$line"
        echo "${words[3]}:${words[4]}"
    done <"/proc/$1/limits"
}

# The program's window on the guest's X server, found by its process; empty if none.
window_of() {
    [ -z "${program_silent:-}" ] || return 0
    DISPLAY=:$display_number timeout 30 xdotool search --sync --onlyvisible --pid "${pid_of[$1]}" \
        2>>"$out/$1.xdotool" | head -n 1
}

mkdir -p /tmp/home/runtime /tmp/root-home/runtime
chown -R "$user:$user" /tmp/home
chmod 700 /tmp/home/runtime /tmp/root-home/runtime
: >"$out/facts"

# 1. No parallel-port driver at all.
if [ -e /proc/sys/dev/parport ]; then fact parport-before-load present; else fact parport-before-load absent; fi
if [ -n "$PROGRAM" ]; then
    # The X server and window manager for the click, the close boxes and the stall (7, 8)
    # start now: slow on the emulated CPU, they get ready while the cases before run.
    Xvfb ":$display_number" -screen 0 640x480x24 -nolisten tcp -ac >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    mkdir -p /tmp/wm-home
    (
        deadline=$((SECONDS + wait_limit))
        until [ -S "/tmp/.X11-unix/X$display_number" ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
        DISPLAY=:$display_number HOME=/tmp/wm-home exec openbox
    ) >"$out/openbox.log" 2>&1 &
    wm_pid=$!

    untouched_case no-driver lp

    # Root holds the right to port I/O: with no driver for the port, the panel drives the
    # data register directly.
    say "case direct"
    start_sampler direct
    start_program direct root
    sleep 2
    end_panels TERM direct
    stop_sampler

    # Root asks for direct I/O to the chipset's reset control register, where a 4 would
    # reset this machine: nothing names a parallel port there, so the panel refuses it.
    untouched_case direct-reset root --port 0xcf9
fi

# 2. A machine whose only port sits at 0x278: parport_pc told where to look, as on a PC
#    whose first port is switched off, and ppdev.
if [ -n "$PROGRAM" ]; then
    modprobe parport_pc io=0x278 irq=none || say "modprobe parport_pc io=0x278 failed"
    load_ppdev
    list_ports only-0x278
    only_node=$(node_at 0x278)

    untouched_case only-0x278 lp

    # The port by its address; meanwhile a second start for it by its device.
    say "case by-address"
    start_sampler by-address
    start_program by-address lp --port 0x278
    sleep 1
    run_once by-address-again --port "$only_node"
    sleep 1
    end_panels TERM by-address
    stop_sampler

    # The port by its device, letting go of it at the end; meanwhile a second start for
    # it by its address in decimal.
    say "case by-device"
    start_sampler by-device
    start_program by-device lp --port "$only_node" --on-exit release
    sleep 1
    run_once by-device-again --port 632
    sleep 1
    end_panels INT by-device
    stop_sampler

    modprobe -r ppdev parport_pc || say "modprobe -r ppdev parport_pc failed"
fi

# 3. Every port the machine announces, parport_pc loaded as a distribution would; ppdev
#    only once a panel waits for it.
modprobe parport_pc || say "modprobe parport_pc failed"
list_ports all
if [ -n "$PROGRAM" ]; then
    say "case late-ppdev"
    start_sampler late-ppdev
    start_program late-ppdev lp
    sleep 2
    mark late-ppdev.ppdev
    load_ppdev
    # The take: the register's first write after its preset.
    deadline=$((SECONDS + wait_limit))
    until [ "$(lines_in "$out/late-ppdev.0x378.samples")" -ge 2 ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
    sleep 1.5
    end_panels HUP late-ppdev
    stop_sampler
else
    load_ppdev
fi
first_node=$(node_at 0x378)
fact node "$(stat -c '%F %G %a' "${first_node:-/dev/parport0}" 2>&1)"
fact base-addr "$(cat /proc/sys/dev/parport/parport0/base-addr 2>&1)"

# 4. The machinery itself: an unprivileged writer in group lp reaches the register
#    through ppdev and the sampler sees it; without group lp the node refuses it.
say "machinery"
start_sampler writer
as_user lp
"${user_cmd[@]}" "$WRITER" "${first_node:-/dev/parport0}" 1 2 4 2>"$out/writer.err"
fact writer-in-lp $?
sleep 0.2
stop_sampler
as_user none
"${user_cmd[@]}" "$WRITER" "${first_node:-/dev/parport0}" 1 2>"$out/writer-no-lp.err"
fact writer-not-in-lp $?

if [ -n "$PROGRAM" ]; then
    # 5. A user outside group lp; meanwhile, as a user in group lp, starts that must end
    #    at once: help, the version, refused values.  There is no X server to reach.
    say "case no-permission"
    start_sampler no-permission
    start_program no-permission none
    row=0
    while read -r -a words; do
        [ ${#words[@]} -gt 0 ] || continue
        row=$((row + 1))
        platform=xcb run_once "no-run-$row" "${words[@]}"
    done <<<"$NO_RUN_ARGUMENTS"
    end_panels TERM no-permission
    stop_sampler

    # 6. Two motors on two ports: the default panel drives 0x378; a panel for 0x278
    #    starts beside it.  Meanwhile a second start for 0x378 finds its panel running.
    say "case drive"
    start_sampler drive
    start_program drive lp
    sleep 2
    mark drive.others
    start_program motor-0x278 lp --port 0x278 --on-exit release
    sleep 1
    run_once drive-again
    sleep 1
    end_panels TERM motor-0x278
    sleep 1
    end_panels TERM drive
    stop_sampler

    # 7. On a real X server with a window manager: a click on << after a few forward
    #    steps, then a panel for the card's port beside it; both closed by their close box.
    say "case click"
    deadline=$((SECONDS + wait_limit))
    until DISPLAY=:$display_number wmctrl -m >/dev/null 2>&1 || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
    DISPLAY=:$display_number wmctrl -m >/dev/null 2>&1 || say "openbox did not take the display"
    start_sampler click
    display=:$display_number platform=xcb start_program click lp
    sleep 1
    click_window=$(window_of click)
    fact click-window "${click_window:-none}"
    if [ -n "$click_window" ]; then
        # Sent again if the port shows no step backward: a click can miss a window still
        # settling while the host holds the emulated CPU up, and a second << changes
        # nothing once the sense is backward.
        for round in 1 2 3; do
            DISPLAY=:$display_number xdotool mousemove --window "$click_window" "$LEFT_BUTTON_X" "$LEFT_BUTTON_Y" \
                click 1 2>>"$out/click.xdotool"
            fact click-sent $?
            wait_for_backward_step "$out/click.0x378.samples" 5 && break
        done
        fact click-rounds "$round"
    fi
    display=:$display_number platform=xcb start_program card lp --port 0xd010 --on-exit release
    card_window=$(window_of card)
    sleep 1.5
    close_panel click "$click_window"
    close_panel card "$card_window"
    stop_sampler

    # 8. The stepping thread.  A panel on the X server is brought to the shortest period
    #    (+ clicked until it stays there); the X server is then stopped for three seconds
    #    and let go on, and the steps, on a thread of their own, must not wait for it.
    #    The close box ends it, as the display answers again.  Beside it, as it starts,
    #    two panels on the other ports ask for real-time priority for their stepping
    #    thread, one with RLIMIT_RTPRIO 20, one with none (and no RealtimeKit on the
    #    guest's system bus): each thread's policy is read while they run, and they end
    #    before the display stalls.
    say "case stepping"
    start_sampler stepping
    display=:$display_number platform=xcb cpu=0 launch stalled lp
    rtprio=20 launch rt-limit lp --port 0x278
    launch rt-none lp --port 0xd010
    await_status stalled rt-limit rt-none
    for name in rt-limit rt-none; do
        fact "rtprio.$name" "$(rtprio_of "${pid_of[$name]}")"
        fact "threads.$name" "$(threads_of "${pid_of[$name]}")"
    done
    stall_window=$(window_of stalled)
    fact stall-window "${stall_window:-none}"
    click_plus() {
        DISPLAY=:$display_number xdotool mousemove --window "$stall_window" "$PLUS_BUTTON_X" "$PLUS_BUTTON_Y" \
            click --repeat "$PLUS_CLICKS" --delay 50 1 2>>"$out/stalled.xdotool"
        fact plus-sent $?
    }
    [ -n "$stall_window" ] && click_plus
    end_panels TERM rt-limit rt-none
    # Half as long again as a step, for the emulated CPU's lateness.  Clicks sent while a
    # busy host holds the emulated CPU up can miss a window still settling (seen: 12 of
    # 17 landed); more clicks on + at the shortest period change nothing, so a few more
    # rounds are sent until the steps come that fast.
    if [ -n "$stall_window" ]; then
        for round in 1 2 3; do
            wait_for_steps_within "$out/stepping.0x378.samples" $((SHORTEST_PERIOD_MS * 3 / 2)) 20 &&
                { mark stall.fast; break; }
            [ $round -lt 3 ] && click_plus
        done
        fact plus-rounds "$round"
    fi
    sleep 0.5
    mark stall.start
    kill -STOP "$xvfb_pid"
    sleep 3
    fact stall.xserver "$(state_of "$xvfb_pid")"
    kill -CONT "$xvfb_pid"
    mark stall.end
    close_panel stalled "$stall_window"
    stop_sampler
    stop "$wm_pid" "$xvfb_pid"

    # 9. The printer driver on the ports.
    modprobe lp || say "modprobe lp failed"
    fact devices "$(ls /proc/sys/dev/parport/parport0/devices 2>&1 | tr '\n' ' ')"
    untouched_case held-by-lp lp
fi

echo done >"$out/guest.done"
