#!/usr/bin/env python3
"""The first steps of the README, with the interpreter already built.

- examples/hello.r runs and prints what it shows (the header's title, a
  block, a function, the arguments).
- Under make, in a terminal (a tmux pane), the interpreter started the way
  the run target starts it (scripts/run-in-foreground) takes Ctrl+C at the
  prompt and while a loop runs as its escape, and after `quit` make ends
  with status 0 and reports no interrupt.  The same recipe without the
  helper shows the fault the helper is for (make exits 130), so the check
  is known to see it.

The make file here holds only the run recipe: the real one also installs
packages and configures, which a test must not do to the shared build.

Usage: make_run_driver.py --bin-dir DIR     Exit status 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_driver import Pane  # noqa: E402

SKIP = 77
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
HELPER = os.path.join(ROOT, "scripts", "run-in-foreground")
failures = []


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


def example(binary):
    r = subprocess.run([binary, "-q", os.path.join(ROOT, "examples", "hello.r"), "a", "b c"],
                       capture_output=True, text=True, timeout=60)
    want = ("Hello from Tovra.\n"
            "There are 3 fruits; the second is banana\n"
            "Hello, apple!\nHello, banana!\nHello, cherry!\n"
            'Arguments: ["a" "b c"]\n')
    check("example script", r.returncode == 0 and r.stdout == want,
          "status %d\ngot:\n%s\nstderr:\n%s" % (r.returncode, r.stdout, r.stderr))


# Runs the recipe under make in a pane: escape at the prompt and in a loop,
# then quit.  Returns the screen once make has ended.
def make_session(work, recipe):
    with open(os.path.join(work, "Makefile"), "w") as f:
        f.write("run:\n\t@%s\n" % recipe)
    # An interactive shell, as a user's: it puts make in a job of its own.
    p = Pane("env -i PATH=%s TERM=xterm HOME=%s bash --norc --noprofile -i" % (os.environ["PATH"], work))
    try:
        p.literal("make -s -C %s run" % work)
        p.keys("enter")
        p.wait_for(">>", 30)
        p.keys("ctrl+c")
        p.wait_for("(escape)")
        p.literal("forever [wait 0.01]")
        p.keys("enter")
        p.keys("ctrl+c")
        p.wait_for("(escape)\n>>")
        p.literal("quit")
        p.keys("enter")
        p.wait_for("quit\n")
        # A separate command line: bash drops the rest of a line whose job
        # an interrupt ended.  The status is printed so the line typed does
        # not already hold what is waited for.
        time.sleep(1)
        p.literal("printf 'MAKE-%s\\n' STATUS=$?")
        p.keys("enter")
        return p.wait_for("MAKE-STATUS=", 30)
    finally:
        p.close()


def under_make(binary):
    work = tempfile.mkdtemp(prefix="tovra-make-run-")
    try:
        s = make_session(work, "/usr/bin/python3 %s %s -q" % (HELPER, binary))
        check("make run: escapes seen", s.count("(escape)") == 2, s)
        check("make run: status 0 after quit", "MAKE-STATUS=0" in s, s)
        check("make run: no interrupt reported", "Interrupt" not in s, s)
        s = make_session(work, "%s -q" % binary)
        check("without the helper make sees the interrupt", "MAKE-STATUS=130" in s, s)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    opts = ap.parse_args()
    binary = os.path.abspath(os.path.join(opts.bin_dir, "tovra-command"))
    if not os.path.exists(binary):
        print("no interpreter at " + binary)
        return SKIP
    example(binary)
    if shutil.which("tmux") and shutil.which("make"):
        under_make(binary)
    else:
        print("tmux or make not installed: the session under make skipped")
    for f in failures:
        print("FAIL: " + f + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
