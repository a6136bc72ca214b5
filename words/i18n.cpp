// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "i18n.h"

#include "system_text.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdlib>

namespace i18n {

namespace {

// The .qm files are compiled into the program under :/i18n/ (window/CMakeLists.txt).
const QString kQmDirectory = QStringLiteral(":/i18n");
const QString kQmPrefix = QStringLiteral("varelto_");
// English is the source language: it needs no words of its own, only its plural forms.
const QString kEnglish = QStringLiteral("en");
const QStringList kSpoken = {kEnglish, QStringLiteral("es")};

QTranslator &translator()
{
    static QTranslator words;
    return words;
}

QString &chosen()
{
    static QString language = kEnglish;
    return language;
}

// "es_ES.UTF-8@euro" -> "es".  The panel's words differ by language only.
QString languageOf(const QByteArray &locale)
{
    QString name = QString::fromLatin1(locale);
    name.truncate(name.indexOf(QLatin1Char('@')) < 0 ? name.size() : name.indexOf(QLatin1Char('@')));
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    name.truncate(name.indexOf(QLatin1Char('_')) < 0 ? name.size() : name.indexOf(QLatin1Char('_')));
    return name.toLower();
}

bool isCLocale(const QByteArray &locale)
{
    return locale == "C" || locale == "POSIX" || locale.startsWith("C.");
}

} // namespace

QString languageFor(const std::function<QByteArray(const char *)> &variable)
{
    QByteArray locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = variable(name);
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || isCLocale(locale))
        return kEnglish;
    // LANGUAGE, where set, is the list of languages in the user's order of preference; it
    // stands in for the locale's language entirely.
    if (const QByteArray list = variable("LANGUAGE"); !list.isEmpty()) {
        for (const QByteArray &entry : list.split(':')) {
            if (isCLocale(entry))
                return kEnglish;
            if (const QString language = languageOf(entry); kSpoken.contains(language))
                return language;
        }
        return kEnglish;
    }
    const QString language = languageOf(locale);
    return kSpoken.contains(language) ? language : kEnglish;
}

QString userLanguage()
{
    return languageFor([](const char *name) { return qgetenv(name); });
}

void load(const QString &language)
{
    chosen() = language.isEmpty() ? userLanguage() : language;
    if (!translator().load(kQmPrefix + chosen(), kQmDirectory))
        chosen() = kEnglish; // the program's own texts are English
}

QString language()
{
    return chosen();
}

void install()
{
    QCoreApplication::installTranslator(&translator());
}

QString translate(const char *context, const char *source, const char *disambiguation, int n)
{
    QString text = translator().translate(context, source, disambiguation, n);
    if (text.isNull())
        text = QString::fromUtf8(source);
    if (n >= 0)
        text.replace(QLatin1String("%n"), QString::number(n));
    return text;
}

// What fills a place comes from the system or the user: a device's name, the system's
// error words in its locale's encoding.  Converted on its own, before it meets the
// translated words, and with its control characters shown as escapes.
QString translate(const Message &message)
{
    if (!message.text)
        return system_text::escaped(system_text::fromLocale(QByteArray::fromStdString(message.literal)));
    const QString text = translate("PortStatus", message.text);
    QString out;
    out.reserve(text.size());
    // Each %N in one pass, as Message::render does: a filling is never read for places.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1')
            && text[i + 1] <= QLatin1Char('9')) {
            const auto place = static_cast<std::size_t>(text[i + 1].unicode() - u'1');
            if (place < message.args.size()) {
                out += translate(message.args[place]);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace i18n
