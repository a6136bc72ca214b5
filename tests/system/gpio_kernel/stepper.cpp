// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Steps three GPIO lines one at a time (bytes 1, 2, 4 on lines L0, L1, L2) through the
// kernel's GPIO character device, uAPI v2, as an unprivileged program may.  Lets the GPIO
// kernel test prove its own machinery (driver, device node, group, the adapter's record)
// apart from the panel.
//
//   gpio_kernel_stepper LABEL L0,L1,L2 STEPS PERIOD_MS [together]
//   gpio_kernel_stepper LABEL low
//
// LABEL names the chip (cp2112_gpio), so it is found again under whatever number it gets
// when the adapter comes back.  Each step clears the lit line, then sets the next one;
// with "together" a step is one request for all three lines, which the USB adapters'
// drivers carry out line by line, lowest first.  If the chip goes away mid-run, the
// stepper waits for it and goes on from the step it was at.  It ends with every line low,
// after its steps or on SIGTERM.  "low" puts all of the chip's eight lines low and ends:
// the state every case of the test starts from.
// One line per step on standard output: STEP t=MONOTONIC_MS byte=B clear_ms=… set_ms=…
#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// How long a chip that went away is waited for, and how often it is looked for.
constexpr std::chrono::seconds kComeBackLimit{60};
constexpr std::chrono::milliseconds kLookAgain{100};
constexpr std::uint64_t kAllLines = 0x7;
constexpr unsigned kChipLines = 8; // the CP2112's GPIO.0 to GPIO.7

volatile std::sig_atomic_t stopping = 0;

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The line request's descriptor, or -errno, the lines requested as outputs, low.  The
// chip is found by its label.
int requestLines(const std::string &label, const unsigned *offsets, unsigned count)
{
    DIR *dev = opendir("/dev");
    if (!dev)
        return -errno;
    int result = -ENOENT;
    while (const dirent *entry = readdir(dev)) {
        if (std::strncmp(entry->d_name, "gpiochip", 8) != 0)
            continue;
        const std::string path = std::string("/dev/") + entry->d_name;
        const int chip = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (chip < 0) {
            if (result == -ENOENT)
                result = -errno;
            continue;
        }
        gpiochip_info info{};
        if (ioctl(chip, GPIO_GET_CHIPINFO_IOCTL, &info) == 0 && label == info.label) {
            gpio_v2_line_request request{};
            for (unsigned i = 0; i < count; ++i)
                request.offsets[i] = offsets[i];
            request.num_lines = count;
            std::snprintf(request.consumer, sizeof request.consumer, "gpio_kernel_stepper");
            request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
            request.config.num_attrs = 1;
            request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
            request.config.attrs[0].attr.values = 0;
            request.config.attrs[0].mask = (std::uint64_t{1} << count) - 1;
            result = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) == 0 ? request.fd : -errno;
            close(chip);
            break;
        }
        close(chip);
    }
    closedir(dev);
    return result;
}

int setLines(int lines, std::uint64_t bits, std::uint64_t mask)
{
    gpio_v2_line_values values{bits, mask};
    return ioctl(lines, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) == 0 ? 0 : -errno;
}

int fail(const char *step, int error)
{
    std::fprintf(stderr, "gpio_kernel_stepper: %s: %s\n", step, std::strerror(-error));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[2], "low") == 0) {
        unsigned every[kChipLines];
        for (unsigned i = 0; i < kChipLines; ++i)
            every[i] = i;
        const int all = requestLines(argv[1], every, kChipLines);
        if (all < 0)
            return fail(("request every line of " + std::string(argv[1])).c_str(), all);
        const int error = setLines(all, 0, (std::uint64_t{1} << kChipLines) - 1);
        close(all);
        return error == 0 ? 0 : fail("set every line low", error);
    }
    unsigned offsets[3]{};
    if ((argc != 5 && argc != 6) || std::sscanf(argv[2], "%u,%u,%u", &offsets[0], &offsets[1], &offsets[2]) != 3 ||
        (argc == 6 && std::strcmp(argv[5], "together") != 0)) {
        std::fprintf(stderr, "usage: gpio_kernel_stepper LABEL L0,L1,L2 STEPS PERIOD_MS [together]\n"
                             "       gpio_kernel_stepper LABEL low\n");
        return 2;
    }
    const std::string label = argv[1];
    const long steps = std::atol(argv[3]);
    const std::chrono::milliseconds period{std::atol(argv[4])};
    const bool together = argc == 6;

    struct sigaction stop{};
    stop.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGTERM, &stop, nullptr);

    int lines = requestLines(label, offsets, 3);
    if (lines < 0)
        return fail(("request lines 0-2 of " + label).c_str(), lines);
    std::uint64_t lit = 0;
    auto next = Clock::now();
    for (long step = 0; step < steps && !stopping;) {
        const std::uint64_t bits = std::uint64_t{1} << (step % 3);
        const double start = nowMs();
        int error = 0;
        double cleared = start;
        if (!together && lit != 0) {
            error = setLines(lines, 0, lit);
            cleared = nowMs();
        }
        if (error == 0)
            error = setLines(lines, bits, together ? kAllLines : bits);
        const double set = nowMs();
        if (error == -ENODEV || error == -EIO) {
            // The adapter went away: wait for it, then take the lines again, all low.
            std::fprintf(stderr, "gpio_kernel_stepper: lines gone (%s), waiting\n", std::strerror(-error));
            close(lines);
            lit = 0;
            const auto giveUp = Clock::now() + kComeBackLimit;
            while ((lines = requestLines(label, offsets, 3)) < 0 && Clock::now() < giveUp)
                std::this_thread::sleep_for(kLookAgain);
            if (lines < 0)
                return fail(("request lines again on " + label).c_str(), lines);
            std::fprintf(stderr, "gpio_kernel_stepper: lines back\n");
            next = Clock::now();
            continue;
        }
        if (error != 0)
            return fail("set lines", error);
        std::printf("STEP t=%.3f byte=%llu clear_ms=%.3f set_ms=%.3f\n", start, static_cast<unsigned long long>(bits),
            cleared - start, set - cleared);
        std::fflush(stdout);
        lit = bits;
        ++step;
        next += period;
        std::this_thread::sleep_until(next);
    }
    const int error = setLines(lines, 0, kAllLines);
    close(lines);
    return error == 0 ? 0 : fail("set lines low", error);
}
