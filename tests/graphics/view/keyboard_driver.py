#!/usr/bin/env python3
"""Faces that act on a click, worked from the keyboard in a real window
under Xvfb: an image, a box, an icon, a sensor, texts (a monospace one
among them), a logo bar and a box inside a panel, each given an action,
beside a button and beside the same kinds given none.

The driver presses Tab through the form and checks, at each step, which
face has the keyboard (F12 prints it) and that a screenshot shows the focus
ring round that face alone; Space or Return then runs the face's action.
Shift+Tab goes back the same way.  Faces without an action are never
reached.

Usage: keyboard_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, crop, drive, grab  # noqa: E402
from xkeys import until  # noqa: E402
from view_driver import Form as ViewForm  # noqa: E402

SCRIPT = r'''Tovra [Title: "keyboard"]
out: func [x] [print reform x]
act: func [face value] [out ["act" face/var mold :value]]
pic: make image! [24x24 200.0.0]
lay: layout [
    across
    im: image pic [act face value]
    bx: box 30x30 0.120.0 [act face value]
    plain-box: box 30x30 0.0.120
    ic: icon "icon" 48x48 pic [act face value]
    se: sensor 30x30 [act face value]
    return
    tx: text "text" [act face value]
    plain-text: text "just text"
    la: label "label" [act face value]
    cd: code "{code}" [act face value]
    lg: logo-bar 12x30 [act face value]
    plain-image: image pic
    return
    pa: panel [origin 4 pb: box 30x20 160.160.0 [act face value]]
    bn: button "Button" [act face value]
    key keycode f12 [dump]
]
dump: has [fc] [
    fc: system/view/focal-face
    print rejoin ["state^-" either object? fc [fc/var] ['none] "^-" either object? fc [fc/edge/color] ['none]]
]
foreach-face-in lay [if face/var [out ["at" face/var win-offset? face face/size]]]
view/new/title lay "keyboard"
out ["ready"]
forever [
    either error? err: try [do-events] [out ["ERROR" mold disarm err]] [break]
]
'''

# The faces Tab reaches, in window order, the key that presses each and
# the value its action gets.
PRESSED = [("im", "space", "none"), ("bx", "Return", "none"), ("ic", "space", '"icon"'), ("se", "Return", "none"),
           ("tx", "space", '"text"'), ("la", "Return", '"label"'), ("cd", "space", '"{code}"'),
           ("lg", "Return", "none"), ("pb", "space", "none"), ("bn", "Return", '"Button"')]
INERT = ["plain-box", "plain-text", "plain-image", "pa"]
RINGS = [(0, 60, 170), (255, 220, 60)]


class Form(ViewForm):
    def __init__(self, binary, env, tmp):
        super().__init__(binary, env, tmp, SCRIPT, "keyboard")

    def state(self):
        """The focal face's name and the colour of its edge."""
        self.key(self.wid, "F12")
        t = self.wait_for("state\t")
        if t is None:
            return None, None
        var, colour = t.split("\t")[1:3]
        return var, None if colour == "none" else tuple(map(int, colour.split(".")))

    def border(self, shot, var):
        """The colours of the outermost ring of pixels of a face."""
        x, y, w, h = self.at[var]
        box = crop(shot, (x, y, w, h))
        return set(box[0] + box[-1] + [row[0] for row in box] + [row[-1] for row in box])

    def ringed(self, var, colour):
        """Waits until a screenshot shows the face ringed in colour and no
        other face ringed; answers whether it came."""
        def look():
            shot = grab(self.env, self.wid)
            if not shot[0]:
                return None
            return {v: self.border(shot, v) == {colour} for v in self.at}
        seen = until(look, lambda rings: rings is not None and
                     [v for v, ringed in rings.items() if ringed] == [var])
        return seen is not None and [v for v, ringed in seen.items() if ringed] == [var]


def tab_through(s):
    shot = grab(s.env, s.wid)
    check("before any Tab no face is ringed", shot[0] is not None and
          not any(s.border(shot, v) in ({c} for c in RINGS) for v in s.at))
    for var, key, value in PRESSED:
        s.key(s.wid, "Tab")
        focal, colour = s.state()
        check("Tab reaches %s next" % var, focal == var, "focal %s" % focal)
        if focal != var:
            continue
        check("%s's focus ring has a ring colour" % var, colour in RINGS, str(colour))
        check("a screenshot shows %s ringed, and no other face" % var, colour and s.ringed(var, colour))
        mark = s.mark
        s.key(s.wid, key)
        got = s.act(var)
        check("%s on the focal %s runs its action with %s" % (key, var, value), got == value,
              "%r %s" % (got, s.text()[mark:][-300:]))
    s.key(s.wid, "Tab")
    focal, _ = s.state()
    check("Tab after the last face goes round to the first", focal == PRESSED[0][0], str(focal))
    back = []
    for _ in range(3):
        s.key(s.wid, "shift+Tab")
        back.append(s.state()[0])
    check("Shift+Tab goes back through the last faces", back == ["bn", "pb", "lg"], str(back))
    check("faces without an action are never reached", not any("act " + v in s.text() for v in INERT))


def session(binary, env, tmp):
    with Form(binary, env, tmp) as s:
        if s.open():
            tab_through(s)
            check("no error along the way", "ERROR" not in s.text() and "** " not in s.text(), s.text()[-600:])


def main():
    return drive(session, ("Xvfb", "xdotool", "xwd"))


if __name__ == "__main__":
    sys.exit(main())
