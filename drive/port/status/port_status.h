// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "message.h"

// What the port layer is doing, for the window's caption and for standard error.
struct PortStatus
{
    enum class Access {
        Unbound,   // Out32 not called yet
        Device,    // a kernel device, claimed exclusively
        DirectIo,  // direct port I/O, where the process already held the right to it
        Simulated, // no output could be driven: the byte is only kept in memory
    };

    Access access = Access::Unbound;
    bool failed = false; // a write failed, or was refused, after the output was bound
    int error = 0;       // errno of the failed write; 0 for a refused one, or when none failed
    std::string where;   // what is driven, e.g. "/dev/parport0 (0x378)"; empty when simulated
    Message line;        // one short line a user can act on, in the user's language once translated
    std::string note;    // how the steps are made, e.g. ", real-time priority 20"

    // The line with its note, in English.
    std::string englishLine() const { return line.english() + note; }

    bool driven() const { return !failed && (access == Access::Device || access == Access::DirectIo); }
};
