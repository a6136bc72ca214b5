// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>
#include <variant>

#include "gpio_chips.h"
#include "gpio_choice.h"
#include "i18n.h"
#include "kernel_ports.h"
#include "parse_port_choice.h"
#include "system_text.h"
#include "wiring_words.h"
#include "wirings.h"

namespace command_line {

namespace {

const QString kProgram = QStringLiteral("varelto");

// Options QGuiApplication and QApplication take out of argv themselves (see qt6options(7)).
// They are known here only so that the panel's own reading lets them pass.
const char *const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon", "name",
    "style", "stylesheet", "qmljsdebugger", "dialogs", "fontengine",
};
const char *const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// --help for the lines of `wiring`.
QString helpText(const Wiring &wiring)
{
    const std::size_t lines = wiring.lineCount();
    const auto plain = [](const std::string &text) { return QString::fromStdString(text); };
    //: The whole of varelto --help.  Options, values and commands stay as they are; keep
    //: the columns lined up.  %1 is how many GPIO lines ("three"), %2 their places
    //: (L0,L1,L2), %3 the bytes they take ("1, 2 and 4"); %4 and %5 examples of as many
    //: lines of a Raspberry Pi ("17,27,22" and "17, 27 and 22"), %6 their pins
    //: ("11, 13, 15"), %7 lines of a USB adapter ("0,1,2").
    return i18n::translate("command_line", "Usage: varelto [--port PORT] [--wiring NAME] [--on-exit hold|release]\n"
        "       varelto --list-ports\n"
        "Control panel for a three-phase stepping device on a PC parallel port.\n"
        "\n"
        "Options:\n"
        "  -h, --help              Show this help and exit.\n"
        "  -v, --version           Show the version and exit.\n"
        "  --list-ports            Show the parallel ports and GPIO chips there are, and exit.\n"
        "  --port PORT             What drives the motor: a parallel port's data register,\n"
        "                          by I/O address (0x378 unless given) or ppdev device; or\n"
        "                          %1 GPIO lines, CHIP:%2, for bytes %3.\n"
        "                            varelto --port 0x278          the second port\n"
        "                            varelto --port 0xd010         a port on a PCI or PCIe card\n"
        "                            varelto --port /dev/parport1  a port by its device\n"
        "                            varelto --port gpiochip0:%4\n"
        "                                       a Raspberry Pi's GPIO%5 (pins %6)\n"
        "                            varelto --port cp2112_gpio:%7\n"
        "                                       a USB GPIO adapter by its chip's label\n"
        "  --wiring NAME           How the motor takes the lines (line i: data bit i, or\n"
        "                          the i-th GPIO line given); the states a step walks:\n"
        "                            three          3 lines: 1, 2, 4; the default\n"
        "                            three-half     3 lines: 1, 3, 2, 6, 4, 5\n"
        "                            unipolar-wave  4 lines: 1, 2, 4, 8 (ULN2003 IN1-IN4)\n"
        "                            unipolar-full  4 lines: 3, 6, 12, 9\n"
        "                            unipolar-half  4 lines: 1, 3, 2, 6, 4, 12, 8, 9 (28BYJ-48)\n"
        "                            bipolar-wave   4 lines: 1, 4, 2, 8 (L298N IN1-IN4 =\n"
        "                                           A+, A-, B+, B-)\n"
        "                            bipolar-full   4 lines: 5, 6, 10, 9\n"
        "                            bipolar-half   4 lines: 1, 5, 4, 6, 2, 10, 8, 9\n"
        "                            varelto --wiring unipolar-half --port gpiochip0:17,27,22,23\n"
        "  --on-exit hold|release  What the port keeps when the panel ends:\n"
        "                            hold     the last byte: the lit windings stay energised\n"
        "                                     (holding torque, warm windings); the default\n"
        "                            release  0: every winding off\n"
        "                            varelto --on-exit release\n"
        "\n"
        "The kernel's ports and their addresses: cat /proc/sys/dev/parport/parport*/base-addr\n"
        "Qt's own options (-platform, -display, -style ...) are taken as well.\n")
        .arg(i18n::translate(wiring_words::lineCount(lines)), plain(wiring_words::linePlaces(lines)),
             i18n::translate(wiring_words::statesAnd(wiring)), plain(wiring_words::headerLines(lines)),
             i18n::translate(wiring_words::headerLinesAnd(lines)), plain(wiring_words::headerPins(lines)),
             plain(wiring_words::adapterLines(lines)));
}

// How many lines `given` names where the default wiring's count is not it but another
// wiring's is: the user left out --wiring.
std::optional<std::size_t> gpioLinesOfAnotherWiring(const std::string &given, PortSystem &system)
{
    for (const Wiring &other : wirings::kAll) {
        if (other.lineCount() == Wiring::three().lineCount())
            continue;
        if (std::holds_alternative<PortChoice>(parsePortChoice(given, system, other)))
            return other.lineCount();
    }
    return std::nullopt;
}

Outcome usageError(const QString &problem)
{
    Outcome outcome;
    outcome.exitStatus = kUsageError;
    //: One line on standard error: %1 is what is wrong with the command line.
    outcome.error = i18n::translate("command_line", "%1; see varelto --help").arg(problem);
    return outcome;
}

// QCommandLineParser says "Unknown option 'x'." as a sentence; the line wants a clause.
QString clause(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text.replace(QLatin1Char('\n'), QLatin1String("; "));
}

// The parser's own words are Qt's, in English: the line says the same in the user's
// language.  The option's name is what the parser quotes.
QString parseProblem(const QCommandLineParser &parser)
{
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return i18n::translate("command_line", "unknown option '%1'").arg(system_text::escaped(unknown.first()));
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = text.lastIndexOf(QLatin1Char('\''));
    const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
    if (text.startsWith(QLatin1String("Missing value")) && !option.isEmpty())
        return i18n::translate("command_line", "missing value after '%1'").arg(system_text::escaped(option));
    if (text.startsWith(QLatin1String("Unexpected value")) && !option.isEmpty())
        return i18n::translate("command_line", "'%1' takes no value").arg(system_text::escaped(option));
    return clause(text);
}

// What --list-ports prints: every parallel port and GPIO chip, and who holds what.
QString portList(PortSystem &system)
{
    QString out = i18n::translate("command_line", "Parallel ports:\n");
    std::vector<KernelPort> ports;
    if (kernelPorts(system, ports) < 0 || ports.empty())
        out += i18n::translate("command_line", "  none (sudo modprobe -a parport_pc ppdev loads their drivers)\n");
    for (const auto &port : ports) {
        const auto holders = portHolders(system, port.number);
        QString held;
        for (const auto &name : holders)
            held += (held.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(name);
        //: One parallel port: its name, address, device and who holds it.
        out += i18n::translate("command_line", "  parport%1 at %2, /dev/parport%1: %3\n")
                   .arg(port.number)
                   .arg(QString::fromStdString(hexAddress(port.base)))
                   .arg(held.isEmpty() ? i18n::translate("command_line", "free")
                                       : i18n::translate("command_line", "held by %1").arg(held));
    }
    out += i18n::translate("command_line", "GPIO chips:\n");
    std::vector<GpioChip> chips;
    int denied = 0;
    gpioChips(system, chips, &denied);
    if (chips.empty() && denied == 0)
        out += i18n::translate("command_line", "  none\n");
    for (const auto &chip : chips) {
        QString used;
        const int fd = system.openGpioChip(chip.device);
        for (unsigned offset = 0; fd >= 0 && offset < chip.lines; ++offset) {
            GpioLine line;
            if (gpioLineInfo(system, fd, offset, line) == 0 && line.used)
                used += (used.isEmpty() ? QString() : QStringLiteral(", "))
                    + QStringLiteral("%1 %2").arg(offset).arg(QString::fromStdString(line.consumer));
        }
        if (fd >= 0)
            system.close(fd);
        //: One GPIO chip: its name, label, number of lines, device and the lines in use.
        out += i18n::translate("command_line", "  %1 [%2], %3 lines, %4: %5\n")
                   .arg(QString::fromStdString(chip.name), QString::fromStdString(chip.label))
                   .arg(chip.lines)
                   .arg(QString::fromStdString(chip.device))
                   .arg(used.isEmpty() ? i18n::translate("command_line", "no line in use")
                                       : i18n::translate("command_line", "in use: %1").arg(used));
    }
    if (denied > 0)
        out += i18n::translate("command_line", "  %1 more you may not open (see man varelto: group gpio)\n").arg(denied);
    return out;
}

} // namespace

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
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption onExit(QStringLiteral("on-exit"), QString(), QStringLiteral("WHAT"));
    const QCommandLineOption wiring(QStringLiteral("wiring"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"), QString());
    parser.addOptions({help, version, listPorts, port, wiring, onExit});
    for (const char *name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
    for (const char *name : kQtFlags)
        parser.addOption(QCommandLineOption(QLatin1String(name)));

    if (!parser.parse(arguments))
        return usageError(parseProblem(parser));

    if (parser.isSet(help)) {
        Outcome outcome;
        outcome.out = helpText(outcome.options.wiring);
        return outcome;
    }
    if (parser.isSet(version)) {
        Outcome outcome;
        outcome.out = kProgram + QStringLiteral(" ") + QStringLiteral(VARELTO_VERSION "\n");
        return outcome;
    }
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty())
        return usageError(i18n::translate("command_line", "unexpected argument '%1'").arg(system_text::escaped(stray.first())));
    if (parser.isSet(listPorts)) {
        Outcome outcome;
        outcome.out = portList(system);
        return outcome;
    }

    Outcome outcome;
    outcome.run = true;
    for (const auto *option : {&port, &wiring, &onExit}) {
        if (parser.values(*option).size() > 1)
            return usageError(i18n::translate("command_line", "--%1 given more than once")
                                  .arg(option->names().first()));
    }
    // Before the port: the wiring says how many GPIO lines it takes.
    if (parser.isSet(wiring)) {
        const QString value = parser.value(wiring);
        const auto chosen = wirings::named(value.toStdString());
        if (!chosen)
            //: %2 lists the wirings' names: "three, three-half, ... or bipolar-half".
            return usageError(i18n::translate("command_line", "invalid value '%1' for --wiring: use %2")
                                  .arg(system_text::escaped(value), i18n::translate(wiring_words::wiringNames(0))));
        outcome.options.wiring = *chosen;
    }
    if (parser.isSet(port)) {
        const std::string given = parser.value(port).toStdString();
        auto choice = parsePortChoice(given, system, outcome.options.wiring);
        if (const auto *problem = std::get_if<Message>(&choice)) {
            if (!parser.isSet(wiring))
                if (const auto lines = gpioLinesOfAnotherWiring(given, system))
                    return usageError(i18n::translate("command_line", "invalid port '%1': %2 GPIO lines need "
                                                                        "--wiring %3")
                                          .arg(system_text::escaped(QString::fromStdString(given)),
                                               i18n::translate(wiring_words::lineCount(*lines)),
                                               i18n::translate(wiring_words::wiringNames(*lines))));
            return usageError(i18n::translate(*problem));
        }
        outcome.options.port = std::get<PortChoice>(std::move(choice));
        // A line given twice, by offset and by name, is told before anything is claimed:
        // the kernel would refuse it as if another program held it.
        if (const auto twice = gpioLinesNamedTwice(outcome.options.port, given, system))
            return usageError(i18n::translate(*twice));
    }
    if (parser.isSet(onExit)) {
        const QString value = parser.value(onExit);
        if (value == QLatin1String("release"))
            outcome.options.onExit = OnExit::Release;
        else if (value != QLatin1String("hold"))
            return usageError(i18n::translate("command_line", "invalid value '%1' for --on-exit: "
                                                                "use hold or release").arg(system_text::escaped(value)));
    }
    // The last one given, as Qt takes it.
    for (const auto &[name, value] : {std::pair{"platform", &outcome.options.platform},
                                      std::pair{"display", &outcome.options.display}}) {
        if (parser.isSet(QLatin1String(name)))
            *value = parser.values(QLatin1String(name)).constLast();
    }
    return outcome;
}

} // namespace command_line
