/*
 * Gives the port code its Linux system calls: listing directories, reading whole files, opening
 * and controlling device nodes, taking and using I/O port rights, and writing lines to standard
 * error. Every call that can fail returns a negated errno, or else zero or a descriptor, so a
 * caller checks one int. Port instructions are built in only on x86 and i386; elsewhere ioperm
 * answers -ENOSYS and outb does nothing. machinePortSystem returns a new instance that the caller
 * owns.
 */
#include "port_system.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
        // readdir returns null both at the end and on an error, so errno is cleared first and only
        // a changed value marks a failure; names read before the failure stay in the list.
        errno = 0;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        // Kept before closedir, which may set errno itself; zero makes the return 0.
        const int err = errno;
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
        // Reads until end of file or an error, retrying only on EINTR; on an error the text read
        // so far stays and the negated errno is returned.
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

    int open(const std::string &path) override
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }

    int ioctl(int fd, unsigned long request, void *arg) override
    {
        // Success is always 0, whatever non-negative value the request returns; anything it hands
        // back must come through arg.
        return ::ioctl(fd, request, arg) < 0 ? -errno : 0;
    }

    void close(int fd) override { ::close(fd); }

    int ioperm(std::uint16_t port, bool on) override
    {
#if VARELTO_HAS_PORT_IO
        // The right is per thread: it is taken and used on the event thread only.
        return ::ioperm(port, 1, on ? 1 : 0) < 0 ? -errno : 0;
#else
        (void)port;
        (void)on;
        return -ENOSYS; // no I/O port instructions on this processor
#endif
    }

    void outb(std::uint8_t value, std::uint16_t port) override
    {
#if VARELTO_HAS_PORT_IO
        ::outb(value, port);
#else
        (void)value;
        (void)port;
#endif
    }

    void tellUser(std::string_view line) override
    {
        // One write, so lines of two programs sharing a terminal never interleave.
        std::string text = "varelto: ";
        text.append(line);
        text.push_back('\n');
        ssize_t n;
        do
            n = ::write(STDERR_FILENO, text.data(), text.size());
        while (n < 0 && errno == EINTR);
    }
};

} // namespace

std::unique_ptr<PortSystem> machinePortSystem()
{
    return std::make_unique<MachinePortSystem>();
}
