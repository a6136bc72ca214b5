// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "process_start.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "i18n.h"
#include "system_text.h"
#include "user_lines.h"

namespace process_start {

namespace {

constexpr char kScaleVariable[] = "QT_SCALE_FACTOR";

} // namespace

void harden()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one, as the ones below are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

std::optional<QString> scaleFactorProblem(const QByteArray &value)
{
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double scale = value.toDouble(&ok); // as Qt reads it
    if (!ok || !std::isfinite(scale))
        return i18n::translate("process_start", "not a number");
    if (scale < kSmallestScale || scale > kLargestScale)
        return i18n::translate("process_start", "outside %1 to %2").arg(kSmallestScale).arg(kLargestScale);
    return std::nullopt;
}

void refuseHostileScaleFactor()
{
    const QByteArray value = qgetenv(kScaleVariable);
    const auto problem = scaleFactorProblem(value);
    if (!problem)
        return;
    qunsetenv(kScaleVariable);
    user_lines::tell(i18n::translate("process_start", "ignoring %1: %2; the panel starts at scale 1")
                  .arg(QString::fromLatin1(kScaleVariable) + QLatin1Char('=')
                           + system_text::escaped(system_text::fromLocale(value)),
                       *problem));
}

rlim_t addressSpaceNeeded(int threads)
{
    constexpr rlim_t kUsualStack = 8ull << 20;
    rlimit stack{};
    rlim_t each = kUsualStack;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0)
        each = stack.rlim_cur;
    return kAddressSpaceBesideStacks + static_cast<rlim_t>(threads) * each;
}

namespace {

// Raises the soft limit to `needed` where the hard one allows; whether it is enough now.
bool raiseTo(int resource, rlim_t needed, rlim_t &have)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return true; // nothing known: Qt will say what fails
    have = limit.rlim_cur;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return ::setrlimit(resource, &limit) == 0;
}

QString mebibytes(rlim_t bytes)
{
    return QString::number(static_cast<qulonglong>(bytes >> 20));
}

} // namespace

std::optional<QString> limitsProblem(int threads)
{
    rlim_t have = 0;
    if (!raiseTo(RLIMIT_NOFILE, kFewestDescriptors, have))
        return i18n::translate("process_start", "cannot start: the descriptor limit (ulimit -n) is %1; the panel "
                                                "needs %2")
            .arg(QString::number(static_cast<qulonglong>(have)), QString::number(static_cast<qulonglong>(kFewestDescriptors)));
    const rlim_t space = addressSpaceNeeded(threads);
    if (!raiseTo(RLIMIT_AS, space, have))
        return i18n::translate("process_start", "cannot start: the address-space limit (ulimit -v) is %1 MiB; "
                                                "the panel needs %2 MiB")
            .arg(mebibytes(have), mebibytes(space));
    return std::nullopt;
}

bool enoughRoom(int threads)
{
    const auto problem = limitsProblem(threads);
    if (!problem) {
        // Under an address-space limit, glibc's malloc would reserve 64 MiB of it for each
        // thread that allocates; a few threads use up a limit the panel otherwise fits in,
        // and an allocation on the window's thread then fails (its repaints stop).  One
        // arena serves a panel whose threads hardly allocate.
        rlimit space{};
        if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
            ::mallopt(M_ARENA_MAX, 1);
        return true;
    }
    user_lines::tell(*problem);
    return false;
}

int threadRoom(int enough, QString *why)
{
    // The threads wait for one another, so the count is of threads running at once.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::thread> started;
    try {
        while (static_cast<int>(started.size()) < enough)
            started.emplace_back([released] { released.wait(); });
    } catch (const std::system_error &error) {
        if (why)
            *why = system_text::fromLocale(QByteArray::fromStdString(error.code().message()));
    }
    release.set_value();
    for (std::thread &thread : started)
        thread.join();
    return static_cast<int>(started.size());
}

int threadsQtNeeds()
{
    return 2 + QThread::idealThreadCount();
}

bool enoughThreads(int wanted, int &spare)
{
    const int needed = threadsQtNeeds();
    QString why;
    const int room = threadRoom(needed + wanted, &why);
    spare = std::max(0, room - needed);
    if (room >= needed)
        return true;
    user_lines::tell(i18n::translate("process_start", "cannot start: the process limit (ulimit -u) leaves room for "
                                             "%1 of the %2 threads the display needs (%3)")
                .arg(QString::number(room), QString::number(needed), why));
    return false;
}

} // namespace process_start
