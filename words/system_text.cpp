// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_text.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

namespace system_text {

namespace {

// Whether text in the locale's encoding is UTF-8 as it is.  Plain ASCII (the C locale)
// counts too: translated words may still come, and a terminal today reads UTF-8.
bool utf8Locale(const char *codeset)
{
    return !codeset || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

} // namespace

QString fromLocale(const QByteArray &text)
{
    const char *codeset = ::nl_langinfo(CODESET);
    if (utf8Locale(codeset))
        return QString::fromUtf8(text);
    const iconv_t convert = ::iconv_open("UTF-8", codeset);
    if (convert == reinterpret_cast<iconv_t>(-1))
        return QString::fromUtf8(text);
    // UTF-8 takes at most four bytes for a character any 8-bit set has.
    QByteArray out(text.size() * 4, '\0');
    char *in = const_cast<char *>(text.constData()); // iconv's signature, not a write
    std::size_t inLeft = static_cast<std::size_t>(text.size());
    char *to = out.data();
    std::size_t toLeft = static_cast<std::size_t>(out.size());
    const std::size_t done = ::iconv(convert, &in, &inLeft, &to, &toLeft);
    ::iconv_close(convert);
    if (done == static_cast<std::size_t>(-1))
        return QString::fromUtf8(text);
    out.truncate(out.size() - static_cast<qsizetype>(toLeft));
    return QString::fromUtf8(out);
}

QByteArray toLocale(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *codeset = ::nl_langinfo(CODESET);
    if (utf8Locale(codeset))
        return utf8;
    const iconv_t convert = ::iconv_open((QByteArray(codeset) + "//TRANSLIT").constData(), "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1))
        return utf8;
    QByteArray out(utf8.size() * 2 + 8, '\0');
    char *in = const_cast<char *>(utf8.constData());
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char *to = out.data();
    std::size_t toLeft = static_cast<std::size_t>(out.size());
    while (inLeft > 0) {
        if (::iconv(convert, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ || toLeft == 0)
            break;
        // A character the encoding cannot take, even approximately: one '?' for it.
        *to++ = '?';
        --toLeft;
        std::size_t skip = 1;
        while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xc0) == 0x80)
            ++skip;
        in += skip;
        inLeft -= skip;
    }
    ::iconv_close(convert);
    out.truncate(out.size() - static_cast<qsizetype>(toLeft));
    return out;
}

QString forError(int error)
{
    char buffer[256];
    // The GNU strerror_r: it may return its own static text rather than fill the buffer.
    const char *words = ::strerror_r(error, buffer, sizeof buffer);
    return fromLocale(QByteArray(words));
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.category() != QChar::Other_Control) {
            out += c;
        } else if (u == u'\n') {
            out += QLatin1String("\\n");
        } else if (u == u'\t') {
            out += QLatin1String("\\t");
        } else if (u == u'\r') {
            out += QLatin1String("\\r");
        } else {
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace system_text
