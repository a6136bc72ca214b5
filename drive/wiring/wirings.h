// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "wiring.h"

// Every wiring a user may choose with --wiring, by name.  Line i is data bit i of a
// parallel port, or the i-th GPIO line given.
namespace wirings {

namespace detail {

constexpr Wiring::IndicatorList threeIndicators()
{
    return {{0, colour::kRed}, {1, colour::kYellow}, {2, colour::kGreen}};
}

constexpr Wiring::IndicatorList fourIndicators()
{
    return {{0, colour::kRed}, {1, colour::kYellow}, {2, colour::kGreen}, {3, colour::kBlue}};
}

// A centre-tapped coil's two halves (ULN2003 IN1-IN4: coil ends in order round the
// motor): lines 0 and 2 pull against each other, and 1 and 3.
constexpr Wiring::Pairs unipolarApart()
{
    return {0b0101, 0b1010};
}

// A bridge's inputs A+, A-, B+, B-: both ends of one coil high is a short through it.
constexpr Wiring::Pairs bipolarApart()
{
    return {0b0011, 0b1100};
}

} // namespace detail

// Half steps on three lines put two neighbours on together, so only all three at once is
// kept apart.
constexpr Wiring threeHalf()
{
    return Wiring("three-half", 3, {0b001, 0b011, 0b010, 0b110, 0b100, 0b101}, detail::threeIndicators(),
                  {0b111});
}

// Wave drives: one line on at a time, so never two.
constexpr Wiring unipolarWave()
{
    return Wiring("unipolar-wave", 4, {1, 2, 4, 8}, detail::fourIndicators(), Wiring::everyPair(4));
}

constexpr Wiring unipolarFull()
{
    return Wiring("unipolar-full", 4, {3, 6, 12, 9}, detail::fourIndicators(), detail::unipolarApart());
}

constexpr Wiring unipolarHalf()
{
    return Wiring("unipolar-half", 4, {1, 3, 2, 6, 4, 12, 8, 9}, detail::fourIndicators(),
                  detail::unipolarApart());
}

constexpr Wiring bipolarWave()
{
    return Wiring("bipolar-wave", 4, {1, 4, 2, 8}, detail::fourIndicators(), Wiring::everyPair(4));
}

constexpr Wiring bipolarFull()
{
    return Wiring("bipolar-full", 4, {5, 6, 10, 9}, detail::fourIndicators(), detail::bipolarApart());
}

constexpr Wiring bipolarHalf()
{
    return Wiring("bipolar-half", 4, {1, 5, 4, 6, 2, 10, 8, 9}, detail::fourIndicators(),
                  detail::bipolarApart());
}

// In the order --help lists them; `three`, the panel's own, first.
constexpr std::array<Wiring, 8> kAll{Wiring::three(), threeHalf(),    unipolarWave(), unipolarFull(),
                                     unipolarHalf(),  bipolarWave(),  bipolarFull(),  bipolarHalf()};

// The wiring called `name`, exactly as the user gives it; none for any other word.
constexpr std::optional<Wiring> named(std::string_view name)
{
    for (const Wiring &wiring : kAll)
        if (wiring.name() == name)
            return wiring;
    return std::nullopt;
}

} // namespace wirings
