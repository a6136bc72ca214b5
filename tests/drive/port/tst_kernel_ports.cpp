// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <functional>

#include "kernel_ports.h"
#include "parallel_port.h"
#include "scripted_port_system.h"

using Machine = std::function<void(ScriptedPortSystem &)>;
Q_DECLARE_METATYPE(Machine)

namespace {

void pciCard(ScriptedPortSystem &m, const std::string &slot, const std::string &pciClass, const std::string &regions)
{
    m.dirs["/sys/bus/pci/devices"].insert(slot);
    m.files["/sys/bus/pci/devices/" + slot + "/class"] = pciClass + "\n";
    m.files["/sys/bus/pci/devices/" + slot + "/resource"] = regions;
}

// A PCIe parallel-port card: its data register at 0xd010, its ECP registers at 0xd000.
void parallelCard(ScriptedPortSystem &m)
{
    pciCard(m, "0000:03:00.0", "0x070002",
            "0x0000000000000000 0x0000000000000000 0x0000000000000000\n");
    pciCard(m, "0000:04:00.0", "0x070100",
            "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"
            "0x000000000000d000 0x000000000000d007 0x0000000000040101\n"
            "0x00000000fe500000 0x00000000fe500fff 0x0000000000040200\n");
}

} // namespace

// Direct port I/O is for a parallel port's data register only: root may write to any
// I/O port, and some (0xcf9, the chipset's reset register) take a machine down.
class TestKernelPorts : public QObject
{
    Q_OBJECT

private slots:
    void knowsWhereAParallelPortIs_data();
    void knowsWhereAParallelPortIs();
    void directIoGoesNowhereElse();
};

void TestKernelPorts::knowsWhereAParallelPortIs_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("parallel");

    const Machine bare = [](ScriptedPortSystem &) {};
    const Machine ioports = [](ScriptedPortSystem &m) {
        m.files["/proc/ioports"] = "0000-0cf7 : PCI Bus 0000:00\n"
                                   "  0378-037a : parport0\n"
                                   "  03c0-03df : vga+\n"
                                   "  0cf8-0cff : PCI conf1\n"
                                   "  e000-e007 : parport1\n";
    };
    QTest::newRow("the first port") << bare << 0x378 << true;
    QTest::newRow("the second port") << bare << 0x278 << true;
    QTest::newRow("the monochrome adapter's port") << bare << 0x3bc << true;
    QTest::newRow("the reset register") << bare << 0xcf9 << false;
    QTest::newRow("a card's port, unknown") << bare << 0xd010 << false;
    QTest::newRow("a card's port on a parallel card") << Machine(parallelCard) << 0xd010 << true;
    QTest::newRow("inside the card's region") << Machine(parallelCard) << 0xd012 << true;
    QTest::newRow("past the card's regions") << Machine(parallelCard) << 0xd018 << false;
    QTest::newRow("a serial card's region") << Machine(parallelCard) << 0x0 + 0x3f8 << false;
    QTest::newRow("named parport in ioports") << ioports << 0xe000 << true;
    QTest::newRow("named otherwise in ioports") << ioports << 0xcf9 << false;
    QTest::newRow("the video adapter's") << ioports << 0x3c0 << false;
}

void TestKernelPorts::knowsWhereAParallelPortIs()
{
    QFETCH(Machine, machine);
    QFETCH(int, address);
    QFETCH(bool, parallel);

    ScriptedPortSystem sys;
    machine(sys);
    QCOMPARE(isParallelPortAddress(sys, static_cast<std::uint16_t>(address)), parallel);
}

// As root with no parallel-port driver, an address nothing names as a port is refused
// before any right is asked for.
void TestKernelPorts::directIoGoesNowhereElse()
{
    ScriptedPortSystem sys; // no parport driver; the process holds the I/O right
    ParallelPort port(sys, PortChoice::at(0xcf9));
    port.Out32(888, 4);

    QCOMPARE(port.status().access, PortStatus::Access::Simulated);
    QCOMPARE(port.status().line.english(),
             std::string("Simulated port: no parallel-port support loaded; load it with sudo modprobe -a "
                         "parport_pc ppdev (no direct access to 0xcf9: nothing says a parallel port is there)"));
    for (const auto &call : sys.calls)
        QVERIFY2(!call.starts_with("ioperm") && !call.starts_with("outb"), call.c_str());
    QVERIFY(sys.dataRegister.empty());
}

QTEST_GUILESS_MAIN(TestKernelPorts)
#include "tst_kernel_ports.moc"
