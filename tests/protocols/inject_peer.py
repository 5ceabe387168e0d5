# An SMTP and a whois stand-in that write every line they receive, exactly
# as it came (escaped with Python's repr, one a line), to the file named
# second.  SMTP answers every command as a willing server does; whois
# answers "ok" and closes.  The two ports are written (space-separated) to
# the file named first.  Serves until killed.
import os, sys, threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin

lock = threading.Lock()


def log(raw):
    with lock, open(sys.argv[2], "a") as f:
        f.write(repr(raw)[2:-1] + "\n")


def smtp(c):
    f = c.makefile("rwb")
    put = lambda t: (f.write(t + b"\r\n"), f.flush())
    put(b"220 ready")
    data = False
    while True:
        line = f.readline()
        if not line:
            break
        log(line)
        if data:
            if line == b".\r\n":
                data = False
                put(b"250 queued")
            continue
        verb = line[:4].upper()
        if verb == b"DATA":
            data = True
            put(b"354 go on")
        elif verb == b"QUIT":
            put(b"221 bye")
            break
        elif verb == b"EHLO":
            put(b"250-here\r\n250 8BITMIME")
        else:
            put(b"250 ok")
    c.close()


def whois(c):
    f = c.makefile("rwb")
    line = f.readline()
    if line:
        log(line)
    f.write(b"ok\r\n")
    f.flush()
    c.close()


standin.serve((smtp, whois), sys.argv[1])
