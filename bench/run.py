#!/usr/bin/env python3
"""Tovra against Lua 5.4, Python 3 and Tcl 8.6: the benchmark suite.

Usage: bench/run.py [--build DIR] [--runs N] [--only NAME,NAME] [--cpu] [--markdown]

Every benchmark in bench/suite is one program per language (NAME.r, NAME.lua,
NAME.py, NAME.tcl) doing the same work and printing the same result.  Each
program runs once as a warm-up, whose output must agree with every other
language's, then N more times (default 5; start-up runs 4N times).  The table
shows the median wall time of each, Tovra's ratio to each peer, and the peak
resident memory (the largest of the timed runs, as /usr/bin/time reports it;
it starts each program).  The programs run in a scratch directory, which
holds the 100 MB data file the "files" benchmark reads.

Targets checked at the end: every benchmark faster than Python and Tcl; the
geometric mean of Tovra/Lua at most 1.0; fib, loop and method at most 2x
Lua's; start-up at most 1.5x Lua's, the process launch counted (its row keeps
the launch overhead the others have taken off); peak memory at most Python's
on every benchmark.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUITE = os.path.join(HERE, "suite")
ORDER = ["startup", "fib", "loop", "method", "strings", "block", "map",
         "trees", "parse", "moldload", "files"]
# Tovra/Lua ceilings of the rows that have one, and of the geometric mean.
LUA_LIMITS = {"startup": 1.5, "fib": 2.0, "loop": 2.0, "method": 2.0}
GEO_LIMIT = 1.0

PEERS = [("lua", "lua5.4", ".lua"), ("python", "/usr/bin/python3", ".py"),
         ("tcl", "tclsh", ".tcl")]
DATA_FILE = "bench-data.txt"
DATA_SIZE = 100 * 1024 * 1024
TIMEOUT = 300
CPU_TIME = False   # --cpu: user + system time instead of wall time
TIME = "/usr/bin/time"   # forks from a small process, so its peak RSS is the program's own


def make_data(path):
    """About 100 MB of ASCII lines of varying length."""
    words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta",
             "theta", "iota", "kappa"]
    with open(path, "w") as f:
        written, i = 0, 0
        chunk = []
        while written < DATA_SIZE:
            i += 1
            line = "line %d %s\n" % (i, " ".join(words[: 3 + i % 8]))
            chunk.append(line)
            written += len(line)
            if len(chunk) == 10000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))


def run_once(cmd, cwd):
    """Run cmd; return (seconds, peak RSS in KiB, stdout, exit code).

    The program is started by /usr/bin/time: a child forked from this
    (much larger) Python process would count Python's pages in its peak.
    """
    out = tempfile.TemporaryFile()
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        # Waited for without a timeout, which would make subprocess poll
        # every 50 ms and round every time up to the next poll; a timer
        # kills a program that runs too long.
        start = time.perf_counter()
        proc = subprocess.Popen([TIME, "-f", "%M %U %S", "-o", rss.name] + cmd, cwd=cwd,
                                stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        expired = threading.Event()
        timer = threading.Timer(TIMEOUT, lambda: (expired.set(), proc.kill()))
        timer.start()
        try:
            code = proc.wait()
        finally:
            timer.cancel()
        seconds = time.perf_counter() - start
        if expired.is_set():
            code = -1
        fields = rss.read().split("\n")
        last = [l for l in fields if l.strip()][-1:] or ["0 0 0"]
        try:
            kb, user, system = last[0].split()
            kb = int(kb)
            if CPU_TIME:
                seconds = float(user) + float(system)
        except ValueError:
            kb = 0
    out.seek(0)
    text = out.read().decode("utf-8", "replace")
    return seconds, kb, text, code


def normal(text):
    return " ".join(text.split())


def fmt_time(s):
    return "-" if s is None else ("%.3f" % s)


def fmt_ratio(r):
    return "-" if r is None else ("%.2f" % r)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build-bench"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--cpu", action="store_true",
                    help="time by user + system CPU seconds (steadier on a busy machine)")
    ap.add_argument("--markdown", action="store_true",
                    help="print the table as Markdown (for a note in bench/notes/)")
    args = ap.parse_args()
    global CPU_TIME
    CPU_TIME = args.cpu

    tovra = os.path.abspath(os.path.join(args.build, "tovra-command"))
    if not os.access(TIME, os.X_OK):
        sys.exit("bench: %s is needed (Debian package time)" % TIME)
    if not os.access(tovra, os.X_OK):
        sys.exit("bench: no interpreter at %s (build Release first)" % tovra)
    impls = [("tovra", tovra, ".r")]
    for name, exe, ext in PEERS:
        if shutil.which(exe):
            impls.append((name, exe, ext))
        else:
            print("bench: %s not installed; its column is empty" % exe)
    names = [n for n in ORDER if not args.only or n in args.only.split(",")]

    work = tempfile.mkdtemp(prefix="tovra-bench-")
    try:
        if "files" in names:
            make_data(os.path.join(work, DATA_FILE))
        # The programs run beside the data: Tovra resolves a relative file
        # against the script's own folder.
        for f in os.listdir(SUITE):
            shutil.copy(os.path.join(SUITE, f), work)
        # Starting a program through /usr/bin/time from here costs a few
        # milliseconds that are no one's: measured on /bin/true, taken off.
        overhead = 0.0 if CPU_TIME else statistics.median(
            run_once(["/bin/true"], work)[0] for _ in range(15))
        print("  launch overhead %.1f ms (subtracted, except from start-up)" % (overhead * 1000),
              file=sys.stderr)
        results = {}
        failed = False
        for bench in names:
            runs = args.runs * 4 if bench == "startup" else args.runs
            outputs = {}
            row = {}
            for name, exe, ext in impls:
                script = os.path.join(work, bench + ext)
                cmd = [exe, "-qws", script] if name == "tovra" else [exe, script]
                _, _, text, code = run_once(cmd, work)
                if code != 0:
                    print("bench: %s %s failed (exit %d):\n%s" % (bench, name, code, text[-2000:]))
                    failed = True
                    continue
                outputs[name] = normal(text)
                times, rss = [], []
                for _ in range(runs):
                    s, kb, _, _ = run_once(cmd, work)
                    # Start-up is compared with the launch counted: taken
                    # off, what is left of Lua's is within the noise.
                    times.append(s if bench == "startup" else max(s - overhead, 0.0001))
                    rss.append(kb)
                row[name] = (statistics.median(times), max(rss))
            if len(set(outputs.values())) > 1:
                print("bench: %s results disagree:" % bench)
                for k, v in outputs.items():
                    print("  %-7s %s" % (k, v[:200]))
                failed = True
            results[bench] = row
            print("  %-9s %s" % (bench, "  ".join(
                "%s %.3fs %.1fMB" % (k, v[0], v[1] / 1024) for k, v in row.items())),
                file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    report(results, [i[0] for i in impls], args.markdown)
    return 1 if failed else 0


def report(results, names, markdown):
    peers = [n for n in names if n != "tovra"]
    head = ["benchmark"] + ["%s s" % n for n in names] + \
        ["T/%s" % n for n in peers] + ["MB %s" % n for n in names]
    rows = []
    lua_ratios = []
    misses = []
    for bench, row in results.items():
        t = row.get("tovra")
        cells = [bench] + [fmt_time(row[n][0] if n in row else None) for n in names]
        for p in peers:
            r = t[0] / row[p][0] if t and p in row else None
            cells.append(fmt_ratio(r))
            if r is None:
                continue
            if p == "lua":
                lua_ratios.append(r)
                limit = LUA_LIMITS.get(bench)
                if limit is not None and r > limit:
                    misses.append("%s: %.2fx Lua (limit %.1f)" % (bench, r, limit))
            elif r >= 1.0:
                misses.append("%s: %.2fx %s (must be below 1)" % (bench, r, p))
        cells += ["%.1f" % (row[n][1] / 1024) if n in row else "-" for n in names]
        if t and "python" in row and t[1] > row["python"][1]:
            misses.append("%s: peak memory %.1f MB > Python's %.1f MB" % (
                bench, t[1] / 1024, row["python"][1] / 1024))
        rows.append(cells)
    geo = math.exp(sum(map(math.log, lua_ratios)) / len(lua_ratios)) if lua_ratios else None
    if geo is not None and geo > GEO_LIMIT:
        misses.append("geometric mean %.2fx Lua (limit %.1f)" % (geo, GEO_LIMIT))

    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for r in rows:
            print("| " + " | ".join(r) + " |")
    else:
        widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
        for r in [head] + rows:
            print("  ".join(c.rjust(w) if i else c.ljust(w)
                            for i, (c, w) in enumerate(zip(r, widths))))
    if geo is not None:
        print("\ngeometric mean Tovra/Lua: %.2f" % geo)
    print("times: %s" % ("user + system CPU seconds" if CPU_TIME else "median wall seconds"))
    print("targets: " + ("all met" if not misses else "missed:"))
    for m in misses:
        print("  - " + m)


if __name__ == "__main__":
    sys.exit(main())
