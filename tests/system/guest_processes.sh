# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Process helpers the emulated machines' case scripts share (sourced; they define fact).

# Is PID running (a zombie not reaped yet has ended)?
running() {
    local state
    { read -r _ _ state _ <"/proc/$1/stat"; } 2>/dev/null && [ "$state" != Z ]
}
# Waits up to LIMIT seconds for PID to end by itself; one that outlives that is recorded
# under left-running (NAME, its pid and command line) and killed.  Leaves the exit status
# in ended_status.
reap() {
    local name=$1 pid=$2 limit=$3 deadline
    deadline=$((SECONDS + limit))
    while running "$pid" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if running "$pid"; then
        fact left-running "$name: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline")"
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    ended_status=$?
}
