// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "port_choice.h"
#include "message.h"
#include "port_system.h"
#include "wiring.h"

// Reads a PORT value: an address in hex ("0x278", "0XD010") or decimal ("632"), 1 to
// 0xFFFF; a device ("/dev/parport1", "parport1"); or CHIP:L0,L1,L2, lines of a GPIO chip,
// as many as `wiring` has, named by device ("/dev/gpiochip0", "gpiochip0") or label
// ("cp2112_gpio"), each line by offset or name.  Surrounding blanks are ignored.  A device must be a ppdev or GPIO
// character device once symbolic links are resolved; it is looked at, never opened.  A
// /dev/parportN or /dev/gpiochipN that is not there yet is taken: its driver may be
// loaded, or its adapter plugged in, later.  Gives the choice, or one line saying what is
// wrong with the value.
std::variant<PortChoice, Message> parsePortChoice(std::string_view text, PortSystem &system,
                                                  const Wiring &wiring = Wiring::three());

// A name for the port that is the same whichever way it was chosen ("0x378" for both
// --port 0x378 and --port /dev/parport0; "gpiochip0:17,27,22" for a chip by device or
// label and its lines by offset or name), so two panels can tell they would drive one
// output.
std::string portIdentity(const PortChoice &choice, PortSystem &system);
