// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_choice.h"

#include "kernel_ports.h"

std::string nameAsGiven(const PortChoice &choice)
{
    // Device and GpioLines return their own names. Address, and any value outside the enum, fall
    // through to the hex address.
    switch (choice.kind) {
    case PortChoice::Kind::Device:
        return choice.device;
    case PortChoice::Kind::GpioLines:
    {
        // "cp2112_gpio" with lines {"0","1","2"} gives "cp2112_gpio:0,1,2". The lines keep their
        // given order and spelling.
        std::string name = choice.device + ":";
        for (std::size_t i = 0; i < choice.lines.size(); ++i)
            name += (i ? "," : "") + choice.lines[i];
        return name;
    }
    case PortChoice::Kind::Address:
        break;
    }
    return hexAddress(choice.address);
}
