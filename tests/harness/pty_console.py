"""The interpreter at a terminal of its own (a pty), for the drivers that
type at its console: starting it, finding the executable, reading what it
writes until a marker comes.
"""
import argparse
import os
import pty
import select
import time

SKIP = 77    # the exit status ctest counts as skipped


def command_from_args(name="tovra-command"):
    """The executable in --bin-dir, or None (with why printed) when the
    driver should skip: not built, or run under collector torture, where
    the console's timing means nothing."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    exe = os.path.join(ap.parse_args().bin_dir, name)
    if not os.path.exists(exe):
        print("no " + name)
        return None
    if os.environ.get("TOVRA_GC_TORTURE"):
        print("skipped under collector torture")
        return None
    return exe


def start(exe, args, env=None):
    """Forks exe with args on a new pty; answers (pid, the pty's fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        if env is None:
            os.execv(exe, [exe] + args)
        os.execve(exe, [exe] + args, env)
    return pid, fd


def read_until(fd, marker, timeout=10.0, at_end=False):
    """The bytes read from fd until marker is among them (ends them, with
    at_end), the pty closes or timeout seconds pass.  A marker of None
    reads until the pty closes or the time is up."""
    buf = b""
    end = time.time() + timeout
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if not r:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        buf += data
        if marker is not None and (buf.endswith(marker) if at_end else marker in buf):
            break
    return buf
