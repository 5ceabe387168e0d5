#!/usr/bin/env python3
"""Tiny image files that declare huge pictures are refused quickly and in
little memory, and a real shortage of memory while decoding is the
no-memory error, not an abort.

Each bomb file is loaded in its own interpreter; the run must print the
bad-image error, within a time limit and a peak resident size far below
what the declared picture would take.  One file that the data can fill is
loaded under an address-space limit too small for its pixels (skipped when
the build cannot start under such a limit, as sanitizer builds cannot).

Usage: image_bombs_driver.py --bin-dir DIR   Exit 0 pass, 1 fail.
"""

import argparse
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

TIME_LIMIT = 60          # seconds per run, generous for sanitizer builds
RSS_LIMIT_MB = 700       # the bombs below would take gigabytes
SIDE = 16384             # each bomb declares 16384 x 16384 pixels


def gif(frames):
    head = b"GIF89a" + struct.pack("<HHBBB", SIDE, SIDE, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0) + b"\x02\x02\x4c\x01\x00"
    return head + frame * frames + b"\x3b"


def bmp_rle8(rows):
    """An 8-bit RLE bitmap of SIDE x SIDE with `rows` (pairs, end) data."""
    palette = b"\x00\x00\xff\x00"
    data_at = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 1, len(rows), 2835, 2835, 1, 0)
    size = data_at + len(rows)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, data_at) + info + palette + rows


def jpeg_no_scan_data():
    def seg(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body
    dqt = seg(0xDB, b"\x00" + b"\x01" * 64)
    sof = seg(0xC0, struct.pack(">BHHB", 8, SIDE, SIDE, 1) + b"\x01\x11\x00")
    dht_dc = seg(0xC4, b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00")
    dht_ac = seg(0xC4, b"\x10" + b"\x01" + b"\x00" * 15 + b"\x00")
    sos = seg(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    return b"\xff\xd8" + dqt + sof + dht_dc + dht_ac + sos + b"\xff\xd9"


# name, bytes: each must be refused as a bad image.
BOMBS = [
    ("one-frame.gif", gif(1)),
    ("forty-frames.gif", gif(40)),
    ("rle-ends-at-once.bmp", bmp_rle8(b"\x00\x01")),
    ("rle-one-pair.bmp", bmp_rle8(b"\xff\x00\x00\x01")),
    ("no-scan-data.jpg", jpeg_no_scan_data()),
]

SCRIPT = """Tovra []
outcome: func [/local e] [
    either error? set/any 'e try [load to file! system/options/args/1] [
        e: disarm :e rejoin [e/type "/" e/id]
    ] ["loaded"]
]
print outcome
"""


def run_measured(exe, script, path, limit_as=None):
    def pre():
        if limit_as:
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
    start = time.monotonic()
    p = subprocess.Popen([exe, "-qws", script, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         preexec_fn=pre)
    deadline = start + TIME_LIMIT
    out = b""
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            p.kill()
            os.wait4(p.pid, 0)
            return "timed out", TIME_LIMIT, 0, -9
        time.sleep(0.05)
    out = p.stdout.read()
    p.stdout.close()
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return out.decode(errors="replace").strip(), seconds, usage.ru_maxrss / 1024, code


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.bin_dir), "tovra-command")
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "load.r")
        with open(script, "w") as f:
            f.write(SCRIPT)
        for name, data in BOMBS:
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            out, seconds, rss, code = run_measured(exe, script, path)
            if out != "access/bad-image" or rss > RSS_LIMIT_MB:
                print("FAIL %s (%d bytes): %r in %.1f s, %.0f MB, exit %d" % (name, len(data), out, seconds, rss, code))
                bad += 1
            else:
                print("ok %s (%d bytes): %.1f s, %.0f MB" % (name, len(data), seconds, rss))

        # A picture the data can fill, but whose pixels do not fit under the
        # limit: 255-pixel runs, then the rest of the row, then end of line.
        row = b"\xff\x00" * (SIDE // 255) + bytes([SIDE % 255, 0]) + b"\x00\x00"
        path = os.path.join(tmp, "filled.bmp")
        with open(path, "wb") as f:
            f.write(bmp_rle8(row * SIDE + b"\x00\x01"))
        limit = 800 * 1024 * 1024
        probe, _, _, code = run_measured(exe, script, os.path.join(tmp, "missing.bmp"), limit)
        if code != 0 or not probe.startswith("access/"):
            print("skip filled.bmp under a memory limit: the interpreter cannot start under one")
        else:
            out, seconds, rss, code = run_measured(exe, script, path, limit)
            if out != "script/no-memory" or code != 0:
                print("FAIL filled.bmp under a memory limit: %r, exit %d" % (out, code))
                bad += 1
            else:
                print("ok filled.bmp under a memory limit: %.1f s" % seconds)
    print("ok" if not bad else "%d failed" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
