# A loopback HTTP server for the http scheme tests: binds a free port,
# writes it to the file named first, and serves until killed or for 60 s.
import http.server, socketserver, sys, threading, time

class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers: self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD": self.wfile.write(body)

    def do_HEAD(self): self.do_GET()

    def do_GET(self):
        p = self.path
        port = self.server.server_address[1]
        if p == "/hello":
            self.reply(200, b"hello world", [("Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT")])
        elif p == "/auth":
            self.reply(200, (self.headers.get("Authorization") or "no credentials").encode())
        elif p == "/host":
            self.reply(200, self.headers.get("Host").encode())
        elif p == "/ask":
            self.reply(200, ("agent=%s x=%s" % (self.headers.get("User-Agent") is not None, self.headers.get("X-Test"))).encode())
        elif p == "/rel":
            self.reply(302, b"", [("Location", "/hello")])
        elif p == "/dir/rel2":
            self.reply(301, b"", [("Location", "sub/auth")])
        elif p == "/dir/sub/auth":
            self.reply(200, (self.headers.get("Authorization") or "no credentials").encode())
        elif p == "/same-host":
            self.reply(302, b"", [("Location", "http://127.0.0.1:%d/auth" % port)])
        elif p == "/other-host":
            self.reply(307, b"", [("Location", "http://localhost:%d/auth" % port)])
        elif p == "/loop1":
            self.reply(302, b"", [("Location", "/loop2")])
        elif p == "/loop2":
            self.reply(302, b"", [("Location", "/loop1")])
        elif p == "/to-ftp":
            self.reply(302, b"", [("Location", "gopher://127.0.0.1/x")])
        elif p == "/post-redir":
            self.reply(200, self.command.encode())
        elif p == "/garbage":
            self.wfile.write(b"\x00\x01garbage, not http\r\n")
            self.close_connection = True
        elif p == "/cut":
            self.close_connection = True
        elif p == "/slow":
            time.sleep(5)
            self.reply(200, b"late")
        elif p == "/range":
            # Honours "bytes=N-" and says how it was asked.
            body = b"0123456789"
            r = self.headers.get("Range") or ""
            seen = [("X-Seen", "%s|%s" % (self.request_version, r or "none"))]
            if r.startswith("bytes=") and r.endswith("-"):
                n = int(r[6:-1])
                self.reply(206, body[n:], seen + [("Content-Range", "bytes %d-9/10" % n)])
            else:
                self.reply(200, body, seen)
        elif p == "/norange":
            self.reply(200, b"0123456789")
        elif p == "/binary":
            self.reply(200, bytes(range(256)) * 64)
        else:
            self.reply(404, b"not here")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(n)
        if self.path == "/form":
            self.reply(200, b"%s %s %s" % (self.command.encode(), self.headers.get("Content-Type").encode(), data))
        elif self.path == "/moved":
            self.reply(302, b"", [("Location", "/post-redir")])
        else:
            self.reply(404)

class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

s = S(("127.0.0.1", 0), H)
with open(sys.argv[1] + ".tmp", "w") as f: f.write(str(s.server_address[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(60, lambda: os._exit(0)).start()
s.serve_forever()
