#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The built program started from a shell, as a user would: what the command line prints,
# the exit statuses, signals, and one panel per port.  No display and no parallel port are
# needed: the panels here run on Qt's offscreen platform, on a port device that does not
# exist, so they wait for it and never write anywhere; those ended by a signal run on the
# recording port (../hostile/recording_port.cpp, loaded with LD_PRELOAD: a plain file
# taken for a ppdev device, every byte written to it kept), which shows what the panel
# left on its lines.
#
#   run.sh PROGRAM RECORDING_PORT_LIBRARY
set -uo pipefail
# Job control: a shell without it starts background jobs with SIGINT ignored, and the
# panel keeps a signal it was started with ignored (as nohup relies on).
set -m
program=$1
recorder=${2:?usage: run.sh PROGRAM RECORDING_PORT_LIBRARY}
[ -f "$recorder" ] || { echo "FAIL: no recording port library at $recorder" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill -KILL $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*" >&2; }

# ---- what ends at once -----------------------------------------------------------------
# Each row: exit status | a piece of standard output | a piece of the one stderr line | arguments
# An empty piece means that stream must stay empty.  Run with no display at all.
while IFS='|' read -r want out err args; do
    [ -n "$want" ] || continue
    # shellcheck disable=SC2086 # the arguments are words
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$program" $args \
        >"$work/out" 2>"$work/err"
    status=$?
    lines=$(wc -l <"$work/err")
    what="varelto $args"
    if [ "$status" -ne "$want" ]; then fail "$what: exit status $status, wanted $want ($(head -c 300 "$work/err"))"; continue; fi
    if [ -n "$out" ] && ! grep -qF -- "$out" "$work/out"; then fail "$what: standard output lacks '$out'"; continue; fi
    if [ -z "$out" ] && [ -s "$work/out" ]; then fail "$what: printed on standard output: $(head -c 200 "$work/out")"; continue; fi
    if [ -n "$err" ] && { [ "$lines" -ne 1 ] || ! grep -qF -- "$err" "$work/err"; }; then
        fail "$what: standard error should be one line with '$err': $(cat "$work/err")"; continue; fi
    if [ -z "$err" ] && [ -s "$work/err" ]; then fail "$what: printed on standard error: $(cat "$work/err")"; continue; fi
    if [ -n "$err" ] && { ! grep -q '^varelto: ' "$work/err" || grep -q '^varelto: varelto' "$work/err"; }; then
        fail "$what: the line should start with the program's name, once: $(cat "$work/err")"; continue; fi
    pass "$what: status $status${err:+, \"$(cat "$work/err")\"}"
done <<'CASES'
0|Usage: varelto [--port PORT]||--help
0|--on-exit hold||-h
0|varelto 1.|| --version
0|varelto 1.||-v
2||unknown option 'bogus'|--bogus
2||missing value after '--port'|--port
2||unexpected argument 'now'|now
2||not a parallel-port device|--port /dev/null
2||not a parallel-port device|--port /etc/passwd
2||not a parallel-port device|--port /dev/tty
2||between 0x1 and 0xffff|--port 0x10000
2||between 0x1 and 0xffff|--port 0
2||invalid port 'lpt1'|--port lpt1
2||invalid value 'off' for --on-exit|--on-exit off
CASES

# ---- panels that run ---------------------------------------------------------------------
# A port nobody has: the panel waits for its device and drives nothing.
readonly port_a=/dev/parport77 port_b=/dev/parport78

# Starts a panel in the background on Qt's offscreen platform; sets pid.
start() {
    local name=$1; shift
    QT_QPA_PLATFORM=offscreen "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}
# The same on the recording port: device $2, every byte written to it a line
# "<time> <byte>" in $3.
start_recorded() {
    local name=$1 device=$2 bytes=$3; shift 3
    : >"$device"; : >"$bytes"
    env LD_PRELOAD="$recorder" RECORDING_PORT="$device" RECORDING_PORT_LOG="$bytes" \
        QT_QPA_PLATFORM=offscreen "$program" --port "$device" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}
# Is the panel up (its status line printed; with a third argument, the start-up byte and
# a step in that recording too) and still running?
up() {
    local deadline=$((SECONDS + 20))
    until grep -q '^varelto: ' "$work/$1.err" 2>/dev/null &&
        { [ -z "${3:-}" ] || [ "$(grep -c '' "$3")" -ge 2 ]; }; do
        kill -0 "$2" 2>/dev/null || return 1
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
    kill -0 "$2" 2>/dev/null
}
# What a panel ended with --on-exit $1 left on the port, from its recording $2: "" if
# sound, else what is wrong.  hold: the last phase byte stays, nothing else follows it;
# release: one 0, written last, de-energising every line.
left_on_port() {
    local on_exit=$1 bytes=$2 all last zeros
    all=$(awk '{ printf "%s ", $2 }' "$2")
    last=$(awk 'END { print $2 }' "$bytes")
    zeros=$(awk '$2 == 0' "$bytes" | grep -c '')
    case $on_exit in
        hold) { [ "$zeros" -eq 0 ] && [[ $last =~ ^[124]$ ]]; } || echo "last byte '$last', wanted the last phase byte (1, 2 or 4) and no 0; the port got: $all" ;;
        release) { [ "$zeros" -eq 1 ] && [ "$last" = 0 ]; } || echo "last byte '$last' and $zeros zero(s), wanted one 0, last; the port got: $all" ;;
    esac
}
# shellcheck source=../wait_for_end.sh
. "$(dirname "$0")/../wait_for_end.sh"

# Each signal that ends a panel, with either exit: status 0, and what --on-exit asked for
# left on the port (a release skipped, or a signal left to its default action, leaves a
# phase byte last).
for signal in TERM INT HUP QUIT; do
    for on_exit in hold release; do
        name=sig-$signal-$on_exit
        start_recorded $name "$work/parport-$name" "$work/$name.bytes" --on-exit $on_exit
        if ! up $name $pid "$work/$name.bytes"; then
            fail "SIG$signal, $on_exit: the panel did not come up and write to the port: $(cat "$work/$name.err")"; continue; fi
        kill -"$signal" $pid
        ended $pid
        wrong=$(left_on_port $on_exit "$work/$name.bytes")
        [ "$status" = 0 ] || wrong="status $status, wanted 0 ($(cat "$work/$name.err"))${wrong:+; $wrong}"
        if [ -n "$wrong" ]; then fail "SIG$signal, --on-exit $on_exit: $wrong"
        else pass "SIG$signal ends the panel (--on-exit $on_exit) with status 0, last byte $(awk 'END { print $2 }' "$work/$name.bytes")"; fi
    done
done

# One panel per port: a second start for the same port gives way, another port starts.
start first --port $port_a
first=$pid
if up first $first; then
    start second --port $port_a
    ended $pid
    if [ "$status" = 0 ] && [ "$(wc -l <"$work/second.err")" -eq 1 ] &&
        grep -q "already running" "$work/second.err"; then
        pass "a second panel for the same port exits 0: \"$(cat "$work/second.err")\""
    else fail "second panel for the same port: status $status, said: $(cat "$work/second.err")"; fi
    kill -0 $first 2>/dev/null && pass "the first panel runs on" || fail "the first panel ended when the second started"

    start other --port $port_b
    other=$pid
    if up other $other; then pass "a panel for another port starts beside it"
    else fail "a panel for another port did not start: $(cat "$work/other.err")"; fi
    kill -TERM $other; ended $other

    # A killed panel leaves nothing behind that blocks the next start.
    kill -KILL $first; wait $first 2>/dev/null
    start again --port $port_a
    again=$pid
    if up again $again; then pass "after kill -9 the same port starts again at once"
    else fail "after kill -9, a new panel for the port did not start: $(cat "$work/again.err")"; fi
    kill -TERM $again; ended $again
else
    fail "the first panel did not come up: $(cat "$work/first.err")"
fi

if [ "$failures" -ne 0 ]; then echo "command line: $failures failed" >&2; exit 1; fi
echo "command line: all checks passed" >&2
