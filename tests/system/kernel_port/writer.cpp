// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes bytes to a parallel port the way an unprivileged program may: through the
// kernel's ppdev device, claimed exclusively.  Lets the kernel-port test prove its own
// machinery (driver, device node, group, sampler) apart from the panel.
//
//   kernel_port_writer DEVICE BYTE...
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Long enough for the sampler in the emulated guest to see every byte.
constexpr std::chrono::milliseconds kHold{100};

int fail(const char *step, const char *device)
{
    std::fprintf(stderr, "kernel_port_writer: %s %s: %s\n", step, device, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kernel_port_writer DEVICE BYTE...\n");
        return 2;
    }
    const char *device = argv[1];
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail("open", device);
    if (ioctl(fd, PPEXCL) != 0)
        return fail("PPEXCL", device);
    if (ioctl(fd, PPCLAIM) != 0)
        return fail("PPCLAIM", device);
    for (int i = 2; i < argc; ++i) {
        unsigned char value = static_cast<unsigned char>(std::strtoul(argv[i], nullptr, 0));
        if (ioctl(fd, PPWDATA, &value) != 0)
            return fail("PPWDATA", device);
        std::this_thread::sleep_for(kHold);
    }
    ioctl(fd, PPRELEASE);
    close(fd);
    return 0;
}
