// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Standard error turned into a pipe for the length of a test: either read back, or left
// full with nobody reading, as a terminal paused with Ctrl+S or a stopped reader leaves it.

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

class StderrCapture
{
public:
    enum class Reader { Reads, Stopped };

    explicit StderrCapture(Reader reader = Reader::Reads)
    {
        if (::pipe2(m_pipe, O_CLOEXEC) < 0)
            return;
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_pipe[1], STDERR_FILENO);
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        if (reader == Reader::Stopped) {
            // Filled while non-blocking, then blocking again, as standard error is.
            const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
            ::fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
            const char block[4096] = {};
            while (::write(STDERR_FILENO, block, sizeof block) > 0 || errno == EINTR) {
            }
            ::fcntl(STDERR_FILENO, F_SETFL, flags);
        }
    }
    ~StderrCapture()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        for (const int fd : m_pipe) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    bool ok() const { return m_saved >= 0; }

    // What was written since the last call.
    QByteArray text()
    {
        QByteArray out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        return out;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};
