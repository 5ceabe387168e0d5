#!/usr/bin/env python3
"""The layer check at link level, run as part of the build: no layer's
archive may need a symbol that only an archive of a higher layer defines.

The include check (check_layers.cmake) sees only #include lines; a routine
named by a table of a lower layer (a generated native table, say) and
defined above it links upward without any include.  Here `nm` lists each
archive's external symbols, and every undefined one must be defined by the
archive itself, by an archive of its own layer or a lower one, or by none
of them (the edition records, the display seam's objects and the system
libraries are no layer archive).

Usage: check_link_layers.py --nm NM --stamp FILE RANK:ARCHIVE...
(RANK: 0 platform, 1 core, 2 natives and ports, 3 subsystems, 4 host).
Exit status 1, with the archive, the symbol and where it is defined, on a
violation.
"""
import argparse
import os
import subprocess
import sys

LAYERS = ["platform", "core", "natives and ports", "subsystems", "host"]


# The external symbols an archive defines and those it leaves undefined
# (weak undefined ones are optional, so they need nothing).
def archive_symbols(nm, path):
    out = subprocess.run([nm, "-g", "-P", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined - defined


# The readable form of a C++ name, where c++filt is there to give it.
def demangle(name):
    try:
        return subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip() or name
    except OSError:
        return name


def violations(archives):
    found = []
    for rank, path, defined, undefined in archives:
        below = set()
        for r, _, d, _ in archives:
            if r <= rank:
                below |= d
        for name in sorted(undefined - below):
            above = [p for r, p, d, _ in archives if r > rank and name in d]
            if above:
                found.append("  %s (%s) needs %s, defined only in %s"
                             % (os.path.basename(path), LAYERS[rank], demangle(name),
                                ", ".join(os.path.basename(p) for p in above)))
    return found


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--stamp")
    ap.add_argument("archives", nargs="+", metavar="RANK:ARCHIVE")
    opts = ap.parse_args(argv)
    archives = []
    for arg in opts.archives:
        rank, path = arg.split(":", 1)
        archives.append((int(rank), path) + archive_symbols(opts.nm, path))
    found = violations(archives)
    if found:
        print("Symbols that point up the layers (platform, core, natives and ports, "
              "subsystems, host):\n" + "\n".join(found) + "\n"
              "Move the definition down, or reach the upper layer through the hooks record "
              "(src/kernel/hooks.h) or a subsystem record (src/ports/subsystem.h).", file=sys.stderr)
        return 1
    if opts.stamp:
        with open(opts.stamp, "w"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
