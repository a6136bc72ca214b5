// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_icon.h"

#include <QPixmap>

// The pictures are XPM, which is C: compiled in, they are read straight from memory.  Read
// as files, even from resources, they went through the image reader, which first looks
// through every image plug-in installed: a millisecond of the start, before the window.
#include "icons/varelto-16.xpm"
#include "icons/varelto-32.xpm"

namespace window_icon {

QIcon make()
{
    QIcon icon;
    icon.addPixmap(QPixmap(varelto_32));
    icon.addPixmap(QPixmap(varelto_16));
    return icon;
}

} // namespace window_icon
