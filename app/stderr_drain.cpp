// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "stderr_drain.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr std::size_t kChunk = 4096;
// Small enough that a terminal which polls as having room takes it whole.
constexpr std::size_t kPumpChunk = 512;

template<typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Everything, waiting as long as `fd` makes it; a standard error that refuses it (a
// reader gone, a full device) loses it.
void writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = retried([&] { return ::write(fd, bytes, size); });
        if (n < 0 && errno == EAGAIN) {
            // Handed a non-blocking standard error: wait for room as a blocking one would.
            pollfd room{fd, POLLOUT, 0};
            retried([&] { return ::poll(&room, 1, -1); });
            continue;
        }
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Until the pipe's last write end is gone.
void copyUntilTheEnd(int from, int to)
{
    pthread_setname_np(pthread_self(), "varelto-stderr");
    char buffer[kChunk];
    for (;;) {
        const ssize_t n = retried([&] { return ::read(from, buffer, sizeof buffer); });
        if (n == 0)
            return;
        if (n > 0) {
            writeAll(to, buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (errno != EAGAIN)
            return;
        pollfd data{from, POLLIN, 0};
        retried([&] { return ::poll(&data, 1, -1); });
    }
}

// The drain in use, for a process that ends through exit() without returning from its
// start (Qt's X connection broke, say): its last line is still in the pipe.
std::mutex g_inUseLock;
StderrDrain *g_inUse = nullptr;

void finishAtExit()
{
    std::lock_guard lock(g_inUseLock);
    if (g_inUse)
        g_inUse->finish();
}

bool roomNow(int fd)
{
    pollfd room{fd, POLLOUT, 0};
    return retried([&] { return ::poll(&room, 1, 0); }) > 0 && (room.revents & POLLOUT) != 0;
}

void putOn(int fd, int target)
{
    if (fd >= 0)
        retried([&] { return ::dup2(fd, target); });
}

} // namespace

StderrDrain::StderrDrain()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) < 0)
        return;
    m_real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // dup2 leaves descriptor 2 without close-on-exec, as standard error always is.
    if (m_real < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        if (m_real >= 0)
            ::close(m_real);
        m_real = -1;
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    ::close(ends[1]);
    m_readEnd = ends[0];
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(finishAtExit); });
    std::lock_guard lock(g_inUseLock);
    g_inUse = this;
}

StderrDrain::~StderrDrain()
{
    {
        std::lock_guard lock(g_inUseLock);
        if (g_inUse == this)
            g_inUse = nullptr;
    }
    finish();
}

bool StderrDrain::startThread()
{
    if (!diverted() || m_thread.joinable())
        return false;
    std::promise<void> copied;
    std::future<void> done = copied.get_future();
    try {
        // Only what it owns: it may outlive this object, waiting on the real standard error.
        m_thread = std::thread([from = m_readEnd, to = m_real, copied = std::move(copied)]() mutable {
            copyUntilTheEnd(from, to);
            copied.set_value();
        });
    } catch (const std::system_error &) {
        return false;
    }
    m_copied = std::move(done);
    return true;
}

void StderrDrain::pumpWhatFits()
{
    if (!diverted() || m_thread.joinable())
        return;
    char buffer[kPumpChunk];
    for (;;) {
        const ssize_t n = retried([&] { return ::read(m_readEnd, buffer, sizeof buffer); });
        if (n <= 0)
            return;
        if (roomNow(m_real))
            retried([&] { return ::write(m_real, buffer, static_cast<std::size_t>(n)); });
    }
}

void StderrDrain::finish(std::chrono::milliseconds within)
{
    if (!diverted())
        return;
    // The pipe's last write end goes: the thread reads its end once the pipe is empty.
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    putOn(nothing, STDERR_FILENO);
    if (nothing >= 0)
        ::close(nothing);
    bool everything = true;
    if (m_thread.joinable()) {
        everything = m_copied.wait_for(within) == std::future_status::ready;
        if (everything) {
            m_thread.join();
        } else {
            m_thread.detach(); // stuck on the real standard error: it ends with the process
            m_readEnd = -1;
            return;
        }
    } else {
        pumpWhatFits();
    }
    putOn(m_real, STDERR_FILENO);
    ::close(m_real);
    ::close(m_readEnd);
    m_real = m_readEnd = -1;
}
