#!/usr/bin/env python3
"""The desktop of a graphical edition, under Xvfb.

tovra-view started with no script opens the desktop.  A user.r in the home
folder (loaded before the desktop) logs where the faces of each window are;
the driver types a URL of a loopback web server into the desktop's URL
line: the text must open in the editor and land in the cache under the
view root.  -v must keep the desktop closed.

Usage: desktop_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from xvfb import SKIP, check, interpreter, on_display, run  # noqa: E402
from xkeys import keys, mapped, type_text, visible_window, windows  # noqa: E402

USER_R = r'''Tovra [Title: "user"]
print "user.r loaded"
shown: copy []
insert-event-func func [f e] [
    if all [e/type = 'active not find shown e/face] [
        append shown e/face
        foreach face e/face/pane [
            print reform ["in" e/face/text face/style face/offset face/size]
            if face/style = 'text-list [print reform ["lines" e/face/text mold face/texts]]
        ]
    ]
    e
]
'''


def wait_file(path, needle, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path):
            with open(path, "rb") as f:
                t = f.read().decode("utf-8", "replace")
            if needle in t:
                return t
        time.sleep(0.1)
    return None


def window(env, title, seconds=15):
    wid = visible_window(env, "^Tovra - " + title + "$", seconds)
    if wid:
        mapped(env, wid)
    return wid


def session(binary, env, tmp, web_port):
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    with open(os.path.join(home, "user.r"), "w") as f:
        f.write(USER_R)
    env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    log_path = os.path.join(tmp, "log.txt")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([binary, "-qw"], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                env=env, cwd=tmp)
        try:
            wid = window(env, "Desktop")
            check("the desktop opens when no script is given", wid is not None,
                  open(log_path, "rb").read().decode("utf-8", "replace"))
            if not wid:
                return
            run(["xdotool", "windowfocus", "--sync", wid], env)
            text = wait_file(log_path, "in Desktop field")
            check("the desktop's faces are logged", text is not None,
                  open(log_path, "rb").read().decode("utf-8", "replace"))
            text = wait_file(log_path, 'lines Desktop ["Local"') or ""
            check("the desktop lists both the Local folder and the public cache",
                  'lines Desktop ["Local" "Public cache"' in text, text[-300:])
            if not text:
                return
            field = None
            for line in text.splitlines():
                parts = line.split()
                if len(parts) == 5 and parts[:3] == ["in", "Desktop", "field"]:
                    (x, y), (w, h) = (map(int, parts[3].split("x")), map(int, parts[4].split("x")))
                    field = (x + w // 2, y + h // 2)
            run(["xdotool", "mousemove", "--window", wid, str(field[0]), str(field[1])], env)
            run(["xdotool", "click", "1"], env)
            # The server keeps the click and the keys in order: the field
            # has the keyboard when they come.  Return opens a window.
            url = "http://127.0.0.1:%d/page.txt" % web_port
            type_text(env, wid, url, delay=10)
            keys(env, wid, "Return")
            eid = window(env, "Editor")
            check("a text URL opens in the editor", eid is not None,
                  open(log_path, "rb").read().decode("utf-8", "replace"))
            cached = os.path.join(tmp, "public", "127.0.0.1-%d" % web_port, "page.txt")
            t = wait_file(cached, "from the web", 5)
            check("the text is kept in the cache under the view root", t is not None, cached)
            run(["xdotool", "windowclose", wid], env)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()

    # -v: no desktop, the console's prompt instead (here: input ends).
    r = subprocess.run([binary, "-qvw"], stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                       cwd=tmp, timeout=30)
    desktops = windows(env, "^Tovra - Desktop$")
    check("-v keeps the desktop closed", desktops == [], repr(desktops) + " " + r.stdout + r.stderr)


def main():
    binary = interpreter()
    if not binary:
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        web = os.path.join(tmp, "web")
        os.makedirs(web)
        with open(os.path.join(web, "page.txt"), "w") as f:
            f.write("from the web\n")
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass
        handler = functools.partial(Quiet, directory=web)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            return on_display(lambda env: session(binary, env, tmp, server.server_address[1]))
        finally:
            server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
