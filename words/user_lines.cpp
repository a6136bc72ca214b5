// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "user_lines.h"

#include "system_text.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace user_lines {

namespace {

// Writes what fits now.  A pipe or terminal that has room for a short line takes it in one
// write; one that has none (full, or stopped with Ctrl+S) reports no room to poll, and the
// line is dropped rather than waited for.
void writeIfRoom(int fd, const QByteArray &bytes)
{
    pollfd room{fd, POLLOUT, 0};
    int ready;
    do
        ready = ::poll(&room, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0 || (room.revents & POLLOUT) == 0)
        return;
    ssize_t n;
    do
        n = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    while (n < 0 && errno == EINTR);
}

void writeWhole(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void fromQt(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QT_MESSAGE_PATTERN is honoured as by Qt's own handler.
    writeIfRoom(STDERR_FILENO, system_text::toLocale(qFormatLogMessage(type, context, message) + QLatin1Char('\n')));
}

} // namespace

void tell(const QString &line)
{
    writeIfRoom(STDERR_FILENO, system_text::toLocale(QStringLiteral("varelto: ") + line + QLatin1Char('\n')));
}

void answer(const QString &text)
{
    writeWhole(STDOUT_FILENO, system_text::toLocale(text));
}

QtMessageHandler takeQtMessages()
{
    return qInstallMessageHandler(fromQt);
}

} // namespace user_lines
