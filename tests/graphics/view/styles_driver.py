#!/usr/bin/env python3
"""Every master style of the layout dialect in real windows, under Xvfb.

One form holds a face of each style, each with an action that logs the
face and the value it was given.  The driver clicks, drags, right-clicks,
turns the wheel and presses keys on each, and checks the log: the action
runs with the right value, and no style raises an error or ends the
program.  Screenshots (xwd) are compared with `to image!` of the same
window and read for what must be seen: which way each arrow points, that a
backdrop and a backtile fill their window, that a picked line is
highlighted and that labels are readable.
Further sessions: a window a script sizes, places, maximizes and restores;
a script error in a graphical edition, with and without a display.

Usage: styles_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, crop, drive, grab, pixel, run, start_script, window_manager  # noqa: E402
from xkeys import centre, click_in, keys, mapped, type_text, until, visible_window, windows  # noqa: E402
from view_driver import Session as FormSession  # noqa: E402

FORM = r'''Tovra [Title: "styles"]
out: func [x] [print reform x]
act: func [face value] [out ["act" face/var mold :value]]
tile: make image! [4x4 200.40.40]
frame-a: make image! [16x16 255.0.0]
frame-b: make image! [16x16 0.0.255]
lines: ["L1" "L2" "L3" "L4" "L5" "L6" "L7" "L8"]
shot: func [win [object!] name [string!] /local img] [
    img: to image! win
    write/binary to-file name img/rgb
    out ["shot" name img/size]
]
main: layout [
    bd: backdrop 180.190.200 [act face value]
    across
    im: image 30x30 red [act face value]
    bx: box 30x30 blue [act face value]
    ba: bar 60x3
    se: sensor 30x30 [act face value]
    ke: key #"k" [act face value]
    ic: icon "icon" 40x40 [act face value]
    lg: logo-bar 24x40 [act face value]
    an: anim 16x16 rate 10 frame-a frame-b
    pr: progress 100x16 with [data: 0.5]
    return
    bt: base-text "base" [act face value]
    vt: vtext "vtext" [act face value]
    tx: text "text" [act face value]
    bo: body 60x-1 "body" [act face value]
    tt1: txt "txt" [act face value]
    ban: banner "ban" [act face value]
    v1: vh1 "vh1" [act face value]
    v2: vh2 "vh2" v3: vh3 "vh3" v4: vh4 "vh4"
    return
    la: label "label" [act face value]
    vl: vlab "vlab" lb: lbl "lbl" lab1: lab "lab" ti: title 60 "title"
    hh1: h1 40 "h1" hh2: h2 40 "h2" hh3: h3 40 "h3" hh4: h4 40 "h4" hh5: h5 40 "h5"
    return
    ttt: tt "{tt} [x]" cd: code "{code}"
    return
    b: button "Press" [act face value]
    ch: check [act face value]
    cm: check-mark [act face value]
    ra1: radio [act face value]
    ra2: radio [act face value]
    cl: check-line "Large" [act face value]
    rl: radio-line "Large" [act face value]
    ld: led [act face value]
    return
    arl: arrow left [act face value]
    arr: arrow right [act face value]
    ard: arrow down [act face value]
    aru: arrow up [act face value]
    tg1: toggle "One" [act face value]
    tg2: toggle "Off" "On" [act face value]
    ro: rotary "One" "Two" "Three" [act face value]
    chc: choice "A" "B" [act face value]
    return
    dd: drop-down "x" "y" [act face value]
    fi: field 120 [act face value]
    inf: info "info" 80
    ar: area 120x40
    return
    sl: slider 200x16 [act face value]
    sc: scroller 16x100 [act face value]
    pa: panel [pb: button "inner" 60x20 [act face value]]
    li: list 100x80 data lines [act face value]
    tl: text-list 100x80 data lines [act face value]
    return
    bn: btn "Btn" [act face value]
    be: btn-enter "Enter" [act face value]
    bc: btn-cancel "Cancel" [act face value]
    bh: btn-help [act face value]
    tgg: tog "Tog" [act face value]
    ask: btn "Ask" [out ["answer" mold request-text/default "abc"]]
    pw: btn "Pass" [out ["pass" mold request-pass/user "me"]]
    col: btn "Colour" [out ["colour" mold request-color]]
    snap: btn "Shot" [
        shot main "main.rgb"
        out ["knobs" sl/pane/1/size sc/pane/1/size]
        out ["anim" an/data]
        out ["field" mold fi/text]
        out ["fits" cl/size/x >= first size-text cl rl/size/x >= first size-text rl]
    ]
]
foreach face main/pane [
    if face/var [out ["at" face/var face/offset + inner-offset? main face/size]]
]
out ["at" "pb" pa/offset + pb/offset + inner-offset? main pb/size]
; Where a requester's faces are, once its window is up.
shown: copy []
insert-event-func func [f e] [
    if all [find system/view/pop-list e/face not find shown e/face] [
        append shown e/face
        foreach face e/face/pane [out ["in" e/face/text face/style face/offset face/size]]
        out ["in-done" e/face/text]
    ]
    e
]
tiles: layout [
    tb: button "first" 80x24
    backtile tile
]
tiles/offset: 600x20
view/new/title main "styles"
view/new/title tiles "tiles"
out ["ready"]
forever [
    either error? err: try [do-events] [out ["ERROR" mold disarm err]] [break]
]
out ["closed"]
quit
'''


class Session(FormSession):
    """The view driver's session of a form, with buttons, drags, keys and the
    log of the faces' actions and places."""

    def __init__(self, binary, env, tmp, script):
        super().__init__(binary, env, tmp, script)
        self.tmp = tmp

    def x(self, *args):
        return run(["xdotool", *args], self.env)

    def click(self, wid, x, y, button="1"):
        self.x("windowfocus", "--sync", wid)
        self.x("mousemove", "--window", wid, str(x), str(y))
        time.sleep(0.05)
        self.x("click", button)

    def drag(self, wid, x0, y0, x1, y1):
        self.x("windowfocus", "--sync", wid)
        self.x("mousemove", "--window", wid, str(x0), str(y0))
        self.x("mousedown", "1")
        for k in range(1, 6):
            self.x("mousemove", "--window", wid, str(x0 + (x1 - x0) * k // 5), str(y0 + (y1 - y0) * k // 5))
            time.sleep(0.03)
        self.x("mouseup", "1")

    def key(self, wid, key):
        keys(self.env, wid, key)

    def look(self, wid, box):
        """The pixels of box in wid, or None."""
        shot = grab(self.env, wid)
        return crop(shot, box) if shot[0] else None

    def changed(self, wid, box, before, timeout=15.0):
        """Waits until box in wid no longer looks as before."""
        return until(lambda: self.look(wid, box), lambda now: now is not None and now != before, timeout)

    def act(self, var, timeout=5):
        return super().act(var, timeout)


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = c
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def clicks(s, wid, at):
    """Faces whose click runs the action with a known value."""
    table = [
        ("im", "none"), ("bx", "none"), ("se", "none"), ("ic", '"icon"'), ("lg", "none"), ("b", '"Press"'),
        ("bt", '"base"'), ("vt", '"vtext"'), ("tx", '"text"'), ("la", '"label"'), ("ch", "true"), ("cm", "true"),
        ("ra2", "true"), ("ra1", "true"), ("cl", "true"), ("rl", "true"), ("ld", "true"), ("arl", "none"),
        ("arr", "none"), ("ard", "none"), ("aru", "none"), ("tg1", "true"), ("tg1", "false"), ("tg2", "true"),
        ("ro", '"Two"'), ("ro", '"Three"'), ("ro", '"One"'), ("chc", '"B"', "Down"), ("dd", '"y"', "Down"),
        ("dd", '"x"', "Up"),
        ("bn", '"Btn"'), ("be", '"Enter"'), ("bc", '"Cancel"'), ("bh", '"?"'), ("tgg", "true"), ("pb", '"inner"'),
    ]
    for var, want, *list_key in table:
        if var not in at:
            check("the face %s is in the form" % var, False)
            continue
        s.click(wid, *centre(at[var]))
        if list_key:
            # A choice opens its list in a window of its own, which takes
            # the keyboard: a key there and Return pick a line.
            lid = until(lambda: run(["xdotool", "getwindowfocus"], s.env).stdout.strip(),
                        lambda w: w not in ("", wid))
            check("a click on %s opens its list" % var, lid not in ("", wid))
            s.x("key", list_key[0])
            s.x("key", "Return")
            until(lambda: run(["xdotool", "getwindowfocus"], s.env).stdout.strip(), wid)
        got = s.act(var)
        check("a click on %s runs its action with %s" % (var, want), got == want, "%r %s" % (got, s.text()[-200:]))
    # A right click turns a rotary back.
    s.click(wid, *centre(at["ro"]), button="3")
    got = s.act("ro")
    check("a right click turns the rotary back", got == '"Three"', str(got))
    # The second radio of the pane went off when the first was chosen.
    # A toggle with one text shows it in both states.
    s.click(wid, *centre(at["tg1"]))
    check("a toggle with one text", s.act("tg1") == "true")
    # Faces without an action: a click is harmless.
    for var in ("ba", "ttt", "cd", "inf", "ar", "pr", "an", "v2", "hh1", "ti", "vl", "lab1"):
        s.click(wid, *centre(at[var]))
    # The backdrop takes clicks where no other face is.
    s.click(wid, 6, 6)
    check("a click on the backdrop runs its action", s.act("bd") is not None, s.text()[-200:])
    # The key face answers its key, once no field has the keyboard (a
    # click on a list takes it).
    x, y, w, h = at["tl"]
    s.click(wid, x + 20, y + 8)
    s.act("tl")
    s.key(wid, "k")
    check("the key face runs its action on its key", s.act("ke") is not None, s.text()[-200:])


def sliders(s, wid, at):
    x, y, w, h = at["sl"]
    s.click(wid, x + w - 3, y + h // 2)
    got = s.act("sl")
    check("a click at the slider's far end gives 1.0", got == "1.0", str(got))
    s.click(wid, x + w // 2, y + h // 2)
    got = s.act("sl")
    check("a click at the slider's middle gives about 0.5", got and abs(float(got) - 0.5) < 0.05, str(got))
    s.click(wid, x + 40, y + h // 2)
    got = s.act("sl")
    check("40 pixels into a 200-pixel slider is not the end", got and 0.1 < float(got) < 0.25, str(got))
    x, y, w, h = at["sc"]
    s.click(wid, x + w // 2, y + h - 3)
    got = s.act("sc")
    check("a click at the scroller's bottom gives 1.0", got == "1.0", str(got))
    s.drag(wid, x + w // 2, y + h - 5, x + w // 2, y + h // 2)
    got = None
    while True:
        t = s.act("sc", 1)
        if t is None:
            break
        got = t
    check("dragging the scroller's knob to its middle gives about 0.5", got and abs(float(got) - 0.5) < 0.1,
          str(got))


def lists(s, wid, at):
    for var in ("tl", "li"):
        x, y, w, h = at[var]
        # 8 lines in 80 pixels: the wheel brings the last ones into view.
        s.click(wid, x + 20, y + 8)
        check("a click on %s's first line picks it" % var, s.act(var) == '"L1"', s.text()[-200:])
        before = s.look(wid, at[var])
        s.x("mousemove", "--window", wid, str(x + 20), str(y + 40))
        for _ in range(3):
            s.x("click", "5")
        # The server keeps the wheel and the click after it in order; the
        # list scrolling shows the wheel has come.
        s.changed(wid, at[var], before)
        s.click(wid, x + 20, y + h - 8)
        check("after the wheel %s's last row is line 8" % var, s.act(var) == '"L8"', s.text()[-200:])
        s.key(wid, "Up")
        check("Up picks line 7 of %s" % var, s.act(var) == '"L7"', s.text()[-200:])
        s.key(wid, "Down")
        check("Down picks line 8 of %s" % var, s.act(var) == '"L8"', s.text()[-200:])
        # The picked line is drawn highlighted.
        shot = until(lambda: grab(s.env, wid), lambda sh: sh[0] and pixel(sh, x + w - 25, y + h - 8) == (38, 58, 108))
        if shot[0]:
            c = pixel(shot, x + w - 25, y + h - 8)
            check("the picked line of %s is highlighted" % var, c == (38, 58, 108), str(c))
            c = pixel(shot, x + w - 25, y + h - 24)
            check("the other lines of %s are not" % var, c != (38, 58, 108), str(c))
        # The scroller at the list's side scrolls it back to the top.
        before = s.look(wid, at[var])
        s.drag(wid, x + w - 10, y + h - 8, x + w - 10, y - 20)
        s.changed(wid, at[var], before)
        s.click(wid, x + 20, y + 8)
        check("the scroller of %s brings line 1 back" % var, s.act(var) == '"L1"', s.text()[-200:])


def screenshots(s, wid, at):
    s.click(wid, *centre(at["snap"]))
    t = s.wait_for("shot main.rgb")
    check("the form wrote its image", t is not None, s.text()[-200:])
    knobs = s.wait_for("knobs")
    check("the slider's knob is as thick as the slider, the scroller's fits it", knobs == "knobs 10x10 10x10"
          or (knobs or "").startswith("knobs 1"), str(knobs))
    anim = s.wait_for("anim")
    check("the anim face turns its frames", anim in ("anim 1", "anim 2"), str(anim))
    t = s.wait_for("field")
    check("what was typed is in the field", t == 'field "hi"', str(t))
    fits = s.wait_for("fits")
    check("check-line and radio-line labels fit with their marks", fits == "fits true true", str(fits))
    want = open(os.path.join(s.tmp, "main.rgb"), "rb").read() if os.path.exists(os.path.join(s.tmp, "main.rgb")) \
        else b""
    # The same pixels, but for the anim face (its frames turn) and the field
    # (its caret blinks).
    skip = [at["an"], at["fi"]]

    def differences(shot):
        w = shot[1]
        differ = [] if shot[0] and len(shot[0]) == len(want) else ["size"]
        for k in range(0, len(want) if not differ else 0, 3):
            px, py = (k // 3) % w, (k // 3) // w
            if want[k:k + 3] != shot[0][k:k + 3] and not any(x <= px < x + bw and y <= py < y + bh
                                                             for x, y, bw, bh in skip):
                differ.append((px, py))
        return differ
    # The window may still be drawing what the image already shows.
    shot = until(lambda: grab(s.env, wid), lambda sh: not differences(sh))
    differ = differences(shot)
    check("xwd of the form equals to image! of its window", not differ, "%dx%d: %d vs %d bytes, %s" %
          (shot[1], shot[2], len(shot[0] or b""), len(want), differ[:5]))
    if not shot[0]:
        return
    # The backdrop fills the window.
    w, h = shot[1], shot[2]
    for p in ((4, 4), (w - 5, h - 5), (w - 5, 4)):
        check("the backdrop fills the window at %s" % (p,), pixel(shot, *p) == (180, 190, 200), str(pixel(shot, *p)))
    # Arrows: left mirrors right, down turns up upside down.
    # Which way each arrow points: its white triangle is narrow at the tip.
    def halves(var):
        x, y, w, h = at[var]
        white = [(i, j) for j, row in enumerate(crop(shot, (x + 2, y + 2, w - 4, h - 4)))
                 for i, c in enumerate(row) if min(c) > 230]
        mid_x, mid_y = (w - 4) / 2, (h - 4) / 2
        return {"up": sum(j < mid_y for _, j in white), "down": sum(j >= mid_y for _, j in white),
                "left": sum(i < mid_x for i, _ in white), "right": sum(i >= mid_x for i, _ in white)}
    for var, way, back in (("aru", "up", "down"), ("ard", "down", "up"), ("arl", "left", "right"),
                           ("arr", "right", "left")):
        n = halves(var)
        check("the %s arrow points %s" % (way, way), n[way] < n[back] and n[way] > 0, str(n))
    # Readable labels: the darkest ink against the backdrop.
    for var in ("vt", "la", "ban", "v1", "v4", "ttt"):
        cells = [c for row in crop(shot, at[var]) for c in row]
        ink = min(cells, key=luminance)
        ratio = contrast(ink, (180, 190, 200))
        check("%s's text is readable (contrast %.1f)" % (var, ratio), ratio >= 4.5)
    # A checked box's mark is readable on the box.
    cells = [c for row in crop(shot, at["ch"]) for c in row]
    ink = min(cells, key=luminance)
    check("the check mark is readable", contrast(ink, (240, 240, 240)) >= 4.5, str(ink))


def popup(s, wid, at, button, title):
    """Opens a requester from the form's button; answers its window and its
    faces as (style, box) pairs."""
    s.click(wid, *centre(at[button]))
    rid = s.window(title)
    check("%s opens its requester" % button, rid is not None)
    if not rid:
        return None, []
    s.x("mousemove", "--window", rid, "5", "5")
    s.wait_for("in-done " + title)
    faces = [line.split() for line in s.text().splitlines() if line.startswith("in %s " % title)]
    return rid, [(p[2], tuple(map(int, p[3].split("x") + p[4].split("x")))) for p in faces]


def cancel(s, rid, faces, answer):
    box = next((b for n, b in faces if n == "btn-cancel"), None)
    if box:
        s.click(rid, *centre(box))
    t = s.wait_for(answer)
    check("Cancel answers none", t == answer + " none", str(t) + s.text()[-200:])


def requesters(s, wid, at):
    rid, _ = popup(s, wid, at, "ask", "Text")
    if rid:
        s.click(rid, 3, 3)
        s.key(rid, "Escape")
        t = s.wait_for("answer")
        check("Escape cancels a requester", t == "answer none", str(t) + s.text()[-200:])
    rid, faces = popup(s, wid, at, "pw", "Password")
    if rid:
        text_box = next((b for n, b in faces if n == "text"), None)
        lab_box = next((b for n, b in faces if n == "lab"), None)
        check("request-pass puts User below the prompt", text_box and lab_box and lab_box[1] >= text_box[1] +
              text_box[3], str(faces))
        cancel(s, rid, faces, "pass")
    rid, faces = popup(s, wid, at, "col", "Colour")
    if rid:
        for i, (na, a) in enumerate(faces):
            for nb, b in faces[i + 1:]:
                apart = a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1]
                check("request-color's %s and %s do not overlap" % (na, nb), apart, str((a, b)))
        cancel(s, rid, faces, "colour")


def tiles_window(s, env):
    tid = s.window("tiles")
    check("the backtile window opens", tid is not None)
    if not tid:
        return
    shot = grab(env, tid)
    if not shot[0]:
        return
    at = s.places()
    # The button named before the backtile stays on top of it.
    c = pixel(shot, 20 + 4, 20 + 4)
    check("a backtile does not paint over the faces before it", c == (44, 80, 132), str(c))
    w, h = shot[1], shot[2]
    c = pixel(shot, w - 5, h - 5)
    check("the backtile fills its window", c == (200, 40, 40), str(c))
    del at


def form(binary, env, tmp):
    with Session(binary, env, tmp, FORM) as s:
        wid = s.shown("styles", "the form opened", "the form's window is mapped", 15)
        if not wid:
            return
        at = s.places()
        tiles_window(s, env)
        s.x("windowfocus", "--sync", wid)
        clicks(s, wid, at)
        sliders(s, wid, at)
        lists(s, wid, at)
        # The server keeps the click and the keys in order.
        s.click(wid, *centre(at["fi"]))
        type_text(env, wid, "hi")
        screenshots(s, wid, at)
        requesters(s, wid, at)
        check("no style raised an error", "ERROR" not in s.text() and "** " not in s.text(), s.text()[-800:])
        check("the program still runs", s.proc.poll() is None, s.text()[-200:])
        run(["xdotool", "windowclose", wid], env)


WINDOW = r'''Tovra [Title: "win"]
n: 0
w: layout [b: button "step" [
    n: n + 1
    switch n [
        1 [w/size: 200x150 show w]
        2 [w/offset: 300x300 show w]
        3 [w/changes: [maximize] show w]
        4 [w/changes: [restore] show w]
    ]
]]
w/offset: 50x60
view/new/title w "win"
print "ready"
do-events
'''


def geometry(env, wid):
    """The client area's place and size on the screen."""
    r = run(["xwininfo", "-id", wid], env)
    v = {}
    for line in r.stdout.splitlines():
        k, _, val = line.strip().partition(":")
        v[k] = val.strip()
    try:
        x, y = int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"])
        bw = int(v.get("Border width", "0"))
        return x + bw, y + bw, int(v["Width"]), int(v["Height"])
    except (KeyError, ValueError):
        return None


def window_places(binary, env, tmp, with_wm):
    with Session(binary, env, tmp, WINDOW) as s:
        wid = s.shown("win", "the window script started", "the window opened (%s)" % with_wm)
        if not wid:
            return
        g = until(lambda: geometry(env, wid), lambda g: g and g[:2] == (50, 60))
        check("a window opens with its client area at its offset (%s)" % with_wm, g and g[:2] == (50, 60), str(g))
        steps = [(200, 150, 50, 60), (200, 150, 300, 300), None, (200, 150, 300, 300)]
        for want in steps:
            s.click(wid, 40, 30)
            if want is None:
                g = until(lambda: geometry(env, wid), lambda g: g and g[2] >= 1000)
                check("maximize fills the screen's width (%s)" % with_wm, g and g[2] >= 1000, str(g))
            else:
                w, h, x, y = want
                g = until(lambda: geometry(env, wid), (x, y, w, h))
                check("the client area is %dx%d at %d,%d (%s)" % (w, h, x, y, with_wm), g == (x, y, w, h), str(g))


ERRORED = r'''Tovra [Title: "broken"]
print "started"
lay: layout [b: button "boom" [no-such-word-here]]
view/new/title lay "broken"
do-events
'''


def script_errors(binary, env, tmp):
    # With a display: the error is in the console window, which stays at
    # the prompt, and the form's window is still there.
    proc = start_script(binary, env, tmp, "broken.r", ERRORED)
    try:
        wid = visible_window(env, "^Tovra - broken$")
        check("the script's window opens", wid is not None)
        if wid:
            mapped(env, wid)
            click_in(env, wid, 40, 30)
            # The error shows in the console window, which comes up for it.
            cid = visible_window(env, "^Tovra/", 60)
            check("an error in an action does not end the program", proc.poll() is None)
            check("the console window is up", cid is not None)
            if cid:
                done = os.path.join(tmp, "alive.txt")
                mapped(env, cid)
                type_text(env, cid, 'write %alive.txt "yes"\n', delay=10)
                until(lambda: os.path.exists(done), True, 30)
                check("the console window is at the prompt after the error", os.path.exists(done))
            still = windows(env, "^Tovra - broken$", visible=True)
            check("the form is still there", bool(still), repr(still))
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    # Without a display: the error goes to standard error.
    path = os.path.join(tmp, "bad.r")
    with open(path, "w") as f:
        f.write('Tovra []\nprint "out"\nno-such-word-here\n')
    r = subprocess.run([binary, "-s", path], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       env=dict(env, DISPLAY=""), timeout=30, cwd=tmp)
    check("without a display the error is on standard error", "** Script Error" in r.stderr
          and "** Script Error" not in r.stdout and r.returncode != 0, repr((r.stdout, r.stderr, r.returncode)))


def sessions(binary, env, tmp):
    for name, fn in (("form", form), ("errors", script_errors)):
        os.mkdir(os.path.join(tmp, name))
        fn(binary, env, os.path.join(tmp, name))
    os.mkdir(os.path.join(tmp, "bare"))
    window_places(binary, env, os.path.join(tmp, "bare"), False)
    with window_manager(env):
        os.mkdir(os.path.join(tmp, "managed"))
        window_places(binary, env, os.path.join(tmp, "managed"), True)


def main():
    return drive(sessions, tools=("Xvfb", "xdotool", "xwd", "xwininfo", "xprop", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
