// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <sys/types.h>

// A private X server (Xvfb) of the benchmark's own: the panel is measured on it, its CPU
// is read from /proc, and it can be stopped and continued like a display that stalls.
// It dies with the benchmark, even one that is killed while the server is stopped.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb with one 1280 x 1024 screen; false, and why in problem(), if it cannot.
    bool start();
    bool running() const { return m_pid > 0; }
    const std::string &display() const { return m_display; } // ":N"
    const std::string &problem() const { return m_problem; }

    // Starts Openbox on it, as the panel runs on a desktop: its frame round the window,
    // its own share of the X server.  False if there is none (Debian package openbox).
    bool startWindowManager();
    pid_t pid() const { return m_pid; }
    pid_t windowManagerPid() const { return m_wmPid; }

    void stop();      // SIGSTOP: the server reads and draws nothing until continued
    void resume();    // SIGCONT

private:
    pid_t m_pid = 0;
    pid_t m_wmPid = 0;
    std::string m_display;
    std::string m_problem;
};
