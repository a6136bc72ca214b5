// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

// Window-manager hints Qt has no API for, sent through Qt's X11 native interface.
namespace window_state {

// Asks the window manager to keep `window` out of the taskbar: adds
// _NET_WM_STATE_SKIP_TASKBAR to the window's _NET_WM_STATE, keeping what is there.
// Must run before the window is first shown: once mapped, the window manager owns the
// property.  Creates the native window if need be.  Returns false, doing nothing, when
// the program does not run on X11 (Wayland, the offscreen platform in tests).
bool skipTaskbar(QWidget *window);

// Whether `window`'s _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR; false off X11.
bool skipsTaskbar(const QWidget *window);

} // namespace window_state
