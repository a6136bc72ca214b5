// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <map>

#include "i18n.h"

// Which language the panel speaks, read from the environment as every program that
// uses gettext reads it.
class TestI18n : public QObject
{
    Q_OBJECT

private slots:
    // Each row of the data slot below feeds this slot's test through the column names, with an
    // environment and the language the panel should pick from it.
    void languageComesFromTheLocale_data();
    void languageComesFromTheLocale();
    void spanishWordsAreLoadedAndEnglishIsTheSource();
};

void TestI18n::languageComesFromTheLocale_data()
{
    QTest::addColumn<QString>("environment"); // NAME=value pairs, blank separated
    QTest::addColumn<QString>("language");

    // English is the answer with nothing set, with C, C.UTF-8 or POSIX, and with a language the
    // panel lacks such as fr. Every Spanish form gives es, whether it has a region, a codeset or a
    // modifier.
    QTest::newRow("nothing set") << "" << "en";
    QTest::newRow("Spanish LANG") << "LANG=es_ES.UTF-8" << "es";
    QTest::newRow("Mexican Spanish") << "LANG=es_MX.UTF-8" << "es";
    QTest::newRow("Spanish with a modifier") << "LANG=es_ES@euro" << "es";
    QTest::newRow("bare language") << "LANG=es" << "es";
    QTest::newRow("C.UTF-8") << "LANG=C.UTF-8" << "en";
    QTest::newRow("C") << "LANG=C" << "en";
    QTest::newRow("POSIX") << "LANG=POSIX" << "en";
    QTest::newRow("a language the panel lacks") << "LANG=fr_FR.UTF-8" << "en";
    QTest::newRow("British English") << "LANG=en_GB.UTF-8" << "en";
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. An LC_ALL present but empty counts as
    // unset.
    QTest::newRow("LC_MESSAGES over LANG") << "LANG=en_US.UTF-8 LC_MESSAGES=es_ES.UTF-8" << "es";
    QTest::newRow("LC_ALL over LC_MESSAGES") << "LC_MESSAGES=es_ES.UTF-8 LC_ALL=C.UTF-8" << "en";
    QTest::newRow("LC_ALL Spanish over English LANG") << "LANG=en_US.UTF-8 LC_ALL=es_ES.UTF-8" << "es";
    QTest::newRow("empty LC_ALL is not set") << "LC_ALL= LANG=es_ES.UTF-8" << "es";
    // LANGUAGE is a colon list in which the first entry the panel speaks wins, and that can be
    // English: "en:es" gives en. It counts only when the locale is set and is not C.
    QTest::newRow("LANGUAGE over the locale") << "LANG=en_US.UTF-8 LANGUAGE=es" << "es";
    QTest::newRow("LANGUAGE's first the panel speaks") << "LANG=de_DE.UTF-8 LANGUAGE=fr:es_ES:en" << "es";
    QTest::newRow("LANGUAGE's order counts") << "LANG=es_ES.UTF-8 LANGUAGE=en:es" << "en";
    QTest::newRow("LANGUAGE without one the panel speaks") << "LANG=es_ES.UTF-8 LANGUAGE=fr:de" << "en";
    QTest::newRow("LANGUAGE is ignored in the C locale") << "LANG=C.UTF-8 LANGUAGE=es" << "en";
    QTest::newRow("LANGUAGE is ignored with no locale") << "LANGUAGE=es" << "en";
}

void TestI18n::languageComesFromTheLocale()
{
    QFETCH(QString, environment);
    QFETCH(QString, language);

    // Each pair is cut at its first '=' only, so "LANG=es_ES.UTF-8" gives key LANG and value
    // es_ES.UTF-8, and "LC_ALL=" gives LC_ALL an empty value.
    std::map<QByteArray, QByteArray> variables;
    for (const QString &pair : environment.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        variables[pair.section(QLatin1Char('='), 0, 0).toLatin1()] = pair.section(QLatin1Char('='), 1).toLatin1();
    // languageFor asks this lookup instead of the process environment, so no row has to set or
    // unset real variables. A name not in the row gives an empty QByteArray.
    const auto lookUp = [&](const char *name) {
        const auto it = variables.find(name);
        return it == variables.end() ? QByteArray() : it->second;
    };
    QCOMPARE(i18n::languageFor(lookUp), language);
}

// load changes what language() and translate report from then on, so this order matters: es, then
// back to en, then fr.
void TestI18n::spanishWordsAreLoadedAndEnglishIsTheSource()
{
    i18n::load(QStringLiteral("es"));
    QCOMPARE(i18n::language(), QStringLiteral("es"));
    QCOMPARE(i18n::translate("PortCaption", "simulated"), QStringLiteral("simulado"));
    i18n::load(QStringLiteral("en"));
    QCOMPARE(i18n::language(), QStringLiteral("en"));
    QCOMPARE(i18n::translate("PortCaption", "simulated"), QStringLiteral("simulated"));
    // A language without words of its own speaks English.
    i18n::load(QStringLiteral("fr"));
    // Loading fr reports en rather than fr.
    QCOMPARE(i18n::language(), QStringLiteral("en"));
    QCOMPARE(i18n::translate("PortCaption", "simulated"), QStringLiteral("simulated"));
}

QTEST_GUILESS_MAIN(TestI18n)
#include "tst_i18n.moc"
