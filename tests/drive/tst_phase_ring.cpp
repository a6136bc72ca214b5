// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <bit>

#include "drive_recorder.h"
#include "phase_ring.h"
#include "start_up.h"
#include "wirings.h"

using E = DriveEvent;

// Each test hands one DriveRecorder to PhaseRing as both constructor arguments, then checks what
// it logged, the bytes it took and the colours it shows.
class TestPhaseRing : public QObject
{
    Q_OBJECT

private slots:
    void startUpRunsTheSequenceInOrder();
    void walkingTheRing_data();
    void walkingTheRing();
    void aFourLineWiringStartsOnItsFirstState();
    void aFourLineWiringWalksBothWays_data();
    void aFourLineWiringWalksBothWays();
    void senseClickChangesOnlyTheNextStep();
    void colourTextsConvertBack_data();
    void colourTextsConvertBack();
};

void TestPhaseRing::startUpRunsTheSequenceInOrder()
{
    DriveRecorder rec;
    PhaseRing ring(rec, rec);

    QCOMPARE(ring.Colores[0], std::string()); // empty until start-up
    startUp(ring, rec);

    // Comparing the whole log checks the order too: all indicators grey, the period set to 300,
    // the first indicator red, byte 1 written with address 888, and only then enabled.
    const std::vector<DriveEvent> expected = {
        E::paint(0, colour::kGrey), E::paint(1, colour::kGrey), E::paint(2, colour::kGrey),
        E::interval(300),
        E::paint(0, colour::kRed),
        E::write(888, 1),
        E::enabled(true),
    };
    QVERIFY2(rec.log == expected, describe(rec.log).c_str());
    QCOMPARE(ring.Sentido.load(), std::int16_t(1));
    QCOMPARE(ring.Posicion.load(), std::int16_t(0));
    // Colours are kept as decimal text; colourTextsConvertBack maps 255 to red, 65535 to yellow
    // and 65280 to green.
    QCOMPARE(ring.Colores, (std::array<std::string, 3>{"255", "65535", "65280"}));
    // Salidas[p] is the byte written at position p.
    QCOMPARE(ring.Salidas, (std::array<std::uint8_t, 3>{1, 2, 4}));
}

void TestPhaseRing::walkingTheRing_data()
{
    QTest::addColumn<int>("dire");
    QTest::addColumn<QList<int>>("bytes");     // start-up byte, then one per step
    QTest::addColumn<QList<int>>("positions"); // after start-up, then after each step

    // Forward visits positions 0, 1, 2 and wraps; backward from 0 goes 2, 1, 0. Each list holds
    // seven entries: the start-up state and six steps, twice round.
    const QList<int> fwdBytes{1, 2, 4, 1, 2, 4, 1};
    const QList<int> fwdPos{0, 1, 2, 0, 1, 2, 0};
    const QList<int> backBytes{1, 4, 2, 1, 4, 2, 1};
    const QList<int> backPos{0, 2, 1, 0, 2, 1, 0};

    QTest::newRow("forward 1 walks left to right") << 1 << fwdBytes << fwdPos;
    QTest::newRow("backward 2 walks right to left") << 2 << backBytes << backPos;
    // Every direction code other than 1 steps backward, so 0, 3 and 255 give the same rows as 2.
    QTest::newRow("code 0 steps as 2") << 0 << backBytes << backPos;
    QTest::newRow("code 3 steps as 2") << 3 << backBytes << backPos;
    QTest::newRow("code 255 steps as 2") << 255 << backBytes << backPos;
}

void TestPhaseRing::walkingTheRing()
{
    QFETCH(int, dire);
    QFETCH(QList<int>, bytes);
    QFETCH(QList<int>, positions);

    const std::array<ColourNumber, 3> phaseColour{colour::kRed, colour::kYellow, colour::kGreen};
    DriveRecorder rec;
    PhaseRing ring(rec, rec);
    startUp(ring, rec);

    // Step 0 checks the start-up state alone; each later step calls Mover once before the same
    // checks.
    for (qsizetype step = 0; step < bytes.size(); ++step) {
        if (step > 0) {
            const auto before = rec.log.size();
            ring.Mover(static_cast<std::uint8_t>(dire));
            // A step: old indicator grey, new one lit, then exactly one byte.
            QCOMPARE(rec.log.size() - before, std::size_t(3));
            QCOMPARE(rec.log[before].kind, E::Kind::Paint);
            QCOMPARE(rec.log[before].b, std::int64_t(colour::kGrey));
            QCOMPARE(rec.log[before + 2].kind, E::Kind::Write);
        }
        const int pos = positions[step];
        QCOMPARE(int(ring.Posicion.load()), pos);
        QCOMPARE(int(rec.bytes.back()), bytes[step]);
        // One byte at start-up plus one per step, so after step s there are s + 1.
        QCOMPARE(rec.bytes.size(), std::size_t(step + 1));
        for (int i = 0; i < 3; ++i) {
            const ColourNumber want = i == pos ? phaseColour[std::size_t(i)] : colour::kGrey;
            QCOMPARE(rec.shown[std::size_t(i)], want);
        }
    }
}

void TestPhaseRing::aFourLineWiringStartsOnItsFirstState()
{
    DriveRecorder rec;
    PhaseRing ring(rec, rec, wirings::unipolarFull());
    startUp(ring, rec);

    // Four greys, then both lines of state 3 lit before its byte.
    const std::vector<DriveEvent> expected = {
        E::paint(0, colour::kGrey), E::paint(1, colour::kGrey), E::paint(2, colour::kGrey), E::paint(3, colour::kGrey),
        E::interval(300),
        E::paint(0, colour::kRed), E::paint(1, colour::kYellow),
        E::write(888, 3),
        E::enabled(true),
    };
    QVERIFY2(rec.log == expected, describe(rec.log).c_str());
    // A fourth colour text joins the three for the fourth indicator.
    QCOMPARE(ring.Colores, (std::array<std::string, 4>{"255", "65535", "65280", "16711680"}));
}

void TestPhaseRing::aFourLineWiringWalksBothWays_data()
{
    QTest::addColumn<QString>("wiring");
    QTest::addColumn<int>("dire");
    QTest::addColumn<QList<int>>("bytes"); // start-up byte, then one per step, once round

    // Each list is the start-up byte followed by one byte per step, ending back on the first: nine
    // entries for the eight half-step states, five for four.
    QTest::newRow("unipolar-half forward") << "unipolar-half" << 1 << QList<int>{1, 3, 2, 6, 4, 12, 8, 9, 1};
    QTest::newRow("unipolar-half backward") << "unipolar-half" << 2 << QList<int>{1, 9, 8, 12, 4, 6, 2, 3, 1};
    QTest::newRow("bipolar-full forward") << "bipolar-full" << 1 << QList<int>{5, 6, 10, 9, 5};
    QTest::newRow("bipolar-full backward") << "bipolar-full" << 2 << QList<int>{5, 9, 10, 6, 5};
    // Backward runs the wiring's states in reverse: bipolar-wave's forward order 1, 4, 2, 8 gives
    // 1, 8, 2, 4.
    QTest::newRow("bipolar-wave backward") << "bipolar-wave" << 2 << QList<int>{1, 8, 2, 4, 1};
}

// Each step writes one byte, and the indicators then show exactly its lines, each in its
// own colour; a line both states hold is neither greyed nor painted again.
void TestPhaseRing::aFourLineWiringWalksBothWays()
{
    QFETCH(QString, wiring);
    QFETCH(int, dire);
    QFETCH(QList<int>, bytes);

    const std::array<ColourNumber, 4> lineColour{colour::kRed, colour::kYellow, colour::kGreen, colour::kBlue};
    DriveRecorder rec;
    PhaseRing ring(rec, rec, *wirings::named(wiring.toStdString()));
    startUp(ring, rec);

    for (qsizetype step = 0; step < bytes.size(); ++step) {
        const auto before = rec.log.size();
        // The byte before this step; at step 0 it is the start-up byte itself, so from equals at.
        const unsigned from = rec.bytes.back();
        if (step > 0)
            ring.Mover(static_cast<std::uint8_t>(dire));
        QCOMPARE(rec.bytes.size(), std::size_t(step + 1));
        const unsigned at = rec.bytes.back();
        QCOMPARE(int(at), bytes[step]);
        for (std::size_t i = 0; i < 4; ++i)
            QCOMPARE(rec.shown[i], ((at >> i) & 1) != 0 ? lineColour[i] : colour::kGrey);
        if (step > 0) {
            // Only the lines that change are painted, and the byte comes last.
            const auto changed = std::popcount(from ^ at);
            QCOMPARE(rec.log.size() - before, std::size_t(changed + 1));
            QCOMPARE(rec.log.back().kind, E::Kind::Write);
        }
    }
}

void TestPhaseRing::senseClickChangesOnlyTheNextStep()
{
    DriveRecorder rec;
    PhaseRing ring(rec, rec);
    startUp(ring, rec);
    tick(ring);                 // forward: 0 -> 1, byte 2
    QCOMPARE(int(ring.Posicion.load()), 1);

    const auto before = rec.log.size();
    // Only the last of several clicks counts: left, right, left ends on backward.
    ring.cmdIzq_Click();
    ring.cmdDer_Click();
    ring.cmdIzq_Click();
    QCOMPARE(rec.log.size(), before); // clicks paint and write nothing
    QCOMPARE(ring.Sentido.load(), PhaseRing::kBackward);
    QCOMPARE(int(ring.Posicion.load()), 1);

    tick(ring);                 // backward from where it stood: 1 -> 0, byte 1
    QCOMPARE(int(ring.Posicion.load()), 0);
    QCOMPARE(int(rec.bytes.back()), 1);

    // A right click turns it forward again, so the next tick goes 0 to 1 and writes byte 2.
    ring.cmdDer_Click();
    tick(ring);
    QCOMPARE(int(ring.Posicion.load()), 1);
    QCOMPARE(int(rec.bytes.back()), 2);
}

void TestPhaseRing::colourTextsConvertBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("number");
    QTest::newRow("red") << "255" << uint(colour::kRed);
    QTest::newRow("yellow") << "65535" << uint(colour::kYellow);
    QTest::newRow("green") << "65280" << uint(colour::kGreen);
    // Text that is not wholly a decimal number converts to 0, whether empty or with trailing
    // characters.
    QTest::newRow("empty table entry") << "" << 0u;
    QTest::newRow("trailing junk") << "255x" << 0u;
}

void TestPhaseRing::colourTextsConvertBack()
{
    QFETCH(QString, text);
    QFETCH(uint, number);
    QCOMPARE(colourFromText(text.toStdString()), ColourNumber(number));
}

QTEST_APPLESS_MAIN(TestPhaseRing)
#include "tst_phase_ring.moc"
