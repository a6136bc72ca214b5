// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the panel's CPU: a thread that does nothing but wake on a periodic
// timerfd, one blocking read per period.  What it costs is what a wake-up costs on this
// machine; the panel cannot step for less.  Run by varelto_bench beside the panel;
// prints key=value lines.
//
//   varelto_bench_bare PERIOD_MS SECONDS
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    const long periodMs = argc > 2 ? std::atol(argv[1]) : 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    if (periodMs <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: %s PERIOD_MS SECONDS\n", argv[0]);
        return 2;
    }
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) {
        std::perror("timerfd_create");
        return 1;
    }
    const timespec period{periodMs / 1000, (periodMs % 1000) * 1'000'000};
    const itimerspec spec{period, period};
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        std::perror("timerfd_settime");
        return 1;
    }
    std::printf("pid=%ld\n", static_cast<long>(getpid()));
    std::fflush(stdout);
    const auto wakes = static_cast<long>(seconds * 1000.0 / static_cast<double>(periodMs));
    std::uint64_t expiries = 0;
    for (long i = 0; i < wakes; ++i)
        if (read(fd, &expiries, sizeof expiries) < 0)
            return 1;
    return 0;
}
