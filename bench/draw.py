#!/usr/bin/env python3
"""Vector drawing speed: one scene of 10,000 mixed shapes rendered into an
800x600 image by `draw`, beside cairo (through python3-cairo) and
rsvg-convert (cairo again, reading the scene as SVG).

Usage: bench/draw.py [BUILD-DIR] [RUNS] [SHAPES]
The scene is made from a fixed seed: filled and outlined boxes, rounded
boxes, circles, ellipses, lines of several widths and filled polygons in
opaque and half-transparent colours.  Tovra and Python time their own
rendering (reading the block or the shape list and drawing it; not loading
the file); rsvg-convert is timed as a whole command, start-up, SVG parsing
and PNG writing included, so its row is an upper bound.  Each is run RUNS
times (default 3) and the best time is printed, in seconds.  Use a Release
build.  Target: within 1.5x of cairo.
"""
import json
import os
import random
import subprocess
import sys
import tempfile

from timing import TOVRA_SECONDS, compare, installed, wall_times

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
count = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
W, H = 800, 600


def scene(n):
    rnd = random.Random(1234)
    shapes = []
    for i in range(n):
        kind = i % 6
        x, y = rnd.randrange(W), rnd.randrange(H)
        a, b = rnd.randrange(4, 60), rnd.randrange(4, 60)
        colour = [rnd.randrange(256) for _ in range(3)]
        pen = [rnd.randrange(256) for _ in range(3)]
        alpha = 255 if i % 3 else 128
        width = rnd.choice([1, 1, 2, 3, 5])
        pts = [(rnd.randrange(W), rnd.randrange(H)) for _ in range(5)] if kind == 5 else []
        shapes.append({"kind": kind, "x": x, "y": y, "a": a, "b": b, "fill": colour, "alpha": alpha,
                       "pen": pen, "width": width, "points": pts})
    return shapes


def tuple_of(c, alpha=255):
    return "%d.%d.%d.%d" % (c[0], c[1], c[2], 255 - alpha)


def draw_block(shapes):
    out = ["["]
    for s in shapes:
        x, y, a, b = s["x"], s["y"], s["a"], s["b"]
        out.append("pen %s fill-pen %s line-width %d" % (tuple_of(s["pen"]), tuple_of(s["fill"], s["alpha"]),
                                                         s["width"]))
        k = s["kind"]
        if k == 0:
            out.append("box %dx%d %dx%d" % (x, y, x + a, y + b))
        elif k == 1:
            out.append("box %dx%d %dx%d 6" % (x, y, x + a, y + b))
        elif k == 2:
            out.append("circle %dx%d %d" % (x, y, a // 2))
        elif k == 3:
            out.append("ellipse %dx%d %dx%d" % (x, y, a // 2, b // 2))
        elif k == 4:
            out.append("line %dx%d %dx%d" % (x, y, x + a, y + b))
        else:
            out.append("polygon " + " ".join("%dx%d" % p for p in s["points"]))
    out.append("]")
    return "\n".join(out)


def svg(shapes):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (W, H),
           '<rect width="%d" height="%d" fill="#000"/>' % (W, H)]
    for s in shapes:
        x, y, a, b = s["x"] + 0.5, s["y"] + 0.5, s["a"], s["b"]
        st = 'fill="rgb(%d,%d,%d)" fill-opacity="%.3f" stroke="rgb(%d,%d,%d)" stroke-width="%d"' % (
            *s["fill"], s["alpha"] / 255, *s["pen"], s["width"])
        k = s["kind"]
        if k == 0:
            out.append('<rect x="%g" y="%g" width="%d" height="%d" %s/>' % (x, y, a, b, st))
        elif k == 1:
            out.append('<rect x="%g" y="%g" width="%d" height="%d" rx="6" %s/>' % (x, y, a, b, st))
        elif k == 2:
            out.append('<circle cx="%g" cy="%g" r="%d" %s/>' % (x, y, a // 2, st))
        elif k == 3:
            out.append('<ellipse cx="%g" cy="%g" rx="%d" ry="%d" %s/>' % (x, y, a // 2, b // 2, st))
        elif k == 4:
            out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (x, y, x + a, y + b, st))
        else:
            pts = " ".join("%g,%g" % (px + 0.5, py + 0.5) for px, py in s["points"])
            out.append('<polygon points="%s" %s/>' % (pts, st))
    out.append("</svg>")
    return "\n".join(out)


TOVRA = """Tovra [Title: "draw benchmark"]
""" + TOVRA_SECONDS + """
scene: load %scene.r
t: now/precise
img: draw 800x600 scene
print ["render" seconds t]
"""

PYTHON = """import cairo, json, math, time
shapes = json.load(open("scene.json"))
t = time.perf_counter()
surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 800, 600)
cr = cairo.Context(surface)
cr.set_source_rgb(0, 0, 0)
cr.paint()
def rounded(x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()
for s in shapes:
    x, y, a, b = s["x"] + 0.5, s["y"] + 0.5, s["a"], s["b"]
    k = s["kind"]
    cr.new_path()
    if k == 0:
        cr.rectangle(x, y, a, b)
    elif k == 1:
        rounded(x, y, a, b, 6)
    elif k == 2:
        cr.arc(x, y, a // 2, 0, 2 * math.pi)
        cr.close_path()
    elif k == 3:
        cr.save()
        cr.translate(x, y)
        cr.scale(max(a // 2, 1), max(b // 2, 1))
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.close_path()
        cr.restore()
    elif k == 4:
        cr.move_to(x, y)
        cr.line_to(x + a, y + b)
    else:
        cr.move_to(s["points"][0][0] + 0.5, s["points"][0][1] + 0.5)
        for px, py in s["points"][1:]:
            cr.line_to(px + 0.5, py + 0.5)
        cr.close_path()
    if k != 4:
        f = s["fill"]
        cr.set_source_rgba(f[0] / 255, f[1] / 255, f[2] / 255, s["alpha"] / 255)
        cr.fill_preserve()
    p = s["pen"]
    cr.set_source_rgb(p[0] / 255, p[1] / 255, p[2] / 255)
    cr.set_line_width(s["width"])
    cr.stroke()
surface.flush()
print("render", time.perf_counter() - t)
"""

shapes = scene(count)
with tempfile.TemporaryDirectory(prefix="tovra-bench-") as tmp:
    with open(os.path.join(tmp, "scene.r"), "w") as f:
        f.write(draw_block(shapes))
    with open(os.path.join(tmp, "scene.json"), "w") as f:
        json.dump(shapes, f)
    with open(os.path.join(tmp, "scene.svg"), "w") as f:
        f.write(svg(shapes))
    with open(os.path.join(tmp, "bench.r"), "w") as f:
        f.write(TOVRA)
    with open(os.path.join(tmp, "bench.py"), "w") as f:
        f.write(PYTHON)
    print(f"{count} shapes into {W}x{H}")
    commands = [
        ("tovra-command", [os.path.abspath(os.path.join(build, "tovra-command")), "-qws", "bench.r"]),
        ("python3-cairo", ["/usr/bin/python3", "bench.py"]),
    ]
    compare(commands, ("render",), runs, width=10, env=dict(os.environ, HOME=tmp), cwd=tmp)
    if installed("rsvg-convert"):
        times, failed = wall_times(["rsvg-convert", "-o", "out.png", "scene.svg"], runs, cwd=tmp)
        if failed:
            print(f"{'rsvg-convert':16} failed with exit code {failed}")
        else:
            print(f"{'rsvg-convert':16}{min(times):10.3f}   (whole command)")
    else:
        print(f"{'rsvg-convert':16} (not installed)")
