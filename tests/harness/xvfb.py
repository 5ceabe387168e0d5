"""A private X display for the drivers that open windows, and what those
drivers share: finding the interpreter and the tools (or skipping), running
a program with a time limit, collecting and reporting failures, a session
run on a display of its own (with a scratch home folder), a window's pixels.

The display number is claimed as every X server claims it, by its lock
file, which Xvfb takes atomically and clears when its holder is gone; not
by -displayfd, which turns the lock off, so that a server started the usual
way could then take the same number.  A number whose socket (the file in
/tmp/.X11-unix or the abstract name) answers is skipped even without a lock
file: Xvfb would remove that socket file and cut the other server's clients
off.  -nopn makes Xvfb give up when any of its sockets is taken, and the
server is only handed out once it holds the lock and takes clients; one that
does not is replaced by one on the next number, a few times over.  No key
auto-repeat (-r): a key the driver sends arrives once, however slowly the
interpreter reads it.
"""

import argparse
import contextlib
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

SKIP = 77        # the exit status ctest counts as skipped
failures = []    # what check found wrong, reported by report()


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + (": " + detail[-800:] if detail else ""))


def run(args, env, timeout=20, cwd=None):
    """Runs a program to its end; one that outlives timeout fails as "timed out"."""
    try:
        return subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout, cwd=cwd)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 1, "", "timed out")


def start_script(binary, env, tmp, name, text):
    """Writes text to the script tmp/name and starts the interpreter on it
    in tmp, its input and output closed; answers the process."""
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write(text)
    return subprocess.Popen([binary, "-s", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env, cwd=tmp)


def report():
    """Prints the failures; answers the driver's exit status."""
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


def on_display(body, screen="1024x768x24", skip_without_display=False):
    """Runs body(env) on a private display of the screen's size, stopped
    after it; answers the driver's exit status (a display that does not
    start is a failure, or a skip with skip_without_display, and so is a
    window manager that never acts on requests)."""
    xvfb, env = start_xvfb(screen)
    if not xvfb and skip_without_display:
        print("skipped: Xvfb did not start")
        return SKIP
    if not xvfb:
        check("Xvfb started and took clients", False)
        return report()
    try:
        body(env)
    except NotReady as e:
        check(WM_READY, False, str(e))
    finally:
        _stop(xvfb)
    return report()


def drive(run_session, tools=("Xvfb", "xdotool")):
    """Runs run_session(binary, env, tmp) with the interpreter on a private
    display, tmp a scratch directory that is also its home folder; answers
    the exit status (skipped when a tool or the interpreter is missing)."""
    binary = interpreter(tools)
    if not binary:
        return SKIP

    def body(env):
        with tempfile.TemporaryDirectory() as tmp:
            run_session(binary, dict(env, HOME=tmp), tmp)
    return on_display(body)


def read_bytes(path):
    """What the file holds, or None while there is no such file."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


class NotReady(Exception):
    """The window manager did not come to act on requests; on_display reports
    it as the failed check "openbox acts on requests"."""


WM_READY = "openbox acts on requests"


@contextlib.contextmanager
def window_manager(env, wait_seconds=30):
    """openbox on env's display for the length of a with block, ready when the
    block starts: acting on what clients ask of it.  Raises NotReady when it
    is not within wait_seconds (or ends), so that no window is opened under a
    window manager that would drop its requests."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        not_ready = takes_requests(env, wm, time.monotonic() + wait_seconds)
        if not_ready:
            raise NotReady(not_ready)
        yield wm
    finally:
        wm.kill()
        wm.wait()


def takes_requests(env, wm, deadline):
    """Waits until the window manager wm acts on requests; answers None then,
    or what it found instead.  It sets the work area, the last of its
    root properties, once it manages windows (a window mapped earlier may
    never be managed); yet, just started, it may still drop a window's
    request (to be shown, to tell its frame's widths).  So a change of the
    number of desktops is asked for, again until seen, and then undone."""
    def left():
        return deadline - time.monotonic()

    def gone():
        return wm.poll() is not None

    def desktops():
        return run(["xdotool", "get_num_desktops"], env).stdout.strip()

    def ask(n):
        def once():
            run(["xdotool", "set_num_desktops", n], env)
            return until(desktops, lambda got: got == n or gone(), max(min(1.0, left()), 0))
        return until(once, lambda got: got == n or gone(), max(left(), 0), pause=0) == n

    until(lambda: " = " in run(["xprop", "-root", "_NET_WORKAREA"], env).stdout or gone(), True,
          max(left(), 0))
    n = desktops()
    if gone():
        return "it ended (status %s)" % wm.returncode
    if not n.isdigit():
        return "no work area or number of desktops set (%r)" % n
    if not ask(str(int(n) + 1)) or not ask(n):
        return "it ended (status %s)" % wm.returncode if gone() else \
            "the number of desktops did not change as asked (it is %r)" % desktops()
    return None


def until(probe, want, timeout=15.0, pause=0.05):
    """Asks probe() until it answers want (or want(answer) is true when want
    is callable) or the time is up; answers the last answer."""
    end = time.time() + timeout
    while True:
        got = probe()
        if (want(got) if callable(want) else got == want) or time.time() > end:
            return got
        time.sleep(pause)


def interpreter(tools=("Xvfb", "xdotool"), name="tovra-view", also_missing=(), not_under_torture=False):
    """The interpreter in --bin-dir, or None once the driver has said why it is
    skipped: a tool it needs or the interpreter itself is missing, or, with
    not_under_torture, the collector-torture run (for drivers that test
    nothing of the collector and would only crawl there)."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    binary = os.path.join(ap.parse_args().bin_dir, name)
    missing = [t for t in tools if not shutil.which(t)] + list(also_missing)
    if missing or not os.path.exists(binary):
        print("skipped: missing " + ", ".join(missing or [binary]))
        return None
    if not_under_torture and os.environ.get("TOVRA_GC_TORTURE"):
        print("skipped under collector torture")
        return None
    return binary


def xwd_rgb(data):
    """The RGB bytes of an xwd dump of a 24-bit TrueColor window."""
    hdr = struct.unpack(">25I", data[:100])
    header_size, width, height = hdr[0], hdr[4], hdr[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = hdr[7], hdr[11], hdr[12], hdr[19]
    if bits_per_pixel != 32:
        return None, 0, 0
    px = data[header_size + 12 * ncolors:]
    out = bytearray()
    for y in range(height):
        row = px[y * bytes_per_line: y * bytes_per_line + width * 4]
        for x in range(0, len(row), 4):
            b, g, r = (row[x], row[x + 1], row[x + 2]) if byte_order == 0 else (row[x + 3], row[x + 2], row[x + 1])
            out += bytes((r, g, b))
    return bytes(out), width, height


def grab(env, wid, borders=False):
    """A window's pixels as (rgb, width, height), its border left out unless
    borders; (None, 0, 0) when xwd cannot read it."""
    r = subprocess.run(["xwd", "-silent"] + ([] if borders else ["-nobdrs"]) + ["-id", wid], capture_output=True,
                       env=env, timeout=20)
    return xwd_rgb(r.stdout) if r.returncode == 0 else (None, 0, 0)


def pixel(shot, x, y):
    """The (r, g, b) of a point of a grabbed picture."""
    rgb, w, _ = shot
    i = (y * w + x) * 3
    return tuple(rgb[i:i + 3])


def crop(shot, box):
    """The rows of (r, g, b) of box (x, y, width, height) in a grabbed picture."""
    x, y, w, h = box
    return [[pixel(shot, x + i, y + j) for i in range(w)] for j in range(h)]


def _takes_clients(env):
    try:
        return subprocess.run(["xdotool", "getmouselocation"], capture_output=True, env=env,
                              timeout=20).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def _answers(display):
    """Whether an X server answers on the display's socket file or its
    abstract name."""
    path = "/tmp/.X11-unix/X%d" % display
    for address in (path, "\0" + path):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(5)
        try:
            s.connect(address)
            return True
        except OSError:
            pass
        finally:
            s.close()
    return False


def _lock_holder(display):
    """The process number in the display's lock file, or None."""
    try:
        with open("/tmp/.X%d-lock" % display) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def _held(display):
    """Whether a live process holds the display's lock file (a stale one,
    of a process that is gone, Xvfb clears itself)."""
    pid = _lock_holder(display)
    if pid is None:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def _stop(xvfb):
    """Ends a server so that it removes its lock file and socket."""
    xvfb.terminate()
    try:
        xvfb.wait(timeout=5)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


def start_xvfb(screen="1024x768x24", attempts=10, wait_seconds=15, first=1):
    """Starts Xvfb on the first free display number from first; answers
    (process, environment with DISPLAY) or (None, None)."""
    display = first
    for attempt in range(attempts):
        time.sleep(0.2 * attempt)
        while _answers(display) or _held(display):
            display += 1
        xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", screen, "-nolisten", "tcp", "-nopn",
                                 "-noreset", "-r"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=":%d" % display)
        end = time.time() + wait_seconds
        while time.time() < end and xvfb.poll() is None:
            if _lock_holder(display) == xvfb.pid and _takes_clients(env):
                return xvfb, env
            time.sleep(0.1)
        _stop(xvfb)
        display += 1
    return None, None
