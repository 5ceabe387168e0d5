#!/usr/bin/env python3
"""Face effect speed: a 1920x1080 image through blur, colorize, gradient
and rotate, each as the image of a face, beside ImageMagick's convert doing
the nearest operation.

Usage: bench/effects.py [BUILD-DIR] [RUNS]
Tovra times its own work: each effect is drawn RUNS times as `to image!` of
a 1920x1080 face (the compositor and the final copy included) and the best
time is kept; `none` is the same face with no effect, the cost of drawing
an image at all.  convert is timed as a whole command on an image read from
a raw file and written to `null:`; the time of the same command without the
operation (read and discard) is subtracted, so its rows are the operation
alone.  The pairs: blur / a 3x3 plus-shaped convolution scaled by 1/5;
colorize / -colorize (blend toward a colour); gradient / gradient:red-blue
(top to bottom; tovra's is a corner ramp, the dearer kind); rotate / -rotate
90.  Needs the tovra-view edition (faces) of a Release build.  Target:
within 2x of convert.
"""
import os
import subprocess
import sys
import tempfile
import time

from timing import TOVRA_SECONDS, compare, installed

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
W, H = 1920, 1080
CONVERT = "/usr/bin/convert"

EFFECTS = [
    ("none", "[]"),
    ("blur", "[blur]"),
    ("colorize", "[colorize 200.100.50]"),
    ("gradient", "[gradient 1x1 255.0.0 0.0.255]"),
    ("rotate", "[rotate 90]"),
]

TOVRA = """Tovra [Title: "effects benchmark"]
""" + TOVRA_SECONDS + """
runs: %d
src: to image! make face [size: %dx%d edge: none effect: [gradient 1x1 10.20.30 200.100.50]]
foreach [name effect] [%s] [
    best: none
    loop runs [
        f: make face compose/only [size: (src/size) edge: none color: none image: src effect: (effect)]
        t: now/precise
        to image! f
        s: seconds t
        if any [none? best s < best] [best: s]
    ]
    print [name best]
]
""" % (runs, W, H, " ".join('%s %s' % (n, e) for n, e in EFFECTS))

MAGICK = [
    ("none", []),
    ("blur", ["-define", "convolve:scale=1/5", "-morphology", "Convolve", "3x3:0,1,0 1,1,1 0,1,0"]),
    ("colorize", ["-fill", "rgb(200,100,50)", "-colorize", "100%"]),
    ("gradient", None),
    ("rotate", ["-rotate", "90"]),
]


def best_wall(cmd, n, cwd):
    best = None
    for _ in range(n):
        t0 = time.perf_counter()
        r = subprocess.run(cmd, cwd=cwd, capture_output=True)
        t = time.perf_counter() - t0
        if r.returncode != 0:
            return None
        best = t if best is None else min(best, t)
    return best


with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    with open(os.path.join(tmp, "bench.r"), "w") as f:
        f.write(TOVRA)
    print(f"{W}x{H}, best of {runs} (seconds)")
    exe = os.path.abspath(os.path.join(build, "tovra-view"))
    compare([("tovra-view", [exe, "-qws", "bench.r"])], [n for n, _ in EFFECTS], runs, width=10,
            env=dict(os.environ, HOME=tmp), cwd=tmp)
    if not installed(CONVERT):
        print(f"{'convert':16} (not installed: apt-get install imagemagick)")
        sys.exit(0)
    with open(os.path.join(tmp, "in.rgb"), "wb") as f:
        f.write(bytes((x * 7 + y * 3) & 255 for y in range(H) for x in range(W // 4)) * 12)
    source = ["-size", f"{W}x{H}", "-depth", "8", "rgb:in.rgb"]
    base = best_wall([CONVERT] + source + ["null:"], runs, tmp)
    row = []
    for name, op in MAGICK:
        if name == "none":
            row.append(0.0)
            continue
        if op is None:
            t = best_wall([CONVERT, "-size", f"{W}x{H}", "gradient:red-blue", "null:"], runs, tmp)
            empty = best_wall([CONVERT, "-size", f"{W}x{H}", "xc:red", "null:"], runs, tmp)
            row.append(None if t is None or empty is None else max(t - empty, 0.0))
        else:
            t = best_wall([CONVERT] + source + op + ["null:"], runs, tmp)
            row.append(None if t is None or base is None else max(t - base, 0.0))
    print(f"{'convert (op)':16}" + "".join(f"{'failed':>10}" if v is None else f"{v:10.3f}" for v in row))
