// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "colour.h"
#include "indicators.h"
#include "modfunciones.h"

// The ring of three phase lines: which one is energised, how a step moves it, and
// what each step paints and writes.  The window owns one for its whole life.
class PhaseRing
{
public:
    // Sense codes: `>>` stores kForward, `<<` stores kBackward.  Mover treats any code
    // other than kForward as backward.
    static constexpr std::int16_t kForward = 1;
    static constexpr std::int16_t kBackward = 2;

    PhaseRing(Indicators &leds, modFunciones::Out32Routine &port);

    // The drive's lines of the start-up sequence, in the order they run.
    void fillTables();         // Colores and Salidas
    void paintAllGrey();       // indicators 0, 1, 2 grey, in index order
    void lightFirstPhase();    // Sentido 1, Posicion 0, indicator 0 red, byte 1 to the port

    // One step in the sense Dire (1 forward, anything else backward).
    void Mover(std::uint8_t Dire);

    // The colours the three indicators show once the steps so far are painted: the lit
    // phase's, grey for the other two.  For a window that repaints from Posicion.
    std::array<ColourNumber, 3> shownColours() const;

    // The sense buttons store the code only; the next tick steps with it.
    void cmdDer_Click() { Sentido = kForward; }
    void cmdIzq_Click() { Sentido = kBackward; }

    // Decimal texts of the phase colours, converted back to a number each time one is applied.
    std::array<std::string, 3> Colores{};
    std::array<std::uint8_t, 3> Salidas{};
    // The two fields the stepping thread shares with the window's (tick_timer.h): each
    // step moves Posicion and the window repaints from it; the sense buttons store
    // Sentido on the window's thread and each step reads it.  The tables are filled at
    // start-up, before the first step, and only read afterwards.
    std::atomic<std::int16_t> Posicion{0};
    std::atomic<std::int16_t> Sentido{0};

private:
    void lightCurrentPhase();

    Indicators &m_leds;
    modFunciones::Out32Routine &m_port;
};

// Converts a decimal colour text of Colores to its colour number (0 for an empty or bad text).
ColourNumber colourFromText(const std::string &text);
