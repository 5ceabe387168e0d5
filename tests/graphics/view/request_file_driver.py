#!/usr/bin/env python3
"""The file requester (`local-request-file`) against a stand-in zenity.

A zenity script on PATH records the argument vector it was given and
answers with chosen paths (or cancels with status 1); the interpreter must
pass the title, start file, filters and flags as separate arguments, fill
the parameter block from the answer, and count a missing zenity as
cancelled.

Usage: request_file_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import subprocess
import sys
import tempfile

failures = []

SCRIPT = r'''Tovra []
p: reduce ["Pick; it" "OK" %DIR/ [%start.txt] ["Text" "All"] [["*.txt" "*.r"] ["*"]] ONLY SAVE]
print mold local-request-file p
print mold p/3
print mold p/4
'''

VIEW_SCRIPT = r'''Tovra []
print mold request-file/title/file/filter "Pick" "OK" %DIR/start.txt "*.txt"
'''

VIEW_SCRIPT_ONLY = r'''Tovra []
print mold request-file/only/save/file %DIR/
'''

FAKE = r'''#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$ARGS_OUT"
echo "Gtk-WARNING **: stand-in warning" >&2
[ -n "$ANSWER_STATUS" ] && exit "$ANSWER_STATUS"
printf '%b' "$ANSWER"
'''


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    opts = ap.parse_args()
    binary = os.path.join(opts.bin_dir, "tovra-view")
    if not os.path.exists(binary):
        print("skipped: no " + binary)
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        zenity = os.path.join(bindir, "zenity")
        with open(zenity, "w") as f:
            f.write(FAKE)
        os.chmod(zenity, 0o755)
        args_out = os.path.join(tmp, "args.txt")

        def request(answer, only="false", save="false", status="", path=None, script=SCRIPT):
            text = script
            script = os.path.join(tmp, "req.r")
            with open(script, "w") as f:
                f.write(text.replace("%DIR", "%" + tmp).replace("ONLY", only).replace("SAVE", save))
            if os.path.exists(args_out):
                os.remove(args_out)
            env = dict(os.environ, PATH=path if path is not None else bindir + ":" + os.environ.get("PATH", ""),
                       ARGS_OUT=args_out, ANSWER=answer, ANSWER_STATUS=status)
            env.pop("DISPLAY", None)
            r = subprocess.run([binary, "-qs", script], capture_output=True, text=True, timeout=30, env=env)
            argv = open(args_out).read().splitlines() if os.path.exists(args_out) else None
            check("the requester's warnings stay off standard error", "Gtk-WARNING" not in r.stderr, r.stderr)
            return r.stdout.splitlines(), argv

        out, argv = request(tmp + "/sub/a.txt\\n" + tmp + "/sub/b c.r\\n")
        check("two files chosen", out == ["true", "%" + tmp + "/sub/", "[%a.txt %b%20c.r]"], repr(out))
        want = ["--file-selection", "--title=Pick; it", "--filename=" + tmp + "/start.txt", "--separator=\n"]
        check("argument vector", argv is not None and argv[:3] == want[:3] and "--multiple" in argv
              and "--file-filter=Text (*.txt; *.r) | *.txt *.r" in argv
              and "--file-filter=All (*.*) | *" in argv, repr(argv))
        out, argv = request(tmp + "/one.txt\\n", only="true", save="true")
        check("one file, save", out == ["true", "%" + tmp + "/", "[%one.txt]"], repr(out))
        check("save asks for a save dialog, no multiple", argv is not None and "--save" in argv
              and "--multiple" not in argv, repr(argv))
        out, argv = request("", status="1")
        check("cancel", out[:1] == ["false"] and out[2:3] == ["[%start.txt]"], repr(out))
        # The requester of the layout scripts over the native.
        out, argv = request(tmp + "/sub/a.txt\\n" + tmp + "/sub/b.r\\n", script=VIEW_SCRIPT)
        check("request-file answers the chosen files", out == ["[%" + tmp + "/sub/a.txt %" + tmp + "/sub/b.r]"],
              repr(out))
        check("request-file passes its title, start file and filter", argv is not None
              and "--title=Pick" in argv and "--filename=" + tmp + "/start.txt" in argv
              and "--file-filter=*.txt (*.txt) | *.txt" in argv and "--multiple" in argv, repr(argv))
        out, argv = request(tmp + "/one.r\\n", script=VIEW_SCRIPT_ONLY)
        check("request-file/only/save answers one file", out == ["%" + tmp + "/one.r"], repr(out))
        check("request-file/save asks for a save dialog", argv is not None and "--save" in argv, repr(argv))
        out, argv = request("", status="1", script=VIEW_SCRIPT)
        check("request-file answers none when cancelled", out == ["none"], repr(out))
        out, argv = request(tmp + "/x\\n", path="/nonexistent")
        check("no zenity counts as cancelled", out[:1] == ["false"] and argv is None, repr(out))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
