#!/usr/bin/env python3
"""The requesters under Xvfb, answered from the keyboard alone.

A script opens a window with a field, then asks one requester after
another and prints each answer.  The driver finds each requester's window
by its title, checks that it opened centred on the asking window, and
answers it with keys only: typing into the field that has the keyboard,
Return for the default answer, Escape for the cancel answer, Tab and Space
for another button, Up and Down in a list.  A double-click answers a list.
At the end the asking window's field has the keyboard again.

Usage: requesters_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, run  # noqa: E402
from xkeys import centre, focus  # noqa: E402
from view_driver import Session  # noqa: E402

SCRIPT = r'''Tovra [Title: "asker"]
out: func [x] [print reform x]
lay: layout [size 400x300 f: field "mine"]
lay/offset: 60x80
; Where a list requester's faces are once its window is up.
insert-event-func func [face event] [
    if all [event/type = 'active event/face/text = "List"] [
        foreach f event/face/pane [out ["in" f/style f/offset f/size]]
    ]
    if all [event/type = 'active event/face/text = "Request"] [
        t: copy [] foreach f event/face/pane [append t f/text] out ["shown" mold t]
    ]
    event
]
view/new/title lay "asker"
out ["ready"]
asks: [
    [request-text/default "abc"]
    [request-text]
    [request "Go?"]
    [request "Go?"]
    [request "Go?"]
    [confirm "Sure?"]
    [confirm "Sure?"]
    [alert "Careful"]
    [notify "Noted"]
    [request-list "Pick" ["one" "two" "three"]]
    [request-list "Pick" ["one" "two" "three"]]
    [request-list "Pick" ["one" "two" "three"]]
    [request-date]
    [request-dir/dir %/tmp/]
    [request-pass]
    [request-color/color 10.20.30]
    [request-color]
    [request ["Q?" "Save" "Discard" "Cancel"]]
    [request-color/color 10.20.30]
    [request-list "Pick" ["one" "two" "three"]]
]
forall asks [out ["answer" index? asks mold do first asks]]
out ["focal" same? f system/view/focal-face]
quit
'''

# (title, keys to send (a string is typed), expected answer)
STEPS = [
    ("Text", ["xyz", "Return"], '"abcxyz"'),
    ("Text", ["typed", "Escape"], "none"),
    ("Request", ["Return"], "true"),
    ("Request", ["Tab", "space"], "false"),
    ("Request", ["Escape"], "none"),
    ("Confirm", ["Escape"], "false"),
    ("Confirm", ["Return"], "true"),
    ("Warning", ["Return"], "true"),
    ("Information", ["Escape"], "none"),
    ("List", ["Down", "Return"], '"two"'),
    ("List", ["Escape"], "none"),
    ("List", ["double-click"], '"three"'),
    ("Date", ["ctrl+a", "1-Feb-2025", "Return"], "1-Feb-2025"),
    ("Folder", ["Return"], "%/tmp/"),
    ("Password", ["bob", "Tab", "pw", "Return"], '["bob" "pw"]'),
    ("Colour", ["Return"], "10.20.30"),
    ("Colour", ["Escape"], "none"),
    # The labels of a block become the buttons; Tab reaches the second.
    ("Request", ["Tab", "space"], "false"),
    # From the OK button Tab goes round to the red slider; Right moves it.
    ("Colour", ["Tab", "Tab", "Right", "Return"], "22.20.30"),
    # Tab goes round the buttons back to the list.
    ("List", ["Tab", "Tab", "Tab", "Down", "Return"], '"two"'),
]


def geometry(wid, env):
    geo = dict(kv.split("=") for kv in run(["xdotool", "getwindowgeometry", "--shell", wid], env).stdout.split())
    return int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])


def double_click_third(s, rid):
    """Double-clicks the list's third line (lines are 15 to 20 units high)."""
    if s.wait_for("in text-list", 5) is None:
        return False
    p = s.text()[:s.mark].splitlines()[-1].split()
    x, y = map(int, p[2].split("x"))
    run(["xdotool", "windowfocus", "--sync", rid], s.env)
    run(["xdotool", "mousemove", "--window", rid, str(x + 20), str(y + 2 + 2 * 16 + 8)], s.env)
    time.sleep(0.1)
    run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], s.env)
    return True


def session(binary, env, tmp):
    with Session(binary, env, tmp, SCRIPT) as s:
        asker = s.shown("asker", "the asking window opened", "the asking window is mapped")
        if not asker:
            return
        home = centre(geometry(asker, env))
        for n, (title, keys, answer) in enumerate(STEPS, 1):
            rid = s.window(title)
            check("requester %d opens titled %s" % (n, title), rid is not None, s.text())
            if not rid:
                return
            c = centre(geometry(rid, env))
            check("requester %d opens centred on the asking window" % n,
                  abs(c[0] - home[0]) <= 4 and abs(c[1] - home[1]) <= 4, "%r %r" % (c, home))
            # Keys go through the keyboard to the window with the focus, as
            # a user's do (not sent to a window), once it has the focus.
            focus(env, rid)
            for k in keys:
                if k == "double-click":
                    check("the list's place is known", double_click_third(s, rid), s.text())
                elif len(k) > 1 and (k[0].isupper() or "+" in k or k == "space"):
                    run(["xdotool", "key", k], env)
                else:
                    run(["xdotool", "type", "--delay", "20", k], env)
                time.sleep(0.1)
            time.sleep(0.2)
            t = s.wait_for("answer %d " % n, 10)
            check("requester %d (%s, %s) answers %s" % (n, title, " ".join(keys), answer),
                  t == "answer %d %s" % (n, answer), str(t) + s.text())
            if t is None:
                return
        check("a block's labels are the buttons", 'shown ["Q?" "Save" "Discard" "Cancel"]' in s.text(), s.text())
        t = s.wait_for("focal", 10)
        check("the asking window's field has the keyboard again", t == "focal true", str(t) + s.text())


def main():
    return drive(session)


if __name__ == "__main__":
    sys.exit(main())
