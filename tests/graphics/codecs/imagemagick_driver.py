#!/usr/bin/env python3
"""The image codecs against ImageMagick: files ImageMagick writes decode to
the pixels ImageMagick reads from them, and PNG and BMP files the
interpreter writes read back in ImageMagick as the pixels saved.

One source picture (opaque, fully transparent and part-transparent areas)
is written by `convert` as PNG of every colour type and bit depth, plain
and interlaced, palettes with tRNS, a GIF of several frames with a
transparent colour, BMPs of every depth (and RLE8, bit fields, OS/2) and
JPEGs, baseline, progressive and grey.  Each is decoded by the interpreter
(`load`) and by `convert ... rgba:-`; the pixels must match, the colour of
fully transparent pixels aside.  JPEG decoders may round differently, so
there one step of difference is allowed; 16-bit samples may be brought to 8
bits by either rounding, so one step is allowed there.

Usage: imagemagick_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

SKIP = 77
CONVERT = "/usr/bin/convert"
IDENTIFY = "/usr/bin/identify"
W, H = 37, 23

# name, convert options before the output, output prefix, tolerance
PNG_BITS = "-define png:exclude-chunks=bKGD,date,time"
CASES = [
    ("png-g1.png", "-colorspace Gray -threshold 50% -alpha off -define png:color-type=0 -define png:bit-depth=1", "", 0),
    ("png-g2.png", "-colorspace Gray -alpha off -depth 2 -define png:color-type=0 -define png:bit-depth=2", "", 0),
    ("png-g4.png", "-colorspace Gray -alpha off -depth 4 -define png:color-type=0 -define png:bit-depth=4", "", 0),
    ("png-g8.png", "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=8", "", 0),
    ("png-g16.png", "-colorspace Gray -alpha off -depth 16 -define png:color-type=0 -define png:bit-depth=16", "", 1),
    ("png-rgb8.png", "-alpha off -define png:color-type=2 -define png:bit-depth=8", "", 0),
    ("png-rgb16.png", "-alpha off -depth 16 -define png:color-type=2 -define png:bit-depth=16", "", 1),
    ("png-p1.png", "-alpha off +dither -remap pal2.png -define png:color-type=3 -define png:bit-depth=1", "", 0),
    ("png-p2.png", "-alpha off +dither -remap pal4.png -define png:color-type=3 -define png:bit-depth=2", "", 0),
    ("png-p4.png", "-alpha off +dither -remap pal16.png -define png:color-type=3 -define png:bit-depth=4", "", 0),
    ("png-p8.png", "-alpha off -colors 200 -define png:color-type=3 -define png:bit-depth=8", "", 0),
    ("png-ga8.png", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8", "", 0),
    ("png-ga16.png", "-colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16", "", 1),
    ("png-rgba8.png", "-define png:color-type=6 -define png:bit-depth=8", "", 0),
    ("png-rgba16.png", "-depth 16 -define png:color-type=6 -define png:bit-depth=16", "", 1),
    # tRNS: a palette with transparent entries, a grey and an RGB colour key
    ("png-pt.png", "-channel A -threshold 50% +channel -colors 60", "PNG8:", 0),
    ("png-gt.png", "-colorspace Gray -channel A -threshold 50% +channel -define png:color-type=0 -define png:bit-depth=8", "", 0),
    ("png-rgbt.png", "-channel A -threshold 50% +channel -define png:color-type=2 -define png:bit-depth=8", "", 0),
    ("bmp-1.bmp", "-alpha off +dither -remap pal2.png -type Palette -compress None", "BMP3:", 0),
    ("bmp-4.bmp", "-alpha off +dither -remap pal16.png -type Palette -compress None", "BMP3:", 0),
    ("bmp-8.bmp", "-alpha off -colors 200 -type Palette -compress None", "BMP3:", 0),
    ("bmp-8-rle.bmp", "-alpha off -colors 200 -type Palette -compress RLE", "BMP3:", 0),
    ("bmp-24.bmp", "-alpha off -type TrueColor", "BMP3:", 0),
    ("bmp-8-os2.bmp", "-alpha off -colors 200 -type Palette", "BMP2:", 0),
    ("bmp-24-os2.bmp", "-alpha off -type TrueColor", "BMP2:", 0),
    ("jpeg-baseline.jpg", "-alpha off -quality 90 -interlace none", "", 1),
    ("jpeg-progressive.jpg", "-alpha off -quality 90 -interlace JPEG", "", 1),
    ("jpeg-grey.jpg", "-alpha off -colorspace Gray -quality 85", "", 1),
]
# Bit-field BMPs (16 and 32 bits, large headers) are outside the subset
# the decoder reads: each must be refused as bad image data (516).
REFUSED = [
    ("bmp-16-565.bmp", "-alpha off -define bmp:subtype=RGB565", "BMP:"),
    ("bmp-16-555.bmp", "-alpha off -define bmp:subtype=RGB555", "BMP:"),
    ("bmp-32.bmp", "-type TrueColorAlpha", "BMP:"),
]
# Every PNG colour type and depth, and interlaced too.
for name, opts, prefix, tol in list(CASES):
    if name.startswith("png-"):
        CASES.append((name.replace(".png", "-i.png"), opts + " -interlace PNG", prefix, tol))
WANT_PNG = {(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1), (3, 2), (3, 4), (3, 8),
            (4, 8), (4, 16), (6, 8), (6, 16)}

DUMP = r"""
Tovra []
; Each file: its name, then per frame the size and the RGB and alpha bytes
; in hexadecimal, or "error" and the error code.
foreach name system/options/args [
    either error? set/any 'img try [load to-file name] [
        print [name "error" get in disarm :img 'code]
    ] [
        if not block? img [img: reduce [img]]
        foreach f img [print [name f/size/x f/size/y enbase/base f/rgb 16 enbase/base f/alpha 16]]
    ]
]
"""

WRITE = r"""
Tovra []
dir: to-file system/options/args/1
img: load dir/source.png
save/png dir/ours.png img
save/bmp dir/ours.bmp img
; without any transparency, an RGB file
opaque: load dir/png-rgb8.png
save/png dir/ours-rgb.png opaque
"""


def source_pixels():
    px = bytearray()
    for y in range(H):
        for x in range(W):
            a = 255
            if 4 <= x < 12 and 3 <= y < 9:
                a = 0
            elif 14 <= x < 20:
                a = (x * 40 + y * 9) % 256
            px += bytes([(x * 7 + y * 3) % 256, (x * y * 5) % 256, (255 - x * 6) % 256, a])
    return bytes(px)


def run(cmd, cwd, **kw):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=120, **kw)


def convert(cwd, *args):
    r = run([CONVERT, *args], cwd)
    if r.returncode != 0:
        raise RuntimeError("convert %s: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
    return r.stdout


def magick_frames(cwd, name):
    """The frames ImageMagick reads from a file: (w, h, rgba bytes)."""
    sizes = run([IDENTIFY, "-format", "%w %h\n", name], cwd).stdout.decode().split()
    data = convert(cwd, name, "-depth", "8", "rgba:-")
    frames, at = [], 0
    for i in range(0, len(sizes), 2):
        w, h = int(sizes[i]), int(sizes[i + 1])
        frames.append((w, h, data[at:at + w * h * 4]))
        at += w * h * 4
    return frames


def our_frames(exe, cwd, names):
    r = run([exe, "-qws", "dump.r", *names], cwd, text=True)
    if r.returncode != 0:
        raise RuntimeError("interpreter failed: " + r.stdout + r.stderr)
    out = {}
    for line in r.stdout.splitlines():
        f = line.split()
        if not f:
            continue
        if f[1] == "error":
            out.setdefault(f[0], []).append(("error", f[2]))
            continue
        w, h = int(f[1]), int(f[2])
        rgb = bytes.fromhex(f[3]) if len(f) > 3 else b""
        alpha = bytes.fromhex(f[4]) if len(f) > 4 else bytes(w * h)
        rgba = bytearray()
        for i in range(w * h):
            # Our alpha counts transparency: 0 is opaque.
            rgba += rgb[i * 3:i * 3 + 3] + bytes([255 - alpha[i]])
        out.setdefault(f[0], []).append((w, h, bytes(rgba)))
    return out


def differ(a, b, tol, keep_alpha=True):
    """The first differing pixel of two RGBA byte strings, or None."""
    if len(a) != len(b):
        return "lengths %d and %d" % (len(a), len(b))
    for i in range(0, len(a), 4):
        pa, pb = a[i:i + 4], b[i:i + 4]
        if keep_alpha and pa[3] == 0 and pb[3] == 0:
            continue
        n = 4 if keep_alpha else 3
        if any(abs(pa[k] - pb[k]) > tol for k in range(n)):
            return "pixel %d: %s against %s" % (i // 4, list(pa), list(pb))
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    if not (os.path.exists(CONVERT) and os.path.exists(IDENTIFY)):
        print("skip: ImageMagick is not installed")
        return SKIP
    exe = os.path.join(os.path.abspath(args.bin_dir), "tovra-command")
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        src = source_pixels()
        with open(os.path.join(tmp, "src.pam"), "wb") as f:
            f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H) + src)
        with open(os.path.join(tmp, "dump.r"), "w") as f:
            f.write(DUMP)
        with open(os.path.join(tmp, "write.r"), "w") as f:
            f.write(WRITE)
        # Palettes of exactly 2, 4 and 16 colours for the small depths.
        convert(tmp, "-size", "1x1", "xc:#ff2000", "xc:#1030f0", "+append", "pal2.png")
        convert(tmp, "-size", "1x1", "xc:#ff2000", "xc:#1030f0", "xc:#20c040", "xc:#f0f020", "+append", "pal4.png")
        convert(tmp, "src.pam", "-alpha", "off", "+dither", "-colors", "16", "-unique-colors", "pal16.png")
        names = []
        for name, opts, prefix, tol in CASES:
            extra = PNG_BITS.split() if name.startswith("png-") else []
            convert(tmp, "src.pam", *opts.split(), *extra, prefix + name)
            names.append(name)
        for name, opts, prefix in REFUSED:
            convert(tmp, "src.pam", *opts.split(), prefix + name)
        # Several frames, each with transparent parts, one moved along.
        convert(tmp, "src.pam", "-channel", "A", "-threshold", "50%", "+channel", "f1.png")
        convert(tmp, "f1.png", "-roll", "+9+4", "f2.png")
        convert(tmp, "f1.png", "-negate", "f3.png")
        convert(tmp, "-dispose", "none", "f1.png", "f2.png", "f3.png", "-loop", "0", "gif-frames.gif")
        convert(tmp, "f1.png", "-interlace", "GIF", "gif-interlaced.gif")
        tolerance = {n: t for n, _, _, t in CASES}
        tolerance["gif-frames.gif"] = tolerance["gif-interlaced.gif"] = 0
        names += ["gif-frames.gif", "gif-interlaced.gif"]

        # Every colour type and depth was made.
        made = set()
        for n in names:
            if n.endswith(".png"):
                d = open(os.path.join(tmp, n), "rb").read()
                made.add((d[25], d[24]))
                if n == "png-pt.png" and b"tRNS" not in d:
                    bad.append("png-pt.png has no tRNS")
        if made != WANT_PNG:
            bad.append("colour types and depths made: %s" % sorted(made))

        ours = our_frames(exe, tmp, names + [n for n, _, _ in REFUSED])
        for n, _, _ in REFUSED:
            if ours.get(n) != [("error", "516")]:
                bad.append("%s: %s, not refused" % (n, (ours.get(n) or [None])[0]))
        for n in names:
            theirs = magick_frames(tmp, n)
            mine = ours.get(n, [])
            if len(mine) != len(theirs):
                bad.append("%s: %d frames against %d (%s)" % (n, len(mine), len(theirs), mine[:1]))
                continue
            for k, (a, b) in enumerate(zip(mine, theirs)):
                if a[:2] != b[:2]:
                    bad.append("%s frame %d: size %s against %s" % (n, k + 1, a[:2], b[:2]))
                    continue
                d = differ(a[2], b[2], tolerance[n])
                if d:
                    bad.append("%s frame %d: %s" % (n, k + 1, d))

        # Ours, read back by ImageMagick.
        convert(tmp, "src.pam", "-define", "png:color-type=6", "source.png")
        r = run([exe, "-qws", "write.r", tmp + "/"], tmp, text=True)
        if r.returncode != 0:
            bad.append("writing failed: " + r.stdout + r.stderr)
        else:
            want = magick_frames(tmp, "source.png")[0][2]
            # A fully transparent pixel loads as transparent black, and a
            # BMP keeps the colour only.
            black = bytearray(want)
            for i in range(0, len(black), 4):
                if black[i + 3] == 0:
                    black[i:i + 3] = b"\0\0\0"
            for n, keep in (("ours.png", True), ("ours.bmp", False)):
                if not keep:
                    want = bytes(black)
                got = magick_frames(tmp, n)
                if len(got) != 1 or got[0][:2] != (W, H):
                    bad.append("%s: read back as %s" % (n, [g[:2] for g in got]))
                    continue
                d = differ(got[0][2], want, 0, keep)
                if d:
                    bad.append("%s read back: %s" % (n, d))
            d = open(os.path.join(tmp, "ours-rgb.png"), "rb").read()
            if d[25] != 2:
                bad.append("ours-rgb.png: colour type %d" % d[25])
            d = differ(magick_frames(tmp, "ours-rgb.png")[0][2], magick_frames(tmp, "png-rgb8.png")[0][2], 0)
            if d:
                bad.append("ours-rgb.png read back: %s" % d)
    for b in bad:
        print("FAIL", b)
    print("ok" if not bad else "%d failures" % len(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
