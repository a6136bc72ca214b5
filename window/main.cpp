#include <QApplication>

#include "fonts.h"
#include "frmvarelto.h"
#include "parallel_port.h"

int main(int argc, char *argv[])
{
    frmVarelto::beforeApplication();
    fonts::WarmUp fontSystem; // overlaps the display connection below
    QApplication app(argc, argv);
    fontSystem.wait();
    QApplication::setApplicationName(QStringLiteral("Varelto"));

    ParallelPort port;
    frmVarelto window(port);
    // The port binds at the start-up byte, just before the window first shows; the
    // caption then tells whether the device is really driven.
    port.setStatusListener([&window](const PortStatus &status) { window.showPortStatus(status); });
    window.showPortStatus(port.status());
    window.show();
    return app.exec();
}
