#!/usr/bin/env python3
"""Clipboard text between the interpreter and another X client (xclip),
both ways, under Xvfb.

The interpreter's text is Latin-1.  What it offers is read back by xclip as
UTF8_STRING (UTF-8) and as STRING (Latin-1); what xclip offers, as UTF-8 or
as Latin-1, the script reads with `read clipboard://` (which is also what a
field pastes) and logs as binary.  Characters outside Latin-1 come in as
"?".

Usage: clipboard_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from xvfb import check, drive, run  # noqa: E402
from xkeys import LogSession, until  # noqa: E402

# What the script writes: the text as the language writes it, what xclip
# reads as UTF8_STRING and as STRING.
OFFERED = [
    ('"caf^(E9)"', "café".encode(), b"caf\xe9"),
    ('"^(FF)^(A0)a^/b"', "ÿ\u00a0a\nb".encode(), b"\xff\xa0a\nb"),
    ('"plain"', b"plain", b"plain"),
    ('#{C3A9}', "Ã©".encode(), b"\xc3\xa9"),
]

# What xclip offers (the bytes and the target it names) and what the script
# reads.
TAKEN = [
    ("café".encode(), "UTF8_STRING", "#{636166E9}"),
    ("€ 1".encode(), "UTF8_STRING", "#{3F2031}"),
    ("日本".encode(), "UTF8_STRING", "#{3F3F}"),
    ("\U0001F600!".encode(), "UTF8_STRING", "#{3F21}"),
    (b"a\xffb", "UTF8_STRING", "#{613F62}"),
    (b"\xc0\xa9", "UTF8_STRING", "#{3F3F}"),
    ("ÿ\r\nz".encode(), "UTF8_STRING", "#{FF0A7A}"),
    (b"caf\xe9", "STRING", "#{636166E9}"),
]

SCRIPT = r'''Tovra [Title: "clipboard"]
offered: [%s]
n: 0
foreach text offered [
    n: n + 1
    write clipboard:// text
    print ["offered" n]
    until [exists? to-file join "took-" n] [wait 0.02]
]
n: 0
forever [
    n: n + 1
    until [exists? to-file join "go-" n] [wait 0.02]
    print ["read" n mold to binary! read clipboard://]
]
'''


def xclip_out(env, target):
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], capture_output=True, env=env,
                       timeout=20)
    return r.stdout


def touch(tmp, name):
    open(os.path.join(tmp, name), "w").close()


def session(binary, env, tmp):
    script = os.path.join(tmp, "clip.r")
    with open(script, "w") as f:
        f.write(SCRIPT % " ".join(text for text, _, _ in OFFERED))
    with LogSession([binary, "--nowindow", "-qs", script], env, tmp) as s:
        for n, (text, utf8, latin1) in enumerate(OFFERED, 1):
            if s.wait_for("offered %d" % n) is None:
                check("the script offered %s" % text, False, s.text())
                return
            got = until(lambda: xclip_out(env, "UTF8_STRING"), utf8)
            check("%s offered as UTF8_STRING is UTF-8" % text, got == utf8, repr(got))
            got = xclip_out(env, "STRING")
            check("%s offered as STRING is Latin-1" % text, got == latin1, repr(got))
            touch(tmp, "took-%d" % n)
        for n, (data, target, want) in enumerate(TAKEN, 1):
            # xclip stays behind as the owner: do not wait for its output.
            subprocess.run(["xclip", "-i", "-selection", "clipboard", "-t", target], input=data, env=env,
                           timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            until(lambda: run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], env).stdout,
                  lambda t: target in t)
            touch(tmp, "go-%d" % n)
            got = s.wait_for("read %d " % n)
            check("%r offered as %s reads as %s" % (data, target, want), got == "read %d %s" % (n, want),
                  str(got) + s.text()[-300:])


def main():
    return drive(session, ("Xvfb", "xclip"))


if __name__ == "__main__":
    sys.exit(main())
