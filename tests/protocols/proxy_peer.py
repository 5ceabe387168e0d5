# Small proxies for the proxy tests, each on a free loopback port; the ports
# go (space-separated) to the file named first, in this order:
#   socks5 (no authentication), socks5 requiring user "pu" password "pp",
#   socks4, http (absolute-URL requests and CONNECT), http requiring
#   Proxy-Authorization for pu:pp (else 407), and an http proxy that lies:
#   it answers CONNECT host:N with the status N (a 302 to the plain web
#   server's /hello, a 201 with a body, ...) and never connects.
# Every request is appended to the log named second: the proxy's name and
# the target it was asked for.  The third argument is the web server's
# port, where the lying proxy's redirects point.  Serves until killed or for 60 s.
import base64, os, socket, struct, sys, threading

port_file, log_file = sys.argv[1], sys.argv[2]
web_port = int(sys.argv[3]) if len(sys.argv) > 3 else 1
lock = threading.Lock()

def log(*words):
    with lock, open(log_file, "a") as f: f.write(" ".join(map(str, words)) + "\n")

def exact(c, n):
    b = b""
    while len(b) < n:
        d = c.recv(n - len(b))
        if not d: raise EOFError
        b += d
    return b

def pipe(a, b):
    def one(x, y):
        try:
            while True:
                d = x.recv(65536)
                if not d: break
                y.sendall(d)
        except OSError: pass
        for s in (x, y):
            try: s.shutdown(socket.SHUT_RDWR)
            except OSError: pass
    t = threading.Thread(target=one, args=(b, a), daemon=True); t.start()
    one(a, b); t.join(5)
    a.close(); b.close()

def socks5(c, need_auth):
    ver, n = exact(c, 2)
    methods = exact(c, n)
    want = 2 if need_auth else 0
    if ver != 5 or want not in methods:
        c.sendall(b"\x05\xff"); c.close(); return
    c.sendall(bytes([5, want]))
    if need_auth:
        _, ul = exact(c, 2); user = exact(c, ul).decode()
        pl = exact(c, 1)[0]; pw = exact(c, pl).decode()
        ok = (user, pw) == ("pu", "pp")
        c.sendall(b"\x01\x00" if ok else b"\x01\x01")
        if not ok: c.close(); return
    ver, cmd, _, atyp = exact(c, 4)
    if atyp == 3: host = exact(c, exact(c, 1)[0]).decode()
    elif atyp == 1: host = socket.inet_ntoa(exact(c, 4))
    else: c.close(); return
    port = struct.unpack(">H", exact(c, 2))[0]
    log("socks5" + ("-auth" if need_auth else ""), "bind" if cmd == 2 else "connect", "%s:%d" % (host, port))
    if cmd == 2:
        l = socket.socket(); l.bind(("127.0.0.1", 0)); l.listen(1)
        c.sendall(b"\x05\x00\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack(">H", l.getsockname()[1]))
        u, peer = l.accept(); l.close()
        c.sendall(b"\x05\x00\x00\x01" + socket.inet_aton(peer[0]) + struct.pack(">H", peer[1]))
        pipe(c, u); return
    try: u = socket.create_connection((host, port), 5)
    except OSError:
        c.sendall(b"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00"); c.close(); return
    c.sendall(b"\x05\x00\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack(">H", 0))
    pipe(c, u)

def socks4(c):
    ver, cmd = exact(c, 2)
    port = struct.unpack(">H", exact(c, 2))[0]
    ip = socket.inet_ntoa(exact(c, 4))
    uid = b""
    while True:
        ch = exact(c, 1)
        if ch == b"\0": break
        uid += ch
    log("socks4", "connect", "%s:%d" % (ip, port), "user=" + uid.decode())
    try: u = socket.create_connection((ip, port), 5)
    except OSError:
        c.sendall(b"\x00\x5b" + bytes(6)); c.close(); return
    c.sendall(b"\x00\x5a" + bytes(6))
    pipe(c, u)

def http(c, need_auth):
    f = c.makefile("rb")
    line = f.readline().decode().rstrip("\r\n")
    head = []
    while True:
        h = f.readline().decode().rstrip("\r\n")
        if not h: break
        head.append(h)
    auth = [h.split(":", 1)[1].strip() for h in head if h.lower().startswith("proxy-authorization:")]
    method, target, _ = line.split(" ", 2)
    log("http" + ("-auth" if need_auth else ""), method, target, "auth=" + (auth[0] if auth else "none"))
    if need_auth and auth != ["Basic " + base64.b64encode(b"pu:pp").decode()]:
        c.sendall(b"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n\r\n")
        c.close(); return
    if method == "CONNECT":
        host, port = target.rsplit(":", 1)
        u = socket.create_connection((host, int(port)), 5)
        c.sendall(b"HTTP/1.0 200 Connection established\r\nX-Proxy: yes\r\n\r\n")
        pipe(c, u); return
    rest = target.split("://", 1)[1]
    hostport, _, path = rest.partition("/")
    host, _, port = hostport.partition(":")
    u = socket.create_connection((host, int(port or 80)), 5)
    u.sendall(("%s /%s HTTP/1.0\r\n" % (method, path)).encode() +
              b"".join(h.encode() + b"\r\n" for h in head if not h.lower().startswith("proxy-")) + b"\r\n")
    pipe(c, u)

def lying(c):
    f = c.makefile("rb")
    line = f.readline().decode().rstrip("\r\n")
    while f.readline().strip(): pass
    method, target, _ = line.split(" ", 2)
    code = int(target.rsplit(":", 1)[1])
    log("lying", method, target)
    body = b"not the bank"
    c.sendall(b"HTTP/1.1 %d Whatever\r\nLocation: http://127.0.0.1:%d/hello\r\n"
              b"Proxy-Authenticate: Basic realm=\"t\"\r\nContent-Length: %d\r\n\r\n" % (code, web_port, len(body)) + body)
    c.close()

def serve(s, fn, *args):
    while True:
        c, _ = s.accept()
        def run(c=c):
            try: fn(c, *args)
            except (EOFError, OSError, ValueError): c.close()
        threading.Thread(target=run, daemon=True).start()

ports = []
for fn, args in ((socks5, (False,)), (socks5, (True,)), (socks4, ()), (http, (False,)), (http, (True,)), (lying, ())):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, fn) + args, daemon=True).start()
with open(port_file + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(port_file + ".tmp", port_file)
threading.Timer(60, lambda: os._exit(0)).start()
threading.Event().wait()
