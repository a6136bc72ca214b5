// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "phase_ring.h"

#include <charconv>

PhaseRing::PhaseRing(Indicators &leds, modFunciones::Out32Routine &port)
    : m_leds(leds)
    , m_port(port)
{
}

void PhaseRing::fillTables()
{
    Colores = {std::to_string(colour::kRed), std::to_string(colour::kYellow),
               std::to_string(colour::kGreen)};
    Salidas = {1, 2, 4};
}

void PhaseRing::paintAllGrey()
{
    for (std::int16_t i = 0; i <= 2; ++i)
        m_leds.paint(i, colour::kGrey);
}

void PhaseRing::lightFirstPhase()
{
    Sentido = kForward;
    Posicion = 0;
    lightCurrentPhase();
}

void PhaseRing::Mover(std::uint8_t Dire)
{
    m_leds.paint(Posicion, colour::kGrey);
    if (Dire == kForward)
        Posicion = static_cast<std::int16_t>((Posicion + 1) % 3);
    else
        Posicion = static_cast<std::int16_t>((Posicion + 3 - 1) % 3);
    lightCurrentPhase();
}

// Painted before the byte is written.  A window that paints at once (steps on its own
// thread) then shows the phase before the motor has it; one that only queues the repaint
// (steps on the stepping thread) shows it a moment after.
void PhaseRing::lightCurrentPhase()
{
    const auto i = static_cast<std::size_t>(Posicion);
    m_leds.paint(Posicion, colourFromText(Colores[i]));
    m_port.Out32(modFunciones::kDataRegister, Salidas[i]);
}

std::array<ColourNumber, 3> PhaseRing::shownColours() const
{
    std::array<ColourNumber, 3> shown{colour::kGrey, colour::kGrey, colour::kGrey};
    const auto lit = static_cast<std::size_t>(Posicion.load()); // read once: it moves under us
    shown[lit] = colourFromText(Colores[lit]);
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
