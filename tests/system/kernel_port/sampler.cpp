// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watches the data registers of the guest's parallel ports from inside the test guest
// and records every change: one line each, microseconds on the guest's boot clock (the
// clock of /proc/uptime, so the cases script can mark its own moments on the same
// scale), then the byte.  The first line of a record is the value found at start.  Needs
// root (ioperm); it never claims a port, so it sees what the driver's owner writes
// without taking part.
//
//   kernel_port_sampler [--preset BYTE] [--holes FILE] [--record ADDRESS FILE]...
//                       MAX_MILLISECONDS
//
// Each --record watches the data register at ADDRESS (0x378, 0x278, 0xd010 ...) into
// FILE; without any, the register at 0x378 goes to standard output.  --preset writes BYTE
// to every watched register first, so that a later write of 1, 2 or 4 is always a change.
// Runs until SIGTERM or SIGINT, or at most MAX_MILLISECONDS, at a real-time priority:
// while several panels start on the emulated CPU, an ordinary process can be kept waiting
// longer than a step and miss a byte.  It reads every register each millisecond, on a
// grid of absolute deadlines, and ends by saying on standard error how many rounds it
// read and the longest time between two, the resolution its record really had.  With
// --holes, each time two rounds lay more than 5 ms apart goes into FILE as a line FROM
// TO (microseconds, the same clock): the moments its CPU did not run it, when a panel
// held to the same CPU could not run either.
//
// The reading thread never writes a file itself: the records lie on the host, over 9p,
// where one write can take longer than the panel's shortest step when the host is busy.
// It hands each change to a writer thread of ordinary priority through a ring.
#include <sched.h>
#include <sys/io.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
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
constexpr std::int64_t kPollNs = 1'000'000;
// Rounds further apart than this are a hole in the record.
constexpr std::int64_t kHoleUs = 5'000;
// Above every ordinary process and the panel's stepping thread (20); it sleeps between
// reads, so it never starves them.
constexpr int kRealTimePriority = 50;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: kernel_port_sampler [--preset BYTE] [--holes FILE] [--record ADDRESS FILE]... "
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

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Sleeps until the absolute CLOCK_MONOTONIC time AT, or a signal.
void sleepUntil(std::int64_t at)
{
    timespec until{};
    until.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    until.tv_nsec = static_cast<long>(at % 1'000'000'000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

struct Register
{
    unsigned short address = 0;
    std::FILE *record = nullptr;
    int last = -1;
};

// Changes on their way from the reading thread to the files: one writer, one reader.
struct Change
{
    std::int64_t at = 0;
    std::size_t watched = 0; // index into the registers, or kHole
    int value = 0;
    std::int64_t holeEnd = 0;
};
constexpr std::size_t kHole = static_cast<std::size_t>(-1);
std::FILE *holes = nullptr;
// Minutes of steps at the shortest period, far longer than any write holds the writer
// up; a full ring loses changes and says so.
constexpr std::size_t kRingSize = std::size_t{1} << 16;
std::array<Change, kRingSize> ring;
std::atomic<std::size_t> handedOn{0}; // changes put into the ring
std::atomic<std::size_t> written{0};  // changes taken out and written
std::atomic<bool> readingDone{false};
// Writes out what the ring holds every few milliseconds, until reading is done and the
// ring is empty.
void writeRecords(const std::vector<Register> &registers)
{
    for (;;) {
        const bool last = readingDone.load();
        const std::size_t upTo = handedOn.load(std::memory_order_acquire);
        std::size_t next = written.load(std::memory_order_relaxed);
        for (; next < upTo; ++next) {
            const Change &change = ring[next % kRingSize];
            if (change.watched == kHole)
                std::fprintf(holes, "%lld %lld\n", static_cast<long long>(change.at),
                             static_cast<long long>(change.holeEnd));
            else
                std::fprintf(registers[change.watched].record, "%lld %d\n", static_cast<long long>(change.at),
                             change.value);
        }
        for (const Register &watched : registers)
            std::fflush(watched.record);
        if (holes != nullptr)
            std::fflush(holes);
        written.store(next, std::memory_order_release);
        if (last)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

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
        } else if (option == "--holes" && arg + 1 < argc) {
            holes = std::fopen(argv[arg + 1], "w");
            if (holes == nullptr) {
                std::fprintf(stderr, "kernel_port_sampler: %s: %s\n", argv[arg + 1], std::strerror(errno));
                return 1;
            }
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
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    // Started before this thread turns real-time, so it stays at ordinary priority.
    std::thread writer(writeRecords, std::cref(registers));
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
    long long rounds = 0;
    long long lost = 0;
    std::int64_t previous = 0;
    std::int64_t longestGap = 0;
    std::int64_t deadline = monotonicNs();
    // Hands a change on to the writer; false when the ring is full.
    const auto handOn = [](const Change &change) {
        const std::size_t slot = handedOn.load(std::memory_order_relaxed);
        if (slot - written.load(std::memory_order_acquire) == kRingSize)
            return false;
        ring[slot % kRingSize] = change;
        handedOn.store(slot + 1, std::memory_order_release);
        return true;
    };
    while (stopRequested == 0) {
        const std::int64_t now = bootMicroseconds();
        if (rounds > 0 && holes != nullptr && now - previous > kHoleUs && !handOn({previous, kHole, 0, now}))
            ++lost;
        for (std::size_t i = 0; i < registers.size(); ++i) {
            Register &watched = registers[i];
            const int value = inb(watched.address);
            if (value == watched.last)
                continue;
            watched.last = value;
            if (!handOn({now, i, value, 0}))
                ++lost;
        }
        if (rounds++ > 0)
            longestGap = std::max(longestGap, now - previous);
        previous = now;
        if (now >= end)
            break;
        // The next point of the grid still ahead: a late round is not made up for with
        // a burst of reads.
        deadline += kPollNs;
        if (const std::int64_t late = monotonicNs() - deadline; late > 0)
            deadline += (late / kPollNs + 1) * kPollNs;
        sleepUntil(deadline);
    }
    readingDone.store(true);
    writer.join();
    std::fprintf(stderr, "kernel_port_sampler: %lld rounds in %lld ms, longest %.1f ms between two\n", rounds,
                 static_cast<long long>((previous - start) / 1000), static_cast<double>(longestGap) / 1000);
    if (lost > 0)
        std::fprintf(stderr, "kernel_port_sampler: the record fell behind; %lld changes lost\n", lost);
    for (const Register &watched : registers)
        std::fclose(watched.record);
    if (holes != nullptr)
        std::fclose(holes);
    return 0;
}
