// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <langinfo.h>

#include "system_text.h"

// Text from the system and the user in one of the panel's lines.
class TestSystemText : public QObject
{
    Q_OBJECT

private slots:
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void textInALatin1Locale_data();
    void textInALatin1Locale();

private:
    // A Latin-1 locale, where the C library speaks 8-bit Spanish; empty when none is here.
    static QByteArray latin1Locale();
};

void TestSystemText::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "/dev/parport0" << "/dev/parport0";
    QTest::newRow("a newline") << "0x378\nvarelto: fake" << "0x378\\nvarelto: fake";
    QTest::newRow("a terminal's escape") << "\x1b[2J\x1b[31mred" << "\\x1b[2J\\x1b[31mred";
    QTest::newRow("tab, return, DEL") << "a\tb\rc\x7f" << "a\\tb\\rc\\x7f";
    QTest::newRow("letters beyond ASCII stay") << QString::fromUtf8("puerto año") << QString::fromUtf8("puerto año");
}

void TestSystemText::controlCharactersAreEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(system_text::escaped(text), shown);
}

QByteArray TestSystemText::latin1Locale()
{
    for (const char *name : {"es_ES.ISO-8859-1", "es_ES", "en_GB.ISO-8859-1", "en_US.ISO-8859-1"}) {
        if (std::setlocale(LC_ALL, name) && std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0)
            return name;
    }
    return {};
}

void TestSystemText::textInALatin1Locale_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("permission denied") << "permission denied";
    QTest::newRow("Spanish, 8-bit") << QByteArray("Operaci\xf3n no permitida") << QString::fromUtf8("Operación no permitida");
    QTest::newRow("a device named in Latin-1") << QByteArray("/dev/puerto\xf1") << QString::fromUtf8("/dev/puertoñ");
}

// The system's words and names arrive in the locale's encoding; Qt would take them for
// UTF-8 and show replacement characters.  Out again, they are in the same encoding.
void TestSystemText::textInALatin1Locale()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QByteArray locale = latin1Locale();
    if (locale.isEmpty())
        QSKIP("no Latin-1 locale is installed here");
    const QString in = system_text::fromLocale(bytes);
    const QByteArray out = system_text::toLocale(in);
    QVERIFY2(!system_text::forError(EPERM).contains(QChar::ReplacementCharacter), locale.constData());
    std::setlocale(LC_ALL, "C.UTF-8");
    QCOMPARE(in, text);
    QCOMPARE(out, bytes);
}

QTEST_GUILESS_MAIN(TestSystemText)
#include "tst_system_text.moc"
