#!/usr/bin/env python3
"""Under an address-space limit (ulimit -v) the interpreter starts, and
running out of memory ends in the no-memory error (316), which a script can
catch and go on from; it never crashes.  Reading the lines of endless input
stops at its own bound (past-end) before the limit.

Usage: memory_limit_driver.py --bin-dir BUILD_DIR
Skipped (77) for sanitizer builds (their shadow memory needs far more
address space than any limit) and under collector torture (too slow).
"""
import argparse
import os
import resource
import shutil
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
    ok = more_limits(binary) and ok
    return 0 if ok else 1


def run_limited(binary, args, vm=None, stack=None, wrap=(), timeout=600, errors=False):
    def limit():
        if vm:
            resource.setrlimit(resource.RLIMIT_AS, (vm, vm))
        if stack:
            resource.setrlimit(resource.RLIMIT_STACK, (stack, stack))
    try:
        p = subprocess.run(list(wrap) + [binary] + args, preexec_fn=limit, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT if errors else subprocess.PIPE,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return None, "timed out"


def more_limits(binary):
    ok = True
    # It starts under any limit it can run in: the evaluator's stack and the
    # node arena are sized together against it.
    for mb in (50, 70, 80, 90, 100, 110, 130, 200):
        code, out = run_limited(binary, ["-qws", "--do", "print 1 + 2"], vm=mb << 20, timeout=60)
        if code != 0 or out.strip() != "3":
            print(f"FAIL: under a {mb} MB limit: exit {code}: {out[-300:]!r}")
            ok = False
    # Data areas freed by a burst of objects serve series of other sizes
    # afterwards, and leave the process: under the same limit, blocks of
    # another size then fit, and the resident size falls.
    script = ('rss: does [s: find read %/proc/self/status "VmRSS:" to-integer copy/part skip s 7 find s " kB"] '
              'print error? try [b: copy [] loop 10000000 [append b make object! [a: 1 b: "x"]]] '
              'full: rss b: none recycle print (rss * 10) < (full * 6) '
              'print error? try [c: copy [] loop 400000 [append/only c copy [1 2 3 4 5 6 7 8 9 10 11 12]]] '
              'print length? c')
    code, out = run_limited(binary, ["-qws", "--do", script], vm=200 << 20)
    if code != 0 or out.split() != ["true", "true", "false", "400000"]:
        print(f"FAIL: units freed by a burst of objects do not serve other sizes: exit {code}: {out[-300:]!r}")
        ok = False
    # Under a limit too small to start in it says so, and it is no internal
    # error (exit 100, "This should never happen").
    for mb in (10, 20, 30):
        code, out = run_limited(binary, ["-qws", "--do", "print 1 + 2"], vm=mb << 20, timeout=60, errors=True)
        want = f"Tovra cannot start: the memory limit ({mb} MB) is too small to start in.\n"
        if code != 1 or out != want:
            print(f"FAIL: under a {mb} MB limit: exit {code}: {out[-300:]!r}")
            ok = False
    # Nodes (objects, tiny series) filling the node arena: the language's
    # no-memory error, never the fatal "Not enough memory" exit (100).
    # What grew is freed once the script lets go of it: the append that
    # ran out keeps none of it.
    script = ('recycle s0: stats b: copy [] '
              "error? set/any 'e try [loop 10000000 [append b make object! [a: 1 s: \"x\" c: [1 2]]]] "
              "grown: stats - s0 b: none recycle print get in disarm e 'id "
              'print (stats - s0) < (grown / 10)')
    code, out = run_limited(binary, ["-qws", "--do", script], vm=500 << 20)
    if code == 100 or "Internal Error" in out:
        print(f"FAIL: a full node arena is fatal: exit {code}: {out[-300:]!r}")
        ok = False
    elif out.split() != ["no-memory", "true"]:
        print(f"FAIL: after a caught no-memory the grown block is not freed: exit {code}: {out[-300:]!r}")
        ok = False
    # A no-memory caught by try is over: the handler and the steps after it
    # run.  Filling memory with objects of two series each once made the
    # collector itself run out (its mark stack could not grow), so the
    # error came again at the next step that allocated, try or not.
    fill = "e: error? try [b: copy [] loop 10000000 [append b make object! [a: 1 b: \"x\"]]] "
    for mb, after, want in (
            (300, 'print e x: 1 print 1 + 1 print "after"', ["true", "2", "after"]),
            (400, 'print e print error? try [x: 1] print length? form 1 + 1', ["true", "false", "1"]),
            (400, 'b: none print e print 1 + 1 recycle print stats < 50000000', ["true", "2", "true"])):
        code, out = run_limited(binary, ["-qws", "--do", fill + after], vm=mb << 20)
        if code != 0 or out.split() != want:
            print(f"FAIL: under {mb} MB, after a caught no-memory ({after}): exit {code}: {out[-300:]!r}")
            ok = False
    # read/lines of a FIFO fed endless one-byte lines: what the lines keep
    # is bounded as the bytes read are, so it ends in past-end at about
    # 1 GiB, well within the limit, rather than in no-memory when the heap
    # of line strings reaches it.  (The real bound: 20 million lines, about
    # 2 s.)
    with tempfile.TemporaryDirectory() as d:
        fifo = os.path.join(d, "lines")
        os.mkfifo(fifo)
        writer = subprocess.Popen(["sh", "-c", 'exec yes > "$0"', fifo],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            code, out = run_limited(binary, ["-qws", "--do", f"print get in disarm try [read/lines %{fifo}] 'id"],
                                    vm=3 << 30, timeout=120)
        finally:
            writer.kill()
            writer.wait()
        if code != 0 or out.split() != ["past-end"]:
            print(f"FAIL: read/lines of endless short lines: exit {code}: {out[-300:]!r}")
            ok = False
    # On the main thread (no thread of its own could be made) with a small
    # stack, deep recursion is stack-overflow, not a crash.
    traced = shutil.which("strace") and subprocess.run(
        ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=clone3:error=EAGAIN", "true"],
        capture_output=True).returncode == 0
    if traced:
        script = ('f: func [n] [f n + 1] print error? try [f 1] '
                  'g: func [b] [g reduce [b]] print error? try [g []] print "after"')
        for kb in (256, 512):
            code, out = run_limited(binary, ["-qws", "--do", script], stack=kb << 10,
                                    wrap=("strace", "-f", "-qq", "-o", "/dev/null",
                                          "-e", "inject=clone3:error=EAGAIN"), timeout=120)
            if code != 0 or out.split() != ["true", "true", "after"]:
                print(f"FAIL: a {kb} kB main-thread stack: exit {code}: {out[-300:]!r}")
                ok = False
    else:
        print("skipped the main-thread stack cases: strace cannot inject here")
    return ok


if __name__ == "__main__":
    sys.exit(main())
