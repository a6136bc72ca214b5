// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <fontconfig/fontconfig.h>

#include <locale.h>

#include <system_error>

namespace fonts {

namespace {

// Humanist sans-serifs close to Tahoma and MS Sans Serif, best first.
const QStringList kCloseSans = {
    QStringLiteral("DejaVu Sans"),
    QStringLiteral("Liberation Sans"),
    QStringLiteral("FreeSans"),
};

constexpr qreal kSmallestPointSize = 4.0;
constexpr qreal kShrinkStep = 0.25;

// fontconfig reads its configuration with the C library's character functions, which
// under the user's UTF-8 locale cost several times what they cost under "C" (seen on an
// emulated CPU: 8 s against 1.5 s); nothing it reads at start depends on the locale.
void initFontconfig()
{
    const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t before = plain ? uselocale(plain) : locale_t(nullptr);
    FcInit();
    if (plain) {
        uselocale(before);
        freelocale(plain);
    }
}

} // namespace

WarmUp::WarmUp(bool ownThread)
{
    if (ownThread) {
        try {
            m_thread = std::thread([] { initFontconfig(); });
            return;
        } catch (const std::system_error &) {
            // No thread to be had (a process limit, say): the same work, on this thread.
        }
    }
    initFontconfig();
}

WarmUp::~WarmUp()
{
    wait();
}

void WarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

const std::vector<StandIn> &standIns()
{
    static const std::vector<StandIn> list = {
        // Regular only.  fonts-wine's tahomabd.ttf has Tahoma Bold's widths but regular
        // strokes: outlines and 13-pixel bitmaps alike are no heavier than tahoma.ttf's.
        // Registered, it would be the family's bold face and drawn as it is; without it,
        // bold is asked of a family with a regular face only, and Qt's FreeType engine
        // emboldens the outlines (about a pixel at 13 px).
        {QStringLiteral("Tahoma"), {QStringLiteral("tahoma.ttf")}},
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("ms_sans_serif.ttf")}},
    };
    return list;
}

QStringList ensurePanelFamilies(const QString &dir)
{
    QStringList loaded;
    for (const StandIn &s : standIns()) {
        if (QFontDatabase::hasFamily(s.family))
            continue;
        // What the files bring is known from loading them: asking the database again
        // would cost a fontconfig substitution per family.
        bool brought = false;
        for (const QString &file : s.files) {
            const QString path = QDir(dir).filePath(file);
            if (!QFileInfo::exists(path))
                continue;
            if (const int id = QFontDatabase::addApplicationFont(path); id >= 0)
                brought = brought
                    || QFontDatabase::applicationFontFamilies(id).contains(s.family, Qt::CaseInsensitive);
        }
        if (brought)
            loaded << s.family;
    }
    return loaded;
}

bool drawsAt(const QString &family, qreal pointSize, bool bold)
{
    // Listed under exactly this name (an alias to another family would not draw as
    // `family` anyway); cheaper than hasFamily(), which asks fontconfig for aliases.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return false;
    QFont f;
    f.setFamilies({family});
    f.setPointSizeF(pointSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    const QFontInfo drawn(f);
    // A bitmap family (fonts-wine's MS Sans Serif carries 13 px only) is drawn at its
    // own size whatever is asked: a 13 px "+" is no stand-in for an 18 pt one.
    return drawn.family() == family && qAbs(drawn.pointSizeF() - pointSize) < 0.5;
}

QFont panelFont(const QString &family, qreal pointSize, bool bold)
{
    QFont f;
    QStringList families{family};
    if (!drawsAt(family, pointSize, bold)) {
        for (const QString &close : kCloseSans) {
            if (drawsAt(close, pointSize, bold)) {
                families = {close};
                break;
            }
        }
    }
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

QString drawnFamily(const QFont &font)
{
    return QFontInfo(font).family();
}

bool fits(const QFont &font, const QString &text, QSize box)
{
    const QFontMetricsF fm(font);
    return fm.horizontalAdvance(text) <= box.width() && fm.height() <= box.height();
}

QFont fitted(QFont font, const QString &text, QSize box)
{
    while (!fits(font, text, box) && font.pointSizeF() - kShrinkStep >= kSmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - kShrinkStep);
    return font;
}

} // namespace fonts
