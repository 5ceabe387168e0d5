#!/usr/bin/env python3
"""A wait of one second takes next to no CPU time whatever standard input
is: a terminal, a pipe nobody writes to, a pipe already closed, a pipe
holding input nobody reads, /dev/null.  Standard input at its end (or with
unread bytes) is always readable; a wait must not keep polling it.

Each case runs the interpreter (no -w, so the console watches standard
input) twice, with `wait 0` and with `wait 1`, over a timer and over a
listening socket, and compares the CPU time of the two runs: a busy wait
burns about a second more.

Usage: wait_idle_cpu_driver.py --bin-dir DIR   Exit 0 pass, 1 fail.
"""

import argparse
import os
import pty
import subprocess
import sys
import tempfile

EXTRA_CPU_LIMIT = 0.4   # seconds: a busy loop would take about 1

WAITS = {
    "timer": "wait {t}",
    "socket": "l: open tcp://:0 wait [l {t}] close l",
    "console input or timer": "wait [system/ports/input {t}]",
}


def stdin_kinds():
    """(name, make) pairs; make() gives (stdin fd, stdout fd or None, cleanup)."""
    def terminal():
        master, slave = pty.openpty()
        return slave, slave, [master, slave]

    def idle_pipe():
        r, w = os.pipe()
        return r, None, [r, w]

    def closed_pipe():
        r, w = os.pipe()
        os.close(w)
        return r, None, [r]

    def unread_pipe():
        r, w = os.pipe()
        os.write(w, b"typed ahead, never read\n")
        return r, None, [r, w]

    def dev_null():
        fd = os.open(os.devnull, os.O_RDONLY)
        return fd, None, [fd]

    return [("terminal", terminal), ("idle pipe", idle_pipe), ("closed pipe", closed_pipe),
            ("pipe with unread input", unread_pipe), ("/dev/null", dev_null)]


def cpu_of(exe, script, make):
    stdin, stdout, fds = make()
    try:
        p = subprocess.Popen([exe, "-qs", script], stdin=stdin,
                             stdout=stdout if stdout is not None else subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            _, status, usage = os.wait4(p.pid, 0)
        finally:
            p.returncode = 0
        return usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)
    finally:
        for fd in fds:
            os.close(fd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.bin_dir), "tovra-command")
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for wait_name, code in WAITS.items():
            scripts = []
            for t in (0, 1):
                path = os.path.join(tmp, "wait%d.r" % t)
                with open(path, "w") as f:
                    f.write("Tovra []\n" + code.format(t=t) + "\n")
                scripts.append(path)
            for name, make in stdin_kinds():
                # A start's own CPU time varies with the machine's load (a
                # sanitizer build's by tenths of a second): a case over the
                # limit is measured again, and the least extra counts.  A
                # busy wait burns its second every time.
                for _ in range(3):
                    base, code0 = cpu_of(exe, scripts[0], make)
                    cpu, code1 = cpu_of(exe, scripts[1], make)
                    extra = cpu - base
                    if code0 != 0 or code1 != 0 or extra <= EXTRA_CPU_LIMIT:
                        break
                if code0 != 0 or code1 != 0 or extra > EXTRA_CPU_LIMIT:
                    print("FAIL %s wait, %s: %.2f s of CPU beyond the start (exit %d %d)" % (
                        wait_name, name, extra, code0, code1))
                    bad += 1
                else:
                    print("ok %s wait, %s: %.2f s of CPU beyond the start" % (wait_name, name, extra))
    print("ok" if not bad else "%d failed" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
