#!/usr/bin/env python3
"""Checks how the drivers' X display is chosen.

Each case prepares a display number as another program may have left it (a
live server with no lock file and only a socket file, a leftover socket
file, a stale lock, a lock held by a live process, a server of this
harness) and starts the harness's server from that number: it must take
the number where nothing lives there and skip it where something does,
without cutting a live server's clients off.  The numbers are high ones of
this run's own, away from those the drivers use.

Exit 0 pass, 1 fail, 77 skip (no Xvfb or xdotool).
"""

import os
import shutil
import socket
import subprocess
import sys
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


def main():
    missing = [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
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
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
