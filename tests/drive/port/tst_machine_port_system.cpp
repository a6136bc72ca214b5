// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QtTest>

#include <atomic>

#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "port_system.h"

// The machine's own calls where they can be tried without a parallel port: reading the
// kernel's lists, whatever the rest of the process leaves in errno.

namespace {

// While set, every allocation leaves errno set, as glibc's allocator may after it falls
// back from one way of getting memory to another.
std::atomic<bool> g_allocationsDirtyErrno{false};

} // namespace

void *operator new(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (g_allocationsDirtyErrno)
        errno = ENOMEM;
    return p;
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

class TestMachinePortSystem : public QObject
{
    Q_OBJECT

private slots:
    void listingIsNotSpoiltByWhatAnAllocationLeavesInErrno();
};

// The names of a directory are kept as they are read, and keeping one allocates; the end
// of the listing must still read as the end, not as an error left over from that.
void TestMachinePortSystem::listingIsNotSpoiltByWhatAnAllocationLeavesInErrno()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList made = {"parport0", "parport1", "parport2", "a-name-longer-than-any-short-string"};
    for (const QString &name : made)
        QVERIFY(QDir(dir.path()).mkdir(name));
    const std::string path = dir.path().toStdString();

    const auto system = machinePortSystem();
    std::vector<std::string> names;
    g_allocationsDirtyErrno = true;
    const int rc = system->listDirectory(path, names);
    g_allocationsDirtyErrno = false;

    QCOMPARE(rc, 0);
    QStringList listed;
    for (const auto &name : names)
        listed << QString::fromStdString(name);
    listed.sort();
    QStringList wanted = made;
    wanted.sort();
    QCOMPARE(listed, wanted);
}

QTEST_GUILESS_MAIN(TestMachinePortSystem)
#include "tst_machine_port_system.moc"
