#!/usr/bin/env python3
"""replace/all on large series, as they grow: the CR LF line ends of a text
of short lines made LF, every blank of a text made "%20" or removed,
every other value of a block made two, and every value of a hash of one
value filed many times made another; Python's str.replace and a list
built anew beside them.

Usage: bench/replace.py [BUILD-DIR] [RUNS] [--before OTHER-BUILD-DIR]
Every case is a program of its own, run RUNS times (default 3): the best
seconds of the replace alone (making the series is not counted).  Sizes
are megabytes of text, or millions of values for the block.  With
--before, the cases are run with a second build too, only up to the
second size (its time may grow with the square of the size).  Use a
Release build.
"""
import os
import sys
import tempfile

from timing import TOVRA_SECONDS, best_parts, write_programs

args = [a for a in sys.argv[1:] if not a.startswith("--")]
before = sys.argv[sys.argv.index("--before") + 1] if "--before" in sys.argv else None
if before in args:
    args.remove(before)
build = args[0] if args else "build"
runs = int(args[1]) if len(args) > 1 else 3

PROLOGUE = "Tovra []\n" + TOVRA_SECONDS + "\nn: to-decimal system/script/args\n"

# name: (sizes, Tovra body, Python body); each body sets t where its timed
# work starts and leaves the result's length in r.
CASES = {
    "crlf to lf": ([1, 2, 5, 10, 20], """
s: make string! n * 1048576 loop to-integer n * 65536 [append s "a line of text^M^/"]
t: now/precise
r: length? replace/all s "^M^/" "^/"
""", """
s = "a line of text\\r\\n" * int(n * 65536)
t = time.perf_counter()
r = len(s.replace("\\r\\n", "\\n"))
"""),
    "blank to %20": ([1, 2, 5, 10, 20], """
s: make string! n * 1048576 loop to-integer n * 262144 [append s "abc "]
t: now/precise
r: length? replace/all s " " "%20"
""", """
s = "abc " * int(n * 262144)
t = time.perf_counter()
r = len(s.replace(" ", "%20"))
"""),
    "blank removed": ([1, 2, 5, 10, 20], """
s: make string! n * 1048576 loop to-integer n * 262144 [append s "abc "]
t: now/precise
r: length? replace/all s " " ""
""", """
s = "abc " * int(n * 262144)
t = time.perf_counter()
r = len(s.replace(" ", ""))
"""),
    "block 0 to a b": ([0.25, 0.5, 1, 2], """
b: make block! n * 1000000 loop to-integer n * 500000 [append b 0 append b 1]
t: now/precise
r: length? replace/all b 0 [a b]
""", """
b = [0, 1] * int(n * 500000)
t = time.perf_counter()
o = []
for v in b:
    if v == 0: o += ["a", "b"]
    else: o.append(v)
b[:] = o
r = len(b)
"""),
    "hash of ones": ([0.01, 0.02, 0.1, 0.5], """
b: make block! n * 1000000 loop to-integer n * 1000000 [append b 1]
h: to hash! b
t: now/precise
r: length? replace/all h 1 2
""", """
b = [1] * int(n * 1000000)
t = time.perf_counter()
d = {}
for i, v in enumerate(b):
    b[i] = 2 if v == 1 else v
    d.setdefault(b[i], i)
r = len(b)
"""),
}


def cell(cmd, cwd):
    best, other, failure = best_parts(cmd, runs, ("work",), cwd=cwd)
    if failure or "work" not in best:
        return f"{'failed':>12}"
    return f"{best['work']:12.3f}"


def main():
    with tempfile.TemporaryDirectory(prefix="tovra-bench-") as d:
        programs = {}
        for name, (_, tovra, python) in CASES.items():
            stem = name.replace(" ", "-")
            programs[name] = write_programs(d, {
                stem + ".r": PROLOGUE + tovra + '\nprint ["work" seconds t "length" r]\n',
                stem + ".py": "import sys, time\nn = float(sys.argv[1])\n" + python +
                              '\nprint("work", time.perf_counter() - t, "length", r)\n'})
        builds = [("tovra s", os.path.abspath(os.path.join(build, "tovra-command")))]
        if before:
            builds.append(("before s", os.path.abspath(os.path.join(before, "tovra-command"))))
        print(f"{'case':16}{'N':>6}" + "".join(f"{label:>12}" for label, _ in builds) + f"{'python s':>12}")
        for name, (sizes, _, _) in CASES.items():
            stem = name.replace(" ", "-")
            for n in sizes:
                row = f"{name:16}{n:>6}"
                for label, exe in builds:
                    if label.startswith("before") and n > sizes[1]:
                        row += f"{'(not run)':>12}"
                    else:
                        row += cell([exe, "-qs", programs[name][stem + ".r"], str(n)], d)
                row += cell(["python3", programs[name][stem + ".py"], str(n)], d)
                print(row, flush=True)


main()
