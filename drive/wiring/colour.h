// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// A colour number as the indicators take it: 0x00BBGGRR, red in the low byte.
using ColourNumber = std::uint32_t;

namespace colour {
constexpr ColourNumber kRed = 255;          // 0x0000FF
constexpr ColourNumber kYellow = 65535;     // 0x00FFFF
constexpr ColourNumber kGreen = 65280;      // 0x00FF00
constexpr ColourNumber kBlue = 16711680;    // 0xFF0000, a fourth line's indicator
constexpr ColourNumber kGrey = 12632256;    // 0xC0C0C0, an unlit indicator

constexpr std::uint8_t red(ColourNumber c) { return static_cast<std::uint8_t>(c & 0xFFu); }
constexpr std::uint8_t green(ColourNumber c) { return static_cast<std::uint8_t>((c >> 8) & 0xFFu); }
constexpr std::uint8_t blue(ColourNumber c) { return static_cast<std::uint8_t>((c >> 16) & 0xFFu); }
} // namespace colour
