#!/usr/bin/env python3
"""How the master styles look in a real window, under Xvfb.

A form on a dark backdrop holds a toggle with two texts, a button whose
label does not fit, an icon with a picture, radios, labels, a blue button
with the keyboard focus and a box whose edge is coloured none.  The driver
takes screenshots (xwd) and reads their pixels: the toggle shows the whole
text of its state, the cut label ends in three dots, the icon's label lies
below its picture, the radios are round, the labels and the focus ring
stand out from what is behind them, and the none edge bevels in 255 and 192.

Usage: looks_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, crop, drive, grab, pixel  # noqa: E402
from xkeys import centre, until  # noqa: E402
from styles_driver import Session, contrast  # noqa: E402

DARK = (40, 40, 40)

FORM = r'''Tovra [Title: "looks"]
out: func [x] [print reform x]
pic: make image! [64x64 200.0.0]
main: layout [
    backdrop 40.40.40
    across
    tg: tog "Off" "On" [out ["toggled" value]]
    lb: button "A very long label that does not fit"
    ic: icon 64x64 "icon" pic
    return
    ra: radio with [data: true]
    rb: radio 24x24
    la: label "label"
    tx: text "text"
    bl: button "Blue"
    ed: box 12x12 0.150.0 edge [size: 2x2 color: none effect: 'bevel]
]
foreach face main/pane [
    if face/var [out ["at" face/var face/offset + inner-offset? main face/size]]
]
; How wide the toggle's texts are in its font.
out ["wide" first size-text make tg [text: "O"] first size-text make tg [text: "On"]]
view/new/title main "looks"
focus bl
out ["ready"]
do-events
out ["closed"]
quit
'''


def ink_of(shot, box, body):
    """The points of box whose colour is not the body's."""
    x, y, w, h = box
    return [(i, j, c) for j, row in enumerate(crop(shot, box)) for i, c in enumerate(row) if c != body]


def toggle(s, wid, at):
    wide = ([line for line in s.text().splitlines() if line.startswith("wide ")] or ["wide 0 0"])[0].split()
    o, on = int(wide[1]), int(wide[2])
    x, y, w, h = at["tg"]
    inner = (x + 2, y + 2, w - 4, h - 4)
    before = s.look(wid, inner)
    s.click(wid, *centre(at["tg"]))
    check("a click turns the toggle on", s.wait_for("toggled") == "toggled true", s.text()[-300:])
    s.changed(wid, inner, before)
    shot = grab(s.env, wid)
    body = pixel(shot, x + 2, y + 2)
    cols = [i for i, _, c in ink_of(shot, inner, body) if max(c) < 100]
    span = max(cols) - min(cols) + 1 if cols else 0
    check("the toggle on shows the whole of \"On\" (ink %d px, \"O\" %d, \"On\" %d)" % (span, o, on),
          span > (o + on) / 2 and on > o)


def cut_label(shot, at):
    x, y, w, h = at["lb"]
    inner = (x + 2, y + 2, w - 4, h - 4)
    bright = [(i, j) for i, j, c in ink_of(shot, inner, None) if min(c) > 200]
    check("the long label is drawn", len(bright) > 20)
    if not bright:
        return
    # Columns of ink, grouped into glyphs by the blank columns between them.
    cols = sorted({i for i, _ in bright})
    groups, run = [], [cols[0]]
    for i in cols[1:]:
        if i == run[-1] + 1:
            run.append(i)
        else:
            groups.append(run)
            run = [i]
    groups.append(run)
    top = min(j for _, j in bright)
    bottom = max(j for _, j in bright)
    dots = groups[-3:]
    shapes = []
    for g in dots:
        rows = [j for i, j in bright if i in g]
        shapes.append((len(g), min(rows), max(rows)))
    check("the cut label ends in three dots on its base line %s" % shapes,
          len(groups) > 4 and all(n <= 3 and r1 - r0 <= 3 and r0 > (top + bottom) / 2 for n, r0, r1 in shapes))
    check("the cut label stays inside the button", max(cols) < w - 4 - 1)


def icon(shot, at):
    x, y, w, h = at["ic"]
    red = [(i, j) for i, j, c in ink_of(shot, at["ic"], DARK) if c[0] > 150 and c[1] < 60 and c[2] < 60]
    text = [(i, j) for i, j, c in ink_of(shot, at["ic"], DARK) if not (c[0] > 150 and c[1] < 60 and c[2] < 60)]
    check("the icon shows its picture, shrunk to the room its label leaves", 30 * 30 <= len(red) < 64 * 64 * 0.8,
          str(len(red)))
    check("the icon shows its label", len(text) > 10, str(len(text)))
    if red and text:
        check("the icon's label lies below its picture",
              min(j for _, j in text) > max(j for _, j in red), "%d %d" % (min(j for _, j in text),
                                                                        max(j for _, j in red)))
        left, right = min(i for i, _ in red), w - 1 - max(i for i, _ in red)
        check("the icon's picture is centred", abs(left - right) <= 1, "%d %d" % (left, right))


def radios(shot, at):
    for var, chosen in (("ra", True), ("rb", False)):
        x, y, w, h = at[var]
        corners = [pixel(shot, x, y), pixel(shot, x + w - 1, y), pixel(shot, x, y + h - 1),
                   pixel(shot, x + w - 1, y + h - 1)]
        check("the radio %s is round: its corners show the backdrop" % var, all(c == DARK for c in corners),
              str(corners))
        sides = [pixel(shot, x + w // 2, y + 1), pixel(shot, x + 1, y + h // 2)]
        check("the radio %s has its ring at the middle of each side" % var, all(c != DARK for c in sides),
              str(sides))
        mid = pixel(shot, x + w // 2, y + h // 2)
        check("the radio %s shows %s" % (var, "its dot" if chosen else "no dot"),
              (max(mid) < 60) == chosen, str(mid))


def readable(shot, at):
    for var in ("la", "tx"):
        cells = [c for _, _, c in ink_of(shot, at[var], DARK)]
        ratio = max((contrast(c, DARK) for c in cells), default=1.0)
        check("%s's text is readable on the dark backdrop (contrast %.1f)" % (var, ratio), ratio >= 4.5)
    # The focus ring on the blue button against the button's face.
    x, y, w, h = at["bl"]
    body = pixel(shot, x + 4, y + h // 2)
    ring = [pixel(shot, x, y + h // 2), pixel(shot, x + w // 2, y), pixel(shot, x + w - 1, y + h // 2),
            pixel(shot, x + w // 2, y + h - 1)]
    worst = min(contrast(c, body) for c in ring)
    check("the focus ring stands out from the blue button (contrast %.1f, %s on %s)" % (worst, ring, body),
          worst >= 3.0)


def none_edge(shot, at):
    x, y, w, h = at["ed"]
    got = [pixel(shot, x, y), pixel(shot, x + w - 1, y + h - 1), pixel(shot, x + w // 2, y + h // 2)]
    check("an edge coloured none bevels in 255 and 192", got == [(255, 255, 255), (192, 192, 192), (0, 150, 0)],
          str(got))


def form(binary, env, tmp):
    with Session(binary, env, tmp, FORM) as s:
        wid = s.shown("looks", "the form opened", "the form's window is mapped", 15)
        if not wid:
            return
        at = s.places()
        # The window may still be drawing: wait for the focus ring.
        x, y, w, h = at["bl"]
        until(lambda: grab(s.env, wid), lambda sh: sh[0] is not None and pixel(sh, x, y + h // 2) != DARK)
        shot = grab(s.env, wid)
        if not shot[0]:
            check("the window can be read", False)
            return
        cut_label(shot, at)
        icon(shot, at)
        radios(shot, at)
        readable(shot, at)
        none_edge(shot, at)
        toggle(s, wid, at)
        check("no style raised an error", "** " not in s.text(), s.text()[-800:])


def main():
    return drive(form, tools=("Xvfb", "xdotool", "xwd"))


if __name__ == "__main__":
    sys.exit(main())
