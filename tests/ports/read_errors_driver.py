#!/usr/bin/env python3
"""A read(2) that fails is a read error with the file's path, never the end
of the file.  Each case runs the interpreter under strace, which makes the
Nth read of one file fail with EIO (-P limits the tracing, and so the
count, to that file).  The same cases without the injected failure read the
whole file.

Needs strace and the right to trace a child; skipped with a message
otherwise.

Usage: read_errors_driver.py --bin-dir BUILD_DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from checked_run import SKIP, binary_from_args, check, report, scratch_dir  # noqa: E402



# The code whose outcome is printed, the read that fails (1: the first read
# of the file), and what it prints without a failure.  A 3 MB text file is
# read in one read when its size is known, in 1 MB pieces by /lines, and in
# buffer-size pieces by a direct port.
CASES = [
    ("read", "length? read %big.txt", 1, "3145728"),
    ("read/binary", "length? read/binary %big.txt", 1, "3145728"),
    ("read/lines, second piece", "length? read/lines %big.txt", 2, "49152"),
    ("direct copy, second read", "p: open/direct %big.txt length? copy p", 2, "3145728"),
    ("direct line, first read", "p: open/direct/lines %big.txt length? pick p 1", 1, "63"),
    ("load", "length? load %big.txt", 1, "147456"),
    ("read-io", "p: open/direct/binary %big.txt b: make binary! 10 read-io p b 10", 1, "10"),
]


def script_for(code):
    return (
        "Tovra []\n"
        "either error? set/any 'r try [" + code + "] [r: disarm :r print [r/id r/arg1]] [print :r]\n"
    )


def run(binary, d, code, when):
    path = os.path.join(d, "case.r")
    with open(path, "w") as f:
        f.write(script_for(code))
    cmd = [binary, "-qws", path]
    if when:
        cmd = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", os.path.join(d, "big.txt"),
               "-e", "trace=read,pread64", "-e", f"inject=read,pread64:error=EIO:when={when}"] + cmd
    env = dict(os.environ)
    if when:
        # The leak checker cannot run under a tracer; a sanitizer build
        # would otherwise end every traced run with its own error.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    p = subprocess.run(cmd, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=120, env=env)
    return p.returncode, p.stdout.decode("latin-1").strip()


def main():
    binary = binary_from_args()
    if binary is None:
        return SKIP
    if not shutil.which("strace"):
        print("skipped: strace is not installed (scripts/install-deps test installs it)")
        return SKIP
    probe = subprocess.run(["strace", "-qq", "-o", "/dev/null", "-e", "inject=getpid:error=EIO:when=1", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        print("skipped: strace cannot trace or inject here:", probe.stderr.decode("latin-1").strip())
        return SKIP
    with scratch_dir() as d:
        big = os.path.join(d, "big.txt")
        with open(big, "w") as f:
            for i in range(49152):
                f.write(("line %06d " % i).ljust(63, "x") + "\n")
        for name, code, when, whole in CASES:
            rc, out = run(binary, d, code, 0)
            check(name + ", no failure", rc == 0 and out == whole, f"exit {rc}, {out!r}")
            rc, out = run(binary, d, code, when)
            check(name + ", read fails", rc == 0 and out == "read-error " + big, f"exit {rc}, {out!r}")
    return report()


if __name__ == "__main__":
    sys.exit(main())
