#!/usr/bin/env python3
"""The exit status of a run: an uncaught error that ends a run ends it with a
non-zero status, whether it came from the script, from --do or from user.r,
with or without -q, and also when the prompt that follows has no one at it
(standard input at its end).  A quit typed after the error, and runs without
an error, end with 0.

Usage: exit_status_driver.py --bin-dir DIR   Exit 0 pass, 1 fail.
"""

import argparse
import os
import subprocess
import sys
import tempfile

TIME_LIMIT = 60


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "tovra-command")
    bad = 0
    with tempfile.TemporaryDirectory(prefix="tovra-exit-") as d:
        plain_home = os.path.join(d, "plain")
        user_home = os.path.join(d, "user")
        for h in (plain_home, user_home):
            os.mkdir(h)
        with open(os.path.join(user_home, "user.r"), "w") as f:
            f.write("Tovra []\n1 / 0\n")
        script = os.path.join(d, "ok.r")
        with open(script, "w") as f:
            f.write('Tovra []\nprint "ran"\n')
        failing = os.path.join(d, "fail.r")
        with open(failing, "w") as f:
            f.write("Tovra []\n1 / 0\n")
        # home, arguments, standard input, expect a non-zero status
        table = [
            (plain_home, ["-s", failing], "", True),
            (plain_home, ["-qs", failing], "", True),
            (plain_home, ["-s", "--do", "1 / 0"], "", True),
            (plain_home, ["-qs", "--do", "1 / 0"], "", True),
            (plain_home, ["-qws", "--do", "1 / 0"], "", True),
            (plain_home, ["-s", "--do", "1 / 0", script], "", True),
            (plain_home, ["-s", "--do", "1 / 0"], "print 2\n", True),
            (plain_home, ["-s", "--do", "1 / 0"], "quit\n", False),
            (user_home, ["-s"], "", True),
            (user_home, ["-qs"], "", True),
            (user_home, ["-s", script], "", True),
            (plain_home, ["-s", "--do", "print 1"], "", False),
            (plain_home, ["-s", script], "", False),
            (plain_home, ["-s"], "1 / 0\n", False),
        ]
        for home, argv, stdin, want_failure in table:
            env = dict(os.environ, HOME=home)
            env.pop("TOVRA_COLD_BOOT", None)
            name = "%s %s <%r" % ("user.r" if home == user_home else "-", " ".join(argv), stdin)
            try:
                r = subprocess.run([binary, *argv], env=env, input=stdin, capture_output=True, text=True,
                                   timeout=TIME_LIMIT, cwd=d)
                status = r.returncode
            except subprocess.TimeoutExpired:
                status = None
            ok = status is not None and status >= 0 and (status != 0) == want_failure
            if ok:
                print("ok %s: %s" % (name, status))
            else:
                print("FAIL %s: status %s, expected %s" % (name, status, "non-zero" if want_failure else 0))
                bad += 1
    print("ok" if not bad else "%d failed" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
