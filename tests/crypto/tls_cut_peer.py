# TLS stand-ins on free loopback ports, written (space-separated) to the
# file named first; the certificate and key are the files named second and
# third.  The first port completes the handshake, sends "partial" and drops
# the connection without a close_notify alert.  The second accepts and
# drips one byte of a TLS record every second, never finishing a
# handshake.  Serves until killed or for 60 s.
import os, socket, ssl, sys, threading, time

ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[2], sys.argv[3])


def cut(c):
    t = ctx.wrap_socket(c, server_side=True)
    t.sendall(b"partial")
    time.sleep(0.2)
    # The bare descriptor is closed: no alert goes out.
    os.close(t.detach())


def drip(c):
    try:
        for b in b"\x16\x03\x03\x40\x00" + b"\x00" * 100:
            c.sendall(bytes([b]))
            time.sleep(1)
    except OSError:
        pass
    c.close()


def serve(s, fn):
    while True:
        c, _ = s.accept()
        threading.Thread(target=fn, args=(c,), daemon=True).start()


ports = []
for fn in (cut, drip):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, fn), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(60, lambda: os._exit(0)).start()
threading.Event().wait()
