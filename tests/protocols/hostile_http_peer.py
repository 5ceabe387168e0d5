# An HTTP server that lies on purpose, for the client's hostile-peer tests.
# Binds a free loopback port, writes it to the file named first, and picks
# its misbehaviour from the request path.  Every loop is bounded in count
# and time (an "endless" answer stops after 20 s); it serves until killed
# or for 90 s.
import os, socket, struct, sys, threading, time

chain_hits = [0]
lock = threading.Lock()

def head(c, status="200 OK", fields=()):
    c.sendall(("HTTP/1.1 %s\r\n" % status).encode() +
              b"".join(f.encode() + b"\r\n" for f in fields) + b"\r\n")

def for_20s(c, piece):
    # Sends the piece over and over until the client goes or 20 s pass.
    end = time.time() + 20
    while time.time() < end:
        c.sendall(piece)

def reset(c):
    # Closing with a zero linger sends RST instead of FIN.
    c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    c.close()

def serve(c, line):
    parts = line.split(" ")
    path = parts[1] if len(parts) > 1 else "/"
    seg = path.split("/")
    if seg[1] == "chain":                    # /chain/N: 302 to /chain/N+1, for ever
        with lock: chain_hits[0] += 1
        head(c, "302 Found", ["Location: /chain/%d" % (int(seg[2]) + 1), "Content-Length: 0"])
    elif seg[1] == "chain-count":
        body = str(chain_hits[0]).encode()
        head(c, fields=["Content-Length: %d" % len(body)]); c.sendall(body)
    elif seg[1] == "fields":                 # /fields/N/tag: N distinct names
        n, tag = int(seg[2]), seg[3]
        head(c, fields=["X-%s-%d: v" % (tag, i) for i in range(n)] + ["Content-Length: 2"])
        c.sendall(b"ok")
    elif seg[1] == "continue":               # /continue/N: N interim heads, then the answer
        c.sendall(b"HTTP/1.1 100 Continue\r\n\r\n" * int(seg[2]))
        head(c, fields=["Content-Length: 4"]); c.sendall(b"done")
    elif seg[1] == "short":                  # a body shorter than its length
        head(c, fields=["Content-Length: 100"]); c.sendall(b"abcd")
    elif seg[1] == "reset":                  # a reset inside the body, with or without a length
        head(c, fields=[] if seg[2:] == ["nolen"] else ["Content-Length: 100"])
        c.sendall(b"abcd"); time.sleep(0.2); reset(c); return
    elif seg[1] == "chunked":                # a Content-Length beside the chunks is not their length
        head(c, fields=["Transfer-Encoding: chunked", "Content-Length: 999"])
        c.sendall(b"7;ext=1\r\nhello, \r\n5\r\nworld\r\n0\r\nX-Trailer: t\r\n\r\n")
    elif seg[1] == "chunked-big":            # 300 chunks of 1000 bytes, lower-case hex sizes
        head(c, fields=["Transfer-Encoding: chunked"])
        c.sendall((b"3e8\r\n" + b"x" * 1000 + b"\r\n") * 300 + b"0\r\n\r\n")
    elif seg[1] == "chunked-cut":
        head(c, fields=["Transfer-Encoding: chunked"]); c.sendall(b"64\r\nabcd")
    elif seg[1] == "chunked-bad":
        head(c, fields=["Transfer-Encoding: chunked"]); c.sendall(b"zz\r\nabcd\r\n0\r\n\r\n")
    elif seg[1] == "chunked-huge":
        head(c, fields=["Transfer-Encoding: chunked"]); c.sendall(b"ffffffffffff\r\nabcd")
    elif seg[1] == "len":                    # /len/VALUE: that Content-Length, 4 bytes
        v = seg[2].replace("%20", " ").replace("%2C", ",")
        head(c, fields=["Content-Length: " + x for x in v.split("|")]); c.sendall(b"abcd")
    elif seg[1] == "endless-body":           # a length of 10, then bytes for ever
        head(c, fields=["Content-Length: 10"]); for_20s(c, b"0123456789" * 6554)
    elif seg[1] == "endless-head":           # fields for ever
        c.sendall(b"HTTP/1.1 200 OK\r\n"); for_20s(c, b"X-Same: again and again\r\n" * 2600)
    elif seg[1] == "endless-line":           # one field line for ever
        c.sendall(b"HTTP/1.1 200 OK\r\nX-Long: "); for_20s(c, b"a" * 65536)
    elif seg[1] == "endless-continue":       # interim heads for ever
        for_20s(c, b"HTTP/1.1 100 Continue\r\n\r\n" * 2600)
    elif seg[1] == "stall-head":             # half a head, then silence
        c.sendall(b"HTTP/1.1 200 OK\r\nX-A: b\r\n"); time.sleep(20)
    elif seg[1] == "cut-head":               # half a head, then the close
        c.sendall(b"HTTP/1.1 200 OK\r\nX-A: b\r\n")
    elif seg[1] == "cut-status":             # half a status line, then the close
        c.sendall(b"HTTP/1.1 200 OK")
    elif seg[1] == "drip-head":              # a head at one byte a second
        c.sendall(b"HTTP/1.1 200 OK\r\n")
        for b in b"X-Drip: " + b"d" * 19:
            c.sendall(bytes([b])); time.sleep(1)
    elif seg[1] == "stall-body":             # half a body, then silence
        head(c, fields=["Content-Length: 100"]); c.sendall(b"abcd"); time.sleep(20)
    elif seg[1] == "location":               # /location/N: Location N of the table
        loc = ["/a\rInjected: yes", "/a\x01b", "/a\x00b", "/a\tb", "/a\x7fb",
               "/echo/a b/c d", "", "  "][int(seg[2])]
        c.sendall(b"HTTP/1.1 302 Found\r\nLocation: " + loc.encode() + b"\r\nContent-Length: 0\r\n\r\n")
    elif seg[1] == "echo":                   # the request line as it came
        body = line.encode()
        head(c, fields=["Content-Length: %d" % len(body)]); c.sendall(body)
    else:
        head(c, "404 Not Found", ["Content-Length: 0"])
    c.close()

def handle(c):
    try:
        c.settimeout(30)
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            d = c.recv(4096)
            if not d: return
            data += d
        serve(c, data.split(b"\r\n")[0].decode("latin-1"))
    except OSError:
        pass
    finally:
        try: c.close()
        except OSError: pass

s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(64)
with open(sys.argv[1] + ".tmp", "w") as f: f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(900, lambda: os._exit(0)).start()
while True:
    conn, _ = s.accept()
    threading.Thread(target=handle, args=(conn,), daemon=True).start()
