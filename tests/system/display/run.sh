#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The panel on the desktops people run today, and on none.  No parallel port is needed:
# every panel here is simulated.
#
#   run.sh PROGRAM X_MAP_WATCH
#
# Without a display (no DISPLAY and no WAYLAND_DISPLAY, a wrong DISPLAY, Wayland asked for
# with no compositor) the panel says what is missing in one line, in the user's language,
# and ends with status 1, before any port is looked at.  In a Wayland session (Weston,
# headless, with XWayland beside it) the panel runs on X11, asking there for its size,
# place and taskbar hint before its window is first shown; asked for Wayland, it runs as a
# Wayland client, steps, and ends with status 0 on SIGTERM, as on its close box.
set -uo pipefail
program=${1:?usage: run.sh PROGRAM X_MAP_WATCH}
watcher=${2:?usage: run.sh PROGRAM X_MAP_WATCH}
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok:   $*" >&2; }

missing=""
for tool in weston weston-screenshooter Xwayland xprop xwininfo convert strace timeout; do
    command -v "$tool" >/dev/null 2>&1 || missing+=" $tool"
done
if [ -n "$missing" ]; then
    echo "FAIL: missing tools:$missing (scripts/setup scripts/packages-test/wayland.txt installs them)" >&2
    exit 1
fi

# ---- no display --------------------------------------------------------------------------
# Each row: locale | environment (NAME=value ..., "-NAME" unsets) | a piece of the one line
# The port: strace lists every file the panel opens and any request for port I/O, and
# neither the kernel's port list nor a port device may be among them.
traced=1
strace -f -qq -o /dev/null true 2>/dev/null || traced=0
[ "$traced" -eq 1 ] || echo "NOTE: strace cannot trace here; what the panel opens is not checked" >&2
while IFS='|' read -r locale settings piece; do
    [ -n "$locale" ] || continue
    unsets=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
    sets=(LANG="$locale")
    for s in $settings; do
        case $s in -*) unsets+=(-u "${s#-}") ;; *) sets+=("$s") ;; esac
    done
    piece=${piece//@RUNTIME@/$XDG_RUNTIME_DIR}
    what="no display ($locale, ${settings:-nothing set})"
    prefix=()
    [ "$traced" -eq 1 ] && prefix=(strace -f -qq -e trace=open,openat,ioperm,iopl -o "$work/trace")
    env "${unsets[@]}" "${sets[@]}" timeout 20 "${prefix[@]}" "$program" >"$work/out" 2>"$work/err"
    status=$?
    if [ "$status" -ne 1 ]; then fail "$what: exit status $status, wanted 1 ($(head -c 300 "$work/err"))"; continue; fi
    if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -qF -- "varelto: $piece" "$work/err"; then
        fail "$what: standard error should be one line with \"varelto: $piece\": $(cat "$work/err")"; continue; fi
    if [ -s "$work/out" ]; then fail "$what: printed on standard output: $(head -c 200 "$work/out")"; continue; fi
    if [ "$traced" -eq 1 ] && grep -E 'parport|ioperm|iopl' "$work/trace" >"$work/touched"; then
        fail "$what: looked at the port: $(head -n 3 "$work/touched")"; continue; fi
    pass "$what: status 1, \"$(cat "$work/err")\""
done <<'CASES'
C.UTF-8||neither DISPLAY nor WAYLAND_DISPLAY is set; the panel needs a desktop session (X11 or Wayland)
es_ES.UTF-8||no están definidas ni DISPLAY ni WAYLAND_DISPLAY; el panel necesita una sesión de escritorio
C.UTF-8|DISPLAY=:1999|cannot open the X display :1999; the panel needs a desktop session
C.UTF-8|DISPLAY=:1999 WAYLAND_DISPLAY=nobody-here|cannot open the X display :1999; no Wayland compositor at @RUNTIME@/nobody-here
C.UTF-8|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nobody-here|no Wayland compositor at @RUNTIME@/nobody-here
es_ES.UTF-8|QT_QPA_PLATFORM=wayland|no hay ningún compositor Wayland en @RUNTIME@/wayland-0
C.UTF-8|QT_QPA_PLATFORM=wayland -XDG_RUNTIME_DIR|XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found
C.UTF-8|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=nobody-here|DISPLAY is not set
CASES

# ---- a Wayland session -------------------------------------------------------------------
# Weston without a screen, drawing in memory (so that it can be photographed), with
# XWayland beside it.
readonly socket=varelto-test
weston --backend=headless-backend.so --use-pixman --xwayland --socket=$socket --idle-time=0 \
    --width=1024 --height=768 --debug --log="$work/weston.log" >/dev/null 2>&1 &
pids+=($!)
x_display=""
for _ in $(seq 100); do
    x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null)
    [ -n "$x_display" ] && break
    sleep 0.1
done
if [ -z "$x_display" ] || [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    fail "Weston with XWayland did not start: $(tail -n 5 "$work/weston.log" 2>/dev/null)"
    echo "display: $failures failed" >&2
    exit 1
fi

# shellcheck source=../wait_for_end.sh
. "$(dirname "$0")/../wait_for_end.sh"

# A port nobody has, so that no other panel on this machine stands in the way (one panel
# per port); the panel waits for it and writes nowhere.
readonly port=/dev/parport91

# Both sockets set, as in a GNOME or KDE Wayland session, and Qt's Wayland platform
# installed: the panel goes to XWayland.
DISPLAY=$x_display timeout 40 "$watcher" Varelto 30 >"$work/watch" 2>"$work/watch.err" &
watch_pid=$!
pids+=($watch_pid)
for _ in $(seq 100); do grep -q '^ready$' "$work/watch" && break; sleep 0.1; done
env XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=$socket DISPLAY="$x_display" \
    "$program" --port $port >"$work/x11.out" 2>"$work/x11.err" &
panel=$!
pids+=($panel)
wait "$watch_pid"
seen=$(tail -n 1 "$work/watch")
win=$(sed -n 's/^window=\(0x[0-9a-f]*\).*/\1/p' <<<"$seen")
if [ -z "$win" ]; then
    fail "Wayland session: no panel window on the X display $x_display ($(cat "$work/watch.err" "$work/x11.err"))"
else
    pass "Wayland session with XWayland: the panel's window is on the X display $x_display"
    [[ $seen == *skip_taskbar_before_map=yes* ]] &&
        pass "...and it asked to be kept out of the taskbar before its window was first shown" ||
        fail "...the taskbar hint was not asked for before the first map: $seen"
    hints=$(DISPLAY=$x_display xprop -id "$win" WM_NORMAL_HINTS 2>&1 | tr -s '\t\n' '  ')
    if grep -q "specified location: 234, 213" <<<"$hints" && grep -q "minimum size: 261 by 155" <<<"$hints" &&
        grep -q "maximum size: 261 by 155" <<<"$hints"; then
        pass "...its size hints ask for 261 x 155, fixed, at (234, 213)"
    else
        fail "...size hints: $hints"
    fi
    placed=$(DISPLAY=$x_display xwininfo -id "$win" | awk '/Absolute upper-left [XY]:/ { printf "%s ", $NF }')
    echo "      (Weston's own window manager placed it at ${placed% }; the place is its to choose)" >&2
fi
kill -TERM $panel
ended $panel
[ "$status" = 0 ] && pass "...SIGTERM ends it with status 0" || fail "Wayland session, X11: status $status"

# Asked for Wayland: a Wayland client, no X window.  It steps: photographs of Weston's
# screen show one indicator lit at a time, and not always the same one.
mkdir -p "$work/shots"
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$socket \
    "$program" --port $port >"$work/wayland.out" 2>"$work/wayland.err" &
panel=$!
pids+=($panel)
sleep 3
lit=""
for n in $(seq 8); do
    (cd "$work/shots" && WAYLAND_DISPLAY=$socket timeout 10 weston-screenshooter >/dev/null 2>&1)
    shot=$(ls -t "$work/shots"/*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || break
    # Pixels exactly in each phase colour; the lit indicator is some hundreds of them.
    colours=$(convert "$shot" -depth 8 -format %c histogram:info:- 2>/dev/null | awk '
        /#FF0000/ { r = $1 } /#FFFF00/ { y = $1 } /#00FF00/ { g = $1 }
        END { printf "%s%s%s", (r + 0 > 50 ? "R" : ""), (y + 0 > 50 ? "Y" : ""), (g + 0 > 50 ? "G" : "") }')
    lit+="${colours:-none} "
    mv "$shot" "$work/shots/seen-$n.png"
    sleep 0.2
done
if kill -0 $panel 2>/dev/null && [ "$(wc -l <"$work/wayland.err")" -eq 1 ]; then
    pass "QT_QPA_PLATFORM=wayland: the panel runs as a Wayland client ($(cat "$work/wayland.err"))"
else
    fail "QT_QPA_PLATFORM=wayland: the panel did not run: $(cat "$work/wayland.err")"
fi
distinct=$(tr ' ' '\n' <<<"$lit" | grep -E '^[RYG]$' | sort -u | wc -l)
if ! grep -qE 'none|[RYG][RYG]' <<<"$lit" && [ "$distinct" -ge 2 ]; then
    pass "...and steps: the lit indicator, photographed in turn: $lit"
else
    fail "...the indicators, photographed in turn (one lit colour each, and changing, wanted): $lit"
fi
kill -TERM $panel
ended $panel
[ "$status" = 0 ] && pass "...SIGTERM ends it with status 0" || fail "QT_QPA_PLATFORM=wayland: status $status"

if [ "$failures" -ne 0 ]; then echo "display: $failures failed" >&2; exit 1; fi
echo "display: all checks passed" >&2
