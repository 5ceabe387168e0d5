"""A private X display for the drivers that open windows, and what those
drivers share: finding the interpreter and the tools (or skipping), running
a program with a time limit, collecting and reporting failures.

Xvfb picks a free display number itself (-displayfd), without key
auto-repeat (-r: a key the driver sends arrives once, however slowly the
interpreter reads it), and the server is only handed out once it takes
clients; one that does not is replaced, a few times over.
"""

import argparse
import os
import shutil
import struct
import subprocess
import time

SKIP = 77        # the exit status ctest counts as skipped
failures = []    # what check found wrong, reported by report()


def check(what, cond, detail=""):
    if not cond:
        failures.append(what + (": " + detail[-800:] if detail else ""))


def run(args, env, timeout=20, cwd=None):
    """Runs a program to its end; one that outlives timeout fails as "timed out"."""
    try:
        return subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout, cwd=cwd)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 1, "", "timed out")


def report():
    """Prints the failures; answers the driver's exit status."""
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


def interpreter(tools=("Xvfb", "xdotool"), name="tovra-view", also_missing=()):
    """The interpreter in --bin-dir, or None once the driver has said why it is
    skipped: a tool it needs or the interpreter itself is missing."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    binary = os.path.join(ap.parse_args().bin_dir, name)
    missing = [t for t in tools if not shutil.which(t)] + list(also_missing)
    if missing or not os.path.exists(binary):
        print("skipped: missing " + ", ".join(missing or [binary]))
        return None
    return binary


def xwd_rgb(data):
    """The RGB bytes of an xwd dump of a 24-bit TrueColor window."""
    hdr = struct.unpack(">25I", data[:100])
    header_size, width, height = hdr[0], hdr[4], hdr[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = hdr[7], hdr[11], hdr[12], hdr[19]
    if bits_per_pixel != 32:
        return None, 0, 0
    px = data[header_size + 12 * ncolors:]
    out = bytearray()
    for y in range(height):
        row = px[y * bytes_per_line: y * bytes_per_line + width * 4]
        for x in range(0, len(row), 4):
            b, g, r = (row[x], row[x + 1], row[x + 2]) if byte_order == 0 else (row[x + 3], row[x + 2], row[x + 1])
            out += bytes((r, g, b))
    return bytes(out), width, height


def _takes_clients(env):
    try:
        return subprocess.run(["xdotool", "getmouselocation"], capture_output=True, env=env,
                              timeout=20).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def start_xvfb(screen="1024x768x24", attempts=10, wait_seconds=15):
    """Starts Xvfb; answers (process, environment with DISPLAY) or (None, None)."""
    for attempt in range(attempts):
        time.sleep(0.2 * attempt)
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp",
                                 "-noreset", "-r"], pass_fds=[wfd], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(wfd)
        display = ":" + os.read(rfd, 32).decode().strip()
        os.close(rfd)
        env = dict(os.environ, DISPLAY=display)
        end = time.time() + wait_seconds
        while time.time() < end:
            if _takes_clients(env):
                return xvfb, env
            if xvfb.poll() is not None:
                break
            time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    return None, None
