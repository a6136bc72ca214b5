// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <functional>

#include "parallel_port.h"
#include "port_caption.h"
#include "port_notice.h"
#include "scripted_port_system.h"

using Machine = std::function<void(ScriptedPortSystem &)>;
Q_DECLARE_METATYPE(Machine)

// The desktop notification a panel started from the menu gives when the motor is not
// driven: fed by the port's own status reports, as the running panel feeds it, on a
// scripted machine.
class TestPortNotice : public QObject
{
    Q_OBJECT

private slots:
    void oneNotificationPerStartWhileNotDriven_data();
    void oneNotificationPerStartWhileNotDriven();
};

namespace {

struct Shown
{
    QString summary;
    QString body;
};

void freePort(ScriptedPortSystem &m)
{
    m.loadParportPc();
    m.addPort(0, 0x378);
}

void heldByLp(ScriptedPortSystem &m)
{
    freePort(m);
    m.addHolder(0, "lp");
}

void unprivilegedWithoutDrivers(ScriptedPortSystem &m)
{
    m.iopermResult = -EPERM;
}

} // namespace

void TestPortNotice::oneNotificationPerStartWhileNotDriven_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<Machine>("later");   // what changes on the machine before each retry
    QTest::addColumn<int>("steps");       // steps made after the start-up byte
    QTest::addColumn<QString>("summary"); // empty: no notification at all

    const Machine nothing = [](ScriptedPortSystem &) {};
    QTest::newRow("driven: none") << Machine(freePort) << nothing << 3 << "";
    QTest::newRow("simulated: one") << Machine(unprivilegedWithoutDrivers) << nothing << 3
                                    << "The motor is not driven: the port is simulated";
    QTest::newRow("simulated, then the port is taken: still the one")
        << Machine(heldByLp) << Machine([](ScriptedPortSystem &m) { m.claimError = 0; }) << 3
        << "The motor is not driven: the port is simulated";
    QTest::newRow("simulated for another reason later: still the one")
        << Machine(heldByLp)
        << Machine([](ScriptedPortSystem &m) {
               m.dirs["/proc/sys/dev/parport/parport0/devices"].erase("lp");
               m.addHolder(0, "ppdev0");
           })
        << 3 << "The motor is not driven: the port is simulated";
    QTest::newRow("driven, then writes fail: one")
        << Machine([](ScriptedPortSystem &m) {
               freePort(m);
               m.failWritesFrom = 2;
               m.writeError = -EIO;
           })
        << nothing << 5 << "Writing to the port failed: the motor may not follow";
}

void TestPortNotice::oneNotificationPerStartWhileNotDriven()
{
    QFETCH(Machine, machine);
    QFETCH(Machine, later);
    QFETCH(int, steps);
    QFETCH(QString, summary);

    ScriptedPortSystem sys;
    machine(sys);
    ParallelPort port(sys);
    QList<Shown> shown;
    PortNotice notice([&shown](const QString &s, const QString &b) { shown.append({s, b}); });
    QList<PortStatus> statuses;
    const auto take = [&] {
        for (const PortStatus &s : port.takeChanges()) {
            statuses.append(s);
            notice.showPortStatus(s);
        }
    };

    const std::uint8_t ring[] = {1, 2, 4};
    port.Out32(888, 1); // start-up
    take();
    for (int round = 0; round < 3; ++round) {
        later(sys);
        port.retry();
        take();
        for (int i = 1; i <= steps; ++i) {
            port.Out32(888, ring[i % 3]);
            take();
        }
    }

    if (summary.isEmpty()) {
        QVERIFY(!statuses.isEmpty());
        QCOMPARE(shown.size(), 0);
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].summary, summary);
    // The reason and what to do: the line of the report that was not driven, without
    // how the steps are timed.
    const auto first = std::find_if(statuses.begin(), statuses.end(), [](const PortStatus &s) {
        return s.failed || s.access == PortStatus::Access::Simulated;
    });
    QVERIFY(first != statuses.end());
    QCOMPARE(shown[0].body, portLine(*first));
    QVERIFY(!shown[0].body.isEmpty());
}

QTEST_GUILESS_MAIN(TestPortNotice)
#include "tst_port_notice.moc"
