#!/usr/bin/env python3
"""The console window's menu bar, scroll bars, font chooser, about box and
saved settings, on X11 under Xvfb.

The screen is checked from screenshots (xwd): every output row is a run of
"#" of a known length, so each text row on the screen shows as a band of ink
whose right edge gives its length; the bands from the top of the text area
must be the rows expected at the scroll position.  Clipboard text is read
with xclip.  The settings are read back from the registry store by a second
interpreter, and a restart must come up with the same window and font.

Usage: console_menus_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.

It waits on what it can see (a window shown or gone, the focus, the
screen, the clipboard, the store file), never on a fixed time, so a loaded
machine makes it slower, not flaky.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import SKIP, check, interpreter, on_display, run  # noqa: E402
from xkeys import gone, windows  # noqa: E402

BAR = 16          # scroll bar thickness
FILE_X, EDIT_X = 15, 60   # the menu bar's titles
LINES = 420       # rows printed; the buffer keeps 400
DARK = bytes(1 if i < 110 else 0 for i in range(256))


def until(probe, want, timeout=15.0):
    """Asks probe() until it answers want (or want(answer) is true when want
    is a test) or the time is up; answers the last answer.  The driver waits
    on what it can see, never on a guess of how long the program needs."""
    end = time.time() + timeout
    while True:
        got = probe()
        if (want(got) if callable(want) else got == want) or time.time() > end:
            return got
        time.sleep(0.1)


def length_of(k):
    """The length of output row k (1-based): no short run repeats soon."""
    return k * k * k % 67 + 1


class Shot:
    """A screenshot of the console window."""

    def __init__(self, xwd):
        if len(xwd) < 100:   # the window went away: an empty picture
            self.w = self.h = 0
            self.rows = []
            return
        hdr = struct.unpack(">25I", xwd[:100])
        self.w, self.h, bpl, ncolors = hdr[4], hdr[5], hdr[12], hdr[19]
        data = xwd[hdr[0] + 12 * ncolors:]
        # Grey levels only (black on white): one channel is enough.
        self.rows = [data[y * bpl + 1: y * bpl + self.w * 4: 4] for y in range(self.h)]

    def grey(self, x, y):
        return self.rows[y][x]

    def text_top(self):
        x = self.w - BAR - 4
        for y in range(self.h):
            if self.grey(x, y) == 255:
                return y
        return 0

    def bands(self):
        """(top, bottom, right edge) of each inked band of the text area."""
        top, bottom, right = self.text_top(), self.h - BAR, self.w - BAR
        out, start, edge = [], None, -1
        for y in range(top, bottom):
            ink = self.rows[y][:right].translate(DARK)
            last = ink.rfind(1)
            if last >= 0:
                if start is None:
                    start, edge = y, last
                edge = max(edge, last)
            elif start is not None:
                out.append((start, y, edge))
                start = None
        if start is not None:
            out.append((start, bottom, edge))
        return out

    def ink(self):
        return sum(len(r) - len(r.translate(None, bytes(range(110)))) for r in self.rows)

    def thumb(self, vertical):
        """The thumb's first and last pixel along its bar."""
        if vertical:
            line = [self.grey(self.w - BAR // 2, y) for y in range(self.h)]
            lo, hi = self.text_top() + BAR, self.h - 2 * BAR
        else:
            line = [self.grey(x, self.h - BAR // 2) for x in range(self.w)]
            lo, hi = BAR, self.w - 2 * BAR
        face = [i for i in range(lo, hi) if line[i] > 200]
        return (face[0], face[-1]) if face else (None, None)


class Console:
    def __init__(self, binary, env, args=()):
        self.binary, self.env = binary, env
        self.out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([binary, "-qv", "--noinstall", *args], stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT, env=env)
        ids = windows(env, "^Tovra/View$", visible=True, wait=True, timeout=90)
        self.win = ids[0] if ids else None
        self.cw = 8
        self.bar_h = 25
        self.item_h = 21   # a menu row, measured from the menu bar once the window shows

    def x(self, *args, **kw):
        return run(list(args), self.env, **kw)

    def key(self, *keys):
        self.x("xdotool", "windowfocus", "--sync", self.win)
        self.x("xdotool", "key", *keys)

    def dialog_keys(self, d, *keys):
        """Keys for a dialog once it has the focus.  Never `key --window`:
        xdotool sends a key's press through the server but its release as a
        message when the focus has moved meanwhile (a dialog that closes on
        the press), and the server then holds the key down for good and
        drops its next press."""
        until(lambda: self.x("xdotool", "getwindowfocus").stdout.strip(), d)
        self.x("xdotool", "key", *keys)

    def type(self, text):
        self.x("xdotool", "windowfocus", "--sync", self.win)
        self.x("xdotool", "type", "--delay", "10", text)

    def click(self, x, y, button=1, window=None):
        self.x("xdotool", "mousemove", "--window", window or self.win, str(x), str(y), "click", str(button))

    def shot(self):
        return self.window_shot(self.win)

    def window_shot(self, win):
        r = subprocess.run(["xwd", "-silent", "-id", win], capture_output=True, env=self.env, timeout=20)
        return Shot(r.stdout)

    def geometry(self):
        r = self.x("xdotool", "getwindowgeometry", "--shell", self.win)
        g = dict(l.split("=") for l in r.stdout.split() if "=" in l)
        return tuple(int(g.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def clipboard(self):
        return self.x("xclip", "-o", "-selection", "clipboard").stdout

    def clipboard_changed(self, old, timeout=15.0):
        """The clipboard once it no longer holds old (a slow run copies late)."""
        end, t = time.time() + timeout, old
        while time.time() < end:
            t = self.clipboard()
            if t != old:
                break
        return t

    def set_clipboard(self, text):
        # xclip stays behind as the owner: do not wait for its output.
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], env=self.env, timeout=20,
                       input=text.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        until(self.clipboard, text)

    def text(self):
        """The whole text, through Select All and Copy; a click then clears
        the selection so screenshots show plain rows."""
        self.set_clipboard("nothing")
        self.key("ctrl+a", "ctrl+c")
        t = self.clipboard_changed("nothing")
        self.click(2, self.bar_h + 2)
        self.unselected()
        return t

    def unselected(self):
        """Waits until no row shows selected: a selection inks every row
        but the last to the right edge, and no printed row is that long."""
        def plain():
            s = self.shot()
            bands = s.bands()[:-1]
            return not bands or min(edge for (_, _, edge) in bands) < s.w - BAR - 2 * self.cw
        until(plain, True, 10)

    def wait_text(self, want, timeout=30.0):
        end, t = time.time() + timeout, ""
        while time.time() < end:
            t = self.text()
            if want in t:
                break
            time.sleep(0.2)
        return t

    def line_taken(self):
        """Waits until the line typed last is read: the caret alone on the
        row below it."""
        until(lambda: self.lengths(self.shot())[-1:], [1])
        time.sleep(0.5)   # and the command it holds has begun

    def lengths(self, shot):
        return [edge // self.cw + 1 for (_, _, edge) in shot.bands()]

    def calibrate(self):
        """The character width from a printed row of 40."""
        self.type("print row 40\n")
        self.wait_text("\n" + "#" * 40 + "\n")
        bands = self.shot().bands()
        edge = bands[-2][2] if len(bands) >= 2 else 319
        self.cw = max(1, round((edge + 1) / 40))

    def window_named(self, name, timeout=30):
        ids = windows(self.env, name, visible=True, wait=True, timeout=timeout)
        return ids[0] if ids else None

    def gone(self, name, timeout=30):
        return gone(self.env, name, visible=True, timeout=timeout)

    def measure(self):
        # The menu bar, once drawn: a line of the menu font + 8.
        top = until(lambda: self.shot().text_top(), lambda t: t > 8)
        self.item_h = top - 8 + 6
        self.bar_h = top

    def menu(self, title_x, item, keys=None, separators=0):
        """A menu command: by the mouse (the title at title_x, then the row of
        item, after that many separators) or by keys."""
        if keys:
            self.key(keys[0])
            for k in keys[1:]:
                # Keys that come before the menu has grabbed the keyboard
                # are the menu's as well: waiting for it to show is enough.
                self.window_named("^Tovra Menu$")
                self.x("xdotool", "key", k)
        else:
            self.click(title_x, 8)
            self.window_named("^Tovra Menu$")
            dy = self.bar_h - 8 + 2 + self.item_h * item + 7 * separators + self.item_h // 2
            self.x("xdotool", "mousemove_relative", "--sync", "0", str(dy), "click", "1")
        self.gone("^Tovra Menu$")

    def exit_code(self):
        """The exit status once the process ends (a sanitizer build takes a
        while), None if it does not."""
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def open_console(binary, env, what, args=(), measure=True):
    """A console window started with args, measured unless measure is false;
    None (its check what failed, the process stopped) when no window shows."""
    c = Console(binary, env, args)
    check(what, c.win is not None)
    if not c.win:
        c.stop()
        return None
    if measure:
        c.measure()
    return c


def expected_rows(top, count):
    """Buffer row r holds output row r + LINES - 398 (the last row is the prompt)."""
    first = LINES - 398
    return [length_of(top + i + first) for i in range(count)]


def view_top(c, shot=None, want=None):
    """The buffer row at the top of the view, from the screen (want when it
    fits); -1 if none fits."""
    got = c.lengths(shot or c.shot())[:6]
    # The row lengths repeat every 67 rows: look near the wanted row first.
    for near in ([] if want is None else [want + d for d in (0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5)]):
        if 0 <= near < 400 and expected_rows(near, len(got)) == got:
            return near
    for top in range(0, 400):
        if expected_rows(top, len(got)) == got:
            return top
    return -1


def wait_top(c, want, timeout=15.0):
    end, top = time.time() + timeout, -1
    while time.time() < end:
        top = view_top(c, want=want)
        if top == want:
            break
        time.sleep(0.2)
    return top


def scrolling(c):
    c.type('repeat k %d [print row k * k * k // 67 + 1]\n' % LINES)
    c.wait_text("#" * length_of(LINES) + "\n>>", timeout=30)
    # The text is in the buffer before the window has painted it (a loaded
    # sanitizer build can take seconds): the screenshot that counts is the
    # first showing the last rows, then the prompt.
    end = time.time() + 15
    while True:
        s = c.shot()
        bands = s.bands()
        pitch = bands[1][0] - bands[0][0] if len(bands) > 1 else 16
        visible = (s.h - BAR - s.text_top()) // pitch
        bottom = 400 - visible
        got = c.lengths(s)
        want = expected_rows(bottom, visible - 1)
        if got[:visible - 1] == want or time.time() > end:
            break
        time.sleep(0.2)
    check("output rows on the screen", got[:visible - 1] == want, "%s\n%s" % (got, want))
    check("at the output position", view_top(c, s, bottom) == bottom, str(view_top(c, s)))

    steps = [
        ("Ctrl+Home: the top", lambda: c.key("ctrl+Home"), 0),
        ("Ctrl+Down: a line", lambda: c.key("ctrl+Down", "ctrl+Down"), 2),
        ("Ctrl+Up: a line back", lambda: c.key("ctrl+Up"), 1),
        ("wheel: three lines", lambda: c.click(100, 100, 5), 4),
        ("Ctrl+wheel: a page", lambda: (c.x("xdotool", "keydown", "ctrl"), c.click(100, 100, 5),
                                        c.x("xdotool", "keyup", "ctrl")), 4 + visible),
        ("wheel up", lambda: c.click(100, 100, 4), 1 + visible),
        ("Ctrl+PageUp: a page down", lambda: c.key("ctrl+Prior"), 1 + 2 * visible),
        ("Ctrl+PageDown: a page up", lambda: c.key("ctrl+Next"), 1 + visible),
        ("bar: down arrow", lambda: c.click(s.w - BAR // 2, s.h - BAR - BAR // 2), 2 + visible),
        ("bar: up arrow", lambda: c.click(s.w - BAR // 2, s.text_top() + BAR // 2), 1 + visible),
        ("bar: track below the thumb", lambda: c.click(s.w - BAR // 2, s.h - 2 * BAR - 4), 1 + 2 * visible),
        ("Ctrl+End: the bottom", lambda: c.key("ctrl+End"), bottom),
        ("Ctrl+Home again", lambda: c.key("ctrl+Home"), 0),
    ]
    for what, act, want in steps:
        act()
        top = wait_top(c, want)
        check("scroll: " + what, top == want, "top row %d, want %d" % (top, want))

    # The thumb dragged half way down shows the rows half way.
    lo, hi = c.shot().thumb(True)
    if lo is not None:
        x = s.w - BAR // 2
        c.x("xdotool", "mousemove", "--window", c.win, str(x), str(lo + 2), "mousedown", "1")
        track = s.h - 3 * BAR - s.text_top()
        c.x("xdotool", "mousemove", "--window", c.win, str(x), str(lo + 2 + (track - (hi - lo)) // 2))
        time.sleep(0.2)
        c.x("xdotool", "mouseup", "1")
        top = until(lambda: view_top(c, want=bottom // 2), lambda t: abs(t - bottom // 2) <= 5, 10)
        check("scroll: thumb drag", abs(top - bottom // 2) <= 5, "top row %d, want about %d" % (top, bottom // 2))
    else:
        check("thumb found", False)

    # Selecting with the mouse: three whole rows from the start of the view.
    top = view_top(c)
    bands = c.shot().bands()
    y0 = (bands[0][0] + bands[0][1]) // 2
    y2 = (bands[2][0] + bands[2][1]) // 2
    c.x("xdotool", "mousemove", "--window", c.win, "1", str(y0), "mousedown", "1")
    c.x("xdotool", "mousemove", "--window", c.win, str(s.w - BAR - 2), str(y2))
    time.sleep(0.2)
    c.x("xdotool", "mouseup", "1")
    c.set_clipboard("nothing")
    c.key("ctrl+c")
    lens = expected_rows(top, 3)
    want = "\n".join("#" * n for n in lens)
    got = c.clipboard_changed("nothing")
    check("selected block copied", got == want, repr(got) + " / " + repr(want))

    # Output brings the view back to the output position.
    c.key("ctrl+Home")
    wait_top(c, 0)
    c.type("print 1\n")
    t = c.wait_text("\n1\n>>")
    until(lambda: view_top(c), lambda t: t != 0, 10)
    bands = c.shot().bands()
    check("output returns to the bottom", len(bands) > 3 and view_top(c) != 0, str(view_top(c)))
    return visible


def horizontal(c):
    """A terminal wider than the window: the horizontal bar and keys."""
    c.menu(FILE_X, 1, ["alt+f", "s"])
    d = c.window_named("^Terminal Settings$")
    check("settings by keyboard", d is not None)
    if not d:
        return
    c.dialog_keys(d, "Tab", *["BackSpace"] * 5, "2", "0", "0", "Tab", "space", "Return")
    c.gone("^Terminal Settings$")
    c.type("print row 30\n")
    c.wait_text("\n" + "#" * 30 + "\n>>")
    s = c.shot()
    # The row of 30 is the band above the prompt's; it keeps its place.
    row_top = s.bands()[-2][0] if len(s.bands()) > 1 else -1

    def last_row():
        for (top, _, edge) in c.shot().bands():
            if abs(top - row_top) <= 1:
                return edge // c.cw + 1
        return -1

    def step(what, act, want):
        act()
        got = until(last_row, want)
        check(what, got == want, str(got))

    step("wide row drawn", lambda: None, 30)
    step("Ctrl+Right: 8 columns", lambda: c.key("ctrl+Right"), 22)
    step("bar: right arrow", lambda: c.click(s.w - BAR - BAR // 2, s.h - BAR // 2), 21)
    step("bar: left arrow", lambda: c.click(BAR // 2, s.h - BAR // 2), 22)
    lo, hi = c.shot().thumb(False)
    step("bar: track right of the thumb", lambda: c.click((hi or 100) + 6, s.h - BAR // 2), 14)
    step("Ctrl+Left", lambda: c.key("ctrl+Left"), 22)
    step("Ctrl+End: back to column 0", lambda: c.key("ctrl+End"), 30)


def menus(c):
    """Each menu command, by the mouse and by the keyboard."""
    edit_x = EDIT_X
    # About, both ways.
    for how, keys in (("mouse", None), ("keyboard", ["alt+f", "a"])):
        c.menu(FILE_X, 2, keys, separators=1)
        a = c.window_named("^About Tovra$")
        check("about box by " + how, a is not None)
        if a:
            ink = until(lambda: c.window_shot(a).ink(), lambda n: n > 500)
            check("about box drawn", ink > 500, str(ink))
            if how == "mouse":
                g = dict(l.split("=") for l in c.x("xdotool", "getwindowgeometry", "--shell", a).stdout.split())
                c.click(int(g["WIDTH"]) // 2, int(g["HEIGHT"]) - 20, window=a)
            else:
                c.dialog_keys(a, "Return")
            check("about box closed by " + how, c.gone("^About Tovra$"))
    # Keys typed ahead, before the menu or the box shows, are theirs.
    for last in ("Return", "Escape"):
        c.key("alt+f", "a", last)
        check("about box opened and closed by keys typed ahead (%s)" % last, c.gone("^About Tovra$"))
        c.type("print 6 * 7\n")
        t = c.wait_text("\n42\n>>")
        check("console keys after keys typed ahead (%s)" % last, "\n42\n>>" in t and "(escape)" not in t,
              t[-200:])
    # Select All, Copy, Paste from the Edit menu, both ways.
    c.type("print 2 + 3\n")
    c.wait_text("\n5\n>>")
    c.set_clipboard("nothing")
    c.menu(edit_x, 2)
    c.menu(edit_x, 0)
    t = c.clipboard_changed("nothing")
    check("Edit: Select All, Copy by mouse", "print 2 + 3\n5" in t, t)
    c.set_clipboard("nothing")
    c.menu(edit_x, 2, ["alt+e", "a"])
    c.menu(edit_x, 0, ["alt+e", "c"])
    t = c.clipboard_changed("nothing")
    check("Edit: Select All, Copy by keyboard", "print 2 + 3\n5" in t, t)
    c.set_clipboard("print 11 * 11\n")
    c.menu(edit_x, 1)
    t = c.wait_text("\n121\n")
    check("Edit: Paste by mouse", "\n121\n" in t, t[-200:])
    c.set_clipboard("print 12 * 12\n")
    c.menu(edit_x, 1, ["alt+e", "p"])
    t = c.wait_text("\n144\n")
    check("Edit: Paste by keyboard", "\n144\n" in t, t[-200:])
    # The right button's pop-up: Copy and Paste.
    c.set_clipboard("print 13 * 13\n")
    c.click(200, 200, 3)
    c.window_named("^Tovra Menu$")
    c.x("xdotool", "mousemove_relative", "--sync", "10", str(2 + c.item_h + c.item_h // 2), "click", "1")
    c.gone("^Tovra Menu$")
    t = c.wait_text("\n169\n")
    check("pop-up Paste", "\n169\n" in t, t[-200:])


def choose_font(c, how):
    before = c.cw
    if how == "mouse":
        c.menu(FILE_X, 0)
    else:
        c.menu(FILE_X, 0, ["alt+f", "f"])
    d = c.window_named("^Font$")
    check("font chooser by " + how, d is not None)
    if not d:
        return
    ink = until(lambda: c.window_shot(d).ink(), lambda n: n > 500)
    check("font chooser drawn", ink > 500, str(ink))
    if how == "mouse":
        # The size list's sixth row below 14 is 22: a click on it, then OK.
        g = dict(l.split("=") for l in c.x("xdotool", "getwindowgeometry", "--shell", d).stdout.split())
        lh = (int(g["HEIGHT"])) // 16
        c.click(300, lh * 2 + lh * 11 + lh // 2, window=d)
        c.click(int(g["WIDTH"]) - 160, lh * 14 + 4 + lh // 2, window=d)
    else:
        c.dialog_keys(d, "Tab", "Up", "Up", "Return")
    check("font chooser closed", c.gone("^Font$"))
    c.calibrate()
    check("font changed by " + how, c.cw != before, "%d then %d" % (before, c.cw))


def read_settings(env):
    """The console's values in the registry store file, by name (hex)."""
    try:
        with open(os.path.join(env["XDG_CONFIG_HOME"], "tovra", "registry"), "rb") as f:
            t = f.read()
    except OSError:
        return {}
    i, key, out = t.index(b"\n") + 1, b"", {}
    while i < len(t):
        nl = t.index(b"\n", i)
        head = t[i:nl].split()
        i = nl + 1
        if head[0] == b"K":
            n = int(head[2])
            key, i = t[i:i + n], i + n + 1
        else:
            n, m = int(head[2]), int(head[3])
            name, data = t[i:i + n], t[i + n:i + n + m]
            i += n + m + 1
            if key.lower() == b"software\\tovra\\console":
                out[name.decode()] = data.hex()
    return out


def le(hexs, at):
    b = bytes.fromhex(hexs)
    return struct.unpack("<i", b[at:at + 4])[0]


def session(binary, env):
    home = tempfile.mkdtemp(prefix="tovra-console-menus-")
    env = dict(env, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    c = None
    try:
        c = open_console(binary, env, "window opened")
        if not c:
            return
        c.type('row: func [n] [head insert/dup copy "" "#" n]\n')
        c.calibrate()
        scrolling(c)
        menus(c)
        horizontal(c)
        choose_font(c, "mouse")
        choose_font(c, "keyboard")
        font_cw = c.cw

        # Escape in the window: a wait ends; with break 'signal it is a message.
        c.type("wait 20 print {woke}\n")
        c.line_taken()
        c.key("Escape")
        t = c.wait_text("{woke}\n(escape)\n>>")
        check("window: escape ends a wait", "{woke}\n(escape)\n>>" in t and "\nwoke" not in t, t[-200:])
        c.type("system/console/break: 'signal wait system/ports/system print [{got} mold pick system/ports/system 1]\n")
        c.line_taken()
        c.key("Escape")
        t = c.wait_text("\ngot [signal]")
        check("window: escape queues a signal during a wait", "\ngot [signal]" in t, t[-200:])

        # A new place and size, then File/Exit by the mouse.
        c.x("xdotool", "windowmove", "--sync", c.win, "120", "90")
        c.x("xdotool", "windowsize", "--sync", c.win, "600", "420")
        geo = until(c.geometry, (120, 90, 600, 420))
        c.menu(FILE_X, 3, separators=2)
        code = c.exit_code()
        check("File/Exit by mouse ends the console", code == 0, str(code))

        s = read_settings(env)
        names = ["Version", "Font", "Window Position", "Window Size", "Window Show", "Buffer Lines",
                 "Window Width", "Wide As Window"]
        check("settings saved in their order", list(s) == names, str(s))
        if list(s) == names:
            check("Version", s["Version"] == "0200000007000000", s["Version"])
            font = bytes.fromhex(s["Font"])
            check("Font", len(font) == 60 and le(s["Font"], 0) == 18 and font[27] == 1, s["Font"])
            check("Window Position", (le(s["Window Position"], 0), le(s["Window Position"], 4)) == (120, 90),
                  s["Window Position"])
            check("Window Size", (le(s["Window Size"], 0), le(s["Window Size"], 4)) == (600, 420),
                  s["Window Size"])
            check("Window Show", s["Window Show"] == "0100", s["Window Show"])
            check("Buffer Lines", le(s["Buffer Lines"], 0) == 400, s["Buffer Lines"])
            check("Window Width", le(s["Window Width"], 0) == 200, s["Window Width"])
            check("Wide As Window", le(s["Wide As Window"], 0) == 0, s["Wide As Window"])

        # A restart comes back with the same rectangle, font and terminal.
        c = open_console(binary, env, "window opened again", measure=False)
        if c:
            got = until(c.geometry, geo)
            check("same rectangle after a restart", got == geo, "%s / %s" % (got, geo))
            c.measure()
            c.type('row: func [n] [head insert/dup copy "" "#" n]\n')
            c.calibrate()
            check("same font after a restart", c.cw == font_cw, "%d / %d" % (c.cw, font_cw))
            c.type("print row 100\n")
            c.wait_text("#" * 100 + "\n")
            got = c.text()
            check("same terminal width after a restart", ("#" * 100 + "\n") in got, got[-300:])
            c.menu(FILE_X, 3, ["alt+f", "x"])
            code = c.exit_code()
            check("File/Exit by keyboard ends the console", code == 0, str(code))
    finally:
        if c:
            c.stop()
        shutil.rmtree(home, ignore_errors=True)


def main():
    # Nothing here depends on the collector, and a collection at every
    # allocation makes the 420 printed rows and each redraw crawl.
    binary = interpreter(tools=["Xvfb", "xdotool", "xclip", "xwd"], not_under_torture=True)
    if not binary:
        return SKIP
    return on_display(lambda env: session(binary, env))


if __name__ == "__main__":
    sys.exit(main())
