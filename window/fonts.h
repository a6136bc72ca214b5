// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include <thread>
#include <vector>

// The panel's two named typefaces, "Tahoma" and "MS Sans Serif", are rarely installed on
// Linux.  Debian's fonts-wine ships free stand-ins of both names, made to the same
// metrics, but outside fontconfig's search path; the panel loads them from there when
// the system lacks the family, and otherwise falls back to a close sans-serif.
namespace fonts {

// Starts the font system (fontconfig reads its configuration and caches, several
// milliseconds) on a thread of its own, so that it overlaps the connection to the display
// made by the QApplication constructed meanwhile.  wait() before the first font is used;
// the destructor waits too.  Nothing changes but when that work is done.  Where no thread
// can be made, the work is done at once, on the caller's thread.
class WarmUp
{
public:
    // `ownThread` false: the work is done at once, here.
    explicit WarmUp(bool ownThread = true);
    ~WarmUp();
    WarmUp(const WarmUp &) = delete;
    WarmUp &operator=(const WarmUp &) = delete;
    void wait();

private:
    std::thread m_thread;
};

// Where fonts-wine puts its fonts.
inline const QString kWineFontDir = QStringLiteral("/usr/share/wine/fonts");

// The families the panel asks for, and the files of their stand-ins in kWineFontDir.
struct StandIn
{
    QString family;
    QStringList files;
};
const std::vector<StandIn> &standIns();

// Loads the stand-in files from `dir` for every family the font database lacks.
// Returns the families that were loaded.  Needs a QGuiApplication; cheap to call again.
QStringList ensurePanelFamilies(const QString &dir = kWineFontDir);

// Whether `family` is installed and draws at `pointSize` (a bitmap family may not).
bool drawsAt(const QString &family, qreal pointSize, bool bold);

// `family` at `pointSize`, bold or regular.  When the family is missing or cannot draw
// at that size, a close installed sans-serif stands in.
QFont panelFont(const QString &family, qreal pointSize, bool bold);

// The family a panel font actually draws with, after the font system's matching.
QString drawnFamily(const QFont &font);

// Whether `text` in `font` fits inside `box` on one line, with its ascent and descent.
bool fits(const QFont &font, const QString &text, QSize box);

// `font`, shrunk in quarter points until `text` fits inside `box` (never below 4 pt).
// A font that fits is returned as it is: with the stand-ins it always does; a wider
// fallback shrinks rather than letting a caption be clipped.
QFont fitted(QFont font, const QString &text, QSize box);

} // namespace fonts
