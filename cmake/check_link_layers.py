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

An archive named with --interface (one made only of directories held to
the core interface, cmake/core_interface.cmake) may also not need any of
the core's private symbols named with --private (the memory manager's
state, pools and root cells, the routines the core keeps for itself): such code reaches the core only through
kernel/core.h.

Usage: check_link_layers.py --nm NM --stamp FILE [--interface ARCHIVE]...
       [--private NAME,NAME...] RANK:ARCHIVE...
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


# The readable forms of many names at once (one c++filt for them all).
def demangle_all(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True).stdout.splitlines()
    except OSError:
        out = []
    return out if len(out) == len(names) else list(names)


def private_uses(archives, interface, private):
    found = []
    for _, path, _, undefined in archives:
        if os.path.basename(path) not in interface:
            continue
        names = sorted(undefined)
        for name, readable in zip(names, demangle_all(names)):
            # The declared name, without arguments: `gc`, `pool_for_size`.
            if readable.split("(", 1)[0].strip() in private:
                found.append("  %s needs %s, private to the core (use kernel/core.h)"
                             % (os.path.basename(path), readable))
    return found


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", default="nm")
    ap.add_argument("--stamp")
    ap.add_argument("--interface", action="append", default=[], metavar="ARCHIVE")
    ap.add_argument("--private", default="", metavar="NAME,NAME...")
    ap.add_argument("archives", nargs="+", metavar="RANK:ARCHIVE")
    opts = ap.parse_args(argv)
    archives = []
    for arg in opts.archives:
        rank, path = arg.split(":", 1)
        archives.append((int(rank), path) + archive_symbols(opts.nm, path))
    found = violations(archives)
    private = private_uses(archives, {os.path.basename(a) for a in opts.interface}, {n for n in opts.private.split(",") if n})
    if private:
        print("Symbols private to the core needed above the core interface:\n"
              + "\n".join(private), file=sys.stderr)
        return 1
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
