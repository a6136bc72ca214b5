// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// External routines of the panel, declared once here.
namespace modFunciones {

// I/O address of the first PC parallel port's data register: data lines D0-D7 on pins 2-9.
constexpr std::int16_t kDataRegister = 888; // 0x378

// Out32(port, value) writes one byte to an I/O port of the PC, port first, then value.
// Nothing comes back: the ring never reads the port.  The ring is handed an object
// implementing this routine; which hardware (or stand-in) answers is bound behind it.
class Out32Routine
{
public:
    virtual ~Out32Routine() = default;
    virtual void Out32(std::int16_t port, std::uint8_t value) = 0;
};

} // namespace modFunciones
