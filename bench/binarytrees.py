#!/usr/bin/env python3
"""Binary trees with a long-lived tree: peak memory and time beside Python.

Usage: bench/binarytrees.py [BUILD-DIR] [RUNS]
Runs bench/binarytrees/binarytrees.r and .py (a stretch tree of depth 17
checked and dropped, a long-lived tree of depth 16, batches of short-lived
trees of depths 4, 6 ... 16, the long-lived one checked last) RUNS times
each (default 3) under /usr/bin/time, checks that all print the same, and
prints the median wall seconds and the largest peak resident size in MB
(KiB / 1024, as bench/run.py counts it).  Python's `(None, None)` is one
constant, so its trees share every leaf while Tovra's `reduce` makes a
block for each; the two variants do the same work both ways
(binarytrees-shared-leaf.r shares one leaf block, binarytrees-fresh-leaf.py
makes a tuple for each leaf).  bench/binarytrees/phases.r prints
the interpreter's own figures (`stats`, the collections, VmHWM) after each
phase of the same program.
"""
import os
import statistics
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "binarytrees")

commands = [
    ("tovra", [os.path.join(build, "tovra-command"), "-qs", os.path.join(here, "binarytrees.r")]),
    ("python3", ["python3", os.path.join(here, "binarytrees.py")]),
    ("tovra, shared leaf", [os.path.join(build, "tovra-command"), "-qs",
                            os.path.join(here, "binarytrees-shared-leaf.r")]),
    ("python3, fresh leaves", ["python3", os.path.join(here, "binarytrees-fresh-leaf.py")]),
]
outputs = {}
print(f"{'program':22} {'median s':>10} {'peak MB':>10}")
with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    report = os.path.join(tmp, "time.txt")
    for name, cmd in commands:
        walls, peaks = [], []
        for _ in range(runs):
            r = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report] + cmd,
                               capture_output=True, text=True, env=dict(os.environ, HOME=tmp))
            if r.returncode != 0:
                sys.exit(f"{name} failed with exit code {r.returncode}: {r.stderr.strip()}")
            outputs.setdefault(name, r.stdout)
            with open(report) as f:
                wall, kib = f.read().split()[-2:]
            walls.append(float(wall))
            peaks.append(int(kib) / 1024)
        print(f"{name:22} {statistics.median(walls):10.2f} {max(peaks):10.1f}")
if len(set(outputs.values())) != 1:
    sys.exit("the programs disagree:\n" + "\n".join(f"{n}:\n{o}" for n, o in outputs.items()))
