// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Stand-ins for the ring's outputs and the step timer that record what happens to them,
// in one ordered log, so a test can compare whole sequences.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "colour.h"
#include "indicators.h"
#include "modfunciones.h"
#include "step_timer.h"
#include "wiring.h"

struct DriveEvent
{
    enum class Kind { Paint, Write, SetInterval, SetEnabled };
    Kind kind;
    std::int32_t a; // indicator index, port, period or flag
    std::int64_t b; // colour number or byte

    bool operator==(const DriveEvent &) const = default;

    static DriveEvent paint(int i, ColourNumber c) { return {Kind::Paint, i, c}; }
    static DriveEvent write(int port, int value) { return {Kind::Write, port, value}; }
    static DriveEvent interval(int ms) { return {Kind::SetInterval, ms, 0}; }
    static DriveEvent enabled(bool on) { return {Kind::SetEnabled, on, 0}; }
};

inline std::string describe(const DriveEvent &e)
{
    switch (e.kind) {
    case DriveEvent::Kind::Paint:
        return "paint(" + std::to_string(e.a) + ", " + std::to_string(e.b) + ")";
    case DriveEvent::Kind::Write:
        return "Out32(" + std::to_string(e.a) + ", " + std::to_string(e.b) + ")";
    case DriveEvent::Kind::SetInterval:
        return "Interval=" + std::to_string(e.a);
    case DriveEvent::Kind::SetEnabled:
        return std::string("Enabled=") + (e.a ? "true" : "false");
    }
    return "?";
}

inline std::string describe(const std::vector<DriveEvent> &log)
{
    std::string out;
    for (const auto &e : log)
        out += describe(e) + "; ";
    return out;
}

class DriveRecorder : public Indicators, public modFunciones::Out32Routine, public StepTimer
{
public:
    void paint(std::int16_t index, ColourNumber c) override
    {
        log.push_back(DriveEvent::paint(index, c));
        if (index >= 0 && static_cast<std::size_t>(index) < shown.size())
            shown[static_cast<std::size_t>(index)] = c;
    }
    void Out32(std::int16_t port, std::uint8_t value) override
    {
        log.push_back(DriveEvent::write(port, value));
        bytes.push_back(value);
    }
    std::int32_t Interval() const override { return period; }
    void setInterval(std::int32_t ms) override
    {
        log.push_back(DriveEvent::interval(ms));
        period = ms;
    }
    bool Enabled() const override { return on; }
    void setEnabled(bool flag) override
    {
        log.push_back(DriveEvent::enabled(flag));
        on = flag;
    }

    std::vector<DriveEvent> log;
    std::vector<std::uint8_t> bytes;
    std::array<ColourNumber, Wiring::kMaxIndicators> shown{};
    std::int32_t period = 0; // a new timer has no period
    bool on = true;          // and its flag is on
};
