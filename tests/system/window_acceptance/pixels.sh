# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by run.sh: reading the panel's pixels from the X server.  Positions are in the
# window's client area, as laid out by the panel.

# Centres of the three indicators (25 x 19 boxes at 24, 60 and 99 across, 24 down, in the
# indicator frame at 9, 9): one row of the screen crosses all three.
readonly LED_ROW_X=45 LED_ROW_Y=42 LED_ROW_W=76
readonly LED_OFFSETS="0 36 75"

# Buttons as left top width height.
readonly BTN_IZQ="42 108 37 25" BTN_DER="90 108 37 25"
readonly BTN_MAS="192 48 37 35" BTN_MEN="192 90 37 35"
# Labels as left top width height.
readonly LABEL1="36 84 106 16" LABEL2="177 24 64 22"

now_ms() {
    local t=${EPOCHREALTIME/./}
    echo $((t / 1000))
}

# import falls back to asking for a click on a window when the one named is gone, and
# would wait for ever: every grab is bounded.
grab() { timeout 10 import "$@" 2>/dev/null; }

shot() { # file: the client area as it stands
    grab -window "$win" "$1"
}

# One look at the three indicators: prints a pattern of three letters, R Y G for the
# lit colours, - for grey and ? for anything else, e.g. "R--".  The centre of each circle
# is read; edges are antialiased.
read_leds() {
    grab -window "$win" -crop "${LED_ROW_W}x1+${LED_ROW_X}+${LED_ROW_Y}" +repage -depth 8 txt:- |
        awk -v offsets="$LED_OFFSETS" '
        function near(v, want) { return v >= want - 24 && v <= want + 24 }
        function byte(h) { return index("0123456789abcdef", tolower(substr(h, 1, 1))) * 16 - 17 + index("0123456789abcdef", tolower(substr(h, 2, 1))) }
        function name(hex,   r, g, b) {
            r = byte(substr(hex, 2, 2)); g = byte(substr(hex, 4, 2)); b = byte(substr(hex, 6, 2))
            if (near(r, 192) && near(g, 192) && near(b, 192)) return "-"
            if (near(r, 255) && near(g, 0) && near(b, 0)) return "R"
            if (near(r, 255) && near(g, 255) && near(b, 0)) return "Y"
            if (near(r, 0) && near(g, 255) && near(b, 0)) return "G"
            return "?"
        }
        BEGIN { n = split(offsets, at, " "); for (i = 1; i <= n; i++) want[at[i]] = i }
        /^[0-9]+,0:/ {
            x = substr($1, 1, index($1, ",") - 1)
            for (f = 2; f <= NF; f++) if ($f ~ /^#/) break
            if (x in want) got[want[x]] = name($f)
        }
        END { for (i = 1; i <= n; i++) printf "%s", (i in got ? got[i] : "?"); print "" }'
}

# Watches the indicators for $1 milliseconds; appends "ms pattern" lines to $2 (ms on
# the machine's clock, only ever subtracted).
watch_leds() {
    local span=$1 out=$2 start t
    start=$(now_ms)
    while t=$(now_ms); ((t - start < span)); do
        echo "$t $(read_leds)" >>"$out"
    done
}

# Reads a watch file: prints "valid=N odd=N fwd=N back=N unclear=N steps_fwd=N
# steps_back=N first=P".  A change between two looks less than $2 ms apart can only be
# one step, so its sense is clear; over a longer gap two steps one way look like one the
# other way, and such changes count as unclear.  steps_* add up the phase moves as if the
# sense were known, for counting speed.
summarise_leds() {
    awk -v clear_gap="$2" '
        BEGIN { phase["R--"] = 0; phase["-Y-"] = 1; phase["--G"] = 2; last = -1 }
        {
            if (!($2 in phase)) { odd++; next }
            valid++
            p = phase[$2]
            if (first == "") first = $2
            if (last >= 0 && p != last) {
                d = (p - last + 3) % 3
                steps_fwd += d; steps_back += 3 - d
                if ($1 - last_ms >= clear_gap) unclear++
                else if (d == 1) fwd++
                else back++
            }
            last = p; last_ms = $1
        }
        END {
            printf "valid=%d odd=%d fwd=%d back=%d unclear=%d steps_fwd=%d steps_back=%d first=%s\n",
                valid, odd, fwd, back, unclear, steps_fwd, steps_back, (first == "" ? "none" : first)
        }' "$1"
}

# The ink of a caption inside a box of a screenshot: pixels much darker than the box's
# commonest colour.  Prints "ink=N left= right= top= bottom= w= h= runs=N shape=..."
# relative to the box; runs are groups of inked columns split by blank ones, and shape
# tells, per run, where its outermost columns hold ink:
#   "<" the run's left third is short and its right third tall (a chevron pointing left),
#   ">" the mirror, "+" both thirds short and the middle column tall, "=" flat, "#" other.
caption_ink() {
    local file=$1 left=$2 top=$3 width=$4 height=$5
    convert "$file" -crop "${width}x${height}+${left}+${top}" +repage -depth 8 txt:- 2>/dev/null |
        awk -v W="$width" -v H="$height" '
        function byte(h) { return index("0123456789abcdef", tolower(substr(h, 1, 1))) * 16 - 17 + index("0123456789abcdef", tolower(substr(h, 2, 1))) }
        /^[0-9]+,[0-9]+:/ {
            split(substr($1, 1, length($1) - 1), xy, ",")
            for (f = 2; f <= NF; f++) if ($f ~ /^#/) break
            hex = substr($f, 2, 6)
            lum = 0.299 * byte(substr(hex, 1, 2)) + 0.587 * byte(substr(hex, 3, 2)) + 0.114 * byte(substr(hex, 5, 2))
            L[xy[1], xy[2]] = lum
            count[hex]++; lumof[hex] = lum
        }
        END {
            best = 0
            for (h in count) if (count[h] > best) { best = count[h]; bg = lumof[h] }
            cut = bg - 90
            l = W; r = -1; t = H; b = -1; ink = 0
            for (x = 0; x < W; x++) for (y = 0; y < H; y++) {
                on[x, y] = (L[x, y] < cut)
                if (on[x, y]) {
                    ink++; col[x]++
                    if (x < l) l = x; if (x > r) r = x; if (y < t) t = y; if (y > b) b = y
                    if (!(x in ctop) || y < ctop[x]) ctop[x] = y
                    if (!(x in cbot) || y > cbot[x]) cbot[x] = y
                }
            }
            if (ink == 0) { print "ink=0 runs=0 shape="; exit }
            runs = 0; shape = ""
            for (x = l; x <= r; x++) {
                if (!(x in col)) continue
                if (x == l || !((x - 1) in col)) { runs++; rs = x }
                if (x == r || !((x + 1) in col)) {
                    re = x
                    # Thin strokes are antialiased, so each edge is judged on a third of the
                    # run (at least one column) rather than on its outermost column.
                    third = int((re - rs + 1) / 3); if (third < 1) third = 1
                    span_l = 0; span_r = 0; tall = 0
                    for (c = rs; c <= re; c++) {
                        span = (c in col) ? cbot[c] - ctop[c] + 1 : 0
                        if (span > tall) tall = span
                        if (c < rs + third && span > span_l) span_l = span
                        if (c > re - third && span > span_r) span_r = span
                    }
                    mid = int((rs + re) / 2)
                    if (tall * 2 <= re - rs + 1) s = "="
                    else if (span_l * 2 < span_r) s = "<"
                    else if (span_r * 2 < span_l) s = ">"
                    else if (span_l * 2 < tall && span_r * 2 < tall && cbot[mid] - ctop[mid] + 1 >= tall - 1) s = "+"
                    else s = "#"
                    shape = shape s
                }
            }
            printf "ink=%d left=%d right=%d top=%d bottom=%d w=%d h=%d runs=%d shape=%s\n",
                ink, l, W - 1 - r, t, H - 1 - b, r - l + 1, b - t + 1, runs, shape
        }'
}

# A short fingerprint of a box of a screenshot, to tell whether it changed.
box_signature() {
    local file=$1 left=$2 top=$3 width=$4 height=$5
    convert "$file" -crop "${width}x${height}+${left}+${top}" +repage -format '%#' info: 2>/dev/null
}

# --- the caption in the title bar -------------------------------------------------------

# The window manager's frame round a client: its ancestor just below the root.
frame_of() {
    local w=$1 parent root
    root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
    while :; do
        parent=$(xwininfo -id "$w" -children 2>/dev/null | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -n "$parent" ] || return 1
        [ "$parent" = "$root" ] && { echo "$w"; return 0; }
        w=$parent
    done
}

# The title bar of a client's frame, as drawn while the window is active, to file $2: the
# frame's rows above the client.
title_bar() {
    local client=$1 out=$2 frame fy cy
    frame=$(frame_of "$client") || return 1
    fy=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y:/ { print $NF }')
    cy=$(xwininfo -id "$client" | awk '/Absolute upper-left Y:/ { print $NF }')
    timeout 10 xdotool windowactivate --sync "$client" 2>/dev/null
    sleep 0.4
    grab -window "$frame" -crop "x$((cy - fy))+0+0" +repage "$out"
}

# The columns of a title bar whose pixels differ from the bar's own colour in their row
# (the colour of column $2): prints "first last".  Only columns between $2 and $3 are
# looked at, which keeps the icon and the buttons out.
ink_columns() {
    local file=$1 from=$2 to=$3
    convert "$file" -depth 8 txt:- 2>/dev/null | awk -F'[,: ]+' -v L="$from" -v R="$to" '
        /^[0-9]/ {
            x = $1; y = $2
            for (f = 3; f <= NF; f++) if ($f ~ /^#/) break
            px[x, y] = $f; if (x == L) bar[y] = $f; if (y > rows) rows = y
        }
        END {
            first = -1
            for (x = L + 1; x < R; x++)
                for (y = 0; y <= rows; y++)
                    if (px[x, y] != bar[y]) { if (first < 0) first = x; last = x; break }
            print first, (first < 0 ? -1 : last)
        }'
}

# Whether the title bar of the panel's window ($1) shows the caption $2 whole.  A wide
# window of another program (xmessage, $3) is given the same caption, where nothing can
# cut it; its drawn text, cut out, must appear pixel for pixel in the panel's title bar.
# A caption that was shortened or had an ellipsis put in does not.  Prints what was seen.
caption_drawn_whole() {
    local panel=$1 caption=$2 reference=$3 dir=$4 name first last search
    name=$(tr -c 'A-Za-z0-9\n' _ <<<"$caption")
    xprop -id "$reference" -f _NET_WM_NAME 8u -set _NET_WM_NAME "$caption"
    title_bar "$reference" "$dir/title-wide-$name.png" || { echo "no title bar on the wide window"; return 1; }
    title_bar "$panel" "$dir/title-$name.png" || { echo "no title bar on the panel's window"; return 1; }
    read -r first last < <(ink_columns "$dir/title-wide-$name.png" 60 600)
    if [ "$first" -lt 0 ]; then echo "no caption drawn on the wide window"; return 1; fi
    convert "$dir/title-wide-$name.png" -crop "$((last - first + 3))x+$((first - 1))+0" +repage \
        "$dir/caption-$name.png"
    search=$(compare -metric AE -fuzz 10% -subimage-search "$dir/title-$name.png" \
        "$dir/caption-$name.png" null: 2>&1)
    echo "caption $((last - first + 1)) px wide as drawn whole; best place in the panel's title bar: ${search:-none}"
    [[ $search == "0 @ "* ]]
}
