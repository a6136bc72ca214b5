// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <utility>

#include "message.h"

// What the port layer is doing, for the window's caption and for standard error.
struct PortStatus
{
    enum class Access {
        Unbound,   // Out32 not called yet
        Device,    // the kernel's ppdev device, claimed exclusively
        DirectIo,  // direct port I/O, where the process already held the right to it
        Simulated, // no port could be driven: the byte is only kept in memory
    };

    Access access = Access::Unbound;
    bool failed = false; // a write failed after the port was bound
    std::string where;   // what is driven, e.g. "/dev/parport0 (0x378)"; empty when simulated
    std::string chosen = "0x378"; // the port the user chose: "0x378", "/dev/parport1"
    std::string line;    // one short line a user can act on, in English
    Message message;     // the same line, for the window to give in the user's language
    std::string note;    // how the steps are made, e.g. ", real-time priority 20"

    // The line with its note: what standard error and the window show.
    std::string fullLine() const { return line + note; }

    // Sets the line, in both forms.
    void say(Message words)
    {
        line = words.english();
        message = std::move(words);
    }
};
