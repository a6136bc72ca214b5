// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gpio_chips.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <linux/gpio.h>

namespace {

std::string fixedText(const char *text, std::size_t size)
{
    // The kernel's name fields are fixed arrays that need not end in a NUL when full; strnlen
    // stops at size, so the copy never reads past the array.
    return std::string(text, strnlen(text, size));
}

unsigned chipNumber(const std::string &name)
{
    // Precondition: name has passed isGpioChipName, so after the prefix come one to six digits,
    // which stoul takes: "gpiochip12" gives 12.
    return static_cast<unsigned>(std::stoul(name.substr(std::strlen(gpio_facts::kChipPrefix))));
}

} // namespace

bool isGpioChipName(const std::string &name)
{
    const std::string_view prefix = gpio_facts::kChipPrefix;
    // Rejects the bare prefix and more than six digits, so "gpiochip" and "gpiochip1234567" are
    // both false and chipNumber's conversion always fits.
    if (name.size() <= prefix.size() || !name.starts_with(prefix) || name.size() > prefix.size() + 6)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

int gpioChipInfo(PortSystem &system, int fd, GpioChip &chip)
{
    gpiochip_info info{};
    // On failure the ioctl's -errno is returned and chip is left untouched.
    if (const int rc = system.ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info); rc < 0)
        return rc;
    chip.name = fixedText(info.name, sizeof info.name);
    chip.label = fixedText(info.label, sizeof info.label);
    chip.lines = info.lines;
    return 0;
}

int gpioLineInfo(PortSystem &system, int fd, unsigned offset, GpioLine &line)
{
    gpio_v2_line_info info{};
    info.offset = offset;
    if (const int rc = system.ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &info); rc < 0)
        return rc;
    line.name = fixedText(info.name, sizeof info.name);
    line.consumer = fixedText(info.consumer, sizeof info.consumer);
    line.used = (info.flags & GPIO_V2_LINE_FLAG_USED) != 0;
    return 0;
}

int gpioChips(PortSystem &system, std::vector<GpioChip> &chips, int *denied)
{
    chips.clear();
    if (denied)
        *denied = 0;
    std::vector<std::string> names;
    if (const int rc = system.listDirectory(gpio_facts::kDevDir, names); rc < 0)
        return rc;
    std::erase_if(names, [](const std::string &name) { return !isGpioChipName(name); });
    // Sorts by number rather than by text, so gpiochip10 follows gpiochip2.
    std::sort(names.begin(), names.end(),
              [](const auto &a, const auto &b) { return chipNumber(a) < chipNumber(b); });
    for (const auto &name : names) {
        GpioChip chip;
        chip.device = std::string(gpio_facts::kDevDir) + "/" + name;
        const int fd = system.openGpioChip(chip.device);
        if (fd < 0) {
            // Only EACCES and EPERM count as denied; any other open error drops the chip without
            // counting it.
            if (denied && (fd == -EACCES || fd == -EPERM))
                ++*denied;
            continue;
        }
        const int rc = gpioChipInfo(system, fd, chip);
        // The descriptor is closed before the result is checked, so a failed info call does not
        // keep it open.
        system.close(fd);
        if (rc == 0) {
            chip.name = name; // the node's name, which is what a user types
            chips.push_back(std::move(chip));
        }
    }
    // A chip that opens but fails the info call is dropped uncounted; 0 is returned even when no
    // chip remains.
    return 0;
}
