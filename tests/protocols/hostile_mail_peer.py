# pop3, imap, nntp and smtp stand-ins.  For the login "u" (pop, imap) and
# any news group but those below, the first message has a head of far too
# many distinct field names (the second is an ordinary message).  Other
# logins or groups choose a lie for the first message:
#   endless  its text never ends, sent as fast as the reader takes it
#   slow     a first line, then nothing more
#   short    (imap) a literal announcing 100 bytes, 4 sent, then a close
#   huge     (imap) a literal announcing 10^11 bytes
#   many     (imap, nntp) the mailbox or group claims 2,000,000,000 messages
#   walk     (nntp) no LISTGROUP; GROUP names no last article and NEXT
#            answers without end
#   far      (nntp) as walk, but GROUP names 2,000,000,000 as the last
# The smtp stand-in answers EHLO without end and then as fast as the
# reader takes it.  Binds four free loopback ports, writes them (pop imap
# nntp smtp, space-separated) to the file named first, and serves until
# killed or for 15 minutes (a test under collector torture is slow).
import os, socket, sys, threading, time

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

ENDLESS = b"".join(b"line %d of many\r\n" % i for i in range(4096))

def lie(c, how, ok):
    """Sends the first message the way `how` says; False if `how` is no lie."""
    if how == "endless":
        c.sendall(ok + b"\r\n")
        while True:
            c.sendall(ENDLESS)
    if how == "slow":
        c.sendall(ok + b"\r\nSubject: slow\r\n")
        time.sleep(30)
        return True
    return False

def pop(c):
    c.sendall(b"+OK ready\r\n")
    user = "u"
    for l in lines(c):
        w = l.split(" ")
        cmd = w[0].upper()
        if cmd == "USER":
            user = w[1]
        if cmd == "RETR" and w[1] == "1" and lie(c, user, b"+OK"):
            return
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
    user = "u"
    for l in lines(c):
        w = l.split(" ")
        tag, cmd = w[0], (w[1].upper() if len(w) > 1 else "")
        out = ""
        if cmd == "LOGIN":
            user = w[2].strip("\"")
        if cmd == "FETCH" and w[2] == "1":
            if lie(c, user, b"* 1 FETCH (RFC822 {50}"):
                return
            if user == "short":
                c.sendall(b"* 1 FETCH (RFC822 {100}\r\nabcd")
                return
            if user == "huge":
                c.sendall(b"* 1 FETCH (RFC822 {100000000000}\r\n" + ENDLESS)
                return
        if cmd == "SELECT":
            out = "* %d EXISTS\r\n" % (2000000000 if user == "many" else 2)
        elif cmd == "FETCH" and int(w[2]) > 2:
            pass
        elif cmd == "FETCH":
            m = message(int(w[2]) if user == "u" else 2, "imap")
            out = "* %s FETCH (RFC822 {%d}\r\n%s)\r\n" % (w[2], len(m), m)
        elif cmd == "LOGOUT":
            out = "* BYE\r\n"
        c.sendall((out + tag + " OK done\r\n").encode())
        if cmd == "LOGOUT": return

def nntp(c):
    c.sendall(b"200 ready\r\n")
    group, at = "", 0
    for l in lines(c):
        w = l.split(" ")
        cmd = w[0].upper()
        if cmd == "ARTICLE" and w[1] == "1" and lie(c, group, b"220 1 <1@test>"):
            return
        if cmd == "HELP":
            out = "100 help\r\n.\r\n"
        elif cmd == "GROUP":
            group = w[1]
            out = {"walk": "211 5 1 many walk\r\n", "far": "211 5 1 2000000000 far\r\n",
                   "many": "211 2000000000 1 2000000000 many\r\n"}.get(group, "211 2 1 2 %s\r\n" % w[1])
        elif cmd == "LISTGROUP" and group in ("walk", "far"):
            out = "500 what\r\n"
        elif cmd in ("STAT", "NEXT"):
            at = int(w[1]) if cmd == "STAT" else at + 1
            out = "223 %d <%d@test>\r\n" % (at, at)
        elif cmd == "LISTGROUP" and group == "many":
            c.sendall(b"211 list\r\n")
            n = 0
            while True:
                c.sendall(b"".join(b"%d\r\n" % (n + i) for i in range(4096)))
                n += 4096
        elif cmd == "LISTGROUP":
            out = "211 list\r\n1\r\n2\r\n.\r\n"
        elif cmd == "ARTICLE":
            out = "220 %s <%s@test>\r\n" % (w[1], w[1]) + dotted(message(int(w[1]), "nntp"))
        elif cmd == "QUIT":
            c.sendall(b"205 bye\r\n"); return
        else:
            out = "200 ok\r\n"
        c.sendall(out.encode())

def smtp(c):
    c.sendall(b"220 ready\r\n")
    for l in lines(c):
        if l.upper().startswith("EHLO"):
            c.sendall(b"250-hello\r\n")
            while True:
                c.sendall(b"250-X-FEATURE\r\n" * 4096)
        c.sendall(b"250 ok\r\n")

def serve(s, fn):
    while True:
        c, _ = s.accept()
        def run(c=c):
            try: fn(c)
            except OSError: pass
            finally: c.close()
        threading.Thread(target=run, daemon=True).start()

ports = []
for fn in (pop, imap, nntp, smtp):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
    ports.append(str(s.getsockname()[1]))
    threading.Thread(target=serve, args=(s, fn), daemon=True).start()
with open(sys.argv[1] + ".tmp", "w") as f: f.write(" ".join(ports))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Timer(900, lambda: os._exit(0)).start()
threading.Event().wait()
