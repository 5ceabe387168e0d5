#!/usr/bin/env python3
"""Evaluator speed: function calls, a plain loop and recursion, beside Python and Lua.

Usage: bench/eval.py [BUILD-DIR] [RUNS]
Each program times its own three parts (so start-up is not counted) and each
is run RUNS times (default 5); the best time of every part is printed, in
seconds.  Use a Release build.  Targets: faster than Python 3, within twice
Lua 5.4.  A command that is not installed is reported and skipped.

  calls      1,000,000 calls of a one-line function:  x: f x
  loop       1,000,000 passes of                       x: x + 1
  recursion  1000 times a recursion 1000 deep:         n + g n - 1
"""
import os
import sys
import tempfile

from timing import TOVRA_SECONDS, compare, write_programs

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5

TOVRA = """Tovra [Title: "evaluator benchmark"]
""" + TOVRA_SECONDS + """
f: func [n] [n + 1]
x: 0
t: now/precise
loop 1000000 [x: f x]
print ["calls" seconds t]
t: now/precise
loop 1000000 [x: x + 1]
print ["loop" seconds t]
g: func [n] [either n = 0 [0] [n + g n - 1]]
t: now/precise
loop 1000 [g 1000]
print ["recursion" seconds t]
"""

PYTHON = """import sys, time
sys.setrecursionlimit(5000)
def f(n): return n + 1
x = 0
t = time.perf_counter()
for _ in range(1000000): x = f(x)
print("calls", time.perf_counter() - t)
t = time.perf_counter()
for _ in range(1000000): x = x + 1
print("loop", time.perf_counter() - t)
def g(n): return 0 if n == 0 else n + g(n - 1)
t = time.perf_counter()
for _ in range(1000): g(1000)
print("recursion", time.perf_counter() - t)
"""

LUA = """local function f(n) return n + 1 end
local x = 0
local t = os.clock()
for _ = 1, 1000000 do x = f(x) end
print("calls", os.clock() - t)
t = os.clock()
for _ = 1, 1000000 do x = x + 1 end
print("loop", os.clock() - t)
local function g(n) if n == 0 then return 0 else return n + g(n - 1) end end
t = os.clock()
for _ = 1, 1000 do g(1000) end
print("recursion", os.clock() - t)
"""

PARTS = ("calls", "loop", "recursion")

with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    files = write_programs(tmp, {"bench.r": TOVRA, "bench.py": PYTHON, "bench.lua": LUA})
    commands = [
        ("tovra-command", [os.path.join(build, "tovra-command"), "-qws", files["bench.r"]]),
        ("python3", ["python3", files["bench.py"]]),
        ("lua5.4", ["lua5.4", files["bench.lua"]]),
    ]
    compare(commands, PARTS, runs, env=dict(os.environ, HOME=tmp))
