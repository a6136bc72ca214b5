# SPDX-FileCopyrightText: 2026 The Varelto developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by the system tests that start panels in the background.

# Waits at most 10 s for PID to end; sets status to its exit status, or "running" (the
# panel is then killed, so no test leaves one behind).
ended() {
    local deadline=$((SECONDS + 10))
    while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then
        status=running
        kill -KILL "$1"; wait "$1" 2>/dev/null
        return
    fi
    wait "$1"
    status=$?
}
