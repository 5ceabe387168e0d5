#!/usr/bin/env python3
"""Where new windows open under a window manager, and what a window shows
when drawing one of its faces fails; under Xvfb.

A layout window has no offset of its own: under openbox its frame, title bar
and close button included, must be on the screen (the client area moved in
by the frame's widths), while a window given a place on the screen keeps it.
So too when the window manager tells the frame's widths only after the
window is shown (stopped meanwhile, as a busy one or one still starting
may be, which can drop the question).
A face whose draw block names a word with no value: the error names the draw
command, and the window shows the faces drawn before it instead of black.
Closing the last window ends the program promptly: within the time a whole
run of a script that does nothing takes on this machine (or a second).

Usage: window_frames_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import check, drive, grab, run, window_manager  # noqa: E402
from xkeys import geometry, until  # noqa: E402
from view_driver import Session  # noqa: E402

PLACES = r'''Tovra [Title: "places"]
view/new/title layout [box 60x40 red] "corner"
view/new/title/offset layout [box 60x40 blue] "placed" 200x150
print "ready"
do-events
'''

BROKEN = r'''Tovra [Title: "broken"]
lay: layout [backcolor 10.200.30 box 40x40 effect [draw [pen red line 1x1 no-such-word]]]
e: disarm try [view/new/title lay "broken"]
print ["error" e/id mold/only e/near]
do-events
'''


def frame_extents(env, wid):
    """The window manager's frame widths (left, right, top, bottom), or None."""
    out = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env).stdout
    if "=" not in out:
        return None
    try:
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))
    except ValueError:
        return None


LATE = r'''Tovra [Title: "late"]
view/new/title layout [box 60x40 green] "late"
print "ready"
do-events
'''


def frame_on_screen(env, wid):
    """Waits until wid's frame is on the screen; answers (what was seen, and
    whether it is).  Fails "openbox frames the window" when it never does."""
    ext = until(lambda: frame_extents(env, wid), lambda e: e is not None)
    check("openbox frames the window", ext is not None and ext[2] > 0, str(ext))
    if not ext:
        return "no frame", False
    left, _, top, _ = ext
    g = until(lambda: geometry(env, wid), lambda g: g is not None and g[0] >= left and g[1] >= top)
    return "client %s, frame widths %s" % (g, ext), g is not None and g[0] - left >= 0 and g[1] - top >= 0


def places(binary, env, tmp):
    s = Session(binary, env, tmp, PLACES)
    try:
        if s.wait_for("ready", 30) is None:
            check("the window script started", False, s.text())
            return
        corner, placed = s.window("corner"), s.window("placed")
        check("both windows open", corner is not None and placed is not None, s.text())
        if not corner or not placed:
            return
        seen, on_screen = frame_on_screen(env, corner)
        check("a window with no offset has its frame on the screen", on_screen, seen)
        g = until(lambda: geometry(env, placed), lambda g: g is not None and g[:2] == (200, 150))
        check("a window given an offset keeps its client area there", g is not None and g[:2] == (200, 150), str(g))
    finally:
        s.stop()


def late(binary, env, tmp, wm):
    os.kill(wm.pid, signal.SIGSTOP)
    try:
        s = Session(binary, env, tmp, LATE)
        ready = s.wait_for("ready", 30)
    finally:
        os.kill(wm.pid, signal.SIGCONT)
    try:
        check("the window script started while the window manager was stopped", ready is not None, s.text())
        wid = s.window("late")
        check("the window opens once the window manager goes on", wid is not None, s.text())
        if not wid:
            return
        seen, on_screen = frame_on_screen(env, wid)
        check("a window whose frame's widths came late has its frame on the screen", on_screen, seen)
    finally:
        s.stop()


def broken(binary, env, tmp):
    s = Session(binary, env, tmp, BROKEN)
    try:
        line = s.wait_for("error", 30)
        check("the error names the draw command", line == "error no-value line 1x1 no-such-word", s.text())
        wid = s.window("broken")
        check("the window is open", wid is not None, s.text())
        if not wid:
            return

        # A point of the window's own colour, inside its edge and beside the box.
        def backdrop(shot):
            rgb, w, h = shot
            if not rgb or w < 16 or h < 16:
                return None
            i = ((h - 8) * w + (w - 8)) * 3
            return tuple(rgb[i:i + 3])
        got = until(lambda: backdrop(grab(env, wid, borders=True)), (10, 200, 30))
        check("the window shows what was drawn before the error", got == (10, 200, 30), str(got))
    finally:
        s.stop()


CLOSING = r'''Tovra [Title: "closing"]
view/title layout [box 60x40 red] "closing"
print "after"
'''


def closing(binary, env, tmp):
    path = os.path.join(tmp, "nothing.r")
    with open(path, "w") as f:
        f.write("Tovra []\nquit\n")
    start = time.time()
    run([binary, "--nowindow", "-qs", path], env, timeout=60, cwd=tmp)
    whole_run = time.time() - start
    s = Session(binary, env, tmp, CLOSING)
    try:
        wid = s.window("closing")
        check("the window opens", wid is not None, s.text())
        if not wid:
            return
        start = time.time()
        run(["xdotool", "windowclose", wid], env)
        try:
            s.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        took = time.time() - start
        bound = max(1.0, 2 * whole_run)
        check("the program ends soon after its last window closes", s.proc.poll() is not None and took < bound,
              "%.2f s, bound %.2f s" % (took, bound))
        check("the script goes on after the window closed", s.wait_for("after", 5) is not None, s.text())
    finally:
        s.stop()


def sessions(binary, env, tmp):
    os.mkdir(os.path.join(tmp, "closing"))
    closing(binary, env, os.path.join(tmp, "closing"))
    os.mkdir(os.path.join(tmp, "broken"))
    broken(binary, env, os.path.join(tmp, "broken"))
    with window_manager(env) as wm:
        os.mkdir(os.path.join(tmp, "late"))
        late(binary, env, os.path.join(tmp, "late"), wm)
        os.mkdir(os.path.join(tmp, "places"))
        places(binary, env, os.path.join(tmp, "places"))


def main():
    return drive(sessions, tools=("Xvfb", "xdotool", "xwd", "xwininfo", "xprop", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
