// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One panel per port on this machine.  The first panel for a port listens on a local
// socket named after the port, in Linux's abstract namespace: the kernel removes the
// name with the last descriptor, so a panel that crashed or was killed leaves nothing
// behind that could block the next start.  A later start for the same port finds the
// name taken, asks that panel to come to the front and gives way.
class SinglePanel : public QObject
{
    Q_OBJECT

public:
    explicit SinglePanel(QObject *parent = nullptr);

    // Whether this process may drive the port named `identity` ("0x378").  False when
    // a running panel drives it: that panel has been asked to come to the front.
    bool claim(const QString &identity);

    // The socket's name for a port.
    static QString socketName(const QString &identity);

signals:
    // A later start for the same port asked this panel to show itself.
    void raiseRequested();

private:
    bool askRunningPanel(const QString &name);
    void answer();

    QLocalServer *m_server = nullptr;
};
