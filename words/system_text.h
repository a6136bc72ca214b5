// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// Text that comes from the system or the user and goes into one of the panel's lines.
namespace system_text {

// Text in the encoding of the locale the C library speaks (its LC_CTYPE codeset, which
// may be Latin-1 or another 8-bit set), as a QString.  The locale must have been taken
// from the environment (setlocale(LC_ALL, ""), as main does first and Qt does again).  Qt itself takes all such text for
// UTF-8, which turns a Latin-1 "é" into a replacement character.
QString fromLocale(const QByteArray &text);

// `text` in the locale's encoding, for a terminal or a log that reads it so; a
// character the encoding lacks becomes '?'.
QByteArray toLocale(const QString &text);

// The system's words for error number `error` (strerror), in its locale's language.
QString forError(int error);

// `text` with every control character (a newline, an escape sequence's ESC, DEL ...)
// shown as an escape such as \n or \x1b, so a value cannot break a line in two or
// drive the terminal that reads it.
QString escaped(const QString &text);

} // namespace system_text

// The usual spelling at the call sites.
inline QString systemText(int error)
{
    return system_text::forError(error);
}
