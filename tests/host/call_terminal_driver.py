#!/usr/bin/env python3
"""A child that shares the console's terminal (call/wait, call/console with
standard input not redirected) gets the terminal in its normal mode: what is
typed is echoed and Enter ends the line.  The editor's raw mode comes back
when the child is done.  Ctrl+C (the terminal's escape) during the wait ends
it and stops the child, even one that ignores SIGINT, and call answers the
child's exit code.  The Escape key during the wait of a child that does not
share the terminal does the same for the child and all it started.

Usage: call_terminal_driver.py --bin-dir BUILD_DIR   Exit 0 pass, 1 fail, 77 skip.
"""
import os
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from pty_console import SKIP, command_from_args, read_until, start  # noqa: E402

failures = []


def check(name, cond, detail=""):
    if not cond:
        failures.append(name + (": " + detail if detail else ""))


def canonical(fd):
    return bool(termios.tcgetattr(fd)[3] & termios.ICANON)


def wait_canonical(fd, want, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        if canonical(fd) == want:
            return True
        time.sleep(0.02)
    return False


def live():
    """The live processes (zombies are not): (pid, parent, group, command
    line) for each."""
    out = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{d}/cmdline", "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if fields[0] != "Z":
            out.append((int(d), int(fields[1]), int(fields[2]), cmd))
    return out


def main():
    exe = command_from_args()
    if exe is None:
        return SKIP
    d = tempfile.mkdtemp()
    pidfile = os.path.join(d, "child.pid")
    pid, fd = start(exe, ["-qs"])
    try:
        got = read_until(fd, b">> ", 20)
        check("the prompt comes", got.endswith(b">> "), repr(got))
        check("the editor's terminal is raw", not canonical(fd))

        cases = [
            ('call/wait "read x; echo got-$x"', b"abc\r", b"got-abc"),
            ('call/console "head -n 1 | tr a-z A-Z"', b"hello\r", b"HELLO"),
        ]
        for line, typed, want in cases:
            os.write(fd, line.encode() + b"\r")
            cooked = wait_canonical(fd, True)
            check(line + ": the child gets the terminal in its normal mode", cooked)
            os.write(fd, typed)
            got = read_until(fd, b">> ", 10)
            check(line + ": Enter ends the child's line, which is echoed",
                  want in got and typed.rstrip(b"\r") in got and got.endswith(b">> "), repr(got))
            check(line + ": raw mode again after the child", wait_canonical(fd, False))

        # A child that ignores SIGINT: the escape ends the wait and stops it.
        line = f"call/wait \"echo $$ > {pidfile}; trap '' INT; exec sleep 60\""
        os.write(fd, line.encode() + b"\r")
        end = time.time() + 10
        while time.time() < end and not (os.path.exists(pidfile) and os.path.getsize(pidfile) > 0):
            time.sleep(0.02)
        time.sleep(0.3)
        child = int(open(pidfile).read().strip() or 0) if os.path.exists(pidfile) else 0
        t = time.time()
        os.write(fd, b"\x03")
        got = read_until(fd, b">> ", 10)
        check("Ctrl+C ends call/wait, which answers the exit code of the stopped child",
              b"== 143\r\n" in got and got.endswith(b">> ") and time.time() - t < 8, repr(got))
        gone = False
        end = time.time() + 5
        while time.time() < end and child:
            try:
                with open(f"/proc/{child}/stat") as f:
                    gone = f.read().split(")")[-1].split()[0] == "Z"
            except OSError:
                gone = True
            if gone:
                break
            time.sleep(0.05)
        check("the escape stops the child", child and gone, f"child {child}")
        if child and not gone:
            try:
                os.kill(child, signal.SIGKILL)
            except OSError:
                pass
        check("raw mode again after the escape", wait_canonical(fd, False))

        # The Escape key, the child's input redirected: the shell and the
        # program under it are stopped, call answers, the prompt comes back.
        os.remove(pidfile)
        line = f'call/wait/input "echo $$ > {pidfile}; sleep 41; echo not-reached" ""'
        os.write(fd, line.encode() + b"\r")
        end = time.time() + 10
        while time.time() < end and not (os.path.exists(pidfile) and os.path.getsize(pidfile) > 0):
            time.sleep(0.02)
        shell = int(open(pidfile).read().strip() or 0) if os.path.exists(pidfile) else 0
        end = time.time() + 10
        sleeper = []
        while time.time() < end and shell and not sleeper:
            sleeper = [p for p, parent, _, cmd in live() if parent == shell and cmd == b"sleep\x0041\x00"]
            time.sleep(0.02)
        check("the shell runs sleep", sleeper, str(shell))
        os.write(fd, b"\x1b")
        got = read_until(fd, b">> ", 10)
        check("Escape ends call/wait/input, which answers the exit code of the stopped child",
              b"== 143\r\n" in got and got.endswith(b">> "), repr(got))
        # A killed process goes once the system has run it: a moment on a
        # loaded machine.
        end = time.time() + 5
        while True:
            left = [(p, cmd) for p, _, group, cmd in live() if p in sleeper or p == shell or group == shell]
            if not left or time.time() > end:
                break
            time.sleep(0.05)
        check("no process the child started survives the escape", shell and not left, f"{shell}: {left}")
        for p, _ in left:
            os.kill(p, signal.SIGKILL)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
