#!/usr/bin/env python3
"""Runs that show nothing: -w implies quiet in every edition (no banner, no
about text), and in the graphical editions a DISPLAY that is empty is the
same as no DISPLAY (the script finds none), and neither an empty one nor
one naming no reachable display starts a desktop nobody can see.

Usage: no_window_quiet_driver.py --bin-dir DIR   Exit 0 pass, 1 fail.
"""

import argparse
import os
import subprocess
import sys

TIME_LIMIT = 60


def unused_display():
    for n in range(917, 999):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    return ":999"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    show = 'print 1 print mold get-env "DISPLAY"'
    # edition, DISPLAY (None: unset), arguments, expected output
    table = [
        ("tovra-command", None, ["-w", "--do", "print 1"], "1"),
        ("tovra-pro", None, ["-w", "--do", "print 1"], "1"),
        ("tovra-view", None, ["-w", "--do", "print 1"], "1"),
        ("tovra-view-lite", None, ["-w", "--do", "print 1"], "1"),
        ("tovra-view-full", None, ["-sw", "--do", "print 1"], "1"),
        ("tovra-view", "", ["-qsw", "--do", show], "1\nnone"),
        ("tovra-view", unused_display(), ["-qsw", "--do", "print 1"], "1"),
        ("tovra-view-full", "", ["-qsw", "--do", show], "1\nnone"),
    ]
    bad = 0
    for edition, display, argv, want in table:
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display is not None:
            env["DISPLAY"] = display
        name = "%s %s DISPLAY=%r" % (edition, " ".join(argv), display)
        try:
            r = subprocess.run([os.path.join(bin_dir, edition), *argv], env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=TIME_LIMIT)
            got = r.stdout.strip()
        except subprocess.TimeoutExpired:
            got = "(no end within %d s)" % TIME_LIMIT
        if got != want:
            print("FAIL %s: %r, expected %r" % (name, got, want))
            bad += 1
        else:
            print("ok %s" % name)
    print("ok" if not bad else "%d failed" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
