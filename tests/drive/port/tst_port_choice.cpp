// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include "parse_port_choice.h"
#include "scripted_port_system.h"

// Checks how parsePortChoice turns typed text into a PortChoice or a Message, and how portIdentity
// turns a choice into one canonical string, all against a ScriptedPortSystem set up by
// describeTwoPortDesktop. Each data function feeds rows to its same-named test, which builds a
// fresh scripted system per row, so no state is shared between rows. The parsing tests also
// require that every recorded system call starts with "inspect ", so parsing may look at nodes but
// never open them. The metatype declaration lets PortChoice be a QTest column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(PortChoice)


class TestPortChoice : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each slot ending in _data first and then runs the slot of the same name once per
    // row it added.
    void readsAddressesAndDevices_data();
    void readsAddressesAndDevices();
    void refusesWhatIsNotAPort_data();
    void refusesWhatIsNotAPort();
    void sameIdentityWhicheverWayAPortIsNamed_data();
    void sameIdentityWhicheverWayAPortIsNamed();
};

void TestPortChoice::readsAddressesAndDevices_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<PortChoice>("choice");

    // The cast lets plain unsigned literals reach PortChoice::at as 16-bit addresses; the lambda
    // only shortens the rows below.
    const auto at = [](unsigned a) { return PortChoice::at(static_cast<std::uint16_t>(a)); };
    QTest::newRow("hex") << "0x378" << at(0x378);
    QTest::newRow("hex, capital X and digits") << "0XD010" << at(0xd010);
    QTest::newRow("hex, mixed case") << "0xDc00" << at(0xdc00);
    // Decimal is read as base ten: 632 is 0x278 and 888 is 0x378.
    QTest::newRow("decimal") << "632" << at(0x278);
    QTest::newRow("decimal of the default") << "888" << at(0x378);
    QTest::newRow("lowest") << "0x1" << at(1);
    QTest::newRow("highest") << "0xffff" << at(0xffff);
    QTest::newRow("highest, decimal") << "65535" << at(0xffff);
    QTest::newRow("blanks around") << "  0x278\t" << at(0x278);
    // Leading zeros are fine after 0x, but a bare leading zero is refused as octal-looking (see
    // the refusal rows).
    QTest::newRow("hex with leading zeros") << "0x0378" << at(0x378);
    QTest::newRow("device") << "/dev/parport1" << PortChoice::deviceNode("/dev/parport1");
    QTest::newRow("device by its name") << "parport0" << PortChoice::deviceNode("/dev/parport0");
    // A link keeps the name as typed, not its target; only the identity test resolves it.
    QTest::newRow("device through a link") << "/dev/motor" << PortChoice::deviceNode("/dev/motor");
    // ppdev may be loaded after the panel starts: the panel waits for the node.
    QTest::newRow("device not there yet") << "/dev/parport3" << PortChoice::deviceNode("/dev/parport3");
    // A bare ppdev-style name gets /dev/ prepended even when no such node exists, unlike
    // /dev/motor2 or /tmp/parport0, which are refused as missing.
    QTest::newRow("device by name, not there yet") << "parport12" << PortChoice::deviceNode("/dev/parport12");
    const auto gpio = [](const char *chip, const char *a, const char *b, const char *c) {
        return PortChoice::gpioLines(chip, {a, b, c});
    };
    QTest::newRow("GPIO chip by name") << "gpiochip0:0,1,2" << gpio("/dev/gpiochip0", "0", "1", "2");
    QTest::newRow("GPIO chip by device") << "/dev/gpiochip1:17,27,22" << gpio("/dev/gpiochip1", "17", "27", "22");
    // A chip given by label stays as written, with no /dev/ prefix; only gpiochipN names are
    // expanded.
    QTest::newRow("GPIO chip by label") << "cp2112_gpio:0,1,2" << gpio("cp2112_gpio", "0", "1", "2");
    QTest::newRow("GPIO lines by name")
        << "pinctrl-bcm2835:GPIO17,GPIO27,GPIO22" << gpio("pinctrl-bcm2835", "GPIO17", "GPIO27", "GPIO22");
    // A USB adapter may be plugged in after the panel starts.
    QTest::newRow("GPIO chip not there yet") << "gpiochip7:4,5,6" << gpio("/dev/gpiochip7", "4", "5", "6");
    // An unknown label is accepted as well, and its identity keeps the label because nothing can
    // resolve it.
    QTest::newRow("GPIO label not there yet") << "mcp2221_gpio:0,1,2" << gpio("mcp2221_gpio", "0", "1", "2");
}

void TestPortChoice::readsAddressesAndDevices()
{
    QFETCH(QString, value);
    QFETCH(PortChoice, choice);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto result = parsePortChoice(value.toStdString(), sys);
    const auto *got = std::get_if<PortChoice>(&result);
    // The failure text shows the parser's English message when the result holds one. If this check
    // fails, the test returns before dereferencing got.
    QVERIFY2(got, std::get_if<Message>(&result) ? std::get<Message>(result).english().c_str() : "");
    QCOMPARE(*got, choice);
    // Any call not prefixed "inspect " fails the row and prints that call.
    for (const auto &call : sys.calls)
        QVERIFY2(call.starts_with("inspect "), call.c_str()); // looked at, never opened
}

void TestPortChoice::refusesWhatIsNotAPort_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");

    QTest::newRow("empty") << "" << "invalid port '': give an I/O address";
    QTest::newRow("blank") << "  " << "invalid port '  ': give an I/O address";
    // Zero and anything past 16 bits share one range message; rows 87 and 88 need the parser to
    // detect overflow rather than wrap.
    QTest::newRow("zero") << "0" << "between 0x1 and 0xffff";
    QTest::newRow("hex zero") << "0x0" << "between 0x1 and 0xffff";
    QTest::newRow("past 16 bits") << "0x10000" << "between 0x1 and 0xffff";
    QTest::newRow("past 16 bits, decimal") << "65536" << "between 0x1 and 0xffff";
    QTest::newRow("overflows any integer") << "0x1000000000000000000000000" << "between 0x1 and 0xffff";
    QTest::newRow("overflows, decimal") << "99999999999999999999999" << "between 0x1 and 0xffff";
    QTest::newRow("negative") << "-888" << "give an I/O address";
    QTest::newRow("plus sign") << "+888" << "give an I/O address";
    QTest::newRow("bare 0x") << "0x" << "give an I/O address";
    // 0378 gets its own hint, because a leading zero could be meant as octal or as hex.
    QTest::newRow("octal-looking") << "0378" << "write a hexadecimal address with 0x";
    QTest::newRow("hex without 0x") << "d010" << "give an I/O address";
    QTest::newRow("hex digit in decimal") << "37a" << "give an I/O address";
    QTest::newRow("blank inside") << "0x 378" << "give an I/O address";
    QTest::newRow("trailing junk") << "0x378;" << "give an I/O address";
    QTest::newRow("h suffix") << "378h" << "give an I/O address";
    QTest::newRow("LPT name") << "LPT1" << "give an I/O address";
    QTest::newRow("relative path") << "dev/parport0" << "give an I/O address";
    QTest::newRow("null device") << "/dev/null" << "it is not a parallel-port device";
    QTest::newRow("terminal") << "/dev/tty1" << "it is not a parallel-port device";
    QTest::newRow("printer node") << "/dev/lp0" << "it is not a parallel-port device";
    QTest::newRow("regular file") << "/etc/passwd" << "it is not a parallel-port device";
    QTest::newRow("directory") << "/dev" << "it is not a parallel-port device";
    // When the path is a link, the message names the resolved target rather than the typed path.
    QTest::newRow("link to a regular file") << "/tmp/sneaky" << "/etc/passwd is not a parallel-port device";
    // A ppdev-looking name is still refused when it resolves to something that is not a parallel
    // port.
    QTest::newRow("ppdev name linked elsewhere") << "/dev/parport9" << "/dev/null is not a parallel-port device";
    QTest::newRow("name of a link elsewhere") << "parport9" << "/dev/null is not a parallel-port device";
    QTest::newRow("missing, not a ppdev name") << "/dev/motor2" << "no such device";
    QTest::newRow("missing, ppdev name elsewhere") << "/tmp/parport0" << "no such device";
    // Only this row checks the full CHIP:L0,L1,L2 form hint; the other GPIO shape rows match just
    // its start.
    QTest::newRow("two GPIO lines") << "gpiochip0:0,1" << "give three GPIO lines as CHIP:L0,L1,L2";
    QTest::newRow("four GPIO lines") << "gpiochip0:0,1,2,3" << "give three GPIO lines";
    QTest::newRow("an empty GPIO line") << "gpiochip0:0,,2" << "give three GPIO lines";
    QTest::newRow("no GPIO chip") << ":0,1,2" << "give three GPIO lines";
    QTest::newRow("a blank in a GPIO label") << "cp 2112:0,1,2" << "give three GPIO lines";
    QTest::newRow("one GPIO line twice") << "gpiochip0:3,1,3" << "the three lines must differ";
    // Offsets compare by value, so 1 and 01 clash, and the message quotes both spellings.
    QTest::newRow("one GPIO offset written twice")
        << "gpiochip0:1,01,2" << "invalid port 'gpiochip0:1,01,2': line 1 of gpiochip0 is named twice (1 and 01)";
    // A parallel-port node given a line list is refused as a GPIO chip, so node types are checked
    // per syntax.
    QTest::newRow("GPIO lines on the null device") << "/dev/null:0,1,2" << "it is not a GPIO chip";
    QTest::newRow("GPIO lines on a parallel port") << "/dev/parport0:0,1,2" << "it is not a GPIO chip";
    QTest::newRow("GPIO lines on a missing file") << "/tmp/chip:0,1,2" << "no such device";
}

void TestPortChoice::refusesWhatIsNotAPort()
{
    QFETCH(QString, value);
    QFETCH(QString, problem);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    const auto result = parsePortChoice(value.toStdString(), sys);
    const auto *said = std::get_if<Message>(&result);
    QVERIFY2(said, "taken as a port");
    const std::string english = said->english();
    const std::string *line = &english;
    QVERIFY2(QString::fromStdString(*line).contains(problem), line->c_str());
    // Besides matching the problem text, every refusal must be a single non-empty line.
    QVERIFY(!line->empty() && line->find('\n') == std::string::npos);
    for (const auto &call : sys.calls)
        QVERIFY2(call.starts_with("inspect "), call.c_str());
}

void TestPortChoice::sameIdentityWhicheverWayAPortIsNamed_data()
{
    QTest::addColumn<PortChoice>("choice");
    QTest::addColumn<QString>("identity");

    // The default port and /dev/parport0 share identity 0x378, so the scripted desktop maps that
    // node to that address.
    QTest::newRow("default") << PortChoice::defaultPort() << "0x378";
    QTest::newRow("its device") << PortChoice::deviceNode("/dev/parport0") << "0x378";
    QTest::newRow("second port") << PortChoice::at(0x278) << "0x278";
    QTest::newRow("its device through a link") << PortChoice::deviceNode("/dev/motor") << "0x278";
    // A device with no known address keeps its path as its identity.
    QTest::newRow("a device the kernel does not list") << PortChoice::deviceNode("/dev/parport5")
                                                       << "/dev/parport5";
    const auto gpio = [](const char *chip, const char *a, const char *b, const char *c) {
        return PortChoice::gpioLines(chip, {a, b, c});
    };
    // Lines are sorted numerically in the identity: 17,27,22 becomes 17,22,27, so any order of the
    // same three lines gives one identity.
    QTest::newRow("GPIO chip by device") << gpio("/dev/gpiochip1", "17", "27", "22") << "gpiochip1:17,22,27";
    // Label and line names resolve through the scripted system to the chip's device name and
    // offsets: GPIO17 becomes 17.
    QTest::newRow("GPIO chip by label, lines by name")
        << gpio("pinctrl-bcm2835", "GPIO17", "GPIO27", "GPIO22") << "gpiochip1:17,22,27";
    QTest::newRow("the same GPIO lines in another order")
        << gpio("/dev/gpiochip1", "22", "27", "17") << "gpiochip1:17,22,27";
    QTest::newRow("GPIO chip not there") << gpio("mcp2221_gpio", "0", "1", "2") << "mcp2221_gpio:0,1,2";
}

void TestPortChoice::sameIdentityWhicheverWayAPortIsNamed()
{
    QFETCH(PortChoice, choice);
    QFETCH(QString, identity);

    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    // Only portIdentity is checked here, with no check on the calls it records.
    QCOMPARE(QString::fromStdString(portIdentity(choice, sys)), identity);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPortChoice)
#include "tst_port_choice.moc"
