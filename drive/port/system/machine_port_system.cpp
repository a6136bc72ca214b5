// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_system.h"

#include <cerrno>
#include <cstring>

#include <climits>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "kernel_ports.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VARELTO_HAS_PORT_IO 1
#else
#define VARELTO_HAS_PORT_IO 0
#endif

namespace {

class MachinePortSystem final : public PortSystem
{
public:
    int listDirectory(const std::string &path, std::vector<std::string> &names) override
    {
        names.clear();
        DIR *dir = ::opendir(path.c_str());
        if (!dir)
            return -errno;
        int err = 0;
        for (;;) {
            // readdir tells the end from an error only through errno, and the allocation
            // that keeps a name may leave errno set: it is cleared before each call and
            // read right after it.
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                err = errno;
                break;
            }
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return -err;
    }

    int readText(const std::string &path, std::string &text) override
    {
        text.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -errno;
        char buffer[256];
        int result = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                result = -errno;
            break;
        }
        ::close(fd);
        return result;
    }

    int inspect(const std::string &path, NodeFacts &facts) override
    {
        facts = {};
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            return -errno;
        struct stat st{};
        if (::stat(resolved, &st) < 0)
            return -errno;
        facts.resolved = resolved;
        facts.characterDevice = S_ISCHR(st.st_mode);
        facts.major = major(st.st_rdev);
        facts.minor = minor(st.st_rdev);
        return 0;
    }

    int open(const std::string &path) override
    {
        return openChecked(path, O_RDWR, [](const struct stat &st) {
            return S_ISCHR(st.st_mode) && major(st.st_rdev) == kPpdevMajor;
        });
    }

    int openGpioChip(const std::string &path) override
    {
        // The GPIO character device's major number is given out at boot: the node is
        // known by what the kernel calls the device behind it.
        return openChecked(path, O_RDONLY, [this](const struct stat &st) {
            if (!S_ISCHR(st.st_mode))
                return false;
            std::string uevent;
            const std::string file = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":"
                + std::to_string(minor(st.st_rdev)) + "/uevent";
            return readText(file, uevent) == 0 && uevent.find("\nDEVNAME=gpiochip") != std::string::npos;
        });
    }

    int ioctl(int fd, unsigned long request, void *arg) override
    {
        int rc;
        do
            rc = ::ioctl(fd, request, arg);
        while (rc < 0 && errno == EINTR);
        return rc < 0 ? -errno : 0;
    }

    void close(int fd) override { ::close(fd); }

    int ioperm(std::uint16_t port, bool on) override
    {
#if VARELTO_HAS_PORT_IO
        // The right is per thread: this is the binding thread's; outb takes it on others.
        return ::ioperm(port, 1, on ? 1 : 0) < 0 ? -errno : 0;
#else
        (void)port;
        (void)on;
        return -ENOSYS; // no I/O port instructions on this processor
#endif
    }

    int outb(std::uint8_t value, std::uint16_t port) override
    {
#if VARELTO_HAS_PORT_IO
        // The I/O right is per thread, and the steps are written from a stepping thread
        // that was started before the port was bound: it takes the right the process
        // holds on its first write.  Without it the instruction would fault, so a refused
        // right is a failed write, never a dropped byte.
        thread_local std::uint16_t granted = 0;
        if (granted != port) {
            if (::ioperm(port, 1, 1) < 0)
                return -errno;
            granted = port;
        }
        ::outb(value, port);
        return 0;
#else
        (void)value;
        (void)port;
        return -ENOSYS;
#endif
    }

private:
    // O_PATH opens nothing for I/O: a tty, a FIFO or a file reached through a bad path or
    // link is looked at and closed again, never opened for reading or writing.  The
    // descriptor pins what was checked, so it cannot be swapped before the real open.
    template<typename IsWanted>
    static int openChecked(const std::string &path, int mode, IsWanted isWanted)
    {
        const int pinned = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (pinned < 0)
            return -errno;
        struct stat st{};
        int result = 0;
        if (::fstat(pinned, &st) < 0) {
            result = -errno;
        } else if (!isWanted(st)) {
            result = -EMEDIUMTYPE;
        } else {
            const std::string again = "/proc/self/fd/" + std::to_string(pinned);
            result = ::open(again.c_str(), mode | O_CLOEXEC);
            if (result < 0)
                result = -errno;
        }
        ::close(pinned);
        return result;
    }
};

} // namespace

std::unique_ptr<PortSystem> machinePortSystem()
{
    return std::make_unique<MachinePortSystem>();
}
