#!/usr/bin/env python3
"""A booted-heap image that is not the executable's own is never read.

Copies of tovra-command get their image section replaced (objcopy): by
another edition's image (another build id), with a damaged header, cut
short (in the header or after it), or removed.  Each copy must boot cold
and run a script as the original does; with TOVRA_HEAP_IMAGE_REQUIRED=1 it
must instead exit with status 3 and the reason.

Usage: heap_image_check.py BIN-DIR.  Exit 77 when the build carries no
images.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SECTION = ".tovra_heap"
HEADER = 8 + 4 + 4 + 20   # magic, format version, build id length, a SHA-1 build id


def run(exe, required=False):
    env = {k: v for k, v in os.environ.items() if not k.startswith("TOVRA_")}
    env.pop("DISPLAY", None)
    if required:
        env["TOVRA_HEAP_IMAGE_REQUIRED"] = "1"
    return subprocess.run([exe, "-q", "--do", "print 1 + 1 quit"], env=env, capture_output=True, text=True,
                          timeout=120)


def section_of(exe, scratch, name):
    out = os.path.join(scratch, name)
    subprocess.run(["objcopy", "--dump-section", f"{SECTION}={out}", exe, os.path.join(scratch, "unused")],
                   check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def with_section(exe, scratch, name, body):
    """A copy of exe whose image section holds body (None: no section)."""
    out = os.path.join(scratch, name)
    if body is None:
        cmd = ["objcopy", "--remove-section", SECTION, exe, out]
    else:
        data = os.path.join(scratch, name + ".heap")
        with open(data, "wb") as f:
            f.write(body)
        cmd = ["objcopy", "--update-section", f"{SECTION}={data}", exe, out]
    subprocess.run(cmd, check=True, capture_output=True)
    return out


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    command = os.path.join(bin_dir, "tovra-command")
    other = os.path.join(bin_dir, "tovra-pro")
    if not shutil.which("objcopy"):
        print("objcopy missing")
        return 77
    if run(command, required=True).returncode != 0:
        print("the build carries no images")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="tovra-image-") as scratch:
        own = section_of(command, scratch, "own.heap")
        foreign = section_of(other, scratch, "other.heap")
        bad_magic = b"X" + own[1:]
        bad_version = own[:8] + b"\x7f" + own[9:]
        refused = [
            ("another build's image", foreign, "made by another build"),
            ("a damaged magic", bad_magic, "made by another build"),
            ("another format version", bad_version, "made by another build"),
            ("a header cut short", own[:HEADER - 4], "made by another build"),
            ("this build's header over a body cut short", own[:HEADER + 64], "damaged"),
            ("no image", None, "carries none"),
        ]
        for name, body, reason in refused:
            exe = with_section(command, scratch, name.replace(" ", "-"), body)
            cold = run(exe)
            if cold.returncode != 0 or cold.stdout.strip() != "2":
                failures.append(f"{name}: a cold start gave exit {cold.returncode}, {cold.stdout!r} {cold.stderr!r}")
            asked = run(exe, required=True)
            if asked.returncode != 3 or reason not in asked.stderr:
                failures.append(f"{name}: with the image required, exit {asked.returncode}, {asked.stderr!r}")
    for f in failures:
        print("FAIL " + f)
    print("heap image refusal: " + ("ok" if not failures else f"{len(failures)} failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
