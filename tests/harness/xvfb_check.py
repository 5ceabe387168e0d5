#!/usr/bin/env python3
"""Checks how the drivers' X display is chosen.

Each case prepares a display number as another program may have left it (a
live server with no lock file and only a socket file, a leftover socket
file, a stale lock, a lock held by a live process, a server of this
harness) and starts the harness's server from that number: it must take
the number where nothing lives there and skip it where something does,
without cutting a live server's clients off.  The numbers are high ones of
this run's own, away from those the drivers use.

A window manager that sets its root properties but never acts on requests,
or that ends at once, must fail the drivers' check "openbox acts on
requests" rather than hang or let windows open under it; openbox itself,
where installed, must be handed out running.

Exit 0 pass, 1 fail, 77 skip (no Xvfb, xdotool or xprop).
"""

import contextlib
import io
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb  # noqa: E402

SOCKETS = "/tmp/.X11-unix"


def socket_file(n):
    return os.path.join(SOCKETS, "X%d" % n)


def lock_file(n):
    return "/tmp/.X%d-lock" % n


def untouched(n):
    return not os.path.exists(socket_file(n)) and not os.path.exists(lock_file(n)) and not xvfb._answers(n)


def free_numbers(count):
    """count numbers in a row that nothing uses, from one of this run's own."""
    n = 600 + os.getpid() % 300 * 5
    while not all(untouched(n + i) for i in range(count)):
        n += count
    return n


def answers_by_file(n):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(5)
    try:
        s.connect(socket_file(n))
        return True
    except OSError:
        return False
    finally:
        s.close()


def lockless_server(n):
    """A live server on display n with a socket file only, no lock file and
    no abstract name: the kind Xvfb would take the number from."""
    proc = subprocess.Popen(["Xvfb", ":%d" % n, "-nolock", "-nolisten", "local", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 15
    while time.time() < end and proc.poll() is None and not answers_by_file(n):
        time.sleep(0.1)
    return proc


def leftover_socket(n):
    """A socket file no server listens on any more."""
    os.makedirs(SOCKETS, exist_ok=True)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(socket_file(n))
    s.close()


def dead_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


def write_lock(n, pid):
    with open(lock_file(n), "w") as f:
        f.write("%10d\n" % pid)


# Stand-ins for openbox: (what, the script, what the failure must tell).
# Given 3 s, the wait must end well within a minute, however busy the machine.
DEAF = """#!/bin/sh
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_NUMBER_OF_DESKTOPS
xprop -root -f _NET_NUMBER_OF_DESKTOPS 32c -set _NET_NUMBER_OF_DESKTOPS 4
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1024,768
exec sleep 600
"""
STAND_INS = [
    ("a window manager that never acts on requests", DEAF, "did not change as asked"),
    ("a window manager that ends at once", "#!/bin/sh\nexit 3\n", "it ended"),
]


def window_managers(failures):
    for what, script, told in STAND_INS:
        with tempfile.TemporaryDirectory() as bin_dir:
            path = os.path.join(bin_dir, "openbox")
            with open(path, "w") as f:
                f.write(script)
            os.chmod(path, 0o755)
            ran, took = [], []

            def body(env):
                start = time.monotonic()
                try:
                    with xvfb.window_manager(dict(env, PATH=bin_dir + os.pathsep + env["PATH"]), wait_seconds=3):
                        ran.append(True)
                finally:
                    took.append(time.monotonic() - start)
            del xvfb.failures[:]
            with contextlib.redirect_stdout(io.StringIO()):
                status = xvfb.on_display(body)
            took = took[0] if took else 0
            got = list(xvfb.failures)
            del xvfb.failures[:]
            if status != 1 or ran or len(got) != 1 or not got[0].startswith(xvfb.WM_READY + ": ") \
                    or told not in got[0] or took > 60:
                failures.append("%s: exit %s, the block %s, %.0f s, failures %s" %
                                (what, status, "ran" if ran else "did not run", took, got))
    if not shutil.which("openbox"):
        print("note: openbox not installed, the ready one not covered")
        return

    def ready(env):
        with xvfb.window_manager(env) as wm:
            after = xvfb.run(["xdotool", "get_num_desktops"], env).stdout
            if wm.poll() is not None or not after.strip().isdigit():
                failures.append("openbox: not running with its desktops, %r" % after)
    del xvfb.failures[:]
    if xvfb.on_display(ready) != 0:
        failures.append("openbox: " + "; ".join(xvfb.failures))
    del xvfb.failures[:]


def main():
    missing = [t for t in ("Xvfb", "xdotool", "xprop") if not shutil.which(t)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    failures = []
    # (what, how the number is left, whether the harness may take it)
    cases = [
        ("a live server without a lock file", "lockless", False),
        ("a socket file left by a server that is gone", "leftover", True),
        ("a lock file of a process that is gone", "stale lock", True),
        ("a lock file of a live process", "held lock", False),
        ("a server of this harness", "harness", False),
    ]
    for what, how, takes in cases:
        n = free_numbers(2)
        others = []
        made = []
        try:
            if how == "lockless":
                others.append(lockless_server(n))
                if not answers_by_file(n):
                    failures.append(what + ": the lockless server did not start")
                    continue
            elif how == "leftover":
                leftover_socket(n)
                made.append(socket_file(n))
            elif how == "stale lock":
                write_lock(n, dead_pid())
                made.append(lock_file(n))
            elif how == "held lock":
                write_lock(n, os.getpid())
                made.append(lock_file(n))
            else:
                first, _ = xvfb.start_xvfb(first=n)
                if not first:
                    failures.append(what + ": the first server did not start")
                    continue
                others.append(first)
            server, env = xvfb.start_xvfb(first=n)
            if not server:
                failures.append(what + ": no server started")
                continue
            others.append(server)
            want = ":%d" % n if takes else ":%d" % (n + 1)
            if env["DISPLAY"] != want:
                failures.append("%s: display %s, not %s" % (what, env["DISPLAY"], want))
            # What answers by the socket file once the harness's server is
            # gone is the server that was there first.
            xvfb._stop(others.pop())
            if how == "lockless" and not (others[0].poll() is None and answers_by_file(n)):
                failures.append(what + ": its socket file no longer answers")
        finally:
            for proc in reversed(others):
                xvfb._stop(proc)
            for path in made:
                if os.path.exists(path):
                    os.remove(path)
    window_managers(failures)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
