"""The console scenarios both front ends run, written once: the terminal
(console_driver.py, a tmux pane) and the X11 window
(console_window_driver.py) type the same lines and keys and must then show
the same text.  A front end gives `type(text)` (a line ends with "\\n",
sent as Enter), `key(*names)` (names of console_keys.py), `wait_for(text)`
(the screen's text once it holds text, or at the timeout) and `interrupt`,
the key that stops a running loop there.
"""

import time

# Each: what it checks, the steps, the text the screen must then hold.
# A step is ("type", text), ("key", name...), ("sleep", seconds) or
# ("interrupt",).
SCENARIOS = [
    ("edited with Home/End/Left/Delete",
     [("type", "rint 4x2"), ("key", "home"), ("type", "p"),
      ("key", "end", "left", "left", "delete", "enter")],
     ">> print 42\n42\n"),
    ("loop interrupted",
     [("type", "forever [n: 1]\n"), ("sleep", 0.5), ("interrupt",)],
     "(escape)"),
    ("prompt after escape",
     [("type", "print 6 * 7\n")],
     ">> print 6 * 7\n42\n"),
]


EDITING = ["edited with Home/End/Left/Delete"]
ESCAPE = ["loop interrupted", "prompt after escape"]


def run_scenarios(front, check, names):
    """Runs the scenarios named on front, in the table's order, each result
    through check(what, ok, detail)."""
    for what, steps, want in SCENARIOS:
        if what not in names:
            continue
        for step in steps:
            if step[0] == "type":
                front.type(step[1])
            elif step[0] == "key":
                front.key(*step[1:])
            elif step[0] == "sleep":
                time.sleep(step[1])
            else:
                front.key(front.interrupt)
        screen = front.wait_for(want)
        check(what, want in screen, screen)
