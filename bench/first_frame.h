// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "step_run.h"

// "<key>=<CLOCK_MONOTONIC>" for the benchmark's start-up timeline.
inline void printStage(const char *key)
{
    std::printf("%s=%lld\n", key, static_cast<long long>(monotonicNs()));
}

// Notes the moment a window's first frame is out: the first expose of a top-level
// window, once its handling (paint and flush to the screen) has returned.  Prints
// "first_frame_ns=<CLOCK_MONOTONIC>" for the benchmark that started the process, and
// with quitAfter ends the process there.
class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(bool quitAfter)
        : m_quitAfter(quitAfter)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            // The top-level window's: the panel's indicators are windows of their own,
            // exposed before it, and the frame is out when the whole window is.
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                m_seen = true;
                // Runs after the expose has been painted and flushed.
                QTimer::singleShot(0, this, [this] {
                    std::printf("first_frame_ns=%lld\n", static_cast<long long>(monotonicNs()));
                    std::fflush(stdout);
                    QCoreApplication::instance()->removeEventFilter(this);
                    // The expose may come while show() still runs, before the main loop
                    // does, where quitting the loop would not end the process.
                    if (m_quitAfter)
                        std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    bool m_quitAfter;
    bool m_seen = false;
};
