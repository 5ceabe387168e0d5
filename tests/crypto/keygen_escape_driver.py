#!/usr/bin/env python3
"""The Escape key at a terminal stops DH and DSA parameter generation, as
Ctrl+C does: the escape text comes and then the prompt, long before a
generation of that size could end.

Usage: keygen_escape_driver.py --bin-dir BUILD_DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from pty_console import SKIP, command_from_args, read_until, start  # noqa: E402

failures = []


def main():
    exe = command_from_args()
    if exe is None:
        return SKIP
    pid, fd = start(exe, ["-qs"])
    try:
        read_until(fd, b">> ", 20)
        # Sizes whose generation runs for minutes; the progress marks show it started.
        for line in ["dh-make-key/generate 4096 2", "dsa-make-key/generate 8192"]:
            os.write(fd, line.encode() + b"\r")
            got = read_until(fd, b".", 30)
            t = time.time()
            os.write(fd, b"\x1b")
            got += read_until(fd, b"(escape)", 20)
            got += read_until(fd, b">> ", 5)
            took = time.time() - t
            if b"(escape)" not in got or not got.endswith(b">> "):
                failures.append(f"{line}: Escape did not stop it ({took:.1f} s): {got[-200:]!r}")
                # Ctrl+C, so the next line finds the prompt.
                os.kill(pid, signal.SIGINT)
                read_until(fd, b">> ", 20)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
