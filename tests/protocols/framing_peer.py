# POP, IMAP and NNTP stand-ins whose messages hold framing tricks: lone CRs
# and LFs around dots, a dot after a bare LF, dot-stuffed lines, and an IMAP
# literal with bare LFs and text shaped like tagged replies.  Each mailbox
# holds the tricky message first and a plain one second; the news group
# "walk" offers no LISTGROUP and answers NEXT without end.  The three ports
# are written (space-separated) to the file named first.  Serves until
# killed.
import os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin

# Message bodies as sent on the wire, dot-stuffed, without the end mark.
TRICKY = (b"Subject: one\r\n\r\nfirst\r.\rRSET\r\n..stuffed\r\nend\n.\r\n"
          b"bare\n.\nlf\r\nlast\r\n")
PLAIN = b"Subject: two\r\n\r\nsecond\r\n"
LITERAL = b"Subject: lit\r\n\r\nx\ny\nz\r\n)\r\nT3 NO forged\r\n* 1 EXISTS\rend"


def lines(f):
    while True:
        line = f.readline()
        if not line:
            return
        yield line.decode("latin-1").rstrip("\r\n")


def pop(f, put):
    put(b"+OK ready")
    for cmd in lines(f):
        verb, _, arg = cmd.partition(" ")
        if verb in ("USER", "PASS", "DELE"):
            put(b"+OK")
        elif verb == "STAT":
            put(b"+OK 2 100")
        elif verb == "LIST":
            put(b"+OK\r\n1 50\r\n2 50\r\n.")
        elif verb == "RETR":
            put(b"+OK\r\n" + (TRICKY if arg == "1" else PLAIN) + b".")
        elif verb == "QUIT":
            put(b"+OK bye")
            return
        else:
            put(b"-ERR")


def imap(f, put):
    put(b"* OK [CAPABILITY IMAP4rev1] ready")
    for cmd in lines(f):
        tag, verb, rest = (cmd.split(" ", 2) + ["", ""])[:3]
        if verb == "LOGIN":
            put(tag.encode() + b" OK in")
        elif verb == "SELECT":
            put(b"* 2 EXISTS\r\n" + tag.encode() + b" OK selected")
        elif verb == "FETCH":
            body = LITERAL if rest.startswith("1 ") else PLAIN
            put(b"* %s FETCH (RFC822 {%d}\r\n" % (rest.split(" ")[0].encode(), len(body)) + body + b")")
            put(tag.encode() + b" OK done")
        elif verb == "LOGOUT":
            put(b"* BYE\r\n" + tag.encode() + b" OK bye")
            return
        else:
            put(tag.encode() + b" BAD")


def nntp(f, put):
    put(b"200 ready")
    group, at = "", 0
    for cmd in lines(f):
        verb, _, arg = cmd.partition(" ")
        if verb == "MODE":
            put(b"200 reader")
        elif verb == "AUTHINFO":
            put(b"281 ok")
        elif verb == "HELP":
            put(b"100 help\r\n.")
        elif verb == "GROUP":
            group = arg
            put(b"211 2 1 2 g" if arg == "g" else b"211 3 1 3 walk")
        elif verb == "LISTGROUP" and group == "g":
            put(b"211 list\r\n1\r\n2\r\n.")
        elif verb == "STAT":
            at = int(arg)
            put(b"223 %d <%d@b>" % (at, at))
        elif verb == "NEXT":
            # Never says there is no next article.
            at += 1
            put(b"223 %d <%d@b>" % (at, at))
        elif verb == "ARTICLE":
            put(b"220 %s <a@b> article\r\n" % arg.encode() + (TRICKY if arg == "1" else PLAIN) + b".")
        elif verb == "QUIT":
            put(b"205 bye")
            return
        else:
            put(b"500 what")


def talk(fn):
    def run(c):
        f = c.makefile("rwb")
        fn(f, lambda b: (f.write(b + b"\r\n"), f.flush()))
    return run


standin.serve([talk(fn) for fn in (pop, imap, nntp)], sys.argv[1])
