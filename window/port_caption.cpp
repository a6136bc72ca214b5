#include "port_caption.h"

namespace {

const QString kProduct = QStringLiteral("Varelto");

QString where(const PortStatus &status)
{
    // The port layer names what it drives; a bare address is the least it can be.
    return status.where.empty() ? QStringLiteral("puerto 0x378") : QString::fromStdString(status.where);
}

} // namespace

QString captionFor(const PortStatus &status)
{
    if (status.failed)
        return kProduct + QStringLiteral(" - error en ") + where(status);
    switch (status.access) {
    case PortStatus::Access::Unbound:
        return kProduct;
    case PortStatus::Access::Device:
    case PortStatus::Access::DirectIo:
        return kProduct + QStringLiteral(" - ") + where(status);
    case PortStatus::Access::Simulated:
        return kProduct + QStringLiteral(" - puerto simulado");
    }
    return kProduct;
}
