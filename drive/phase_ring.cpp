// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "phase_ring.h"

#include <charconv>

PhaseRing::PhaseRing(Indicators &leds, modFunciones::Out32Routine &port, const Wiring &wiring)
    : m_wiring(wiring)
    , m_leds(leds)
    , m_port(port)
{
    Colores.resize(m_wiring.indicatorCount());
    Salidas.resize(m_wiring.stateCount());
}

void PhaseRing::fillTables()
{
    for (std::size_t i = 0; i < m_wiring.indicatorCount(); ++i)
        Colores[i] = std::to_string(m_wiring.indicators()[i].colour);
    Salidas = m_wiring.states();
}

void PhaseRing::paintAllGrey()
{
    for (std::size_t i = 0; i < m_wiring.indicatorCount(); ++i)
        m_leds.paint(static_cast<std::int16_t>(i), colour::kGrey);
}

void PhaseRing::lightFirstPhase()
{
    Sentido = kForward;
    Posicion = 0;
    lightCurrentPhase(Wiring::kRelease);
}

// A line both states hold stays lit: only the lines leaving go grey, only those arriving
// light up.
void PhaseRing::Mover(std::uint8_t Dire)
{
    const auto from = static_cast<std::size_t>(Posicion.load());
    const std::size_t to = Dire == kForward ? m_wiring.next(from) : m_wiring.previous(from);
    const auto kept = static_cast<LineSet>(Salidas[from] & Salidas[to]);
    for (std::size_t i = 0; i < m_wiring.indicatorCount(); ++i) {
        if (m_wiring.lights(Salidas[from], i) && !m_wiring.lights(kept, i))
            m_leds.paint(static_cast<std::int16_t>(i), colour::kGrey);
    }
    Posicion = static_cast<std::int16_t>(to);
    lightCurrentPhase(kept);
}

// Painted before the byte is written.  A window that paints at once (steps on its own
// thread) then shows the phase before the motor has it; one that only queues the repaint
// (steps on the stepping thread) shows it a moment after.
void PhaseRing::lightCurrentPhase(LineSet alreadyLit)
{
    const auto at = static_cast<std::size_t>(Posicion.load());
    for (std::size_t i = 0; i < m_wiring.indicatorCount(); ++i) {
        if (m_wiring.lights(Salidas[at], i) && !m_wiring.lights(alreadyLit, i))
            m_leds.paint(static_cast<std::int16_t>(i), colourFromText(Colores[i]));
    }
    m_port.Out32(modFunciones::kDataRegister, Salidas[at]);
}

Wiring::PerIndicator<ColourNumber> PhaseRing::shownColours() const
{
    const auto at = static_cast<std::size_t>(Posicion.load()); // read once: it moves under us
    Wiring::PerIndicator<ColourNumber> shown;
    for (std::size_t i = 0; i < m_wiring.indicatorCount(); ++i)
        shown.push_back(m_wiring.lights(Salidas[at], i) ? colourFromText(Colores[i]) : colour::kGrey);
    return shown;
}

ColourNumber colourFromText(const std::string &text)
{
    ColourNumber value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}
