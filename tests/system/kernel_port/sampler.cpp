// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watches the data register of the parallel port at 0x378 from inside the test guest
// and prints one line per change: microseconds since start, then the byte.  The first
// line is the value found at start.  Needs root (ioperm); it never claims the port, so
// it sees what the driver's owner writes without taking part.
//
//   kernel_port_sampler [--preset BYTE] MAX_MILLISECONDS
//
// --preset writes BYTE first, so that a later write of 1, 2 or 4 is always a change.
// Runs until SIGTERM or SIGINT, or at most MAX_MILLISECONDS.
#include <sys/io.h>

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

constexpr unsigned short kDataRegister = 0x378; // LPT1 data lines D0-D7, pins 2-9
// Far below the panel's shortest step period (20 ms), and light on an emulated CPU.
constexpr std::chrono::microseconds kPollInterval{500};

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: kernel_port_sampler [--preset BYTE] MAX_MILLISECONDS\n");
    std::exit(2);
}

unsigned long number(const char *text, unsigned long max)
{
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value > max)
        usage();
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    bool preset = false;
    unsigned char presetValue = 0;
    if (arg < argc && std::string(argv[arg]) == "--preset") {
        if (arg + 1 >= argc)
            usage();
        preset = true;
        presetValue = static_cast<unsigned char>(number(argv[arg + 1], 255));
        arg += 2;
    }
    if (arg + 1 != argc)
        usage();
    const std::chrono::milliseconds limit{number(argv[arg], 24UL * 3600 * 1000)};

    if (ioperm(kDataRegister, 1, 1) != 0) {
        std::fprintf(stderr, "kernel_port_sampler: ioperm(0x%x): %s\n", kDataRegister,
                     std::strerror(errno));
        return 1;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (preset)
        outb(presetValue, kDataRegister);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int last = -1;
    while (stopRequested == 0) {
        const auto now = Clock::now();
        const int value = inb(kDataRegister);
        if (value != last) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - start);
            std::printf("%lld %d\n", static_cast<long long>(us.count()), value);
            last = value;
        }
        if (now - start >= limit)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    return 0;
}
