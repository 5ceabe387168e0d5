#!/usr/bin/env python3
"""Window redraw speed: frames per second of a 800x600 window of 1,000
rectangles, every one recoloured and the whole window redrawn each frame,
in Tovra (faces, `show`) and in Tk (a canvas of rectangles, `update`),
both under the same fresh Xvfb.

Usage: bench/faces.py [BUILD-DIR] [FRAMES]
Each program places the same rectangles from the same formula, times its
own frames after the window is up, and prints `fps N`.  Target: ahead of
Tk.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 200

TOVRA = r'''Tovra []
seconds: func [t] [t: difference now/precise t (t/hour * 3600) + (t/minute * 60) + t/second]
cells: copy []
repeat i 1000 [
    append cells make face [
        offset: as-pair i * 37 // 780 i * 53 // 580 size: as-pair 10 + (i // 17) 10 + (i // 13)
        edge: none color: to tuple! reduce [i // 256 i * 7 // 256 i * 13 // 256]
    ]
]
win: make face [offset: 0x0 size: 800x600 edge: none color: 0.0.0 pane: cells]
view/new win
wait 0.3
t: now/precise
repeat n FRAMES [
    foreach c cells [c/color: c/color + 1.1.1]
    show win
]
print ["fps" FRAMES / seconds t]
'''

TK = r'''package require Tk
canvas .c -width 800 -height 600 -background black -highlightthickness 0
pack .c
set ids {}
for {set i 1} {$i <= 1000} {incr i} {
    set x [expr {$i * 37 % 780}]; set y [expr {$i * 53 % 580}]
    set w [expr {10 + $i % 17}]; set h [expr {10 + $i % 13}]
    lappend ids [.c create rectangle $x $y [expr {$x + $w}] [expr {$y + $h}] -width 0 \
        -fill [format #%02x%02x%02x [expr {$i % 256}] [expr {$i * 7 % 256}] [expr {$i * 13 % 256}]]]
}
update
after 300
update
set t [clock microseconds]
for {set n 1} {$n <= FRAMES} {incr n} {
    set k 0
    foreach id $ids {
        incr k
        .c itemconfigure $id -fill [format #%02x%02x%02x [expr {($k + $n) % 256}] [expr {($k * 7 + $n) % 256}] [expr {($k * 13 + $n) % 256}]]
    }
    update
}
puts "fps [expr {FRAMES / (([clock microseconds] - $t) / 1e6)}]"
exit
'''


def start_xvfb():
    rfd, wfd = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                         pass_fds=[wfd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    display = ":" + os.read(rfd, 32).decode().strip()
    os.close(rfd)
    time.sleep(0.3)
    return x, dict(os.environ, DISPLAY=display)


def fps_of(cmd, env):
    r = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=600)
    m = re.search(r"fps\s+([\d.]+)", r.stdout)
    return float(m.group(1)) if m else None


def main():
    if not shutil.which("Xvfb"):
        print("needs Xvfb")
        return 1
    x, env = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            r_path = os.path.join(tmp, "faces.r")
            with open(r_path, "w") as f:
                f.write(TOVRA.replace("FRAMES", str(frames)))
            t_path = os.path.join(tmp, "faces.tcl")
            with open(t_path, "w") as f:
                f.write(TK.replace("FRAMES", str(frames)))
            tovra = fps_of([os.path.join(build, "tovra-view"), "--nowindow", "-qs", r_path], env)
            tk = fps_of(["wish", t_path], env) if shutil.which("wish") else None
    finally:
        x.kill()
        x.wait()
    print("tovra  %s fps" % ("%.1f" % tovra if tovra else "failed"))
    print("tk     %s fps" % ("%.1f" % tk if tk else "not run (wish missing or failed)"))
    if tovra and tk:
        print("ratio  %.2f (above 1: Tovra ahead)" % (tovra / tk))
    return 0


if __name__ == "__main__":
    sys.exit(main())
