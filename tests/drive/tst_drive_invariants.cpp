// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <random>
#include <set>

#include "drive_recorder.h"
#include "phase_ring.h"
#include "start_up.h"
#include "step_period.h"

// Long random runs of ticks, sense clicks and speed clicks, checking after every event
// what must always hold for the operator and the motor.
class TestDriveInvariants : public QObject
{
    Q_OBJECT

private slots:
    void randomRunsKeepTheInvariants_data();
    void randomRunsKeepTheInvariants();
};

// Four fixed seeds of 20000 events each; a fixed seed makes std::mt19937 repeat the same run, so a
// failing row can be replayed.
void TestDriveInvariants::randomRunsKeepTheInvariants_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("events");
    for (unsigned seed : {1u, 2u, 3u, 20261213u})
        QTest::addRow("seed %u", seed) << seed << 20000;
}

void TestDriveInvariants::randomRunsKeepTheInvariants()
{
    QFETCH(unsigned, seed);
    QFETCH(int, events);

    const std::array<ColourNumber, 3> phaseColour{colour::kRed, colour::kYellow, colour::kGreen};
    DriveRecorder rec;
    PhaseRing ring(rec, rec);
    // Start-up writes the first byte before any event, so rec.bytes is never empty when the loop
    // reads rec.bytes.back(), even if the run begins with clicks.
    startUp(ring, rec);

    std::mt19937 rng(seed);
    std::set<std::int32_t> periodsSeen;
    for (int n = 0; n < events; ++n) {
        // Everything an event may not change is captured first, so the checks below compare
        // against the state just before it.
        const auto logBefore = rec.log.size();
        const auto bytesBefore = rec.bytes.size();
        const auto posBefore = ring.Posicion.load();
        const auto senseBefore = ring.Sentido.load();
        const auto periodBefore = rec.Interval();

        // Half the events are ticks (0 to 3); the rest split evenly between the two sense clicks
        // (4, 5) and the two speed clicks (6, 7).
        const unsigned what = rng() % 8;
        switch (what) {
        case 0: case 1: case 2: case 3:
            tick(ring);
            QCOMPARE(rec.bytes.size(), bytesBefore + 1);
            QCOMPARE(rec.Interval(), periodBefore);
            break;
        case 4:
            ring.cmdDer_Click();
            break;
        case 5:
            ring.cmdIzq_Click();
            break;
        case 6:
            step_period::faster(rec);
            break;
        case 7:
            step_period::slower(rec);
            break;
        }
        if (what >= 4) {
            // A click paints nothing, writes nothing and leaves the ring where it stood.
            for (auto i = logBefore; i < rec.log.size(); ++i)
                QCOMPARE(rec.log[i].kind, DriveEvent::Kind::SetInterval);
            QCOMPARE(rec.bytes.size(), bytesBefore);
            QCOMPARE(ring.Posicion.load(), posBefore);
            // Speed clicks may change only the period and sense clicks only the sense, which is
            // why the log may gain SetInterval entries and nothing else.
            if (what >= 6)
                QCOMPARE(ring.Sentido.load(), senseBefore);
            else
                QCOMPARE(rec.Interval(), periodBefore);
        }

        const int pos = ring.Posicion.load();
        QVERIFY(pos >= 0 && pos <= 2);
        for (int i = 0; i < 3; ++i) {
            const ColourNumber want = i == pos ? phaseColour[std::size_t(i)] : colour::kGrey;
            QCOMPARE(rec.shown[std::size_t(i)], want);
        }
        const std::uint8_t last = rec.bytes.back();
        QCOMPARE(last, ring.Salidas[std::size_t(pos)]);
        QVERIFY(last == 1 || last == 2 || last == 4);
        // With three positions each tick moves to another one, so two bytes in a row never match.
        if (rec.bytes.size() > 1)
            QVERIFY(rec.bytes[rec.bytes.size() - 2] != last);

        const std::int32_t p = rec.Interval();
        QVERIFY2(p >= 20 && p <= 5000 && p % 20 == 0, qPrintable(QString::number(p)));
        periodsSeen.insert(p);
    }
    // The multiples of 20 from 20 to 5000 are (5000 - 20) / 20 + 1 = 250 values, so no run can see
    // more.
    QVERIFY(periodsSeen.size() <= 250);
}

QTEST_APPLESS_MAIN(TestDriveInvariants)
#include "tst_drive_invariants.moc"
