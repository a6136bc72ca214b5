// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_panel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
// Longer than any request: the rest of a flood is never read.
constexpr std::size_t kMostRequest = 16;
// A deep queue: another user's flood is drained unread, and until then a start of ours
// must still find room in it.
constexpr int kListenBacklog = SOMAXCONN;
// A full queue is a flood being drained, or a listener that never accepts (no panel of
// ours): tried again for this long before it is taken for the second.
constexpr std::chrono::milliseconds kFullQueueFor{250};
constexpr std::chrono::milliseconds kFullQueueRetry{10};
// After the kernel refused to accept (out of descriptors), a pause before trying again,
// so a full queue does not spin the window's thread.
constexpr std::chrono::milliseconds kAcceptPause{200};
// How often a lost listener is looked for.
constexpr std::chrono::milliseconds kRelistenEvery{2000};

socklen_t abstractAddress(const QByteArray &name, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length); // sun_path[0] stays NUL
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Whether the process at the other end of `fd` runs as this user, by the kernel's word.
bool peerIsOurs(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && peer.uid == ::geteuid();
}

int remaining(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, remaining(deadline));
        if (n > 0)
            return (p.revents & events) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// A connection being read; its notifier and timer go with deleteLater, as either may be
// the one whose signal is running.
struct SinglePanel::Peer
{
    QSocketNotifier *readable = nullptr;
    QTimer *expiry = nullptr;
};

SinglePanel::SinglePanel(QObject *parent)
    : QObject(parent)
{
    m_relisten.setInterval(kRelistenEvery);
    connect(&m_relisten, &QTimer::timeout, this, &SinglePanel::keepListening);
}

SinglePanel::~SinglePanel()
{
    while (!m_peers.empty())
        dropPeer(m_peers.begin()->first);
    delete m_accepting;
    if (m_listener >= 0)
        ::close(m_listener);
}

QString SinglePanel::socketName(const QString &identity, uid_t uid)
{
    return QStringLiteral("varelto-%1-port-%2").arg(uid).arg(identity);
}

bool SinglePanel::claim(const QString &identity)
{
    m_name = socketName(identity, ::geteuid()).toUtf8();
    // Twice: a panel that was ending as we asked may have freed the name meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (listen())
            return true;
        if (errno != EADDRINUSE) {
            // No lock to be had now (out of descriptors): the port's exclusive claim still
            // keeps panels apart, and the lock is tried for again.
            m_relisten.start();
            return true;
        }
        switch (askRunningPanel()) {
        case Asked::Answered:
            return false;
        case Asked::NotOurs:
            return true; // another user's socket: no panel of ours is behind it
        case Asked::NoPanel:
            break;
        }
    }
    return true;
}

bool SinglePanel::listen()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address;
    const socklen_t size = abstractAddress(m_name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), size) < 0
        || ::listen(fd, kListenBacklog) < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_listener = fd;
    m_accepting = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &SinglePanel::acceptAll);
    m_relisten.stop();
    return true;
}

SinglePanel::Asked SinglePanel::askRunningPanel()
{
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Asked::NoPanel;
    sockaddr_un address;
    const socklen_t size = abstractAddress(m_name, address);
    Asked asked = Asked::NoPanel;
    const auto fullUntil = std::chrono::steady_clock::now() + kFullQueueFor;
    int connected;
    while ((connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), size)) < 0
           && (errno == EINTR || (errno == EAGAIN && std::chrono::steady_clock::now() < fullUntil))) {
        if (errno == EAGAIN)
            std::this_thread::sleep_for(kFullQueueRetry);
    }
    if (connected == 0) {
        if (!peerIsOurs(fd)) {
            asked = Asked::NotOurs;
        } else if (::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRaise - 1)) {
            char answer[sizeof kRaised] = {};
            std::size_t got = 0;
            while (got < sizeof kRaised - 1 && waitFor(fd, POLLIN, deadline)) {
                const ssize_t n = ::recv(fd, answer + got, sizeof kRaised - 1 - got, 0);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            if (got == sizeof kRaised - 1 && std::memcmp(answer, kRaised, got) == 0)
                asked = Asked::Answered;
        }
    } else if (errno == EAGAIN) {
        asked = Asked::NotOurs;
    }
    ::close(fd);
    return asked;
}

void SinglePanel::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection waits in the queue; trying again at once would spin.
                m_accepting->setEnabled(false);
                QTimer::singleShot(kAcceptPause, this, [this] {
                    if (m_accepting)
                        m_accepting->setEnabled(true);
                });
            }
            return;
        }
        if (!peerIsOurs(fd) || m_peers.size() >= kMostPeers) {
            ::close(fd); // unread: another user has nothing to say to this panel
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer->readable, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
        peer->expiry = new QTimer(this);
        peer->expiry->setSingleShot(true);
        connect(peer->expiry, &QTimer::timeout, this, [this, fd] { dropPeer(fd); });
        peer->expiry->start(kRequestWithin);
        m_peers.emplace(fd, std::move(peer));
    }
}

// Read once: a request is a few bytes sent at once; whatever came is all there will be.
void SinglePanel::readPeer(int fd)
{
    char request[kMostRequest];
    const ssize_t n = ::recv(fd, request, sizeof request, 0);
    if (n == static_cast<ssize_t>(sizeof kRaise - 1) && std::memcmp(request, kRaise, sizeof kRaise - 1) == 0) {
        [[maybe_unused]] const auto sent = ::send(fd, kRaised, sizeof kRaised - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        dropPeer(fd);
        emit raiseRequested();
        return;
    }
    dropPeer(fd);
}

void SinglePanel::dropPeer(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    it->second->readable->setEnabled(false); // before the number can be handed out again
    it->second->readable->deleteLater();
    it->second->expiry->stop();
    it->second->expiry->deleteLater();
    m_peers.erase(it);
    ::close(fd);
}

// A listener that could not be made (out of descriptors) is tried for again, until it is
// made or another panel of ours has the name.
void SinglePanel::keepListening()
{
    if (m_listener >= 0 || listen() || errno == EADDRINUSE)
        m_relisten.stop();
}
