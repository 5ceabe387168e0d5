#!/usr/bin/env python3
"""The console window whatever monospace font the machine has, on X11
under Xvfb: once with fontconfig's `monospace` resolving to DejaVu Sans
Mono and once to Noto Sans Mono (which fontconfig does not class as
monospaced), each through a fontconfig file of the test's own, so both are
covered whatever the machine prefers.

For each font: the first start fits a 1024x768 screen (seen on a
screenshot of the whole screen) and holds 80 cells of the font's own
advance; the font chooser offers the font the console shows; the strip a
closed menu covered is painted again while the dialog it opened is up; the
window answers while a script runs (wheel, menus), and closing it ends
the script, whether it prints, waits or only computes.

Then, under openbox (a reparenting window manager), the saved rectangle
comes back in the same place start after start, and a maximised console
comes back maximised with its normal rectangle kept.

Usage: console_fonts_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, HERE)
from xvfb import SKIP, check, interpreter, on_display, run, window_manager, xwd_rgb  # noqa: E402
from console_menus_driver import BAR, FILE_X, Console, le, open_console, read_settings, until  # noqa: E402

FONTS = ["DejaVu Sans Mono", "Noto Sans Mono"]
SCREEN = (1024, 768)
ROW = 'row: func [n] [head insert/dup copy "" "#" n]\n'


def font_env(env, family, home):
    """The environment with a fontconfig file that puts family first for
    monospace (the machine's own configuration after it); None when the
    family is not installed."""
    conf = os.path.join(home, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                '  <alias binding="strong"><family>monospace</family><prefer><family>%s</family></prefer></alias>\n'
                '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n</fontconfig>\n' % family)
    env = dict(env, FONTCONFIG_FILE=conf, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    got = run(["fc-match", "-f", "%{family[0]}", "monospace"], env).stdout.strip()
    return env if got == family else None


def each_font(env, prefix, body):
    """Runs body(font_env, family, home) for each of FONTS that is installed,
    home a scratch folder (named from prefix) removed after it."""
    for family in FONTS:
        home = tempfile.mkdtemp(prefix=prefix)
        try:
            fenv = font_env(env, family, home)
            if not fenv:
                print("note: %s not installed, not covered" % family)
                continue
            body(fenv, family, home)
        finally:
            shutil.rmtree(home, ignore_errors=True)


def root_shot(env):
    r = subprocess.run(["xwd", "-silent", "-root"], capture_output=True, env=env, timeout=20)
    return xwd_rgb(r.stdout)


def stored_face(env):
    s = read_settings(env)
    font = bytes.fromhex(s.get("Font", ""))
    return font[28:60].split(b"\0")[0].decode(errors="replace") if len(font) == 60 else None


def ended(c, timeout=20):
    try:
        return c.proc.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def first_start(c, family):
    x, y, w, h = until(lambda: placed(c), lambda g: g[2] > 0)
    check(family + ": first start fits the screen", x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1],
          str((x, y, w, h)))
    # On the screen: the vertical bar's down arrow at the window's lower
    # right (a black triangle on the bars' face grey).
    rgb, sw, sh = root_shot(c.env)
    seen = set()
    if rgb:
        for yy in range(y + h - 2 * BAR, y + h - BAR):
            for xx in range(x + w - BAR, x + w):
                if 0 <= xx < sw and 0 <= yy < sh:
                    seen.add(rgb[3 * (yy * sw + xx) + 1])
    check(family + ": the scroll bar's arrow is on the screen", 0 in seen and 217 in seen, str(sorted(seen)))
    c.measure()
    c.type(ROW)
    c.calibrate()
    # The default window holds 80 cells of the measured width and the bar.
    check(family + ": 80 cells of the font's advance", w == 80 * c.cw + BAR, "width %d, cell %d" % (w, c.cw))
    c.type("print row 80\n")
    t = c.wait_text("\n" + "#" * 80 + "\n")
    check(family + ": a row of 80 fits one line", "\n" + "#" * 80 + "\n" in t, t[-300:])


def font_chooser_keeps_the_font(c, family):
    """OK at once keeps the console's font: the chooser offers the family
    the console shows, selected."""
    before = c.cw
    c.menu(FILE_X, 0, ["alt+f", "f"])
    d = c.window_named("^Font$")
    check(family + ": font chooser opened", d is not None)
    if not d:
        return
    c.dialog_keys(d, "Return")
    c.gone("^Font$")
    face = until(lambda: stored_face(c.env), family)
    check(family + ": the chooser saves the family shown", face == family, str(face))
    c.calibrate()
    check(family + ": the same cells after the chooser", c.cw == before, "%d then %d" % (before, c.cw))


def strip_ink(shot, top, bottom):
    """Dark pixels of the strip left of where dialogs open (x 4..35)."""
    n = 0
    for y in range(top, min(bottom, shot.h)):
        n += sum(1 for v in shot.rows[y][4:36] if v < 110)
    return n


def repaint_under_dialogs(c, family):
    c.type("loop 24 [print row 60]\n")
    c.wait_text(("#" * 60 + "\n") * 24 + ">>")
    c.click(2, c.bar_h + 2)
    top, bottom = c.bar_h, c.bar_h + 6 * c.item_h
    want = strip_ink(c.shot(), top, bottom)
    check(family + ": rows under the menu", want > 100, str(want))
    for name, item, seps in (("^About Tovra$", 2, 1), ("^Terminal Settings$", 1, 0), ("^Font$", 0, 0)):
        c.menu(FILE_X, item, separators=seps)
        d = c.window_named(name)
        check(family + ": dialog %s opened by the mouse" % name, d is not None)
        if not d:
            continue
        got = until(lambda: strip_ink(c.shot(), top, bottom), lambda n: n >= want * 0.9, 10)
        check(family + ": the strip the menu covered is painted under %s" % name, got >= want * 0.9,
              "%d dark pixels, %d before the menu" % (got, want))
        c.dialog_keys(d, "Escape")
        check(family + ": dialog %s closed" % name, c.gone(name))


def responsive_while_running(c, family):
    """A script that only computes: the wheel scrolls, a menu opens, and
    File/Exit ends the script and the interpreter."""
    c.type("forever [n: 1]\n")
    c.line_taken()
    before = c.lengths(c.shot())
    c.click(100, 100, 4)
    after = until(lambda: c.lengths(c.shot()), lambda l: l != before, 10)
    check(family + ": the wheel scrolls while a script runs", after != before, str(after))
    c.menu(FILE_X, 2, ["alt+f", "a"])
    a = c.window_named("^About Tovra$", timeout=10)
    check(family + ": a menu opens while a script runs", a is not None)
    if a:
        c.dialog_keys(a, "Return")
        c.gone("^About Tovra$")
    c.menu(FILE_X, 3, ["alt+f", "x"])
    code = ended(c)
    check(family + ": File/Exit ends a script that computes", code == 0, str(code))


def closed_while_running(binary, env, family):
    # Printing and waiting: the window destroyed from outside.
    c = Console(binary, env)
    c.type("forever [print now/precise wait 0.05]\n")
    time.sleep(1)
    c.x("xdotool", "windowclose", c.win)
    code = ended(c)
    check(family + ": closing the window ends a script that prints and waits", code == 0, str(code))
    c.stop()
    # A long wait: File/Exit quits it.
    c = Console(binary, env)
    c.type("wait 1000\n")
    c.line_taken()
    c.menu(FILE_X, 3, ["alt+f", "x"])
    code = ended(c)
    check(family + ": File/Exit during a wait ends the interpreter", code == 0, str(code))
    c.stop()


def with_font(binary, env, family):
    c = open_console(binary, env, family + ": window opened", measure=False)
    if not c:
        return
    try:
        first_start(c, family)
        font_chooser_keeps_the_font(c, family)
        repaint_under_dialogs(c, family)
        responsive_while_running(c, family)
        c.stop()
        closed_while_running(binary, env, family)
    finally:
        c.stop()


def placed(c):
    """The client area's place on the screen and its size, as the server
    has it (xdotool adds the frame's offset once more under a manager)."""
    out = c.x("xwininfo", "-id", c.win).stdout
    g = {}
    for line in out.splitlines():
        k, _, v = line.strip().partition(":")
        g[k] = v.strip()
    try:
        return tuple(int(g[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return (-1, -1, 0, 0)


def maximised(c):
    return "MAXIMIZED_HORZ" in c.x("xprop", "-id", c.win, "_NET_WM_STATE").stdout


def toggle_maximised(c):
    """A double click on the title bar, above the client area."""
    x, y, w, h = placed(c)
    c.x("xdotool", "mousemove", str(x + w // 2), str(max(2, y - 8)), "click", "--repeat", "2", "--delay", "80", "1")


def settings_under_a_manager(binary, env):
    home = tempfile.mkdtemp(prefix="tovra-console-wm-")
    env = dict(env, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home)
    c = None
    try:
        places = []
        for start in range(3):
            c = open_console(binary, env, "window opened under openbox", measure=False)
            if not c:
                return
            places.append(until(lambda: placed(c), lambda g: g[2] > 0))
            c.menu(FILE_X, 3, ["alt+f", "x"])
            ended(c)
        check("the same rectangle start after start", places[1] == places[0] and places[2] == places[0], str(places))
        normal = places[0]

        c = Console(binary, env)
        until(lambda: placed(c), normal)
        toggle_maximised(c)
        big = until(lambda: placed(c), lambda g: g[2] > SCREEN[0] * 0.9)
        check("maximised by the manager", big[2] > SCREEN[0] * 0.9 and maximised(c), str(big))
        c.menu(FILE_X, 3, ["alt+f", "x"])
        ended(c)
        s = read_settings(env)
        check("a maximised console is saved as such", s.get("Window Show") == "0300", str(s.get("Window Show")))
        size = s.get("Window Size", "00" * 8)
        check("with its normal size", (le(size, 0), le(size, 4)) == normal[2:], "%s / %s" % (size, normal))

        c = Console(binary, env)
        got = until(lambda: maximised(c), True)
        check("comes back maximised", got, c.x("xprop", "-id", c.win, "_NET_WM_STATE").stdout)
        toggle_maximised(c)
        back = until(lambda: placed(c), normal)
        check("restored to the normal rectangle", back == normal, "%s / %s" % (back, normal))
        c.menu(FILE_X, 3, ["alt+f", "x"])
        ended(c)
        s = read_settings(env)
        check("saved as normal again", s.get("Window Show") == "0100", str(s.get("Window Show")))
    finally:
        if c:
            c.stop()
        shutil.rmtree(home, ignore_errors=True)


def main():
    binary = interpreter(tools=["Xvfb", "xdotool", "xclip", "xwd", "xwininfo", "fc-match"], not_under_torture=True)
    if not binary:
        return SKIP

    def fonts(env):
        each_font(env, "tovra-console-fonts-", lambda fenv, family, home: with_font(binary, fenv, family))
        if shutil.which("openbox") and shutil.which("xprop"):
            with window_manager(env):
                settings_under_a_manager(binary, env)
        else:
            print("note: openbox not installed, the window manager's part not covered")
    return on_display(fonts, "%dx%dx24" % SCREEN)


if __name__ == "__main__":
    sys.exit(main())
