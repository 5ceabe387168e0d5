#!/usr/bin/env python3
"""The console window on X11, under Xvfb.

A graphical edition with no terminal opens its console window.  xdotool
types into it; the window's text is read back by selecting all and copying
(xclip reads the CLIPBOARD selection), which checks output, copy and the
selection at once; a paste comes from xclip; xwd shows that text is drawn.

Usage: console_window_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from console_keys import window_keys  # noqa: E402
from console_scenarios import EDITING, ESCAPE, run_scenarios  # noqa: E402
from xvfb import SKIP, check, interpreter, on_display, run  # noqa: E402
from xkeys import gone, windows  # noqa: E402


def dark_pixels(xwd):
    """Counts the dark pixels of an xwd dump of a 24/32-bit window."""
    hdr = struct.unpack(">25I", xwd[:100])
    header_size, width, height = hdr[0], hdr[4], hdr[5]
    bits_per_pixel, bytes_per_line, ncolors = hdr[11], hdr[12], hdr[19]
    if bits_per_pixel != 32:
        return -1
    data = xwd[header_size + 12 * ncolors:]
    dark = 0
    for y in range(height):
        row = data[y * bytes_per_line: y * bytes_per_line + width * 4]
        for x in range(0, len(row), 4):
            if row[x] + row[x + 1] + row[x + 2] < 300:
                dark += 1
    return dark


class Session:
    def __init__(self, binary, env):
        self.env = env
        self.out = tempfile.TemporaryFile()
        # A first start at a display would otherwise open the installer.
        self.proc = subprocess.Popen([binary, "-qv", "--noinstall"], stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT, env=self.env)
        ids = windows(self.env, "^Tovra/View$", wait=True)
        self.win = ids[0] if ids else None

    def x(self, *args, **kw):
        return run(list(args), self.env, **kw)

    def type(self, text):
        self.x("xdotool", "windowfocus", "--sync", self.win)
        self.x("xdotool", "type", "--delay", "15", text)

    def key(self, *keys):
        self.x("xdotool", "windowfocus", "--sync", self.win)
        self.x("xdotool", "key", *window_keys(*keys))

    def text(self):
        self.key("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        return self.x("xclip", "-o", "-selection", "clipboard").stdout

    def wait_text(self, want, timeout=8.0):
        return self.wait_until(lambda t: want in t, timeout)

    # The front end of the shared scenarios (console_scenarios.py).
    interrupt = "escape"

    def wait_for(self, want):
        return self.wait_text(want)

    def wait_until(self, done, timeout=8.0):
        end = time.time() + timeout
        t = ""
        while time.time() < end:
            t = self.text()
            if done(t):
                break
            time.sleep(0.2)
        return t


def session(binary, env):
    config = tempfile.mkdtemp(prefix="tovra-console-window-")
    # Settings go to a store of the test's own.
    env = dict(env, XDG_CONFIG_HOME=config)
    s = None
    try:
        s = Session(binary, env)
        check("window opened", s.win is not None)
        if s.win is None:
            return
        if shutil.which("xprop"):
            cls = s.x("xprop", "-id", s.win, "WM_CLASS").stdout
            check("the console window carries its class", '"tovra", "Tovra"' in cls, cls)

        s.type("print 1 + 2\n")
        t = s.wait_text("\n3\n")
        check("typed and evaluated", ">> print 1 + 2\n3\n>>" in t, t)

        # Editing keys of the window reach the line editor.
        run_scenarios(s, check, EDITING)
        s.key("up", "up", "enter")
        # The first answer is already on the screen: wait for the second.
        t = s.wait_until(lambda t: t.count("\n3\n") == 2)
        check("history", t.count("\n3\n") == 2, t)

        # Paste from another client: TAB becomes a space, continuation prompts.
        # xclip stays behind as the owner: do not wait for its output.
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], env=s.env, timeout=20,
                       input=b"x: [\n\t10 20\n]\nprint x/2 + 1\n",
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        s.key("ctrl+v")
        t = s.wait_text("\n21\n")
        check("pasted block", ">> x: [\n[     10 20\n[    ]\n" in t and "\n21\n" in t, t)

        # The right button's menu: Copy (of the selection), then Paste.
        s.key("ctrl+a")
        s.x("xdotool", "mousemove", "--window", s.win, "100", "100", "click", "3")
        time.sleep(0.3)
        s.x("xdotool", "mousemove_relative", "--sync", "10", "8", "click", "1")
        time.sleep(0.3)
        t = s.x("xclip", "-o", "-selection", "clipboard").stdout
        check("menu copy", ">> print 1 + 2\n3\n>> print 42\n" in t, t)
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], env=s.env, timeout=20,
                       input=b"print 3 * 3\n", stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        s.x("xdotool", "mousemove", "--window", s.win, "100", "100", "click", "3")
        time.sleep(0.3)
        s.x("xdotool", "mousemove_relative", "--sync", "10", "32", "click", "1")
        t = s.wait_text("\n9\n")
        check("menu paste", ">> print 3 * 3\n9\n" in t, t)

        # Settings from the File menu: a fixed terminal width of 30 columns.
        s.key("alt+f")
        time.sleep(0.5)
        s.x("xdotool", "key", "s")
        time.sleep(0.5)
        d = windows(s.env, "^Terminal Settings$", visible=True, wait=True) or []
        check("settings dialog opened", len(d) == 1, str(d))
        if d:
            # Once the dialog has the focus, its keys go through the server
            # (not `key --window`: xdotool would send a release the server
            # never sees when the focus moves on the press), then wait until
            # Return has closed it (a slow run, such as under collector
            # torture, takes a while).
            end = time.time() + 15
            while time.time() < end and s.x("xdotool", "getwindowfocus").stdout.strip() != d[0]:
                time.sleep(0.1)
            keys = window_keys("tab", *["backspace"] * 5, "3", "0", "tab", "space", "enter")
            s.x("xdotool", "key", *keys)
            gone(s.env, "^Terminal Settings$", timeout=15)
            s.type('print "%s"\n' % ("w" * 40))
            # The echo of the typed line wraps too: wait for the printed
            # answer itself, not for any run of w's.
            want = "\n" + "w" * 30 + "\n" + "w" * 10 + "\n"
            t = s.wait_text(want, timeout=15.0)
            check("terminal width setting", want in t, t)

        # The output port writes into the window.
        s.type('insert system/ports/output "out^/"\n')
        t = s.wait_text("\nout\n")
        check("output port", "\nout\n" in t, t)

        # Escape interrupts a loop that prints nothing.
        run_scenarios(s, check, ESCAPE)

        # Text is drawn: dark pixels in the window.
        r = subprocess.run(["xwd", "-silent", "-id", s.win], capture_output=True,
                           env=s.env, timeout=20)
        n = dark_pixels(r.stdout)
        check("text drawn", n > 500 or n == -1, "dark pixels: %d" % n)

        s.type("quit\n")
        try:
            code = s.proc.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        check("quit ends the process", code == 0, str(code))

        # Closing the window closes the console: the prompt loop ends.
        s = Session(binary, env)
        time.sleep(0.5)
        s.x("xdotool", "windowclose", s.win)
        try:
            code = s.proc.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        check("closing the window ends the console", code == 0, str(code))
    finally:
        if s and s.proc.poll() is None:
            s.proc.kill()
        shutil.rmtree(config, ignore_errors=True)


def main():
    binary = interpreter(tools=["Xvfb", "xdotool", "xclip", "xwd"])
    if not binary:
        return SKIP
    return on_display(lambda env: session(binary, env))


if __name__ == "__main__":
    sys.exit(main())
