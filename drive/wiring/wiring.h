// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bounded_array.h"
#include "colour.h"

// A set of lines as the data register carries it: bit i is line i (D0 is line 0).
using LineSet = std::uint8_t;

// How the motor is wired to the lines: how many there are, the states a step walks
// through, what each indicator of the window shows, and what may never reach the lines.
// Everything that drives or shows the lines asks it; it asks nothing.  A plain value,
// kept in place (no heap): the ring copies it and the stepping thread reads it.
class Wiring
{
public:
    static constexpr std::size_t kMaxLines = 8; // a byte
    static constexpr std::size_t kMaxStates = 16;
    static constexpr std::size_t kMaxIndicators = kMaxLines;
    static constexpr std::size_t kMaxPairs = kMaxLines * (kMaxLines - 1) / 2;
    // What the lines get as the panel ends with --on-exit release: every line off.  Never
    // a state: only the exit may write it.
    static constexpr LineSet kRelease = 0;

    // One indicator of the window: the line it shows, and its colour while that line is
    // on (grey while it is off).
    struct Indicator
    {
        std::uint8_t line = 0;
        ColourNumber colour = colour::kGrey;
        constexpr bool operator==(const Indicator &) const = default;
    };

    using States = BoundedArray<LineSet, kMaxStates>;
    using IndicatorList = BoundedArray<Indicator, kMaxIndicators>;
    // Lines never all on at once, as a set each: mostly two lines, both ends of one coil;
    // three for a three-line wiring whose states put two on but never all three.
    using Pairs = BoundedArray<LineSet, kMaxPairs>;
    template<typename T>
    using PerIndicator = BoundedArray<T, kMaxIndicators>;

    // `states` in forward order; `apart`: the sets of lines that must never be on together.
    constexpr Wiring(std::string_view name, std::size_t lines, States states, IndicatorList indicators,
                     Pairs apart)
        : m_name(name)
        , m_lines(lines)
        , m_states(states)
        , m_indicators(indicators)
        , m_apart(apart)
    {
    }

    // The panel's own: three lines, one on at a time, bytes 1, 2 and 4 forward;
    // indicator i shows line i, in red, yellow and green.
    static constexpr Wiring three();

    // Every pair of `lines` lines: one line on at a time.
    static constexpr Pairs everyPair(std::size_t lines);

    // Its name as a user chooses it ("three").
    constexpr std::string_view name() const { return m_name; }
    constexpr std::size_t lineCount() const { return m_lines; }
    // Every line of the wiring on: the bits a write may touch.
    constexpr LineSet allLines() const { return static_cast<LineSet>((1u << m_lines) - 1u); }

    // The states in forward order, one byte each.
    constexpr const States &states() const { return m_states; }
    constexpr std::size_t stateCount() const { return m_states.size(); }
    constexpr LineSet state(std::size_t position) const { return m_states[position]; }
    // Where a step from `position` goes, forward or back, round the ring.
    constexpr std::size_t next(std::size_t position) const { return (position + 1) % stateCount(); }
    constexpr std::size_t previous(std::size_t position) const
    {
        return (position + stateCount() - 1) % stateCount();
    }

    // The window's indicators, left to right.
    constexpr const IndicatorList &indicators() const { return m_indicators; }
    constexpr std::size_t indicatorCount() const { return m_indicators.size(); }
    // Whether `value` on the lines lights indicator `indicator`.
    constexpr bool lights(LineSet value, std::size_t indicator) const
    {
        return ((static_cast<unsigned>(value) >> m_indicators[indicator].line) & 1u) != 0;
    }

    // The guard's rule: a step may write only a state.
    constexpr bool isState(LineSet value) const { return m_states.contains(value); }
    // Everything that may ever reach the lines: the states, and kRelease at the exit.
    constexpr bool mayReachLines(LineSet value) const { return isState(value) || value == kRelease; }

    // The sets of lines that must never be on together.
    constexpr const Pairs &neverTogether() const { return m_apart; }
    // Whether `value` keeps every such pair apart, and touches no line the wiring lacks.
    constexpr bool keepsApart(LineSet value) const
    {
        if ((value & ~allLines()) != 0)
            return false;
        for (const LineSet pair : m_apart)
            if ((value & pair) == pair)
                return false;
        return true;
    }

    // Whether the facts hold together: 1 to 8 lines; at least two states, distinct, none
    // of them kRelease, each keeping every pair apart; indicators on lines there are.
    constexpr bool consistent() const;

private:
    std::string_view m_name;
    std::size_t m_lines;
    States m_states;
    IndicatorList m_indicators;
    Pairs m_apart;
};

constexpr Wiring::Pairs Wiring::everyPair(std::size_t lines)
{
    Pairs pairs;
    for (std::size_t a = 0; a < lines; ++a)
        for (std::size_t b = a + 1; b < lines; ++b)
            pairs.push_back(static_cast<LineSet>((1u << a) | (1u << b)));
    return pairs;
}

constexpr Wiring Wiring::three()
{
    return Wiring("three", 3, {0b001, 0b010, 0b100},
                  {{0, colour::kRed}, {1, colour::kYellow}, {2, colour::kGreen}}, everyPair(3));
}

constexpr bool Wiring::consistent() const
{
    if (m_lines < 1 || m_lines > kMaxLines || m_states.size() < 2)
        return false;
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i] == kRelease || !keepsApart(m_states[i]))
            return false;
        for (std::size_t j = i + 1; j < m_states.size(); ++j)
            if (m_states[i] == m_states[j])
                return false;
    }
    for (const Indicator &indicator : m_indicators)
        if (indicator.line >= m_lines)
            return false;
    for (const LineSet pair : m_apart)
        if ((pair & ~allLines()) != 0)
            return false;
    return true;
}
