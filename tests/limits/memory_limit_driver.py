#!/usr/bin/env python3
"""Under an address-space limit (ulimit -v) the interpreter starts, and
running out of memory ends in the no-memory error (316), which a script can
catch and go on from; it never crashes.

Usage: memory_limit_driver.py --bin-dir BUILD_DIR
Skipped (77) for sanitizer builds (their shadow memory needs far more
address space than any limit) and under collector torture (too slow).
"""
import argparse
import os
import resource
import subprocess
import sys
import tempfile

LIMIT = 1 << 30   # bytes of address space

SCRIPT = """Tovra [Title: "memory limit"]
outcome: func [blk [block!] /local e] [
    either error? set/any 'e try blk [e: disarm :e mold reduce [e/code e/id]] ["none-raised"]
]
print "up"
b: copy []
print outcome [loop 100000 [append b make string! 10000000]]
print (length? b) < 100000
b: none recycle
print outcome [s: append make string! 1000 "ab" loop 3000 [insert tail s s]]
s: none recycle
c: copy []
print outcome [loop 100000000 [append/only c array 100]]
c: none recycle
print outcome [a: array [1000 1000 1000]]
a: none recycle
print "still running"
x: copy []
loop 100000000 [x: reduce [x x]]
print "not reached"
"""

EXPECTED = [
    "up",
    "[316 no-memory]",
    "true",
    "[316 no-memory]",
    "[316 no-memory]",
    "[316 no-memory]",
    "still running",
    "** Script Error: Not enough memory",
]


def sanitized(bin_dir):
    try:
        with open(os.path.join(bin_dir, "CMakeCache.txt")) as f:
            return any(line.startswith("TOVRA_SANITIZE:BOOL=ON") for line in f)
    except OSError:
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    a = ap.parse_args()
    binary = os.path.join(a.bin_dir, "tovra-command")
    if sanitized(a.bin_dir) or os.environ.get("TOVRA_GC_TORTURE") or not os.path.exists(binary):
        print("skipped")
        return 77

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))

    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "limit.r")
        with open(path, "w") as f:
            f.write(SCRIPT)
        try:
            p = subprocess.run([binary, "-qws", path], preexec_fn=limit, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=600)
        except subprocess.TimeoutExpired:
            print("FAIL: did not end within 600 s")
            return 1
    out = p.stdout.decode("latin-1").splitlines()
    ok = True
    if out[:len(EXPECTED)] != EXPECTED:
        print("FAIL: output differs\nexpected:\n  " + "\n  ".join(EXPECTED) + "\nactual:\n  " + "\n  ".join(out))
        ok = False
    if p.returncode != 1:
        print(f"FAIL: exit code {p.returncode}, expected 1 (the uncaught no-memory error)")
        print(p.stderr.decode("latin-1")[-2000:])
        ok = False
    if ok:
        print("ok   every allocation past the limit ended in error 316")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
