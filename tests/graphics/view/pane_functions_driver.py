#!/usr/bin/env python3
"""Faces yielded by pane functions, in a real window under Xvfb.

A window holds, away from its origin, a face whose pane function yields two
faces (items 1 and 2, found under a point by the same function), a face whose
pane function makes its faces afresh on every call, and a face whose pane
function yields one face object for three rows.  The screen (xwd) must show
every yielded face at its offset inside its pane's face, and a click on each
must reach its feel with offsets relative to that face, on press and release.

Usage: pane_functions_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb import check, drive, grab, pixel  # noqa: E402
from xkeys import until  # noqa: E402
from view_driver import Session  # noqa: E402

SCRIPT = r'''Tovra [Title: "panes"]
out: func [x] [print reform x]
hit-feel: make face/feel [
    engage: func [f a e] [if find [down up] a [out [f/data a e/offset]]]
]
plain: func [spec] [make face append copy [edge: none feel: hit-feel] spec]
; The index of the face under a point, as the hit test asks a pane function.
under: func [faces at] [
    repeat n length? faces [if within? at faces/:n/offset faces/:n/size [return n]]
    none
]
two: reduce [
    plain [offset: 0x0 size: 30x30 color: 255.0.0 data: "k1"]
    plain [offset: 50x40 size: 30x30 color: 0.255.0 data: "k2"]
]
p: make face [
    offset: 40x40 size: 100x100 color: 0.0.255 edge: none
    pane: func [f i] [either pair? i [under two i] [pick two i]]
]
fresh: func [n] [plain [offset: n - 1 * 40x0 + 5x5 size: 30x30 color: 255.255.0 data: join "m" n]]
q: make face [
    offset: 40x160 size: 100x50 color: 0.0.128 edge: none
    pane: func [f i] [
        either pair? i [either i/x < 40 [1] [either i/x < 80 [2] [none]]] [if i <= 2 [fresh i]]
    ]
]
row: plain [size: 40x10]
r: make face [
    offset: 150x40 size: 40x30 color: 0.0.0 edge: none
    pane: func [f i] [
        either pair? i [1 + to integer! i/y / 10] [
            if all [i >= 1 i <= 3] [
                row/offset: 0x10 * (i - 1)
                row/color: pick [255.0.255 0.255.255 255.128.0] i
                row/data: join "row" i
                row
            ]
        ]
    ]
]
win: make face [size: 200x240 color: 0.0.0 edge: none text: "panes" pane: reduce [p q r]]
view/new win
out ["ready"]
do-events
quit
'''

# Window pixel, colour, what is there.
PIXELS = [
    ((55, 55), (255, 0, 0), "item 1 of the pane function"),
    ((105, 95), (0, 255, 0), "item 2 of the pane function"),
    ((130, 60), (0, 0, 255), "the pane's face between its items"),
    ((60, 180), (255, 255, 0), "the first face made afresh"),
    ((100, 180), (255, 255, 0), "the second face made afresh"),
    ((130, 200), (0, 0, 128), "the face that makes them, beside them"),
    ((170, 45), (255, 0, 255), "row 1 of the iterated face"),
    ((170, 55), (0, 255, 255), "row 2 of the iterated face"),
    ((170, 65), (255, 128, 0), "row 3 of the iterated face"),
]

# Window point clicked, what its feel must log for press and release.
CLICKS = [
    ((55, 55), "k1", "15x15"),
    ((105, 95), "k2", "15x15"),
    ((100, 180), "m2", "15x15"),
    ((60, 180), "m1", "15x15"),
    ((162, 63), "row3", "12x3"),
]


def session(binary, env, tmp):
    with Session(binary, env, tmp, SCRIPT) as s:
        wid = s.shown("panes", "the window opened", "the window is mapped")
        if not wid:
            return

        def all_there(img):
            return img[0] is not None and all(pixel(img, x, y) == c for (x, y), c, _ in PIXELS)
        img = until(lambda: grab(env, wid), all_there)
        if img[0] is None:
            check("xwd reads the window", False)
            return
        for (x, y), colour, what in PIXELS:
            got = pixel(img, x, y)
            check("on the screen at %dx%d: %s" % (x, y, what), got == colour, "got %r, want %r" % (got, colour))

        for (x, y), name, offset in CLICKS:
            s.click(wid, x, y)
            got = s.wait_for(name + " up")
            log = s.text()
            check("a click on %s reaches it" % name, got is not None, log[-400:])
            for action in ("down", "up"):
                line = "%s %s %s" % (name, action, offset)
                check("%s gets %s with the offset %s inside it" % (name, action, offset), line in log, log[-400:])


if __name__ == "__main__":
    sys.exit(drive(session, tools=("Xvfb", "xdotool", "xwd")))
