// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "colour.h"
#include "indicators.h"
#include "modfunciones.h"
#include "wiring.h"

// The ring of the wiring's states: which one is on the lines, how a step moves it, and
// what each step paints and writes.  The window owns one for its whole life.
class PhaseRing
{
public:
    // Sense codes: `>>` stores kForward, `<<` stores kBackward.  Mover treats any code
    // other than kForward as backward.
    static constexpr std::int16_t kForward = 1;
    static constexpr std::int16_t kBackward = 2;

    PhaseRing(Indicators &leds, modFunciones::Out32Routine &port, const Wiring &wiring = Wiring::three());

    // The drive's lines of the start-up sequence, in the order they run.
    void fillTables();         // Colores and Salidas
    void paintAllGrey();       // every indicator grey, in index order
    void lightFirstPhase();    // Sentido 1, Posicion 0, the first state's indicators lit,
                               // its byte to the port

    // One step in the sense Dire (1 forward, anything else backward).
    void Mover(std::uint8_t Dire);

    // The colours the indicators show once the steps so far are painted, one each: its
    // own where the state at Posicion lights it, grey elsewhere.  For a window that
    // repaints from Posicion.
    Wiring::PerIndicator<ColourNumber> shownColours() const;

    const Wiring &wiring() const { return m_wiring; }

    // The sense buttons store the code only; the next tick steps with it.
    void cmdDer_Click() { Sentido = kForward; }
    void cmdIzq_Click() { Sentido = kBackward; }

    // Decimal texts of the indicators' colours, converted back to a number each time one
    // is applied; and the states' bytes, in forward order.  Empty texts and zeros, as many
    // as the wiring has indicators and states, until start-up fills them.
    Wiring::PerIndicator<std::string> Colores{};
    Wiring::States Salidas{};
    // The two fields the stepping thread shares with the window's (tick_timer.h): each
    // step moves Posicion and the window repaints from it; the sense buttons store
    // Sentido on the window's thread and each step reads it.  The tables are filled at
    // start-up, before the first step, and only read afterwards.
    std::atomic<std::int16_t> Posicion{0};
    std::atomic<std::int16_t> Sentido{0};

private:
    // Lights the state at Posicion's indicators but those of `alreadyLit`, then writes it.
    void lightCurrentPhase(LineSet alreadyLit);

    const Wiring m_wiring;
    Indicators &m_leds;
    modFunciones::Out32Routine &m_port;
};

// Converts a decimal colour text of Colores to its colour number (0 for an empty or bad text).
ColourNumber colourFromText(const std::string &text);
