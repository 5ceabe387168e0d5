#!/usr/bin/env python3
"""Signals from outside: SIGINT halts a long evaluation, and a script run with
no prompt to go back to then ends with exit code 130 (in a wait for a child,
call answers instead); SIGTERM ends the
interpreter through its own quit (exit code 143) with output flushed, open
ports closed and the terminal restored, whatever it was doing.  A SIGINT
ignored when the interpreter was started stays ignored, for it and for the
programs it starts.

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


def exit_code(p, timeout):
    """p's exit code once it ends; one still running after timeout seconds is
    killed (and its code says so)."""
    try:
        return p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        return p.wait()


def ignore_sigint():
    # As a non-interactive shell starts a job with `&`.
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def run_and_signal(binary, script, sig, marker, stdin=subprocess.DEVNULL, options="-qws",
                   ignored=False, after=None):
    """Starts the script, sends sig once `marker` exists (then calls
    `after`), answers (exit code or None when it did not end, stdout text)."""
    out = tempfile.TemporaryFile()
    p = subprocess.Popen([binary, options, script], stdin=stdin, stdout=out, stderr=subprocess.STDOUT,
                         preexec_fn=ignore_sigint if ignored else None)
    if not wait_for(lambda: os.path.exists(marker) or p.poll() is not None):
        p.kill()
        p.wait()
        return None, "never reached its marker"
    time.sleep(0.2)
    p.send_signal(sig)
    if after:
        time.sleep(0.3)
        after()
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
    check("SIGINT halts a long evaluation with 130", code == 130, f"exit {code}")
    check("SIGINT: output before the halt is all there", "line 2000\n" in out, out[-200:])
    os.remove(marker)
    # Without -w but with standard input not a terminal there is no prompt
    # to go back to either.
    code, out = run_and_signal(binary, busy, signal.SIGINT, marker, options="-qs")
    check("SIGINT without -w, input not a terminal: 130", code == 130, f"exit {code}")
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
    check("SIGINT halts a parse that never ends", code == 130 and "not reached" not in out, f"exit {code}")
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

    # SIGINT wherever the script is blocked ends the run as interrupted.
    r, w = os.pipe()
    try:
        for name, script, stdin in [("a wait", waiting, subprocess.DEVNULL),
                                    ("a read of standard input", reading, r)]:
            code, out = run_and_signal(binary, script, signal.SIGINT, marker, stdin=stdin)
            check(f"SIGINT ends {name} with 130", code == 130 and "not reached" not in out,
                  f"exit {code}: {out[-200:]}")
            os.remove(marker)
    finally:
        os.close(w)
        os.close(r)
    # A wait for a child is the exception: the escape ends it, the child is
    # stopped, and call answers its exit code (SIGTERM's); the script goes on.
    calling = write_script(d, "call.r", f"""
write %{marker} "up"
print call/wait [sleep 30]
print "after"
""")
    t = time.time()
    code, out = run_and_signal(binary, calling, signal.SIGINT, marker)
    check("SIGINT ends a wait for a child, which answers the stopped child's exit code",
          code == 0 and "143\nafter\n" in out and time.time() - t < 15, f"exit {code}: {out[-200:]}")
    os.remove(marker)


def test_last_native(binary, d):
    """A SIGTERM that arrives while the script's last native runs (a sort,
    which looks for no escape) still ends the run with 143."""
    marker = os.path.join(d, "marker-last")
    script = write_script(d, "last.r", f"""
b: make block! 2000000
repeat i 2000000 [append b random 1000000]
c: copy b
t: now/precise
sort c
print ["sorted in" to-decimal difference now/precise t]
write %{marker} "up"
sort b
""")
    out = tempfile.TemporaryFile()
    p = subprocess.Popen([binary, "-qws", script], stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
    end = time.time() + 60
    while not os.path.exists(marker) and p.poll() is None and time.time() < end:
        time.sleep(0.005)
    p.send_signal(signal.SIGTERM)
    code = exit_code(p, 30)
    out.seek(0)
    text = out.read().decode("latin-1")
    took = next((float(l.split()[2]) for l in text.splitlines() if l.startswith("sorted in")), None)
    if took is None or took < 0.2:
        print(f"skipped: the sort was too quick to be signalled while it runs ({text.strip()!r})")
        return
    check("SIGTERM during the script's last native ends the run with 143", code == 143,
          f"exit {code}: {text[-200:]}")


def test_writes(binary, d):
    """Each signal while a whole-file write is under way: the write is done
    whole or not at all (no temporary file left, the target old or new,
    never cut), nothing after it runs, and the exit code names the signal.
    A FIFO whose reader never reads blocks the write; a regular file is
    being written when the signal comes, or just before or after."""
    size = 80000000
    codes = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}
    for kind, target in (("write to a FIFO", "%fifo"), ("write", "%out.txt"), ("save", "%out.txt")):
        for sig, code_wanted in codes.items():
            w = tempfile.mkdtemp(dir=d)
            os.mkfifo(os.path.join(w, "fifo"))
            reader = os.open(os.path.join(w, "fifo"), os.O_RDONLY | os.O_NONBLOCK)
            with open(os.path.join(w, "out.txt"), "w") as f:
                f.write("old")
            marker = os.path.join(w, "marker")
            verb = "save" if kind == "save" else "write"
            script = write_script(w, "w.r", f'big: head insert/dup make string! {size} "x" {size}\n'
                                  f'write %marker ""\n{verb} {target} big\nwrite %after ""\nprint "after"\n')
            out = tempfile.TemporaryFile()
            p = subprocess.Popen([binary, "-qws", script], cwd=w, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT)
            if wait_for(lambda: os.path.exists(marker) or p.poll() is not None):
                time.sleep(0.3 if target == "%fifo" else 0.01)
                p.send_signal(sig)
            code = exit_code(p, 30)
            os.close(reader)
            left = sorted(set(os.listdir(w)) - {"fifo", "marker", "w.r", "out.txt"})
            kept = os.path.getsize(os.path.join(w, "out.txt"))
            name = f"{sig.name} during {kind}"
            check(f"{name} ends with {code_wanted}", code == code_wanted, f"exit {code}")
            check(f"{name}: nothing after it runs, no temporary file", left == [], repr(left))
            check(f"{name}: the file is old or new, whole", kept in (3, size if verb == "write" else size + 2),
                  f"{kept} bytes")


def test_do_interrupted(binary):
    # --do code with the prompt after it, fed from no terminal: an interrupt
    # is how the run ends, as for a script.
    for options in (["-qs"], ["-q"], ["-qws"]):
        p = subprocess.Popen([binary] + options + ["--do", "print 1 loop 2000000000 [1 + 1]"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        p.stdout.readline()
        p.send_signal(signal.SIGINT)
        code = exit_code(p, 20)
        check(f"SIGINT to {' '.join(options)} --do ends with 130", code == 130, f"exit {code}")


def sigint_ignored(line):
    """Whether SIGINT is ignored in the status line `SigIgn: <hex mask>`."""
    return bool(int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)))


def test_ignored(binary, d):
    marker = os.path.join(d, "marker")
    go = os.path.join(d, "go")
    # The script lives on after the SIGINT; so does its view of the child.
    script = write_script(d, "ignored.r", f"""
write %{marker} "up"
until [wait 0.05 exists? %{go}]
s: copy ""
call/output [grep "SigIgn" "/proc/self/status"] s
prin s
print "survived"
""")
    code, out = run_and_signal(binary, script, signal.SIGINT, marker, ignored=True,
                               after=lambda: open(go, "w").close())
    check("SIGINT ignored from the start stays ignored", code == 0 and "survived" in out,
          f"exit {code}: {out[-200:]}")
    line = next((l for l in out.splitlines() if l.startswith("SigIgn:")), None)
    check("SIGINT ignored from the start: the child inherits it", line and sigint_ignored(line), repr(out))
    os.remove(marker)

    # Started normally, the child gets SIGINT at its default.
    r = subprocess.run([binary, "-qws", "--do", 's: copy "" call/output [grep "SigIgn" "/proc/self/status"] s prin s'],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    line = r.stdout.decode().strip()
    check("a child of a normal start gets SIGINT at its default",
          line.startswith("SigIgn:") and not sigint_ignored(line), repr(line))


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


def test_terminal_script(binary, d):
    """A script run at a terminal without -w has the prompt to go back to:
    SIGINT halts it and the prompt comes, as Ctrl+C does at the prompt."""
    marker = os.path.join(d, "marker-tty")
    script = write_script(d, "tty.r", f"""
write %{marker} "up"
forever []
""")
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(binary, [binary, "-qs", script])
    out = b""
    if wait_for(lambda: os.path.exists(marker), 20):
        time.sleep(0.2)
        os.kill(pid, signal.SIGINT)
        out = read_pty(fd, 10, b">> ")
    done, _ = os.waitpid(pid, os.WNOHANG)
    check("SIGINT to a script at a terminal: back to the prompt",
          b"(escape)" in out and out.endswith(b">> ") and not done, repr(out))
    if not done:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)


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
        test_ignored(binary, d)
        test_last_native(binary, d)
        test_writes(binary, d)
        test_do_interrupted(binary)
        test_terminal_script(binary, d)
    test_terminal(binary)
    if FAILS:
        print(f"{len(FAILS)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
