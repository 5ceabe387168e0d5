#!/usr/bin/env python3
"""Drawing cost against the depth of a face tree: `to image!` of a chain of
faces each inside the one before, 4,000, 16,000 and 64,000 levels deep.

Usage: bench/face_depth.py [BUILD-DIR] [RUNS]
Tovra times its own drawing (the best of RUNS) and prints seconds per level
for each depth: equal figures mean a cost linear in the depth.  64,000
levels stay within the machine stack of a Release build; deeper trees stop
with stack-overflow.  Needs the tovra-view edition.
"""
import os
import sys
import tempfile

from timing import TOVRA_SECONDS, compare

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
DEPTHS = [4000, 16000, 64000]

TOVRA = """Tovra [Title: "face depth benchmark"]
""" + TOVRA_SECONDS + """
foreach n [%s] [
    top: f: make face [size: 20x20 edge: none]
    loop n [g: make face [size: 10x10 edge: none] f/pane: g f: g]
    t: now/precise
    to image! top
    print [join "us/level@" n 1000000 * (seconds t) / n]
]
""" % " ".join(str(d) for d in DEPTHS)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "depth.r")
        with open(path, "w") as f:
            f.write(TOVRA)
        parts = ["us/level@%d" % d for d in DEPTHS]
        compare([("tovra", [os.path.join(build, "tovra-view"), "-qs", path])], parts, runs, width=18)
    return 0


if __name__ == "__main__":
    sys.exit(main())
