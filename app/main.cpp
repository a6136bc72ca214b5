// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel_start.h"

int main(int argc, char *argv[])
{
    return panel_start::run(argc, argv);
}
