// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A parallel-port device that records, for watching the built panel from outside on a
// machine with no port.  Loaded into the panel with LD_PRELOAD, it makes one ordinary
// file, RECORDING_PORT, look like ppdev's /dev/parport9 (a character device of major 99)
// to the panel's checks, takes its exclusive claim, and appends each byte written to the
// data register to RECORDING_PORT_LOG as a line "<seconds since the epoch> <byte>", the
// clock read as the write happens.  Nothing else in the process is changed.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned kPpdevMajor = 99;
constexpr unsigned kMinor = 9;
constexpr int kMostDescriptors = 65536;

// What each descriptor is: 1 the file opened O_PATH to be looked at, 2 opened for I/O.
std::atomic<unsigned char> g_kind[kMostDescriptors];

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

const char *device()
{
    static const char *path = std::getenv("RECORDING_PORT");
    return path;
}

bool isDevice(const char *path)
{
    return path && device() && std::strcmp(path, device()) == 0;
}

void mark(int fd, unsigned char kind)
{
    if (fd >= 0 && fd < kMostDescriptors)
        g_kind[fd].store(kind);
}

unsigned char kindOf(int fd)
{
    return fd >= 0 && fd < kMostDescriptors ? g_kind[fd].load() : 0;
}

// "/proc/self/fd/N" of a descriptor looked at: the panel's second open, for I/O.
bool reopensDevice(const char *path)
{
    constexpr char kPrefix[] = "/proc/self/fd/";
    if (!path || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    return kindOf(std::atoi(path + sizeof kPrefix - 1)) == 1;
}

void asCharacterDevice(struct stat *st)
{
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(kPpdevMajor, kMinor);
}

void record(unsigned value)
{
    static int log = -1;
    if (log < 0) {
        const char *path = std::getenv("RECORDING_PORT_LOG");
        if (!path)
            return;
        log = real<int (*)(const char *, int, ...)>("open")(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log < 0)
            return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld.%06ld %u\n", static_cast<long long>(now.tv_sec),
                                now.tv_nsec / 1000, value);
    [[maybe_unused]] const auto w = ::write(log, line, static_cast<std::size_t>(n));
}

int opened(const char *path, int flags, int fd)
{
    if (fd >= 0 && isDevice(path) && (flags & O_PATH))
        mark(fd, 1);
    else if (fd >= 0 && reopensDevice(path))
        mark(fd, 2);
    return fd;
}

// open and open64 alike: the real call NAME, with the mode when the flags carry one.
int openThrough(const char *name, const char *path, int flags, va_list args)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    return opened(path, flags, real<int (*)(const char *, int, ...)>(name)(path, flags, mode));
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openThrough("open64", path, flags, args);
    va_end(args);
    return fd;
}

int stat(const char *path, struct stat *st)
{
    const int rc = real<int (*)(const char *, struct stat *)>("stat")(path, st);
    if (rc == 0 && isDevice(path))
        asCharacterDevice(st);
    return rc;
}

int stat64(const char *path, struct stat64 *st)
{
    const int rc = real<int (*)(const char *, struct stat64 *)>("stat64")(path, st);
    if (rc == 0 && isDevice(path)) {
        st->st_mode = S_IFCHR | 0660;
        st->st_rdev = makedev(kPpdevMajor, kMinor);
    }
    return rc;
}

int fstat(int fd, struct stat *st)
{
    const int rc = real<int (*)(int, struct stat *)>("fstat")(fd, st);
    if (rc == 0 && kindOf(fd) != 0)
        asCharacterDevice(st);
    return rc;
}

int fstat64(int fd, struct stat64 *st)
{
    const int rc = real<int (*)(int, struct stat64 *)>("fstat64")(fd, st);
    if (rc == 0 && kindOf(fd) != 0) {
        st->st_mode = S_IFCHR | 0660;
        st->st_rdev = makedev(kPpdevMajor, kMinor);
    }
    return rc;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (kindOf(fd) != 2)
        return real<int (*)(int, unsigned long, void *)>("ioctl")(fd, request, arg);
    switch (request) {
    case PPEXCL:
    case PPCLAIM:
    case PPRELEASE:
        return 0;
    case PPWDATA:
        record(*static_cast<const unsigned char *>(arg));
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

int close(int fd)
{
    mark(fd, 0);
    return real<int (*)(int)>("close")(fd);
}

} // extern "C"
