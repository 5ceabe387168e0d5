#!/usr/bin/env python3
"""The harness's visible_window, under Xvfb and openbox, while other
windows come and go.

A script shows one window and then opens and closes another over and over,
so that openbox makes and takes down frames all the time.  A single
xdotool search that meets a window going away stops with an X error and
finds nothing; visible_window must find the window that stays, every time,
windows must find it without waiting, and must answer "none" for a name
no window has, never for a search that failed.

Usage: visible_window_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb import check, drive, read_bytes, start_script, window_manager  # noqa: E402
from xkeys import search_once, until, visible_window, windows  # noqa: E402

SCRIPT = r'''Tovra [Title: "target"]
view/new/title layout [text "stays"] "target"
write %ready.txt "up"
forever [
    w: view/new/title layout [text "goes"] "churn"
    unview/only w
    wait 0.02
]
'''

SEARCHES = 20      # rounds of visible_window and windows calls, each must answer right
VANISHED = 10      # single searches that met a window going away, at least


def session(binary, env, tmp):
    with window_manager(env):
        proc = start_script(binary, env, tmp, "churn.r", SCRIPT)
        try:
            up = until(lambda: read_bytes(os.path.join(tmp, "ready.txt")), b"up", 30)
            check("the script shows its window", up == b"up" and proc.poll() is None)
            if up != b"up":
                return
            want = visible_window(env, "^Tovra - target$")
            misses = vanished = searches = 0
            wrong = []
            end = time.time() + 120
            while (searches < SEARCHES or vanished < VANISHED) and time.time() < end:
                _, done = search_once(env, "^Tovra - target$", visible=True)
                vanished += not done
                searches += 1
                misses += visible_window(env, "^Tovra - target$") != want
                found, none = windows(env, "^Tovra - target$", visible=True), windows(env, "^Tovra - none$")
                if want not in (found or []) or none != []:
                    wrong.append((found, none))
            check("the windows came and went under single searches", vanished >= VANISHED,
                  "%d of %d searches met a window going away" % (vanished, searches))
            check("visible_window finds the shown window while others come and go",
                  want is not None and misses == 0, "%d of %d searches missed it" % (misses, searches))
            check("windows finds the shown window, and none for a name no window has, while others come and go",
                  not wrong, "%d of %d wrong: %r" % (len(wrong), searches, wrong[:5]))
        finally:
            proc.kill()
            proc.wait()


def main():
    return drive(session, tools=("Xvfb", "xdotool", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
