#!/usr/bin/env python3
"""Checks that a start from the booted-heap image leaves the C state a cold
boot leaves.

Each executable is started twice with TOVRA_STATE_DUMP=STAGE, once from its
image (TOVRA_HEAP_IMAGE_REQUIRED=1) and once cold (TOVRA_COLD_BOOT=1), with
address randomisation off and every symbol bound at load (so the program's
own tables hold the same addresses both ways).  Each prints its writable
memory, word by word, with pointers into memory allocated afresh in each run
reduced to the kind of memory they point to (src/platform/state_dump.h).
Every word that differs is named by the program's symbol table; a
difference in a static not listed in EXPECTED below is a fault: C state that
boot sets and that neither the edition's registration nor the image brings
back (a hook, a symbol, a table filled by a component's init).

Stages: `booted` (the edition's part of start-up: what the image holds) and
`started` (the host's part too).

Usage: state_diff.py [--bin-dir DIR] [--stage booted|started] EXE-NAME ...
The exit status is 0 when no executable shows an unexpected difference, 77
when none of them carries an image.
"""

import argparse
import bisect
import os
import re
import shutil
import subprocess
import sys

# Statics that may differ, by symbol name (a regular expression matched
# against the whole demangled name), and why.
EXPECTED = {
    r"heap_image_outcome": "how this process started",
    r"(guard variable for )?\(anonymous namespace\)::main_program\(\)::m":
        "the program's build id, read to check the image",
    r"gc": "the collector's counters and budget: a cold boot has collected on its way",
    r"ev": "the evaluator's counters (stats/evals)",
    r"\(anonymous namespace\)::pools|image_data_run|image_units":
        "the series data pools: the image's series data sits in allocations of its own",
    r"\(anonymous namespace\)::arena_used":
        "the node arena's high-water mark: a cold boot's garbage may have taken one more segment before it was collected",
    r"\(anonymous namespace\)::allocation_count": "checked builds count allocations (failing-alloc)",
    r"resolved_slots|resolved_slot_count|highest_slot|code_slots|code_slot_count|highest_code_slot"
    r"|\(anonymous namespace\)::small_forms":
        "resolved forms, a cache beside the heap that a restored process starts without",
    r"type_test_notes":
        "the types of type tests, kept by their specs' handles and stamps: a cache a restored process starts without",
    r"mold_stack|workspace|(guard variable for )?BindTable::slots\(\)::table":
        "scratch vectors of mold, the scanner and binding: made at first use, empty between uses",
    r"arg_cache": "argument series kept for reuse: after boot the two heaps hand out other nodes",
    r"poll_console_escape_key\(\)::last_look": "when escape was last looked for (a clock)",
    r"\(anonymous namespace\)::heap_ahead":
        "how far start-up made the C heap present ahead of its allocations: where the heap stands",
}


def run_dump(exe, stage, cold):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("TOVRA_COLD_BOOT", None)
    env.pop("TOVRA_HEAP_IMAGE_REQUIRED", None)
    env["TOVRA_STATE_DUMP"] = stage
    env["LD_BIND_NOW"] = "1"
    env["TOVRA_COLD_BOOT" if cold else "TOVRA_HEAP_IMAGE_REQUIRED"] = "1"
    cmd = [exe, "-q", "--do", "quit"]
    if shutil.which("setarch"):
        cmd = ["setarch", "-R"] + cmd
    r = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=300)
    if r.returncode == 3 and not cold:
        return None   # no image to read
    if r.returncode != 0:
        raise RuntimeError(f"{exe} ({'cold' if cold else 'image'}): exit {r.returncode}: {r.stderr.strip()}")
    lines = set(r.stdout.splitlines())
    if not lines:
        raise RuntimeError(f"{exe}: empty state dump")
    return lines


def parse_words(lines):
    """Offset -> (value, class) of the dump lines given."""
    words = {}
    for line in lines:
        parts = line.split(" ")
        words[int(parts[0], 16)] = (parts[1], parts[2] if len(parts) > 2 else "")
    return words


class Symbols:
    """The program's data symbols, to name an offset."""

    def __init__(self, exe):
        out = subprocess.run(["nm", "-C", "-S", "--defined-only", exe], capture_output=True, text=True,
                             check=True).stdout
        rows = []
        for line in out.splitlines():
            m = re.match(r"([0-9a-f]+) ([0-9a-f]+) [bBdDvVuS] (.*)", line)
            if m:
                rows.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3)))
        rows.sort()
        self.starts = [r[0] for r in rows]
        self.rows = rows
        sections = subprocess.run(["readelf", "-SW", exe], capture_output=True, text=True, check=True).stdout
        self.sections = []
        for m in re.finditer(r"\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", sections):
            self.sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1)))

    def name(self, off):
        """The symbol holding the byte at off, and the byte's place in it."""
        i = bisect.bisect_right(self.starts, off) - 1
        while i >= 0 and self.rows[i][0] > off - 4096:
            start, size, name = self.rows[i]
            if start <= off < start + max(size, 1):
                return name, off - start
            i -= 1
        for start, size, sec in self.sections:
            if start <= off < start + size:
                return sec, off - start
        return "?", off


def same_word(a, b):
    """Words are the same when their values are, or when both point to the
    same place of memory mapped in both runs (their classes)."""
    return a is not None and b is not None and (a[0] == b[0] or (a[1] != "" and a[1] == b[1]))


def word_text(word):
    return "-" if word is None else word[1] or word[0]


def differing_bytes(a, b):
    """The offsets in a word of the bytes that differ, when neither is a
    pointer (little-endian); else the whole word from its first byte."""
    if a is None or b is None or a[1] or b[1]:
        return [0]
    x, y = int(a[0], 16), int(b[0], 16)
    return [k for k in range(8) if (x >> (8 * k)) & 0xff != (y >> (8 * k)) & 0xff]


def expected(name):
    for pattern in EXPECTED:
        if re.fullmatch(pattern, name):
            return True
    return False


def compare(exe, stage, verbose):
    image = run_dump(exe, stage, cold=False)
    if image is None:
        return None
    cold = run_dump(exe, stage, cold=True)
    # A sanitizer build's dump has over a million words: only the lines
    # that are not the same in both runs are read as words.
    image, cold = parse_words(image - cold), parse_words(cold - image)
    syms = Symbols(exe)
    found = {}
    for off in sorted(set(image) | set(cold)):
        a, b = image.get(off), cold.get(off)
        if same_word(a, b):
            continue
        names = {}
        for k in differing_bytes(a, b):
            name, at = syms.name(off + k)
            names.setdefault(name, at - k)
        for name, at in names.items():
            found.setdefault(name, []).append((at, word_text(a), word_text(b)))
    unexpected = {n: d for n, d in found.items() if not expected(n)}
    shown = found if verbose else unexpected
    for name, diffs in shown.items():
        tag = "" if name in unexpected else " (expected)"
        print(f"  {name}{tag}:")
        for at, a, b in diffs[:8]:
            print(f"    {at:+x}: image {a}, cold {b}")
        if len(diffs) > 8:
            print(f"    ... {len(diffs) - 8} more words")
    return not unexpected


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", default="build")
    ap.add_argument("--stage", default="booted", choices=["booted", "started"])
    ap.add_argument("--verbose", action="store_true", help="show the expected differences too")
    ap.add_argument("names", nargs="+")
    args = ap.parse_args()
    status, carried = 0, 0
    for name in args.names:
        exe = os.path.join(args.bin_dir, name)
        if not os.path.exists(exe):
            print(f"{name}: missing")
            status = 1
            continue
        try:
            same = compare(exe, args.stage, args.verbose)
        except (RuntimeError, subprocess.SubprocessError) as e:
            print(f"{name}: {e}")
            status = 1
            continue
        if same is None:
            print(f"{name}: carries no image")
            continue
        carried += 1
        print(f"{name}: {'same' if same else 'DIFFERS'} ({args.stage})")
        if not same:
            status = 1
    if status == 0 and carried == 0:
        return 77
    return status


if __name__ == "__main__":
    sys.exit(main())
