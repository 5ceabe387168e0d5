#!/usr/bin/env python3
"""The windows a script opened, after the script stopped with an error, under
Xvfb and openbox.

A button's action divides by zero; the error shows in the console window,
which waits at the prompt.  The console window is moved over the form and
away again: the form must be painted again, pixel for pixel what `to image!`
of its face gives, both while the prompt waits after the error and after a
command typed there; and so must a form run from a terminal, whose prompt
waits there.  A click in the form meanwhile is queued as an event
(and runs its action at the next do-events); it takes nothing from the
prompt.

Usage: after_error_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import pty
import select
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, grab, read_bytes, run, start_script, window_manager  # noqa: E402
from xkeys import centre, click_in, mapped, type_text, until, visible_window  # noqa: E402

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


def form_up(env, tmp):
    """The form's window and the places of its Fail and Ok buttons (x, y,
    width, height) once the script has written them; None for what did not
    come."""
    wid = visible_window(env, "^Tovra - failing$")
    t = until(lambda: read_bytes(os.path.join(tmp, "places.txt")), lambda t: (t or b"").count(b"x") == 4, 30)
    if t is None:
        return wid, None
    n = [tuple(map(int, p.split(b"x"))) for p in t.split()]
    return wid, [n[0] + n[1], n[2] + n[3]]


def session(binary, env, tmp):
    with window_manager(env):
        os.mkdir(os.path.join(tmp, "window"))
        run_form(binary, env, os.path.join(tmp, "window"))
        os.mkdir(os.path.join(tmp, "terminal"))
        at_terminal(binary, env, os.path.join(tmp, "terminal"))


def at_terminal(binary, env, tmp):
    """The same run from a terminal (a pty): the error and the prompt are
    there.  The form, moved half off the screen and back, is painted again
    while the prompt waits."""
    path = os.path.join(tmp, "failing.r")
    with open(path, "w") as f:
        f.write(SCRIPT)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(tmp)
        os.execve(binary, [binary, "-s", path], env)
    out = b""

    def read_until(needle, timeout=30):
        nonlocal out
        end = time.time() + timeout
        while needle not in out and time.time() < end:
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                try:
                    out += os.read(fd, 4096)
                except OSError:
                    break
        return needle in out
    try:
        wid, places = form_up(env, tmp)
        form = mapped(env, wid) if wid else None
        check("the form opens from a terminal", form is not None and places is not None,
              "window %s, geometry %s, places %s" % (wid, form, places))
        if not form or not places:
            return
        click_in(env, wid, *centre(places[0]))
        check("the error and the prompt are in the terminal", read_until(b"Math Error") and read_until(b">> "),
              out.decode("latin-1")[-300:])
        # Half off the screen and back: the half that was off is exposed.
        xdo(env, "windowmove", "--sync", wid, str(-form[2] // 2), str(form[1]))
        mapped(env, wid)
        xdo(env, "windowmove", "--sync", wid, "100", "100")
        mapped(env, wid)
        os.write(fd, b"img: to image! lay write/binary %form.rgb img/rgb print join {wri} {tten}\r")
        read_until(b"written\r\n")
        want = read_bytes(os.path.join(tmp, "form.rgb"))
        got = until(lambda: grab(env, wid), lambda g: g[0] == want, 15)
        check("the form is painted again while the terminal's prompt waits",
              want is not None and got[0] == want,
              "%s differing bytes" % sum(a != b for a, b in zip(got[0] or b"", want or b"")))
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)


def run_form(binary, env, tmp):
    proc = start_script(binary, env, tmp, "failing.r", SCRIPT)
    try:
        wid, places = form_up(env, tmp)
        check("the form opens", wid is not None and places is not None, "window %s, places %s" % (wid, places))
        if not wid or not places:
            return
        form = mapped(env, wid)
        click_in(env, wid, *centre(places[0]))
        cid = visible_window(env, "^Tovra/", 60)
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
            want = until(lambda: read_bytes(image), lambda t: t is not None and len(t) == form[2] * form[3] * 3, 30)
            got = until(lambda: grab(env, wid), lambda g: g[0] == want, 15)
            check("the form is painted again when uncovered " + when,
                  got[0] is not None and want is not None and got[0] == want,
                  "%s differing bytes, sizes %s %s" % (sum(a != b for a, b in zip(got[0] or b"", want or b"")),
                                                       got[1:], len(want or b"")))

        cover_and_look("while the prompt waits after the error")
        type_text(env, cid, "print 6 * 7\n", delay=10)
        cover_and_look("after a command at the prompt")

        # A click in the form while the prompt waits is an event for later.
        click_in(env, wid, *centre(places[1]))
        time.sleep(0.3)
        check("a click at the prompt runs no action by itself", not os.path.exists(os.path.join(tmp, "ok.txt")))
        type_text(env, cid, "do-events\n", delay=10)
        got = until(lambda: read_bytes(os.path.join(tmp, "ok.txt")), b"pressed", 30)
        check("do-events at the prompt runs the action of the click made there", got == b"pressed", str(got))
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()


def main():
    return drive(session, tools=("Xvfb", "xdotool", "xwd", "xprop", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
