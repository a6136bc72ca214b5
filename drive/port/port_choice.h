// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "kernel_ports.h"
#include "message.h"
#include "port_system.h"

// What the panel drives: a parallel port's data register, by I/O address (matched against
// the kernel's ports) or by ppdev device; or three lines of a GPIO chip, which take the
// data register's D0, D1 and D2.  The ring still writes to 888; the choice only says what
// 888 is bound to.
struct PortChoice
{
    enum class Kind { Address, Device, GpioLines };

    Kind kind = Kind::Address;
    std::uint16_t address = 0x378; // for Address: the base I/O address
    std::string device;            // for Device: "/dev/parport1"; for GpioLines: the chip,
                                   // "/dev/gpiochip0" or its label, "cp2112_gpio"
    std::array<std::string, 3> lines; // for GpioLines: offset ("17") or name ("GPIO17") of
                                      // the lines for bytes 1, 2 and 4

    // The first PC parallel port, 0x378: what the panel drives when given no choice.
    static PortChoice defaultPort() { return {}; }
    static PortChoice at(std::uint16_t address) { return {Kind::Address, address, {}, {}}; }
    static PortChoice deviceNode(std::string path) { return {Kind::Device, 0, std::move(path), {}}; }
    static PortChoice gpioLines(std::string chip, std::array<std::string, 3> lines)
    {
        return {Kind::GpioLines, 0, std::move(chip), std::move(lines)};
    }

    // Whether the chip is named by its device rather than its label.
    bool chipByDevice() const { return device.starts_with('/'); }

    bool operator==(const PortChoice &) const = default;
};

// Reads a PORT value: an address in hex ("0x278", "0XD010") or decimal ("632"), 1 to
// 0xFFFF; a device ("/dev/parport1", "parport1"); or CHIP:L0,L1,L2, three lines of a GPIO
// chip named by device ("/dev/gpiochip0", "gpiochip0") or label ("cp2112_gpio"), each line
// by offset or name.  Surrounding blanks are ignored.  A device must be a ppdev or GPIO
// character device once symbolic links are resolved; it is looked at, never opened.  A
// /dev/parportN or /dev/gpiochipN that is not there yet is taken: its driver may be
// loaded, or its adapter plugged in, later.  Gives the choice, or one line saying what is
// wrong with the value.
std::variant<PortChoice, Message> parsePortChoice(std::string_view text, PortSystem &system);

// The port as the user gave it: "0x378" for an address, "/dev/parport1" for a device,
// "cp2112_gpio:0,1,2" for GPIO lines.
std::string nameAsGiven(const PortChoice &choice);

// A name for the port that is the same whichever way it was chosen ("0x378" for both
// --port 0x378 and --port /dev/parport0; "gpiochip0:17,27,22" for a chip by device or
// label and its lines by offset or name), so two panels can tell they would drive one
// output.
std::string portIdentity(const PortChoice &choice, PortSystem &system);
