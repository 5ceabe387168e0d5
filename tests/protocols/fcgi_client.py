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

def chunks(t, data, rid=1, piece=32768):
    # A stream in records of at most `piece` bytes, without its end.
    return b"".join(rec(t, data[i:i + piece], rid) for i in range(0, len(data), piece))

def stream(t, data, rid=1):
    return chunks(t, data, rid) + rec(t, b"", rid)

def ends(recs):
    # The END_REQUEST records: (application status, protocol status).
    return [(struct.unpack(">I", c[:4])[0], c[4]) for t, _, c in recs if t == 3]

def stdout(recs):
    return b"".join(c for t, _, c in recs if t == 6).decode().rstrip()

def told(recs):
    # The status line of the answer and the first line sent to the web
    # server's log.
    out = stdout(recs).split("\r\n")[0]
    err = b"".join(c for t, _, c in recs if t == 7).decode().split("\n")[0]
    return "%s | %s" % (out, err)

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
elif case == "other-id":
    # Records of another request id are not this request's.
    data = begin() + rec(4, pair(b"REQUEST_METHOD", b"DELETE") + pair(b"QUERY_STRING", b"evil"), 2) + rec(4, b"", 2)
    data += rec(4, pair(b"REQUEST_METHOD", b"GET") + pair(b"QUERY_STRING", b"mine")) + rec(5, b"evil", 2)
    data += rec(4) + rec(5, b"body") + rec(5, b"", 2) + rec(5)
    r = talk(data)
    print(stdout(r).split("\n")[-1].strip(), sorted(set(rid for _, rid, _ in r)), ends(r))
elif case == "no-begin":
    # Without a begin record nothing is answered and the connection ends.
    print(talk(rec(4, pair(b"REQUEST_METHOD", b"GET"))))
elif case == "many-names":
    # Refused once the stream is whole; nothing is sent after it, so the
    # responder has read all when it hangs up.
    names = b"".join(pair(b"HTTP_X_%d" % i, b"1") for i in range(5000))
    r = talk(begin() + stream(4, pair(b"REQUEST_METHOD", b"GET") + names))
    print([t for t, _, _ in r], ends(r), told(r))
elif case == "repeated-names":
    # 900 names over and over: the later value of each is kept.
    names = b"".join(pair(b"HTTP_X_TEST", b"%d" % i) + pair(b"HTTP_X_%d" % (i % 900), b"1") for i in range(20000))
    r = talk(begin() + stream(4, pair(b"REQUEST_METHOD", b"GET") + names) + rec(5))
    print(stdout(r).split("\n")[-1].strip(), ends(r))
elif case == "params-size":
    # Just over 1 MB, the bound crossed by the last record sent.
    big = b"".join(pair(b"V%d" % i, b"v" * 65000) for i in range(16)) + pair(b"W", b"w" * 20000)
    r = talk(begin() + chunks(4, pair(b"REQUEST_METHOD", b"GET") + big))
    print([t for t, _, _ in r], ends(r), told(r))
elif case == "stdin-first":
    # STDIN sent before the parameters end waits unread: bounded.
    r = talk(begin() + rec(4, pair(b"REQUEST_METHOD", b"POST")) + chunks(5, b"s" * 1060000))
    print([t for t, _, _ in r], ends(r), told(r))
elif case == "stdin-big":
    # A body of 2 MB read as it comes is no trouble.
    r = talk(begin() + stream(4, pair(b"REQUEST_METHOD", b"POST")) + stream(5, b"s" * 2000000))
    print(stdout(r).split("\n")[-1].strip().split()[:3], ends(r))
elif case in ("fail", "fail-late"):
    # The script fails before it sends anything, or after its header.
    r = talk(request([(b"REQUEST_METHOD", b"GET"), (b"QUERY_STRING", case.encode())]))
    print([t for t, _, _ in r], ends(r), told(r))
elif case == "short":
    # A record announcing 1000 bytes, 10 sent before a hang-up; the next
    # request is served.
    talk(begin() + struct.pack(">BBHHBx", 1, 4, 1, 1000, 0) + b"0123456789", close_early=True)
    r = talk(request([(b"REQUEST_METHOD", b"GET"), (b"QUERY_STRING", b"after")]))
    print(stdout(r).split("\n")[-1].strip())
elif case == "slow":
    # Half a record, then a pause before the hang-up; the next request is
    # served.
    import time
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    s.sendall(begin() + rec(4, pair(b"REQUEST_METHOD", b"GET"))[:5])
    time.sleep(3)
    s.close()
    r = talk(request([(b"REQUEST_METHOD", b"GET"), (b"QUERY_STRING", b"after")]))
    print(stdout(r).split("\n")[-1].strip())
