#!/usr/bin/env python3
"""The far end of serial-port tests: pty pairs whose master ends answer.

Usage: serial_peer.py NAMES-FILE COUNT
Makes COUNT pty pairs, writes the slave paths (one a line) to NAMES-FILE
(atomically), then serves every master end.  Each chunk received is
answered by a command when it is one, else echoed in upper case:
  LATER  answers "late data" after 0.3 s
  STTY   answers the termios settings the tty holds: "speed stop-bits rtscts"
  QUIT   ends the peer
The peer also ends when its parent (the interpreter) goes away.
"""
import os
import select
import sys
import termios
import time
import tty

# The test's output is the interpreter's: the peer must not hold it open.
null = os.open(os.devnull, os.O_RDWR)
for fd in (0, 1, 2):
    os.dup2(null, fd)
names_file, count = sys.argv[1], int(sys.argv[2])
pairs = [os.openpty() for _ in range(count)]
for master, _ in pairs:
    tty.setraw(master)
names = [os.ttyname(slave) for _, slave in pairs]
# The slave ends stay open here (a master whose slave is closed reads as
# an error); the interpreter opens them again by name.
tmp = names_file + ".tmp"
with open(tmp, "w") as f:
    f.write("\n".join(names) + "\n")
os.rename(tmp, names_file)

SPEEDS = {getattr(termios, n): int(n[1:]) for n in dir(termios) if n.startswith("B") and n[1:].isdigit()}
parent = os.getppid()
masters = [m for m, _ in pairs]
pending = []   # (time, fd, bytes)
deadline = time.time() + 60
while time.time() < deadline:
    if os.getppid() != parent:
        break
    ready, _, _ = select.select(masters, [], [], 0.05)
    now = time.time()
    for due, fd, data in [p for p in pending if p[0] <= now]:
        os.write(fd, data)
    pending = [p for p in pending if p[0] > now]
    for fd in ready:
        try:
            data = os.read(fd, 4096)
        except OSError:
            masters.remove(fd)   # nobody holds the slave end now
            continue
        if data.startswith(b"QUIT"):
            sys.exit(0)
        if data.startswith(b"LATER"):
            pending.append((now + 0.3, fd, b"late data"))
        elif data.startswith(b"STTY"):
            a = termios.tcgetattr(fd)
            c = a[2]
            stop = 2 if c & termios.CSTOPB else 1
            rts = "on" if c & termios.CRTSCTS else "off"
            os.write(fd, ("%d %d %s" % (SPEEDS.get(a[5], -1), stop, rts)).encode())
        else:
            os.write(fd, data.upper())
