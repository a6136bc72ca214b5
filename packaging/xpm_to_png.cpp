// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Build-time tool: turns one of the window's XPM icon pictures into the PNG the desktop's
// icon theme wants, so the menu shows exactly the picture the window carries.
//
//   xpm_to_png <picture.xpm> <picture.png> <size>
//
// Fails (and so fails the build) when the picture cannot be read, is not size × size
// pixels, or cannot be written.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <picture.xpm> <picture.png> <size>\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&sizeOk);

    const QImage picture(source, "XPM");
    if (picture.isNull()) {
        std::fprintf(stderr, "xpm_to_png: cannot read %s as an XPM picture\n", argv[1]);
        return 1;
    }
    if (!sizeOk || picture.width() != size || picture.height() != size) {
        std::fprintf(stderr, "xpm_to_png: %s is %d x %d pixels, the icon theme wants %s x %s\n",
                     argv[1], picture.width(), picture.height(), argv[3], argv[3]);
        return 1;
    }
    // ARGB keeps the XPM's transparent pixels ("None") transparent in the PNG.
    if (!picture.convertToFormat(QImage::Format_ARGB32).save(target, "PNG")) {
        std::fprintf(stderr, "xpm_to_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
