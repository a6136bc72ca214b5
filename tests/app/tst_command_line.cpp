// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include "command_line.h"
#include "i18n.h"
#include "scripted_port_system.h"

// Registering PortChoice and OnExit as metatypes lets QTest::addColumn and QFETCH carry them as
// columns of the data tables below.
Q_DECLARE_METATYPE(PortChoice)
Q_DECLARE_METATYPE(command_line::OnExit)

using command_line::OnExit;

namespace {

// Builds the argument list main would receive: the program name first, then the line split on
// spaces with empty pieces dropped. An empty line gives the program name alone, and no quoting is
// handled, so no test value may hold a space.
QStringList argv(const QString &line)
{
    return QStringList{QStringLiteral("varelto")} + line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void startsThePanel_data();
    void startsThePanel();
    void choosesTheWiring_data();
    void choosesTheWiring();
    void endsAtOnce_data();
    void endsAtOnce();
    void qtsDisplayOptionsAreKeptForTheStartUp();
    void listsThePortsAndChipsAndWhoHoldsThem();
    void aGpioLineNamedTwiceIsRefusedBeforeAnythingIsClaimed_data();
    void aGpioLineNamedTwiceIsRefusedBeforeAnythingIsClaimed();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();
};

// Each row pairs an argument line with the port and exit behaviour parse must settle on when it
// lets the panel run. Rows without --port expect the default port, and rows without --on-exit
// expect Hold.
void TestCommandLine::startsThePanel_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<PortChoice>("port");
    QTest::addColumn<OnExit>("onExit");

    const auto lpt1 = PortChoice::defaultPort();
    QTest::newRow("no argument: as it always was") << "" << lpt1 << OnExit::Hold;
    QTest::newRow("second port") << "--port 0x278" << PortChoice::at(0x278) << OnExit::Hold;
    // 632 is the decimal spelling of 0x278 (2*256 + 7*16 + 8), so this row shows that a decimal
    // address is read as well as a hexadecimal one, and that --port=VALUE means the same as --port
    // VALUE.
    QTest::newRow("value after =") << "--port=632" << PortChoice::at(0x278) << OnExit::Hold;
    QTest::newRow("device") << "--port /dev/parport1" << PortChoice::deviceNode("/dev/parport1") << OnExit::Hold;
    QTest::newRow("release") << "--on-exit release" << lpt1 << OnExit::Release;
    QTest::newRow("hold said") << "--on-exit=hold" << lpt1 << OnExit::Hold;
    // 0xd010 is neither of the two usual addresses, so an address is not limited to those, and the
    // two options may come in either order.
    QTest::newRow("both, any order") << "--on-exit release --port 0xd010" << PortChoice::at(0xd010)
                                     << OnExit::Release;
    // Qt's own options are QApplication's to take.
    QTest::newRow("Qt's platform") << "-platform offscreen" << lpt1 << OnExit::Hold;
    // The Qt option's value must be passed over with it; otherwise "offscreen" would be refused as
    // a stray argument and the --port after it would not be reached.
    QTest::newRow("Qt's platform, double dash") << "--platform offscreen --port 0x278"
                                                << PortChoice::at(0x278) << OnExit::Hold;
    QTest::newRow("Qt's display and style") << "-display :3 -style=fusion -reverse" << lpt1 << OnExit::Hold;
}

// parse runs against the scripted machine; if it refuses, QVERIFY2 prints its error text. A run
// that starts the panel must leave both output and error empty.
void TestCommandLine::startsThePanel()
{
    QFETCH(QString, arguments);
    QFETCH(PortChoice, port);
    QFETCH(OnExit, onExit);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto outcome = command_line::parse(argv(arguments), sys);
    QVERIFY2(outcome.run, qPrintable(outcome.error));
    QVERIFY(outcome.error.isEmpty());
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(outcome.options.port, port);
    QCOMPARE(outcome.options.onExit, onExit);
}

// The lines column counts the GPIO lines in the chosen port. Every parallel-port row expects 0, so
// naming a wiring alone never turns the port into GPIO lines.
void TestCommandLine::choosesTheWiring_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("wiring");
    QTest::addColumn<int>("lines"); // GPIO lines taken, 0 for the parallel port

    QTest::newRow("none: three") << "" << "three" << 0;
    // One row per wiring name on the parallel port; addRow formats the name into the row title, so
    // a failing row names its wiring.
    for (const char *name : {"three", "three-half", "unipolar-wave", "unipolar-full", "unipolar-half",
                             "bipolar-wave", "bipolar-full", "bipolar-half"})
        QTest::addRow("%s on the parallel port", name) << QStringLiteral("--wiring %1").arg(QLatin1String(name))
                                                       << name << 0;
    QTest::newRow("four GPIO lines, after =") << "--wiring=unipolar-half --port gpiochip0:0,1,2,3"
                                              << "unipolar-half" << 4;
    // The chip is named here by its label. Because the wiring comes after the port, the check of
    // line count against wiring cannot happen while --port is read. It must wait until every
    // option is in, as the "four lines, no wiring" row below confirms by failing.
    QTest::newRow("wiring after the port") << "--port cp2112_gpio:4,5,6,7 --wiring bipolar-full"
                                           << "bipolar-full" << 4;
    QTest::newRow("three GPIO lines for half steps") << "--wiring three-half --port gpiochip0:0,1,2"
                                                     << "three-half" << 3;
}

void TestCommandLine::choosesTheWiring()
{
    QFETCH(QString, arguments);
    QFETCH(QString, wiring);
    QFETCH(int, lines);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto outcome = command_line::parse(argv(arguments), sys);
    QVERIFY2(outcome.run, qPrintable(outcome.error));
    // name() is read through data() and size() with an explicit length, so no terminating zero is
    // relied on.
    const auto name = outcome.options.wiring.name();
    QCOMPARE(QString::fromUtf8(name.data(), qsizetype(name.size())), wiring);
    QCOMPARE(int(outcome.options.port.lines.size()), lines);
}

// status is the exit status parse asks for: 0 for help and version, 2 for every refused line. out
// and error hold fragments matched with contains, so an empty out column accepts any output.
void TestCommandLine::endsAtOnce_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // a piece of what goes to standard output
    QTest::addColumn<QString>("error"); // a piece of the one line on standard error

    QTest::newRow("help") << "--help" << 0 << "--port PORT" << "";
    QTest::newRow("help, short") << "-h" << 0 << "--on-exit hold|release" << "";
    // --help is honoured even though the earlier --port value would be refused, so help does not
    // depend on every other option being valid.
    QTest::newRow("help wins over a bad port") << "--port /dev/null --help" << 0 << "Usage: varelto" << "";
    // VARELTO_VERSION is pasted into the literal, so it must be a string literal; the trailing
    // newline is part of the expected output.
    QTest::newRow("version") << "--version" << 0 << "varelto " VARELTO_VERSION "\n" << "";
    QTest::newRow("version, short") << "-v" << 0 << "varelto " VARELTO_VERSION "\n" << "";
    // The option is named in the message without its leading dashes, for long and short options
    // alike.
    QTest::newRow("unknown option") << "--prot 0x278" << 2 << "" << "unknown option 'prot'";
    QTest::newRow("unknown short option") << "-x" << 2 << "" << "unknown option 'x'";
    QTest::newRow("missing value") << "--port" << 2 << "" << "missing value after '--port'";
    QTest::newRow("stray argument") << "0x278" << 2 << "" << "unexpected argument '0x278'";
    QTest::newRow("port twice") << "--port 0x278 --port 0x378" << 2 << "" << "--port given more than once";
    // 0x10000 is one past 0xffff, the top of the accepted range.
    QTest::newRow("address too large") << "--port 0x10000" << 2 << "" << "between 0x1 and 0xffff";
    QTest::newRow("not an address") << "--port lpt1" << 2 << "" << "invalid port 'lpt1'";
    // Both paths exist but are not parallel-port devices; telling them apart is the one question
    // put to the machine before the refusal.
    QTest::newRow("null device") << "--port /dev/null" << 2 << "" << "not a parallel-port device";
    QTest::newRow("regular file") << "--port /etc/passwd" << 2 << "" << "not a parallel-port device";
    QTest::newRow("bad exit state") << "--on-exit off" << 2 << "" << "invalid value 'off' for --on-exit";
    // Option values are matched case-sensitively, so "RELEASE" is refused although "release" is
    // accepted.
    QTest::newRow("exit state in capitals") << "--on-exit RELEASE" << 2 << "" << "for --on-exit";
    // 1 and 01 are the same offset, so the line is named twice; the message quotes both spellings
    // as written.
    QTest::newRow("GPIO offset written twice") << "--port gpiochip0:1,01,2" << 2 << ""
                                               << "line 1 of gpiochip0 is named twice (1 and 01)";
    // The help text is expected to list each wiring with its line count and a sequence of numbers,
    // matched here verbatim for bipolar-half.
    QTest::newRow("help lists the wirings") << "--help" << 0 << "bipolar-half   4 lines: 1, 5, 4, 6, 2, 10, 8, 9"
                                            << "";
    // The message lists every accepted wiring, in the same order as the loop in
    // choosesTheWiring_data.
    QTest::newRow("unknown wiring") << "--wiring unipolar" << 2 << ""
                                    << "invalid value 'unipolar' for --wiring: use three, three-half, unipolar-wave, "
                                       "unipolar-full, unipolar-half, bipolar-wave, bipolar-full or bipolar-half";
    QTest::newRow("wiring in capitals") << "--wiring THREE" << 2 << "" << "invalid value 'THREE' for --wiring";
    QTest::newRow("wiring twice") << "--wiring three --wiring three" << 2 << "" << "--wiring given more than once";
    // The number of GPIO lines must match what the wiring drives: three for the three-line
    // wirings, four for the unipolar and bipolar ones.
    QTest::newRow("three lines for a four-line wiring")
        << "--wiring unipolar-half --port gpiochip0:0,1,2" << 2 << ""
        << "invalid port 'gpiochip0:0,1,2': give four GPIO lines as CHIP:L0,L1,L2,L3 for unipolar-half";
    QTest::newRow("four lines for a three-line wiring")
        << "--port gpiochip0:0,1,2,3 --wiring three-half" << 2 << ""
        << "give three GPIO lines as CHIP:L0,L1,L2 for three-half";
    // With no --wiring the default three-line wiring applies, so four lines are refused with a
    // pointer to the four-line wirings.
    QTest::newRow("four lines, no wiring")
        << "--port gpiochip0:0,1,2,3" << 2 << ""
        << "invalid port 'gpiochip0:0,1,2,3': four GPIO lines need --wiring unipolar-wave, unipolar-full, "
           "unipolar-half, bipolar-wave, bipolar-full or bipolar-half";
    // Five lines match no wiring, so the message falls back to what the default three-line wiring
    // needs.
    QTest::newRow("five lines, no wiring: what three takes")
        << "--port gpiochip0:0,1,2,3,4" << 2 << "" << "give three GPIO lines as CHIP:L0,L1,L2 (";
}

// Help, the version and every refused value end before any port is even looked for:
// the only thing the machine is asked is what a device path names.
void TestCommandLine::endsAtOnce()
{
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, error);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto outcome = command_line::parse(argv(arguments), sys);
    QVERIFY(!outcome.run);
    QCOMPARE(outcome.exitStatus, status);
    QVERIFY2(outcome.out.contains(out), qPrintable(outcome.out));
    // An error must be exactly one line with no program-name prefix, since the prefix is added
    // when it is printed. It must end with the help hint and come with no standard output.
    if (error.isEmpty()) {
        QVERIFY(outcome.error.isEmpty());
    } else {
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        QVERIFY(!outcome.error.startsWith(QLatin1String("varelto"))); // put in front as it is printed
        QVERIFY(outcome.error.endsWith(QLatin1String("see varelto --help")));
        QVERIFY(!outcome.error.contains(QLatin1Char('\n')));
        QVERIFY(outcome.out.isEmpty());
    }
    // Any other recorded call fails the row and names the call; an empty dataRegister shows
    // nothing was written to a port.
    for (const auto &call : sys.calls)
        QVERIFY2(call.starts_with("inspect "), call.c_str());
    QVERIFY(sys.dataRegister.empty());
}

void TestCommandLine::listsThePortsAndChipsAndWhoHoldsThem()
{
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    sys.addHolder(1, "lp");
    sys.useLine("/dev/gpiochip1", 4, "spi0 CS0");
    sys.chipOpenErrors["/dev/gpiochip2"] = -EACCES;
    sys.addChip(2, "mcp2221_gpio", 4);
    const auto outcome = command_line::parse(argv("--list-ports"), sys);

    QVERIFY(!outcome.run);
    QCOMPARE(outcome.exitStatus, 0);
    QCOMPARE(outcome.out, QStringLiteral("Parallel ports:\n"
                                         "  parport0 at 0x378, /dev/parport0: free\n"
                                         "  parport1 at 0x278, /dev/parport1: held by lp\n"
                                         "GPIO chips:\n"
                                         "  gpiochip0 [cp2112_gpio], 8 lines, /dev/gpiochip0: no line in use\n"
                                         "  gpiochip1 [pinctrl-bcm2835], 54 lines, /dev/gpiochip1: in use: 4 spi0 CS0\n"
                                         "  1 more you may not open (see man varelto: group gpio)\n"));
    // Listing must leave no data written, no line requested and no descriptor open, so every chip
    // opened to read it was closed again.
    QVERIFY(sys.dataRegister.empty());
    QVERIFY(sys.lineRequests.empty());
    QVERIFY(sys.openFds.empty());
}

// The chip is named once by device and once by label; each row names one line both by offset and
// by line name. The whole error line is compared, including its "; see varelto --help" ending.
void TestCommandLine::aGpioLineNamedTwiceIsRefusedBeforeAnythingIsClaimed_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("offset and name, chip by device")
        << "--port gpiochip1:17,GPIO17,22"
        << "invalid port 'gpiochip1:17,GPIO17,22': line 17 of gpiochip1 [pinctrl-bcm2835] is named twice "
           "(17 and GPIO17); see varelto --help";
    QTest::newRow("name and offset, chip by label")
        << "--port pinctrl-bcm2835:GPIO22,27,22"
        << "invalid port 'pinctrl-bcm2835:GPIO22,27,22': line 22 of gpiochip1 [pinctrl-bcm2835] is named twice "
           "(GPIO22 and 22); see varelto --help";
}

// The kernel refuses one line asked for twice as if another program held it, and the
// panel would wait for it for ever: the names are read from the chip, which is opened for
// reading and closed again, and nothing is requested or written.
void TestCommandLine::aGpioLineNamedTwiceIsRefusedBeforeAnythingIsClaimed()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto outcome = command_line::parse(argv(arguments), sys);
    QVERIFY(!outcome.run);
    QCOMPARE(outcome.exitStatus, 2);
    QCOMPARE(outcome.error, error);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(sys.lineRequests.empty());
    QVERIFY(sys.lineSets.empty());
    QVERIFY(sys.dataRegister.empty());
    QVERIFY(sys.openFds.empty());
    // Only inspecting, listing, opening a chip and closing it are allowed: the line names are read
    // from the chip, and no line request reaches the system.
    for (const auto &call : sys.calls)
        QVERIFY2(call.starts_with("inspect ") || call.starts_with("list ") || call.starts_with("open chip ")
                     || call == "close",
                 call.c_str());
}

// The platform and display values are captured in both the single-dash and the double-dash forms.
// An option not given leaves its field empty.
void TestCommandLine::qtsDisplayOptionsAreKeptForTheStartUp()
{
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    auto outcome = command_line::parse(argv("-platform wayland --port 0x278 -display :3"), sys);
    QVERIFY(outcome.run);
    QCOMPARE(outcome.options.platform, QStringLiteral("wayland"));
    QCOMPARE(outcome.options.display, QStringLiteral(":3"));
    // As Qt reads them: the last one given counts.
    outcome = command_line::parse(argv("--platform xcb -platform offscreen"), sys);
    QCOMPARE(outcome.options.platform, QStringLiteral("offscreen"));
    QVERIFY(outcome.options.display.isEmpty());
}

// Each row names a language to load, an argument line, and a fragment expected in standard output
// or on the error line.
void TestCommandLine::speaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("said"); // a piece of standard output or of the error line

    QTest::newRow("help in Spanish") << "es" << "--help" << "Uso: varelto [--port PUERTO]";
    QTest::newRow("help in English") << "en" << "--help" << "Usage: varelto [--port PORT]";
    QTest::newRow("unknown option in Spanish") << "es" << "--prot 1" << "opción desconocida 'prot'; véase varelto --help";
    QTest::newRow("missing value in Spanish") << "es" << "--port" << "falta un valor tras '--port'";
    QTest::newRow("value for a flag in Spanish") << "es" << "--help=yes" << "'--help' no lleva valor";
    QTest::newRow("stray argument in Spanish") << "es" << "now" << "argumento inesperado 'now'";
    QTest::newRow("twice in Spanish") << "es" << "--on-exit hold --on-exit hold" << "--on-exit indicado más de una vez";
    QTest::newRow("exit state in Spanish") << "es" << "--on-exit off" << "valor no válido 'off' para --on-exit";
    QTest::newRow("unknown option in English") << "en" << "--prot 1" << "unknown option 'prot'; see varelto --help";
    QTest::newRow("port value in Spanish") << "es" << "--port /etc/passwd"
                                           << "puerto no válido '/etc/passwd': no es un dispositivo de puerto paralelo";
    QTest::newRow("GPIO line named twice in Spanish")
        << "es" << "--port gpiochip1:17,GPIO17,22"
        << "puerto no válido 'gpiochip1:17,GPIO17,22': la línea 17 de gpiochip1 [pinctrl-bcm2835] está nombrada "
           "dos veces (17 y GPIO17); véase varelto --help";
}

// Help and the option errors come before any QApplication, so before tr() could work.
void TestCommandLine::speaksTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, arguments);
    QFETCH(QString, said);

    // i18n::load changes a language setting the test restores afterwards. The scope guard puts
    // English back even when a QVERIFY returns early, so later rows and tests do not inherit
    // Spanish.
    i18n::load(language);
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto outcome = command_line::parse(argv(arguments), sys);
    QVERIFY(!outcome.run);
    // The fragment is searched in output and error together, so a single column serves both help
    // rows and error rows.
    QVERIFY2((outcome.out + outcome.error).contains(said), qPrintable(outcome.out + outcome.error));
    if (!outcome.error.isEmpty())
        QVERIFY(!outcome.error.startsWith(QLatin1String("varelto")));
}

// No QApplication is made, matching parse running before one exists.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
