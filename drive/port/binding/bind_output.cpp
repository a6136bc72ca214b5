// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bind_output.h"

#include "gpio_binding.h"
#include "parallel_binding.h"

// Picks the binding rules by the choice's kind: a device goes to the ppdev rules and is given no
// wiring, while GPIO lines and addresses both receive the wiring's lines.
Binding bindOutput(PortSystem &system, const PortChoice &choice, const Wiring &wiring)
{
    switch (choice.kind) {
    case PortChoice::Kind::Device:
        return bindParallelDevice(system, choice.device);
    case PortChoice::Kind::GpioLines:
        return bindGpioLines(system, choice, wiring);
    case PortChoice::Kind::Address:
        break;
    }
    // An Address choice breaks out of the switch to reach this, and so would any kind value
    // outside the three cases, which then binds by address.
    return bindParallelAddress(system, choice.address, wiring);
}
