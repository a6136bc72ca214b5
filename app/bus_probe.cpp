// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bus_probe.h"

#include <QFile>
#include <QList>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bus_probe {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSystemSocket[] = "unix:path=/var/run/dbus/system_bus_socket";

// "%2f" and the like, as D-Bus addresses escape their values.
QByteArray unescaped(const QByteArray &value)
{
    return QByteArray::fromPercentEncoding(value);
}

// The socket address of one "unix:" address, or nothing for any other kind.
bool socketAddress(const QByteArray &address, sockaddr_un &out, socklen_t &size)
{
    if (!address.startsWith("unix:"))
        return false;
    out = {};
    out.sun_family = AF_UNIX;
    for (const QByteArray &pair : address.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = pair.left(equals);
        const QByteArray value = unescaped(pair.mid(equals + 1));
        const bool abstract = key == "abstract";
        if (!abstract && key != "path")
            continue;
        const auto room = sizeof out.sun_path - (abstract ? 1 : 0) - 1;
        if (static_cast<std::size_t>(value.size()) > room)
            return false;
        std::memcpy(out.sun_path + (abstract ? 1 : 0), value.constData(), static_cast<std::size_t>(value.size()));
        size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0)
                                      + static_cast<std::size_t>(value.size()) + (abstract ? 0 : 1));
        return true;
    }
    return false;
}

int left(Clock::time_point deadline)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// How one step of the exchange ended: done, the peer gone (hung up, reset), or out of time.
enum class Exchange { Done, Closed, TimedOut };

Exchange waitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, left(deadline));
        if (n > 0)
            return (p.revents & events) != 0 ? Exchange::Done : Exchange::Closed; // POLLHUP, POLLERR
        if (n == 0 || errno != EINTR)
            return Exchange::TimedOut;
    }
}

Exchange sendAll(int fd, const QByteArray &bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (const Exchange ready = waitFor(fd, POLLOUT, deadline); ready != Exchange::Done)
            return ready;
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return Exchange::Closed; // EPIPE, ECONNRESET: a bus that hung up on us
        if (n > 0)
            sent += n;
    }
    return Exchange::Done;
}

// Reads until `enough` says the bytes so far are a whole answer.
template <typename Enough>
Exchange receive(int fd, QByteArray &got, Clock::time_point deadline, Enough enough)
{
    char buffer[512];
    while (!enough(got)) {
        if (const Exchange ready = waitFor(fd, POLLIN, deadline); ready == Exchange::TimedOut)
            return ready;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return Exchange::Closed;
        if (n > 0)
            got.append(buffer, n);
    }
    return Exchange::Done;
}

void pad(QByteArray &m, int alignment)
{
    while (m.size() % alignment != 0)
        m.append('\0');
}

void appendUint32(QByteArray &m, std::uint32_t v)
{
    pad(m, 4);
    m.append(reinterpret_cast<const char *>(&v), 4); // little-endian, as the 'l' says
}

void appendField(QByteArray &m, char code, char type, const char *value)
{
    pad(m, 8);
    m.append(code);
    m.append('\1');
    m.append(type);
    m.append('\0');
    appendUint32(m, static_cast<std::uint32_t>(std::strlen(value)));
    m.append(value);
    m.append('\0');
}

// org.freedesktop.DBus.Hello, the first call every client makes; the bus answers it
// with the client's name.
QByteArray hello()
{
    static_assert(std::endian::native == std::endian::little, "the message says it is little-endian");
    QByteArray m;
    m.append("l\1\0\1", 4);      // little-endian, a method call, no flags, version 1
    appendUint32(m, 0);          // no body
    appendUint32(m, 1);          // serial
    QByteArray fields;
    appendField(fields, 1, 'o', "/org/freedesktop/DBus");  // path
    appendField(fields, 2, 's', "org.freedesktop.DBus");   // interface
    appendField(fields, 3, 's', "Hello");                  // member
    appendField(fields, 6, 's', "org.freedesktop.DBus");   // destination
    appendUint32(m, static_cast<std::uint32_t>(fields.size()));
    m.append(fields); // starts at 16, a multiple of 8, as the fields' alignment needs
    pad(m, 8);
    return m;
}

Answer probeOne(const QByteArray &address, Clock::time_point deadline)
{
    sockaddr_un where;
    socklen_t size = 0;
    if (!socketAddress(address, where, size))
        return Answer::Unknown;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Answer::Unknown;
    Answer answer = Answer::Silent;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&where), size) < 0) {
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTSOCK || errno == ENOTDIR
            || errno == EACCES) {
            ::close(fd);
            return Answer::Absent;
        }
        // EAGAIN: a full queue, a listener that does not accept.
        ::close(fd);
        return Answer::Silent;
    }
    const QByteArray uid = QByteArray::number(::geteuid()).toHex();
    QByteArray got;
    const auto line = [](const QByteArray &bytes) { return bytes.contains("\r\n"); };
    // A bus that refuses us, by its words or by hanging up, answers too: libdbus then
    // fails at once.  Only one that says nothing in time is silent.
    const Exchange asked = sendAll(fd, QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline);
    if (asked == Exchange::Closed) {
        answer = Answer::Answers;
    } else if (asked == Exchange::Done) {
        const Exchange authenticated = receive(fd, got, deadline, line);
        if (authenticated == Exchange::Closed || (authenticated == Exchange::Done && !got.startsWith("OK "))) {
            answer = Answer::Answers;
        } else if (authenticated == Exchange::Done) {
            const Exchange begun = sendAll(fd, QByteArray("BEGIN\r\n") + hello(), deadline);
            got.clear();
            // The reply's fixed header: a method return (2) or an error (3).
            const Exchange greeted = begun == Exchange::Done
                ? receive(fd, got, deadline, [](const QByteArray &b) { return b.size() >= 16; })
                : begun;
            if (greeted == Exchange::Closed || (greeted == Exchange::Done && (got[1] == 2 || got[1] == 3)))
                answer = Answer::Answers;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

Answer probe(const QByteArray &address, std::chrono::milliseconds within)
{
    if (address.isEmpty())
        return Answer::Absent;
    const auto deadline = Clock::now() + within;
    Answer last = Answer::Absent;
    for (const QByteArray &one : address.split(';')) {
        if (one.isEmpty())
            continue;
        last = probeOne(one, deadline);
        if (last != Answer::Absent)
            return last; // libdbus takes the first it can connect to
    }
    return last;
}

QByteArray sessionAddress()
{
    if (const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS"); !address.isEmpty())
        return address;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFile::exists(QFile::decodeName(runtime + "/bus")))
        return "unix:path=" + runtime + "/bus";
    return {};
}

QByteArray systemAddress()
{
    if (const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS"); !address.isEmpty())
        return address;
    return kSystemSocket;
}

} // namespace bus_probe
