"""The keystrokes the console drivers send: one table for the terminal
(tmux send-keys names) and the window (xdotool key names), so a test names
a key once, as `enter` or `ctrl+c`, and each driver sends its own form of
it.  A single character stands for itself in both.
"""

KEYS = {
    # name         terminal   window
    "enter":      ("Enter",  "Return"),
    "tab":        ("Tab",    "Tab"),
    "escape":     ("Escape", "Escape"),
    "backspace":  ("BSpace", "BackSpace"),
    "delete":     ("DC",     "Delete"),
    "home":       ("Home",   "Home"),
    "end":        ("End",    "End"),
    "left":       ("Left",   "Left"),
    "right":      ("Right",  "Right"),
    "up":         ("Up",     "Up"),
    "down":       ("Down",   "Down"),
    "space":      ("Space",  "space"),
    "ctrl+a":     ("C-a",    "ctrl+a"),
    "ctrl+c":     ("C-c",    "ctrl+c"),
    "ctrl+v":     ("C-v",    "ctrl+v"),
    "alt+f":      ("M-f",    "alt+f"),
}


def _forms(names, column):
    return [n if len(n) == 1 else KEYS[n][column] for n in names]


def terminal_keys(*names):
    """The names as tmux send-keys takes them."""
    return _forms(names, 0)


def window_keys(*names):
    """The names as xdotool key takes them."""
    return _forms(names, 1)
