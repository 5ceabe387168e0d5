# Stand-ins whose replies are shaped to trip a client's parsers: http, pop,
# imap (two ports: the second offers CRAM-MD5), ftp and nntp, on free
# loopback ports written (in that order, space-separated) to the file named
# first.
#
# http, by request path:
#   /status/N     status line N of STATUS, then a two-byte body
#   /nohost       a redirect to "http:///ok"
#   /folded/N     one field folded over N continuation lines
#   /words        fields named Self, None, True, System and Quit
# pop: the login names the first message (the second is plain):
#   self          a head with Self:, None:, System: and Quit: lines
#   addresses     From, To, Cc and Reply-To fields of every odd form
#   folded-N      a Subject folded over N lines
#   bighead       a head past 1 MiB, each line short
#   drip          RETR answers a line of the message every 0.2 s
#   cut           RETR sends part of the message and hangs up
# imap: the login (or, on the CRAM port, the user in the answer to the
# challenge) picks how LOGIN or AUTHENTICATE is answered:
#   flood         untagged "* x" lines, as fast as the reader takes them
#   drip          an untagged line every 0.2 s
#   lines-N       N untagged lines, then OK
#   list-N        OK; LIST answers N mailboxes
#   anything else OK; SELECT finds two messages
# ftp (passive only): the login names the listing LIST sends:
#   escape        names with "..", "/" and "\" beside plain ones
#   endless       listing lines, as fast as the reader takes them
#   many          150,000 short names
# nntp: the AUTHINFO user picks the answer that comes a line every 0.2 s;
# the group g has articles 1 to 1,000,000:
#   drip-help     HELP's text
#   drip-numbers  LISTGROUP's article numbers
#   drip-walk     every NEXT (LISTGROUP is refused, so the group is walked)
#   anything else LISTGROUP lists articles 1 and 2
#
# Every endless answer stops after 25 s (a dripped one then ends as it
# should, so a client without a deadline takes it whole); the stand-in ends
# after 15 minutes (see harness/standin.py).
import base64, os, socket, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin

STATUS = ["HTTP/1.0 2000 OK", "HTTP/1.0 " + "2" * 20 + " OK", "HTTP/1.0 -200 OK", "HTTP/1.0 20 OK",
          "HTTP/2 200", "HTTP/1.0 200", "HTTP/1.1 200 OK", "HTTP/1.0 20x OK"]


def for_25s(c, piece):
    end = time.time() + 25
    while time.time() < end:
        c.sendall(piece)


def drip(c, line):
    """Sends line(k) for k = 1, 2... every 0.2 s for 25 s."""
    end, k = time.time() + 25, 0
    while time.time() < end:
        k += 1
        c.sendall(line(k))
        time.sleep(0.2)


def lines(c):
    for raw in c.makefile("rb"):
        yield raw.decode("latin-1").rstrip("\r\n")


# ---- http ------------------------------------------------------------------------

def http(c):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        d = c.recv(4096)
        if not d:
            return
        data += d
    path = data.split(b"\r\n")[0].decode("latin-1").split(" ")[1]
    seg = path.split("/")
    if seg[1] == "status":
        c.sendall(STATUS[int(seg[2])].encode() + b"\r\nContent-Length: 2\r\n\r\nok")
    elif seg[1] == "nohost":
        c.sendall(b"HTTP/1.0 302 Found\r\nLocation: http:///ok\r\nContent-Length: 0\r\n\r\n")
    elif seg[1] == "folded":
        c.sendall(b"HTTP/1.0 200 OK\r\nX-Folded: a\r\n" + b" x\r\n" * int(seg[2]) +
                  b"Content-Length: 2\r\n\r\nok")
    elif seg[1] == "words":
        c.sendall(b"HTTP/1.0 200 OK\r\nSelf: 1\r\nNone: 2\r\nTrue: 3\r\nSystem: 4\r\nQuit: 5\r\n"
                  b"Content-Length: 2\r\n\r\nok")
    else:
        c.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")


# ---- pop -------------------------------------------------------------------------

ADDRESSES = ("From: (no sender)\r\nTo: friends: c@d, e@f;, g@h\r\nCc: undisclosed-recipients:;\r\n"
             "Reply-To: ,a@b,,\"Doe, J\" <j@d> (work, main)\r\n")


def message(n, user):
    head = "From: a@test.example\r\nSubject: plain\r\n"
    if n == 1 and user == "self":
        head = "Self: x\r\nNone: n\r\nSystem: s\r\nQuit: q\r\nSubject: words\r\n"
    elif n == 1 and user == "addresses":
        head = ADDRESSES + "Subject: addresses\r\n"
    elif n == 1 and user.startswith("folded-"):
        head = "Subject: a\r\n" + " x\r\n" * int(user[7:])
    elif n == 1 and user == "bighead":
        head = ("X-Line: " + "0123456789" * 20 + "\r\n") * 5500
    return head + "\r\nbody %d\r\n" % n


def dotted(text):
    return "".join(("." + l if l.startswith(".") else l) + "\r\n" for l in text.split("\r\n")[:-1]) + ".\r\n"


def pop(c):
    c.sendall(b"+OK ready\r\n")
    user = ""
    for l in lines(c):
        w = l.split(" ")
        cmd = w[0].upper()
        if cmd == "USER":
            user = w[1]
        if cmd == "STAT":
            out = "+OK 2 %d\r\n" % sum(len(message(i, user)) for i in (1, 2))
        elif cmd == "LIST":
            out = "+OK\r\n" + "".join("%d %d\r\n" % (i, len(message(i, user))) for i in (1, 2)) + ".\r\n"
        elif cmd == "RETR" and user == "drip":
            c.sendall(b"+OK\r\n")
            drip(c, lambda k: b"x\r\n")
            out = ".\r\n"
        elif cmd == "RETR" and user == "cut":
            c.sendall(b"+OK\r\nSubject: cut\r\n\r\nthe first line\r\n")
            return
        elif cmd == "RETR":
            out = "+OK\r\n" + dotted(message(int(w[1]), user))
        else:
            out = "+OK\r\n"
        c.sendall(out.encode())
        if cmd == "QUIT":
            return


# ---- imap ------------------------------------------------------------------------

def imap_lie(c, who):
    """Answers a login the way `who` says; False when that is no lie."""
    if who == "flood":
        for_25s(c, b"* x\r\n" * 4096)
        return True
    if who == "drip":
        end = time.time() + 25
        while time.time() < end:
            c.sendall(b"* x\r\n")
            time.sleep(0.2)
        return True
    return False


def imap(c, cram):
    c.sendall(b"* OK [CAPABILITY IMAP4rev1%s] ready\r\n" % (b" AUTH=CRAM-MD5" if cram else b""))
    got = lines(c)
    user = ""
    for l in got:
        w = l.split(" ")
        tag, cmd = w[0], (w[1].upper() if len(w) > 1 else "")
        out = ""
        if cmd == "AUTHENTICATE":
            c.sendall(b"+ " + base64.b64encode(b"<1.2@test>") + b"\r\n")
            who = base64.b64decode(next(got)).decode("latin-1").split(" ")[0]
            if imap_lie(c, who):
                return
        elif cmd == "LOGIN" and imap_lie(c, w[2].strip('"')):
            return
        elif cmd == "LOGIN":
            user = w[2].strip('"')
            if user.startswith("lines-"):
                out = "* x\r\n" * int(user[6:])
        elif cmd == "LIST" and user.startswith("list-"):
            out = "".join('* LIST () "/" box%d\r\n' % i for i in range(int(user[5:])))
        elif cmd == "SELECT":
            out = "* 2 EXISTS\r\n"
        elif cmd == "LOGOUT":
            out = "* BYE\r\n"
        c.sendall((out + tag + " OK done\r\n").encode())
        if cmd == "LOGOUT":
            return


# ---- ftp -------------------------------------------------------------------------

ESCAPE = ["-rw-r--r--   1 u g 5 Jan 02 2020 ../../escape.txt",
          "-rw-r--r--   1 u g 5 Jan 02 2020 sub/../../up.txt",
          "-rw-r--r--   1 u g 5 Jan 02 2020 plain.txt",
          "-rw-r--r--   1 u g 5 Jan 02 2020 ..\\up.txt",
          "-rw-r--r--   1 u g 5 Jan 02 2020 ..hidden",
          "drwxr-xr-x   2 u g 4096 Jan 02 2020 ..",
          "drwxr-xr-x   2 u g 4096 Jan 02 2020 sub",
          "lrwxrwxrwx   1 u g 7 Mar 05 2021 link -> ../../etc/passwd",
          "12-13-26  04:19AM       <DIR>          ..\\..\\dos",
          "12-13-26  04:19AM                  120 dos.txt",
          "/etc/passwd",
          "a\\b.txt",
          "bare.txt"]


def ftp(c):
    f = c.makefile("rwb")
    put = lambda t: (f.write(t.encode() + b"\r\n"), f.flush())
    put("220 stand-in")
    user, data = "", None
    while True:
        line = f.readline()
        if not line:
            return
        verb, _, arg = line.decode("latin-1").rstrip("\r\n").partition(" ")
        verb = verb.upper()
        if verb == "USER":
            user = arg
            put("230 in")
        elif verb == "SYST":
            put("215 UNIX")
        elif verb == "PWD":
            put('257 "/"')
        elif verb in ("TYPE", "CWD"):
            put("200 ok")
        elif verb == "PASV":
            data = socket.socket()
            data.bind(("127.0.0.1", 0))
            data.listen(1)
            n = data.getsockname()[1]
            put("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (n // 256, n % 256))
        elif verb in ("LIST", "NLST") and data is not None:
            put("150 here it comes")
            d, _ = data.accept()
            data.close()
            data = None
            try:
                if user == "endless":
                    for_25s(d, b"-rw-r--r--   1 u g 5 Jan 02 2020 again.txt\r\n" * 1024)
                elif user == "many":
                    d.sendall(b"".join(b"n%d\r\n" % i for i in range(150000)))
                else:
                    d.sendall("".join(l + "\r\n" for l in ESCAPE).encode())
            except OSError:
                pass
            d.close()
            put("226 done")
        elif verb == "QUIT":
            put("221 bye")
            return
        else:
            put("502 no")


# ---- nntp ------------------------------------------------------------------------

def nntp(c):
    c.sendall(b"200 ready\r\n")
    user, current = "", 0
    for l in lines(c):
        cmd, _, arg = l.partition(" ")
        cmd = cmd.upper()
        if cmd == "AUTHINFO":
            user = arg.partition(" ")[2]
            out = "281 in"
        elif cmd == "HELP" and user == "drip-help":
            c.sendall(b"100 help\r\n")
            drip(c, lambda k: b"x\r\n")
            out = "."
        elif cmd == "HELP":
            out = "100 help\r\n."
        elif cmd == "GROUP":
            out = "211 1000000 1 1000000 g"
        elif cmd == "LISTGROUP" and user == "drip-numbers":
            c.sendall(b"211 list\r\n")
            drip(c, lambda k: b"%d\r\n" % k)
            out = "."
        elif cmd == "LISTGROUP" and user == "drip-walk":
            out = "500 no"
        elif cmd == "LISTGROUP":
            out = "211 list\r\n1\r\n2\r\n."
        elif cmd == "STAT":
            current = int(arg)
            out = "223 %d <%d@test>" % (current, current)
        elif cmd == "NEXT":
            time.sleep(0.2)
            current += 1
            out = "223 %d <%d@test>" % (current, current) if current <= 125 else "421 no next"
        elif cmd == "QUIT":
            out = "205 bye"
        else:
            out = "500 what"
        c.sendall((out + "\r\n").encode())
        if cmd == "QUIT":
            return


standin.serve((http, pop, lambda c: imap(c, False), lambda c: imap(c, True), ftp, nntp), sys.argv[1])
