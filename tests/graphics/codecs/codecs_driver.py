#!/usr/bin/env python3
"""PNG and BMP files written by `save` read back by Pillow (libpng and its
own BMP reader) with the same pixels.

An image of varied colours and transparencies is saved as PNG (with and
without transparency, and one large enough for several IDAT chunks) and as
BMP; Pillow, in whichever python3 has it, decodes each and the pixels must
be those the interpreter had.  Skipped (77) when no python3 has Pillow.

Usage: codecs_driver.py --bin-dir DIR   Exit 0 pass, 1 fail, 77 skip.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

SKIP = 77

SCRIPT = r"""
Tovra []
mk: func [w h alpha? /local img] [
    img: make image! to pair! reduce [w h]
    repeat k w * h [
        poke img k to tuple! reduce [k * 7 // 256 k * 13 // 256 k * 29 // 256 either alpha? [k * 5 // 255] [0]]
    ]
    img
]
dir: to file! system/options/args/1
save/png dir/rgba.png mk 13 7 true
save/png dir/rgb.png mk 13 7 false
save/png dir/big.png mk 300 200 true
save/bmp dir/out.bmp mk 13 7 true
"""

CHECK = r"""
import json, sys
from PIL import Image
out = {}
for name in sys.argv[1:]:
    im = Image.open(name)
    out[name] = [im.mode, list(im.size), [list(p) for p in im.convert("RGBA").getdata()]]
print(json.dumps(out))
"""


def find_pillow():
    for py in (sys.executable, "/usr/bin/python3", "python3"):
        try:
            if subprocess.run([py, "-c", "import PIL"], capture_output=True).returncode == 0:
                return py
        except OSError:
            pass
    return None


def expected(w, h, alpha, keep_alpha):
    px = []
    for k in range(1, w * h + 1):
        t = (k * 5) % 255 if alpha else 0
        px.append([k * 7 % 256, k * 13 % 256, k * 29 % 256, 255 - t if keep_alpha else 255])
    return px


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    py = find_pillow()
    if not py:
        print("skip: no python3 with Pillow")
        return SKIP
    exe = os.path.join(os.path.abspath(args.bin_dir), "tovra-command")
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "write.r")
        with open(script, "w") as f:
            f.write(SCRIPT)
        r = subprocess.run([exe, "-qws", script, tmp + "/"], capture_output=True, text=True, timeout=120, cwd=tmp)
        if r.returncode != 0:
            print("interpreter failed:", r.stdout, r.stderr)
            return 1
        names = [os.path.join(tmp, n) for n in ("rgba.png", "rgb.png", "big.png", "out.bmp")]
        r = subprocess.run([py, "-c", CHECK, *names], capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            print("Pillow failed:", r.stderr)
            return 1
        got = json.loads(r.stdout)
    want = {
        "rgba.png": ("RGBA", [13, 7], expected(13, 7, True, True)),
        "rgb.png": ("RGB", [13, 7], expected(13, 7, False, True)),
        "big.png": ("RGBA", [300, 200], expected(300, 200, True, True)),
        "out.bmp": ("RGB", [13, 7], expected(13, 7, True, False)),
    }
    bad = 0
    for name, (mode, size, px) in want.items():
        g = got[os.path.join(tmp, name)]
        if g[0] != mode or g[1] != size or g[2] != px:
            first = next((i for i in range(len(px)) if i >= len(g[2]) or g[2][i] != px[i]), None)
            print("FAIL %s: mode %s size %s, first differing pixel %s: %s want %s" % (
                name, g[0], g[1], first, g[2][first] if first is not None and first < len(g[2]) else None,
                px[first] if first is not None else None))
            bad += 1
    print("ok" if not bad else "%d files differ" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
