// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_panel.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kWaitMs = 2000;
constexpr char kRaise[] = "raise\n";

} // namespace

SinglePanel::SinglePanel(QObject *parent)
    : QObject(parent)
{
}

QString SinglePanel::socketName(const QString &identity)
{
    return QStringLiteral("varelto-port-") + identity;
}

bool SinglePanel::claim(const QString &identity)
{
    const QString name = socketName(identity);
    // Twice: a panel that was ending as we asked may have freed the name meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (server->listen(name)) {
            m_server = server;
            connect(m_server, &QLocalServer::newConnection, this, &SinglePanel::answer);
            return true;
        }
        const bool taken = server->serverError() == QAbstractSocket::AddressInUseError;
        delete server;
        if (!taken)
            return true; // no lock to be had: the port's exclusive claim still keeps panels apart
        if (askRunningPanel(name))
            return false;
    }
    return true;
}

bool SinglePanel::askRunningPanel(const QString &name)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kRaise, sizeof kRaise - 1);
    const bool sent = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return sent;
}

void SinglePanel::answer()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        const auto read = [this, peer] {
            if (peer->readAll().contains('\n'))
                emit raiseRequested();
        };
        connect(peer, &QLocalSocket::readyRead, this, read);
        read(); // what came with the connection
    }
}
