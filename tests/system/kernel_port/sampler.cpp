// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watches the data registers of the guest's parallel ports from inside the test guest
// and records every change: one line each, microseconds on the guest's boot clock (the
// clock of /proc/uptime, so the cases script can mark its own moments on the same
// scale), then the byte.  The first line of a record is the value found at start.  Needs
// root (ioperm); it never claims a port, so it sees what the driver's owner writes
// without taking part.
//
//   kernel_port_sampler [--preset BYTE] [--record ADDRESS FILE]... MAX_MILLISECONDS
//
// Each --record watches the data register at ADDRESS (0x378, 0x278, 0xd010 ...) into
// FILE; without any, the register at 0x378 goes to standard output.  --preset writes BYTE
// to every watched register first, so that a later write of 1, 2 or 4 is always a change.
// Runs until SIGTERM or SIGINT, or at most MAX_MILLISECONDS, at a real-time priority:
// while several panels start on the emulated CPU, an ordinary process can be kept waiting
// longer than a step and miss a byte.
#include <sched.h>
#include <sys/io.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned long kFirstPort = 0x378; // LPT1 data lines D0-D7, pins 2-9
// Far below the panel's shortest step period (20 ms), and light on an emulated CPU.
constexpr std::chrono::microseconds kPollInterval{1000};
// Above every ordinary process; it sleeps between reads, so it never starves them.
constexpr int kRealTimePriority = 50;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: kernel_port_sampler [--preset BYTE] [--record ADDRESS FILE]... "
                         "MAX_MILLISECONDS\n");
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

// CLOCK_BOOTTIME is what /proc/uptime reads; the guest never suspends, so it runs as
// steadily as CLOCK_MONOTONIC.
std::int64_t bootMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Register
{
    unsigned short address = 0;
    std::FILE *record = nullptr;
    int last = -1;
};

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    bool preset = false;
    unsigned char presetValue = 0;
    std::vector<Register> registers;
    while (arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-') {
        const std::string option = argv[arg];
        if (option == "--preset" && arg + 1 < argc) {
            preset = true;
            presetValue = static_cast<unsigned char>(number(argv[arg + 1], 255));
            arg += 2;
        } else if (option == "--record" && arg + 2 < argc) {
            Register watched;
            watched.address = static_cast<unsigned short>(number(argv[arg + 1], 0xffff));
            watched.record = std::fopen(argv[arg + 2], "w");
            if (watched.record == nullptr) {
                std::fprintf(stderr, "kernel_port_sampler: %s: %s\n", argv[arg + 2], std::strerror(errno));
                return 1;
            }
            registers.push_back(watched);
            arg += 3;
        } else {
            usage();
        }
    }
    if (arg + 1 != argc)
        usage();
    const std::chrono::milliseconds limit{number(argv[arg], 24UL * 3600 * 1000)};
    if (registers.empty())
        registers.push_back({static_cast<unsigned short>(kFirstPort), stdout, -1});

    for (Register &watched : registers) {
        if (ioperm(watched.address, 1, 1) != 0) {
            std::fprintf(stderr, "kernel_port_sampler: ioperm(0x%x): %s\n", watched.address,
                         std::strerror(errno));
            return 1;
        }
        // Line-buffered, so the cases script sees each change as it happens.
        std::setvbuf(watched.record, nullptr, _IOLBF, 0);
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    sched_param priority{};
    priority.sched_priority = kRealTimePriority;
    if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0)
        std::fprintf(stderr, "kernel_port_sampler: SCHED_FIFO: %s; a busy guest may hide a byte\n",
                     std::strerror(errno));

    if (preset) {
        for (const Register &watched : registers)
            outb(presetValue, watched.address);
    }

    const std::int64_t start = bootMicroseconds();
    const std::int64_t end = start + std::chrono::microseconds(limit).count();
    while (stopRequested == 0) {
        const std::int64_t now = bootMicroseconds();
        for (Register &watched : registers) {
            const int value = inb(watched.address);
            if (value != watched.last) {
                std::fprintf(watched.record, "%lld %d\n", static_cast<long long>(now), value);
                watched.last = value;
            }
        }
        if (now >= end)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    for (const Register &watched : registers)
        std::fclose(watched.record);
    return 0;
}
