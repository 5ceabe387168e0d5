#!/usr/bin/env python3
"""The console end to end.

On a real terminal (a tmux pane: it emulates the screen, so what we check is
what a user sees): the start-up text (the title line once), typing, editing with arrows and Home/End across wrapped
rows, history, completion, a bracketed paste of a block, Ctrl+C during a
loop and while typing, and the terminal settings put back on exit.

On plain streams (pipes): no prompts, input/ask/confirm and the ports.

Usage: console_driver.py --bin-dir DIR     Exit status 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from console_keys import terminal_keys  # noqa: E402
from console_scenarios import EDITING, ESCAPE, run_scenarios  # noqa: E402

SKIP = 77
failures = []


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


class Pane:
    count = 0

    def __init__(self, command):
        # A server of its own each: one just killed may still hold its name.
        Pane.count += 1
        self.sock = "tovra-console-%d-%d" % (os.getpid(), Pane.count)
        self.tmux(["new-session", "-d", "-x", "80", "-y", "30", command])

    def tmux(self, args, **kw):
        return subprocess.run(["tmux", "-L", self.sock] + args, capture_output=True,
                              text=True, **kw)

    def keys(self, *keys):
        self.tmux(["send-keys"] + terminal_keys(*keys))

    def literal(self, text):
        self.tmux(["send-keys", "-l", text])

    def paste(self, text):
        self.tmux(["set-buffer", "--", text])
        self.tmux(["paste-buffer", "-p"])   # bracketed, as the pane asked for

    def screen(self):
        # Cells the editor blanked hold real spaces: compare without them.
        out = self.tmux(["capture-pane", "-p", "-J"]).stdout
        return "\n".join(l.rstrip() for l in out.split("\n"))

    def wait_for(self, text, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if text in s:
                return s
            time.sleep(0.05)
        return self.screen()

    def close(self):
        self.tmux(["kill-server"])

    # The front end of the shared scenarios (console_scenarios.py).
    interrupt = "ctrl+c"

    def type(self, text):
        for k, part in enumerate(text.split("\n")):
            if k:
                self.keys("enter")
            if part:
                self.literal(part)

    def key(self, *names):
        self.keys(*names)


def lines(screen):
    return [l.rstrip() for l in screen.splitlines() if l.strip()]


def terminal_session(binary):
    # After the interpreter ends, the pane reports whether canonical mode and
    # echo came back.
    cmd = ("%s -q; stty -a | tr ' ;' '\\n\\n' | grep -x -e '-\\?icanon' -e '-\\?echo'; "
           "echo DONE; sleep 60") % binary
    p = Pane(cmd)
    try:
        s = p.wait_for(">>")
        check("prompt shown", s.startswith(">>"), s)

        p.literal("1 + 2")
        p.keys("enter")
        s = p.wait_for("== 3")
        check("expression evaluated", "== 3" in s, s)

        # Home, then insert at the start; Left and Delete in the middle.
        run_scenarios(p, check, EDITING)

        # History: up twice gives the first line again.
        p.keys("up", "up")
        time.sleep(0.2)
        p.keys("enter")
        time.sleep(0.3)
        s = p.screen()
        check("history recalled", s.count("== 3") == 2, s)

        # Completion of a global word (one candidate: the rest and a space).
        p.literal("appe")
        p.keys("tab")
        time.sleep(0.2)
        p.literal("[a] 'b")
        p.keys("enter")
        s = p.wait_for("== [a b]")
        check("word completed", ">> append [a] 'b" in s and "== [a b]" in s, s)

        # File names complete from the typed path's directory.
        p.literal("print %/us")
        p.keys("tab")
        time.sleep(0.2)
        p.literal("shar")
        p.keys("tab")
        time.sleep(0.2)
        p.keys("enter")
        s = p.wait_for("\n/usr/share/\n")
        check("file name completed", ">> print %/usr/share/\n/usr/share/\n" in s, s)

        # A pasted block: continuation prompts, TAB as a space, one result.
        p.paste("blk: [\n\t1 2\n\t3\n]\nprint length? blk\n")
        s = p.wait_for("blk\n3\n")
        check("pasted block", ">> blk: [\n[     1 2\n[     3\n[    ]\n" in s, s)
        check("pasted block evaluated", ">> print length? blk\n3\n" in s, s)

        # A long line wraps; editing at its start still gives the right text.
        long_text = "x" * 100
        p.literal('print "%s"' % long_text)
        p.keys("home")
        for _ in range(7):
            p.keys("right")
        p.literal("ab")
        p.keys("enter")
        s = p.wait_for("abx")
        check("wrapped line edited", ("ab" + long_text) in s.replace("\n", ""), s)

        # Ctrl+C interrupts a loop and the prompt comes back.
        run_scenarios(p, check, ESCAPE)

        # The same for a loop whose body is one chain of integer ops, whose
        # passes do not enter the block.
        p.literal("n: 0 forever [n: n + 1 // 1000]")
        p.keys("enter")
        time.sleep(0.5)
        p.keys("ctrl+c")
        time.sleep(0.3)
        p.literal("print 3 * 7")
        p.keys("enter")
        s = p.wait_for("\n21")
        check("chain loop interrupted", "\n21" in s, s)

        # Ctrl+C while typing drops the line.
        p.literal("print 99")
        p.keys("ctrl+c")
        time.sleep(0.3)
        p.literal("print 7")
        p.keys("enter")
        s = p.wait_for("\n7")
        check("line dropped on escape", "\n99" not in s and "\n7" in s, s)

        # A lone Escape key ends a wait at the prompt, as it ends a loop.
        p.literal("wait 20 print {woke}")
        p.keys("enter")
        time.sleep(0.5)
        p.keys("escape")
        time.sleep(0.3)
        p.literal("print 6 * 6")
        p.keys("enter")
        s = p.wait_for("\n36")
        check("escape ends a wait", "{woke}\n(escape)\n" in s and "\n36" in s and "\nwoke" not in s, s)

        # With the break setting 'signal, it is a message for the system port.
        p.literal("system/console/break: 'signal wait system/ports/system "
                  "print [{got} mold pick system/ports/system 1]")
        p.keys("enter")
        time.sleep(0.5)
        p.keys("escape")
        s = p.wait_for("got [signal]")
        check("escape queues a signal during a wait", "got [signal]" in s, s)
        p.literal("system/console/break: true")
        p.keys("enter")

        # Two TABs list the candidates, then the prompt and line come back.
        p.literal("prob")
        p.keys("tab")
        time.sleep(0.2)
        p.keys(*["backspace"] * 4)
        p.keys("tab", "tab")
        time.sleep(0.3)
        p.keys("enter")
        s = p.wait_for("== ")
        check("candidates listed", "prin print protect probe protect-system\n\n>> pr\n" in s, s)

        # input/hide: stars instead of the text.
        p.literal('x: input/hide print ["got" x]')
        p.keys("enter")
        time.sleep(0.3)
        p.literal("secrex")
        p.keys("backspace")
        p.literal("t")
        p.keys("enter")
        s = p.wait_for("got secret")
        check("input/hide", "\n******\ngot secret\n" in s and "\nsecret" not in s, s)

        # A narrower terminal (SIGWINCH): lines wrap at the new width and
        # editing across the rows still gives the right text.
        p.tmux(["resize-window", "-x", "40", "-y", "30"])
        time.sleep(0.3)
        p.keys("enter")
        p.literal('print "%s"' % ("y" * 60))
        p.keys("home", *["right"] * 7)
        p.literal("ab")
        p.keys("end", "backspace", "backspace")
        p.literal('c"')
        p.keys("enter")
        # The echoed line holds "ab" too: wait for the printed line itself.
        s = p.wait_for("\nab" + "y" * 59 + "c\n")
        check("resized terminal", ('>> print "ab' + "y" * 59 + 'c"\nab' + "y" * 59 + "c\n") in s, s)

        p.literal("quit")
        p.keys("enter")
        s = p.wait_for("DONE")
        ls = lines(s)
        check("terminal restored", "icanon" in ls and "echo" in ls and "-icanon" not in ls, s)
    finally:
        p.close()


def startup_session(binary):
    """What an interactive start shows before the first prompt: the banner,
    then `about` with the title line, once."""
    home = tempfile.mkdtemp()   # no tovra.r or user.r of the user's
    p = Pane("env HOME=%s %s; sleep 60" % (home, binary))
    try:
        s = p.wait_for(">>")
        ls = lines(s)
        titles = [l for l in ls if re.match(r"Tovra/Command 2\.7\.8\.\d+\.\d+ \(Linux x86-64\) ", l)]
        check("start-up: the title line appears once", len(titles) == 1, s)
        want = ["Starting Tovra...", titles[0] if titles else "<title>",
                "Copyright the Tovra developers.",
                "Provided as is, without warranty: type license for the terms.", ">>"]
        check("start-up: banner, about, prompt", ls == want, s)
    finally:
        p.close()
        shutil.rmtree(home)


def plain_session(binary):
    script = (
        'print ask "name? "\n'
        'print confirm "sure? "\n'
        'print confirm "sure? "\n'
        'x: input print reverse x\n'
        'print pick system/ports/input 1\n'
        'insert system/ports/output "out^/"\n'
        'print [1\n 2]\n'
        'print input/hide\n'
    )
    stdin = script.replace("x: input print reverse x\n", "x: input print reverse x\nabc\n")
    stdin = stdin.replace('print ask "name? "\n', 'print ask "name? "\n  Ann  \n')
    stdin = stdin.replace('print confirm "sure? "\nprint confirm "sure? "\n',
                          'print confirm "sure? "\nyes\nprint confirm "sure? "\nn\n')
    stdin = stdin.replace('print pick system/ports/input 1\n',
                          'print pick system/ports/input 1\nline one\n')
    stdin += "hidden\n"
    r = subprocess.run([binary, "-q"], input=stdin.encode(), capture_output=True, timeout=30)
    out = r.stdout.decode()
    want = "name? Ann\nsure? true\nsure? false\ncba\nline one\nout\n1 2\n******\nhidden\n"
    check("plain streams: no prompts, input/ask/confirm, ports", out == want,
          "got:\n%r\nwant:\n%r\nstderr: %s" % (out, want, r.stderr.decode()))
    check("plain streams: exit code", r.returncode == 0, str(r.returncode))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    opts = ap.parse_args()
    binary = os.path.join(opts.bin_dir, "tovra-command")
    if not os.path.exists(binary):
        print("no interpreter at " + binary)
        return SKIP
    plain_session(binary)
    if shutil.which("tmux"):
        startup_session(binary)
        terminal_session(binary)
    else:
        print("tmux not installed: terminal session skipped")
    for f in failures:
        print("FAIL: " + f + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
