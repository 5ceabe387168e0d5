#!/usr/bin/env python3
"""Replies a peer shapes, as they grow: one head field folded over N lines
(parse-header, import-email, an HTTP answer) and IMAP replies of N lines
(a LOGIN answered with N untagged lines, a LIST of N mailboxes), then the
endless IMAP answers that end at a bound.

Usage: bench/peers.py [BUILD-DIR] [RUNS] [--before OTHER-BUILD-DIR]
Every case is a program of its own, run RUNS times (default 3) under
/usr/bin/time: the best seconds of its own work (start-up not counted) and
the least peak resident memory in MB.  With --before, the cases are run
with a second build too (the folded ones only up to 50,000 lines, its
time growing with their square).  The peers are the stand-ins of the
tests, tests/protocols/shaped_peer.py, on loopback.  Use a Release build.
"""
import os
import subprocess
import sys
import tempfile
import time

from timing import TOVRA_SECONDS, best_parts, write_programs

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = args[0] if args else "build"
runs = int(args[1]) if len(args) > 1 else 3
before = sys.argv[sys.argv.index("--before") + 1] if "--before" in sys.argv else None
if before in args:
    args.remove(before)
here = os.path.dirname(os.path.abspath(__file__))
peer = os.path.join(here, "..", "tests", "protocols", "shaped_peer.py")

PROLOGUE = "Tovra []\n" + TOVRA_SECONDS + """
set [http-port pop-port imap-port cram-port ftp-port] parse read %peer.port none
n: to-integer system/script/args
"""

# name: (sizes, body); the body sets t where its timed work starts.
CASES = {
    "parse-header": ([12500, 25000, 50000, 100000, 200000], """
h: make string! 4 * n append h "A: 1^/" loop n [append h " x^/"]
t: now/precise
parse-header none h
"""),
    "import-email": ([12500, 25000, 50000, 100000, 200000], """
h: make string! 4 * n append h "Subject: a^/" loop n [append h " x^/"] append h "^/body"
t: now/precise
import-email h
"""),
    "http folded": ([12500, 25000, 50000, 100000, 250000], """
t: now/precise
read rejoin [http://127.0.0.1: http-port "/folded/" n]
"""),
    "imap login lines": ([100, 200, 400, 800], """
t: now/precise
close open rejoin [imap://lines- n ":p@127.0.0.1:" imap-port]
"""),
    "imap list": ([10000, 20000, 40000, 80000], """
t: now/precise
p: open rejoin [imap://list- n ":p@127.0.0.1:" imap-port "/*"]
if n <> length? p [print "WRONG"]
close p
"""),
    "imap login flood": ([0], """
t: now/precise
error? try [open rejoin [imap://flood:p@127.0.0.1: imap-port]]
"""),
    "imap cram flood": ([0], """
t: now/precise
error? try [open rejoin [imap://flood:p@127.0.0.1: cram-port]]
"""),
}
FOLDED = ("parse-header", "import-email", "http folded")


def run_case(exe, path, n, cwd):
    cmd = ["/usr/bin/time", "-f", "PEAK %M", "-o", "/dev/stdout", exe, "-qs", path, str(n)]
    best, other, failure = best_parts(cmd, runs, ("work", "PEAK"), cwd=cwd)
    if failure or "work" not in best:
        return "failed: " + (failure or " ".join(other))
    return f"{best['work']:8.3f} s {best['PEAK'] / 1024:8.1f} MB"


def main():
    with tempfile.TemporaryDirectory() as d:
        programs = write_programs(d, {name.replace(" ", "-") + ".r": PROLOGUE + body +
                                      '\nprint ["work" seconds t]\n'
                                      for name, (_, body) in CASES.items()})
        port_file = os.path.join(d, "peer.port")
        server = subprocess.Popen(["/usr/bin/python3", peer, port_file],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while not os.path.exists(port_file):
                time.sleep(0.05)
            builds = [("", os.path.abspath(os.path.join(build, "tovra-command")))]
            if before:
                builds.append(("before ", os.path.abspath(os.path.join(before, "tovra-command"))))
            print(f"{'case':18}{'N':>8}  " + "  ".join(f"{label + 'time, peak':>22}" for label, _ in builds))
            for name, (sizes, _) in CASES.items():
                path = programs[name.replace(" ", "-") + ".r"]
                for n in sizes:
                    cells = []
                    for label, exe in builds:
                        if label and name in FOLDED and n > 50000:
                            cells.append(f"{'(not run)':>22}")
                        else:
                            cells.append(f"{run_case(exe, path, n, d):>22}")
                    print(f"{name:18}{n:>8}  " + "  ".join(cells), flush=True)
        finally:
            server.kill()
            server.wait()


main()
