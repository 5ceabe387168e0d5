#!/usr/bin/env python3
"""Evaluator cost per operation: bench/ops.r run a number of times.

Usage: bench/ops.py [BUILD-DIR] [RUNS]
bench/ops.r times 2,000,000 passes of `loop n [...]` for each case (a
literal, an infix op, a function call, `either`, `append` against
`insert tail`, a path, a set-word) and prints nanoseconds per pass; this
prints the least of RUNS runs (default 5) of each.  Use a Release build.
"""
import os
import sys
import tempfile

from timing import best_parts

HERE = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5

with tempfile.TemporaryDirectory(prefix="tovra-ops-") as tmp:
    cmd = [os.path.join(build, "tovra-command"), "-qws", os.path.join(HERE, "ops.r")]
    best, other, failure = best_parts(cmd, runs, env=dict(os.environ, HOME=tmp))
    if failure:
        sys.exit("ops.r " + failure)
    print("| case | ns per pass |")
    print("|---|---|")
    for name, ns in best.items():
        print(f"| {name} | {ns:.0f} |")
    for line in other:
        print(line)
