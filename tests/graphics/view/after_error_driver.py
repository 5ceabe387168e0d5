#!/usr/bin/env python3
"""The windows a script opened, after the script stopped with an error, under
Xvfb and openbox.

A button's action divides by zero; the error shows in the console window,
which waits at the prompt.  The console window is moved over the form and
away again: the form must be painted again, pixel for pixel what `to image!`
of its face gives, both while the prompt waits after the error and after a
command typed there.  A click in the form meanwhile is queued as an event
(and runs its action at the next do-events); it takes nothing from the
prompt.

Usage: after_error_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, run, window_manager  # noqa: E402
from xkeys import mapped, type_text, until  # noqa: E402
from view_driver import drive  # noqa: E402
from styles_driver import grab  # noqa: E402

SCRIPT = r'''Tovra [Title: "failing"]
lay: layout [
    box 120x30 200.40.40
    text "still here"
    area 200x60 "text"
    ok: button "Ok" [write %ok.txt "pressed"]
    fail: button "Fail" [print 1 / 0]
]
view/new/title lay "failing"
write %places.txt reform [fail/offset fail/size ok/offset ok/size]
do-events
'''


def xdo(env, *args):
    return run(["xdotool", *args], env).stdout.split()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def session(binary, env, tmp):
    with window_manager(env):
        run_form(binary, env, tmp)


def run_form(binary, env, tmp):
    path = os.path.join(tmp, "failing.r")
    with open(path, "w") as f:
        f.write(SCRIPT)
    proc = subprocess.Popen([binary, "-s", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env, cwd=tmp)
    try:
        wid = (xdo(env, "search", "--sync", "--onlyvisible", "--name", "^Tovra - failing$") or [None])[-1]
        places = until(lambda: read(os.path.join(tmp, "places.txt")), lambda t: (t or b"").count(b"x") == 4, 30)
        check("the form opens", wid is not None and places is not None)
        if not wid or not places:
            return
        (fx, fy), (fw, fh), (ox, oy), (ow, oh) = [map(int, p.split(b"x")) for p in places.split()]
        form = mapped(env, wid)
        xdo(env, "windowfocus", "--sync", wid)
        xdo(env, "mousemove", "--window", wid, str(fx + fw // 2), str(fy + fh // 2), "click", "1")
        cid = (run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tovra/"], env,
                   timeout=60).stdout.split() or [None])[0]
        check("the error brings up the console window", cid is not None and proc.poll() is None)
        if not cid or not form:
            return
        mapped(env, cid)

        def cover_and_look(when):
            # The console window over the form, then away from it.
            xdo(env, "windowmove", "--sync", cid, str(form[0]), str(form[1]))
            mapped(env, cid)
            xdo(env, "windowmove", "--sync", cid, str(form[0] + form[2] + 40), str(form[1] + form[3] + 40))
            mapped(env, cid)
            image = os.path.join(tmp, "form.rgb")
            if os.path.exists(image):
                os.remove(image)
            type_text(env, cid, "img: to image! lay write/binary %form.rgb img/rgb\n", delay=10)
            want = until(lambda: read(image), lambda t: t is not None and len(t) == form[2] * form[3] * 3, 30)
            got = until(lambda: grab(env, wid), lambda g: g[0] == want, 15)
            check("the form is painted again when uncovered " + when,
                  got[0] is not None and want is not None and got[0] == want,
                  "%s differing bytes, sizes %s %s" % (sum(a != b for a, b in zip(got[0] or b"", want or b"")),
                                                       got[1:], len(want or b"")))

        cover_and_look("while the prompt waits after the error")
        type_text(env, cid, "print 6 * 7\n", delay=10)
        cover_and_look("after a command at the prompt")

        # A click in the form while the prompt waits is an event for later.
        xdo(env, "windowfocus", "--sync", wid)
        xdo(env, "mousemove", "--window", wid, str(ox + ow // 2), str(oy + oh // 2), "click", "1")
        time.sleep(0.3)
        check("a click at the prompt runs no action by itself", not os.path.exists(os.path.join(tmp, "ok.txt")))
        type_text(env, cid, "do-events\n", delay=10)
        got = until(lambda: read(os.path.join(tmp, "ok.txt")), b"pressed", 30)
        check("do-events at the prompt runs the action of the click made there", got == b"pressed", str(got))
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()


def main():
    return drive(session, tools=("Xvfb", "xdotool", "xwd", "xprop", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
