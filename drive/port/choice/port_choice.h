// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the panel drives: a parallel port's data register, by I/O address (matched against
// the kernel's ports) or by ppdev device; or lines of a GPIO chip, one for each line of
// the wiring, which take the data register's D0, D1, ...  The ring still writes to 888;
// the choice only says what 888 is bound to.
struct PortChoice
{
    enum class Kind { Address, Device, GpioLines };

    Kind kind = Kind::Address;
    std::uint16_t address = 0x378; // for Address: the base I/O address
    std::string device;            // for Device: "/dev/parport1"; for GpioLines: the chip,
                                   // "/dev/gpiochip0" or its label, "cp2112_gpio"
    std::vector<std::string> lines; // for GpioLines: offset ("17") or name ("GPIO17") of
                                    // each line, D0 first (bit i of a byte is lines[i])

    // The first PC parallel port, 0x378: what the panel drives when given no choice.
    static PortChoice defaultPort() { return {}; }
    static PortChoice at(std::uint16_t address) { return {Kind::Address, address, {}, {}}; }
    static PortChoice deviceNode(std::string path) { return {Kind::Device, 0, std::move(path), {}}; }
    static PortChoice gpioLines(std::string chip, std::vector<std::string> lines)
    {
        return {Kind::GpioLines, 0, std::move(chip), std::move(lines)};
    }

    // Whether the chip is named by its device rather than its label.
    bool chipByDevice() const { return device.starts_with('/'); }

    bool operator==(const PortChoice &) const = default;
};

// The port as the user gave it: "0x378" for an address, "/dev/parport1" for a device,
// "cp2112_gpio:0,1,2" for GPIO lines.
std::string nameAsGiven(const PortChoice &choice);
