// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpio_choice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <system_error>

namespace {

constexpr std::string_view kDevDir = "/dev/";

Message quoted(std::string_view text)
{
    return Message::plain("'" + std::string(text) + "'");
}

// Names the kernel may give a chip or a line: at most 31 bytes, printable, no blanks.
bool isNameLike(std::string_view text)
{
    return !text.empty() && text.size() < 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
}

bool isOffset(std::string_view text, unsigned &offset)
{
    if (text.empty() || text.size() > 5)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    return ec == std::errc() && end == text.data() + text.size();
}

Message refusal(std::string_view given)
{
    return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: give three GPIO lines as CHIP:L0,L1,L2 "
                                                   "(gpiochip0:17,27,22 or cp2112_gpio:0,1,2)"),
                   {quoted(given)});
}

} // namespace

std::variant<PortChoice, Message> parseGpioChoice(std::string_view text, std::string_view given,
                                                  PortSystem &system)
{
    const auto colon = text.rfind(':');
    std::string chip(text.substr(0, colon));
    const std::string_view list = text.substr(colon + 1);

    std::array<std::string, 3> lines;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        const std::string_view one = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (count == lines.size() || !isNameLike(one))
            return refusal(given);
        lines[count++] = std::string(one);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (count != lines.size())
        return refusal(given);
    if (std::set<std::string>(lines.begin(), lines.end()).size() != lines.size())
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: the three lines must differ"),
                       {quoted(given)});

    if (isGpioChipName(chip))
        chip = std::string(kDevDir) + chip;
    if (!chip.starts_with('/')) {
        // A label: looked for when the panel binds, as an adapter may come later.
        if (!isNameLike(chip))
            return refusal(given);
        return PortChoice::gpioLines(std::move(chip), std::move(lines));
    }

    PortSystem::NodeFacts node;
    const int rc = system.inspect(chip, node);
    if (rc == -ENOENT) {
        // /dev/gpiochipN appears when the adapter is plugged in; the panel waits for it.
        if (chip.starts_with(kDevDir) && isGpioChipName(chip.substr(kDevDir.size())))
            return PortChoice::gpioLines(std::move(chip), std::move(lines));
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: no such device"), {quoted(given)});
    }
    if (rc < 0)
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: %2"),
                       {quoted(given), Message::plain(std::generic_category().message(-rc))});
    const std::string resolvedName = node.resolved.substr(node.resolved.find_last_of('/') + 1);
    if (!node.characterDevice || !node.resolved.starts_with(kDevDir) || !isGpioChipName(resolvedName))
        return Message(QT_TRANSLATE_NOOP("PortStatus", "invalid port %1: it is not a GPIO chip "
                                                       "(/dev/gpiochipN)"),
                       {quoted(given)});
    return PortChoice::gpioLines(std::move(chip), std::move(lines));
}

int openChosenChip(PortSystem &system, const PortChoice &choice, GpioChip &chip)
{
    if (choice.chipByDevice()) {
        const int fd = system.openGpioChip(choice.device);
        if (fd < 0)
            return fd;
        if (const int rc = gpioChipInfo(system, fd, chip); rc < 0) {
            system.close(fd);
            return rc;
        }
        chip.device = choice.device;
        chip.name = choice.device.substr(choice.device.find_last_of('/') + 1);
        return fd;
    }
    std::vector<GpioChip> chips;
    int denied = 0;
    if (const int rc = gpioChips(system, chips, &denied); rc < 0)
        return rc;
    const auto it = std::find_if(chips.begin(), chips.end(),
                                 [&](const GpioChip &c) { return c.label == choice.device; });
    if (it == chips.end())
        return denied > 0 ? -EACCES : -ENOENT; // a chip we may not look at may be the one
    const int fd = system.openGpioChip(it->device);
    if (fd >= 0)
        chip = *it;
    return fd;
}

ChosenLines findLines(PortSystem &system, int chipFd, const GpioChip &chip,
                      const std::array<std::string, 3> &lines)
{
    ChosenLines found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        unsigned offset = 0;
        if (isOffset(lines[i], offset)) {
            if (offset >= chip.lines) {
                found.missing = lines[i];
                return found;
            }
            found.offsets[i] = offset;
            continue;
        }
        bool named = false;
        for (unsigned o = 0; o < chip.lines && !named; ++o) {
            GpioLine line;
            if (gpioLineInfo(system, chipFd, o, line) == 0 && line.name == lines[i]) {
                found.offsets[i] = o;
                named = true;
            }
        }
        if (!named) {
            found.missing = lines[i];
            return found;
        }
    }
    return found;
}

std::string gpioIdentity(const PortChoice &choice, PortSystem &system)
{
    GpioChip chip;
    const int fd = openChosenChip(system, choice, chip);
    if (fd < 0)
        return nameAsGiven(choice);
    ChosenLines found = findLines(system, fd, chip, choice.lines);
    system.close(fd);
    if (!found.missing.empty())
        return nameAsGiven(choice);
    std::sort(found.offsets.begin(), found.offsets.end());
    return chip.name + ":" + std::to_string(found.offsets[0]) + "," + std::to_string(found.offsets[1]) + ","
        + std::to_string(found.offsets[2]);
}
