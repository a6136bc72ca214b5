// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "port_status.h"

// The seam between the ring's data register and the hardware: a claimed output takes the
// register's bits (D0, D1, ..., one per line of the wiring) and puts them on whatever
// drives the motor.  It owns what it claimed and gives it back when it goes, writing nothing on the
// way out: the hardware keeps the last byte.
//
// put() runs on the stepping thread under the port's lock: it makes the output's own
// system calls and nothing else that can block.
class Output
{
public:
    virtual ~Output() = default;

    // 0, or -errno of the call that failed.
    virtual int put(std::uint8_t bits) = 0;
    virtual PortStatus::Access access() const = 0;
    // Whether a write that failed with `error` means the hardware has gone (a USB adapter
    // pulled out), so the output is dropped and bound again when it comes back.
    virtual bool gone(int error) const
    {
        (void)error;
        return false;
    }
};
