// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "drive_recorder.h"
#include "port_witness.h"
#include "parallel_port.h"
#include "phase_ring.h"
#include "scripted_port_system.h"
#include "start_up.h"

using Machine = std::function<void(ScriptedPortSystem &)>;
// Each of these three types is carried as a column in the data tables below, and QFETCH can only
// hand back a type that Qt's meta-type system knows.
Q_DECLARE_METATYPE(Machine)
Q_DECLARE_METATYPE(PortStatus::Access)
Q_DECLARE_METATYPE(PortChoice)

namespace {

// 888 in decimal is 0x378, the first parallel port's data register; every phase byte goes to it,
// while 889 (0x379) is refused by the guard rows.
constexpr std::int16_t kPort = 888;
// Used as the address of a port other than 888, so that the port at 888 is not the first one
// listed or is missing altogether.
constexpr unsigned long kOtherCard = 0xd010; // where PCIe cards often put a port

// The machines most rows start from.
void freePortAt888(ScriptedPortSystem &m)
{
    // Gives parport0 at 0x378 with its device node; rows that pass false as a third argument to
    // addPort leave /dev/parport0 out.
    m.loadParportPc();
    m.addPort(0, 888);
}

// Leaves the scripted machine as constructed: no parport modules, no ports and no nodes; with
// ioperm left unrefused, rows using it expect direct I/O to be taken.
void noParportSupport(ScriptedPortSystem &)
{
}

// The on-board port and a second one at 0x278, both with their nodes.
void twoPorts(ScriptedPortSystem &m)
{
    // The on-board port is index 0 and 0x278 index 1, so /dev/parport1 is the node that the 0x278
    // and device1 rows expect to open.
    m.loadParportPc();
    m.addPort(0, 888);
    m.addPort(1, 0x278);
}

// Converts to QString so that comparisons of status lines and locations are made as QStrings.
QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

// Counts the recorded calls that begin with `prefix`; "PPWDATA" counts every data write tried,
// whether or not the scripted machine failed it.
int countOf(const std::vector<std::string> &calls, const std::string &prefix)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                           [&](const auto &c) { return c.starts_with(prefix); }));
}

// Putting a problem into words that takes as long as the test likes: the window's thread
// held inside it, as a slow translation or a paused terminal would hold it.
struct SlowWords
{
    // Guards `inside` and `letGo`; both sides take it before reading or changing either flag.
    std::mutex lock;
    // Signalled both ways: by slowDescribe once it is inside, and by the test when it sets letGo.
    std::condition_variable changed;
    // Set by slowDescribe on entry, so the test knows the window's thread is held inside it.
    bool inside = false;
    // Set by the test to let slowDescribe finish; until then the describing thread stays blocked.
    bool letGo = false;
};
// Global because slowDescribe is passed as a plain function and can carry no state of its own; the
// test that uses it resets both flags before starting its threads.
SlowWords g_slowWords;

// Marks itself inside, wakes the waiting test, then blocks until letGo or ten seconds pass, and
// only then builds the real message with describeMessage.
Message slowDescribe(const PortProblem &problem)
{
    {
        std::unique_lock lock(g_slowWords.lock);
        g_slowWords.inside = true;
        g_slowWords.changed.notify_all();
        // The predicate form rechecks letGo after every wake-up, and the ten-second bound lets the
        // thread go on even if the test never releases it.
        g_slowWords.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_slowWords.letGo; });
    }
    return describeMessage(problem);
}

// Whether `flag` is set within `within`, looked at without the event loop.
bool setWithin(const std::atomic<bool> &flag, std::chrono::milliseconds within)
{
    // steady_clock is used so that a change of the wall clock cannot stretch or cut the deadline.
    const auto until = std::chrono::steady_clock::now() + within;
    // Polls once a millisecond rather than waiting on a signal, because the flag is set by a plain
    // std::thread and the test's event loop is not running.
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// Drives ParallelPort against ScriptedPortSystem, which records each system call as text in
// `calls` and each byte that reaches the data register in `dataRegister`.
class TestParallelPort : public QObject
{
    Q_OBJECT

private slots:
    // Each `_data` slot fills the rows that QtTest then runs the slot of the same name over, once
    // per row.
    void bindsByTheChoiceAndTheMachine_data();
    void bindsByTheChoiceAndTheMachine();
    void nothingHappensBeforeTheFirstCall();
    void firstCallBindsLaterCallsOnlyWrite_data();
    void firstCallBindsLaterCallsOnlyWrite();
    void failingWriteIsReportedOnceAndTheRingKeepsStepping();
    void statusFollowsThePortThroughFailuresAndRecoveries();
    void aDirectWriteWithoutTheRightIsAFailedWrite();
    void anInterruptedStepIsTriedAgain_data();
    void anInterruptedStepIsTriedAgain();
    void guardRefusesAnythingButAPhaseByte_data();
    void guardRefusesAnythingButAPhaseByte();
    void ringDrivesTheClaimedPort();
    void retryTakesThePortOnceItIsFree_data();
    void retryTakesThePortOnceItIsFree();
    void retryIsSilentWhileNothingChanges();
    void hopelessProblemsAreNotRetried_data();
    void hopelessProblemsAreNotRetried();
    void releaseWritesZeroOnlyAtTheEnd_data();
    void releaseWritesZeroOnlyAtTheEnd();
    void aStepNeverWaitsWhileALineIsPutIntoWords();
};

void TestParallelPort::bindsByTheChoiceAndTheMachine_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<PortChoice>("choice");
    QTest::addColumn<PortStatus::Access>("access");
    // The status's `where`: empty whenever the port ends up simulated, otherwise the device or I/O
    // port being driven.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("opens"); // the one device opened, if any
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("triesDirectIo"); // only where there is no ppdev for the address

    using A = PortStatus::Access;
    // Every simulated row's line begins with this, followed by the reason.
    const QString simulated = "Simulated port: ";
    // Chooses by address; 0x278 is the second port in the twoPorts machine.
    const auto second = PortChoice::at(0x278);
    const auto card = PortChoice::at(0xd010);
    // Chooses by device node instead of by address, so the node is opened without first matching
    // an address.
    const auto device1 = PortChoice::deviceNode("/dev/parport1");

    // The plain case: one open of /dev/parport0, no ioperm, and the location names both node and
    // address.
    QTest::newRow("port at 888 free")
        << Machine(freePortAt888)
        << PortChoice::defaultPort() << A::Device << "/dev/parport0 (0x378)" << "/dev/parport0"
        << "Driving /dev/parport0 (0x378)" << false;
    // The choice follows the address, not the index: with 888 as parport1, parport1 is opened even
    // though parport0 exists.
    QTest::newRow("port at 888 is the second of two")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, kOtherCard);
               m.addPort(1, 888);
           })
        << PortChoice::defaultPort() << A::Device << "/dev/parport1 (0x378)" << "/dev/parport1"
        << "Driving /dev/parport1 (0x378)" << false;
    // The node is opened (it appears in `opens`) but lp holds the port, so the port is simulated
    // and the line tells how to unload lp.
    QTest::newRow("held by the printer driver lp")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "lp");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by the printer driver lp; "
                       "free it with sudo modprobe -r lp" << false;
    QTest::newRow("held by another program")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "ppdev0");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by another program "
                       "(a second copy of this panel?); close it" << false;
    // With lp and a ppdev0 holder both on parport0, the line still names lp rather than another
    // program.
    QTest::newRow("held by another program, lp registered first")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "lp");
               m.addHolder(0, "ppdev0", false, true);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by the printer driver lp; "
                       "free it with sudo modprobe -r lp" << false;
    QTest::newRow("held by a program the kernel lists only as active")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "ppdev0", false, true);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by another program "
                       "(a second copy of this panel?); close it" << false;
    // With both addHolder flags false the holder's name is not given, so the line names no holder
    // and says only "another driver or program".
    QTest::newRow("held, holder unnamed")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "ppdev0", false, false);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by another driver or program" << false;
    // A holder other than lp or ppdevN is named in parentheses as another driver.
    QTest::newRow("held by another driver")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "plip");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "/dev/parport0 (0x378) is held by another driver (plip)" << false;
    // An EACCES from opening the node becomes advice to join group lp, not the bare error text.
    QTest::newRow("permission denied")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.openErrors["/dev/parport0"] = -EACCES;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "permission denied on /dev/parport0; "
                       "join group lp (sudo adduser $USER lp), then log in again" << false;
    // Ports are added as parport1 then parport0, yet the line lists parport0 first and offers each
    // found address as a --port choice; no node is opened.
    QTest::newRow("ports only at other addresses")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(1, 0xd000);
               m.addPort(0, kOtherCard);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel port at 0x378; found parport0 at 0xd010, "
                       "parport1 at 0xd000: start with varelto --port 0xd010 or varelto --port 0xd000" << false;
    // parport_pc is loaded and found nothing, so direct I/O is not tried (the last column is
    // false) and the line points at USB adapters.
    QTest::newRow("no ports, though parport_pc looked")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportCore();
               m.loadParportPc();
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel port found (a USB printer adapter has no data register to drive)" << false;
    // With no parport support and ioperm allowed, the port is driven directly: no open, and where
    // reads "I/O port 0x378".
    QTest::newRow("no ppdev, privileged")
        << Machine(noParportSupport)
        << PortChoice::defaultPort() << A::DirectIo << "I/O port 0x378" << ""
        << "Driving I/O port 0x378 directly" << true;
    // ioperm is tried and refused with EPERM, so the port is simulated and the line asks for the
    // modules to be loaded.
    QTest::newRow("no ppdev, unprivileged")
        << Machine([](ScriptedPortSystem &m) { m.iopermResult = -EPERM; })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel-port support loaded; load it with sudo modprobe -a parport_pc ppdev" << true;
    // The parport core alone lists no ports, so this goes the same way as having no support at
    // all.
    QTest::newRow("parport core without parport_pc, privileged")
        << Machine([](ScriptedPortSystem &m) { m.loadParportCore(); })
        << PortChoice::defaultPort() << A::DirectIo << "I/O port 0x378" << ""
        << "Driving I/O port 0x378 directly" << true;
    // The port is listed but its node is missing: the open is tried (so /dev/parport0 is in
    // `opens`), then direct I/O takes over.
    QTest::newRow("port at 888 without its node, privileged")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 888, false);
           })
        << PortChoice::defaultPort() << A::DirectIo << "I/O port 0x378" << "/dev/parport0"
        << "Driving I/O port 0x378 directly" << true;
    // Both the node and ioperm fail, so the line names the missing node and asks for ppdev.
    QTest::newRow("port at 888 without its node, unprivileged")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 888, false);
               m.iopermResult = -EPERM;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "the port at 0x378 has no /dev/parport0; load ppdev with sudo modprobe ppdev" << true;
    // A held port is not bypassed by direct I/O even when the process is privileged; with no node
    // the line names parport0 without /dev.
    QTest::newRow("port at 888 without its node, held by lp, privileged")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 888, false);
               m.addHolder(0, "lp");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "parport0 (0x378) is held by the printer driver lp; "
                       "free it with sudo modprobe -r lp" << false;
    // As above for a driver holder: no ioperm, and plip is named as the other driver.
    QTest::newRow("port at 888 without its node, claimed by a driver, privileged")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 888, false);
               m.addHolder(0, "plip", false, true);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "parport0 (0x378) is held by another driver (plip)" << false;
    // An unreadable base-addr for the only port stops binding before any open, and the line gives
    // the errno text.
    QTest::newRow("base-addr unreadable")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.readErrors["/proc/sys/dev/parport/parport0/base-addr"] = -EACCES;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "cannot read /proc/sys/dev/parport/parport0/base-addr: Permission denied" << false;
    // The read error wins even without parport_pc and with ioperm allowed: direct I/O is not
    // tried.
    QTest::newRow("base-addr unreadable, no parport_pc, privileged")
        << Machine([](ScriptedPortSystem &m) {
               m.addPort(0, 888);
               m.readErrors["/proc/sys/dev/parport/parport0/base-addr"] = -EIO;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "cannot read /proc/sys/dev/parport/parport0/base-addr: Input/output error" << false;
    // A base-addr holding no number is reported with EINVAL's text, as a read failure would be.
    QTest::newRow("base-addr holds no number")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.files["/proc/sys/dev/parport/parport0/base-addr"] = "\n";
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "cannot read /proc/sys/dev/parport/parport0/base-addr: Invalid argument" << false;
    // A read error on a port other than the chosen one does not stop binding to parport0.
    QTest::newRow("base-addr of another port unreadable, 888 readable")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.readErrors["/proc/sys/dev/parport/parport1/base-addr"] = -EACCES;
           })
        << PortChoice::defaultPort() << A::Device << "/dev/parport0 (0x378)" << "/dev/parport0"
        << "Driving /dev/parport0 (0x378)" << false;
    // The bracketed word in the lockdown file is the active mode; with integrity active the line
    // adds that lockdown forbids direct port access.
    QTest::newRow("lockdown")
        << Machine([](ScriptedPortSystem &m) {
               m.iopermResult = -EPERM;
               m.setLockdown("none [integrity] confidentiality\n");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel-port support loaded; load it with sudo modprobe -a parport_pc "
                       "ppdev (kernel lockdown forbids direct port access, even to root)" << true;
    // With [none] active, lockdown is not blamed and the line carries no parenthesis.
    QTest::newRow("lockdown file says none")
        << Machine([](ScriptedPortSystem &m) {
               m.iopermResult = -EPERM;
               m.setLockdown("[none] integrity confidentiality\n");
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel-port support loaded; load it with sudo modprobe -a parport_pc ppdev" << true;
    // An ioperm failure other than EPERM has its errno text appended in parentheses with the
    // address tried.
    QTest::newRow("no port I/O on this processor")
        << Machine([](ScriptedPortSystem &m) { m.iopermResult = -ENOSYS; })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel-port support loaded; load it with sudo modprobe -a parport_pc "
                       "ppdev (direct access to 0x378 failed: Function not implemented)" << true;
    // An open error other than EACCES is reported with its errno text and no advice.
    QTest::newRow("open fails otherwise")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.openErrors["/dev/parport0"] = -EIO;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "cannot open /dev/parport0: Input/output error" << false;
    // Refusal of PPEXCL (exclusive use) with EINVAL is reported separately from a failed open.
    QTest::newRow("exclusive use refused otherwise")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.exclError = -EINVAL;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << "/dev/parport0"
        << simulated + "cannot get exclusive use of /dev/parport0: Invalid argument" << false;
    // If the port list itself cannot be read, nothing is opened and the line names the directory.
    QTest::newRow("port list unreadable")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.listErrors[ScriptedPortSystem::kParportDir] = -EACCES;
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "cannot list /proc/sys/dev/parport: Permission denied" << false;
    QTest::newRow("0x278 of two ports")
        << Machine(twoPorts)
        << second << A::Device << "/dev/parport1 (0x278)" << "/dev/parport1"
        << "Driving /dev/parport1 (0x278)" << false;
    QTest::newRow("default of two ports")
        << Machine(twoPorts)
        << PortChoice::defaultPort() << A::Device << "/dev/parport0 (0x378)" << "/dev/parport0"
        << "Driving /dev/parport0 (0x378)" << false;
    // A card's port at 0xd010 is bound like any other once the choice names its address; the index
    // (parport2) comes from the machine.
    QTest::newRow("a PCIe card's port")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 888);
               m.addPort(2, 0xd010);
           })
        << card << A::Device << "/dev/parport2 (0xd010)" << "/dev/parport2"
        << "Driving /dev/parport2 (0xd010)" << false;
    // The chosen address is missing, so the line offers the address that was found; nothing is
    // opened.
    QTest::newRow("0x278 chosen, only 0x378 there")
        << Machine(freePortAt888)
        << second << A::Simulated << "" << ""
        << simulated + "no parallel port at 0x278; found parport0 at 0x378: start with varelto --port 0x378" << false;
    QTest::newRow("default, only a card there")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(0, 0xd010);
           })
        << PortChoice::defaultPort() << A::Simulated << "" << ""
        << simulated + "no parallel port at 0x378; found parport0 at 0xd010: start with varelto --port 0xd010" << false;
    QTest::newRow("0x278 held by lp")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.addHolder(1, "lp");
           })
        << second << A::Simulated << "" << "/dev/parport1"
        << simulated + "/dev/parport1 (0x278) is held by the printer driver lp; free it with sudo modprobe -r lp" << false;
    // As with 0x378: the listed port without its node, with ioperm refused, asks for ppdev by node
    // name.
    QTest::newRow("0x278 without its node, unprivileged")
        << Machine([](ScriptedPortSystem &m) {
               m.loadParportPc();
               m.addPort(1, 0x278, false);
               m.iopermResult = -EPERM;
           })
        << second << A::Simulated << "" << "/dev/parport1"
        << simulated + "the port at 0x278 has no /dev/parport1; load ppdev with sudo modprobe ppdev" << true;
    // A chosen address other than 0x378 is driven directly just the same when nothing else serves
    // it.
    QTest::newRow("0x278, no ppdev, privileged")
        << Machine(noParportSupport)
        << second << A::DirectIo << "I/O port 0x278" << ""
        << "Driving I/O port 0x278 directly" << true;
    QTest::newRow("0x278, no port I/O on this processor")
        << Machine([](ScriptedPortSystem &m) { m.iopermResult = -ENOSYS; })
        << second << A::Simulated << "" << ""
        << simulated + "no parallel-port support loaded; load it with sudo modprobe -a parport_pc "
                       "ppdev (direct access to 0x278 failed: Function not implemented)" << true;
    // device1 resolves to the port at 0x278, so the location gains its address.
    QTest::newRow("device of the second port")
        << Machine(twoPorts)
        << device1 << A::Device << "/dev/parport1 (0x278)" << "/dev/parport1"
        << "Driving /dev/parport1 (0x278)" << false;
    // The location keeps the name given, /dev/motor, while the address comes from the port that
    // the link points to.
    QTest::newRow("device through a symbolic link")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.addSymlink("/dev/motor", "/dev/parport1");
           })
        << PortChoice::deviceNode("/dev/motor") << A::Device << "/dev/motor (0x278)" << "/dev/motor"
        << "Driving /dev/motor (0x278)" << false;
    // A node that no listed port matches is still driven, but the location carries no address.
    QTest::newRow("device whose port the kernel does not list")
        << Machine([](ScriptedPortSystem &m) { m.nodes.insert("/dev/parport1"); })
        << device1 << A::Device << "/dev/parport1" << "/dev/parport1"
        << "Driving /dev/parport1" << false;
    // A device choice never falls back to direct I/O: the missing node is reported even though
    // ioperm would be allowed.
    QTest::newRow("device not there yet, privileged")
        << Machine(noParportSupport)
        << device1 << A::Simulated << "" << ""
        << simulated + "there is no /dev/parport1; load ppdev with sudo modprobe ppdev" << false;
    QTest::newRow("device, permission denied")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.openErrors["/dev/parport1"] = -EACCES;
           })
        << device1 << A::Simulated << "" << "/dev/parport1"
        << simulated + "permission denied on /dev/parport1; join group lp (sudo adduser $USER lp), "
                       "then log in again" << false;
    // The holder ppdev1 on index 1 is treated as another program, as ppdev0 is for index 0.
    QTest::newRow("device held by another program")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.addHolder(1, "ppdev1");
           })
        << device1 << A::Simulated << "" << "/dev/parport1"
        << simulated + "/dev/parport1 (0x278) is held by another program (a second copy of this "
                       "panel?); close it" << false;
    // A link to a node that is not a parport device is refused before any open, so `opens` is
    // empty.
    QTest::newRow("device turned into a link to a terminal")
        << Machine([](ScriptedPortSystem &m) {
               twoPorts(m);
               m.addOtherNode("/dev/tty1", true, 4, 1);
               m.addSymlink("/dev/motor", "/dev/tty1");
           })
        << PortChoice::deviceNode("/dev/motor") << A::Simulated << "" << ""
        << simulated + "/dev/motor is not a parallel-port device (ppdev); nothing was written to it" << false;
}

// Each machine and choice give one access method and one line.  Only the chosen port is
// opened, once at most and never shared; direct I/O is tried only where no device serves
// the address; whatever was taken is given back.
void TestParallelPort::bindsByTheChoiceAndTheMachine()
{
    QFETCH(Machine, machine);
    QFETCH(PortChoice, choice);
    QFETCH(PortStatus::Access, access);
    QFETCH(QString, where);
    QFETCH(QString, opens);
    QFETCH(QString, line);
    QFETCH(bool, triesDirectIo);

    ScriptedPortSystem sys;
    machine(sys);
    {
        // Scoped so that the destructor runs before the last two checks, which look at what was
        // given back.
        ParallelPort port(sys, choice);
        // The first write binds the port; with a driven port, the byte 1 is the only one to reach
        // the data register.
        port.Out32(kPort, 1);
        PortWitness w;
        // The witness collects what the port published: `shown` for the caption and `told` for
        // standard error.
        w.take(port);

        std::vector<std::string> opened;
        bool triedDirectIo = false;
        for (const auto &call : sys.calls) {
            // "open " is five characters, so substr(5) leaves the path that was opened.
            if (call.starts_with("open "))
                opened.push_back(call.substr(5));
            // Only calls that switch the I/O right on count as trying direct I/O; a later
            // switch-off does not.
            if (call.starts_with("ioperm ") && call.ends_with(" on"))
                triedDirectIo = true;
        }

        QCOMPARE(port.status().access, access);
        QCOMPARE(text(port.status().where), where);
        QCOMPARE(text(port.status().line.english()), line);
        QVERIFY(!port.status().failed);
        // Binding tells standard error exactly one line, and it matches the status's own line.
        QCOMPARE(w.told, std::vector<std::string>{port.status().englishLine()});

        // At most one node is opened per binding; an empty `opens` means none at all.
        QCOMPARE(opened, opens.isEmpty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{opens.toStdString()});
        QCOMPARE(triedDirectIo, triesDirectIo);
        const bool driven = access != PortStatus::Access::Simulated;
        // Simulated access writes nothing; driven access writes exactly the one byte given to
        // Out32.
        QCOMPARE(sys.dataRegister, driven ? std::vector<std::uint8_t>{1} : std::vector<std::uint8_t>{});
        if (access == PortStatus::Access::DirectIo)
            QCOMPARE(sys.portIoAddress, choice.address);
        // sharedClaims must stay zero: a port is never taken in shared mode.
        QCOMPARE(sys.sharedClaims, 0);
        if (access != PortStatus::Access::Device)
            QVERIFY(sys.openFds.empty()); // a failed claim closes what it opened
    }
    // Checked after the scope: the destructor closes the node and drops the I/O right.
    QVERIFY2(sys.openFds.empty(), "the device is closed with the port");
    QVERIFY(!sys.portIoHeld);
}

void TestParallelPort::nothingHappensBeforeTheFirstCall()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    // Construction alone must touch nothing: no calls, no changes to take, and the status stays
    // Unbound.
    ParallelPort port(sys);

    QVERIFY(sys.calls.empty());
    QVERIFY(port.takeChanges().empty());
    QCOMPARE(port.status().access, PortStatus::Access::Unbound);
}

void TestParallelPort::firstCallBindsLaterCallsOnlyWrite_data()
{
    QTest::addColumn<Machine>("machine");
    // The recorded call name per write, with the byte appended after a space, e.g. "PPWDATA 2".
    QTest::addColumn<QString>("callPerWrite"); // empty: no system call at all

    QTest::newRow("ppdev") << Machine(freePortAt888) << "PPWDATA";
    QTest::newRow("direct I/O") << Machine(noParportSupport) << "outb";
    QTest::newRow("simulated")
        << Machine([](ScriptedPortSystem &m) { m.iopermResult = -EPERM; }) << "";
}

void TestParallelPort::firstCallBindsLaterCallsOnlyWrite()
{
    QFETCH(Machine, machine);
    QFETCH(QString, callPerWrite);

    ScriptedPortSystem sys;
    machine(sys);
    ParallelPort port(sys);
    PortWitness w;

    // Binding happens here; `bindCalls` then marks where its calls end, so only the writes after
    // it are compared.
    port.Out32(kPort, 1);
    w.take(port);
    QCOMPARE(w.shown.size(), std::size_t(1));
    const auto bindCalls = sys.calls.size();

    // Eight more phase bytes, sent after binding; each must cost exactly one call and nothing
    // else.
    const std::vector<std::uint8_t> ring{2, 4, 1, 2, 4, 1, 4, 2};
    for (const auto b : ring)
        port.Out32(kPort, b);

    const std::vector<std::string> later(sys.calls.begin() + static_cast<std::ptrdiff_t>(bindCalls),
                                         sys.calls.end());
    std::vector<std::string> expected;
    if (!callPerWrite.isEmpty()) {
        for (const auto b : ring)
            expected.push_back(callPerWrite.toStdString() + " " + std::to_string(b));
    }
    // For the simulated row `expected` stays empty: later writes make no system call.
    QCOMPARE(later, expected);
    w.take(port);
    // Steady writes publish nothing new: the caption and standard error each still hold only the
    // binding line.
    QCOMPARE(w.shown.size(), std::size_t(1));
    QCOMPARE(w.told.size(), std::size_t(1));
}

void TestParallelPort::failingWriteIsReportedOnceAndTheRingKeepsStepping()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    // With start-up as write 0 and two successful ticks, writes from index 3 on return writeError.
    sys.failWritesFrom = 3; // start-up and two steps go out, then the port fails
    sys.writeError = -EIO;

    DriveRecorder rec;
    ParallelPort port(sys);
    PortWitness w;
    PhaseRing ring(rec, port);

    startUp(ring, rec);
    w.take(port);
    // Fifty failing steps are enough to show the failure is reported once and the ring is not
    // stopped.
    constexpr int kSteps = 50;
    for (int i = 0; i < kSteps; ++i) {
        tick(ring);
        w.take(port);
    }

    // The caption changes twice only: once when bound and once when writes start failing, not once
    // per failed write.
    QCOMPARE(w.shown.size(), std::size_t(2)); // bound, then failed
    QVERIFY(!w.shown[0].failed);
    QVERIFY(w.shown[1].failed);
    const std::string line = "Writing to /dev/parport0 (0x378) failed: Input/output error; "
                             "the indicators go on, the motor may not";
    QCOMPARE(text(port.status().line.english()), text(line));
    QCOMPARE(w.told, (std::vector<std::string>{"Driving /dev/parport0 (0x378)", line}));
    QCOMPARE(port.status().access, PortStatus::Access::Device);

    // Every step still paints and still tries its one write.
    QCOMPARE(countOf(sys.calls, "PPWDATA"), 1 + kSteps);
    // Only the three writes before the failures reached the register: the start-up 1, then 2 and
    // 4.
    QCOMPARE(sys.dataRegister, (std::vector<std::uint8_t>{1, 2, 4}));
    // The ring went round regardless: 50 steps from position 0 leave it at 50 % 3 = 2.
    QCOMPARE(ring.Posicion.load(), std::int16_t(kSteps % 3));
    // The recorder still shows the colour of the current position, so painting went on while
    // writes failed.
    QCOMPARE(rec.shown[static_cast<std::size_t>(ring.Posicion.load())],
             colourFromText(ring.Colores[static_cast<std::size_t>(ring.Posicion.load())]));
}

// The caption follows every change of the port; standard error hears of each kind of
// failure once, and of the way back when the last it heard was a failure.
void TestParallelPort::statusFollowsThePortThroughFailuresAndRecoveries()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    // Data writes by index: 0 is the start-up byte.
    sys.writeErrorsAt = {{2, -EIO}, {3, -EIO}, {4, -EIO}, {6, -EIO},
                         {8, -ENODEV}, {9, -ENODEV}, {10, -EIO}};
    constexpr int kWrites = 13;

    ParallelPort port(sys);
    PortWitness w;
    const std::uint8_t ring[3] = {1, 2, 4};
    for (int i = 0; i < kWrites; ++i) {
        port.Out32(kPort, ring[i % 3]);
        w.take(port);
    }
    std::vector<std::string> shown; // what the caption was given, in order
    for (const auto &s : w.shown) {
        // A status is marked failed exactly when its line is a write failure.
        QCOMPARE(s.failed, s.englishLine().starts_with("Writing"));
        shown.push_back(s.englishLine());
    }

    const std::string driving = "Driving /dev/parport0 (0x378)";
    const auto failed = [](const char *error) {
        return "Writing to /dev/parport0 (0x378) failed: " + std::string(error)
            + "; the indicators go on, the motor may not";
    };
    const std::string eio = failed("Input/output error");
    const std::string enodev = failed("No such device");
    QCOMPARE(shown, (std::vector<std::string>{driving,        // 0: bound
                                              eio, driving,   // 2-4 fail, 5 goes through
                                              eio, driving,   // 6, 7
                                              enodev,         // 8, 9
                                              eio, driving})); // 10, then 11 and 12 go through
    // Only new news reaches standard error: the second EIO and the driving line after it are
    // dropped, ENODEV is new, the EIO at 10 is a kind already told, and the last recovery follows
    // a failure.
    QCOMPARE(w.told, (std::vector<std::string>{driving, eio, driving, enodev, driving}));
    QVERIFY(!port.status().failed);
    QCOMPARE(text(port.status().line.english()), text(driving));
    QCOMPARE(countOf(sys.calls, "PPWDATA"), kWrites);
}

// The I/O right is per thread: the stepping thread takes the process's on its first write.
// Refused there, nothing reaches the port, and the caption must not say "driving".
void TestParallelPort::aDirectWriteWithoutTheRightIsAFailedWrite()
{
    ScriptedPortSystem sys;
    noParportSupport(sys);
    // ioperm succeeds at binding, but each outb fails with EPERM, as on a thread without the
    // right.
    sys.outbError = -EPERM;
    ParallelPort port(sys);
    PortWitness w;

    port.Out32(kPort, 1);
    port.Out32(kPort, 2);
    w.take(port);

    // Binding still counts as direct I/O; it is the write that failed, not the choice of access.
    QCOMPARE(port.status().access, PortStatus::Access::DirectIo);
    QVERIFY(port.status().failed);
    const std::string line = "Writing to I/O port 0x378 failed: Operation not permitted; "
                             "the indicators go on, the motor may not";
    // Two writes failed but the failure is told once, after the binding line.
    QCOMPARE(w.told, (std::vector<std::string>{"Driving I/O port 0x378 directly", line}));
    QVERIFY(sys.dataRegister.empty());
}

void TestParallelPort::anInterruptedStepIsTriedAgain_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("line");

    const QString cut = "Interrupted system call";
    QTest::newRow("open") << "open" << "Simulated port: cannot open /dev/parport0: " + cut;
    QTest::newRow("exclusive use")
        << "PPEXCL" << "Simulated port: cannot get exclusive use of /dev/parport0: " + cut;
    QTest::newRow("claim") << "PPCLAIM" << "Simulated port: cannot claim /dev/parport0: " + cut;
}

// A signal that cuts a step short leaves the panel waiting, not simulated for good: the
// next try takes the port.
void TestParallelPort::anInterruptedStepIsTriedAgain()
{
    QFETCH(QString, call);
    QFETCH(QString, line);

    ScriptedPortSystem sys;
    freePortAt888(sys);
    // The named call is interrupted once; the retry finds it working.
    sys.interruptions[call.toStdString()] = 1;
    ParallelPort port(sys);

    port.Out32(kPort, 1);
    QCOMPARE(port.status().access, PortStatus::Access::Simulated);
    QCOMPARE(text(port.status().line.english()), line);
    // The failed step closed what it opened, so nothing is left held while the port waits.
    QVERIFY(sys.openFds.empty());
    // An interrupted step leaves the port waiting for a retry rather than simulated for good.
    QVERIFY(port.waitingForPort());

    QVERIFY(port.retry());
    QCOMPARE(port.status().access, PortStatus::Access::Device);
    // The retry writes the byte last asked for, 1, so the motor gets the phase the ring is on.
    QCOMPARE(sys.dataRegister, std::vector<std::uint8_t>{1});
    QCOMPARE(sys.sharedClaims, 0);
}

void TestParallelPort::guardRefusesAnythingButAPhaseByte_data()
{
    QTest::addColumn<int>("portArg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");

    // The motor takes exactly one of the three lines at a time, so only 1, 2 or 4 pass.
    QTest::newRow("nothing energised") << 888 << 0 << "Refused to write 0 to the data register: only 1, 2 or 4 may go to the motor";
    QTest::newRow("two lines at once") << 888 << 3 << "Refused to write 3 to the data register: only 1, 2 or 4 may go to the motor";
    QTest::newRow("a line the motor lacks") << 888 << 8 << "Refused to write 8 to the data register: only 1, 2 or 4 may go to the motor";
    QTest::newRow("all lines") << 888 << 255 << "Refused to write 255 to the data register: only 1, 2 or 4 may go to the motor";
    // A write aimed at 889 (0x379) is refused whatever its value: the guard checks the port as
    // well as the byte.
    QTest::newRow("the status register") << 889 << 2 << "Refused a write to port 0x379: the ring drives 0x378 only";
}

void TestParallelPort::guardRefusesAnythingButAPhaseByte()
{
    QFETCH(int, portArg);
    QFETCH(int, value);
    QFETCH(QString, line);

    ScriptedPortSystem sys;
    freePortAt888(sys);
    ParallelPort port(sys);
    PortWitness w;

    // Binds with a valid byte first, so the refusals come from the guard and not from binding.
    port.Out32(kPort, 1);
    // Three refusals of the same kind publish one line.
    for (int i = 0; i < 3; ++i) {
        port.Out32(static_cast<std::int16_t>(portArg), static_cast<std::uint8_t>(value));
        w.take(port);
    }
    QVERIFY(port.status().failed);
    QCOMPARE(text(port.status().line.english()), line);
    QCOMPARE(w.told.size(), std::size_t(2)); // bound, then refused once

    // The next phase byte goes out, and the caption says the port is driven again.
    port.Out32(kPort, 2);
    w.take(port);
    // Refused bytes never reached the register: only 1 and 2 are there.
    QCOMPARE(sys.dataRegister, (std::vector<std::uint8_t>{1, 2}));
    QVERIFY(!port.status().failed);
    QCOMPARE(w.told.size(), std::size_t(3));
}

// The ring's bytes reach the data register in order, through the claimed device.
void TestParallelPort::ringDrivesTheClaimedPort()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    DriveRecorder rec;
    ParallelPort port(sys);
    PhaseRing ring(rec, port);

    // Start-up writes 1; three steps then write 2, 4, 1.
    startUp(ring, rec);
    for (int i = 0; i < 3; ++i)
        tick(ring);
    // After the click the ring steps the other way: 4, 2, 1.
    ring.cmdIzq_Click();
    for (int i = 0; i < 3; ++i)
        tick(ring);

    QCOMPARE(sys.dataRegister, (std::vector<std::uint8_t>{1, 2, 4, 1, 4, 2, 1}));
    // Binding begins by listing the kernel's parport directory before anything else is called.
    QCOMPARE(sys.calls.front(), std::string("list /proc/sys/dev/parport"));
}

void TestParallelPort::retryTakesThePortOnceItIsFree_data()
{
    QTest::addColumn<Machine>("before");
    QTest::addColumn<Machine>("after");
    QTest::addColumn<PortChoice>("choice");
    QTest::addColumn<QString>("driving");

    // Refuses ioperm, so a machine with no parport support ends simulated rather than driven
    // directly.
    const auto unprivileged = [](ScriptedPortSystem &m) { m.iopermResult = -EPERM; };
    QTest::newRow("printer driver unloaded")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.addHolder(0, "lp");
           })
        << Machine([](ScriptedPortSystem &m) { m.claimError = 0; }) << PortChoice::defaultPort()
        << "Driving /dev/parport0 (0x378)";
    QTest::newRow("drivers loaded later")
        << Machine(unprivileged) << Machine(freePortAt888) << PortChoice::defaultPort()
        << "Driving /dev/parport0 (0x378)";
    // Captures `unprivileged` by reference so that the lambda can reuse it.
    QTest::newRow("ppdev loaded later")
        << Machine([&](ScriptedPortSystem &m) {
               unprivileged(m);
               m.loadParportPc();
               // parport1 at 0x278 without its node; the after-machine adds the node.
               m.addPort(1, 0x278, false);
           })
        << Machine([](ScriptedPortSystem &m) { m.nodes.insert("/dev/parport1"); }) << PortChoice::at(0x278)
        << "Driving /dev/parport1 (0x278)";
    QTest::newRow("device appears")
        << Machine(unprivileged) << Machine(twoPorts) << PortChoice::deviceNode("/dev/parport1")
        << "Driving /dev/parport1 (0x278)";
    QTest::newRow("node given to the user")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.openErrors["/dev/parport0"] = -EACCES;
           })
        << Machine([](ScriptedPortSystem &m) { m.openErrors.clear(); }) << PortChoice::defaultPort()
        << "Driving /dev/parport0 (0x378)";
}

// The ring steps on while the port is simulated; once it is free, the next try takes it and
// the phase the indicators show goes to the motor once, with no extra step.
void TestParallelPort::retryTakesThePortOnceItIsFree()
{
    QFETCH(Machine, before);
    QFETCH(Machine, after);
    QFETCH(PortChoice, choice);
    QFETCH(QString, driving);

    ScriptedPortSystem sys;
    before(sys);
    DriveRecorder rec;
    ParallelPort port(sys, choice);
    PortWitness w;
    PhaseRing ring(rec, port);

    // Start-up and two steps run while simulated, so the ring stands at position 2 and nothing has
    // been written.
    startUp(ring, rec);
    tick(ring);
    tick(ring);
    w.take(port);
    QVERIFY(port.waitingForPort());
    QVERIFY(sys.dataRegister.empty());

    // The machine changes under the port; nothing happens until retry is called.
    after(sys);
    QVERIFY(port.retry());
    QVERIFY(!port.waitingForPort());
    QCOMPARE(port.status().access, PortStatus::Access::Device);
    QCOMPARE(text(port.status().line.english()), driving);
    // The retry sends the ring's current phase once, without stepping it: Salidas[2], which the
    // next check shows is 4.
    QCOMPARE(sys.dataRegister, std::vector<std::uint8_t>{ring.Salidas[2]}); // two steps on: index 2
    w.take(port);
    // Binding on retry changed the caption once more: simulated, then driving.
    QCOMPARE(w.shown.size(), std::size_t(2));
    QCOMPARE(text(w.shown.back().englishLine()), driving);

    tick(ring);
    // The next step writes the next phase, 1, after the 4 sent by the retry.
    QCOMPARE(sys.dataRegister, (std::vector<std::uint8_t>{4, 1}));
    const auto calls = sys.calls.size();
    // Once driven, retry returns true and makes no system call.
    QVERIFY(port.retry()); // driven: nothing more to do
    QCOMPARE(sys.calls.size(), calls);
}

void TestParallelPort::retryIsSilentWhileNothingChanges()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    sys.addHolder(0, "lp");
    ParallelPort port(sys);
    PortWitness w;
    port.Out32(kPort, 1);

    // While lp keeps holding the port, each retry fails with the same reason and publishes nothing
    // new.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!port.retry());
        w.take(port);
    }
    QCOMPARE(w.shown.size(), std::size_t(1));
    QCOMPARE(w.told.size(), std::size_t(1));
    QVERIFY(sys.openFds.empty()); // each try closes what it opened

    // A different reason is said once.
    sys.openErrors["/dev/parport0"] = -EACCES;
    QVERIFY(!port.retry());
    w.take(port);
    QVERIFY(!port.retry());
    w.take(port);
    QCOMPARE(w.shown.size(), std::size_t(2));
    QVERIFY(text(w.told.back()).contains("permission denied"));
    QVERIFY(port.waitingForPort());
}

void TestParallelPort::hopelessProblemsAreNotRetried_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<PortChoice>("choice");

    // Rows where retrying cannot help: already driven, driven directly, a node that is not ppdev,
    // or a PPEXCL refusal other than an interruption.
    QTest::newRow("driven") << Machine(freePortAt888) << PortChoice::defaultPort();
    QTest::newRow("driven directly") << Machine(noParportSupport) << PortChoice::defaultPort();
    QTest::newRow("not a ppdev device")
        << Machine([](ScriptedPortSystem &m) { m.addOtherNode("/dev/null", true, 1, 3); })
        << PortChoice::deviceNode("/dev/null");
    QTest::newRow("claim fails otherwise")
        << Machine([](ScriptedPortSystem &m) {
               freePortAt888(m);
               m.exclError = -EINVAL;
           })
        << PortChoice::defaultPort();
}

void TestParallelPort::hopelessProblemsAreNotRetried()
{
    QFETCH(Machine, machine);
    QFETCH(PortChoice, choice);

    ScriptedPortSystem sys;
    machine(sys);
    ParallelPort port(sys, choice);
    // Not waiting before the first write: binding has not happened yet.
    QVERIFY(!port.waitingForPort()); // nothing before the first write
    port.Out32(kPort, 1);
    QVERIFY(!port.waitingForPort());
    const auto calls = sys.calls.size();
    // retry on these must make no system call at all.
    port.retry();
    QCOMPARE(sys.calls.size(), calls);
}

void TestParallelPort::releaseWritesZeroOnlyAtTheEnd_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<bool>("driven");

    QTest::newRow("ppdev") << Machine(freePortAt888) << true;
    QTest::newRow("direct I/O") << Machine(noParportSupport) << true;
    QTest::newRow("simulated") << Machine([](ScriptedPortSystem &m) { m.iopermResult = -EPERM; }) << false;
}

void TestParallelPort::releaseWritesZeroOnlyAtTheEnd()
{
    QFETCH(Machine, machine);
    QFETCH(bool, driven);

    ScriptedPortSystem sys;
    machine(sys);
    DriveRecorder rec;
    {
        ParallelPort port(sys);
        PhaseRing ring(rec, port);
        startUp(ring, rec);
        for (int i = 0; i < 4; ++i)
            tick(ring);
        // Release writes 0 after the ring's last byte, so the motor is left with no line
        // energised.
        port.close(ParallelPort::OnExit::Release);
        QVERIFY(!port.status().failed); // 0 is the panel's own, not a refused byte
    }
    // Start-up plus four steps: 1, 2, 4, 1, 2; the 0 from release follows them only on a driven
    // port.
    const std::vector<std::uint8_t> ring{1, 2, 4, 1, 2};
    std::vector<std::uint8_t> expected;
    if (driven) {
        expected = ring;
        expected.push_back(0);
    }
    QCOMPARE(sys.dataRegister, expected);
}

// The stepping thread and the window's share the port's lock; the window's thread puts
// a refused byte into words while a step comes.  The step must not wait for the words.
void TestParallelPort::aStepNeverWaitsWhileALineIsPutIntoWords()
{
    ScriptedPortSystem sys;
    freePortAt888(sys);
    // slowDescribe stands in for the function that puts problems into words, so the test can hold
    // the describing thread.
    ParallelPort port(sys, PortChoice::defaultPort(), Wiring::three(), slowDescribe);
    port.Out32(kPort, 1);
    // 0 is refused, leaving a line for takeChanges to put into words.
    port.Out32(kPort, 0); // refused: a line to put into words
    {
        // Both flags are reset so that `inside` can only be set by the window thread's
        // takeChanges.
        std::lock_guard lock(g_slowWords.lock);
        g_slowWords.inside = false;
        g_slowWords.letGo = false;
    }

    // takeChanges puts the refused line into words through slowDescribe, which holds this thread
    // until letGo.
    std::thread window([&] { port.takeChanges(); });
    bool describing = false;
    {
        std::unique_lock lock(g_slowWords.lock);
        // Waits up to two seconds for the window's thread to be inside slowDescribe before the
        // step starts.
        describing = g_slowWords.changed.wait_for(lock, std::chrono::seconds(2), [] { return g_slowWords.inside; });
    }
    std::atomic<bool> wrote{false};
    // The step runs on its own thread so that the test can time it while slowDescribe still holds
    // the other.
    std::thread step([&] {
        port.Out32(kPort, 2);
        wrote.store(true);
    });
    // If Out32 waited on the port's lock for the words, `wrote` would stay unset past two seconds.
    const bool stepInTime = setWithin(wrote, std::chrono::seconds(2));
    {
        // letGo is set before joining, so both threads finish whether or not the step was held.
        std::lock_guard lock(g_slowWords.lock);
        g_slowWords.letGo = true;
        g_slowWords.changed.notify_all();
    }
    step.join();
    window.join();

    QVERIFY2(describing, "the refused byte was never put into words");
    QVERIFY2(stepInTime, "a step waited on the port's lock while the window's thread put a line into words");
    // The refused 0 never reached the register; the step's 2 did.
    QCOMPARE(sys.dataRegister, (std::vector<std::uint8_t>{1, 2}));
}

// Runs the slots without a GUI application; the port code needs no window system.
QTEST_GUILESS_MAIN(TestParallelPort)
#include "tst_parallel_port.moc"
