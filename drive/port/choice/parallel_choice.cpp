// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "parallel_choice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "kernel_ports.h"

namespace {

// Joined to a bare "parport3" to make its path, and checked on a missing path so that only a
// missing /dev/parportN is let through.
constexpr std::string_view kDevDir = "/dev/";
constexpr std::string_view kParport = "parport";

// True only for non-empty text made of decimal digits, plus a-f and A-F when `hex` is set, so an
// empty string or a bare "0x" never passes as an address.
bool allDigits(std::string_view text, bool hex)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && hexLetter))
            return false;
    }
    return true;
}

// "parport" followed by a number, nothing else.
bool isParportName(std::string_view name)
{
    // The size must be strictly larger, so "parport" alone fails; "parport12" passes, "parportx"
    // and "parport1a" fail.
    return name.size() > kParport.size() && name.substr(0, kParport.size()) == kParport
        && allDigits(name.substr(kParport.size()), false);
}

// The value as typed, in single quotes, is the first argument of each message below.
Message quoted(std::string_view text)
{
    return Message::plain("'" + std::string(text) + "'");
}

std::variant<PortChoice, Message> address(std::string_view text, std::string_view given)
{
    // Needs more than two characters, so "0x" alone is not taken as hex; it then fails the decimal
    // check on its 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? text.substr(2) : text;
    if (!allDigits(digits, hex))
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: give an I/O address (0x378, 888) "
                                                       "or a device (/dev/parport0)"), {quoted(given)});
    // A leading zero reads as octal to C and as decimal to people: neither is safe to guess.
    if (!hex && digits.size() > 1 && digits[0] == '0')
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: write a hexadecimal address with 0x (0x378)"),
                       {quoted(given)});
    unsigned long value = 0;
    // The base follows the prefix: "0x378" and "888" both give 888, while an overflow of unsigned
    // long sets `ec`.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           hex ? 16 : 10);
    (void)end;
    // Zero and anything above 0xffff are refused, so "0" and "65536" fail; this range check keeps
    // the cast below lossless.
    if (ec != std::errc() || value < 1 || value > 0xffff)
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: an I/O address lies between 0x1 and 0xffff"),
                       {quoted(given)});
    return PortChoice::at(static_cast<std::uint16_t>(value));
}

std::variant<PortChoice, Message> device(std::string path, std::string_view given,
                                             PortSystem &system)
{
    PortSystem::NodeFacts node;
    // `inspect` fills `node` and returns 0 or -errno.
    const int rc = system.inspect(path, node);
    // "/dev/parport3" is kept even before it exists, but a missing "/tmp/x" or "/dev/lp0" is
    // refused.
    if (rc == -ENOENT) {
        // /dev/parportN appears when ppdev is loaded; the panel waits for it.
        if (path.starts_with(kDevDir) && isParportName(std::string_view(path).substr(kDevDir.size())))
            return PortChoice::deviceNode(std::move(path));
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: no such device"), {quoted(given)});
    }
    // Other failures are put in words by the standard library, for example -EACCES as "Permission
    // denied".
    if (rc < 0)
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: %2"),
                       {quoted(given), Message::plain(std::generic_category().message(-rc))});
    // When `resolved` differs from the path, the path was a link, and the message names where it
    // led.
    if (!node.characterDevice || node.major != kPpdevMajor)
        return node.resolved != path
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: %2 is not a parallel-port device "
                                                      "(ppdev, /dev/parportN)"),
                      {quoted(given), Message::plain(node.resolved)})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: it is not a parallel-port device "
                                                      "(ppdev, /dev/parportN)"),
                      {quoted(given)});
    // The path is kept as given, not as resolved.
    return PortChoice::deviceNode(std::move(path));
}

} // namespace

std::variant<PortChoice, Message> parseParallelChoice(std::string_view text, std::string_view given,
                                                      PortSystem &system)
{
    // Empty text goes to the address parser only so that it gets the address message.
    if (text.empty())
        return address(text, given);
    if (text.front() == '/')
        return device(std::string(text), given, system);
    // A bare "parport1" is read as "/dev/parport1".
    if (isParportName(text))
        return device(std::string(kDevDir) + std::string(text), given, system);
    return address(text, given);
}

std::string parallelIdentity(const PortChoice &choice, PortSystem &system)
{
    // Address choices need no lookup: 0x378 gives hexAddress(0x378).
    if (choice.kind == PortChoice::Kind::Address)
        return hexAddress(choice.address);
    // A device stands for its port: ppdev's minor number is the port's number, and the
    // kernel lists the port's address under it.
    PortSystem::NodeFacts node;
    // If the node cannot be inspected or is not a ppdev node, its path stands for itself.
    if (system.inspect(choice.device, node) < 0 || !node.characterDevice || node.major != kPpdevMajor)
        return choice.device;
    std::vector<KernelPort> ports;
    // This needs a 0 return from `kernelPorts`. For example, /dev/parport0 with minor 0 and the
    // kernel's port 0 at base 0x378 gives "0x378", the same as --port 0x378.
    if (kernelPorts(system, ports) == 0) {
        for (const auto &port : ports) {
            if (port.number == node.minor)
                return hexAddress(port.base);
        }
    }
    // The kernel did not list the minor, so the name is built from it: minor 2 gives "parport2".
    return "parport" + std::to_string(node.minor);
}
