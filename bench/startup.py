#!/usr/bin/env python3
"""Start-up time: tovra-command running an empty script, beside Lua and Python.

Usage: bench/startup.py [BUILD-DIR] [RUNS]
Runs each command RUNS times (default 30) and prints the median and the best
wall time in milliseconds.  The interpreter inflates and evaluates its whole
boot block on every start, so this is the cost a short script always pays.
A command that is not installed is reported and skipped.
"""
import os
import statistics
import sys
import tempfile

from timing import installed, wall_times

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30

with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    empty = os.path.join(tmp, "empty.r")
    with open(empty, "w") as f:
        f.write("Tovra []\n")
    commands = [
        ("tovra-command -qws empty.r", [os.path.join(build, "tovra-command"), "-qws", empty]),
        ('lua5.4 -e ""', ["lua5.4", "-e", ""]),
        ("python3 -c pass", ["python3", "-c", "pass"]),
        ("python3 -S -c pass", ["python3", "-S", "-c", "pass"]),
    ]
    env = dict(os.environ, HOME=tmp)
    print(f"{'command':32} {'median ms':>10} {'best ms':>10}")
    for name, cmd in commands:
        if not installed(cmd[0]):
            print(f"{name:32} {'(not installed)':>21}")
            continue
        times, code = wall_times(cmd, runs, env=env)
        if code:
            print(f"{name:32} failed with exit code {code}")
        else:
            ms = [t * 1000 for t in times]
            print(f"{name:32} {statistics.median(ms):10.2f} {min(ms):10.2f}")
