# Peers whose answers never end, on free loopback ports written
# (space-separated) to the file named first, in this order:
#   line      one line without an end, as fast as the reader takes it
#   greeting  an FTP greeting "220-..." continued forever
#   daytime   line after line, as fast as the reader takes them
#   slow      an FTP greeting continued with one more line every 0.3 s
#   drip      one line, a byte every 0.3 s, never ended
#   lines     200,000 short CR LF lines in one burst, then closes
#   long      24 MB without a line end in 4 KB pieces, then closes
# Each stops when the reader hangs up.  Serves until killed.
import os, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin


def line(c):
    chunk = b"x" * 65536
    while True:
        c.sendall(chunk)


def greeting(c):
    c.sendall(b"220-welcome\r\n")
    chunk = b"220-and more\r\n" * 4096
    while True:
        c.sendall(chunk)


def daytime(c):
    chunk = b"Sun Dec 13 01:02:03 2026\r\n" * 4096
    while True:
        c.sendall(chunk)


def slow(c):
    c.sendall(b"220-welcome\r\n")
    while True:
        c.sendall(b"220-still here\r\n")
        time.sleep(0.3)


def drip(c):
    while True:
        c.sendall(b"x")
        time.sleep(0.3)


def lines(c):
    c.sendall(b"".join(b"line %d\r\n" % i for i in range(200000)))


def long(c):
    piece = b"x" * 4096
    for _ in range(24 * 256):
        c.sendall(piece)


standin.serve((line, greeting, daytime, slow, drip, lines, long), sys.argv[1])
