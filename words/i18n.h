// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

#include "message.h"

// The panel's own words in the user's language.  The texts the panel adds to its
// window's own captions (the caption's state word, the tooltip, the status line, the
// notification, --help and the option errors) are written in English and translated
// from .ts files in window/translations/; "Varelto", "Sentido de giro", "Velocidad",
// "<<", ">>", "+" and "-" are the window's own captions and stay as they are in every
// language.
namespace i18n {

// The language of the panel's words for an environment read through `variable`: the
// first of LANGUAGE's entries the panel has words for (English when it has none), else
// the language of LC_ALL, LC_MESSAGES or LANG, the first one set; English when that is
// not one the panel speaks.  As for every program that uses gettext, LANGUAGE is not
// looked at when the locale is C or POSIX: such a user asked for the untranslated
// program.  "es" or "en".
QString languageFor(const std::function<QByteArray(const char *)> &variable);

// languageFor() this process's environment.
QString userLanguage();

// Loads the words of `language` ("es", "en"); the ones of userLanguage() when empty.
// Call once, before the first text is wanted; the command line is read right after.
void load(const QString &language = {});

// The language load() chose.
QString language();

// Hands the loaded words to the application, so that every tr() uses them too.  After
// the QApplication is made.
void install();

// `source` of `context` in the loaded language; `source` itself where there is no
// translation.  Works before the QApplication exists, where tr() cannot: for the command
// line and the start-up checks.  lupdate reads the calls as QCoreApplication::translate.
QString translate(const char *context, const char *source, const char *disambiguation = nullptr,
                  int n = -1);

// A line of the port layer's in the loaded language: its words, marked for lupdate in the
// context "PortStatus", translated, and its places filled.  Safe on any thread.
QString translate(const Message &message);

} // namespace i18n
