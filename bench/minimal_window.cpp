// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the panel's start-up: the least a Qt Widgets program does to put a
// window of the panel's size on the screen (and, with --label, one line of text in it).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

#include "first_frame.h"

int main(int argc, char *argv[])
{
    printStage("stage_main_ns");
    QApplication app(argc, argv);
    printStage("stage_application_ns");
    FirstFrameProbe probe(true);
    QWidget window;
    window.setFixedSize(261, 155);
    window.setWindowTitle(QStringLiteral("Varelto"));
    // With --label it also draws one line of text, which brings up the font system.
    if (argc > 2 && std::strcmp(argv[2], "--label") == 0)
        (new QLabel(QStringLiteral("Sentido de giro"), &window))->move(27, 12);
    window.show();
    printStage("stage_shown_ns");
    return app.exec();
}
