// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>

#include "message.h"
#include "wiring.h"

// The wiring in words, for the lines that speak of it (a refused byte, the form of
// CHIP:L0,L1,L2, --help): how many lines, the bytes of its states, and examples of as
// many GPIO lines.  Numbers stay as they are; the words round them are translated.
namespace wiring_words {

// "three": how many lines, as a word of ours.
Message lineCount(std::size_t count);
// "1, 2 or 4": the bytes a step may write.
Message statesOr(const Wiring &wiring);
// "1, 2 and 4".
Message statesAnd(const Wiring &wiring);
// "unipolar-wave, unipolar-full or ...": the names of the wirings of `lines` lines, or of
// every wiring for 0.
Message wiringNames(std::size_t lines);
// "L0,L1,L2": the places of CHIP:L0,L1,L2, one for each line.
std::string linePlaces(std::size_t count);

// Examples of `count` lines (up to Wiring::kMaxLines): free lines of a Raspberry Pi's
// header by offset, "17,27,22"; the same as "17, 27 and 22"; their pins, "11, 13, 15";
// and the first lines of a USB adapter, "0,1,2".
std::string headerLines(std::size_t count);
Message headerLinesAnd(std::size_t count);
std::string headerPins(std::size_t count);
std::string adapterLines(std::size_t count);

} // namespace wiring_words
