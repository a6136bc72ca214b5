# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by run.sh: a private X server with a small window manager, the panel under it,
# and the tidy-up of every process started here.

started_pids=()

# Stops what this run started, newest first, and waits for each to go.
stop_session() {
    local i pid
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid=${started_pids[i]}
        kill -0 "$pid" 2>/dev/null || continue
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    started_pids=()
}

# Polls a command until it succeeds, at most $1 seconds.
wait_until() {
    local seconds=$1; shift
    local tries=$((seconds * 20))
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Starts Xvfb on the first free display (the server picks it itself, so two runs never
# race for a number) and exports DISPLAY.  -noreset: a server that resets when its last
# client leaves would refuse the next one for a moment.
start_x() {
    local log=$1 numfile
    numfile=$(mktemp)
    Xvfb -displayfd 5 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset -s 0 -dpms \
        5>"$numfile" >"$log" 2>&1 &
    started_pids+=($!)
    if ! wait_until 20 test -s "$numfile"; then
        rm -f "$numfile"
        return 1
    fi
    DISPLAY=:$(tr -dc 0-9 <"$numfile")
    export DISPLAY
    rm -f "$numfile"
    wait_until 10 xdpyinfo
}

# Openbox: it honours the size and position hints and turns the close request into
# WM_DELETE_WINDOW, as a desktop's window manager does.
start_wm() {
    local log=$1
    openbox --sm-disable >"$log" 2>&1 &
    started_pids+=($!)
    wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# A private session bus of the run's own, which starts no service by itself (no service
# folders), so a notification reaches only a service the test put there.  Exports
# DBUS_SESSION_BUS_ADDRESS.
start_bus() {
    local folder=$1 address
    cat >"$folder/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$folder/bus.conf" --nofork --print-address=1 \
        >"$folder/bus.address" 2>"$folder/bus.log" &
    started_pids+=($!)
    wait_until 10 test -s "$folder/bus.address" || return 1
    address=$(head -n 1 "$folder/bus.address")
    export DBUS_SESSION_BUS_ADDRESS=$address
}

# The recording notification service on that bus, writing to $2; sets recorder_pid.
start_recorder() {
    local recorder=$1 file=$2 ready=$2.ready
    : >"$file"
    "$recorder" "$file" >"$ready" 2>&1 &
    recorder_pid=$!
    started_pids+=("$recorder_pid")
    wait_until 10 grep -q '^ready$' "$ready"
}

# Starts the program as an operator would, without any port it could drive: the right to
# raw port I/O is dropped where this shell holds it, so the panel never touches real
# hardware from a test.  Runs it in the locale $3 (C.UTF-8 unless given), whatever the
# person running the test uses.  Sets program_pid.
start_program() {
    local program=$1 log=$2 locale=${3:-C.UTF-8}
    local -a prefix=()
    if setpriv --bounding-set -sys_rawio true 2>/dev/null; then
        prefix=(setpriv --bounding-set -sys_rawio --inh-caps -sys_rawio)
    fi
    env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
        -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
        -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" \
        "${prefix[@]}" "$program" >"$log" 2>&1 &
    program_pid=$!
    started_pids+=("$program_pid")
}

# The panel's mapped window, once it is visible: sets win.  Other windows may carry the
# same caption (the test's wide window does).
find_window() {
    local seconds=$1 tries found
    tries=$((seconds * 50))
    while ((tries-- > 0)); do
        kill -0 "$program_pid" 2>/dev/null || return 2
        found=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Varelto' 2>/dev/null | head -n 1)
        if [ -n "$found" ]; then
            win=$found
            return 0
        fi
        sleep 0.02
    done
    return 1
}

# The program's tooltips on the screen now: "id widthxheight+x+y" each, one a line.
shown_tooltips() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP || continue
        xwininfo -id "$id" | awk -v id="$id" '
            /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
            /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
            END { printf "%s %dx%d+%d+%d\n", id, w, h, x, y }'
    done
}
