// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parse_port_choice.h"

#include "gpio_choice.h"
#include "parallel_choice.h"

namespace {

// These are the six characters isspace treats as blank in the C locale.
constexpr std::string_view kBlanks = " \t\n\r\f\v";

std::string_view trimmed(std::string_view text)
{
    // Text that is all blanks becomes empty, which the parallel parser then refuses as an address.
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    // For example, "  0x378\n" gives "0x378".
    return text.substr(first, last - first + 1);
}

} // namespace

std::variant<PortChoice, Message> parsePortChoice(std::string_view given, PortSystem &system,
                                                  const Wiring &wiring)
{
    const std::string_view text = trimmed(given);
    // Any colon makes the value a GPIO choice. The untrimmed `given` goes along only for the
    // messages.
    if (text.find(':') != std::string_view::npos)
        return parseGpioChoice(text, given, system, wiring);
    return parseParallelChoice(text, given, system);
}

std::string portIdentity(const PortChoice &choice, PortSystem &system)
{
    if (choice.kind == PortChoice::Kind::GpioLines)
        return gpioIdentity(choice, system);
    return parallelIdentity(choice, system);
}
