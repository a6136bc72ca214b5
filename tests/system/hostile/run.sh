#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Hostile starts of the built panel: closed standard descriptors, a standard error nobody
# reads or that is full, a process limit, hostile Qt settings, a missing or read-only
# home, an X server that dies or stops, signals.  Each row of the table below is one
# start (or several) and the sound outcome, judged from outside only: whether the window
# appears and steps, the exit status, the bytes the port got and when, what reached
# standard error.
#
#   run.sh PROGRAM [ARTEFACT_DIR] [RECORDING_PORT_LIBRARY] [NEIGHBOUR]
#
# HOSTILE_ONLY, a grep -E pattern, runs only the rows whose names match it.
# The panels here never write to a real port: they are started on /dev/parport9<pid>, a
# device no machine has (they wait for it and write nothing), or, where a row judges the
# bytes, on a file that the recording port (recording_port.cpp, loaded with LD_PRELOAD)
# makes look like a ppdev device, and always without the right to raw port I/O where this
# shell holds it.
set -uo pipefail
# Job control: a shell without it starts background jobs with SIGINT ignored, and the
# panel keeps a signal it was started with ignored.
set -m

program=${1:?usage: run.sh PROGRAM [ARTEFACT_DIR] [RECORDING_PORT_LIBRARY] [NEIGHBOUR]}
artefacts=${2:-}
recorder=${3:-}
neighbour=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../window_acceptance/x_session.sh
. "$here/../window_acceptance/x_session.sh"
# shellcheck source=../window_acceptance/pixels.sh
. "$here/../window_acceptance/pixels.sh"

# A device no machine has, numbered after this run so that two runs on one machine never
# meet in the one-panel-per-port lock; and an address no port is at, for the direct-I/O
# path.
readonly PORT=/dev/parport9$$
readonly ADDRESS=0x$(printf '%x' $((0x4000 + $$ % 0xb000)))
readonly CLIENT_SIZE="261x155"
# A user with no other process on the machine, for the process-limit rows: the limit
# counts every process and thread of the user, and binds no one as root.
readonly LIMITED_UID=54327
# Another local user, for the rows where a neighbour meddles with the panel's socket.
readonly NEIGHBOUR_UID=54328
# An ordinary desktop user with no real-time rights, for the rows the panel runs as one.
readonly OTHER_UID=54329
# Qt's threads before its first paint: the X reader, D-Bus, and a drawing pool of one per
# processor (see window/process_start.h).
readonly QT_THREADS=$((2 + $(nproc)))
# A stop asked for by a signal: the exit byte at once, the process gone within a second
# (the panel's grace for a window's thread stuck on the display) and a little.
readonly EXIT_BYTE_WITHIN_US=500000
readonly STOP_WITHIN_US=1500000

# ---- the table ---------------------------------------------------------------------------
# name | starts | how it is started | then | window | exit status | port | a line standard error must hold
#
# how it is started: words, each one of
#   NAME=value  -NAME        set or unset a variable
#   2>&-  <&-  >&-  2>/dev/full  ...   a redirection of the panel's own
#   pipe:true  pipe:head     standard output and error into a pipe read by `true` (gone at
#                            once) or by `head -1` (gone after the first line: a style Qt
#                            does not know makes Qt's warning the first line, and the
#                            port's status line a later one)
#   pipe:full                standard error a pipe filled to the brim before the start,
#                            whose reader never reads (a terminal paused with Ctrl+S)
#   runtime:0755             XDG_RUNTIME_DIR a folder others may read: Qt warns about it
#   nproc:none  nproc:qt     a process limit leaving no room for a second thread, or room
#                            for Qt's own threads and not one more
#   home:readonly            HOME on a folder nothing can write to
#   x:stopped                the X server stopped (SIGSTOP) before the start, continued
#                            once the row is judged
#   DISPLAY=@SCREEN9         DISPLAY naming this run's X server and a screen it lacks
#   bus:session-stopped  bus:system-stopped   a private bus that accepts and never
#                            answers (its daemon stopped) as the session or system bus
#   user:other               run as an unprivileged user of its own (no real-time priority
#                            but through RealtimeKit, on the system bus)
#   nofile:N  as:N           prlimit --nofile=N or --as=N (bytes), soft and hard
#   squat:listen             another user has bound the panel's socket name first and
#                            never accepts (the start must not wait for it)
#   port:address             an I/O address instead of the device (skipped on a machine
#                            with a parallel port)
# then, once the window is judged:
#   TERM INT HUP             that signal
#   kill-x                   the X server is killed (the panel must end at once)
#   stop-x                   the X server is stopped for 3 s and continued; then the window
#                            is closed through the window manager
#   second-panel             a second panel for the same port, with port I/O rights as far
#                            as it can tell (the direct-I/O path), must give way before it
#                            touches the port
#   stall-TERM stall-INT stall-QUIT   steps at the shortest period, then the X server
#                            stopped until the panel's connection to it is full (the
#                            window's thread waits on the display, the steps go on), then
#                            that signal: the panel must end within STOP_WITHIN s while the
#                            server stays stopped
#   early-TERM               (with window "no") that signal half a second after the start,
#                            before any window: the panel ends within STOP_WITHIN s
#   foreign-flood            another user holds 1100 connections to the panel's socket;
#                            then a second panel of ours for the port must still give way
#                            to the first, which steps on
#   foreign-raise            another window has the focus and another user asks the panel
#                            to come to the front: the focus stays where it was
# window: "yes" (the panel's size, stepping), "yes@N" (and within N seconds of the
# start), a size such as 522x310, or "no"
# exit status: a number, or "nonzero"
# port: "-" (the device no machine has; not judged), or the recording port, judged:
#   none      nothing written, ever
#   steps     the start-up byte and a step or more after it, 1, 2 and 4 only
#   release   started with --on-exit release; 0 is the last byte, written within
#             EXIT_BYTE_WITHIN s of the "then", and no phase byte follows it
# (No apostrophe anywhere in the table: it is one quoted string.)
ROWS='
stderr closed                | 10 | 2>&-                          | TERM         | yes      | 0       | -       |
stdin closed                 | 1  | <&-                           | TERM         | yes      | 0       | -       |
stdout closed                | 1  | >&-                           | TERM         | yes      | 0       | -       |
stderr into a pipe gone      | 1  | pipe:true                     | TERM         | yes      | 0       | -       |
pipe gone after a first line | 1  | QT_STYLE_OVERRIDE=none pipe:head | TERM      | yes      | 0       | -       |
stderr on a full device      | 1  | 2>/dev/full                   | TERM         | yes      | 0       | -       |
stderr a full pipe, Qt warns | 1  | pipe:full runtime:0755        | TERM         | yes@2    | 0       | release |
no room for a second thread  | 1  | nproc:none                    | -            | no       | 1       | -       | varelto: cannot start: the process limit
room for Qt threads alone    | 1  | nproc:qt                      | TERM         | yes      | 0       | -       | steps on the window
QT_SCALE_FACTOR=garbage      | 1  | QT_SCALE_FACTOR=garbage       | TERM         | yes      | 0       | -       | varelto: ignoring QT_SCALE_FACTOR=garbage:
QT_SCALE_FACTOR=2 is taken   | 1  | QT_SCALE_FACTOR=2             | TERM         | 522x310  | 0       | -       |
HOME unset                   | 1  | -HOME                         | TERM         | yes      | 0       | -       |
HOME read-only               | 1  | home:readonly                 | TERM         | yes      | 0       | -       |
XDG_RUNTIME_DIR unset        | 1  | -XDG_RUNTIME_DIR              | TERM         | yes      | 0       | -       |
X server stopped, continued  | 1  |                               | stop-x       | yes      | 0       | -       |
second panel, same address   | 1  | port:address                  | second-panel | yes      | 0       | -       |
X server killed              | 1  |                               | kill-x       | yes      | nonzero | -       |
SIGTERM during an X stall    | 1  |                               | stall-TERM   | yes      | 0       | release |
SIGINT during an X stall     | 1  |                               | stall-INT    | yes      | 0       | release |
SIGQUIT during an X stall    | 1  |                               | stall-QUIT   | yes      | 0       | release |
SIGTERM before the window    | 1  | x:stopped                     | early-TERM   | no       | 0       | none    |
13 descriptors               | 1  | nofile:13                     | -            | no       | 1       | none    | varelto: cannot start: the descriptor limit (ulimit -n) is 13
95 MiB of address space      | 1  | as:100000000                  | -            | no       | 1       | none    | varelto: cannot start: the address-space limit (ulimit -v) is 95 MiB
400 MB of address space      | 1  | as:400000000                  | TERM         | yes      | 0       | release |
a screen the X server lacks  | 1  | DISPLAY=@SCREEN9              | -            | no       | 1       | none    | varelto: the X server of
QT_QPA_PLATFORM=garbage      | 1  | QT_QPA_PLATFORM=garbage       | -            | no       | 1       | none    | varelto: Qt has no platform named garbage
QT_QPA_PLATFORM=eglfs        | 1  | QT_QPA_PLATFORM=eglfs         | -            | no       | 1       | none    | varelto: the eglfs platform draws on a console
QT_QPA_PLATFORM=linuxfb      | 1  | QT_QPA_PLATFORM=linuxfb       | -            | no       | 1       | none    | varelto: the linuxfb platform draws on a console
session bus stopped          | 1  | bus:session-stopped           | TERM         | yes@2    | 0       | steps   | the session bus did not answer
system bus stopped           | 1  | bus:system-stopped user:other | TERM         | yes@2    | 0       | steps   | the system bus did not answer
another user squats the name | 1  | squat:listen                  | TERM         | yes@3    | 0       | -       |
another user floods          | 1  |                               | foreign-flood | yes     | 0       | -       |
another user asks to raise   | 1  |                               | foreign-raise | yes     | 0       | -       |
'

# ---- the session -------------------------------------------------------------------------
work=$(mktemp -d)
chmod 755 "$work" # the process-limit rows run as another user
[ -n "$artefacts" ] || artefacts=$work/artefacts
mkdir -p "$artefacts"
trap 'stop_session; stop_neighbour; kill -KILL $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p "$HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME

missing=""
for tool in Xvfb openbox wmctrl xdotool xwininfo xdpyinfo import setpriv prlimit unshare strace ss; do
    command -v "$tool" >/dev/null 2>&1 || missing+=" $tool"
done
[ -z "$missing" ] || { echo "FAIL  missing tools:$missing (scripts/setup scripts/packages-test/hostile.txt installs them)"; exit 1; }
[ -x "$program" ] || { echo "FAIL  no program at $program"; exit 1; }
[ -z "$recorder" ] || [ -f "$recorder" ] || { echo "FAIL  no recording port at $recorder"; exit 1; }
if [ -n "$neighbour" ]; then
    cp "$neighbour" "$work/neighbour" && chmod 755 "$work/neighbour"
    neighbour=$work/neighbour
fi
# A copy another user can run, whatever folder the build is in.
cp "$program" "$work/varelto" && chmod 755 "$work/varelto"
program=$work/varelto

# Port I/O rights dropped for every panel, where this shell has them to drop.
no_rawio=()
if setpriv --bounding-set -sys_rawio true 2>/dev/null; then
    no_rawio=(setpriv --bounding-set -sys_rawio --inh-caps -sys_rawio)
fi

x_pid=""
session() { # a fresh X server and window manager, unless the last ones are alive
    if [ -n "$x_pid" ] && kill -0 "$x_pid" 2>/dev/null; then return 0; fi
    stop_session
    start_x "$work/xvfb.log" || return 1
    x_pid=${started_pids[-1]}
    start_wm "$work/openbox.log"
}

failed=0
summary=()
verdict() { # ok name seen
    if [ "$1" -eq 0 ]; then echo "PASS  $2: $3"; else echo "FAIL  $2: $3"; failed=$((failed + 1)); fi
    summary+=("$2|$([ "$1" -eq 0 ] && echo holds || echo FAILS)|$3")
}

# Waits at most $2 seconds for PID $1 to end; sets status (or "running").
ended() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    if kill -0 "$1" 2>/dev/null; then status=running; return 1; fi
    wait "$1" 2>/dev/null
    status=$?
}

now_us() { echo "${EPOCHREALTIME/./}"; }

# The panel's socket name for port $1, as the panel makes it for this shell's user.
socket_name() { echo "varelto-$(id -u)-port-$1"; }

# Starts the neighbour as another user (neighbour ARGS...) and waits for its "ready";
# sets neighbour_pid.  Fails where this shell cannot become another user.
start_neighbour() {
    local out=$work/neighbour.$rows_started
    [ -n "$neighbour" ] && [ "$(id -u)" -eq 0 ] || return 1
    setpriv --reuid="$NEIGHBOUR_UID" --regid="$NEIGHBOUR_UID" --clear-groups "$neighbour" "$@" >"$out" 2>&1 &
    neighbour_pid=$!
    local tries=100
    while ((tries-- > 0)) && ! grep -q '^ready' "$out"; do
        kill -0 "$neighbour_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    grep -q '^ready' "$out"
}
stop_neighbour() { [ -z "${neighbour_pid:-}" ] || { kill -KILL "$neighbour_pid" 2>/dev/null; wait "$neighbour_pid" 2>/dev/null; neighbour_pid=""; }; }


# Waits at most $2 microseconds for PID $1 to end; sets status and took_us (from now).
ended_us() {
    local start end
    start=$(now_us)
    end=$((start + $2))
    while kill -0 "$1" 2>/dev/null && [ "$(now_us)" -lt "$end" ]; do sleep 0.01; done
    took_us=$(($(now_us) - start))
    if kill -0 "$1" 2>/dev/null; then status=running; return 1; fi
    wait "$1" 2>/dev/null
    status=$?
}

ms() { printf '%d.%d' $(($1 / 1000)) $(($1 % 1000 / 100)); }

# Judges what the recording port got ($2, one "time byte" line per write) against the
# row's port column $1, around the moment $3 (microseconds) of the row's "then", with
# steps every $4 ms.
judge_port() {
    local mode=$1 log=$2 event=${3:-0} period_ms=${4:-300}
    case $mode in
        -) return ;;
        steps)
            local phases others
            phases=$(awk '$2 == 1 || $2 == 2 || $2 == 4' "$log" 2>/dev/null | grep -c '')
            others=$(awk '$2 != 1 && $2 != 2 && $2 != 4' "$log" 2>/dev/null | grep -c '')
            seen+=", port: $phases phase byte(s)"
            { [ "$phases" -ge 2 ] && [ "$others" -eq 0 ]; } || { ok=1; seen+=" and $others other(s), wanted the start-up byte and a step, and nothing else"; }
            ;;
        none)
            if [ -s "$log" ]; then ok=1; seen+=", the port got $(grep -c '' "$log") byte(s): $(awk '{ print $2 }' "$log" | head -n 5 | tr '\n' ' ')"
            else seen+=", nothing written to the port"; fi
            ;;
        release)
            if [ ! -s "$log" ]; then ok=1; seen+=", nothing written to the port"; return; fi
            # As many steps as come while the exit byte may still be on its way, and one.
            local total zeros last delay_us before_zero most_between=$((EXIT_BYTE_WITHIN_US / (period_ms * 1000)))
            ((most_between >= 1)) || most_between=1
            read -r total zeros last delay_us before_zero < <(awk -v event="$event" '
                { n++; t = $1 * 1e6; last = $2
                  if ($2 == 0) { if (!zeros) delay = t - event; zeros++ }
                  else if (t > event && !zeros) after++ }
                END { printf "%d %d %d %d %d\n", n, zeros, last, delay, after }' "$log")
            if [ "$zeros" -eq 0 ]; then seen+=", port: $total byte(s), no 0 among them"
            else seen+=", port: $total byte(s), 0 written $(ms "$delay_us") ms after it, $before_zero phase byte(s) between"; fi
            { [ "$zeros" -eq 1 ] && [ "$last" -eq 0 ] && [ "$delay_us" -le $EXIT_BYTE_WITHIN_US ] && [ "$before_zero" -le "$most_between" ]; } ||
                { ok=1; seen+=" (wanted one 0, last, within $(ms $EXIT_BYTE_WITHIN_US) ms; got $zeros zero(s), last byte $last)"; }
            ;;
    esac
}

# The panel's visible window within $1 seconds, or nothing once the panel has ended.
window_of() {
    local tries=$(($1 * 20)) found
    while ((tries-- > 0)); do
        found=$(xdotool search --onlyvisible --name '^Varelto' 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

size_of() { xwininfo -id "$1" 2>/dev/null | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w "x" h }'; }

# Whether the indicators step: two different complete looks within 6 s.  At 300 ms a
# step they change within one, but on a busy machine a look can take most of a second.
stepping() {
    local first="" p deadline=$((SECONDS + 6))
    while [ $SECONDS -le $deadline ]; do
        p=$(read_leds)
        [[ $p == *'?'* ]] && { sleep 0.05; continue; }
        [ -z "$first" ] && first=$p
        [ "$p" != "$first" ] && return 0
        sleep 0.05
    done
    return 1
}

# Steps at 20 ms, the shortest period: from the start's 300 ms, 14 clicks on "+" and one
# more.
faster_to_the_shortest_period() {
    local b=($BTN_MAS)
    xdotool mousemove --window "$1" $((b[0] + b[2] / 2)) $((b[1] + b[3] / 2)) click --repeat 15 --delay 40 1
    sleep 0.3
}

# The bytes queued on the panel's fullest local socket (its X connection): sets queued.
x_queue() {
    queued=$(ss -xpn 2>/dev/null | awk -v p="pid=$pid," 'index($0, p) && $4 > m { m = $4 } END { print m + 0 }')
}

# Waits at most $1 seconds for the panel's X connection to be full: bytes queued, and no
# more for 0.6 s while the steps, each redrawn, come every 20 ms.  The window's thread then
# waits on the display.
x_connection_full() {
    local deadline=$((SECONDS + $1)) last=-1 same=0
    while [ $SECONDS -lt $deadline ]; do
        x_queue
        if [ "$queued" -gt 0 ] && [ "$queued" = "$last" ]; then
            ((++same >= 3)) && return 0
        else
            same=0
        fi
        last=$queued
        sleep 0.2
    done
    return 1
}

# Phase bytes the recording port $1 got between $2 and $3 (microseconds).
steps_between() {
    awk -v from="$2" -v to="$3" '{ t = $1 * 1e6 } t >= from && t <= to && ($2 == 1 || $2 == 2 || $2 == 4) { n++ } END { print n + 0 }' "$1" 2>/dev/null
}

stderr_lines() { [ -f "$1" ] && grep -c '' "$1" || echo 0; }

# Starts one panel as the row says; sets pid, err (its standard error's file, if it has
# one) and skip (why the row cannot run here).
start_row() {
    local how=$1 n=$2 port_mode=$3 word
    local -a env_args=(env) wrap=() redirs=() extra=()
    pipe="" full_pipe="" skip="" err=$work/$n.err port=$PORT bytes=$work/$n.bytes
    if [ "$port_mode" != - ]; then
        [ -n "$recorder" ] || { skip="skipped: no recording port library given"; return; }
        port=$work/parport-$n
        : >"$port"
        env_args+=(LD_PRELOAD="$recorder" RECORDING_PORT="$port" RECORDING_PORT_LOG="$bytes")
        [ "$port_mode" = release ] && extra=(--on-exit release)
    fi
    for word in $how; do
        case $word in
            [0-9]'>'*|[0-9]'<'*|'<'*|'>'*) redirs+=("$word") ;;
            -*) env_args+=(-u "${word#-}") ;;
            DISPLAY=@SCREEN9) env_args+=(DISPLAY="$DISPLAY.9") ;;
            *=*) env_args+=("$word") ;;
            pipe:full) full_pipe=$work/$n.full ;;
            pipe:*) pipe=${word#pipe:} ;;
            runtime:0755)
                local open_runtime=$work/runtime-0755
                mkdir -p "$open_runtime" && chmod 755 "$open_runtime"
                env_args+=(XDG_RUNTIME_DIR="$open_runtime")
                ;;
            port:address)
                port=$ADDRESS
                if compgen -G '/proc/sys/dev/parport/parport*' >/dev/null || compgen -G '/dev/parport*' >/dev/null; then
                    skip="skipped: this machine has a parallel port, and a panel on $port would drive it"
                    return
                fi
                ;;
            nproc:*)
                if [ "$(id -u)" -ne 0 ]; then
                    skip="skipped: a process limit binds only an unprivileged user, and this shell cannot start one (not root)"
                    return
                fi
                local limit=1
                [ "${word#nproc:}" = qt ] && limit=$((1 + QT_THREADS))
                local home=$work/home-$LIMITED_UID runtime=$work/runtime-$LIMITED_UID
                mkdir -p "$home" "$runtime" && chmod 700 "$runtime"
                chown "$LIMITED_UID:$LIMITED_UID" "$home" "$runtime"
                env_args+=(HOME="$home" XDG_RUNTIME_DIR="$runtime")
                wrap=(setpriv --reuid="$LIMITED_UID" --regid="$LIMITED_UID" --clear-groups prlimit --nproc="$limit")
                ;;
            x:stopped)
                kill -STOP "$x_pid"
                x_stopped=1
                ;;
            bus:*-stopped)
                local kind=${word#bus:} out
                kind=${kind%-stopped}
                out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || { skip="skipped: no dbus-daemon"; return; }
                bus_pid=$(sed -n 2p <<<"$out")
                kill -STOP "$bus_pid"
                if [ "$kind" = session ]; then
                    # The accessibility bridge on, as a screen reader would have it.
                    env_args+=(DBUS_SESSION_BUS_ADDRESS="$(head -n 1 <<<"$out")" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
                else
                    env_args+=(DBUS_SYSTEM_BUS_ADDRESS="$(head -n 1 <<<"$out")")
                fi
                ;;
            user:other)
                if [ "$(id -u)" -ne 0 ]; then skip="skipped: needs root, to run the panel as another user"; return; fi
                local home=$work/home-$OTHER_UID runtime=$work/runtime-$OTHER_UID
                mkdir -p "$home" "$runtime" && chmod 700 "$runtime"
                chown "$OTHER_UID:$OTHER_UID" "$home" "$runtime"
                [ "$port_mode" = - ] || { : >"$bytes"; chmod 666 "$port" "$bytes"; }
                env_args+=(HOME="$home" XDG_RUNTIME_DIR="$runtime")
                wrap=(setpriv --reuid="$OTHER_UID" --regid="$OTHER_UID" --clear-groups)
                ;;
            nofile:*|as:*)
                wrap=(prlimit --"${word%%:*}=${word#*:}")
                ;;
            squat:listen)
                if ! start_neighbour listen "$(socket_name "$port")"; then
                    skip="skipped: needs root and the neighbour program, to play another user"
                    return
                fi
                ;;
            home:readonly)
                local ro=$work/home-readonly
                mkdir -p "$ro"
                env_args+=(HOME="$ro")
                if [ "$(id -u)" -eq 0 ]; then
                    # Root writes through permission bits: a read-only mount stops it.
                    wrap=(unshare --mount --propagation private sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$ro")
                else
                    chmod 555 "$ro"
                fi
                ;;
            *) echo "bad word in the table: $word" >&2; exit 2 ;;
        esac
    done
    local -a cmd=("${env_args[@]}" "${wrap[@]}" "${no_rawio[@]}" "$program" --port "$port" "${extra[@]}")
    if [ -n "$pipe" ]; then
        local fifo=$work/$n.fifo
        rm -f "$fifo" && mkfifo "$fifo"
        err=""
        # Opening the pipe for writing waits for its reader: the panel is started first.
        "${cmd[@]}" </dev/null >"$fifo" 2>&1 &
        pid=$!
        case $pipe in
            true) true <"$fifo" & ;;
            head) head -n 1 <"$fifo" >"$work/$n.head" & ;;
        esac
        return
    fi
    if [ -n "$full_pipe" ]; then
        # This shell holds the reader and never reads; 4096-byte writes fill every page of
        # the pipe, so not one more byte fits.
        rm -f "$full_pipe" && mkfifo "$full_pipe"
        exec {full_reader}<>"$full_pipe"
        dd if=/dev/zero of="$full_pipe" bs=4096 oflag=nonblock 2>/dev/null
        err=""
        "${cmd[@]}" </dev/null >"$work/$n.out" 2>"$full_pipe" &
        pid=$!
        return
    fi
    eval '"${cmd[@]}" </dev/null >"$work/$n.out" 2>"$err" '"${redirs[*]}"' &'
    pid=$!
    for word in "${redirs[@]}"; do [[ $word == 2* ]] && err=""; done
}

# Runs a row's "then" once the window was judged; adds to seen, sets ok=1 on a fault.
then_row() {
    local what=$1 win=$2 n=$3
    case $what in
        -) return ;;
        TERM|INT|HUP)
            event_us=$(now_us)
            kill -"$what" "$pid"
            ended "$pid" 5 || { ok=1; seen+=", still running 5 s after SIG$what"; kill -KILL "$pid"; return; }
            seen+=", SIG$what: status $status"
            ;;
        stall-*)
            local signal=${what#stall-} stalled_us
            faster_to_the_shortest_period "$win"
            period_ms=20
            kill -STOP "$x_pid"
            stalled_us=$(now_us)
            if ! x_connection_full 10; then
                ok=1; seen+=", the X connection never filled within 10 s of the X server stopping (queue $queued bytes): the window's thread was never held"
                kill -CONT "$x_pid"; kill -KILL "$pid"; return
            fi
            event_us=$(now_us)
            seen+=", X connection full ($queued bytes queued) $(ms $((event_us - stalled_us))) ms after the X server stopped"
            seen+=", $(steps_between "$bytes" "$stalled_us" "$event_us") step(s) meanwhile"
            kill -"$signal" "$pid"
            if ended_us "$pid" 3000000; then
                seen+=", X server stopped, SIG$signal: ended in $(ms "$took_us") ms, status $status"
                [ "$took_us" -le $STOP_WITHIN_US ] || { ok=1; seen+=" (wanted within $(ms $STOP_WITHIN_US) ms)"; }
            else
                ok=1; seen+=", still running 3 s after SIG$signal with the X server stopped"; kill -KILL "$pid"
            fi
            kill -CONT "$x_pid"
            ;;
        foreign-flood|foreign-raise)
            if [ "$what" = foreign-flood ]; then
                if ! start_neighbour flood "$(socket_name "$port")" 1100; then
                    seen+=", skipped: needs root and the neighbour program"; kill -TERM "$pid"; ended "$pid" 5; return
                fi
                seen+=", another user $(grep held "$work/neighbour.$rows_started")"
                timeout 10 "${no_rawio[@]}" "$program" --port "$port" >/dev/null 2>"$work/$n.second"
                local second_status=$?
                if [ "$second_status" = 0 ] && grep -q "already running" "$work/$n.second"; then
                    seen+=", a second panel of ours gave way (status 0, \"$(head -c 60 "$work/$n.second")...\")"
                else
                    ok=1; seen+=", a second panel of ours: status $second_status, said \"$(tr '\n' ' ' <"$work/$n.second" | cut -c1-100)\""
                fi
                stepping || { ok=1; seen+=", the first panel no longer steps"; }
            else
                xmessage -name focus-keeper "keeps the focus" 2>/dev/null &
                local keeper=$! other="" tries=100 focus
                while ((tries-- > 0)) && [ -z "$other" ]; do
                    other=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -n 1); sleep 0.05
                done
                [ -n "$other" ] && xdotool windowactivate --sync "$other" 2>/dev/null
                local before_focus
                before_focus=$(xdotool getwindowfocus 2>/dev/null)
                if setpriv --reuid="$NEIGHBOUR_UID" --regid="$NEIGHBOUR_UID" --clear-groups "$neighbour" raise \
                    "$(socket_name "$port")" >"$work/$n.raise" 2>&1; then
                    sleep 0.5
                    focus=$(xdotool getwindowfocus 2>/dev/null)
                    seen+=", another user asked to raise: the panel $(cut -c1-30 "$work/$n.raise")"
                    if [ -n "$before_focus" ] && [ "$focus" = "$before_focus" ]; then seen+=", the focus stayed on the other window"
                    else ok=1; seen+=", the focus moved from $before_focus to $focus"; fi
                else
                    seen+=", skipped: the neighbour could not run as another user"
                fi
                kill "$keeper" 2>/dev/null; wait "$keeper" 2>/dev/null
            fi
            stop_neighbour
            kill -TERM "$pid"
            if ended "$pid" 5; then seen+=", SIGTERM: status $status"
            else ok=1; seen+=", still running 5 s after SIGTERM"; kill -KILL "$pid"; fi
            ;;
        kill-x)
            local before after t0=$SECONDS
            before=$(stderr_lines "$err")
            { kill -KILL "$x_pid"; wait "$x_pid"; } 2>/dev/null
            ended "$pid" 5 || { ok=1; seen+=", still running 5 s after the X server died"; kill -KILL "$pid"; return; }
            after=$(stderr_lines "$err")
            seen+=", X server killed: ended in about $((SECONDS - t0)) s, status $status, $((after - before)) line(s): $(tail -n $((after - before)) "$err" | tr '\n' ' ' | cut -c1-120)"
            { [ "$status" -gt 0 ] && [ "$status" -lt 128 ] && [ $((after - before)) -eq 1 ]; } || ok=1
            ;;
        stop-x)
            kill -STOP "$x_pid"
            sleep 3
            kill -CONT "$x_pid"
            local again
            if again=$(window_of 5) && stepping; then seen+=", after SIGSTOP/SIGCONT of the X server: window back and stepping"
            else ok=1; seen+=", after SIGSTOP/SIGCONT of the X server: the window did not come back stepping"; fi
            timeout 5 wmctrl -i -c "${again:-$win}" 2>/dev/null
            ended "$pid" 5 || { ok=1; seen+=", a close through the window manager did not end it"; kill -KILL "$pid"; return; }
            seen+=", closed through the window manager: status $status"
            ;;
        second-panel)
            local trace=$work/$n.trace second
            # ioperm answers "granted" without granting anything: a panel that went as far as
            # writing would die of its first outb, never touch the port.
            timeout 10 strace -f -qq -o "$trace" -e trace=ioperm -e inject=ioperm:retval=0 \
                "${no_rawio[@]}" "$program" --port "$port" >/dev/null 2>"$work/$n.second" &
            second=$!
            ended "$second" 10
            local said
            said=$(tr '\n' ' ' <"$work/$n.second" | cut -c1-120)
            if [ "$status" = 0 ] && grep -q "already running" "$work/$n.second" && ! grep -q ioperm "$trace"; then
                seen+=", a second panel for $port (port I/O granted as far as it knew) gave way: \"$said\""
            else
                ok=1; seen+=", second panel: status $status, ioperm calls $(grep -c ioperm "$trace"), said \"$said\""
            fi
            kill -TERM "$pid"
            if ended "$pid" 5; then seen+=", first panel SIGTERM: status $status"
            else ok=1; seen+=", the first panel still running 5 s after SIGTERM"; kill -KILL "$pid"; fi
            ;;
    esac
}

run_row() { # name starts how then window want_status port want_err
    local name=$1 starts=$2 how=$3 then=$4 want_window=$5 want_status=$6 port_mode=$7 want_err=$8
    local i ok=0 seen="" shown=0 win size event_us=0 period_ms=300
    x_stopped=0 bus_pid=
    if [[ $then == foreign-* ]] && { [ -z "$neighbour" ] || [ "$(id -u)" -ne 0 ]; }; then
        echo "SKIP  $name: needs root and the neighbour program, to play another user"
        summary+=("$name|skipped|needs root and the neighbour program"); return
    fi
    session || { verdict 1 "$name" "the X server did not start"; return; }
    for ((i = 1; i <= starts; i++)); do
        local n=$((++rows_started))
        start_row "$how" "$n" "$port_mode"
        if [ -n "$skip" ]; then echo "SKIP  $name: $skip"; summary+=("$name|skipped|$skip"); return; fi
        if [ "$want_window" = no ] && [[ $then == early-* ]]; then
            sleep 0.5
            event_us=$(now_us)
            kill -"${then#early-}" "$pid"
            if ended_us "$pid" 3000000; then
                seen="SIG${then#early-} half a second after the start, before any window: ended in $(ms "$took_us") ms, status $status"
                [ "$took_us" -le $STOP_WITHIN_US ] || { ok=1; seen+=" (wanted within $(ms $STOP_WITHIN_US) ms)"; }
            else
                ok=1; seen="still running 3 s after SIG${then#early-}"; kill -KILL "$pid"; wait "$pid" 2>/dev/null
            fi
            [ "$status" = "$want_status" ] || ok=1
        elif [ "$want_window" = no ]; then
            if ended "$pid" 5; then
                seen="no window, ended at once with status $status"
            else
                ok=1; seen="still running 5 s after the start"; kill -KILL "$pid"; wait "$pid" 2>/dev/null
            fi
            [ "$status" = "$want_status" ] || ok=1
        elif started_us=$(now_us); ! win=$(window_of 10); then
            ok=1
            if ended "$pid" 0; then seen+="start $i: no window, ended with status $status; "
            else seen+="start $i: no window within 10 s, still running; "; kill -KILL "$pid"; wait "$pid" 2>/dev/null; fi
            continue
        else
            shown=$((shown + 1))
            local window_us=$(($(now_us) - started_us)) within=""
            size=$(size_of "$win")
            local want_size=$CLIENT_SIZE
            if [[ $want_window == yes@* ]]; then
                within=${want_window#yes@}
                if [ "$window_us" -gt $((within * 1000000)) ]; then ok=1; seen+="window after $(ms "$window_us") ms, wanted within $within s; "; fi
            fi
            [ "$want_window" = yes ] || [ -n "$within" ] || want_size=$want_window
            [ "$size" = "$want_size" ] || { ok=1; seen+="start $i: window $size, wanted $want_size; "; }
            if [ "$size" = "$CLIENT_SIZE" ] && ! stepping; then ok=1; seen+="start $i: the indicators do not step; "; fi
            if ((starts > 1)); then
                kill -TERM "$pid"
                ended "$pid" 5 || { ok=1; seen+="start $i: still running after SIGTERM; "; kill -KILL "$pid"; }
                [ "$status" = "$want_status" ] || { ok=1; seen+="start $i: status $status; "; }
                continue
            fi
            seen+="window $size after $(ms "$window_us") ms, stepping"
            then_row "$then" "$win" "$n"
            if [ "$want_status" = nonzero ]; then [ "$status" != 0 ] || ok=1
            else [ "$status" = "$want_status" ] || ok=1; fi
        fi
        [ "$pipe" = head ] && seen+=", head -1 read \"$(cut -c1-80 "$work/$n.head")\""
        if [ -n "$want_err" ]; then
            if [ -n "$err" ] && grep -qF -- "$want_err" "$err"; then seen+=", said \"$(grep -F -- "$want_err" "$err" | head -n 1 | cut -c1-110)\""
            else ok=1; seen+=", standard error lacks \"$want_err\""; fi
        fi
        case $status in 133|134|136|139) ok=1; seen+=" (a crash)" ;; esac
        judge_port "$port_mode" "$bytes" "$event_us" "$period_ms"
    done
    [ "$x_stopped" -eq 0 ] || kill -CONT "$x_pid" 2>/dev/null
    stop_neighbour
    [ -z "$bus_pid" ] || { kill -CONT "$bus_pid"; kill "$bus_pid"; } 2>/dev/null
    # Whatever happened, no panel of this row is left to be found by the next one.
    kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -z "$full_pipe" ] || exec {full_reader}<&-
    ((starts > 1)) && seen="window in $shown of $starts starts, each ended by SIGTERM with status 0${seen:+; }$seen"
    verdict $ok "$name" "$seen"
}

rows_started=0
while IFS='|' read -r name starts how then window want_status port_mode want_err; do
    name=$(echo "$name" | xargs)
    [ -n "$name" ] || continue
    [ -z "${HOSTILE_ONLY:-}" ] || grep -qE -- "$HOSTILE_ONLY" <<<"$name" || continue
    run_row "$name" "$(echo "$starts" | xargs)" "$(echo "$how" | xargs)" "$(echo "$then" | xargs)" \
        "$(echo "$window" | xargs)" "$(echo "$want_status" | xargs)" "$(echo "$port_mode" | xargs)" \
        "$(echo "$want_err" | xargs -0 | sed 's/^ *//; s/ *$//')"
done <<<"$ROWS"

printf '%s\n' "${summary[@]}" >"$artefacts/summary.txt"
if [ "$failed" -ne 0 ]; then echo "hostile starts: $failed row(s) failed" >&2; exit 1; fi
echo "hostile starts: every row holds" >&2
