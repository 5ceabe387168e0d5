#!/usr/bin/env python3
"""Signals from outside: SIGINT halts a long evaluation; SIGTERM ends the
interpreter through its own quit (exit code 143) with output flushed, open
ports closed and the terminal restored, whatever it was doing.

Usage: signals_driver.py --bin-dir BUILD_DIR
Skipped (77) under collector torture.
"""
import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

FAILS = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
    if not ok:
        FAILS.append(name)


def write_script(d, name, body):
    path = os.path.join(d, name)
    with open(path, "w") as f:
        f.write("Tovra [Title: %r]\n" % name + body)
    return path


def wait_for(path_or_fn, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if path_or_fn():
            return True
        time.sleep(0.05)
    return False


def run_and_signal(binary, script, sig, marker, stdin=subprocess.DEVNULL):
    """Starts the script, sends sig once `marker` exists, answers
    (exit code or None when it did not end, stdout text)."""
    out = tempfile.TemporaryFile()
    p = subprocess.Popen([binary, "-qws", script], stdin=stdin, stdout=out, stderr=subprocess.STDOUT)
    if not wait_for(lambda: os.path.exists(marker) or p.poll() is not None):
        p.kill()
        p.wait()
        return None, "never reached its marker"
    time.sleep(0.2)
    p.send_signal(sig)
    try:
        code = p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        code = None
    out.seek(0)
    return code, out.read().decode("latin-1")


def test_scripts(binary, d):
    marker = os.path.join(d, "marker")
    kept = os.path.join(d, "kept.txt")
    # A long evaluation, after output and with a file port open and written.
    busy = write_script(d, "busy.r", f"""
repeat i 2000 [print ["line" i]]
p: open/new %{kept}
insert p "kept data"
write %{marker} "up"
n: 0
forever [n: n + 1]
""")

    code, out = run_and_signal(binary, busy, signal.SIGINT, marker)
    check("SIGINT halts a long evaluation", code == 0, f"exit {code}")
    check("SIGINT: output before the halt is all there", "line 2000\n" in out, out[-200:])
    os.remove(marker)

    code, out = run_and_signal(binary, busy, signal.SIGTERM, marker)
    check("SIGTERM ends a long evaluation with 143", code == 143, f"exit {code}")
    lines = [l for l in out.splitlines() if l.startswith("line ")]
    check("SIGTERM: every line printed before it is flushed", len(lines) == 2000, f"{len(lines)} lines")
    check("SIGTERM: no escape text", "(escape)" not in out, out[-200:])
    with open(kept) as f:
        data = f.read()
    check("SIGTERM: the open file port was closed with its data", data == "kept data", repr(data))
    os.remove(marker)

    # A parse whose rules never end (they jump back with `to 0`), found by
    # the parse fuzzer: parse itself must notice the interrupt.
    looping = write_script(d, "parse-loop.r", f"""
r1: ["a" r1 | "b"]
write %{marker} "up"
parse "bf" [any [r1 | none 5 to 0 none]]
print "not reached"
""")
    code, out = run_and_signal(binary, looping, signal.SIGINT, marker)
    check("SIGINT halts a parse that never ends", code == 0 and "not reached" not in out, f"exit {code}")
    os.remove(marker)
    code, out = run_and_signal(binary, looping, signal.SIGTERM, marker)
    check("SIGTERM ends a parse that never ends", code == 143, f"exit {code}")
    os.remove(marker)

    # Blocked in a wait, and blocked reading standard input (a pipe).
    waiting = write_script(d, "wait.r", f"""
print "waiting"
write %{marker} "up"
wait 60
print "not reached"
""")
    t = time.time()
    code, out = run_and_signal(binary, waiting, signal.SIGTERM, marker)
    check("SIGTERM ends a wait at once", code == 143 and time.time() - t < 15, f"exit {code}")
    check("SIGTERM in a wait: output flushed", out.startswith("waiting\n") and "not reached" not in out, out)
    os.remove(marker)

    reading = write_script(d, "input.r", f"""
print "reading"
write %{marker} "up"
print input
""")
    r, w = os.pipe()
    try:
        code, out = run_and_signal(binary, reading, signal.SIGTERM, marker, stdin=r)
    finally:
        os.close(w)
        os.close(r)
    check("SIGTERM ends a read of standard input", code == 143, f"exit {code}")
    os.remove(marker)


def read_pty(fd, seconds, until=None):
    out = b""
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            if until and until in out:
                break
    return out


def test_terminal(binary):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(binary, [binary, "-q"])
    before = termios.tcgetattr(fd)
    out = read_pty(fd, 10, b">> ")
    if b">> " not in out:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        check("console prompt appears", False, repr(out))
        return
    raw = termios.tcgetattr(fd)
    check("console puts the terminal in raw mode", not (raw[3] & termios.ICANON))
    os.kill(pid, signal.SIGTERM)
    end = time.time() + 15
    status = None
    while time.time() < end:
        read_pty(fd, 0.1)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        status = None
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    check("SIGTERM at the prompt ends the interpreter with 143",
          status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 143, f"status {status}")
    after = termios.tcgetattr(fd)
    check("SIGTERM at the prompt: the terminal is restored", after[3] == before[3], f"{after[3]:#x} vs {before[3]:#x}")
    os.close(fd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    a = ap.parse_args()
    binary = os.path.join(a.bin_dir, "tovra-command")
    if not os.path.exists(binary):
        print("no tovra-command in", a.bin_dir)
        return 77
    if os.environ.get("TOVRA_GC_TORTURE"):
        # Nothing here depends on the collector, and its timings would not hold.
        print("skipped under collector torture")
        return 77
    with tempfile.TemporaryDirectory() as d:
        test_scripts(binary, d)
    test_terminal(binary)
    if FAILS:
        print(f"{len(FAILS)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
