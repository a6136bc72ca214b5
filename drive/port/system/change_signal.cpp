// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "change_signal.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

ChangeSignal::ChangeSignal()
    : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ChangeSignal::~ChangeSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ChangeSignal::notify()
{
    if (m_fd < 0)
        return;
    const std::uint64_t one = 1;
    // Non-blocking: a counter already at its limit has been notified anyway.
    [[maybe_unused]] const auto n = ::write(m_fd, &one, sizeof one);
}

void ChangeSignal::drain()
{
    if (m_fd < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(m_fd, &count, sizeof count);
}
