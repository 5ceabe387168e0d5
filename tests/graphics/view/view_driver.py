#!/usr/bin/env python3
"""A layout of a form under Xvfb, driven by xdotool.

A script lays out a button, a field, a check box, a slider and buttons that
open requesters, views it and logs what the faces' actions receive.  The
driver clicks and types into the real window, answers the requesters in
their own windows and checks the log: each input must reach the right face
and each requester must return what was chosen.

Usage: view_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, run  # noqa: E402
from xkeys import LogSession, centre, keys, mapped, type_text, visible_window  # noqa: E402

SCRIPT = r'''Tovra [Title: "form"]
out: func [x] [print reform x]
lay: layout [
    b: button "Press" [out ["pressed" value]]
    f: field "" [out ["entered" mold face/text]]
    c: check [out ["check" value]]
    s: slider 200x16 [out ["slider" either value > 0.5 ["high"] ["low"]]]
    ask: button "Ask" [out ["answer" mold request-text/default "abc"]]
    sure: button "Sure" [out ["confirm" confirm "Sure?"]]
    pick-one: button "Pick" [out ["picked" mold request-list "Choose" ["one" "two" "three"]]]
]
foreach face lay/pane [out ["at" face/var face/offset face/size]]
; Where a requester's faces are, once its window is up.
shown: copy []
insert-event-func func [f e] [
    if all [e/type = 'active not find shown e/face] [
        append shown e/face
        foreach face e/face/pane [out ["in" e/face/text face/style face/offset face/size]]
    ]
    e
]
view/new/title lay "form"
out ["ready"]
do-events
out ["closed"]
quit
'''


class Session(LogSession):
    def __init__(self, binary, env, tmp, text=SCRIPT):
        script = os.path.join(tmp, "form.r")
        with open(script, "w") as f:
            f.write(text)
        super().__init__([binary, "--nowindow", "-qs", script], env, tmp)

    def window(self, title, timeout=30):
        wid = visible_window(self.env, "^Tovra - " + title + "$", timeout)
        # A new window may still be settling at its place: let it.
        if wid:
            mapped(self.env, wid)
        return wid

    def shown(self, title, opened, up, timeout=10):
        """Waits for the script's "ready" line, then for its window titled
        title; answers the window, or None once the check opened (no "ready")
        or up (no window) has failed."""
        if self.wait_for("ready", timeout) is None:
            check(opened, False, self.text())
            return None
        wid = self.window(title)
        check(up, wid is not None, self.text())
        return wid

    def click(self, wid, x, y):
        # Without a window manager nothing gives a window the focus when it
        # is clicked, or back when a requester closes: the driver does.
        run(["xdotool", "windowfocus", "--sync", wid], self.env)
        run(["xdotool", "mousemove", "--window", wid, str(x), str(y)], self.env)
        time.sleep(0.05)
        run(["xdotool", "click", "1"], self.env)

    def type(self, wid, text):
        type_text(self.env, wid, text)

    def key(self, wid, key):
        keys(self.env, wid, key)

    def act(self, var, timeout=10):
        """The value the next action of the face logs ("act NAME VALUE"), or
        None."""
        t = self.wait_for("act " + var + " ", timeout)
        return None if t is None else t[len("act " + var + " "):]

    def places(self, prefix="at"):
        """Where the faces are, from the lines "PREFIX NAME OFFSET SIZE" the
        script printed (the prefix may be words): {name: (x, y, width,
        height)}, a name's first line."""
        words = prefix.split()
        n = len(words)
        out = {}
        for line in self.text().splitlines():
            p = line.split()
            if len(p) == n + 3 and p[:n] == words:
                (x, y), (w, h) = map(int, p[n + 1].split("x")), map(int, p[n + 2].split("x"))
                out.setdefault(p[n], (x, y, w, h))
        return out

    def requester(self, wid, box, title, what):
        """Clicks the middle of box in wid; answers the requester window
        titled title that opens, or None once the check what has failed."""
        self.click(wid, *centre(box))
        rid = self.window(title)
        check(what, rid is not None, self.text())
        return rid


class Form(Session):
    """A form whose script prints where its faces are, then "ready", and
    views it titled title; self.at holds the places once open() has seen the
    window."""

    def __init__(self, binary, env, tmp, text, title):
        super().__init__(binary, env, tmp, text)
        self.title = title
        self.wid = None
        self.at = {}

    def open(self):
        """Waits for the form's window; answers whether it is up."""
        self.wid = self.shown(self.title, "the form opened", "the form's window is up", 30)
        self.at = self.places()
        return self.wid is not None


def session(binary, env, tmp):
    with Session(binary, env, tmp) as s:
        wid = s.shown("form", "the form opened", "the form's window is mapped with its title")
        if not wid:
            return
        places = s.places()
        s.click(wid, *centre(places["b"]))
        t = s.wait_for("pressed")
        check("a click on the button runs its action with its text", t == 'pressed Press', str(t) + s.text())

        # The server keeps the click and the keys in order: the field has
        # the keyboard when they come.
        s.click(wid, *centre(places["f"]))
        s.type(wid, "hello")
        s.key(wid, "Return")
        t = s.wait_for("entered")
        check("typing into the field and Enter run its action with the text", t == 'entered "hello"',
              str(t) + s.text())

        s.click(wid, *centre(places["c"]))
        t = s.wait_for("check")
        check("the check box turns on", t == "check true", str(t) + s.text())
        s.click(wid, *centre(places["c"]))
        t = s.wait_for("check")
        check("and off again", t == "check false", str(t) + s.text())

        x, y, w, h = places["s"]
        s.click(wid, x + w - 6, y + h // 2)
        t = s.wait_for("slider")
        check("a click at the slider's far end sets it high", t == "slider high", str(t) + s.text())

        # A requester opens its own window; what is typed there comes back.
        rid = s.requester(wid, places["ask"], "Text", "request-text opens its window")
        if rid:
            # A click on the window's background makes it the active one;
            # the keyboard stays with the requester's field.
            s.click(rid, 3, 3)
            s.type(rid, "xyz")
            s.key(rid, "Return")
            t = s.wait_for("answer")
            check("request-text answers the edited text", t == 'answer "abcxyz"', str(t) + s.text())

        rid = s.requester(wid, places["sure"], "Confirm", "confirm opens its window")
        if rid:
            # The first button of the requester says yes.
            s.click(rid, 50, 60)
            t = s.wait_for("confirm", 5)
            if t is None:
                # Where the buttons are depends on the text's height: try lower.
                for yy in (70, 80, 90, 100):
                    s.click(rid, 50, yy)
                    t = s.wait_for("confirm", 2)
                    if t:
                        break
            check("confirm answers true for its first button", t == "confirm true", str(t) + s.text())

        rid = s.requester(wid, places["pick-one"], "List", "request-list opens its window")
        if rid:
            run(["xdotool", "windowfocus", "--sync", rid], env)
            s.wait_for("in List btn-cancel", 5)
            inner = s.places("in List")
            check("the requester's faces are known", "text-list" in inner and "btn-enter" in inner, s.text())
            if "text-list" in inner and "btn-enter" in inner:
                x, y, w, h = inner["text-list"]
                # The list's lines: the first at its top edge; a click in
                # the second third of the first 40 units lands on line two
                # whatever the font's exact height.
                s.click(rid, x + 20, y + 4)
                time.sleep(0.3)
                s.click(rid, *centre(inner["btn-enter"]))
                t = s.wait_for("picked", 10)
                check("request-list answers the clicked item", t == 'picked "one"', str(t) + s.text())

        run(["xdotool", "windowclose", wid], env)
        check("closing the window ends do-events", s.wait_for("closed") is not None, s.text())


def main():
    return drive(session)


if __name__ == "__main__":
    sys.exit(main())
