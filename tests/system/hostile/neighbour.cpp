// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Another local user's moves against a panel's one-panel-per-port socket, in Linux's
// abstract namespace, for the hostile starts:
//
//   neighbour listen NAME        binds NAME first and never accepts; prints "ready"
//   neighbour flood NAME COUNT   opens COUNT connections and holds them; prints "ready"
//   neighbour raise NAME         asks the panel to come to the front, prints its answer
//
// listen and flood then wait until killed.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

socklen_t addressOf(const char *name, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name, length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

int connectTo(const char *name)
{
    sockaddr_un address;
    const socklen_t size = addressOf(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), size) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

[[noreturn]] void readyThenWait()
{
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const std::string what = argv[1];
    const char *name = argv[2];
    if (what == "listen") {
        sockaddr_un address;
        const socklen_t size = addressOf(name, address);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0 || ::listen(fd, 1) != 0) {
            std::perror("bind");
            return 1;
        }
        readyThenWait();
    }
    if (what == "flood" && argc > 3) {
        const int count = std::atoi(argv[3]);
        int held = 0;
        for (int i = 0; i < count; ++i)
            held += connectTo(name) >= 0 ? 1 : 0;
        std::printf("held %d\n", held);
        readyThenWait();
    }
    if (what == "raise") {
        const int fd = connectTo(name);
        if (fd < 0) {
            std::puts("refused");
            return 0;
        }
        [[maybe_unused]] const auto n = ::write(fd, "raise\n", 6);
        char answer[32] = {};
        ::usleep(500000);
        const ssize_t got = ::read(fd, answer, sizeof answer - 1);
        std::printf("answer: %s\n", got > 0 ? answer : "(none)");
        return 0;
    }
    return 2;
}
