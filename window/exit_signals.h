// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a session ending, a closed terminal, Ctrl+C, kill) ask the
// panel to end the same way its close box does.  The handler only writes the signal's
// number into a pipe; the event loop reads it and emits requested(), so all the work of
// ending runs on the window's thread, never inside a signal handler.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

    // Whether the handlers are in place (a pipe could be made).
    bool installed() const { return m_notifier != nullptr; }

signals:
    void requested(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    std::vector<int> m_handled;
};
