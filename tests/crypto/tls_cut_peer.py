# TLS stand-ins on free loopback ports, written (space-separated) to the
# file named first; the certificate and key are the files named second and
# third.  The first port completes the handshake, sends "partial" and drops
# the connection without a close_notify alert.  The second accepts and
# drips one byte of a TLS record every second, never finishing a
# handshake.  Serves until killed.
import os, ssl, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin

ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[2], sys.argv[3])


def cut(c):
    t = ctx.wrap_socket(c, server_side=True)
    t.sendall(b"partial")
    time.sleep(0.2)
    # The bare descriptor is closed: no alert goes out.
    os.close(t.detach())


def drip(c):
    for b in b"\x16\x03\x03\x40\x00" + b"\x00" * 100:
        c.sendall(bytes([b]))
        time.sleep(1)


standin.serve((cut, drip), sys.argv[1])
