#!/usr/bin/env python3
"""Tray icons on X11, under Xvfb, with a stand-in tray (fake_tray.py).

A script adds two icons through the system port and prints the messages
the clicks queue; xdotool clicks them: a left click activates, a right
click on an icon with a menu pops the menu up and a release on an item
chooses it, a right click on an icon without a menu does nothing.

Usage: tray_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import SKIP, interpreter, start_xvfb  # noqa: E402
HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"   # the Debian interpreter, which sees python3-xlib

SCRIPT = r'''Tovra []
p: system/ports/system
set-modes p [tray: [
    add t [help: "Tovra test" menu: [open: "Open" bar quit: "Quit"]]
    add u [help: "No menu"]
]]
loop 3 [m: none until [wait [p 20] m: pick p 1] print mold m]
set-modes p [tray: [remove t remove u]]
'''


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=30, **kw)


def wait_for(path, text, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and open(path).read().count(text[0]) >= text[1]:
            return True
        time.sleep(0.05)
    return False


def main():
    xlib = run([PY, "-c", "import Xlib"]).returncode == 0
    binary = interpreter(also_missing=[] if xlib else ["python3-xlib"])
    if not binary:
        return SKIP

    tmp = tempfile.mkdtemp()
    xvfb, env = start_xvfb("800x600x24")
    if not xvfb:
        print("FAIL: Xvfb started and took clients")
        return 1
    env = dict(env, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, ".config"))
    log = os.path.join(tmp, "tray.log")
    procs = [xvfb]
    failures = []
    try:
        tray = subprocess.Popen([PY, os.path.join(HERE, "fake_tray.py"), log], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        procs.append(tray)
        if not wait_for(log, ("ready", 1), 30):
            if tray.poll() is not None:
                print(tray.stderr.read()[-2000:])
            print("FAIL: the stand-in tray did not start")
            return 1
        script = os.path.join(tmp, "tray.r")
        with open(script, "w") as f:
            f.write(SCRIPT)
        tovra = subprocess.Popen([binary, "-qws", script], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        procs.append(tovra)
        if not wait_for(log, ("dock", 2)):
            print("FAIL: the icons were not docked")
            return 1
        docks = [l.split()[1] for l in open(log).read().split("\n") if l.startswith("dock")]
        t_icon, u_icon = docks[0], docks[1]

        def click(win, button):
            run(["xdotool", "mousemove", "--window", win, "8", "8", "click", str(button)], env=env)
            time.sleep(0.4)

        click(t_icon, 1)                      # [tray t activate]
        click(u_icon, 3)                      # no menu: nothing
        click(t_icon, 3)                      # the menu opens beside the pointer
        # "Quit" is the third row, below "Open" and the bar.
        run(["xdotool", "mousemove_relative", "--", "20", "34", "click", "1"], env=env)
        # The menu's choice must be taken before the next click: give a slow
        # run time to.
        time.sleep(1.2)
        click(u_icon, 1)                      # [tray u activate]
        out, _ = tovra.communicate(timeout=30)
        lines = [l for l in out.split("\n") if l]
        want = ["[tray t activate]", "[tray t menu quit]", "[tray u activate]"]
        if lines != want or tovra.returncode != 0:
            failures.append("messages: got %r (exit %s), want %r" % (lines, tovra.returncode, want))
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.kill()
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
