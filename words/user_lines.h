// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

// Every line the program prints goes through here, in the encoding of the user's locale
// and in one write, so two programs sharing a terminal never split each other's lines.
namespace user_lines {

// "varelto: <line>" on standard error, without ever waiting: a pipe nobody reads or a
// terminal paused with Ctrl+S loses the line, never the panel.
void tell(const QString &line);

// What the user asked for (help, the version) on standard output, whole: it waits as any
// command-line program does, before the panel has started.
void answer(const QString &text);

// Qt's messages (warnings, debug lines) on standard error as Qt would print them, but
// through tell's writer, which never waits.  Returns the handler it replaces.
QtMessageHandler takeQtMessages();

} // namespace user_lines
