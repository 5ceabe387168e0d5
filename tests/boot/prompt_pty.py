#!/usr/bin/env python3
"""The console prompt loop through a real terminal (a pty).

Usage: prompt_pty.py TOVRA-EXECUTABLE
Types lines at the prompt and checks what comes back: prompts, continuation
prompts, "== " results cut at 128 characters, errors, halt, the prompt
block, and the exit code of quit/return.  Exit status 0 when all pass.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import pty_console  # noqa: E402

exe = sys.argv[1]
failures = []


def start(args):
    env = dict(os.environ)
    env["HOME"] = "/nonexistent-tovra-home"
    return pty_console.start(exe, args, env)


def read_until(fd, marker, timeout=10.0):
    out = pty_console.read_until(fd, marker, timeout, at_end=True)
    return out.decode("utf-8", "replace").replace("\r\n", "\n")


def exchange(fd, line, marker=b">> "):
    os.write(fd, line.encode() + b"\n")
    out = read_until(fd, marker)
    # Drop the terminal's echo of what was typed.
    first, _, rest = out.partition("\n")
    return rest if first.strip() == line.strip() else out


def check(name, cond, got):
    if not cond:
        failures.append(f"{name}: got {got!r}")


pid, fd = start(["-q", "-s"])
out = read_until(fd, b">> ")
check("first prompt", out.endswith(">> ") and "Tovra/" not in out, out)

out = exchange(fd, "1 + 1")
check("result", out == "== 2\n>> ", out)

out = exchange(fd, "[1", marker=b"    ")
check("bracket continuation", out.endswith("[    "), out)
out = exchange(fd, "[2", marker=b"    ")
check("nested continuation", out.endswith("[        "), out)
out = exchange(fd, "]]")
check("continued result", out.startswith("== [1") and out.endswith(">> "), out)

out = exchange(fd, 'x: {a', marker=b"    ")
check("brace continuation", out.endswith("{    "), out)
out = exchange(fd, "b}")
check("brace result", out == '== "a^/b"\n>> ', out)

out = exchange(fd, 'head insert/dup copy "" "x" 300')
line = out.split("\n")[0]
check("result cut at 128", len(line) == 3 + 128 and line.endswith("x" * 120) and out.endswith(">> "), out)

out = exchange(fd, "o: make object! [a: 1]")
check("object result not shown", out == ">> ", out)
out = exchange(fd, "print 7")
check("unset result not shown", out == "7\n>> ", out)

out = exchange(fd, "no-such-word-here")
check("error printed", out.startswith("** Script Error: no-such-word-here has no value") and out.endswith(">> "), out)

out = exchange(fd, 'print "open')
check("line ending in a string", out.startswith("** Syntax Error") and out.endswith(">> "), out)

out = exchange(fd, "halt")
check("halt returns to the prompt", out == ">> ", out)
out = exchange(fd, "loop 2 [print 1] halt print 2")
check("halt mid-line", out == "1\n1\n>> ", out)

out = exchange(fd, 'system/console/prompt: [join "T" [1 + 1 "> "]]', marker=b"2> ")
check("prompt block", out.endswith("2> "), out)
out = exchange(fd, "system/console/prompt: [1 / 0]")
check("failing prompt block", "** Script Error: Error executing prompt block" in out and out.endswith(">> "), out)

# Ctrl+C is escape: at the prompt it drops the line, in a loop it halts.
os.write(fd, b"\x03")
out = read_until(fd, b">> ")
check("escape at the prompt", "(escape)" in out and out.endswith(">> "), out)
os.write(fd, b"forever [wait-a-bit: 1]\n")
time.sleep(0.5)
os.write(fd, b"\x03")
out = read_until(fd, b">> ")
check("escape halts a loop", "(escape)" in out and out.endswith(">> "), out)
out = exchange(fd, "1 + 2")
check("prompt works after escape", out == "== 3\n>> ", out)

# The Escape key (a lone ESC byte) halts running code as Ctrl+C does; an
# arrow key's sequence typed meanwhile does not, and stays typed ahead.
os.write(fd, b"n: 0 forever [n: n + 1]\n")
time.sleep(0.5)
os.write(fd, b"\x1b[A")
time.sleep(0.3)
os.write(fd, b"\x1b")
out = read_until(fd, b">> ")
check("Escape key halts a loop", "(escape)" in out and out.endswith(">> "), out)
out = exchange(fd, "1 + 3")
check("prompt works after the Escape key", out.endswith("== 4\n>> "), out)

# With break 'signal, Ctrl+C and Escape while code runs queue [signal] on
# the system port instead of halting.
out = exchange(fd, "system/console/break: 'signal")
os.write(fd, b"p: system/ports/system clear p n: 0 until [n: n + 1 wait [p 0.05] not none? m: pick p 1] print mold m\n")
time.sleep(0.5)
os.write(fd, b"\x03")
out = read_until(fd, b">> ")
check("Ctrl+C queues [signal]", "[signal]" in out and "(escape)" not in out, out)
os.write(fd, b"n: 0 until [n: n + 1 not none? m: pick p 1] print mold m\n")
time.sleep(0.5)
os.write(fd, b"\x1b")
out = read_until(fd, b">> ")
check("Escape queues [signal]", "[signal]" in out and "(escape)" not in out, out)
out = exchange(fd, "system/console/break: true")

os.write(fd, b"quit/return 4\n")
read_until(fd, None, 5)
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
check("quit/return exit code", code == 4, code)

# The system port's prompt mode set to false ends the prompt loop once the
# line has run.
pid, fd = start(["-q", "-s"])
read_until(fd, b">> ")
os.write(fd, b"print 1 set-modes system/ports/system [prompt: false] print 2\n")
out = read_until(fd, None, 5)
code = None
for _ in range(50):
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        code = os.waitstatus_to_exitcode(status)
        break
    time.sleep(0.1)
if code is None:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
check("prompt: false ends the loop", "1\n2\n" in out and ">> " not in out.split("2\n", 1)[-1] and code == 0,
      (out, code))

if failures:
    print("FAIL prompt_pty")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print("ok prompt_pty")
