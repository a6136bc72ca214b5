// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <future>
#include <thread>

// Standard error as a pipe of the panel's own, so that no write to descriptor 2 by anyone
// in the process (Qt, GLib, Fontconfig, Xlib, the panel's own lines) ever holds the
// window's thread: a standard error that is a full pipe nobody reads, or a terminal
// paused with Ctrl+S, would otherwise keep the window from ever showing.  Only the pipe's
// write end is made non-blocking, never the description the panel was handed (a
// terminal's is shared with the shell).  What does not fit in the pipe is lost.
//
// A thread of its own copies the pipe to the real standard error and may wait there as
// long as it likes: nobody waits for it.  Where no thread can run, the event loop copies
// what the real standard error takes at once (pumpWhatFits), and drops the rest.
class StderrDrain
{
public:
    // What is still in the pipe when the panel ends gets this long to reach the real
    // standard error.
    static constexpr std::chrono::milliseconds kAtTheEnd{250};

    // Makes descriptor 2 the pipe's write end.  Before the first thread that may write it.
    // Should the process end through exit() while it is in use, it is finished then.
    StderrDrain();
    // finish().
    ~StderrDrain();
    StderrDrain(const StderrDrain &) = delete;
    StderrDrain &operator=(const StderrDrain &) = delete;

    // Whether descriptor 2 is the pipe: false where the pipe could not be made, and
    // standard error is left as it was.
    bool diverted() const { return m_readEnd >= 0; }

    // Starts the copying thread; false when none can start.
    bool startThread();

    // Without a thread: the pipe's read end, to watch for what to copy.
    int readEnd() const { return m_readEnd; }
    // Copies what is in the pipe to the real standard error, as far as it takes it without
    // waiting; drops the rest.
    void pumpWhatFits();

    // Closes the pipe and lets what is in it reach the real standard error within
    // `within`.  Descriptor 2 is the real standard error again once it took everything;
    // otherwise /dev/null, so that nothing written later waits for it.
    void finish(std::chrono::milliseconds within = kAtTheEnd);

private:
    int m_readEnd = -1; // non-blocking
    int m_real = -1;    // the standard error the panel was handed
    std::thread m_thread;
    std::future<void> m_copied; // ready once the thread has seen the pipe's end
};
