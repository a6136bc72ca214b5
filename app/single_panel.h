// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

// One panel per port for each user.  The first panel for a port listens on a local
// socket named after the user and the port, in Linux's abstract namespace: the kernel
// removes the name with the last descriptor, so a panel that crashed or was killed
// leaves nothing behind that could block the next start.  A later start for the same
// port asks that panel to come to the front and gives way, once the panel answered.
//
// Any local user can bind any abstract name, so a name is never trusted by itself: each
// side reads the other's credentials from the kernel (SO_PEERCRED) and speaks only to a
// process of its own user.  Another user's listener is no panel of ours: the start goes
// on without the lock, and the port's exclusive claim still keeps two panels apart.
// Another user's connections are closed unread; our own are read once, a few bytes
// within a bounded time, answered and closed.  The panel accepts for itself, so running
// out of descriptors only delays an accept; a listener that could not be made then is
// made later.
class SinglePanel : public QObject
{
    Q_OBJECT

public:
    // How long a start waits for a running panel's answer, and a panel for a request.
    static constexpr std::chrono::milliseconds kAnswerWithin{1000};
    static constexpr std::chrono::milliseconds kRequestWithin{500};
    // Connections of our own user read at once; more wait in the kernel's queue.
    static constexpr std::size_t kMostPeers = 4;

    explicit SinglePanel(QObject *parent = nullptr);
    ~SinglePanel() override;

    // Whether this process may drive the port named `identity` ("0x378").  False when a
    // running panel of this user drives it and answered: it has come to the front.
    bool claim(const QString &identity);

    // Whether this panel listens for later starts (false when another user holds the
    // name, or no socket could be made).
    bool listening() const { return m_listener >= 0; }

    // The socket's name for a port, for user `uid`.
    static QString socketName(const QString &identity, uid_t uid);

signals:
    // A later start for the same port, of this user, asked this panel to show itself.
    void raiseRequested();

private:
    enum class Asked { Answered, NoPanel, NotOurs };

    bool listen();
    Asked askRunningPanel();
    void acceptAll();
    void readPeer(int fd);
    void dropPeer(int fd);
    void keepListening();

    QByteArray m_name; // the abstract address, without its leading NUL
    int m_listener = -1;
    QSocketNotifier *m_accepting = nullptr;
    QTimer m_relisten;
    struct Peer;
    std::map<int, std::unique_ptr<Peer>> m_peers;
};
