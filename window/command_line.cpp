// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <variant>

namespace command_line {

namespace {

// Starts every usage error line and the version line.
const QString kProgram = QStringLiteral("varelto");

// Options QGuiApplication and QApplication take out of argv themselves (see qt6options(7)).
// They are known here only so that the panel's own reading lets them pass.
const char *const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon", "name",
    "style", "stylesheet", "qmljsdebugger", "dialogs", "fontengine",
};
// Qt's flags take no value. They are registered only so that parse() does not report them as
// unknown options.
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Printed as it stands for -h or --help; its words are not passed through translation.
QString helpText()
{
    return QStringLiteral(
        "Usage: varelto [--port PORT] [--on-exit hold|release]\n"
        "Control panel for a three-phase stepping device on a PC parallel port.\n"
        "\n"
        "Options:\n"
        "  -h, --help              Show this help and exit.\n"
        "  -v, --version           Show the version and exit.\n"
        "  --port PORT             The parallel port whose data register drives the motor:\n"
        "                          an I/O address (0x378 unless given) or a ppdev device.\n"
        "                            varelto --port 0x278          the second port\n"
        "                            varelto --port 0xd010         a port on a PCI or PCIe card\n"
        "                            varelto --port /dev/parport1  a port by its device\n"
        "  --on-exit hold|release  What the port keeps when the panel ends:\n"
        "                            hold     the last byte: one winding stays energised\n"
        "                                     (holding torque, a warm winding); the default\n"
        "                            release  0: every winding off\n"
        "                            varelto --on-exit release\n"
        "\n"
        "The kernel's ports and their addresses: cat /proc/sys/dev/parport/parport*/base-addr\n"
        "Qt's own options (-platform, -display, -style ...) are taken as well.\n");
}

// Builds a one-line error with the usage exit status, for example "varelto: --port given more than
// once; see varelto --help".
Outcome usageError(const QString &problem)
{
    Outcome outcome;
    outcome.exitStatus = kUsageError;
    outcome.error = kProgram + QStringLiteral(": ") + problem
        + QStringLiteral("; see varelto --help");
    return outcome;
}

// QCommandLineParser says "Unknown option 'x'." as a sentence; the line wants a clause.
QString clause(QString text)
{
    // Every trailing dot is dropped and the first letter is lowered, so "Unknown option 'x'."
    // becomes "unknown option 'x'". Newlines become "; " so the message stays on one line.
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Guards the indexing of text[0] when the text is empty.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text.replace(QLatin1Char('\n'), QLatin1String("; "));
}

} // namespace

// argv[0] is kept because QCommandLineParser takes the first argument as the program's name.
// Arguments are decoded in the locale's 8-bit encoding.
QStringList fromArgv(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

Outcome parse(const QStringList &arguments, PortSystem &system)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words: "-platform" is one option, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions are empty because helpText is written out by hand and the parser's own help
    // is never used.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption onExit(QStringLiteral("on-exit"), QString(), QStringLiteral("WHAT"));
    parser.addOptions({help, version, port, onExit});
    // Qt's valued options are registered with a value so that "-platform xcb" consumes "xcb"
    // instead of leaving it as a stray positional argument.
    for (const char *name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char *name : kQtFlags)
        parser.addOption(QCommandLineOption(QLatin1String(name)));

    // parse, unlike process, neither prints nor exits. Its error text is turned into an Outcome
    // instead.
    if (!parser.parse(arguments))
        return usageError(clause(parser.errorText()));

    // Help is checked before version and before any other check, so "--help --version extra" still
    // prints help.
    if (parser.isSet(help)) {
        Outcome outcome;
        outcome.out = helpText();
        return outcome;
    }
    if (parser.isSet(version)) {
        Outcome outcome;
        outcome.out = kProgram + QStringLiteral(" ") + QStringLiteral(VARELTO_VERSION "\n");
        return outcome;
    }
    // Only the first stray argument is named in the error.
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(stray.first()));

    Outcome outcome;
    // run is set before the options are checked. Every later failure returns a fresh Outcome from
    // usageError, so an error never carries run.
    outcome.run = true;
    // A repeated --port or --on-exit is an error; the last value does not win.
    for (const auto *option : {&port, &onExit}) {
        if (parser.values(*option).size() > 1)
            return usageError(QStringLiteral("--%1 given more than once").arg(option->names().first()));
    }
    if (parser.isSet(port)) {
        // parsePortChoice returns either the problem as a string or a PortChoice.
        auto choice = parsePortChoice(parser.value(port).toStdString(), system);
        if (const auto *problem = std::get_if<std::string>(&choice))
            return usageError(QString::fromStdString(*problem));
        outcome.options.port = std::get<PortChoice>(std::move(choice));
    }
    // Only "release" changes the default and "hold" leaves it as it is. The match is
    // case-sensitive, so "Release" is rejected.
    if (parser.isSet(onExit)) {
        const QString value = parser.value(onExit);
        if (value == QLatin1String("release"))
            outcome.options.onExit = OnExit::Release;
        else if (value != QLatin1String("hold"))
            return usageError(QStringLiteral("invalid value '%1' for --on-exit: "
                                             "use hold or release").arg(value));
    }
    return outcome;
}

} // namespace command_line
