# pop3, imap and nntp stand-ins whose first message has a head of far too
# many distinct field names (the second is an ordinary message).  Binds
# three free loopback ports, writes them (pop imap nntp, space-separated)
# to the file named first, takes any login, and serves until killed or
# for 60 s.
import os, socket, sys, threading

FIELDS = 5000

def message(n, tag):
    if n == 1:
        head = "".join("X-%s-%d: v\r\n" % (tag, i) for i in range(FIELDS)) + "Subject: flood\r\n"
    else:
        head = "From: a@test.example\r\nSubject: plain\r\n"
    return head + "\r\nbody %d\r\n" % n

def dotted(text):
    return "".join(("." + l if l.startswith(".") else l) + "\r\n" for l in text.split("\r\n")[:-1]) + ".\r\n"

def lines(c):
    f = c.makefile("rb")
    for raw in f:
        yield raw.decode("latin-1").rstrip("\r\n")

def pop(c):
    c.sendall(b"+OK ready\r\n")
    for l in lines(c):
        w = l.split(" ")
        cmd = w[0].upper()
        if cmd == "STAT":
            out = "+OK 2 %d\r\n" % sum(len(message(i, "pop")) for i in (1, 2))
        elif cmd == "LIST":
            out = "+OK\r\n" + "".join("%d %d\r\n" % (i, len(message(i, "pop"))) for i in (1, 2)) + ".\r\n"
        elif cmd == "RETR":
            out = "+OK\r\n" + dotted(message(int(w[1]), "pop"))
        else:
            out = "+OK\r\n"
        c.sendall(out.encode())
        if cmd == "QUIT": return

def imap(c):
    c.sendall(b"* OK [CAPABILITY IMAP4rev1] ready\r\n")
    for l in lines(c):
        w = l.split(" ")
        tag, cmd = w[0], (w[1].upper() if len(w) > 1 else "")
        out = ""
        if cmd == "SELECT":
            out = "* 2 EXISTS\r\n"
        elif cmd == "FETCH":
            m = message(int(w[2]), "imap")
            out = "* %s FETCH (RFC822 {%d}\r\n%s)\r\n" % (w[2], len(m), m)
        elif cmd == "LOGOUT":
            out = "* BYE\r\n"
        c.sendall((out + tag + " OK done\r\n").encode())
        if cmd == "LOGOUT": return

def nntp(c):
    c.sendall(b"200 ready\r\n")
    for l in lines(c):
        w = l.split(" ")
        cmd = w[0].upper()
        if cmd == "HELP":
            out = "100 help\r\n.\r\n"
        elif cmd == "GROUP":
            out = "211 2 1 2 %s\r\n" % w[1]
        elif cmd == "LISTGROUP":
            out = "211 list\r\n1\r\n2\r\n.\r\n"
        elif cmd == "ARTICLE":
            out = "220 %s <%s@test>\r\n" % (w[1], w[1]) + dotted(message(int(w[1]), "nntp"))
        elif cmd == "QUIT":
            c.sendall(b"205 bye\r\n"); return
        else:
            out = "200 ok\r\n"
        c.sendall(out.encode())

def serve(s, fn):
    while True:
        c, _ = s.accept()
        def run(c=c):
            try: fn(c)
            except OSError: pass
            finally: c.close()
        threading.Thread(target=run, daemon=True).start()

ports = []
for fn in (pop, imap, nntp):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, fn), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(60, lambda: os._exit(0)).start()
threading.Event().wait()
