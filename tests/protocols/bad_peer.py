# Two misbehaving servers on free loopback ports, written (space-separated)
# to the file named first: the first answers every connection with bytes
# that are no protocol at all and hangs up; the second accepts and never
# says a word.  Serves until killed or for 60 s.
import os, socket, sys, threading

def hang_up(c):
    # Ends its side, then takes what the client still sends until it goes:
    # closing with a request unread would reset the connection instead.
    try:
        c.sendall(b"\x00\xff\x13garbage \x7f here\r\nmore junk\r\n")
        c.shutdown(socket.SHUT_WR)
        c.settimeout(5)
        while c.recv(4096): pass
    except OSError:
        pass
    c.close()

def garbage(s):
    while True:
        c, _ = s.accept()
        threading.Thread(target=hang_up, args=(c,), daemon=True).start()

def silent(s):
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)

ports = []
for fn in (garbage, silent):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=fn, args=(s,), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(60, lambda: os._exit(0)).start()
threading.Event().wait()
