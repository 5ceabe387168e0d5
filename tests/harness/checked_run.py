"""What the drivers that run the interpreter on files of their own share:
finding the executable in --bin-dir (or skipping), a throwaway directory
the runs may enter whoever they run as, and the ok/FAIL lines with the
exit status they come to.
"""
import argparse
import contextlib
import os
import tempfile

SKIP = 77    # the exit status ctest counts as skipped
FAILS = []   # the names of the checks that failed


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
    if not ok:
        FAILS.append(name)


def binary_from_args(name="tovra-command"):
    """The absolute path of the executable in --bin-dir, or None (with why
    printed) when it is not built."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    a = ap.parse_args()
    binary = os.path.abspath(os.path.join(a.bin_dir, name))
    if not os.path.exists(binary):
        print("no " + name + " in", a.bin_dir)
        return None
    return binary


@contextlib.contextmanager
def scratch_dir():
    """A new directory (its real path), removed with what is in it when the
    block ends; others may enter it, for runs as another user."""
    with tempfile.TemporaryDirectory() as top:
        os.chmod(top, 0o755)
        yield os.path.realpath(top)


def report():
    """The exit status for what check saw: 0 when all passed, 1 otherwise."""
    if FAILS:
        print(f"{len(FAILS)} failed")
        return 1
    return 0
