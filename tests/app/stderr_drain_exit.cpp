// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A process that ends through exit() with a line still in the drain's pipe, as the panel
// does when Qt finds its X connection broken.  Run by tst_stderr_drain.

#include <cstdlib>

#include <unistd.h>

#include "stderr_drain.h"

int main()
{
    auto *drain = new StderrDrain; // never ended by its owner
    drain->startThread();
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, "the X11 connection broke\n", 25);
    std::exit(1);
}
