#!/usr/bin/env python3
"""The console window on X11 under Xvfb, once with fontconfig's `monospace`
resolving to DejaVu Sans Mono and once to Noto Sans Mono (each through a
fontconfig file of the test's own):

- closing the window while a script reads (`input`) ends the run there,
  whether the window is destroyed from outside or left by File/Exit, and
  whatever the script would do next (wait, compute, print);
- a smaller scroll-back (Settings, 400 to 50 lines) keeps the rows that end
  at the cursor row, the prompt with them, whether the buffer was full or
  not;
- the font chooser offers no font that cannot show Latin text (FontAwesome,
  a symbol font whose few Latin glyphs measure alike), and a saved font
  that fails that test (that one, or a family not installed, which
  fontconfig answers with a proportional one) is not brought back: the
  console starts with its monospace.

Usage: console_window_edges_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, HERE)
from xvfb import SKIP, check, interpreter, on_display, run  # noqa: E402
from console_menus_driver import FILE_X, open_console, read_settings, until  # noqa: E402
from console_fonts_driver import ROW, each_font, ended, stored_face  # noqa: E402

SYMBOL_FONT = "FontAwesome"

# How the window goes while the script reads, and what the script would do
# after the read.
READ_CLOSES = [
    ("destroyed", "forever [wait 0.1]"),
    ("destroyed", "forever [n: 1]"),
    ("File/Exit", "forever [print now/precise wait 0.05]"),
    ("File/Exit", "forever [n: 1]"),
]


def close_during_read(binary, env, family, home):
    for i, (how, after) in enumerate(READ_CLOSES):
        what = "%s: window %s during input, then %s" % (family, how, after)
        marker = os.path.join(home, "after-read-%d" % i)
        script = os.path.join(home, "read-%d.r" % i)
        with open(script, "w") as f:
            f.write('Tovra []\nprint "reading"\nx: input\nwrite %%%s "read"\n%s\n' % (marker, after))
        c = open_console(binary, env, what + ": window opened", [script])
        if not c:
            continue
        c.wait_text("reading\n")
        if how == "destroyed":
            c.x("xdotool", "windowclose", c.win)
        else:
            c.menu(FILE_X, 3, ["alt+f", "x"])
        code = ended(c)
        check(what + ": the run ends", code == 0, str(code))
        check(what + ": nothing after the read runs", not os.path.exists(marker))
        c.stop()


def set_lines(c, lines):
    c.menu(FILE_X, 1, ["alt+f", "s"])
    d = c.window_named("^Terminal Settings$")
    check("settings dialog opened", d is not None)
    if d:
        c.dialog_keys(d, *["BackSpace"] * 5, *str(lines), "Return")
        c.gone("^Terminal Settings$")


def smaller_scroll_back(binary, env, family):
    c = open_console(binary, env, family + ": window opened")
    if not c:
        return
    try:
        # Rows printed, one run each, the buffer back at 400 lines between
        # them: the first time the cursor row is within the 50 lines kept,
        # the second time below them.
        for count in (10, 70):
            what = "%s: scroll-back 400 to 50 lines after %d rows" % (family, count)
            c.type('repeat k %d [print ["line" k]]\n' % count)
            before = c.wait_text("line %d\n>>" % count).rstrip("\n").split("\n")
            set_lines(c, 50)
            t = c.wait_text("line %d\n>>" % count)
            rows = t.rstrip("\n").split("\n")
            check(what + ": the text and the prompt stay", rows[-2:] == ["line %d" % count, ">>"], t[-300:])
            check(what + ": the rows that end at the cursor row", rows == before[-50:],
                  "%d rows from %r, %d before" % (len(rows), rows[0], len(before)))
            # The screen shows them: rows of ink down to the prompt.
            bands = until(lambda: c.shot().bands(), lambda b: len(b) >= 5, 10)
            check(what + ": rows on the screen", len(bands) >= 5, str(bands))
            c.type('print join "after" %d\n' % count)
            t = c.wait_text("\nafter%d\n>>" % count)
            check(what + ": the console goes on", "\nafter%d\n>>" % count in t, t[-300:])
            set_lines(c, 400)
        c.menu(FILE_X, 3, ["alt+f", "x"])
        ended(c)
    finally:
        c.stop()


def font_record_with_face(env, face):
    font = bytearray(bytes.fromhex(read_settings(env).get("Font", "00" * 60)))
    name = face.encode()[:31]
    font[28:60] = name + b"\0" * (32 - len(name))
    return bytes(font).hex()


def fonts_that_cannot_show_text(binary, env, family, home):
    have_symbols = run(["fc-list", SYMBOL_FONT], env).stdout.strip() != ""
    if not have_symbols:
        print("note: %s not installed, the chooser's list not covered" % SYMBOL_FONT)
    c = open_console(binary, env, family + ": window opened")
    if not c:
        return
    try:
        c.type(ROW)
        c.calibrate()
        cw = c.cw
        if have_symbols:
            # The first family starting with F, if one is offered.
            c.menu(FILE_X, 0, ["alt+f", "f"])
            d = c.window_named("^Font$")
            check(family + ": font chooser opened", d is not None)
            if d:
                c.dialog_keys(d, "f", "Return")
                c.gone("^Font$")
                face = until(lambda: stored_face(c.env), lambda f: f and f != "Fixedsys")
                check(family + ": the chooser offers no %s" % SYMBOL_FONT, face != SYMBOL_FONT, str(face))
        c.menu(FILE_X, 3, ["alt+f", "x"])
        ended(c)
        c.stop()

        command = os.path.join(os.path.dirname(binary), "tovra-command")
        for face in ([SYMBOL_FONT] if have_symbols else []) + ["No Such Family Here"]:
            what = "%s: a saved %s" % (family, face)
            record = font_record_with_face(env, face)
            r = run([command, "-qsw", "--do", 'set-reg "Software\\Tovra\\Console" "Font" #{%s} quit' % record], env)
            check(what + ": stored for the test", stored_face(env) == face, r.stdout + r.stderr)
            c = open_console(binary, env, what + ": window opened")
            if not c:
                continue
            c.type(ROW)
            c.calibrate()
            check(what + ": the console starts with its monospace's cells", c.cw == cw, "%d, not %d" % (c.cw, cw))
            c.menu(FILE_X, 0, ["alt+f", "f"])
            d = c.window_named("^Font$")
            if d:
                c.dialog_keys(d, "Return")
                c.gone("^Font$")
            got = until(lambda: stored_face(c.env), family)
            check(what + ": is not brought back", got == family, str(got))
            c.menu(FILE_X, 3, ["alt+f", "x"])
            ended(c)
            c.stop()
    finally:
        if c:
            c.stop()


def with_font(binary, env, family, home):
    close_during_read(binary, env, family, home)
    smaller_scroll_back(binary, env, family)
    fonts_that_cannot_show_text(binary, env, family, home)


def main():
    binary = interpreter(tools=["Xvfb", "xdotool", "xclip", "xwd", "fc-match", "fc-list"])
    if not binary:
        return SKIP
    return on_display(lambda env: each_font(env, "tovra-console-edges-",
                                            lambda fenv, family, home: with_font(binary, fenv, family, home)))


if __name__ == "__main__":
    sys.exit(main())
