// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A control window driving a port that records every write, and can look at the window
// at the moment of a write.

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "colour.h"
#include "frmvarelto.h"
#include "led.h"
#include "modfunciones.h"

class RecordingPort : public modFunciones::Out32Routine
{
public:
    void Out32(std::int16_t port, std::uint8_t value) override
    {
        ports.push_back(port);
        bytes.push_back(value);
        if (atWrite)
            atWrite();
    }

    std::vector<std::int16_t> ports;
    std::vector<std::uint8_t> bytes;
    std::function<void()> atWrite;
};

struct Panel
{
    RecordingPort port;
    frmVarelto w{port};

    template<typename T>
    T *child(const QString &name) const
    {
        return w.findChild<T *>(name);
    }
    Led *led(int i) const { return child<Led>(QStringLiteral("Leds%1").arg(i)); }
    QPushButton *button(const char *name) const { return child<QPushButton>(QLatin1String(name)); }

    // The colour each indicator was last painted; 1 << 24 (no colour number) if never.
    std::array<ColourNumber, 3> shown() const
    {
        std::array<ColourNumber, 3> c{};
        for (int i = 0; i < 3; ++i)
            c[static_cast<std::size_t>(i)] = led(i)->backColor().value_or(ColourNumber(1) << 24);
        return c;
    }
};
