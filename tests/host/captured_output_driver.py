#!/usr/bin/env python3
"""Where a graphical edition's output goes when a display is present, under
Xvfb.

Run from a terminal (standard input a pty) with standard output sent to a
file or a pipe, what the script prints lands there, as in the console
editions, and no console window opens; an error goes to standard error.
Started with no terminal (a launcher), it still opens its console window,
wherever its output is logged.

Usage: captured_output_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import check, drive  # noqa: E402
from xkeys import until, visible_window, windows  # noqa: E402

SCRIPT = r'''Tovra [Title: "printing"]
print "one"
view/new layout [text "shown"]
print ["two" 1 + 1]
unview/all
quit
'''

FAILING = r'''Tovra [Title: "failing"]
print "before"
print 1 / 0
'''


def console_windows(env):
    return windows(env, "^Tovra/")


def at_terminal(binary, env, tmp, script, sink):
    """Runs script with a pty as standard input and standard output to sink
    ("file" or "pipe"); answers (output, error output, exit code)."""
    master, slave = os.openpty()
    err = open(os.path.join(tmp, "err.txt"), "w+b")
    out_path = os.path.join(tmp, "out.txt")
    try:
        if sink == "file":
            with open(out_path, "wb") as out:
                p = subprocess.Popen([binary, "-s", script], stdin=slave, stdout=out, stderr=err, env=env,
                                     cwd=tmp, start_new_session=True)
                code = p.wait(timeout=60)
            with open(out_path, "rb") as f:
                got = f.read()
        else:
            p = subprocess.Popen([binary, "-s", script], stdin=slave, stdout=subprocess.PIPE, stderr=err, env=env,
                                 cwd=tmp, start_new_session=True)
            # The prompt after an error reads the terminal: Enter there
            # would be what a user types; ending standard input ends it.
            got, _ = p.communicate(timeout=60)
            code = p.returncode
        err.seek(0)
        return got, err.read(), code
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None, b"timed out", None
    finally:
        os.close(slave)
        os.close(master)
        err.close()


def sessions(binary, env, tmp):
    script = os.path.join(tmp, "printing.r")
    with open(script, "w") as f:
        f.write(SCRIPT)
    for sink in ("file", "pipe"):
        got, err, code = at_terminal(binary, env, tmp, script, sink)
        check("printed output goes to a %s from a terminal" % sink,
              got == b"one\ntwo 2\n" and code == 0, repr((got, err, code)))
        check("no console window opened for a %s" % sink, console_windows(env) == [])

    failing = os.path.join(tmp, "failing.r")
    with open(failing, "w") as f:
        f.write(FAILING + "quit\n")
    # The error stops the script; the prompt then reads the terminal, which
    # the driver closes: the run ends.
    master, slave = os.openpty()
    p = subprocess.Popen([binary, "-s", failing], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=env, cwd=tmp, start_new_session=True)
    os.close(slave)
    try:
        os.write(master, b"print 42\nquit\n")
        out, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
    finally:
        os.close(master)
    check("the printed lines and what the prompt prints go to the pipe, the error to standard error",
          out.startswith(b"before\n") and b"42\n" in out and b"Math Error" in err and b"Math Error" not in out,
          repr((out, err)))
    check("and no console window opened", console_windows(env) == [])

    # No terminal behind it: the console window opens, whatever the output is.
    marker = os.path.join(tmp, "up.txt")
    launched = os.path.join(tmp, "launched.r")
    with open(launched, "w") as f:
        f.write('Tovra []\nprint "to the window"\nwrite %up.txt "up"\nwait 60\n')
    with open(os.path.join(tmp, "log.txt"), "wb") as log:
        p = subprocess.Popen([binary, "-s", launched], stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, env=env, cwd=tmp)
        try:
            win = visible_window(env, "^Tovra/View$", 60)
            # The window shows at the first print, before the script writes
            # the marker after it.
            up = until(lambda: os.path.exists(marker), True, 60)
            check("without a terminal the console window still opens", win is not None and up)
        finally:
            p.kill()
            p.wait()


def main():
    return drive(sessions, ("Xvfb", "xdotool"))


if __name__ == "__main__":
    sys.exit(main())
