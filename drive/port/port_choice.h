// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "kernel_ports.h"
#include "message.h"
#include "port_system.h"

// Which parallel port's data register the panel drives: an I/O address, matched against
// the kernel's ports, or one ppdev device.  The ring still writes to 888; the choice only
// says what 888 is bound to.
struct PortChoice
{
    enum class Kind { Address, Device };

    Kind kind = Kind::Address;
    std::uint16_t address = 0x378; // for Address: the base I/O address
    std::string device;            // for Device: "/dev/parport1", as the user named it

    // The first PC parallel port, 0x378: what the panel drives when given no choice.
    static PortChoice defaultPort() { return {}; }
    static PortChoice at(std::uint16_t address) { return {Kind::Address, address, {}}; }
    static PortChoice deviceNode(std::string path) { return {Kind::Device, 0, std::move(path)}; }

    bool operator==(const PortChoice &) const = default;
};

// Reads a PORT value: an address in hex ("0x278", "0XD010") or decimal ("632"), 1 to
// 0xFFFF, or a device ("/dev/parport1", "parport1").  Surrounding blanks are ignored.
// A device must be a ppdev character device once symbolic links are resolved; it is
// looked at, never opened.  A /dev/parportN that is not there yet is taken: ppdev may be
// loaded later.  Gives the choice, or one line saying what is wrong with the value.
std::variant<PortChoice, Message> parsePortChoice(std::string_view text, PortSystem &system);

// The port as the user gave it: "0x378" for an address, "/dev/parport1" for a device.
std::string nameAsGiven(const PortChoice &choice);

// A name for the port that is the same whichever way it was chosen ("0x378" for both
// --port 0x378 and --port /dev/parport0), so two panels can tell they would drive one
// port.
std::string portIdentity(const PortChoice &choice, PortSystem &system);
