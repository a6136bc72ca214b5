#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Acceptance of the built panel in a real X window.  Starts the program itself, with no
# hooks in it, on a private Xvfb display under Openbox, drives it with the keyboard and
# the mouse as an operator would, and judges it only by what the X server shows: window
# properties and screenshots read pixel by pixel.
#
#   run.sh PROGRAM ARTEFACT_DIR [NOTIFICATION_RECORDER]
#
# Every screenshot and log of a run lands in ARTEFACT_DIR/<date>-<time>-<pid>/ (also
# reachable as ARTEFACT_DIR/latest).  Each check prints PASS or FAIL with what was seen
# and the screenshot to look at; the exit status is 0 only if every check passed.
set -uo pipefail

program=${1:?usage: run.sh PROGRAM ARTEFACT_DIR [NOTIFICATION_RECORDER]}
artefacts=${2:?usage: run.sh PROGRAM ARTEFACT_DIR [NOTIFICATION_RECORDER]}
recorder=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# The panel's words in both languages, as the program has them compiled in.
translations=$here/../../../words/translations/varelto_es.ts
# shellcheck source=SCRIPTDIR/x_session.sh
. "$here/x_session.sh"
# shellcheck source=SCRIPTDIR/pixels.sh
. "$here/pixels.sh"

# The panel's fixed facts, as an operator can see them.
readonly CLIENT_X=234 CLIENT_Y=213 CLIENT_W=261 CLIENT_H=155
# Changes seen less than this apart are one step for sure (see summarise_leds).
readonly CLEAR_GAP_MS=250
# Watches of the walk: long enough for about seven steps at the start period; watches
# that count steps to compare speeds are longer, so one step more or less is noise.
readonly WALK_MS=2100 COUNT_MS=4000
# Two counts differ "visibly" when they are this many steps apart.
readonly VISIBLE_STEPS=2
# The run ends itself before CTest's timeout would kill it without tidying up.
readonly RUN_LIMIT_S=240

run=$artefacts/$(date -u +%Y%m%d-%H%M%S)-$$
mkdir -p "$run" || exit 1
ln -sfn "$(basename "$run")" "$artefacts/latest" 2>/dev/null
# The newest twenty runs are kept.
mapfile -t old_runs < <(find "$artefacts" -mindepth 1 -maxdepth 1 -type d -name '[0-9]*-[0-9]*-[0-9]*' | sort | head -n -20)
((${#old_runs[@]} == 0)) || rm -rf -- "${old_runs[@]}"

# The session keeps its own home and runtime folders inside the run's folder, so nothing
# is left on the machine, and no desktop settings of the person running it leak in.
mkdir -p "$run/home" "$run/runtime" && chmod 700 "$run/runtime"
export HOME=$run/home XDG_RUNTIME_DIR=$run/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

trap stop_session EXIT
trap 'echo "FAIL  the run was stopped (over ${RUN_LIMIT_S} s, or interrupted); logs: $run"; exit 130' INT TERM
(
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "$RUN_LIMIT_S" &
    nap=$!
    wait "$nap" && kill -TERM $$
) &
started_pids+=($!)

missing=""
for tool in Xvfb openbox wmctrl xdotool xwininfo xprop xdpyinfo xmessage import convert compare \
    dbus-daemon setpriv timeout; do
    command -v "$tool" >/dev/null 2>&1 || missing+=" $tool"
done
[ -z "$missing" ] || { echo "FAIL  missing tools:$missing (scripts/setup scripts/packages-test/window-acceptance.txt installs them)"; exit 1; }
[ -x "$program" ] || { echo "FAIL  no program at $program"; exit 1; }
[ -x "$recorder" ] || { echo "FAIL  no notification recorder at '$recorder'"; exit 1; }
for locale in es_ES.UTF-8 C.UTF-8; do
    [ "$(LANG=$locale LC_ALL=$locale locale charmap 2>/dev/null)" = UTF-8 ] ||
        { echo "FAIL  the locale $locale is missing (scripts/setup scripts/packages-test/window-acceptance.txt installs it)"; exit 1; }
done

failed=0
checked=0

# verdict 0|1 WHAT SEEN SCREENSHOT: one line per check, and on failure what was seen and
# where to look.
verdict() {
    local ok=$1 what=$2 seen=$3 picture=$4
    checked=$((checked + 1))
    if [ "$ok" -eq 0 ]; then
        echo "PASS  $what"
        [ -n "$seen" ] && echo "      $seen"
    else
        failed=$((failed + 1))
        echo "FAIL  $what"
        echo "      seen: $seen"
        echo "      screenshot: $picture"
    fi
}

# A run that cannot go on: says why, where to look, and ends (the trap tidies up).
give_up() {
    echo "FAIL  $1"
    echo "      logs and screenshots: $run"
    echo "      $checked checks before this one, $failed failed; the rest were not made"
    [ -s "$run/program.log" ] && sed 's/^/      program: /' "$run/program.log" | head -n 20
    exit 1
}

field() { # KEY SUMMARY: one value of a "key=value ..." line
    local kv
    for kv in $2; do
        [ "${kv%%=*}" = "$1" ] && { echo "${kv#*=}"; return; }
    done
}

move_away() { xdotool mousemove 1000 740; }

window_alive() {
    kill -0 "$program_pid" 2>/dev/null &&
        xwininfo -id "$win" 2>/dev/null | grep -q "Map State: IsViewable"
}

# Nothing after a vanished window can be judged.
need_window() {
    window_alive || give_up "the window was gone before the next step: $1"
}

click_button() { # "left top width height" [times]
    local -a b
    read -ra b <<<"$1"
    need_window "click at $1"
    xdotool mousemove --window "$win" $((b[0] + b[2] / 2)) $((b[1] + b[3] / 2)) \
        click --repeat "${2:-1}" --delay 120 1
    move_away
}

press() { # keys...; each goes to the focused window, as from the keyboard
    need_window "keys $*"
    xdotool key --delay 120 "$@"
}

press_times() { # key count
    local -a keys=()
    for ((n = 0; n < $2; n++)); do keys+=("$1"); done
    press "${keys[@]}"
}

# Waits a little over one start period, so the step in flight when the operator acted has
# come, then watches.  Prints the summary.  Given a number of clear changes wanted, a
# watch that saw fewer (a busy machine looks less often) goes on, at most three spans.
settle_and_watch() { # span name [clear changes wanted]
    local out=$run/leds-$2.txt s rounds=0
    sleep 0.35
    : >"$out"
    while :; do
        watch_leds "$1" "$out"
        s=$(summarise_leds "$out" "$CLEAR_GAP_MS")
        rounds=$((rounds + 1))
        if [ -z "${3:-}" ] || [ "$rounds" -ge 3 ]; then break; fi
        [ $(($(field fwd "$s") + $(field back "$s"))) -ge "$3" ] && break
    done
    shot "$run/$2.png"
    echo "$s"
}

# A walk of the lit indicator in one sense: several clear steps that way, next to none the
# other, and every look showing exactly one indicator lit in its own colour.  The steps are
# made on a thread of their own and the window repaints the latest phase: when the window's
# thread falls more than a period behind (a busy machine), one repaint covers two steps,
# and two steps one way look like one step the other way on a ring of three.  A wrong
# sense turns every step the other way; a lagging repaint turns at most a few.
check_walk() { # sense(fwd|back) what summary picture
    local sense=$1 what=$2 s=$3 picture=$4 want other odd valid
    if [ "$sense" = fwd ]; then want=$(field fwd "$s"); other=$(field back "$s")
    else want=$(field back "$s"); other=$(field fwd "$s"); fi
    odd=$(field odd "$s"); valid=$(field valid "$s")
    [ "$want" -ge 3 ] && [ "$other" -le $((want / 4)) ] && [ "$odd" -le $((valid / 10)) ]
    verdict $? "$what" "$s" "$picture"
}

# Every caption the panel can show, in English and Spanish: "Varelto - " and each state
# word of the translations (context PortCaption), source and translation.
panel_captions() {
    awk '
        /<name>/ { ctx = $0; gsub(/.*<name>|<\/name>.*/, "", ctx) }
        ctx == "PortCaption" && /<source>/ { t = $0; gsub(/.*<source>|<\/source>.*/, "", t); print "Varelto - " t }
        ctx == "PortCaption" && /<translation>/ { t = $0; gsub(/.*<translation>|<\/translation>.*/, "", t); print "Varelto - " t }
    ' "$1"
}

# The buttons, hovered in turn.
boxes_for_hover=("$BTN_IZQ" "$BTN_DER" "$BTN_MAS" "$BTN_MEN")
hover_names=("<<" ">>" "+" "-")

# --- start ------------------------------------------------------------------------------
start_x "$run/xvfb.log" || give_up "the X server did not start (see xvfb.log)"
start_wm "$run/openbox.log" || give_up "the window manager did not start (see openbox.log)"
start_bus "$run" || give_up "the private session bus did not start (see bus.log)"
start_recorder "$recorder" "$run/notifications.txt" ||
    give_up "the recording notification service did not start (see notifications.txt.ready)"
move_away
start_program "$program" "$run/program.log" C.UTF-8
find_window 30
case $? in
    0) ;;
    2) give_up "the program ended before its window appeared" ;;
    *) xwininfo -root -tree >"$run/windows.txt" 2>&1
       give_up "no visible window titled \"Varelto...\" within 30 s (windows.txt lists what there was)" ;;
esac

# The first complete picture of the indicators, as soon as the window is painted.  The
# first step is due one start period after start-up, and the window shows before it.
first=""
for _ in $(seq 100); do
    first=$(read_leds)
    case $first in *'?'*) sleep 0.02 ;; *) break ;; esac
done
t_first=$(now_ms)
shot "$run/start.png"
grab -frame -window "$win" "$run/window-framed.png"
# How much room the look had: the time from it to the first step, a figure only.
room="no step within 3 s after it"
while t=$(now_ms); ((t - t_first < 3000)); do
    p=$(read_leds)
    if [ "$p" != "$first" ] && [[ $p != *'?'* ]]; then
        room="the first step, to $p, came $((t - t_first)) ms after it"
        break
    fi
done
[ "$first" = "R--" ]
verdict $? "opens with indicator 0 red and indicators 1, 2 grey" \
    "first complete look at the indicators (left to right): $first; $room" "$run/start.png"

# --- the window as the window manager sees it -------------------------------------------
xprop -id "$win" >"$run/properties.txt" 2>&1
title=$(xprop -id "$win" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
[[ $title == Varelto* ]]
verdict $? "caption begins with \"Varelto\"" "caption \"$title\"" "$run/window-framed.png"
if compgen -G '/dev/parport*' >/dev/null; then
    echo "NOTE  this machine has a parallel port device; the simulated-port caption is not checked"
    port_here=1
else
    port_here=0
    [ "$title" = "Varelto - simulated" ]
    verdict $? "in English the caption says the port is simulated" "caption \"$title\"" "$run/window-framed.png"
fi

geometry() { # prints "x y width height" of the client area on the screen
    xwininfo -id "$win" | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}
want_geometry="$CLIENT_X $CLIENT_Y $CLIENT_W $CLIENT_H"
got=$(geometry)
[ "$got" = "$want_geometry" ]
verdict $? "client area ${CLIENT_W}x${CLIENT_H} at ($CLIENT_X, $CLIENT_Y)" \
    "x y width height: $got" "$run/window-framed.png"

hints=$(xprop -id "$win" WM_NORMAL_HINTS 2>/dev/null)
grep -q "minimum size: $CLIENT_W by $CLIENT_H" <<<"$hints" &&
    grep -q "maximum size: $CLIENT_W by $CLIENT_H" <<<"$hints"
verdict $? "size hints fix the size (minimum = maximum = ${CLIENT_W}x${CLIENT_H})" \
    "$(tr -s '\t\n' '  ' <<<"$hints")" "$run/window-framed.png"

# Then ask the window manager to resize it, as dragging an edge would.
timeout 10 wmctrl -i -r "$win" -e 0,-1,-1,$((CLIENT_W + 140)),$((CLIENT_H + 90)) 2>/dev/null
sleep 0.5
got=$(geometry)
shot "$run/after-resize-request.png"
[ "$got" = "$want_geometry" ]
verdict $? "a resize request through the window manager changes neither size nor place" \
    "x y width height after the request: $got" "$run/after-resize-request.png"

# _MOTIF_WM_HINTS: flags, functions, decorations.  Bit 0 of functions or decorations
# means "all but the ones listed".
motif=$(xprop -id "$win" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
no_min_max=1
if [ -n "$motif" ]; then
    IFS=, read -r m_flags m_functions m_decorations _ <<<"$motif"
    no_min_max=0
    decor_min_max=$((m_decorations & 0x60)) # MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE
    if ((!(m_flags & 2))); then no_min_max=1
    elif ((m_decorations & 1)); then ((decor_min_max == 0x60)) || no_min_max=1
    else ((decor_min_max == 0)) || no_min_max=1; fi
    if ((m_flags & 1)); then
        func_min_max=$((m_functions & 0x18)) # MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE
        if ((m_functions & 1)); then ((func_min_max == 0x18)) || no_min_max=1
        else ((func_min_max == 0)) || no_min_max=1; fi
    fi
fi
verdict $no_min_max "window hints ask for no minimise and no maximise button" \
    "_MOTIF_WM_HINTS (flags, functions, decorations, ...): ${motif:-absent}" "$run/window-framed.png"

state=$(xprop -id "$win" _NET_WM_STATE 2>/dev/null)
grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state"
verdict $? "kept out of the taskbar (_NET_WM_STATE_SKIP_TASKBAR)" "$state" "$run/window-framed.png"

icons=$(grep -o 'Icon ([0-9]* x [0-9]*)' "$run/properties.txt" | tr '\n' ' ')
grep -q 'Icon (32 x 32)' <<<"$icons" && grep -q 'Icon (16 x 16)' <<<"$icons"
verdict $? "carries an icon of 32 x 32 and one of 16 x 16 (_NET_WM_ICON)" "${icons:-no _NET_WM_ICON}" \
    "$run/window-framed.png"

# --- the caption in the title bar, and the status line -------------------------------------
# A wide window of another program shows the same caption where nothing can cut it.
xmessage -geometry 700x60+0+600 " " >/dev/null 2>&1 &
started_pids+=($!)
wide=$(timeout 10 xdotool search --sync --onlyvisible --class xmessage 2>/dev/null | head -n 1)
[ -n "$wide" ] || give_up "the wide window to compare the caption with did not appear"

seen=$(caption_drawn_whole "$win" "$title" "$wide" "$run")
verdict $? "the caption \"$title\" shows whole in the title bar (nothing cut, no ellipsis)" \
    "$seen" "$run/title-*.png"

# The captions of the other port situations need a port this machine lacks: each one the
# panel can show, in both languages, is put in the same title bar and judged the same way.
while IFS= read -r caption; do
    xprop -id "$win" -f _NET_WM_NAME 8u -set _NET_WM_NAME "$caption"
    seen=$(caption_drawn_whole "$win" "$caption" "$wide" "$run")
    verdict $? "the caption \"$caption\" would show whole in the same title bar" "$seen" "$run/title-*.png"
done < <(panel_captions "$translations")
xprop -id "$win" -f _NET_WM_NAME 8u -set _NET_WM_NAME "$title" # the panel's own again

# One line on standard error: the status line, in English.
mapfile -t said <"$run/program.log"
if [ "$port_here" -eq 0 ]; then
    [ "${#said[@]}" -eq 1 ] && [[ ${said[0]} == "varelto: Simulated port: "* ]]
else
    [ "${#said[@]}" -eq 1 ] && [[ ${said[0]} == "varelto: "* ]]
fi
verdict $? "standard error holds the status line, in English, and nothing else" \
    "$(printf '%s | ' "${said[@]}")" "$run/program.log"

# --- the full line without covering a control -------------------------------------------
# Hovering a button shows no tooltip, so none covers the control next to it; hovering the
# indicators, which mirror the port, shows the full status line.
for i in 0 1 2 3; do
    read -r bl bt bw bh <<<"${boxes_for_hover[i]}"
    xdotool mousemove --window "$win" $((bl + bw / 2)) $((bt + bh / 2))
    sleep 1.5 # Qt's tooltip delay is 0.7 s
    tips=$(shown_tooltips)
    shot "$run/hover-${hover_names[i]}.png"
    [ -z "$tips" ]
    verdict $? "hovering ${hover_names[i]} shows no tooltip" "tooltips on the screen: ${tips:-none}" \
        "$run/hover-${hover_names[i]}.png"
done
move_away
sleep 0.5
xdotool mousemove --window "$win" $((LED_ROW_X + 36)) "$LED_ROW_Y"
tips=""
for _ in $(seq 30); do
    tips=$(shown_tooltips)
    [ -n "$tips" ] && break
    sleep 0.1
done
sleep 0.3
grab -window root "$run/hover-indicators.png"
# "id WxH+X+Y": the full line is some hundred characters, several lines of a tooltip; it
# hangs below the window, over none of its controls.
read -r _ tip_w tip_h tip_x tip_y < <(tr 'x+' '  ' <<<"${tips:-x 0x0+0+0}" | head -n 1)
[ "$(wc -l <<<"$tips")" -eq 1 ] && [ $((tip_w * tip_h)) -gt $((CLIENT_W * 40)) ] &&
    [ "$tip_y" -ge $((CLIENT_Y + CLIENT_H)) ]
verdict $? "hovering the indicators shows the full status line in a tooltip below the window" \
    "tooltips on the screen: ${tips:-none}; the client area ends at y = $((CLIENT_Y + CLIENT_H))" \
    "$run/hover-indicators.png"
move_away
wait_until 5 test -z "$(shown_tooltips)"

# --- captions drawn whole ---------------------------------------------------------------
boxes=("$BTN_IZQ" "$BTN_DER" "$BTN_MAS" "$BTN_MEN")
captions=("<<" ">>" "+" "-")
# Judged on the opening picture.  Text starts at its box's left or top edge, so it can
# only be cut at the far edges: ink that reaches the right or bottom edge was cut there.
check_label() { # text box
    local -a b
    read -ra b <<<"$2"
    local ink
    ink=$(caption_ink "$run/start.png" "${b[@]}")
    [ "$(field ink "$ink")" -gt 0 ] && [ "$(field right "$ink")" -ge 1 ] &&
        [ "$(field bottom "$ink")" -ge 1 ]
    verdict $? "label \"$1\" drawn whole inside its ${b[2]}x${b[3]} box" \
        "ink and its clearance to the box edges: $ink" "$run/start.png"
}
[ -f /usr/share/wine/fonts/tahomabd.ttf ] ||
    echo "NOTE  the stand-in fonts of fonts-wine are missing: the captions below use a fallback"
check_label "Sentido de giro" "$LABEL1"
check_label "Velocidad" "$LABEL2"

# Inside the buttons' bevels (3 pixels in): the caption, whole and the right way round.
shapes=("<<" ">>" "+" "=")
for i in 0 1 2 3; do
    read -r bl bt bw bh <<<"${boxes[i]}"
    ink=$(caption_ink "$run/start.png" $((bl + 3)) $((bt + 3)) $((bw - 6)) $((bh - 6)))
    [ "$(field shape "$ink")" = "${shapes[i]}" ] && [ "$(field left "$ink")" -ge 1 ] &&
        [ "$(field right "$ink")" -ge 1 ] && [ "$(field top "$ink")" -ge 1 ] &&
        [ "$(field bottom "$ink")" -ge 1 ]
    verdict $? "button caption \"${captions[i]}\" drawn whole (shape ${shapes[i]})" \
        "ink inside the bevel: $ink" "$run/start.png"
done

# --- the walk ---------------------------------------------------------------------------
s=$(settle_and_watch "$WALK_MS" walk-start 4)
check_walk fwd "the lit indicator walks left to right: red, yellow, green" "$s" "$run/walk-start.png"

# --- keys -------------------------------------------------------------------------------
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null ||
    timeout 10 xdotool windowfocus --sync "$win"
# After each Tab, one button looks different from how it looks in the other three
# pictures: that one holds the focus.  From the start focus on "<<", four Tabs go round.
declare -A sig
for k in 1 2 3 4; do
    press Tab
    sleep 0.3
    shot "$run/tab-$k.png"
    for i in 0 1 2 3; do
        # shellcheck disable=SC2086
        sig[$i,$k]=$(box_signature "$run/tab-$k.png" ${boxes[i]})
    done
done
focus_seen=""
for k in 1 2 3 4; do
    odd_ones=""
    for i in 0 1 2 3; do
        same=0
        for j in 1 2 3 4; do [ "${sig[$i,$j]}" = "${sig[$i,$k]}" ] && same=$((same + 1)); done
        [ "$same" -eq 1 ] && odd_ones+="${captions[i]}"
    done
    focus_seen+="${odd_ones:-none} "
done
[ "$focus_seen" = ">> + - << " ]
verdict $? "Tab walks the focus <<, >>, +, - (from << at opening)" \
    "focused after 1, 2, 3, 4 Tabs: $focus_seen" "$run/tab-1.png ... tab-4.png"

# Focus is on "<<" again, and the walk goes forward: Enter, keypad Enter and Escape must
# click nothing (a default button would turn the walk round) and close nothing.
press Return KP_Enter Escape
s=$(settle_and_watch "$WALK_MS" keys-enter-escape 4)
if window_alive; then alive=0 seen="process running, window shown"
elif kill -0 "$program_pid" 2>/dev/null; then alive=1 seen="process running, window no longer shown"
else alive=1 seen="process ended"; fi
verdict $alive "Enter and Escape leave the window open" "$seen" "$run/keys-enter-escape.png"
check_walk fwd "Enter and Escape on a focused << change nothing: still left to right" "$s" \
    "$run/keys-enter-escape.png"

press space
s=$(settle_and_watch "$WALK_MS" keys-space-izq 4)
check_walk back "Space on the focused << clicks it: right to left" "$s" "$run/keys-space-izq.png"

press Tab Return KP_Enter Escape
s=$(settle_and_watch "$WALK_MS" keys-enter-der 4)
check_walk back "Enter and Escape on a focused >> change nothing: still right to left" "$s" \
    "$run/keys-enter-der.png"

press space
s=$(settle_and_watch "$WALK_MS" keys-space-der 4)
check_walk fwd "Space on the focused >> clicks it: left to right again" "$s" "$run/keys-space-der.png"

# --- speed, by keys then by mouse ---------------------------------------------------------
# The walk goes forward now, so steps are counted forward: a look that missed a step
# still counts it.  Counts over equal watches are compared; times are never judged.
count() { field steps_fwd "$(settle_and_watch "$COUNT_MS" "$1")"; }
# A figure for the reader only: the mean time between the steps counted.
per_step() { [ "$1" -gt 0 ] && echo "about $((COUNT_MS / $1)) ms a step" || echo "no step"; }
counts() { echo "steps in ${COUNT_MS} ms: $1 now ($(per_step "$1")), $2 before"; }
faster_than() { # what name new old
    [ "$3" -ge $(($4 + VISIBLE_STEPS)) ]
    verdict $? "$1" "$(counts "$3" "$4")" "$run/$2.png"
}
slower_than() {
    [ "$3" -le $(($4 - VISIBLE_STEPS)) ]
    verdict $? "$1" "$(counts "$3" "$4")" "$run/$2.png"
}

c_start=$(count speed-start)
echo "INFO  steps in ${COUNT_MS} ms at the start period: $c_start ($(per_step "$c_start"))"

press Tab # focus on "+"
press_times space 5
c=$(count speed-keys-mas)
faster_than "Space five times on the focused + makes the steps come faster" speed-keys-mas "$c" "$c_start"
c_prev=$c

press Tab # focus on "-"
press_times space 15
c=$(count speed-keys-men)
slower_than "Space fifteen times on the focused - makes the steps come slower" speed-keys-men "$c" "$c_prev"
c_prev=$c

click_button "$BTN_MAS" 15
c=$(count speed-click-mas)
faster_than "fifteen clicks on + make the steps come faster" speed-click-mas "$c" "$c_prev"
c_prev=$c

click_button "$BTN_MEN" 15
c=$(count speed-click-men)
slower_than "fifteen clicks on - make the steps come slower" speed-click-men "$c" "$c_prev"

# Back to the start period: from 500 ms, ten clicks on "+".
click_button "$BTN_MAS" 10

# --- sense by mouse ---------------------------------------------------------------------
click_button "$BTN_IZQ"
s=$(settle_and_watch "$WALK_MS" click-izq 4)
check_walk back "after a click on << the lit indicator walks right to left" "$s" "$run/click-izq.png"

click_button "$BTN_DER"
s=$(settle_and_watch "$WALK_MS" click-der 4)
check_walk fwd "after a click on >> it walks left to right again" "$s" "$run/click-der.png"

# --- closing ------------------------------------------------------------------------------
# The window manager's close request: it sends WM_DELETE_WINDOW to the panel.
window_alive || give_up "the program or its window was gone before the close request"
t0=$(now_ms)
timeout 10 wmctrl -i -c "$win"
ended=1
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || { ended=0; break; }
    sleep 0.05
done
t1=$(now_ms)
if [ "$ended" -eq 0 ]; then
    wait "$program_pid"
    status=$?
    [ "$status" -eq 0 ]
    verdict $? "the close request ends the program with exit status 0" \
        "exit status $status, $((t1 - t0)) ms after the request" "$run/click-der.png"
else
    verdict 1 "the close request ends the program with exit status 0" \
        "still running 5 s after the request" "$run/click-der.png"
fi

# --- the notification ------------------------------------------------------------------------
# The panel ran a minute on a simulated port, trying for it every two seconds: the desktop
# heard of it once, with the reason and what to do, in English.
mapfile -t notes <"$run/notifications.txt"
note_seen="$(printf '%s | ' "${notes[@]}")"
if [ "$port_here" -eq 0 ]; then
    IFS=$'\t' read -r n_app n_summary n_body <<<"${notes[0]:-}"
    [ "${#notes[@]}" -eq 1 ] && [ "$n_app" = Varelto ] &&
        [ "$n_summary" = "The motor is not driven: the port is simulated" ] &&
        [ -n "$n_body" ] && [[ ${said[0]} == "varelto: $n_body"* ]]
    verdict $? "one notification for the whole run: the port is simulated, why, and what to do" \
        "${note_seen:-no notification}" "$run/notifications.txt"
else
    echo "NOTE  this machine has a parallel port device; the notification is not checked"
fi

# --- in Spanish ---------------------------------------------------------------------------------
# A second start, in a Spanish locale: the caption's word, the status line, the
# notification and --help in Spanish; the panel's own captions unchanged.
: >"$run/notifications.txt"
start_program "$program" "$run/program-es.log" es_ES.UTF-8
find_window 30 || give_up "no window for the panel started in Spanish"
sleep 1
title=$(xprop -id "$win" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
shot "$run/spanish.png"
if [ "$port_here" -eq 0 ]; then
    [ "$title" = "Varelto - simulado" ]
    verdict $? "in Spanish the caption says the port is simulated" "caption \"$title\"" "$run/spanish.png"
fi
seen=$(caption_drawn_whole "$win" "$title" "$wide" "$run")
verdict $? "the caption \"$title\" shows whole in the title bar" "$seen" "$run/title-*.png"
check_label "Sentido de giro" "$LABEL1" # still the panel's own words
mapfile -t said <"$run/program-es.log"
[ "${#said[@]}" -eq 1 ] && { [ "$port_here" -eq 1 ] || [[ ${said[0]} == "varelto: Puerto simulado: "* ]]; }
verdict $? "standard error holds the status line, in Spanish, and nothing else" \
    "$(printf '%s | ' "${said[@]}")" "$run/program-es.log"
# The notification goes out a second after the window's first frame.
[ "$port_here" -eq 1 ] || wait_until 5 test -s "$run/notifications.txt"
kill -TERM "$program_pid"
wait "$program_pid"
status=$?
[ "$status" -eq 0 ]
verdict $? "SIGTERM ends the panel started in Spanish with status 0" "exit status $status" "$run/program-es.log"
mapfile -t notes <"$run/notifications.txt"
if [ "$port_here" -eq 0 ]; then
    IFS=$'\t' read -r n_app n_summary n_body <<<"${notes[0]:-}"
    [ "${#notes[@]}" -eq 1 ] && [ "$n_summary" = "El motor no se mueve: el puerto está simulado" ] &&
        [[ ${said[0]} == "varelto: $n_body"* ]]
    verdict $? "one notification, in Spanish" "$(printf '%s | ' "${notes[@]}")" "$run/notifications.txt"
fi
for locale in es_ES.UTF-8 C.UTF-8; do
    help=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=$locale "$program" --help 2>&1 | head -n 1)
    case $locale in es*) want="Uso: varelto" ;; *) want="Usage: varelto" ;; esac
    [[ $help == "$want"* ]]
    verdict $? "--help under LANG=$locale begins \"$want\"" "first line: $help" "-"
done

# --- without a notification service -------------------------------------------------------------
# The same start with nobody on the bus to show notifications: the panel runs as before
# and says nothing more than its status line.
kill -TERM "$recorder_pid"
wait_until 5 sh -c "! kill -0 $recorder_pid"
start_program "$program" "$run/program-no-service.log" C.UTF-8
find_window 30 || give_up "no window for the panel started without a notification service"
sleep 3 # past the retry's first tries
alive=1
window_alive && alive=0
mapfile -t said <"$run/program-no-service.log"
[ "$alive" -eq 0 ] && [ "${#said[@]}" -eq 1 ]
verdict $? "without a notification service the panel runs and says only its status line" \
    "$(printf '%s | ' "${said[@]}")" "$run/program-no-service.log"
timeout 10 wmctrl -i -c "$win"
wait "$program_pid"
status=$?
[ "$status" -eq 0 ]
verdict $? "...and its close box ends it with status 0" "exit status $status" "$run/program-no-service.log"

echo "$checked checks, $failed failed; screenshots and logs: $run"
[ "$failed" -eq 0 ]
