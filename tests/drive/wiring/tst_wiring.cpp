// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <algorithm>
#include <bit>
#include <set>
#include <type_traits>

#include "wiring.h"
#include "wirings.h"

namespace {

// The number of lines a value turns on, one per set bit: 6 (0b110) turns on two.
int linesOn(unsigned value)
{
    return std::popcount(value);
}

// Every byte there is, for rules that must hold over all of them.
constexpr unsigned kBytes = 256;

// The overloads turn a wiring's states or pairs into a std::vector<int>, the type the test rows
// hold, so QCOMPARE can compare them.
std::vector<int> ints(const Wiring::States &states)
{
    return {states.begin(), states.end()};
}

std::vector<int> ints(const Wiring::Pairs &pairs)
{
    return {pairs.begin(), pairs.end()};
}

// Looks a wiring up by name; an unknown name stops the whole run with qFatal before the empty
// result could be dereferenced.
Wiring chosen(const QString &name)
{
    const auto wiring = wirings::named(name.toStdString());
    if (!wiring)
        qFatal("no wiring %s", qPrintable(name));
    return *wiring;
}

} // namespace

// The three-line wiring's facts as the ring, the guard, the GPIO output and the window
// rely on them; and the rule that keeps a wiring's facts together.
class TestWiring : public QObject
{
    Q_OBJECT

private slots:
    void aPlainValueTheSteppingThreadMayCopy();
    void statesWalkForwardAndBackAndComeRound();
    void eachStateHasOneLineOnAndEveryLineHasItsState();
    void eachStateLightsTheIndicatorOfItsLine();
    void indicatorsShowDistinctColoursNeverGrey();
    void theGuardTakesExactlyTheStates();
    void onlyTheExitMayReleaseTheLines();
    void noTwoLinesOnTogether();
    void everyWiring_data();
    void everyWiring();
    void everyWiringWalksItsStatesBothWaysAndRound_data();
    void everyWiringWalksItsStatesBothWaysAndRound();
    void everyWiringsGuardTakesExactlyItsStatesAndKeepsItsLinesApart_data();
    void everyWiringsGuardTakesExactlyItsStatesAndKeepsItsLinesApart();
    void everyWiringShowsEachLineOnItsOwnIndicator_data();
    void everyWiringShowsEachLineOnItsOwnIndicator();
    void onlyTheNamesAsGivenChooseAWiring();
    void aWiringWhoseFactsDisagreeIsNotConsistent_data();
    void aWiringWhoseFactsDisagreeIsNotConsistent();
};

void TestWiring::aPlainValueTheSteppingThreadMayCopy()
{
    // Copied into the ring and read on every step: nothing on the heap, nothing to free.
    static_assert(std::is_trivially_copyable_v<Wiring>);
    static_assert(std::is_trivially_destructible_v<Wiring>);
    // Being constexpr, the three-line wiring and its consistency are checked at compile time.
    constexpr Wiring three = Wiring::three();
    static_assert(three.consistent());
    // The name is converted with its explicit size, so it needs no terminating null.
    QCOMPARE(QString::fromUtf8(three.name().data(), qsizetype(three.name().size())), QStringLiteral("three"));
    QCOMPARE(three.lineCount(), std::size_t(3));
    // allLines sets one bit per line: three lines give 0b111.
    QCOMPARE(int(three.allLines()), 0b111);
}

void TestWiring::statesWalkForwardAndBackAndComeRound()
{
    const Wiring w = Wiring::three();
    QCOMPARE(w.stateCount(), std::size_t(3));

    // Forward from the start-up state: 1, 2, 4, and round to 1.
    std::vector<int> forward;
    // Index 0 is the start-up state.
    std::size_t at = 0;
    for (int step = 0; step <= 3; ++step) {
        forward.push_back(w.state(at));
        at = w.next(at);
    }
    QCOMPARE(forward, (std::vector<int>{1, 2, 4, 1}));

    // Back: 1, 4, 2, and round to 1.
    std::vector<int> back;
    at = 0;
    for (int step = 0; step <= 3; ++step) {
        back.push_back(w.state(at));
        at = w.previous(at);
    }
    QCOMPARE(back, (std::vector<int>{1, 4, 2, 1}));

    // Each undoes the other from every state, and a whole turn visits each state once.
    std::set<std::size_t> visited;
    // The loop checks each index p on its own while at walks forward from 0 by next; ending back
    // at 0 with stateCount distinct indices visited shows next forms one cycle over every state.
    at = 0;
    for (std::size_t p = 0; p < w.stateCount(); ++p) {
        QCOMPARE(w.previous(w.next(p)), p);
        QCOMPARE(w.next(w.previous(p)), p);
        QVERIFY(w.next(p) < w.stateCount());
        QVERIFY(w.previous(p) < w.stateCount());
        visited.insert(at);
        at = w.next(at);
    }
    QCOMPARE(visited.size(), w.stateCount());
    QCOMPARE(at, std::size_t(0));
}

void TestWiring::eachStateHasOneLineOnAndEveryLineHasItsState()
{
    const Wiring w = Wiring::three();
    unsigned covered = 0;
    // Each three-line state has exactly one bit and none outside allLines; or-ing them together
    // must reach every line.
    for (const LineSet state : w.states()) {
        QCOMPARE(linesOn(state), 1);
        QCOMPARE(state & ~w.allLines(), 0);
        covered |= state;
    }
    QCOMPARE(covered, unsigned(w.allLines())); // no line left without a phase
}

void TestWiring::eachStateLightsTheIndicatorOfItsLine()
{
    const Wiring w = Wiring::three();
    QCOMPARE(w.indicatorCount(), std::size_t(3));
    for (std::size_t p = 0; p < w.stateCount(); ++p) {
        int lit = 0;
        for (std::size_t i = 0; i < w.indicatorCount(); ++i) {
            const bool on = w.lights(w.state(p), i);
            // lights is true just when the bit of the indicator's line is set in the state.
            QCOMPARE(on, ((w.state(p) >> w.indicators()[i].line) & 1) != 0);
            lit += on;
        }
        // A three-line state lights exactly one indicator.
        QCOMPARE(lit, 1);
        // The indicators stand left to right in the order the states go forward.
        QVERIFY(w.lights(w.state(p), p));
    }
    // Nothing on, nothing lit.
    for (std::size_t i = 0; i < w.indicatorCount(); ++i)
        QVERIFY(!w.lights(Wiring::kRelease, i));
}

void TestWiring::indicatorsShowDistinctColoursNeverGrey()
{
    const Wiring w = Wiring::three();
    std::set<ColourNumber> colours;
    std::set<unsigned> lines;
    for (const auto &indicator : w.indicators()) {
        QVERIFY(indicator.colour != colour::kGrey); // lit must look unlike off
        QVERIFY(indicator.line < w.lineCount());
        colours.insert(indicator.colour);
        lines.insert(indicator.line);
    }
    // Sets of the same size as the indicator list mean no colour and no line is shared.
    QCOMPARE(colours.size(), w.indicatorCount());
    QCOMPARE(lines.size(), w.indicatorCount());
    // The panel's own: red, yellow and green from the left.
    QCOMPARE(w.indicators()[0].colour, colour::kRed);
    QCOMPARE(w.indicators()[1].colour, colour::kYellow);
    QCOMPARE(w.indicators()[2].colour, colour::kGreen);
}

void TestWiring::theGuardTakesExactlyTheStates()
{
    const Wiring w = Wiring::three();
    // Every possible byte is tried; only 1, 2 and 4 count as states, so 0, 3 or 8 are refused.
    for (unsigned v = 0; v < kBytes; ++v) {
        const auto value = static_cast<LineSet>(v);
        const bool phase = v == 1 || v == 2 || v == 4;
        QVERIFY2(w.isState(value) == phase, qPrintable(QString::number(v)));
    }
}

void TestWiring::onlyTheExitMayReleaseTheLines()
{
    const Wiring w = Wiring::three();
    QCOMPARE(int(Wiring::kRelease), 0);
    QVERIFY(!w.isState(Wiring::kRelease)); // a step never writes it
    for (unsigned v = 0; v < kBytes; ++v) {
        const auto value = static_cast<LineSet>(v);
        // mayReachLines admits the states plus kRelease; everything it admits must also keep
        // apart.
        QCOMPARE(w.mayReachLines(value), w.isState(value) || value == Wiring::kRelease);
        if (w.mayReachLines(value))
            QVERIFY2(w.keepsApart(value), qPrintable(QString::number(v)));
    }
}

void TestWiring::noTwoLinesOnTogether()
{
    const Wiring w = Wiring::three();
    // For three lines every pair is kept apart.
    QCOMPARE(w.neverTogether(), (std::array<LineSet, 3>{0b011, 0b101, 0b110}));
    for (unsigned v = 0; v < kBytes; ++v) {
        // keepsApart holds when at most one line is on and no bit lies outside the wiring: 0 and 4
        // pass, 3 has two lines on, 8 has a line the wiring lacks.
        const bool apart = linesOn(v) <= 1 && (v & ~unsigned(w.allLines())) == 0;
        QVERIFY2(w.keepsApart(static_cast<LineSet>(v)) == apart, qPrintable(QString::number(v)));
    }
}

void TestWiring::everyWiring_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<std::vector<int>>("states");
    QTest::addColumn<std::vector<int>>("apart"); // never on together, as sets of lines

    // Wave wirings forbid every pair of four lines, as each of their states has one line on.
    // Unipolar wirings forbid 0b0101 and 0b1010, which their two-line states such as 3 and 6 never
    // contain. Bipolar wirings forbid 0b0011 and 0b1100, and each of bipolar-full's states 5, 6,
    // 10 and 9 takes one line from each of those.
    const std::vector<int> everyPairOfFour{0b0011, 0b0101, 0b1001, 0b0110, 0b1010, 0b1100};
    const std::vector<int> coilHalves{0b0101, 0b1010};
    const std::vector<int> bridgeEnds{0b0011, 0b1100};
    QTest::newRow("three") << "three" << 3 << std::vector<int>{1, 2, 4} << std::vector<int>{0b011, 0b101, 0b110};
    // three-half forbids only all three lines together, so its two-line states 3, 6 and 5 are
    // allowed.
    QTest::newRow("three-half") << "three-half" << 3 << std::vector<int>{1, 3, 2, 6, 4, 5}
                                << std::vector<int>{0b111};
    QTest::newRow("unipolar-wave") << "unipolar-wave" << 4 << std::vector<int>{1, 2, 4, 8} << everyPairOfFour;
    QTest::newRow("unipolar-full") << "unipolar-full" << 4 << std::vector<int>{3, 6, 12, 9} << coilHalves;
    QTest::newRow("unipolar-half") << "unipolar-half" << 4 << std::vector<int>{1, 3, 2, 6, 4, 12, 8, 9}
                                   << coilHalves;
    QTest::newRow("bipolar-wave") << "bipolar-wave" << 4 << std::vector<int>{1, 4, 2, 8} << everyPairOfFour;
    QTest::newRow("bipolar-full") << "bipolar-full" << 4 << std::vector<int>{5, 6, 10, 9} << bridgeEnds;
    QTest::newRow("bipolar-half") << "bipolar-half" << 4 << std::vector<int>{1, 5, 4, 6, 2, 10, 8, 9}
                                  << bridgeEnds;
}

// Each name gives its lines, its states in forward order and what it keeps apart; and
// the catalogue holds those and no other.
void TestWiring::everyWiring()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(std::vector<int>, states);
    QFETCH(std::vector<int>, apart);

    // chosen stops the run if the row's name is unknown.
    const Wiring w = chosen(name);
    QCOMPARE(QString::fromUtf8(w.name().data(), qsizetype(w.name().size())), name);
    QCOMPARE(int(w.lineCount()), lines);
    QCOMPARE(ints(w.states()), states);
    QCOMPARE(ints(w.neverTogether()), apart);
    QVERIFY(w.consistent());
    // Eight wirings in the catalogue, as many as the rows, so no wiring lacks a row.
    QCOMPARE(wirings::kAll.size(), std::size_t(8));
}

void TestWiring::everyWiringWalksItsStatesBothWaysAndRound_data()
{
    // Reuses the same rows; each test fetches only the columns it needs.
    everyWiring_data();
}

void TestWiring::everyWiringWalksItsStatesBothWaysAndRound()
{
    QFETCH(QString, name);
    QFETCH(std::vector<int>, states);
    const Wiring w = chosen(name);
    const std::size_t n = w.stateCount();

    // Forward from the start-up state through each state once and back to it; backward
    // the same states in reverse.
    std::vector<int> forward;
    std::vector<int> back;
    // ahead and behind both start at 0, the start-up state, and take n + 1 entries, so each walk
    // ends where it began.
    std::size_t ahead = 0;
    std::size_t behind = 0;
    for (std::size_t step = 0; step <= n; ++step) {
        forward.push_back(w.state(ahead));
        back.push_back(w.state(behind));
        ahead = w.next(ahead);
        behind = w.previous(behind);
    }
    std::vector<int> wantForward = states;
    wantForward.push_back(states.front());
    // The backward walk starts on the first state and then runs the list from its end: for three,
    // 1, 4, 2, 1.
    std::vector<int> wantBack{states.front()};
    wantBack.insert(wantBack.end(), states.rbegin(), states.rend());
    QCOMPARE(forward, wantForward);
    QCOMPARE(back, wantBack);

    // Distinct, and every line of the wiring used by some state.
    QCOMPARE(std::set<int>(states.begin(), states.end()).size(), states.size());
    unsigned covered = 0;
    for (const int state : states)
        covered |= unsigned(state);
    QCOMPARE(covered, unsigned(w.allLines()));
}

void TestWiring::everyWiringsGuardTakesExactlyItsStatesAndKeepsItsLinesApart_data()
{
    everyWiring_data();
}

void TestWiring::everyWiringsGuardTakesExactlyItsStatesAndKeepsItsLinesApart()
{
    QFETCH(QString, name);
    QFETCH(std::vector<int>, states);
    QFETCH(std::vector<int>, apart);
    const Wiring w = chosen(name);

    for (unsigned v = 0; v < kBytes; ++v) {
        const auto value = static_cast<LineSet>(v);
        const bool state = std::find(states.begin(), states.end(), int(v)) != states.end();
        QVERIFY2(w.isState(value) == state, qPrintable(QString::number(v)));
        // Only the wiring's states and 0 may reach the lines.
        QCOMPARE(w.mayReachLines(value), state || v == 0);
        // A value breaks the rule when it has a bit beyond the wiring's lines or holds all the
        // bits of some forbidden set: for unipolar-full, 5 holds 0b0101 and breaks, while 3 holds
        // neither set and passes.
        bool breaks = (v & ~unsigned(w.allLines())) != 0;
        for (const int set : apart)
            breaks = breaks || (v & unsigned(set)) == unsigned(set);
        QVERIFY2(w.keepsApart(value) == !breaks, qPrintable(QString::number(v)));
        // So every state of every wiring honours its own forbidden sets.
        if (w.mayReachLines(value))
            QVERIFY2(w.keepsApart(value), qPrintable(QString::number(v)));
    }
}

void TestWiring::everyWiringShowsEachLineOnItsOwnIndicator_data()
{
    everyWiring_data();
}

void TestWiring::everyWiringShowsEachLineOnItsOwnIndicator()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    const Wiring w = chosen(name);
    const std::array<ColourNumber, 4> colours{colour::kRed, colour::kYellow, colour::kGreen, colour::kBlue};
    QCOMPARE(int(w.indicatorCount()), lines);
    for (std::size_t i = 0; i < w.indicatorCount(); ++i) {
        // Indicator i watches line i and takes the i-th colour, red, yellow, green and blue in
        // order.
        QCOMPARE(std::size_t(w.indicators()[i].line), i);
        QCOMPARE(w.indicators()[i].colour, colours[i]);
    }
    // A state lights exactly the indicators of its lines: two at once where two are on.
    for (const LineSet state : w.states())
        for (std::size_t i = 0; i < w.indicatorCount(); ++i)
            QCOMPARE(w.lights(state, i), ((state >> i) & 1) != 0);
}

void TestWiring::onlyTheNamesAsGivenChooseAWiring()
{
    // Each catalogue wiring is found again under its own name.
    for (const Wiring &w : wirings::kAll)
        QCOMPARE(wirings::named(w.name())->name(), w.name());
    // Names must match exactly: empty text, different case, a prefix and a trailing space are all
    // refused.
    for (const char *wrong : {"", "Three", "unipolar", "unipolar-half ", "step-dir", "four"})
        QVERIFY2(!wirings::named(wrong), wrong);
    QVERIFY(wirings::named("three")->states() == Wiring::three().states());
}

void TestWiring::aWiringWhoseFactsDisagreeIsNotConsistent_data()
{
    // Each row is an index into the list of wrong wirings built in the test.
    QTest::addColumn<int>("which");
    QTest::newRow("two lines on where every pair is apart") << 0;
    QTest::newRow("a state twice") << 1;
    QTest::newRow("the release value as a state") << 2;
    QTest::newRow("a state on a line the wiring lacks") << 3;
    QTest::newRow("an indicator on a line the wiring lacks") << 4;
    QTest::newRow("one state: no step") << 5;
    QTest::newRow("more lines than a byte") << 6;
    QTest::newRow("both halves of one unipolar coil on") << 7;
    QTest::newRow("both ends of one bridge coil on") << 8;
    QTest::newRow("all three lines on in half steps") << 9;
}

void TestWiring::aWiringWhoseFactsDisagreeIsNotConsistent()
{
    QFETCH(int, which);
    const Wiring::IndicatorList indicators{{0, colour::kRed}, {1, colour::kYellow}, {2, colour::kGreen}};
    // Unless an entry says otherwise, three lines, three indicators and every pair of lines kept
    // apart.
    const Wiring::Pairs apart = Wiring::everyPair(3);
    // Each entry breaks one rule, in row order: for instance the first has state 0b011 where every
    // pair is forbidden, the seventh claims 9 lines where a byte has 8, and the last turns on
    // 0b111, the one set it forbids.
    const Wiring wrong[] = {
        Wiring("x", 3, {0b001, 0b011, 0b100}, indicators, apart),
        Wiring("x", 3, {0b001, 0b010, 0b001}, indicators, apart),
        Wiring("x", 3, {0b001, 0b000, 0b100}, indicators, apart),
        Wiring("x", 3, {0b001, 0b010, 0b1000}, indicators, apart),
        Wiring("x", 3, {0b001, 0b010, 0b100}, {{0, colour::kRed}, {3, colour::kGreen}}, apart),
        Wiring("x", 3, {0b001}, indicators, apart),
        Wiring("x", 9, {0b001, 0b010, 0b100}, indicators, apart),
        Wiring("x", 4, {0b0011, 0b0101, 0b1100}, indicators, {0b0101, 0b1010}),
        Wiring("x", 4, {0b0101, 0b0110, 0b0011}, indicators, {0b0011, 0b1100}),
        Wiring("x", 3, {0b001, 0b011, 0b111}, indicators, {0b111}),
    };
    // consistent must report false for whichever entry the row picks.
    QVERIFY(!wrong[which].consistent());
    // The same facts put right are.
    QVERIFY(Wiring("x", 3, {0b001, 0b010, 0b100}, indicators, apart).consistent());
}

QTEST_APPLESS_MAIN(TestWiring)
#include "tst_wiring.moc"
