// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include "drive_recorder.h"
#include "step_period.h"

class TestStepPeriod : public QObject
{
    Q_OBJECT

private slots:
    void oneClick_data();
    void oneClick();
    void oneClickEachWayReturns_data();
    void oneClickEachWayReturns();
};

// A click moves the period by 20, faster down and slower up, and clamps it to 20..5000: 40 faster
// gives 20, and 20 faster stays 20.
void TestStepPeriod::oneClick_data()
{
    QTest::addColumn<bool>("isFaster");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("+ at 300") << true << 300 << 280;
    QTest::newRow("+ at 40 reaches 20") << true << 40 << 20;
    QTest::newRow("+ at 20 stays 20") << true << 20 << 20;
    QTest::newRow("- at 300") << false << 300 << 320;
    QTest::newRow("- at 4980 reaches 5000") << false << 4980 << 5000;
    QTest::newRow("- at 5000 stays 5000") << false << 5000 << 5000;
}

void TestStepPeriod::oneClick()
{
    QFETCH(bool, isFaster);
    QFETCH(int, from);
    QFETCH(int, to);
    DriveRecorder tmr;
    // The starting period is set straight into the recorder's field; Interval reads it back.
    tmr.period = from;
    // The conditional picks which of the two to call; both take the recorder and change its
    // period.
    isFaster ? step_period::faster(tmr) : step_period::slower(tmr);
    QCOMPARE(tmr.Interval(), to);
}

void TestStepPeriod::oneClickEachWayReturns_data()
{
    QTest::addColumn<bool>("fasterFirst");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // + then - returns from every period above 20; - then + from every one below 5000.
    QTest::newRow("+ then -") << true << 40 << 5000;
    // From 5000, slower stays 5000 and faster then gives 4980, which is why this row stops at
    // 4980; likewise from 20 the other row would end on 40.
    QTest::newRow("- then +") << false << 20 << 4980;
}

void TestStepPeriod::oneClickEachWayReturns()
{
    QFETCH(bool, fasterFirst);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    DriveRecorder tmr;
    // One recorder serves every start; each pass sets its period afresh, so passes do not affect
    // each other.
    for (int start = lowest; start <= highest; start += 20) {
        tmr.period = start;
        if (fasterFirst) {
            step_period::faster(tmr);
            step_period::slower(tmr);
        } else {
            step_period::slower(tmr);
            step_period::faster(tmr);
        }
        QCOMPARE(tmr.Interval(), start);
    }
}

QTEST_APPLESS_MAIN(TestStepPeriod)
#include "tst_step_period.moc"
