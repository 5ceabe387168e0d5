#!/usr/bin/env python3
"""The DRAW golden images checked against another renderer.

Each scene of tests/graphics/draw/data/scenes.r carries the SVG that draws the
same picture; rsvg-convert (cairo underneath) renders it, and the golden
image must agree: the same amount of ink within 1 %, no pixel more than 48
levels away, and nine pixels in ten within 2.  Two anti-aliasing rasterizers
never agree to the level on every edge pixel, so this checks the geometry
(sizes, positions, joins, caps, fill rules) rather than rounding; the script
test golden.r holds our own output to the goldens tightly.

With --write the goldens are made anew from the interpreter in --bin-dir
(review them with this check before committing).

Usage: golden_driver.py --bin-dir DIR [--write]   Exit 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def scenes():
    src = open(os.path.join(DATA, "scenes.r")).read()
    pat = re.compile(r"^\s*([a-z-]+) (\d+)x(\d+) \[.*?\]\n\s*\{(.*?)\}", re.M)
    return [(m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)) for m in pat.finditer(src)]


def png_rgb(png):
    """Red, green, blue bytes of an 8-bit RGBA or RGB PNG (no interlace)."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, w = 8, b"", 0
    while at < len(png):
        n, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and not interlace, "unexpected PNG layout"
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(w):
            out += line[x * bpp:x * bpp + 3]
        prev = line
    return bytes(out)


def reference(w, h, body):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}">'
           f'<rect width="{w}" height="{h}" fill="#000"/>{body}</svg>')
    png = subprocess.run(["rsvg-convert", "-f", "png"], input=svg.encode(), capture_output=True,
                         check=True, timeout=60).stdout
    return png_rgb(png)


def write_goldens(bin_dir):
    with tempfile.TemporaryDirectory(prefix="tovra-golden-") as tmp:
        script = os.path.join(tmp, "dump.r")
        with open(script, "w") as f:
            f.write('Tovra []\nscenes: load to file! system/script/args\n'
                    'foreach [name size cmds svg] scenes [\n'
                    '    i: draw size cmds\n'
                    f'    write/binary join to file! "{DATA}/golden-" [name ".rgb"] i/rgb\n'
                    ']\n')
        subprocess.run([os.path.join(bin_dir, "tovra-command"), "-qws", script,
                        os.path.join(DATA, "scenes.r")], check=True, timeout=120)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--write", action="store_true")
    args = ap.parse_args()
    if args.write:
        write_goldens(args.bin_dir)
    if not shutil.which("rsvg-convert"):
        print("skip: rsvg-convert is not installed (sh scripts/install-deps test)")
        return SKIP
    failures = []
    for name, w, h, body in scenes():
        ours = open(os.path.join(DATA, f"golden-{name}.rgb"), "rb").read()
        ref = reference(w, h, body)
        if len(ours) != len(ref):
            failures.append(f"{name}: size differs")
            continue
        n = w * h
        diffs = [max(abs(ours[k * 3 + c] - ref[k * 3 + c]) for c in range(3)) for k in range(n)]
        ink = abs(sum(ours) - sum(ref)) / max(sum(ref), 1)
        close = sum(1 for d in diffs if d <= 2) / n
        print(f"{name}: ink {ink * 100:.2f}% apart, {close * 100:.1f}% within 2, worst {max(diffs)}")
        if ink > 0.01 or max(diffs) > 48 or close < 0.9:
            failures.append(name)
    if failures:
        print("FAIL: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
