// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_caption.h"

namespace {

const QString kProduct = QStringLiteral("Varelto");

// The port in the caption's own words.  A device path reads the same in any language;
// the port layer's other texts are for standard error and the tooltip.
QString portName(const PortStatus &status)
{
    const QString chosen = QString::fromStdString(status.chosen);
    if (status.access == PortStatus::Access::DirectIo)
        return QStringLiteral("puerto ") + chosen + QStringLiteral(" (E/S directa)");
    return status.where.empty() ? QStringLiteral("puerto ") + chosen : QString::fromStdString(status.where);
}

} // namespace

QString captionFor(const PortStatus &status)
{
    if (status.failed)
        return kProduct + QStringLiteral(" - error en ") + portName(status);
    switch (status.access) {
    case PortStatus::Access::Unbound:
        return kProduct;
    case PortStatus::Access::Device:
    case PortStatus::Access::DirectIo:
        return kProduct + QStringLiteral(" - ") + portName(status);
    case PortStatus::Access::Simulated:
        return kProduct + QStringLiteral(" - puerto simulado");
    }
    return kProduct;
}
