// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "port_choice.h"
#include "message.h"
#include "port_system.h"

// A parallel port as --port names it: an address ("0x278", "632") or a ppdev device
// ("/dev/parport1", "parport1").  `text` is trimmed; `given` is the value as typed, for
// the message.
std::variant<PortChoice, Message> parseParallelChoice(std::string_view text, std::string_view given,
                                                      PortSystem &system);

// The port's address however it was named, or the device when the kernel does not list it.
std::string parallelIdentity(const PortChoice &choice, PortSystem &system);
