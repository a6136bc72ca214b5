"""Asks an X window to close, as a window manager's close box does: a WM_DELETE_WINDOW
client message.  xdotool of Debian 12 has no such command, and the test's X server runs
no window manager.

usage: close_window.py <window id>
"""
import sys

from Xlib import X, display, protocol


def main() -> int:
    dpy = display.Display()
    window = dpy.create_resource_object("window", int(sys.argv[1], 0))
    wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
    wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
    if wm_delete not in (window.get_wm_protocols() or []):
        print("close_window: the window does not take WM_DELETE_WINDOW", file=sys.stderr)
        return 1
    message = protocol.event.ClientMessage(
        window=window, client_type=wm_protocols,
        data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    dpy.flush()
    dpy.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
