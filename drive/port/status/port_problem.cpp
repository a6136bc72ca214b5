// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_problem.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "modfunciones.h"
#include "wiring_words.h"

namespace {

std::string errorText(int error)
{
    // Takes the standard library's text for an errno value in the generic category; it is wrapped
    // as a literal, so the window never translates it.
    return std::generic_category().message(error);
}

Message plain(std::string text)
{
    return Message::plain(std::move(text));
}

Message systemsWords(int error)
{
    return plain(errorText(error));
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const auto &name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// `words` with its first place, left empty, filled by `first`.
Message fillFirst(Message words, Message first)
{
    // Expects words to carry at least one argument; gpioChipsWords leaves its first one as an
    // empty Message for this.
    words.args.front() = std::move(first);
    return words;
}

Message joinFound(const std::vector<KernelPort> &found)
{
    Message out;
    for (const auto &port : found) {
        // Ports are folded left through "%1, %2": for ports a, b and c the message is first "a,
        // b", then "a, b, c". With none found it stays empty and renders as nothing.
        Message one(QT_TRANSLATE_NOOP("PortStatus", "parport%1 at %2"),
                    {plain(std::to_string(port.number)), plain(hexAddress(port.base))});
        out = out.empty() ? std::move(one)
                          : Message(QT_TRANSLATE_NOOP("PortStatus", "%1, %2"), {std::move(out), std::move(one)});
    }
    return out;
}

// The exact command for each port found, so the user has only to copy one.
Message startWith(const std::vector<KernelPort> &found)
{
    Message out;
    for (const auto &port : found) {
        // Chained the same way as joinFound: for ports at A and B this renders "start with varelto
        // --port A or varelto --port B".
        out = out.empty()
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "start with varelto --port %1"), {plain(hexAddress(port.base))})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "%1 or varelto --port %2"),
                      {std::move(out), plain(hexAddress(port.base))});
    }
    return out;
}

Message holderWords(const std::vector<std::string> &holders)
{
    // lp is looked for first, so a list holding both lp and a ppdev name gets the lp advice.
    if (std::find(holders.begin(), holders.end(), "lp") != holders.end())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "the printer driver lp; free it with sudo modprobe -r lp"));
    for (const auto &name : holders) {
        // Any holder name starting with ppdev gets the advice to close another program rather than
        // to unload a driver.
        if (name.starts_with("ppdev"))
            return Message(QT_TRANSLATE_NOOP("PortStatus", "another program (a second copy of this panel?); close it"));
    }
    // With no names at all the holder can only be described in general; otherwise the names are
    // listed as they are.
    if (holders.empty())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "another driver or program"));
    return Message(QT_TRANSLATE_NOOP("PortStatus", "another driver (%1)"), {plain(joined(holders))});
}

// The chips a user could drive instead, and the form of the command: the lines are theirs
// to choose, from how the motor is wired.
Message gpioChipsWords(const std::vector<GpioChip> &chips, const Wiring &wiring)
{
    Message out;
    for (const auto &chip : chips) {
        // Chips are folded into one list the same way as the ports in joinFound.
        Message one(QT_TRANSLATE_NOOP("PortStatus", "%1 [%2] with %3 lines"),
                    {plain(chip.name), plain(chip.label), plain(std::to_string(chip.lines))});
        out = out.empty() ? std::move(one)
                          : Message(QT_TRANSLATE_NOOP("PortStatus", "%1, %2"), {std::move(out), std::move(one)});
    }
    //: %3 is a chip's label, %4 the places of its lines (L0,L1,L2), %5 how many lines.
    return Message(QT_TRANSLATE_NOOP("PortStatus", "%1; GPIO chips found: %2: start with varelto --port %3:%4 "
                                                   "giving the %5 lines the motor is wired to"),
                   {Message(), std::move(out), plain(chips.front().label),
                    plain(wiring_words::linePlaces(wiring.lineCount())),
                    wiring_words::lineCount(wiring.lineCount())});
}

} // namespace

Message describeMessage(const PortProblem &p)
{
    // Both literals are built before the switch; at is also used by the direct-access notes after
    // it.
    const Message at = plain(hexAddress(p.address));
    const Message device = plain(p.device);
    Message line;
    switch (p.kind) {
    case PortProblem::Kind::NoSupport:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel-port support loaded; "
                                                       "load it with sudo modprobe -a parport_pc ppdev"));
        break;
    case PortProblem::Kind::NoDeviceNode:
        // Without a known address the port cannot be named by it, so the shorter line names the
        // device alone.
        line = p.addressKnown
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: the port at %1 has no %2; "
                                                      "load ppdev with sudo modprobe ppdev"), {at, device})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: there is no %1; "
                                                      "load ppdev with sudo modprobe ppdev"), {device});
        break;
    case PortProblem::Kind::NotAtAddress:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel port at %1; found %2: %3"),
                       {at, joinFound(p.found), startWith(p.found)});
        break;
    case PortProblem::Kind::NotPpdev:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 is not a parallel-port device (ppdev); "
                                                       "nothing was written to it"), {device});
        break;
    case PortProblem::Kind::NoPorts:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no parallel port found "
                                                       "(a USB printer adapter has no data register to drive)"));
        break;
    case PortProblem::Kind::PermissionDenied:
        // The gpio flag picks the advice: the GPIO chips' group for lines of a chip, group lp for
        // a ppdev device.
        line = p.gpio
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: permission denied on %1; "
                                                      "give your user the GPIO chips (group gpio, see man varelto), "
                                                      "then log in again"), {device})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: permission denied on %1; "
                                                      "join group lp (sudo adduser $USER lp), then log in again"),
                      {device});
        break;
    case PortProblem::Kind::Held:
        // For GPIO the holders' names are joined as they are; for a parallel port holderWords
        // turns them into advice, and the device is shown with its address when that is known.
        line = p.gpio
            ? Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: lines of %1 are in use by %2; "
                                                      "close it or choose other lines"),
                      {device, p.holders.empty() ? Message(QT_TRANSLATE_NOOP("PortStatus", "another driver or program"))
                                          : plain(joined(p.holders))})
            : Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 is held by %2"),
                      {plain(deviceWhere(p.device, p.address, p.addressKnown)), holderWords(p.holders)});
        break;
    case PortProblem::Kind::NoGpioChip:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: no GPIO chip %1; plug the adapter in "
                                                       "(varelto --list-ports shows the chips there are)"),
                       {device});
        break;
    case PortProblem::Kind::NotGpioChip:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 is not a GPIO chip; "
                                                       "nothing was written to it"), {device});
        break;
    case PortProblem::Kind::NoGpioLine:
        // The last offset is chipLines - 1, guarded so that a chip reported with 0 lines gives "0
        // to 0" rather than wrapping the unsigned value; 8 lines give "0 to 7".
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: %1 has no line %2 (it has %3 lines, "
                                                       "0 to %4); varelto --list-ports shows them"),
                       {device, plain(p.line), plain(std::to_string(p.chipLines)),
                        plain(std::to_string(p.chipLines > 0 ? p.chipLines - 1 : 0))});
        break;
    case PortProblem::Kind::GpioLineTwice:
        //: %1 is a line's offset, %2 the chip, %3 and %4 the two ways the line was given.
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: line %1 of %2 is named twice (%3 and %4); "
                                                       "name each line once"),
                       {plain(std::to_string(p.offset)), device, plain(p.line), plain(p.sameLine)});
        break;
    case PortProblem::Kind::StepFailed:
        //: %1 is what was being done: open, claim, list ...; %2 the device, %3 the system's error.
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "Simulated port: cannot %1 %2: %3"),
                       {Message(p.step), device, systemsWords(p.error)});
        break;
    case PortProblem::Kind::WriteFailed:
        // Write failures and refusals return at once, so they never get the chip list or the
        // direct-access notes added after the switch.
        return Message(QT_TRANSLATE_NOOP("PortStatus", "Writing to %1 failed: %2; the indicators go on, "
                                                       "the motor may not"), {device, systemsWords(p.error)});
    case PortProblem::Kind::Refused:
        // A refused port is named next to the data register the ring drives; only a refused byte
        // on the data register is described by its value against the wiring's states.
        if (p.port != modFunciones::kDataRegister)
            return Message(QT_TRANSLATE_NOOP("PortStatus", "Refused a write to port %1: the ring drives %2 only"),
                           {plain(hexAddress(static_cast<std::uint16_t>(p.port))),
                            plain(hexAddress(static_cast<std::uint16_t>(modFunciones::kDataRegister)))});
        //: %2 lists the bytes the motor may get: "1, 2 or 4".
        return Message(QT_TRANSLATE_NOOP("PortStatus", "Refused to write %1 to the data register: "
                                                       "only %2 may go to the motor"),
                       {plain(std::to_string(p.value)), wiring_words::statesOr(p.wiring)});
    }
    // Only kinds that break out of the switch reach this point: the list of GPIO chips wraps the
    // line, which becomes its first place.
    if (!p.chips.empty())
        line = fillFirst(gpioChipsWords(p.chips, p.wiring), std::move(line));
    // The direct-access outcome is added last, around everything built so far, so it always ends
    // the line.
    switch (p.direct) {
    case PortProblem::Direct::NotTried:
    case PortProblem::Direct::Unprivileged: // the fix is ppdev, never running as root
        break;
    case PortProblem::Direct::Lockdown:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "%1 (kernel lockdown forbids direct port access, even to root)"),
                       {std::move(line)});
        break;
    case PortProblem::Direct::Failed:
        // The problem's address is repeated here because direct access goes by address, whatever
        // device was chosen.
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "%1 (direct access to %2 failed: %3)"),
                       {std::move(line), at, systemsWords(p.directError)});
        break;
    case PortProblem::Direct::NotAPort:
        line = Message(QT_TRANSLATE_NOOP("PortStatus", "%1 (no direct access to %2: nothing says a parallel port "
                                                       "is there)"),
                       {std::move(line), at});
        break;
    }
    return line;
}


bool mayPass(const PortProblem &problem)
{
    // Missing drivers, missing ports or nodes, permissions and holders may change while the panel
    // runs, so binding again can succeed.
    switch (problem.kind) {
    case PortProblem::Kind::NoSupport:
    case PortProblem::Kind::NoDeviceNode:
    case PortProblem::Kind::NotAtAddress:
    case PortProblem::Kind::NoPorts:
    case PortProblem::Kind::PermissionDenied:
    case PortProblem::Kind::Held:
        return true;
    case PortProblem::Kind::StepFailed:
        // A signal that came in the middle of a step says nothing about the port.
        return problem.error == EINTR;
    // A chip named by device or label may appear once its adapter is plugged in.
    case PortProblem::Kind::NoGpioChip: // an adapter plugged in later
        return true;
    case PortProblem::Kind::NotPpdev:
    case PortProblem::Kind::WriteFailed:
    case PortProblem::Kind::Refused:
    case PortProblem::Kind::NotGpioChip:
    case PortProblem::Kind::NoGpioLine:
    case PortProblem::Kind::GpioLineTwice:
        // These fall through to false: a wrong device or line stays wrong, and a failed or refused
        // write is not something a new binding answers.
        break;
    }
    return false;
}

std::string deviceWhere(const std::string &device, std::uint16_t address, bool addressKnown)
{
    // The address goes in parentheses after the device only when addressKnown is set; otherwise
    // the device is given alone.
    return addressKnown ? device + " (" + hexAddress(address) + ")" : device;
}
