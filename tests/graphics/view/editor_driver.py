#!/usr/bin/env python3
"""The desktop's text editor saving a new text, under Xvfb.

Desktop > Editor is `editor none`: a window with an area and Save.  A
stand-in zenity on PATH answers the save requester with the names the
driver lists, one per call.  The driver types into the area and saves:
first to a name in a folder that does not exist (an alert says so, the
editor keeps its text and stays alive), then to a good name (the text is
written there, and a second Save writes to the same file without asking).

Usage: editor_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, read_bytes  # noqa: E402
from view_driver import Session  # noqa: E402
from xkeys import centre, until  # noqa: E402

SCRIPT = r'''Tovra [Title: "editor"]
ed: editor none
foreach face ed/pane [print reform ["in" face/style face/offset face/size]]
print "ready"
forever [
    either error? err: try [do-events] [print ["ERROR" mold disarm err]] [break]
]
print "closed"
'''

# Answers the save requester with the next line of $ANSWERS.
ZENITY = r'''#!/bin/sh
first=$(head -n 1 "$ANSWERS")
tail -n +2 "$ANSWERS" > "$ANSWERS.rest" && mv "$ANSWERS.rest" "$ANSWERS"
[ -z "$first" ] && exit 1
printf '%s\n' "$first"
'''


def faces(s):
    """The editor's faces: {style: [boxes]}."""
    out = {}
    for line in s.text().splitlines():
        p = line.split()
        if len(p) == 4 and p[0] == "in":
            (x, y), (w, h) = map(int, p[2].split("x")), map(int, p[3].split("x"))
            out.setdefault(p[1], []).append((x, y, w, h))
    return out


def session(binary, env, tmp):
    bindir = os.path.join(tmp, "bin")
    os.mkdir(bindir)
    with open(os.path.join(bindir, "zenity"), "w") as f:
        f.write(ZENITY)
    os.chmod(os.path.join(bindir, "zenity"), 0o755)
    answers = os.path.join(tmp, "answers.txt")
    good = os.path.join(tmp, "new.txt")
    other = os.path.join(tmp, "other.txt")
    with open(answers, "w") as f:
        f.write(os.path.join(tmp, "no-such-dir", "x.txt") + "\n" + good + "\n" + other + "\n")
    env = dict(env, PATH=bindir + ":" + env["PATH"], ANSWERS=answers)
    with Session(binary, env, tmp, SCRIPT) as s:
        wid = s.shown("Editor", "the editor opened", "the editor's window is up", 30)
        if not wid:
            return
        f = faces(s)
        if "area" not in f or "btn" not in f:
            check("the editor's faces are known", False, s.text())
            return
        area, save = f["area"][0], f["btn"][0]
        s.click(wid, *centre(area))
        s.type(wid, "first words")
        s.click(wid, *centre(save))
        # The name's folder does not exist: an alert says so.
        aid = s.window("Warning")
        check("a failed save is told in an alert", aid is not None, s.text())
        if aid:
            s.key(aid, "Return")
            until(lambda: s.window("Warning", timeout=1), None, 15)
        check("a failed save raises no error and keeps the editor", "ERROR" not in s.text() and
              s.proc.poll() is None, s.text()[-600:])
        s.click(wid, *centre(area))
        s.key(wid, "ctrl+End")
        s.type(wid, " more")
        s.click(wid, *centre(save))
        got = until(lambda: read_bytes(good), b"first words more", 30)
        check("Save asks for a name again and writes the text there", got == b"first words more", repr(got))
        s.click(wid, *centre(area))
        s.key(wid, "ctrl+End")
        s.type(wid, "!")
        s.click(wid, *centre(save))
        got = until(lambda: read_bytes(good), b"first words more!", 30)
        check("a second Save writes the same file without asking", got == b"first words more!" and
              read_bytes(answers) == (other + "\n").encode(), repr(got))

        check("no error along the way", "ERROR" not in s.text(), s.text()[-600:])


def main():
    return drive(session, ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
