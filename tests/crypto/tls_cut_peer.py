# TLS stand-ins on free loopback ports, written (space-separated) to the
# file named first; the certificate and key are the files named second and
# third.  The first port completes the handshake, sends "partial" and drops
# the connection without a close_notify alert.  The second accepts and
# drips one byte of a TLS record every second, never finishing a
# handshake.  The third completes the handshake, sends nothing for 3 s,
# then "late" and a proper close.  The fourth completes the handshake and
# sends the first 10 bytes of a 64-byte record, then closes (the fifth
# resets instead).  The sixth answers the client's hello with the start of
# a record and closes (the seventh resets instead).  Serves until killed.
import os, socket, ssl, struct, sys, time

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


def hold(c):
    t = ctx.wrap_socket(c, server_side=True)
    time.sleep(3)
    t.sendall(b"late")
    time.sleep(0.5)
    t.close()


def end(fd, reset):
    # A zero linger sends RST instead of FIN.
    if reset:
        s = socket.socket(fileno=os.dup(fd))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        s.close()
    os.close(fd)


def cut_record(c, reset=False):
    t = ctx.wrap_socket(c, server_side=True)
    fd = t.detach()
    os.write(fd, b"\x17\x03\x03\x00\x40" + b"\x00" * 10)
    time.sleep(0.2)
    end(fd, reset)


def cut_hello(c, reset=False):
    c.recv(4096)
    c.sendall(b"\x16\x03\x03\x00\x40" + b"\x02" * 10)
    time.sleep(0.2)
    end(os.dup(c.fileno()), reset)


standin.serve((cut, drip, hold, cut_record, lambda c: cut_record(c, True),
               cut_hello, lambda c: cut_hello(c, True)), sys.argv[1])
