// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "realtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/resource.h>

namespace realtime {

namespace {

// The reasons go into the status line, in the user's language.
std::string inWords(const char *english)
{
    // Looks the English text up under the "realtime" context, so QT_TRANSLATE_NOOP at each call
    // site marks the string for extraction; with no translation loaded, Qt returns the English as
    // given.
    return QCoreApplication::translate("realtime", english).toStdString();
}

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// Each blocking D-Bus call below waits at most this long, and throughRealtimeKit makes up to three
// of them, so a silent RealtimeKit costs the caller at most about three seconds.
constexpr int kBusTimeoutMs = 1000;

// Only ever lowers RLIMIT_RTTIME towards usec, never raises it. With both limits infinite and usec
// 200000, both become 200000; with both already 100000 it returns early. A failing getrlimit or
// setrlimit leaves the limit as it was.
void boundRtTime(long usec)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) < 0)
        return;
    const auto wanted = static_cast<rlim_t>(usec);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted && limit.rlim_cur <= wanted)
        return;
    // Lowering a limit needs no privilege.
    limit.rlim_cur = std::min(limit.rlim_cur, wanted);
    limit.rlim_max = std::min(limit.rlim_max, wanted);
    setrlimit(RLIMIT_RTTIME, &limit);
}

// SCHED_FIFO on the thread itself; RESET_ON_FORK so nothing it starts inherits it.
int setFifo(long tid, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    // On Linux a thread id given here changes that one thread, not the whole process; errno is
    // returned so the caller can tell EPERM apart.
    if (sched_setscheduler(static_cast<pid_t>(tid), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) < 0)
        return errno;
    return 0;
}

std::string directly(long tid, Outcome &outcome)
{
    rlimit limit{};
    getrlimit(RLIMIT_RTPRIO, &limit);
    // Within RLIMIT_RTPRIO where it grants one; else ask anyway, for a process that holds
    // CAP_SYS_NICE (the kernel refuses everyone else).
    int priority = kPriority;
    // RLIMIT_RTPRIO of 10 gives priority 10; 0 or infinity keeps kPriority (20), which with a
    // limit of 0 succeeds only for a process with CAP_SYS_NICE.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
        priority = std::min(kPriority, static_cast<int>(limit.rlim_cur));
    // The run-time bound goes on before SCHED_FIFO, so the thread is never real-time without it.
    boundRtTime(kRtTimeUs);
    const int error = setFifo(tid, priority);
    if (error == 0) {
        outcome.realtime = true;
        outcome.priority = priority;
        outcome.how = "directly";
        return {};
    }
    // On EPERM the reason names the limit's value, which is what the user can change; any other
    // error is given as the kernel's text.
    if (error == EPERM)
        return QCoreApplication::translate("realtime", "RLIMIT_RTPRIO is %1")
            .arg(QString::number(limit.rlim_cur)).toStdString();
    return std::string("SCHED_FIFO: ") + std::strerror(error);
}

QVariant rtkitProperty(QDBusConnection &bus, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Properties.Get takes the interface and the property name; RealtimeKit's interface has the
    // same name as its service. The value comes back wrapped in a QDBusVariant and is unwrapped
    // here. An error, a time-out or an empty reply give an invalid QVariant, which callers read as
    // no limit reported.
    get << kService << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

std::string throughRealtimeKit(long tid, Outcome &outcome)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return noSystemBus();

    int priority = kPriority;
    // With MaxRealtimePriority 10 and RTTimeUSecMax 50000 the request becomes priority 10 with a
    // 50000 µs bound; unreported properties leave 20 and 200000.
    if (const QVariant max = rtkitProperty(bus, QStringLiteral("MaxRealtimePriority")); max.isValid())
        priority = std::min(priority, max.toInt());
    long rtTime = kRtTimeUs;
    if (const QVariant max = rtkitProperty(bus, QStringLiteral("RTTimeUSecMax")); max.isValid())
        rtTime = std::min(rtTime, static_cast<long>(max.toLongLong()));
    if (priority < 1)
        return inWords(QT_TRANSLATE_NOOP("realtime", "RealtimeKit grants no real-time priority"));
    boundRtTime(rtTime); // RealtimeKit refuses a process without this bound

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("MakeThreadRealtime"));
    // The thread id goes as a 64-bit and the priority as a 32-bit unsigned value, the types
    // MakeThreadRealtime is called with.
    call << QVariant::fromValue(static_cast<qulonglong>(tid)) << QVariant::fromValue(static_cast<uint>(priority));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        outcome.realtime = true;
        outcome.priority = priority;
        outcome.how = "through RealtimeKit";
        return {};
    }
    // A bus with no RealtimeKit registered gets its own words; any other failure passes on the
    // service's error message.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        return inWords(QT_TRANSLATE_NOOP("realtime", "no RealtimeKit on the system bus"));
    return "RealtimeKit: " + reply.errorMessage().toStdString();
}

} // namespace

Outcome request(long tid)
{
    Outcome outcome;
    if (tid <= 0) {
        outcome.why = inWords(QT_TRANSLATE_NOOP("realtime", "no stepping thread"));
        return outcome;
    }
    // Direct first, since it needs no bus; the reasons of both ways are kept only if neither
    // succeeds, joined by ", ".
    const std::string direct = directly(tid, outcome);
    if (outcome.realtime)
        return outcome;
    const std::string kit = throughRealtimeKit(tid, outcome);
    if (outcome.realtime)
        return outcome;
    outcome.why = direct + ", " + kit;
    return outcome;
}

Outcome requestDirectly(long tid)
{
    Outcome outcome;
    if (tid <= 0) {
        outcome.why = inWords(QT_TRANSLATE_NOOP("realtime", "no stepping thread"));
        return outcome;
    }
    outcome.why = directly(tid, outcome);
    return outcome;
}

Outcome requestThroughRealtimeKit(long tid, const Outcome &direct)
{
    // Returns direct unchanged when it already succeeded or had no thread, whose reason already
    // says so.
    if (direct.realtime || tid <= 0)
        return direct;
    Outcome outcome;
    const std::string kit = throughRealtimeKit(tid, outcome);
    if (outcome.realtime)
        return outcome;
    return withoutRealtimeKit(direct, kit);
}

Outcome withoutRealtimeKit(const Outcome &direct, const std::string &busReason)
{
    Outcome outcome = direct;
    // A successful outcome keeps its empty reason; only a failure gains the bus's reason.
    if (!outcome.realtime)
        outcome.why = direct.why + ", " + busReason;
    return outcome;
}

std::string systemBusSilent()
{
    return inWords(QT_TRANSLATE_NOOP("realtime", "the system bus did not answer, so RealtimeKit was not asked"));
}

std::string noSystemBus()
{
    return inWords(QT_TRANSLATE_NOOP("realtime", "no system bus for RealtimeKit"));
}

std::string pendingNote(const Outcome &direct)
{
    return QCoreApplication::translate("realtime", ", normal priority: %1, asking RealtimeKit")
        .arg(QString::fromStdString(direct.why)).toStdString();
}

std::string note(const Outcome &outcome)
{
    // The priority reported is the one actually granted after clamping, e.g. ", real-time priority
    // 10".
    if (outcome.realtime)
        return QCoreApplication::translate("realtime", ", real-time priority %1")
            .arg(outcome.priority).toStdString();
    return QCoreApplication::translate("realtime", ", normal priority: %1")
        .arg(QString::fromStdString(outcome.why)).toStdString();
}

} // namespace realtime
