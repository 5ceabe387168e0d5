#!/usr/bin/env python3
"""The first steps of the README, with the interpreter already built.

- examples/hello.r runs and prints what it shows (the header's title, a
  block, a function, the arguments).
- The README's snippets for the first hour do what it says: a script's
  relative names are taken from its own folder and the start folder is
  reached through PWD; a log is read line by line through a port.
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


# The README's indented code block that begins with `first`, as lines.
def readme_block(first):
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if line == "    " + first:
            block = []
            for more in lines[i:]:
                if not more.startswith("    "):
                    break
                block.append(more[4:])
            return "\n".join(block) + "\n"
    check("README holds the block beginning " + first, False)
    return ""


def run_in(binary, work, args):
    env = dict(os.environ, PWD=work)
    return subprocess.run([binary, "-q"] + args, cwd=work, env=env, capture_output=True, text=True,
                          timeout=60, stdin=subprocess.DEVNULL)


def readme_snippets(binary):
    work = tempfile.mkdtemp(prefix="tovra-readme-")
    try:
        os.mkdir(os.path.join(work, "sub"))
        for name, text in (("data.txt", "beside you"), ("sub/data.txt", "in sub"),
                           ("app.log", "12:00 start\n12:01 ERROR disk full\n12:02 ok\n12:03 ERROR again\n")):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "sub", "a.r"), "w") as f:
            f.write("Tovra []\nprint read to-file first system/options/args\n" +
                    readme_block('start: dirize to-tovra-file get-env "PWD"'))
        r = run_in(binary, work, ["-s", "sub/a.r", "data.txt"])
        check("README: the script's folder, then the start folder", r.stdout == "in sub\nbeside you\n",
              "got:\n%s\nstderr:\n%s" % (r.stdout, r.stderr))
        # Without -s and with nothing to ask in, the run stops at the request.
        r = run_in(binary, work, ["sub/a.r", "data.txt"])
        check("README: reading PWD asks first", r.returncode == 20 and r.stdout.startswith("in sub\n")
              and "access OS environment: PWD" in r.stdout + r.stderr and "start with -s" in r.stdout + r.stderr,
              "got %d:\n%s\nstderr:\n%s" % (r.returncode, r.stdout, r.stderr))
        with open(os.path.join(work, "log.r"), "w") as f:
            f.write("Tovra []\n" + readme_block("log: open/direct/lines/read %app.log"))
        r = run_in(binary, work, ["log.r"])
        check("README: a log line by line", r.stdout == "12:01 ERROR disk full\n12:03 ERROR again\n",
              "got:\n%s\nstderr:\n%s" % (r.stdout, r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)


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
    readme_snippets(binary)
    if shutil.which("tmux") and shutil.which("make"):
        under_make(binary)
    else:
        print("tmux or make not installed: the session under make skipped")
    for f in failures:
        print("FAIL: " + f + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
