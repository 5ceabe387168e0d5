#!/usr/bin/env python3
"""Degenerate drawings end quickly and draw what they should.

Arcs of a shape that end where they start, or have a zero, tiny or huge
radius, splines asked for millions of segments, and the same inside a
face's draw effect: each runs in its own interpreter, which must answer
within a time limit (it is killed, not asked, when it does not) and print
the expected comparison.  A draw run kept busy by nested push blocks must
end soon after a SIGTERM.

Usage: degenerate_driver.py --bin-dir DIR   Exit 0 pass, 1 fail.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 60       # seconds per run, generous for sanitizer builds
TERM_LIMIT = 10       # seconds from SIGTERM to the end of the process

PRELUDE = """Tovra []
painted: func [i /local n] [n: 0 repeat k length? i [if 0.0.0.0 <> pick i k [n: n + 1]] n]
same-as: func [a b] [equal? to binary! draw 50x50 a to binary! draw 50x50 b]
"""

# name, script body, expected output
CASES = [
    ("arc ending where it starts draws nothing",
     "print painted draw 50x50 [shape [move 10x10 arc 10x10 5]]", "0"),
    ("relative arc of no length draws nothing",
     "print painted draw 50x50 [shape [move 10x10 'arc 0x0 5 8]]", "0"),
    ("zero radius is a line",
     "print same-as [shape [move 10x10 arc 30x30 0]] [shape [move 10x10 line 30x30]]", "true"),
    ("zero second radius is a line",
     "print same-as [shape [move 10x10 arc 30x20 8 0]] [shape [move 10x10 line 30x20]]", "true"),
    ("huge radius is a line",
     "print same-as [shape [move 10x10 arc 30x30 1e300]] [shape [move 10x10 line 30x30]]", "true"),
    ("tiny radius grows to fit",
     "print same-as [shape [move 10x10 arc 30x30 1e-300]] [shape [move 10x10 arc 30x30 1]]", "true"),
    ("subnormal radius grows to fit",
     "print same-as [shape [move 10x10 arc 30x30 1e-320]] [shape [move 10x10 arc 30x30 1]]", "true"),
    ("mixed radii end",
     "print 0 < painted draw 50x50 [shape [move 10x10 arc 30x30 1e200 1e-200] shape [move 5x5 arc 40x5 1e-10 1e10 3.0]]",
     "true"),
    ("huge arcs of the main dialect end",
     "print painted draw 50x50 [arc 25x25 2000000000x2000000000 0 360 arc 25x25 0x0 0 360 circle 25x25 1e300]", "0"),
    ("spline with ten million segments",
     "print 0 < painted draw 50x50 [spline 0x0 25x40 49x0 10000000]", "true"),
    ("closed spline with the most segments",
     "print 0 < painted draw 50x50 [spline 0x0 25x40 49x0 2147483647 closed]", "true"),
    ("draw effect of a face",
     "f: make face [size: 50x50 color: 0.0.0 edge: none effect: [draw [shape [move 10x10 arc 10x10 5]"
     " shape [move 10x10 arc 30x30 0] shape [move 5x5 arc 40x40 1e-320]]]]\n"
     "i: to image! f print i/size", "50x50"),
]

# Push blocks nested forty deep, each running the next twice: far more
# commands than any run could finish.
BUSY = PRELUDE + """b: [line 0x0 10x10]
loop 40 [b: reduce ['push b 'push b]]
print "busy"
draw 50x50 b
print "finished"
"""


def run_case(exe, path):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    start = time.monotonic()
    p = subprocess.Popen([exe, "-qws", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    try:
        out, _ = p.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return None, time.monotonic() - start
    return out.decode("utf-8", "replace"), time.monotonic() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    exe = os.path.join(args.bin_dir, "tovra-view")
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "case.r")
        for name, body, expected in CASES:
            with open(path, "w") as f:
                f.write(PRELUDE + body + "\n")
            out, took = run_case(exe, path)
            if out is None:
                print(f"FAIL {name}: still running after {TIME_LIMIT} s")
                failures += 1
            elif out.strip() != expected:
                print(f"FAIL {name}: expected {expected!r}, got {out.strip()!r}")
                failures += 1
            else:
                print(f"ok   {name} ({took:.2f} s)")

        with open(path, "w") as f:
            f.write(BUSY)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        p = subprocess.Popen([exe, "-qws", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        first = p.stdout.readline().decode().strip()
        time.sleep(0.3)
        p.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        try:
            out, _ = p.communicate(timeout=TERM_LIMIT)
            took = time.monotonic() - sent
            if first != "busy" or "finished" in out.decode():
                print(f"FAIL busy draw: unexpected output {first!r} {out!r}")
                failures += 1
            else:
                print(f"ok   busy draw ends {took:.2f} s after SIGTERM")
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            print(f"FAIL busy draw: still running {TERM_LIMIT} s after SIGTERM")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
