// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one Out32 costs once the port is bound: time, system calls and heap allocations per
// write, for each way the data register can be driven, and with a port that fails at every
// write.  Prints figures; asserts nothing.
//
//   bench_port_write [writes]
#include <sys/ioctl.h>
#include <linux/ppdev.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "parallel_port.h"
#include "port_system.h"

namespace {
std::size_t g_allocations = 0;
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// A machine with the port at 888 free, or no parallel-port support and the I/O right, or
// neither.  Data writes either cost nothing, or go to the kernel for real: an ioctl on
// /dev/null, which answers ENOTTY after the same trip a PPWDATA makes.
class BenchSystem final : public PortSystem
{
public:
    enum class Machine { Ppdev, DirectIo, Nothing };
    BenchSystem(Machine machine, bool realCall)
        : m_machine(machine)
        , m_realCall(realCall)
    {
    }
    ~BenchSystem() override
    {
        if (m_null >= 0)
            ::close(m_null);
    }

    int listDirectory(const std::string &path, std::vector<std::string> &names) override
    {
        names.clear();
        if (m_machine != Machine::Ppdev || path != "/proc/sys/dev/parport")
            return -ENOENT;
        names.push_back("parport0");
        return 0;
    }
    int readText(const std::string &path, std::string &text) override
    {
        text = "888\t1912\n";
        return path == "/proc/sys/dev/parport/parport0/base-addr" ? 0 : -ENOENT;
    }
    int inspect(const std::string &, NodeFacts &) override { return -ENOENT; }
    int open(const std::string &) override
    {
        if (m_machine != Machine::Ppdev)
            return -ENOENT;
        if (m_realCall)
            m_null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        return m_realCall ? m_null : 3;
    }
    int ioctl(int fd, unsigned long request, void *arg) override
    {
        if (request != PPWDATA)
            return 0;
        ++calls;
        if (m_realCall)
            return ::ioctl(fd, request, arg) < 0 ? -errno : 0;
        return 0;
    }
    int openGpioChip(const std::string &) override { return -ENOENT; }
    void close(int) override {}
    int ioperm(std::uint16_t, bool) override { return m_machine == Machine::DirectIo ? 0 : -EPERM; }
    int outb(std::uint8_t, std::uint16_t) override
    {
        ++calls;
        return 0;
    }

    long calls = 0; // data writes that reached the system

private:
    Machine m_machine;
    bool m_realCall;
    int m_null = -1;
};

void run(const char *name, BenchSystem::Machine machine, bool realCall, long writes)
{
    BenchSystem system(machine, realCall);
    ParallelPort port(system);
    port.Out32(888, 1); // binds

    static constexpr std::uint8_t kRing[3] = {2, 4, 1};
    const long callsBefore = system.calls;
    const std::size_t allocationsBefore = g_allocations;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < writes; ++i)
        port.Out32(888, kRing[i % 3]);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;

    std::printf("%-34s %9.1f ns/write  %5.2f system writes/write  %5.2f allocations/write\n", name,
                took.count() / static_cast<double>(writes),
                static_cast<double>(system.calls - callsBefore) / static_cast<double>(writes),
                static_cast<double>(g_allocations - allocationsBefore) / static_cast<double>(writes));
}

} // namespace

int main(int argc, char **argv)
{
    const long writes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    if (writes <= 0) {
        std::fprintf(stderr, "usage: bench_port_write [writes]\n");
        return 2;
    }
    std::printf("%ld writes each, after binding\n", writes);
    run("ppdev, stand-in call", BenchSystem::Machine::Ppdev, false, writes);
    run("ppdev, real ioctl (fails: ENOTTY)", BenchSystem::Machine::Ppdev, true, writes);
    run("direct I/O, stand-in outb", BenchSystem::Machine::DirectIo, false, writes);
    run("simulated", BenchSystem::Machine::Nothing, false, writes);
    return 0;
}
