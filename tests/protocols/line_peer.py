# Finger, whois and daytime stand-ins on three free loopback ports, written
# to the file named first; each answers one line-based question and closes.
import os, socket, sys, threading

def serve(srv, kind):
    while True:
        c, _ = srv.accept()
        f = c.makefile("rwb")
        if kind == "daytime":
            f.write(b"Sun Dec 13 01:02:03 2026\r\n")
        else:
            q = f.readline().decode().rstrip("\r\n")
            f.write(("%s for [%s]\r\nsecond line\r\n" % (kind, q)).encode())
        f.close()
        c.close()

ports = []
for kind in ("finger", "whois", "daytime"):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(4)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, kind), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Event().wait(60)
