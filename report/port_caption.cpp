// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_caption.h"

#include "i18n.h"

namespace {

// Each word follows "Varelto - " in a title bar that holds about twenty characters.
QString stateWord(const PortStatus &status)
{
    if (status.failed)
        //: Caption word: a write to the port failed after it was bound.  Keep it short.
        return i18n::translate("PortCaption", "port error");
    switch (status.access) {
    case PortStatus::Access::Unbound:
        break;
    case PortStatus::Access::Device:
    case PortStatus::Access::DirectIo:
        //: Caption word: the port is driven, the motor follows the indicators.  Keep it short.
        return i18n::translate("PortCaption", "driving");
    case PortStatus::Access::Simulated:
        //: Caption word: no port could be driven, nothing reaches the motor.  Keep it short.
        return i18n::translate("PortCaption", "simulated");
    }
    return {};
}

} // namespace

QString captionFor(const PortStatus &status)
{
    const QString product = QStringLiteral("Varelto");
    const QString word = stateWord(status);
    return word.isEmpty() ? product : product + QStringLiteral(" - ") + word;
}

QString portLine(const PortStatus &status)
{
    return i18n::translate(status.line);
}

QString statusLine(const PortStatus &status)
{
    return portLine(status) + QString::fromStdString(status.note);
}

QString wiringNote(const Wiring &wiring)
{
    if (wiring.name() == Wiring::three().name())
        return {};
    //: Put after the port's line when the motor is wired otherwise than the default; %1 is
    //: the wiring's name as --wiring takes it (unipolar-half).
    return i18n::translate("PortCaption", ", wiring %1")
        .arg(QString::fromUtf8(wiring.name().data(), static_cast<qsizetype>(wiring.name().size())));
}
