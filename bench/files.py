#!/usr/bin/env python3
"""File speed: a 100 MB text file read whole, read by lines, and written back,
beside Python 3.

Usage: bench/files.py [BUILD-DIR] [RUNS] [MB]
Each program times its own parts (start-up is not counted); each is run RUNS
times (default 3) and the best time of every part is printed, in seconds.
Use a Release build.  Targets: within 1.5x of Python on the whole-file read,
faster than Python on reading lines.

  whole   read %big.txt                     / open().read()
  lines   read/lines %big.txt (all lines)   / open().readlines()
  iterate open/direct/lines, pick 1 per line / for line in open(): n += 1
  write   write %copy.txt data              / open("w").write(data)
(The write goes through a temporary file that is synced and renamed over
the target; Python's plain write is not synced.)
"""
import os
import sys
import tempfile

from timing import TOVRA_SECONDS, compare, write_programs

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
mb = int(sys.argv[3]) if len(sys.argv) > 3 else 100

TOVRA = """Tovra [Title: "file benchmark"]
""" + TOVRA_SECONDS + """
t: now/precise
data: read %big.txt
print ["whole" seconds t]
t: now/precise
lines: read/lines %big.txt
print ["lines" seconds t]
n: length? lines
lines: none
t: now/precise
p: open/direct/lines %big.txt
c: 0
while [pick p 1] [c: c + 1]
close p
print ["iterate" seconds t]
if c <> n [print ["line counts differ" c n]]
t: now/precise
write %copy.txt data
print ["write" seconds t]
"""

PYTHON = """import time
t = time.perf_counter()
with open("big.txt") as f: data = f.read()
print("whole", time.perf_counter() - t)
t = time.perf_counter()
with open("big.txt") as f: lines = f.readlines()
print("lines", time.perf_counter() - t)
lines = None
t = time.perf_counter()
n = 0
with open("big.txt") as f:
    for line in f: n += 1
print("iterate", time.perf_counter() - t)
t = time.perf_counter()
with open("copy.txt", "w") as f: f.write(data)
print("write", time.perf_counter() - t)
"""

PARTS = ("whole", "lines", "iterate", "write")

with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    line = b"The quick brown fox jumps over the lazy dog, 0123456789 times.\n"
    with open(os.path.join(tmp, "big.txt"), "wb") as f:
        block = line * 16384
        for _ in range(mb * 1024 * 1024 // len(block)):
            f.write(block)
    files = write_programs(tmp, {"bench.r": TOVRA, "bench.py": PYTHON})
    commands = [
        ("tovra-command", [os.path.abspath(os.path.join(build, "tovra-command")), "-qws", files["bench.r"]]),
        ("python3", ["python3", files["bench.py"]]),
    ]
    compare(commands, PARTS, runs, width=10, env=dict(os.environ, HOME=tmp), cwd=tmp)
