#!/usr/bin/env python3
"""SIGTERM ends a graphical edition (exit code 143) once its console window is
up, at the window's prompt and after a script has shown a window of its own,
as it does at a terminal: the first one, not a second.

Usage: window_sigterm_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import SKIP, check, interpreter, on_display  # noqa: E402
from xkeys import windows  # noqa: E402


def term_at_prompt(binary, env, script, name):
    """Starts the edition with the script, waits for its console window and
    the script's marker, sends one SIGTERM; answers the exit code (None when
    it did not end) and what it printed."""
    d = tempfile.mkdtemp()
    marker = os.path.join(d, "marker")
    # --do, not a script: after a script the run ends, after --do the prompt comes.
    out = tempfile.TemporaryFile()
    p = subprocess.Popen([binary, "-qvs", "--noinstall", "--do", script.replace("MARKER", marker)],
                         stdin=subprocess.DEVNULL,
                         stdout=out, stderr=subprocess.STDOUT, env=env)
    try:
        ids = windows(env, "^Tovra/View$", wait=True, timeout=30)
        up = bool(ids)
        end = time.time() + 30
        while up and not os.path.exists(marker) and time.time() < end:
            time.sleep(0.05)
        check(name + ": the console window and the script are up", up and os.path.exists(marker), "%r" % (ids,))
        # The prompt comes after the script: give it time to start waiting.
        time.sleep(1.0)
        p.send_signal(signal.SIGTERM)
        try:
            code = p.wait(timeout=15)
        except subprocess.TimeoutExpired:
            code = None
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    out.seek(0)
    return code, out.read().decode("latin-1")


CASES = [
    ("at the console window's prompt", 'print "up" write %MARKER "up"'),
    ("after a window was shown", 'view/new layout [button "b"] print "up" write %MARKER "up"'),
    ("in an event loop", 'print "up" view/new layout [button "b"] write %MARKER "up" do-events'),
]


def main():
    binary = interpreter(tools=("Xvfb", "xdotool"), not_under_torture=True)
    if not binary:
        return SKIP

    def cases(env):
        env = dict(env, XDG_CONFIG_HOME=tempfile.mkdtemp())
        for name, script in CASES:
            code, out = term_at_prompt(binary, env, script, name)
            check(name + ": one SIGTERM ends the run with 143", code == 143, "exit %r: %r" % (code, out[-300:]))
    return on_display(cases, skip_without_display=True)


if __name__ == "__main__":
    sys.exit(main())
