// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;
class StopGate;
class TickTimer;

// The signals that ask the panel to end (a session ending, a closed terminal, Ctrl+C,
// Ctrl+\, kill) stop the motor at once, whatever the window's thread is doing: it may
// wait on a stalled X server for as long as the server is stopped.  The handler only
// writes the signal's number into a pipe.  A watcher thread of its own reads it, halts
// the step timer, closes the port's gate (which gives the port its exit byte), and only
// then asks the event loop to end, as the close box does.  Should the window's thread
// not finish within kGrace, the watcher ends the process itself, with status 0: the
// port is already in its exit state.
//
// Where the process limit leaves no thread for the watcher, the event loop reads the
// pipe instead (watchFromEventLoop), and the stop waits for the window's thread.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kGrace{1000};

    // Installs the handlers; a signal from here on is kept for the watcher.
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

    // The signals that end the panel cleanly.
    static const std::vector<int> &endingSignals();

    // Starts the watcher thread; false when none can start.
    bool startWatcher();
    // Without a watcher: the event loop reads the pipe.  Needs the QApplication.
    void watchFromEventLoop();

    // What a stop halts and closes; nullptr when it goes.  One of each; attached after a
    // stop, it is halted or closed at once.
    void attach(TickTimer *timer);
    void attach(StopGate *gate);

    // Whether a signal asked the panel to end.  Without a watcher it reads the pipe
    // itself, so a signal before the event loop runs still keeps the port unbound.
    bool stopping();

signals:
    // Emitted once, after the motor was stopped; from the watcher thread when there is one.
    void requested(int signal);

private:
    void watch();
    void stopNow(int signal);
    int drainPipe();

    QSocketNotifier *m_notifier = nullptr;
    std::vector<int> m_handled;
    std::thread m_watcher;
    int m_wake = -1; // an eventfd: the panel is ending on its own, the watcher may go

    std::mutex m_partsLock;
    TickTimer *m_timer = nullptr;
    StopGate *m_gate = nullptr;
    std::atomic<bool> m_stopping{false};
};
