#!/usr/bin/env python3
"""What a user of other toolkits reaches for, in real windows under Xvfb and
openbox: a choice and a drop-down that open a list, a read-only info field,
an area scrolled with scroll-para, and a requester that keeps the keyboard.

A form holds a field, a choice, a drop-down, an info field, an area with a
scroller that moves it through scroll-para, and a button that asks
request-text.  F12 prints the form's state.  The driver clicks, types,
turns the wheel and presses keys, and checks the state, the actions' log,
the clipboard (xclip) and screenshots.

Usage: toolkit_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, crop, drive, grab, run, window_manager  # noqa: E402
from xkeys import centre, focus, until  # noqa: E402
from view_driver import Form as ViewForm  # noqa: E402

SCRIPT = r'''Tovra [Title: "toolkit"]
out: func [x] [print reform x]
long-text: copy ""
repeat i 30 [append long-text rejoin ["line " i newline]]
remove back tail long-text
lay: layout [
    f: field 120 "start"
    ch: choice 120 "Red" "Green" "Blue" [out ["act" "ch" mold value]]
    dd: drop-down 120 "one" "two" "three" "four" "five" "six" "seven" "eight" "nine" "ten"
        [out ["act" "dd" mold value]]
    inf: info 120 "read only text"
    ask: button "Ask" [out ["answer" mold request-text/default "abc"]]
    across
    ar: area 200x100 long-text
    sc: scroller 16x100 [scroll-para ar sc]
    key keycode f12 [dump]
]
idx: func [s] [either string? s [index? s] ['none]]
dump: has [fc box last-line] [
    fc: system/view/focal-face
    box: text-box ar
    last-line: caret-to-offset ar find/last ar/text "line 30"
    print rejoin [
        "state^-" either object? fc [fc/var] ['none]
        "^-" ch/data "^-" ch/text "^-" dd/data "^-" dd/text "^-" inf/text
        "^-" idx system/view/highlight-start "^-" idx system/view/highlight-end
        "^-" ar/para/scroll/y "^-" sc/data
        "^-" last-line/y "^-" box/2/y "^-" second size-text make ar [text: "line 30"]
    ]
]
foreach face lay/pane [if face/var [out ["at" face/var face/offset face/size]]]
; The requester's window, once it is up.
insert-event-func func [face event] [
    if all [event/type = 'active find system/view/pop-list event/face] [out ["popup" event/face/text]]
    event
]
view/new/title lay "toolkit"
out ["ready"]
forever [
    either error? err: try [do-events] [out ["ERROR" mold disarm err]] [break]
]
'''

FIELDS = ["focal", "ch", "ch_text", "dd", "dd_text", "inf", "hl_start", "hl_end", "scroll", "knob", "last_y",
          "bottom", "line_h"]


class Form(ViewForm):
    def __init__(self, binary, env, tmp):
        super().__init__(binary, env, tmp, SCRIPT, "toolkit")

    def centre(self, name):
        return centre(self.at[name])

    def state(self):
        self.key(self.wid, "F12")
        t = self.wait_for("state\t")
        if t is None:
            return {}
        v = t.split("\t")[1:]
        st = dict(zip(FIELDS, v))
        for k in ("ch", "dd", "scroll", "last_y", "bottom", "line_h"):
            st[k] = int(st[k])
        st["knob"] = float(st["knob"])
        return st

    def raw_keys(self, *names):
        """Keys to whichever window has the focus."""
        for k in names:
            run(["xdotool", "key", k], self.env)
            time.sleep(0.05)

    def focused(self):
        return run(["xdotool", "getwindowfocus"], self.env).stdout.strip()

    def list_window(self):
        """The choice list that has just opened: the window with the focus
        once it is not the form."""
        got = until(self.focused, lambda w: w not in ("", self.wid), 15)
        return got if got not in ("", self.wid) else None


def choices(s):
    # (face, texts, the step the driver's keys make)
    for var, texts in (("ch", ["Red", "Green", "Blue"]),
                       ("dd", ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"])):
        st = s.state()
        start = st[var]
        s.click(s.wid, *s.centre(var))
        lid = s.list_window()
        check("a click on the %s opens its list in a window of its own" % var, lid is not None, s.text()[-300:])
        if not lid:
            continue
        shot = grab(s.env, lid)
        check("the %s's list is drawn, as wide as the face" % var,
              shot[0] is not None and abs(shot[1] - s.at[var][2]) <= 4, str(shot[1:]))
        s.raw_keys("Down", "Down", "Return")
        got = s.act(var)
        check("Down, Down and Return in the %s's list pick the line two below" % var,
              got == '"%s"' % texts[start + 1], str(got) + s.text()[-300:])
        until(s.focused, s.wid, 15)
        st = s.state()
        check("the %s shows the picked text" % var, (st[var], st[var + "_text"]) == (start + 2, texts[start + 1]),
              str(st))

        s.click(s.wid, *s.centre(var))
        lid = s.list_window()
        if lid:
            mark = s.mark
            s.raw_keys("Up", "Escape")
            until(s.focused, s.wid, 15)
            st = s.state()
            check("Escape closes the %s's list and keeps the choice" % var,
                  st[var] == start + 2 and "act " + var not in s.text()[mark:], str(st))

        s.click(s.wid, *s.centre(var))
        lid = s.list_window()
        if lid:
            # The first line of the list, 4 pixels under its top edge.
            run(["xdotool", "mousemove", "--window", lid, "20", "6", "click", "1"], s.env)
            got = s.act(var)
            check("a click on the first line of the %s's list picks it" % var, got == '"%s"' % texts[0], str(got))
            until(s.focused, s.wid, 15)

        # The wheel over it steps through the texts, the list closed.
        x, y = s.centre(var)
        focus(s.env, s.wid)
        run(["xdotool", "mousemove", "--window", s.wid, str(x), str(y), "click", "5"], s.env)
        got = s.act(var)
        check("the wheel over the %s steps to the next text" % var, got == '"%s"' % texts[1], str(got))
        run(["xdotool", "click", "4"], s.env)
        got = s.act(var)
        check("and back", got == '"%s"' % texts[0], str(got))


def keyboard(s):
    # Tab from the field reaches every control in turn.
    s.click(s.wid, *s.centre("f"))
    order = []
    for _ in range(4):
        s.key(s.wid, "Tab")
        order.append(s.state().get("focal"))
    check("Tab goes from the field to the choice, the drop-down, the info field and the button",
          order == ["ch", "dd", "inf", "ask"], str(order))
    s.key(s.wid, "shift+Tab")
    s.key(s.wid, "shift+Tab")
    s.key(s.wid, "shift+Tab")
    st = s.state()
    check("Shift+Tab goes back to the choice", st.get("focal") == "ch", str(st))
    s.key(s.wid, "Down")
    got = s.act("ch")
    check("Down on the focal choice steps to the next text", got == '"Green"', str(got))
    s.key(s.wid, "Up")
    got = s.act("ch")
    check("Up steps back", got == '"Red"', str(got))
    s.key(s.wid, "space")
    lid = s.list_window()
    check("Space opens the focal choice's list", lid is not None)
    if lid:
        s.raw_keys("Down", "Return")
        got = s.act("ch")
        check("and Down, Return pick from it", got == '"Green"', str(got))
        until(s.focused, s.wid, 15)
        st = s.state()
        check("the choice keeps the keyboard after its list closes", st.get("focal") == "ch", str(st))


def info(s):
    s.click(s.wid, *s.centre("inf"))
    st = s.state()
    check("a click gives the info field the keyboard", st.get("focal") == "inf", str(st))
    s.key(s.wid, "ctrl+a")
    s.key(s.wid, "ctrl+c")
    got = until(lambda: run(["xclip", "-o", "-selection", "clipboard"], s.env).stdout, "read only text")
    check("Ctrl+A, Ctrl+C copy the info field's text", got == "read only text", repr(got))
    st = s.state()
    check("the info field's text is selected", (st.get("hl_start"), st.get("hl_end")) in
          (("1", "15"), ("15", "1")), str(st))
    for k in ("x", "BackSpace", "Delete", "ctrl+x", "ctrl+v", "Return"):
        s.key(s.wid, k)
    st = s.state()
    check("typing, deleting, cutting and pasting leave the info field's text", st.get("inf") == "read only text",
          str(st))


def scrolling(s):
    x, y, w, h = s.at["sc"]
    # A click at the scroller's far end scrolls the text to its end.
    s.click(s.wid, x + w // 2, y + h - 3)
    st = until(s.state, lambda st: st.get("knob") == 1.0)
    check("the scroller at its end scrolls the last line fully into view",
          st.get("last_y", 0) + st.get("line_h", 0) <= st.get("bottom", 0) and
          st.get("last_y", 0) + 2 * st.get("line_h", 0) > st.get("bottom", 0), str(st))
    before = crop(grab(s.env, s.wid), s.at["sc"])
    ax, ay = s.centre("ar")
    focus(s.env, s.wid)
    run(["xdotool", "mousemove", "--window", s.wid, str(ax), str(ay), "click", "4"], s.env)
    st = until(s.state, lambda st: st.get("knob", 1.0) < 1.0)
    overflow = -st.get("scroll", 0) / st["knob"] if st.get("knob") else 0
    check("a wheel turn up scrolls the area and the knob follows", 0 < st.get("knob", 0) < 1.0 and
          st.get("scroll", 0) < 0, str(st))
    after = until(lambda: crop(grab(s.env, s.wid), s.at["sc"]), lambda c: c != before)
    check("the knob is drawn where it went", after != before)
    s.click(s.wid, ax, ay)
    s.key(s.wid, "ctrl+Home")
    st = until(s.state, lambda st: st.get("scroll") == 0)
    check("Ctrl+Home in the area takes the text and the knob to the top", st.get("scroll") == 0 and
          st.get("knob") == 0.0, str(st))
    s.key(s.wid, "ctrl+End")
    st = until(s.state, lambda st: st.get("knob", 0) > 0.98)
    check("Ctrl+End takes them to the end", st.get("knob", 0) > 0.98 and overflow and
          abs(-st.get("scroll", 0) - overflow) <= 1, str(st))


def requester(s):
    s.click(s.wid, *s.centre("ask"))
    if s.wait_for("popup Text", 15) is None:
        check("request-text opens", False, s.text()[-300:])
        return
    rid = until(s.focused, lambda w: w not in ("", s.wid), 15)
    # A click on the owner window; the requester takes the keyboard back.
    run(["xdotool", "mousemove", "--window", s.wid, "5", "5", "click", "1"], s.env)
    got = until(s.focused, rid, 15)
    check("a click on the owner leaves the keyboard with the requester", got == rid, "%s %s" % (got, rid))
    run(["xdotool", "type", "--delay", "20", "xyz"], s.env)
    s.raw_keys("Return")
    got = s.wait_for("answer", 15)
    check("Return after typing answers the requester", got == 'answer "abcxyz"', str(got) + s.text()[-300:])


def session(binary, env, tmp):
    with window_manager(env):
        with Form(binary, env, tmp) as s:
            if not s.open():
                return
            for part in (choices, keyboard, info, scrolling, requester):
                part(s)
            check("no error along the way", "ERROR" not in s.text(), s.text()[-600:])


def main():
    return drive(session, ("Xvfb", "xdotool", "xclip", "xwd", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
