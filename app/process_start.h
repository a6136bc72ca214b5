// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/resource.h>

// What a process is handed at its start and cannot take for granted: its three standard
// descriptors, a reader at the other end of standard error, and Qt's settings in the
// environment.  Launchers and service managers start programs with any of them broken.
namespace process_start {

// Opens each of descriptors 0, 1 and 2 that is not open on /dev/null, and ignores
// SIGPIPE.  First thing in main: a descriptor left closed would be handed to the next
// file opened (the X connection, a timer), and the port's status line meant for standard
// error would be written into it; a reader that went away would end the panel with
// SIGPIPE.  A write to a standard error nobody reads is simply lost.
void harden();

// The scale factors the panel starts with.  Below the smallest its captions cannot be
// read and the window is a few pixels wide; above the largest it is far wider than any
// screen, and a window that size cannot even be made.  A negative or zero factor
// crashes Qt's painting or makes a window no window manager will manage.
constexpr double kSmallestScale = 0.25;
constexpr double kLargestScale = 16.0;

// Why QT_SCALE_FACTOR=`value` is refused, or nothing when the panel can start with it.
// An empty value is Qt's "not set".
std::optional<QString> scaleFactorProblem(const QByteArray &value);

// Before QApplication reads it: a QT_SCALE_FACTOR that is refused is said in one line on
// standard error and removed from the environment, so the panel starts at scale 1.
void refuseHostileScaleFactor();

// The fewest descriptors the panel runs with.  Found by trying (prlimit --nofile): on
// Xvfb with a session bus and the accessibility bridge on, the window shows and steps
// from 19 up (GLib kills the process for want of a pipe below).  The rest is room for
// what that run did not open: the accessibility bus, a port device on a retry, the
// one-panel socket's peers, a Wayland connection.
constexpr rlim_t kFewestDescriptors = 32;

// The address space the panel needs beside the stacks of its threads, found the same
// way (prlimit --as): with Qt's four threads and two of the panel's own, each with an
// 8 MiB stack, the window shows from about 172 MiB up (Fontconfig and then Qt's
// platform plugin fail below).  With room for larger fonts and more of them on a
// desktop.
constexpr rlim_t kAddressSpaceBesideStacks = 192ull << 20;

// The address space the panel needs with `threads` threads: kAddressSpaceBesideStacks
// and a stack of RLIMIT_STACK (8 MiB where unlimited) each.
rlim_t addressSpaceNeeded(int threads);

// Why the limits on descriptors and address space (RLIMIT_NOFILE, RLIMIT_AS) leave the
// panel too little to start with `threads` threads, or nothing.  A soft limit below what
// is needed is raised first where its hard limit allows.
std::optional<QString> limitsProblem(int threads);

// Whether the limits leave enough; when they do not, says why in one line on standard
// error.  Before anything opens the port or the display.
bool enoughRoom(int threads);

// How many threads the process could start now beside the ones it has, counted up to
// `enough`; `why` gets the error text when that is fewer than `enough`.  A tight process
// limit (ulimit -u, a container's pids limit), which counts every process and thread of
// the user, is what makes it small.
int threadRoom(int enough, QString *why = nullptr);

// The threads Qt starts before and while it first paints: one that reads the X
// connection, one for D-Bus (the accessibility bridge waits for it) and a pool for
// drawing, one per processor.  Any that cannot start leaves the panel hanging for ever
// without a window, deaf even to SIGTERM.
int threadsQtNeeds();

// Whether Qt's threads can start; when they cannot, says so in one line on standard
// error.  `spare` gets how many of the panel's own threads (up to `wanted`: the font
// warm-up, the stepping thread) can run beside them: they are started only then, as one
// that took a place Qt needs later would hang the panel as surely.
bool enoughThreads(int wanted, int &spare);

} // namespace process_start
