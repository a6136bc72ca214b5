// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_choice.h"

#include "kernel_ports.h"

std::string nameAsGiven(const PortChoice &choice)
{
    switch (choice.kind) {
    case PortChoice::Kind::Device:
        return choice.device;
    case PortChoice::Kind::GpioLines:
        return choice.device + ":" + choice.lines[0] + "," + choice.lines[1] + "," + choice.lines[2];
    case PortChoice::Kind::Address:
        break;
    }
    return hexAddress(choice.address);
}
