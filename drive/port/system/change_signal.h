// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How the stepping thread tells the window's thread that something is waiting for it,
// without waiting itself: a non-blocking eventfd that the window's event loop watches.
// notify() is one write that never blocks; several before the reader comes read as one.
class ChangeSignal
{
public:
    ChangeSignal();
    ~ChangeSignal();
    ChangeSignal(const ChangeSignal &) = delete;
    ChangeSignal &operator=(const ChangeSignal &) = delete;

    void notify();
    // Clears what notify() set; for the reader.
    void drain();
    // The descriptor to watch for reading; -1 when none could be made (out of
    // descriptors), and the reader must look from time to time instead.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};
