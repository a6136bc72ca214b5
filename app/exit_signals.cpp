// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "stop_gate.h"
#include "tick_timer.h"

namespace {

// One panel per process: the pipe's two ends live here for the handler to reach.
int g_pipe[2] = {-1, -1};

extern "C" void onExitSignal(int signal)
{
    const int saved = errno; // the handler may interrupt code that is about to read errno
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

const std::vector<int> &ExitSignals::endingSignals()
{
    // Those whose default would end the process without a word to the port; a crash
    // (SIGSEGV, SIGABRT ...) leaves nothing safe to run, and SIGKILL cannot be caught.
    static const std::vector<int> kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGXCPU, SIGPWR};
    return kSignals;
}

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) < 0)
        return;
    struct sigaction action{};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals()) {
        // A signal the panel was started with ignored stays ignored: nohup's SIGHUP, the
        // SIGINT of a job a shell started in the background.
        struct sigaction inherited{};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
        m_handled.push_back(signal);
    }
}

ExitSignals::~ExitSignals()
{
    if (m_watcher.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
        m_watcher.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : m_handled)
        ::sigaction(signal, &action, nullptr);
    delete m_notifier;
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

bool ExitSignals::startWatcher()
{
    if (g_pipe[0] < 0)
        return false;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return false;
    try {
        m_watcher = std::thread([this] { watch(); });
    } catch (const std::system_error &) {
        ::close(m_wake);
        m_wake = -1;
        return false;
    }
    return true;
}

void ExitSignals::watchFromEventLoop()
{
    if (m_watcher.joinable() || m_notifier || g_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (const int signal = drainPipe(); signal != 0)
            stopNow(signal);
    });
}

void ExitSignals::watch()
{
    pthread_setname_np(pthread_self(), "varelto-stop"); // as ps -L and top show it
    pollfd fds[2] = {{g_pipe[0], POLLIN, 0}, {m_wake, POLLIN, 0}};
    int signal = 0;
    while (signal == 0) {
        fds[0].revents = fds[1].revents = 0;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return; // the panel ends on its own
        if (fds[0].revents != 0)
            signal = drainPipe();
    }
    stopNow(signal);
    // The window's thread has kGrace to end the process; it may be waiting on a stalled
    // display, and the motor is stopped already.
    pollfd wake{m_wake, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const int n = ::poll(&wake, 1, static_cast<int>(left.count()));
        if (n > 0)
            return;
        if (n == 0)
            break;
    }
    ::_exit(0);
}

bool ExitSignals::stopping()
{
    if (!m_watcher.joinable() && g_pipe[0] >= 0 && !m_stopping.load()) {
        if (const int signal = drainPipe(); signal != 0)
            stopNow(signal);
    }
    return m_stopping.load();
}

int ExitSignals::drainPipe()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    return last;
}

void ExitSignals::stopNow(int signal)
{
    {
        std::lock_guard lock(m_partsLock);
        if (m_stopping.exchange(true))
            return;
        // The timer first, so no step is left waiting at the closed gate.
        if (m_timer)
            m_timer->halt();
        if (m_gate)
            m_gate->close();
    }
    emit requested(signal);
}

void ExitSignals::attach(TickTimer *timer)
{
    std::lock_guard lock(m_partsLock);
    m_timer = timer;
    if (m_timer && m_stopping.load())
        m_timer->halt();
}

void ExitSignals::attach(StopGate *gate)
{
    std::lock_guard lock(m_partsLock);
    m_gate = gate;
    if (m_gate && m_stopping.load())
        m_gate->close();
}
