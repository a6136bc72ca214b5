// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <QRegularExpression>

#include "i18n.h"
#include "parallel_port.h"
#include "parse_port_choice.h"
#include "bind_output.h"
#include "port_caption.h"
#include "port_reports.h"
#include "scripted_port_system.h"
#include "stderr_capture.h"
#include "wirings.h"

// Registers PortProblem as a metatype so the data table can carry it in a column and QFETCH can
// read it back by value.
Q_DECLARE_METATYPE(PortProblem)

// The port layer's lines as the user reads them: English as the layer writes them, and
// Spanish whole, with every place filled; standard error in the same words.
class TestPortWords : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a problem with its whole Spanish line; an empty string means the row is held
    // only to the general checks (every place filled, no English words left), not to a full line.
    void everyLineReadsInBothLanguages_data();
    void everyLineReadsInBothLanguages();
    void standardErrorHearsTheWindowsWords();
    void aRefusedPortValueReadsInSpanish();
    void theFullLineNamesAWiringOtherThanThree_data();
    void theFullLineNamesAWiringOtherThanThree();
};

namespace {

// Builds a problem of the given kind on /dev/parport0, then lets the optional callback set the
// fields that kind needs; a captureless lambda converts to this function pointer, and the nullptr
// default leaves every other field at its default.
PortProblem problem(PortProblem::Kind kind, void (*more)(PortProblem &) = nullptr)
{
    PortProblem p;
    p.kind = kind;
    p.device = "/dev/parport0";
    if (more)
        more(p);
    return p;
}

} // namespace

void TestPortWords::everyLineReadsInBothLanguages_data()
{
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("spanish"); // the whole line, where it is given here

    using K = PortProblem::Kind;
    QTest::newRow("no support") << problem(K::NoSupport)
        << "Puerto simulado: no hay soporte de puerto paralelo cargado; cárguelo con sudo modprobe -a parport_pc ppdev";
    QTest::newRow("no node") << problem(K::NoDeviceNode)
        << "Puerto simulado: el puerto en 0x378 no tiene /dev/parport0; cargue ppdev con sudo modprobe ppdev";
    // Clearing addressKnown drops the "en 0x378" clause, so the Spanish line names only the
    // missing device node.
    QTest::newRow("no node, port unknown") << problem(K::NoDeviceNode, [](PortProblem &p) { p.addressKnown = false; })
        << "Puerto simulado: no existe /dev/parport0; cargue ppdev con sudo modprobe ppdev";
    QTest::newRow("ports elsewhere") << problem(K::NotAtAddress, [](PortProblem &p) {
        // Each entry is an index and an address: {0, 0xd010} reads "parport0 en 0xd010", and each
        // address also becomes its own varelto --port suggestion, joined by "o".
        p.found = {{0, 0xd010}, {1, 0x278}};
    }) << "Puerto simulado: no hay puerto paralelo en 0x378; se encontró parport0 en 0xd010, parport1 en 0x278: "
          "arranque con varelto --port 0xd010 o varelto --port 0x278";
    QTest::newRow("not ppdev") << problem(K::NotPpdev) << "";
    QTest::newRow("no ports") << problem(K::NoPorts) << "";
    QTest::newRow("permission") << problem(K::PermissionDenied)
        << "Puerto simulado: permiso denegado en /dev/parport0; únase al grupo lp (sudo adduser $USER lp) "
           "y vuelva a iniciar sesión";
    QTest::newRow("held by lp") << problem(K::Held, [](PortProblem &p) { p.holders = {"lp"}; })
        << "Puerto simulado: /dev/parport0 (0x378) está ocupado por el controlador de impresora lp; "
           "libérelo con sudo modprobe -r lp";
    // Holder "lp" gets the printer-driver line with the modprobe -r advice; in the row below, two
    // other names are listed in parentheses, comma-separated.
    QTest::newRow("held by another panel") << problem(K::Held, [](PortProblem &p) { p.holders = {"ppdev0"}; }) << "";
    QTest::newRow("held by a driver") << problem(K::Held, [](PortProblem &p) { p.holders = {"plip", "daisy"}; })
        << "Puerto simulado: /dev/parport0 (0x378) está ocupado por otro controlador (plip, daisy)";
    QTest::newRow("held, nobody named") << problem(K::Held) << "";
    QTest::newRow("a step failed") << problem(K::StepFailed, [](PortProblem &p) {
        // QT_TRANSLATE_NOOP marks "claim" for extraction under the PortStatus context and yields
        // it untranslated.
        p.step = QT_TRANSLATE_NOOP("PortStatus", "claim");
        p.error = EBUSY;
    }) << "";
    QTest::newRow("write failed") << problem(K::WriteFailed, [](PortProblem &p) { p.error = EIO; }) << "";
    // 889 is 0x379, one past the data register; the next row keeps port 888 (0x378) and is refused
    // for the byte 3 instead.
    QTest::newRow("refused port") << problem(K::Refused, [](PortProblem &p) { p.port = 889; p.value = 2; })
        << "Rechazada una escritura en el puerto 0x379: el anillo solo mueve 0x378";
    QTest::newRow("refused byte") << problem(K::Refused, [](PortProblem &p) { p.port = 888; p.value = 3; })
        << "Rechazado escribir 3 en el registro de datos: al motor solo pueden ir 1, 2 o 4";
    QTest::newRow("GPIO chips instead") << problem(K::NoSupport, [](PortProblem &p) {
        // A chip entry gives path, name, label and line count: the line shows "gpiochip0
        // [cp2112_gpio] con 8 líneas" and builds the suggested --port from the label.
        p.chips = {{"/dev/gpiochip0", "gpiochip0", "cp2112_gpio", 8}};
    }) << "Puerto simulado: no hay soporte de puerto paralelo cargado; cárguelo con sudo modprobe -a parport_pc ppdev; "
          "chips GPIO encontrados: gpiochip0 [cp2112_gpio] con 8 líneas: arranque con varelto --port "
          "cp2112_gpio:L0,L1,L2 indicando las tres líneas a las que está conectado el motor";
    QTest::newRow("GPIO line named twice") << problem(K::GpioLineTwice, [](PortProblem &p) {
        // The device here is the chip's description; line and sameLine are two spellings of offset
        // 17, shown together as "(17 y GPIO17)".
        p.device = "gpiochip1 [pinctrl-bcm2835]";
        p.line = "17";
        p.sameLine = "GPIO17";
        p.offset = 17;
    }) << "Puerto simulado: la línea 17 de gpiochip1 [pinctrl-bcm2835] está nombrada dos veces (17 y GPIO17); "
          "nombre cada línea una sola vez";
    QTest::newRow("lockdown") << problem(K::NoSupport, [](PortProblem &p) { p.direct = PortProblem::Direct::Lockdown; })
        << "";
    QTest::newRow("direct I/O failed") << problem(K::NoSupport, [](PortProblem &p) {
        p.direct = PortProblem::Direct::Failed;
        p.directError = ENOSYS;
    }) << "";
}

void TestPortWords::everyLineReadsInBothLanguages()
{
    QFETCH(PortProblem, problem);
    QFETCH(QString, spanish);

    // The message is built once and translated under each language in turn, so the English and
    // Spanish texts come from the same Message.
    const Message message = describeMessage(problem);
    // Restores English on every exit, a failed comparison included, so later tests start from
    // English.
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });

    i18n::load(QStringLiteral("en"));
    // With English loaded, translation must give back exactly the message's own English text.
    QCOMPARE(i18n::translate(message), QString::fromStdString(message.english()));

    i18n::load(QStringLiteral("es"));
    const QString es = i18n::translate(message);
    if (!spanish.isEmpty())
        QCOMPARE(es, spanish);
    // Every place filled, and nothing of the English words left.
    QVERIFY2(!es.contains(QRegularExpression(QStringLiteral("%[1-9]"))), qPrintable(es));
    for (const char *word : {"Simulated port", "held by", "Writing to", "Refused", "kernel lockdown",
                                "direct access", "cannot", "another"})
        QVERIFY2(!es.contains(QLatin1String(word)), qPrintable(es));
}

// Standard error hears each status as the window shows it, in the user's language, from
// the window's thread.
void TestPortWords::standardErrorHearsTheWindowsWords()
{
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });
    // Spanish is loaded before the port is opened or reports collected, so both standard error and
    // the window get the Spanish line.
    i18n::load(QStringLiteral("es"));

    ScriptedPortSystem sys;
    sys.loadParportPc();
    sys.addPort(0, 0x378);
    sys.addHolder(0, "lp");
    ParallelPort port(sys);
    // The note is appended to the status line; the expected line below ends with it, both on
    // standard error and in the window.
    port.setNote(", prioridad de tiempo real 20");
    // A write to the data register, 888 (0x378), on a port held by lp, yields the held-by-lp
    // status collected below.
    port.Out32(888, 1);

    // The capture starts before collect, so the line collect writes to standard error is caught.
    StderrCapture standardError;
    QVERIFY(standardError.ok());
    PortReports reports(port);
    QList<PortStatus> shown;
    connect(&reports, &PortReports::statusChanged, this, [&shown](const PortStatus &s) { shown.append(s); });
    reports.collect();

    const QString line = QStringLiteral("Puerto simulado: /dev/parport0 (0x378) está ocupado por el controlador "
                                        "de impresora lp; libérelo con sudo modprobe -r lp, prioridad de tiempo real 20");
    // fromLocal8Bit decodes the captured bytes so the accented Spanish letters compare; the line
    // carries the "varelto: " prefix and one newline.
    QCOMPARE(QString::fromLocal8Bit(standardError.text()), QStringLiteral("varelto: ") + line + QLatin1Char('\n'));
    QCOMPARE(shown.size(), 1);
    // The window's single status must read the same line, without the prefix.
    QCOMPARE(statusLine(shown.front()), line);
}

void TestPortWords::aRefusedPortValueReadsInSpanish()
{
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });
    ScriptedPortSystem sys;
    sys.describeTwoPortDesktop();
    // 0x10000 is 65536, one past the largest I/O address 0xffff, so parsing returns a Message
    // rather than a port choice.
    const auto refused = parsePortChoice("0x10000", sys);
    QVERIFY(std::holds_alternative<Message>(refused));
    // Spanish is loaded only after parsing, so the Message is translated when read, not when made.
    i18n::load(QStringLiteral("es"));
    QCOMPARE(i18n::translate(std::get<Message>(refused)),
             QStringLiteral("puerto no válido '0x10000': una dirección de E/S está entre 0x1 y 0xffff"));
}

void TestPortWords::theFullLineNamesAWiringOtherThanThree_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("wiring");
    QTest::addColumn<QString>("note");

    // three's line stays as it always was.
    QTest::newRow("three") << "en" << "three" << "";
    // An empty note means the three-line wiring adds nothing to the full line, in Spanish as in
    // English.
    QTest::newRow("three in Spanish") << "es" << "three" << "";
    QTest::newRow("half steps on three lines") << "en" << "three-half" << ", wiring three-half";
    QTest::newRow("unipolar half steps") << "en" << "unipolar-half" << ", wiring unipolar-half";
    // In Spanish "wiring" becomes "cableado", while the wiring's name stays as written.
    QTest::newRow("in Spanish") << "es" << "bipolar-full" << ", cableado bipolar-full";
}

void TestPortWords::theFullLineNamesAWiringOtherThanThree()
{
    QFETCH(QString, language);
    QFETCH(QString, wiring);
    QFETCH(QString, note);
    auto english = qScopeGuard([] { i18n::load(QStringLiteral("en")); });
    i18n::load(language);
    // The note for the named wiring must match the row exactly under the loaded language.
    QCOMPARE(wiringNote(*wirings::named(wiring.toStdString())), note);
}

// Runs the tests with a QCoreApplication and no widgets; the .moc include compiles the meta-object
// code for the class declared in this file.
QTEST_GUILESS_MAIN(TestPortWords)
#include "tst_port_words.moc"
