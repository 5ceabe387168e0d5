#!/usr/bin/python3
"""A stand-in notification area for the tray tests (needs python3-xlib).

Usage: fake_tray.py LOG-FILE   (DISPLAY names the X server)
Owns _NET_SYSTEM_TRAY_S0 like a real tray, docks every icon that asks
(reparented into its own window and shown, 24 pixels apart) and appends
"dock WINDOW-ID" to LOG-FILE for each; "ready" is written first.
"""
import sys

from Xlib import X, display
from Xlib.protocol import event

log = sys.argv[1]
d = display.Display()
screen = d.screen()
tray = screen.root.create_window(0, 0, 300, 30, 0, screen.root_depth,
                                 background_pixel=screen.white_pixel,
                                 event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
tray.map()
selection = d.intern_atom("_NET_SYSTEM_TRAY_S%d" % d.get_default_screen())
opcode = d.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
tray.set_selection_owner(selection, X.CurrentTime)
# The announcement real trays make, so clients that wait for one see it.
manager = event.ClientMessage(window=screen.root, client_type=d.intern_atom("MANAGER"),
                              data=(32, [X.CurrentTime, selection, tray.id, 0, 0]))
screen.root.send_event(manager, event_mask=X.StructureNotifyMask)
d.flush()
with open(log, "a") as f:
    f.write("ready\n")
docked = 0
while True:
    e = d.next_event()
    if e.type == X.ClientMessage and e.client_type == opcode:
        fmt, data = e.data
        if data[1] == 0:   # SYSTEM_TRAY_REQUEST_DOCK
            icon = d.create_resource_object("window", data[2])
            icon.reparent(tray, 4 + 24 * docked, 4)
            icon.map()
            d.sync()
            docked += 1
            with open(log, "a") as f:
                f.write("dock %d\n" % data[2])
