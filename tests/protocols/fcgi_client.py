# Speaks FastCGI records to the responder on the port given and prints one
# line per case: what came back, as record types, ids and contents.
import socket, struct, sys

PORT = int(sys.argv[1])

def rec(t, c=b"", rid=1):
    pad = (8 - len(c) % 8) % 8
    return struct.pack(">BBHHBx", 1, t, rid, len(c), pad) + c + b"\0" * pad

def pair(n, v):
    L = lambda x: bytes([x]) if x < 128 else struct.pack(">I", x | 0x80000000)
    return L(len(n)) + L(len(v)) + n + v

def begin(role=1, rid=1):
    return rec(1, struct.pack(">HB5x", role, 0), rid)

def talk(data, close_early=False):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    s.sendall(data)
    if close_early:
        s.close()
        return []
    out = b""
    while True:
        d = s.recv(65536)
        if not d: break
        out += d
    recs, i = [], 0
    while i + 8 <= len(out):
        v, t, rid, n, p = struct.unpack(">BBHHBx", out[i:i + 8])
        recs.append((t, rid, out[i + 8:i + 8 + n]))
        i += 8 + n + p
    return recs

def request(params, body=b"", rid=1):
    p = b"".join(pair(k, v) for k, v in params)
    data = begin(rid=rid) + rec(4, p, rid) + rec(4, b"", rid)
    if body: data += rec(5, body, rid)
    return data + rec(5, b"", rid)

def stdout(recs):
    return b"".join(c for t, _, c in recs if t == 6).decode().rstrip()

case = sys.argv[2]
if case == "values":
    q = pair(b"FCGI_MAX_CONNS", b"") + pair(b"FCGI_MAX_REQS", b"") + pair(b"FCGI_MPXS_CONNS", b"") + pair(b"OTHER", b"")
    r = talk(rec(9, q, 0) + request([(b"REQUEST_METHOD", b"GET")]))
    print(r[0][0], r[0][1], r[0][2])
elif case == "unknown":
    r = talk(rec(7, b"data") + request([(b"REQUEST_METHOD", b"GET")]))
    print(r[0][0], r[0][2][0])
elif case == "role":
    r = talk(begin(role=2) + request([(b"REQUEST_METHOD", b"GET")], rid=2))
    print(r[0][0], r[0][1], r[0][2][4])
elif case == "second-begin":
    r = talk(begin(rid=1) + begin(rid=5) + rec(4, pair(b"REQUEST_METHOD", b"GET")) + rec(4) + rec(5))
    print(r[0][0], r[0][1], r[0][2][4], [t for t, _, _ in r[1:]])
elif case == "post":
    r = talk(request([(b"REQUEST_METHOD", b"POST"), (b"QUERY_STRING", b"a=1"), (b"LONG", b"v" * 200),
                      (b"HTTP_X_TEST", b"first"), (b"HTTP_X_TEST", b"later")], b"hello body"))
    print(stdout(r).split("\n")[-1].strip(), [t for t, _, _ in r][-2:], r[-1][2][4])
elif case == "big":
    r = talk(request([(b"REQUEST_METHOD", b"GET"), (b"QUERY_STRING", b"big")]))
    sizes = [len(c) for t, _, c in r if t == 6]
    print(sum(sizes), max(sizes) <= 65280, sizes[-1], r[-1][0])
elif case == "hangup":
    talk(begin() + rec(4, pair(b"REQUEST_METHOD", b"GET")), close_early=True)
    r = talk(request([(b"REQUEST_METHOD", b"GET"), (b"QUERY_STRING", b"after")]))
    print(stdout(r).split("\n")[-1].strip())
elif case == "abort":
    r = talk(begin() + rec(4, pair(b"REQUEST_METHOD", b"GET")) + rec(2))
    print([(t, c[4]) for t, _, c in r])
