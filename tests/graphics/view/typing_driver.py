#!/usr/bin/env python3
"""Editing in fields and an area under Xvfb, driven by xdotool and xclip.

A form holds two fields, an area, a button, a check box, a default button
and two key faces: "k" (a shortcut a user types inside words) and F12,
which prints the state: the focal face, the caret and the ends of the
highlight (as indexes), the caret's position in its face, and each text
face's text and para/scroll.  The driver types, moves, selects (keys and
mouse), copies, cuts and pastes (checked against xclip), scrolls, and tabs
forward and back, reading that state after each step; screenshots check
that one caret shows, in the focal face, where the state says.

Usage: typing_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, run  # noqa: E402
from xkeys import focus, until  # noqa: E402
from view_driver import Session  # noqa: E402

SCRIPT = r'''Tovra [Title: "typing"]
out: func [x] [print reform x]
lay: layout [
    f1: field 120 [out ["action" "f1" face/text]]
    f2: field 120 "abcdefgh"
    a: area 200x60
    across
    go: button "Go" [out ["pressed" "go"]]
    c: check [out ["check" value]]
    ok: btn-enter "OK" [out ["default"]]
    key #"k" [out ["key-k"]]
    key keycode f12 [dump]
]
idx: func [s] [either string? s [index? s] ['none]]
dump: has [f at] [
    f: system/view/focal-face
    at: all [object? f string? system/view/caret string? f/text same? head f/text head system/view/caret
        caret-to-offset f system/view/caret]
    print rejoin ["state^-" either object? f [f/var] ['none] "^-" idx system/view/caret "^-"
        idx system/view/highlight-start "^-" idx system/view/highlight-end "^-" any [at 'none]]
    foreach face reduce [f1 f2 a] [
        print rejoin ["text^-" face/var "^-" replace/all copy face/text newline "\n" "^-" face/para/scroll]
    ]
    print "end"
]
foreach face lay/pane [out ["at" face/var face/offset face/size]]
; Where the characters of f2 start, for clicks between them.
repeat i 9 [out ["gap" i - 1 first caret-to-offset f2 at f2/text i]]
view/new/title lay "typing"
out ["line" second get in textinfo f1 system/view/line-info 0 'size]
do-events
'''


def pair(s):
    x, y = s.split("x")
    return int(x), int(y)


class Form(Session):
    def __init__(self, binary, env, tmp):
        super().__init__(binary, env, tmp, SCRIPT)
        self.wid = None
        self.places, self.gaps, self.line_h, self.win = {}, {}, 0, (0, 0)

    def open(self):
        """Waits for the form's window; reads where its faces and f2's
        characters are.  Answers whether it opened."""
        if self.wait_for("line") is None:
            check("the form opened", False, self.text())
            return False
        for line in self.text().splitlines():
            p = line.split()
            if len(p) == 4 and p[0] == "at":
                self.places[p[1]] = pair(p[2]) + pair(p[3])
            if len(p) == 3 and p[0] == "gap":
                self.gaps[int(p[1])] = int(p[2])
        self.line_h = int(self.text().split("line ")[-1].split()[0])
        self.wid = self.window("typing")
        check("the form's window is mapped", self.wid is not None, self.text())
        if not self.wid:
            return False
        geo = run(["xdotool", "getwindowgeometry", "--shell", self.wid], self.env).stdout.split()
        geo = dict(kv.split("=") for kv in geo)
        self.win = (int(geo["X"]), int(geo["Y"]))
        focus(self.env, self.wid)
        return True

    def one_caret(self, what, st):
        """Checks on a screenshot that one caret shows, in the focal face,
        where the state says."""
        boxes = {n: (self.win[0] + self.places[n][0], self.win[1] + self.places[n][1],
                     self.places[n][2], self.places[n][3]) for n in ("f1", "f2", "a")}
        def right(found):
            return list(found) == [st["focal"]] and st["at"] is not None and \
                abs(found[st["focal"]] - st["at"][0]) <= 3
        # The screen may lag behind the state, and the caret blinks.
        found = until(lambda: carets(screenshot(self.env), boxes, self.line_h), right)
        ok = right(found)
        check(what + ": one caret, in the focal face where its caret is", ok, "%r %r" % (found, st))

    def state(self):
        """Presses F12 and answers the printed state."""
        self.key(self.wid, "F12")
        if self.wait_for("end") is None:
            return None
        lines = self.text()[:self.mark].splitlines()
        at = max(i for i, line in enumerate(lines) if line.startswith("state\t"))
        f = lines[at].split("\t")
        num = (lambda v: None if v == "none" else int(v))
        st = {"focal": f[1], "caret": num(f[2]), "hl": (num(f[3]), num(f[4])),
              "at": None if f[5] == "none" else pair(f[5])}
        for line in lines[at + 1:at + 4]:
            _, var, text, scroll = line.split("\t")
            st[var] = (text.replace("\\n", "\n"), pair(scroll))
        return st

    def keys(self, *names):
        for k in names:
            self.key(self.wid, k)
            time.sleep(0.05)

    def typed(self, text):
        self.type(self.wid, text)
        time.sleep(0.1)

    def log_since(self, mark):
        return self.text()[mark:]


def clipboard(env):
    return run(["xclip", "-o", "-selection", "clipboard"], env).stdout


def set_clipboard(env, text):
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode(), env=env, timeout=20)
    until(lambda: clipboard(env), text)


def selected(st):
    a, b = st["hl"]
    return None if a is None or b is None or a == b else (min(a, b), max(a, b))


def screenshot(env):
    """The screen as (width, height, rgb bytes)."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, env=env,
                         timeout=30).stdout
    parts = raw.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h * 3:]


def carets(shot, boxes, line_h):
    """The faces (by name) holding a caret, with its x: a dark column at
    least a line high, which no glyph of the texts used here is."""
    w, _, px = shot
    found = {}
    for name, (x0, y0, bw, bh) in boxes.items():
        for x in range(x0 + 2, x0 + bw - 2):
            run_len = best = 0
            for y in range(y0 + 2, y0 + bh - 2):
                o = (y * w + x) * 3
                dark = px[o] < 90 and px[o + 1] < 90 and px[o + 2] < 90
                run_len = run_len + 1 if dark else 0
                best = max(best, run_len)
            if best >= line_h - 1:
                found.setdefault(name, x - x0)
    return found


def step_shortcuts(s):
    # Shortcuts and the default button leave a focal field its keys.
    mark = len(s.text())
    s.typed("kick")
    st = s.state()
    check("typing k into a field is not taken by a key face", st["f1"][0] == "kick" and st["caret"] == 5,
          str(st))
    check("the key face did not run", "key-k" not in s.log_since(mark), s.log_since(mark))
    mark = len(s.text())
    s.keys("Return")
    s.wait_for("default", 5)
    log = s.log_since(mark)
    check("Return in a field runs its action, then the default button",
          "action f1 kick" in log and "default" in log and log.index("action") < log.index("default"), log)
    mark = len(s.text())
    s.keys("ctrl+k")
    check("with Ctrl the key face takes its key", s.wait_for("key-k", 5) is not None, s.log_since(mark))


def step_field_scroll(s):
    # A field scrolls sideways to keep the caret in view, and back.
    s.typed(" the long text runs past")
    st = s.state()
    check("typing past the field's right edge scrolls it", st["f1"][1][0] < 0 and st["f1"][1][1] == 0, str(st))
    check("the caret stays inside the field", 0 < st["at"][0] <= s.places["f1"][2], str(st))
    s.one_caret("after typing past the edge", st)
    s.keys("Home")
    st = s.state()
    check("Home scrolls the field back", st["caret"] == 1 and st["f1"][1] == (0, 0), str(st))


def step_selection(s):
    # Selection by keys, copy, cut, paste, typing over a selection.
    text = "kick the long text runs past"
    s.keys("shift+End")
    st = s.state()
    check("Shift+End selects to the end", selected(st) == (1, len(text) + 1) and st["caret"] == len(text) + 1,
          str(st))
    s.keys("ctrl+c")
    got = until(lambda: clipboard(s.env), text)
    check("Ctrl+C copies the selection to the clipboard", got == text, got)
    s.keys("End", "shift+Left", "shift+Left", "shift+Left", "shift+Left")
    st = s.state()
    check("Shift+Left selects backwards", selected(st) == (len(text) - 3, len(text) + 1), str(st))
    s.keys("ctrl+x")
    until(lambda: clipboard(s.env), "past")
    st = s.state()
    check("Ctrl+X cuts the selection", clipboard(s.env) == "past" and st["f1"][0] == "kick the long text runs "
          and selected(st) is None, clipboard(s.env) + str(st))
    set_clipboard(s.env, "PASTE")
    s.keys("ctrl+v")
    st = s.state()
    check("Ctrl+V pastes at the caret", st["f1"][0].endswith("runs PASTE") and st["caret"] == len(text) + 2,
          str(st))
    s.keys(*["shift+Left"] * 5)
    s.typed("Q")
    st = s.state()
    check("typing over a selection replaces it", st["f1"][0].endswith("runs Q") and selected(st) is None, str(st))
    set_clipboard(s.env, "ins")
    s.keys("shift+Insert")
    st = s.state()
    check("Shift+Insert pastes", st["f1"][0].endswith("runs Qins"), str(st))
    s.keys("ctrl+a")
    st = s.state()
    check("Ctrl+A selects all", selected(st) == (1, len(st["f1"][0]) + 1), str(st))
    s.keys("BackSpace")
    st = s.state()
    check("Backspace deletes the selection", st["f1"][0] == "" and st["caret"] == 1, str(st))


def step_mouse(s):
    # The mouse: the caret where clicked, a drag selects, Shift+click extends.
    fx, fy, fw, fh = s.places["f2"]
    # The server keeps clicks and keys in order: the state key comes after.
    s.click(s.wid, fx + s.gaps[3] + 1, fy + fh // 2)
    st = s.state()
    check("the first click into a field puts the caret where clicked",
          st["focal"] == "f2" and st["caret"] == 4 and selected(st) is None, str(st))
    s.one_caret("after clicking into the other field", st)
    run(["xdotool", "mousemove", "--window", s.wid, str(fx + s.gaps[1] + 1), str(fy + fh // 2)], s.env)
    run(["xdotool", "mousedown", "1"], s.env)
    time.sleep(0.1)
    run(["xdotool", "mousemove", "--window", s.wid, str(fx + s.gaps[3] + 1), str(fy + fh // 2)], s.env)
    time.sleep(0.1)
    run(["xdotool", "mousemove", "--window", s.wid, str(fx + s.gaps[5] + 1), str(fy + fh // 2)], s.env)
    time.sleep(0.1)
    run(["xdotool", "mouseup", "1"], s.env)
    st = s.state()
    check("a drag selects the characters passed over", selected(st) == (2, 6) and st["caret"] == 6, str(st))
    s.keys("ctrl+c")
    got = until(lambda: clipboard(s.env), "bcde")
    check("and Ctrl+C copies them", got == "bcde", got)
    s.click(s.wid, fx + s.gaps[7] + 1, fy + fh // 2)
    time.sleep(0.1)
    run(["xdotool", "keydown", "shift"], s.env)
    s.click(s.wid, fx + s.gaps[2] + 1, fy + fh // 2)
    run(["xdotool", "keyup", "shift"], s.env)
    st = s.state()
    check("Shift+click extends a selection from the caret", selected(st) == (3, 8), str(st))


def step_tabbing(s):
    # Tab through every face that takes the keyboard, and back.
    order = []
    for _ in range(5):
        s.keys("Tab")
        order.append(s.state()["focal"])
    check("Tab visits the area, the buttons and the check, then wraps", order == ["a", "go", "c", "ok", "f1"],
          str(order))
    back = []
    for _ in range(3):
        s.keys("shift+Tab")
        back.append(s.state()["focal"])
    check("Shift+Tab goes backwards", back == ["ok", "c", "go"], str(back))
    mark = len(s.text())
    s.keys("space")
    check("Space presses the focal button", s.wait_for("pressed go", 5) is not None, s.log_since(mark))
    mark = len(s.text())
    s.keys("Return")
    s.state()   # after all the Return does
    log = s.log_since(mark)
    check("Return presses the focal button, not the default one", "pressed go" in log and "default" not in log,
          log)
    mark = len(s.text())
    s.typed("k")
    check("a key face takes its key when no text face is focal", s.wait_for("key-k", 5) is not None,
          s.log_since(mark))
    s.keys("Tab", "space")
    check("Space on the focal check turns it on", s.wait_for("check true", 5) is not None, s.text())


def step_area(s):
    # An area: Return adds lines, it scrolls down to the caret, the wheel scrolls it.
    ax, ay, aw, ah = s.places["a"]
    s.click(s.wid, ax + 10, ay + 10)
    mark = len(s.text())
    for i in range(1, 7):
        s.typed("line%d" % i)
        if i < 6:
            s.keys("Return")
    st = s.state()
    check("Return in an area adds lines and not the default button",
          st["a"][0] == "\n".join("line%d" % i for i in range(1, 7)) and "default" not in s.log_since(mark),
          str(st) + s.log_since(mark))
    check("typing below the area's last line scrolls it", st["a"][1][1] < 0 and st["at"][1] + s.line_h <= ah,
          str(st))
    s.one_caret("in the scrolled area", st)
    bottom = st["a"][1][1]
    run(["xdotool", "mousemove", "--window", s.wid, str(ax + 50), str(ay + 30)], s.env)
    time.sleep(0.1)
    run(["xdotool", "click", "4"], s.env)
    st = s.state()
    check("the wheel scrolls the area up", st["a"][1][1] > bottom, str(st))
    run(["xdotool", "click", "5", "click", "5"], s.env)
    st = s.state()
    check("and down, no further than its text", st["a"][1][1] == bottom, str(st))
    s.keys("ctrl+Home")
    st = s.state()
    check("Ctrl+Home goes to the area's start and scrolls to it", st["caret"] == 1 and st["a"][1] == (0, 0),
          str(st))
    s.keys("Down", "End", "shift+Up")
    st = s.state()
    check("Down, End and Shift+Up move by lines", st["caret"] == 6 and selected(st) == (6, 12), str(st))
    s.keys("shift+Tab")
    st = s.state()
    check("Shift+Tab leaves the area for the field before it", st["focal"] == "f2", str(st))
    s.one_caret("after tabbing back", st)


def session(binary, env, tmp):
    s = Form(binary, env, tmp)
    try:
        if not s.open():
            return
        st = s.state()
        check("the window opens with its first field focal", st["focal"] == "f1" and st["caret"] == 1, str(st))
        for step in (step_shortcuts, step_field_scroll, step_selection, step_mouse, step_tabbing, step_area):
            step(s)
    finally:
        s.stop()


def main():
    return drive(session, ("Xvfb", "xdotool", "xclip", "import"))


if __name__ == "__main__":
    sys.exit(main())
