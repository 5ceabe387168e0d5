# A stand-in for a MySQL server of the pre-4.1 protocol, on free loopback
# ports written to the file named first: one port greets with a packet too
# short, one with protocol 8, and one speaks protocol 10 without the 4.1
# capabilities.  That one checks the login (user tovra, the pre-4.1
# scramble of "secret", database old) and answers queries by their text:
#   rows   a TIMESTAMP of display length 14 and one of 6, a DATETIME, a
#          NULL integer, an integer and an empty string: three rows
#   few    two columns announced, one sent   many  one announced, two sent
#   bad    the end marker for a result header
#   hang   the connection closed
#   infile a request for a local file, answered OK when none is sent
#   wide   a result of 70000 columns, of which none follows
#   values one row of dates, times, years and numbers out of range, each
#          column named by what it holds
#   stall  nothing, for 90 s (well past the client's 30 s time-out, so
#          the time-out and not the close ends the command)
#   short  a packet announcing 1000 bytes, of which 10 come before a close
#   endless a result of one column whose rows never end
#   max    a row whose packet is 0xFFFFFF bytes, the most the client
#          announces (sent as that piece and an empty one)
#   over   a row one byte longer, in two pieces
# anything else is answered with OK.
import math, os, socket, struct, sys, threading, time

def packet(f, seq, body):
    f.write(struct.pack("<I", len(body))[:3] + bytes([seq & 255]) + body)
    f.flush()

def read_packet(f):
    h = f.read(4)
    if len(h) < 4:
        return None, None
    n = h[0] | h[1] << 8 | h[2] << 16
    return h[3], f.read(n)

def old_hash(text):
    nr, add, nr2 = 1345345333, 7, 0x12345671
    for c in text:
        if c in b" \t":
            continue
        nr = (nr ^ ((((nr & 63) + add) * c) + (nr << 8))) & 0xFFFFFFFF
        nr2 = (nr2 + ((nr2 << 8) ^ nr)) & 0xFFFFFFFF
        add = (add + c) & 0xFFFFFFFF
    return nr & 0x7FFFFFFF, nr2 & 0x7FFFFFFF

def old_scramble(password, seed):
    hp, hm = old_hash(password), old_hash(seed)
    mx = 0x3FFFFFFF
    s1, s2 = (hp[0] ^ hm[0]) % mx, (hp[1] ^ hm[1]) % mx
    def rnd():
        nonlocal s1, s2
        s1 = (s1 * 3 + s2) % mx
        s2 = (s1 + s2 + 33) % mx
        return s1 / mx
    out = [math.floor(rnd() * 31) + 64 for _ in range(8)]
    extra = math.floor(rnd() * 31)
    return bytes(c ^ extra for c in out)

def coded(s):
    return b"\xfb" if s is None else bytes([len(s)]) + s

def column(name, length, ftype):
    return coded(b"t") + coded(name) + b"\x03" + struct.pack("<I", length)[:3] + b"\x01" + bytes([ftype]) + b"\x03\x00\x00\x00"

SEED = b"abcdefgh"

def session(c):
    f = c.makefile("rwb")
    packet(f, 0, b"\x0a" + b"3.23.58\x00" + b"\x01\x00\x00\x00" + SEED + b"\x00" + b"\x2c\x00" + b"\x08\x02\x00" + b"\x00" * 13)
    seq, auth = read_packet(f)
    flags = auth[0] | auth[1] << 8
    user, rest = auth[5:].split(b"\x00", 1)
    scramble, rest = rest.split(b"\x00", 1)
    db = rest.split(b"\x00", 1)[0]
    if flags != 11 or user != b"tovra" or scramble != old_scramble(b"secret", SEED) or db != b"old":
        packet(f, seq + 1, b"\xff\x15\x04Access denied for user: 'tovra@localhost' (Using password: YES)")
        return
    packet(f, seq + 1, b"\x00\x00\x00")
    while True:
        seq, q = read_packet(f)
        if q is None or q[:1] == b"\x01":
            return
        text = q[1:].decode()
        s = 1
        def send(body):
            nonlocal s
            packet(f, s, body)
            s += 1
        if text == "hang":
            return
        if text == "stall":
            time.sleep(90)
            return
        if text == "short":
            f.write(b"\xe8\x03\x00\x01" + b"0123456789")
            f.flush()
            return
        if text == "endless":
            send(b"\x01"); send(column(b"n", 11, 3)); send(b"\xfe")
            while True:
                send(coded(b"42"))
        if text in ("max", "over"):
            n = 0xFFFFFB + (text == "over")
            row = b"\xfd" + struct.pack("<I", n)[:3] + b"x" * n
            send(b"\x01"); send(column(b"s", 0xFFFFFF, 253)); send(b"\xfe")
            while True:
                piece, row = row[:0xFFFFFF], row[0xFFFFFF:]
                send(piece)
                if len(piece) < 0xFFFFFF:
                    break
            send(b"\xfe")
            continue
        if text == "infile":
            # Asks for a local file; only an empty packet (no file) is right.
            send(b"\xfb/etc/passwd")
            seq, reply = read_packet(f)
            s = seq + 1
            send(b"\x00\x00\x00" if reply == b"" else b"\xff\x00\x00file content was sent")
            continue
        if text == "bad":
            send(b"\xfe")
        elif text == "few":
            send(b"\x02"); send(column(b"a", 11, 3)); send(b"\xfe")
        elif text == "many":
            send(b"\x01"); send(column(b"a", 11, 3)); send(column(b"b", 11, 3)); send(b"\xfe")
        elif text == "rows":
            cols = [(b"ts14", 14, 7), (b"ts6", 6, 7), (b"dt", 19, 12), (b"n", 11, 3), (b"i", 11, 3), (b"s", 20, 253)]
            send(bytes([len(cols)]))
            for name, length, ftype in cols:
                send(column(name, length, ftype))
            send(b"\xfe")
            for k in range(3):
                send(coded(b"20010203040506") + coded(b"010203") + coded(b"2001-02-03 04:05:06") + coded(None)
                     + coded(str(k).encode()) + coded(b""))
            send(b"\xfe")
        elif text == "wide":
            send(b"\xfd" + struct.pack("<I", 70000)[:3])
        elif text == "values":
            cols = [(b"20230231999999", 14, 7), (b"20230228235959", 14, 7), (b"20240229000000", 14, 7),
                    (b"20230101246000", 14, 7), (b"230230", 6, 7), (b"2023-02-31 00:00:00", 19, 7),
                    (b"2023-02-03 24:00:00", 19, 12), (b"2023-02-03 10:61:00", 19, 12),
                    (b"2023-02-03 10:00:00.5", 21, 12), (b"123456-01-01 00:00:00", 19, 12),
                    (b"2023-02-03", 10, 10), (b"2023-04-31", 10, 10), (b"2023-13-01", 10, 10),
                    (b"9" * 20, 4, 13), (b"2155", 4, 13), (b"838:59:59", 10, 11),
                    (b"9" * 20 + b":00:00", 10, 11), (b"9" * 20, 20, 8), (b"-838:59:59.5", 10, 11),
                    (b"839:00:00", 10, 11), (b"10:61:00", 10, 11), (b"10:00:60", 10, 11), (b"1:2:3", 10, 11)]
            send(bytes([len(cols)]))
            for name, length, ftype in cols:
                send(column(name, length, ftype))
            send(b"\xfe")
            send(b"".join(coded(name) for name, _, _ in cols))
            send(b"\xfe")
        else:
            send(b"\x00\x00\x00")

def serve(srv, kind):
    while True:
        c, _ = srv.accept()
        threading.Thread(target=serve_one, args=(c, kind), daemon=True).start()

def serve_one(c, kind):
    try:
        if kind == "short":
            packet(c.makefile("wb"), 0, b"\x0a3.23\x00\x01\x00")
        elif kind == "old8":
            packet(c.makefile("wb"), 0, b"\x08" + b"3.20\x00" + b"\x01\x00\x00\x00" + SEED + b"\x00" * 8)
        else:
            session(c)
    except (OSError, ValueError, IndexError):
        pass
    c.close()

ports = []
for kind in ("short", "old8", "v10"):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, kind), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Event().wait(60)
