#!/usr/bin/env python3
"""Checks that the README names every TOVRA_* environment variable the
interpreter or the test tools read, so a variable added for testing cannot
stay a secret of the code.

Usage: readme_env_check.py     Exit status 0 pass, 1 fail.
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Reads of the environment: getenv in C++, os.environ in Python.
READS = [
    re.compile(r'getenv\(\s*"(TOVRA_[A-Z0-9_]+)"'),
    re.compile(r'os\.environ(?:\.get\(|\[)\s*"(TOVRA_[A-Z0-9_]+)"'),
]


def sources():
    for top in ("src", "tests", "tools", ".ci"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                path = os.path.join(dirpath, f)
                if f.endswith((".cpp", ".h", ".py")) or f in ("run-script-test", "run"):
                    yield path


def main():
    found = {}
    for path in sources():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for pat in READS:
            for name in pat.findall(text):
                found.setdefault(name, os.path.relpath(path, ROOT))
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    missing = sorted(n for n in found if n not in readme)
    for n in missing:
        print(f"FAIL: README.md does not name {n} (read in {found[n]})")
    if not found:
        print("FAIL: no environment reads found; the patterns are out of date")
        return 1
    print("checked: " + " ".join(sorted(found)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
