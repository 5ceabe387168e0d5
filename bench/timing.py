"""Timing shared by the single-purpose benchmark scripts (eval, files,
parse_csv, startup): programs that time their own parts and print one
`PART SECONDS ...` line per part, run a number of times, keeping the best
time of each part; and plain wall-clock timing of a whole command.
"""
import os
import re
import shutil
import subprocess
import time

# The Tovra programs' timer: seconds since t, a now/precise value.
TOVRA_SECONDS = ("seconds: func [t] [t: difference now/precise t"
                 "  (t/hour * 3600) + (t/minute * 60) + t/second]")

_PART = re.compile(r"(\S+)\s+([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)(?:\s|$)")


def installed(exe):
    """True when exe is an executable path or a command on PATH."""
    return os.access(exe, os.X_OK) or shutil.which(exe) is not None


def write_programs(directory, programs):
    """Writes {file name: text} into directory; answers {file name: path}."""
    paths = {}
    for name, text in programs.items():
        paths[name] = os.path.join(directory, name)
        with open(paths[name], "w") as f:
            f.write(text)
    return paths


def best_parts(cmd, runs, parts=None, **run_args):
    """Runs cmd `runs` times and answers (best, other lines, failure).

    best maps each part (only those in `parts`, when given) to its least
    seconds over the runs; other lines are the distinct non-empty output
    lines that are no part's time; failure is a message when a run exited
    non-zero (the runs stop there), else None.
    """
    best, other = {}, []
    for _ in range(runs):
        r = subprocess.run(cmd, capture_output=True, text=True, **run_args)
        if r.returncode != 0:
            return best, other, (f"failed with exit code {r.returncode}: "
                                 f"{r.stdout.strip()} {r.stderr.strip()}")
        for line in r.stdout.splitlines():
            m = _PART.match(line)
            if m and (parts is None or m.group(1) in parts):
                v = float(m.group(2))
                best[m.group(1)] = min(v, best.get(m.group(1), v))
            elif line.strip() and line.strip() not in other:
                other.append(line.strip())
    return best, other, None


def compare(commands, parts, runs, width=12, **run_args):
    """Prints a table of the best time of each part, one row per
    (name, command); a command that is not installed or fails is noted."""
    print(f"{'':16}" + "".join(f"{p:>{width}}" for p in parts))
    for name, cmd in commands:
        if not installed(cmd[0]):
            print(f"{name:16} (not installed)")
            continue
        best, other, failure = best_parts(cmd, runs, parts, **run_args)
        for line in other:
            print(f"{name:16} {line}")
        if failure:
            print(f"{name:16} {failure}")
        else:
            print(f"{name:16}" + "".join(f"{best.get(p, float('nan')):{width}.3f}" for p in parts))


def wall_times(cmd, runs, **run_args):
    """Wall seconds of each of `runs` runs of cmd (output discarded), and
    the exit code of the first run that failed (the runs stop there) or 0."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **run_args)
        times.append(time.perf_counter() - t0)
        if r.returncode != 0:
            return times, r.returncode
    return times, 0
