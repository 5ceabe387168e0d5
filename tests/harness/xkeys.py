"""Keys and waits for the display drivers.

Never `xdotool key --window W`: xdotool sends the press through the server
when W has the focus and as a message otherwise, and it decides again for the
release.  When the press closes W or moves the focus, the release goes as a
message to a window that is gone and is lost; the server holds the key down
for good and, with auto-repeat off under Xvfb, drops that key's next press.
Keys sent here go through the server, press and release alike, once W is
seen to have the focus.

The drivers wait on what they can see (a log line, a pixel, a window's
place), never on a guess of how long the program needs under load: the
bounds are generous and only matter when a check fails.
"""

import os
import subprocess
import time

from xvfb import run, until  # noqa: F401 (the drivers take until from here too)


def focus(env, wid, timeout=15.0):
    """Gives wid the focus and waits until the server says it has it."""
    run(["xdotool", "windowfocus", "--sync", wid], env)
    return until(lambda: run(["xdotool", "getwindowfocus"], env).stdout.strip(), wid, timeout) == wid


def keys(env, wid, *names):
    """Presses and releases each key in wid through the server."""
    focus(env, wid)
    run(["xdotool", "key", *names], env)


def type_text(env, wid, text, delay=20):
    focus(env, wid)
    run(["xdotool", "type", "--delay", str(delay), text], env)


def geometry(env, wid):
    """wid's place on the screen and size (x, y, width, height), or None
    while it is not viewable."""
    r = run(["xwininfo", "-id", wid], env)
    if "IsViewable" not in r.stdout:
        return None
    v = dict((k.strip(), val.strip()) for k, _, val in (line.partition(":") for line in r.stdout.splitlines()))
    try:
        return tuple(int(v[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return None


def search_once(env, pattern, by="name", visible=False, timeout=20):
    """One xdotool search for the windows whose name (or, with by, class,
    classname or pid) matches pattern, all of them or only the shown ones;
    answers (ids, done).  xdotool gives up with an X error, and no ids, when
    a window goes away while it walks the tree (a window manager taking down
    the frames of a program that ended, say): then done is false, as it is
    when xdotool says anything else on its error output or does not end."""
    args = ["xdotool", "search", *(["--onlyvisible"] if visible else []), "--" + by, str(pattern)]
    r = run(args, env, timeout=timeout)
    ids = r.stdout.split()
    return ids, bool(ids) or not r.stderr.strip()


def windows(env, pattern, by="name", visible=False, wait=False, timeout=20):
    """The ids of the windows search_once looks for, in xdotool's order,
    from a search that got through: one that met an X error is made again.
    With wait, searches until a window matches.  Answers None when no
    search got through within timeout, so that a search that failed is
    never taken for "no such window"."""
    end = time.time() + timeout
    while True:
        ids, done = search_once(env, pattern, by, visible, max(end - time.time(), 1))
        if ids or (done and not wait) or time.time() > end:
            return ids if done else None
        time.sleep(0.05 if done else 0.01)


def gone(env, pattern, by="name", visible=False, timeout=20):
    """True once a search that got through finds no window matching pattern
    within timeout."""
    end = time.time() + timeout
    return until(lambda: windows(env, pattern, by, visible, timeout=max(end - time.time(), 0)), [], timeout) == []


def visible_window(env, pattern, timeout=20):
    """The last shown window whose name matches pattern, once one shows
    within timeout; None when none does."""
    ids = windows(env, pattern, visible=True, wait=True, timeout=timeout)
    return ids[-1] if ids else None


def click_in(env, wid, x, y):
    """A click of the first button at x, y in wid, given the focus first."""
    run(["xdotool", "windowfocus", "--sync", wid], env)
    run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1"], env)


def centre(box):
    """The middle of box (x, y, width, height), as geometry gives it."""
    x, y, w, h = box
    return x + w // 2, y + h // 2


def mapped(env, wid, timeout=30.0):
    """Waits until wid is viewable and its place has stopped changing (a new
    window may still be moved or resized by its program or a window
    manager); answers its geometry or None."""
    seen = []

    def settled(g):
        seen.append(g)
        return g is not None and seen[-3:] == [g] * 3
    g = until(lambda: geometry(env, wid), settled, timeout, pause=0.1)
    return g if g is not None and seen[-3:] == [g] * 3 else None


class LogSession:
    """A program whose output goes to a log file that the driver reads as it
    grows.  The waits look after a mark and move it past what they found,
    so that each check sees only what came after the last one."""

    def __init__(self, args, env, tmp, log_path=None):
        """Runs args in tmp; the log is tmp/log.txt unless log_path names another."""
        self.env = env
        self.log_path = log_path or os.path.join(tmp, "log.txt")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                     env=env, cwd=tmp)
        self.mark = 0

    def text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def _find(self, needle, timeout, whole_line):
        """Waits until needle stands after the mark (and its line has ended,
        with whole_line); answers (log, where) or (None, -1) when the time is
        up or the program has ended without it."""
        end = time.time() + timeout
        while True:
            ended = self.proc.poll() is not None
            t = self.text()
            i = t.find(needle, self.mark)
            if i >= 0 and (ended or not whole_line or t.find("\n", i) >= 0):
                return t, i
            if ended or time.time() > end:
                return None, -1
            time.sleep(0.05)

    def wait_for(self, needle, timeout=10):
        """The line that holds needle, from needle on; the mark moves to the
        line's end."""
        t, i = self._find(needle, timeout, True)
        if t is None:
            return None
        j = t.find("\n", i)
        self.mark = len(t) if j < 0 else j
        return t[i:self.mark]

    def wait_through(self, needle, timeout=10):
        """All that came from the mark through needle; the mark moves past it."""
        t, i = self._find(needle, timeout, False)
        if t is None:
            return None
        new = t[self.mark:i + len(needle)]
        self.mark = i + len(needle)
        return new

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.log.close()

    # In a with block the program is stopped however the block ends.
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
