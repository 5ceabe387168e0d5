#!/usr/bin/env python3
"""Windows of faces on X11, under Xvfb, with and without a window manager.

A script opens a window holding a button face and logs what reaches the
feel functions; xdotool moves, clicks, double-clicks, scrolls, types and
closes, and the log must show each event in order.  The window's pixels
(xwd) must equal `to image!` of the same face, which the script writes as
RGB bytes.  With openbox the window must also move and resize through the
window manager and report it.

Usage: windows_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import SKIP, WM_READY, NotReady, grab, interpreter, start_xvfb, window_manager  # noqa: E402
from xkeys import LogSession, keys, until, visible_window  # noqa: E402

failures = []

SCRIPT = r'''Tovra [Title: "faces"]
out: func [x] [print reform x]
btn: make face [
    offset: 10x10 size: 60x30 color: 255.0.0 text: "btn"
    edge: make edge [size: 2x2 color: 128.128.128 effect: 'bevel]
    feel: make face/feel [
        engage: func [f a e] [
            either find [key scroll-line scroll-page] a [
                out ["engage" a mold e/key e/offset e/shift e/control]
            ] [
                out ["engage" a e/offset e/double-click]
            ]
            if all [a = 'key e/key = #"s"] [
                win-image: to image! win
                write/binary %SHOT win-image/rgb
                out ["shot" win-image/size]
            ]
            if all [a = 'key e/key = #"h"] [
                btn/color: 0.255.0 show btn
                out ["shown" btn/color]
            ]
            if all [a = 'key e/key = #"k"] [
                hide btn
                out ["hidden" btn/show?]
            ]
        ]
        over: func [f o p] [out ["over" o]]
    ]
]
win: make face [
    offset: 100x100 size: 200x100 color: 0.0.255 edge: none text: "win" pane: reduce [btn]
    options: [resize]
    feel: make face/feel [
        detect: func [f e] [
            if find [resize offset close] e/type [out ["window" e/type]]
            e
        ]
    ]
]
system/view/focal-face: btn
system/view/caret: copy ""
view/new win
out ["ready" win/size]
do-events
out ["closed" length? system/view/screen-face/pane]
quit
'''


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


def run(args, env, timeout=20):
    try:
        return subprocess.run(args, capture_output=True, text=True, errors="replace", timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, -1, "", "timed out")


class Session(LogSession):
    def __init__(self, binary, env, tmp):
        self.shot = os.path.join(tmp, "shot.rgb")
        script = os.path.join(tmp, "faces.r")
        with open(script, "w") as f:
            f.write(SCRIPT.replace("%SHOT", '%"' + self.shot + '"'))
        super().__init__([binary, "--nowindow", "-qs", script], env, tmp)

    def x(self, *args):
        return run(["xdotool"] + list(args), self.env)

    def grab(self, wid, ready):
        """The window's pixels (rgb, width, height) once ready(them) holds,
        or the last ones seen: the screen may lag behind the log."""
        return until(lambda: grab(self.env, wid), lambda sh: sh[0] is not None and ready(*sh))


def session(binary, env, tmp, with_wm):
    s = Session(binary, env, tmp)
    try:
        t = s.wait_through("ready")
        check("the script opened its window", t is not None, s.text())
        if t is None:
            return
        wid = visible_window(env, "^Tovra - win$")
        check("the window is mapped with its title", wid is not None, env.get("DISPLAY", ""))
        if not wid:
            return
        cls = run(["xprop", "-id", wid, "WM_CLASS"], env).stdout
        check("the window carries its class", '"tovra", "Tovra"' in cls, cls)
        if with_wm:
            for _ in range(100):
                if run(["xdotool", "getwindowfocus"], env).stdout.strip() == wid:
                    break
                s.x("windowfocus", wid)
                time.sleep(0.05)
        else:
            s.x("windowfocus", "--sync", wid)
        s.mark = len(s.text())

        # Pointer: enter the button, press, drag out and back, release.
        s.x("mousemove", "--window", wid, "20", "20")
        check("over true on entering", s.wait_through("over true") is not None, s.text()[s.mark:])
        s.x("mousedown", "1")
        t = s.wait_through("engage down")
        check("down reaches engage", t is not None, s.text()[s.mark:])
        s.x("mousemove", "--window", wid, "150", "80")
        check("away while dragged outside", s.wait_through("engage away") is not None, s.text()[s.mark:])
        s.x("mousemove", "--window", wid, "30", "25")
        check("over while dragged back", s.wait_through("engage over") is not None, s.text()[s.mark:])
        s.x("mouseup", "1")
        t = s.wait_through("engage up 20x15")
        check("up reaches engage, offset relative to the face", t is not None, s.text())
        # A double click: the second press carries the flag.
        s.x("click", "--repeat", "2", "--delay", "100", "1")
        t = s.wait_through("engage up", 5)
        t2 = s.wait_through("engage up", 5)
        both = (t or "") + (t2 or "")
        check("double click", "engage down 20x15 false" in both and "engage down 20x15 true" in both, both)
        # Wheel and keys go to the focal face.
        s.x("click", "5")
        t = s.wait_through("engage scroll-line")
        t = (t or "") + (s.wait_through("\n") or "")
        check("wheel toward the user scrolls 3 lines", "none 0x3" in t, t)
        keys(env, wid, "a")
        t = s.wait_through("engage key") or ""
        t += s.wait_through("\n") or ""
        check("a key reaches the focal face", '#"a"' in t, t)
        keys(env, wid, "Right")
        t = (s.wait_through("engage key") or "") + (s.wait_through("\n") or "")
        check("special keys arrive as words", "right" in t, t)

        # The screen holds what `to image!` of the window face gives.
        s.x("mousemove", "--window", wid, "190", "90")
        keys(env, wid, "s")
        t = s.wait_through("shot")
        check("the script wrote its image", t is not None, s.text())
        want = open(s.shot, "rb").read() if os.path.exists(s.shot) else b""
        rgb, w, h = s.grab(wid, lambda rgb, w, h: rgb == want)
        check("xwd of the window equals to image! of its face", rgb == want and (w, h) == (200, 100),
              "xwd %dx%d, %d bytes; image %d bytes" % (w, h, len(rgb or b""), len(want)))
        # A redraw after show reaches the screen.
        keys(env, wid, "h")
        s.wait_through("shown")
        rgb, w, h = s.grab(wid, lambda rgb, w, h: rgb[(20 * w + 30) * 3:(20 * w + 30) * 3 + 3] == bytes((0, 255, 0)))
        if rgb:
            i = (20 * w + 30) * 3
            check("show repaints the screen", rgb[i:i + 3] == bytes((0, 255, 0)), repr(rgb[i:i + 3]))

        if with_wm:
            s.x("windowsize", wid, "300", "150")
            t = s.wait_through("window resize")
            check("resize through the window manager", t is not None, s.text()[s.mark:])
            # The resized window is drawn again at its new size.
            keys(env, wid, "s")
            t = s.wait_through("shot 300x150")
            check("the face takes the new size", t is not None, s.text()[s.mark:])
            want = open(s.shot, "rb").read() if os.path.exists(s.shot) else b""
            rgb, w, h = s.grab(wid, lambda rgb, w, h: rgb == want)
            check("xwd of the resized window equals to image! of its face", rgb == want and (w, h) == (300, 150),
                  "xwd %dx%d, %d bytes; image %d bytes" % (w, h, len(rgb or b""), len(want)))
            s.x("windowmove", wid, "40", "50")
            t = s.wait_through("window offset")
            check("move through the window manager", t is not None, s.text()[s.mark:])

        # Hiding a face uncovers the window under it, on the screen too.
        keys(env, wid, "k")
        s.wait_through("hidden false")
        rgb, w, h = s.grab(wid, lambda rgb, w, h: rgb[(20 * w + 30) * 3:(20 * w + 30) * 3 + 3] == bytes((0, 0, 255)))
        if rgb:
            i = (20 * w + 30) * 3
            check("hide repaints the screen", rgb[i:i + 3] == bytes((0, 0, 255)), repr(rgb[i:i + 3]))

        # Closing the window ends do-events.
        if with_wm:
            keys(env, wid, "alt+F4")
        else:
            run(["xdotool", "windowclose", wid], env)
        if with_wm:
            t = s.wait_through("closed 0", 10)
            check("close event ends the event loop", t is not None, s.text()[s.mark:])
    finally:
        s.stop()


SECURE = r'''Tovra []
secure [envr ask]
write %OUT either error? try [set-env "TOVRA_X" "1"] ["refused"] ["allowed"]
quit
'''


def security_dialog(binary, env, tmp):
    """The security requester on the display answers for a script with no terminal."""
    for key, want in (("y", "allowed"), ("n", "refused"), ("q", None)):
        out = os.path.join(tmp, "answer-" + key)
        script = os.path.join(tmp, "secure-" + key + ".r")
        with open(script, "w") as f:
            f.write(SECURE.replace("%OUT", '%"' + out + '"'))
        proc = subprocess.Popen([binary, "-qs", script], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env, cwd=tmp)
        try:
            rid = visible_window(env, "^Tovra - Security Check$")
            check("the security requester opens (%s)" % key, rid is not None)
            if rid:
                cls = run(["xprop", "-id", rid, "WM_CLASS"], env).stdout
                check("the security requester carries its class", '"tovra", "Tovra"' in cls, cls)
                keys(env, rid, key)
            try:
                code = proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                code = None
            got = open(out).read() if os.path.exists(out) else None
            check("answer %s gives %s" % (key, want), got == want and code is not None, "%r, exit %r" % (got, code))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def main():
    binary = interpreter(tools=["Xvfb", "xdotool", "xwd"])
    if not binary:
        return SKIP
    modes = [False] + ([True] if shutil.which("openbox") else [])
    for with_wm in modes:
        xvfb, env = start_xvfb()
        if not xvfb:
            failures.append("Xvfb started and took clients")
            break
        try:
            with window_manager(env) if with_wm else contextlib.nullcontext():
                with tempfile.TemporaryDirectory() as tmp:
                    before = len(failures)
                    session(binary, env, tmp, with_wm)
                    if not with_wm:
                        security_dialog(binary, env, tmp)
                    for i in range(before, len(failures)):
                        failures[i] = ("[openbox] " if with_wm else "[no window manager] ") + failures[i]
        except NotReady as e:
            check(WM_READY, False, str(e))
        finally:
            xvfb.kill()
            xvfb.wait()
    for f in failures:
        print("FAIL: " + f)
    if not shutil.which("openbox"):
        print("note: openbox not installed, ran without a window manager only")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
