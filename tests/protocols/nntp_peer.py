# A small NNTP server for the nntp scheme tests: binds a free loopback port,
# writes it to the file named first, and serves one group, a.test, until
# killed or for 60 s.  Every command line is appended to the log named
# second.  With "nolistgroup" third, LISTGROUP is refused, so a client must
# walk the group with STAT and NEXT; with "auth" it demands AUTHINFO.  Lying
# modes: with "huge" GROUP claims articles 1 to 2^31-1, LISTGROUP is
# refused and NEXT always answers the next number; with "flood" LISTGROUP
# lists millions of numbers; with "badnum" its list holds a line that is
# no number.  With "many" LISTGROUP lists 100,000 numbers, as many as an
# open takes.
import os, socket, sys, threading

port_file, log_file = sys.argv[1], sys.argv[2]
mode = sys.argv[3] if len(sys.argv) > 3 else ""
articles = {3: "Subject: one\r\nFrom: a@test.example\r\n\r\nfirst body\r\n.dotted\r\n",
            5: "Subject: two\r\n\r\nsecond body\r\n"}
lock = threading.Lock()

def serve(c):
    f = c.makefile("rwb")
    def say(*lines):
        for l in lines: f.write(l.encode() + b"\r\n")
        f.flush()
    say("200 test news server ready")
    current = None
    authed = mode != "auth"
    while True:
        line = f.readline()
        if not line: break
        line = line.decode().rstrip("\r\n")
        words = line.split(" ")
        with open(log_file, "a") as lf:
            lf.write(" ".join(words[:2] if words[0] in ("AUTHINFO", "MODE") else words[:1]) + "\n")
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()
        if cmd == "QUIT": say("205 bye"); break
        elif cmd == "MODE": say("201 reader mode, posting prohibited" if mode == "auth" else "200 reader mode")
        elif cmd == "AUTHINFO":
            kind, _, val = arg.partition(" ")
            if kind.upper() == "USER": say("381 password please")
            elif val == "secret": authed = True; say("281 welcome")
            else: say("481 rejected")
        elif not authed: say("480 authentication required")
        elif cmd == "HELP": say("100 help follows", "ARTICLE", "GROUP", ".")
        elif cmd == "LIST": say("215 list follows", "a.test 5 3 y", "b.test 0 1 n", ".")
        elif cmd == "GROUP" and mode == "huge":
            current = 1; say("211 2147483647 1 2147483647 a.test")
        elif cmd == "NEXT" and mode == "huge":
            current += 1; say("223 %d <%d@test> article" % (current, current))
        elif cmd == "STAT" and mode == "huge":
            say("223 %d <%d@test> article" % (current, current))
        elif cmd == "LISTGROUP" and mode == "flood":
            say("211 10000000 1 10000000 a.test")
            for k in range(1, 10000001, 1000):
                f.write("".join("%d\r\n" % n for n in range(k, k + 1000)).encode())
            say(".")
        elif cmd == "LISTGROUP" and mode == "many":
            say("211 100000 1 100000 a.test")
            f.write("".join("%d\r\n" % n for n in range(1, 100001)).encode())
            say(".")
        elif cmd == "LISTGROUP" and mode == "badnum":
            say("211 2 3 5 a.test", "3", "5x", ".")
        elif cmd == "GROUP":
            if arg != "a.test": say("411 no such group")
            else: current = min(articles); say("211 %d %d %d a.test" % (len(articles), min(articles), max(articles)))
        elif cmd == "LISTGROUP":
            if mode in ("nolistgroup", "huge"): say("500 what?")
            else: say("211 %d %d %d a.test" % (len(articles), min(articles), max(articles)), *map(str, sorted(articles)), ".")
        elif cmd == "STAT":
            n = int(arg or current)
            if n in articles: current = n; say("223 %d <%d@test> article" % (n, n))
            else: say("423 no such article")
        elif cmd == "NEXT":
            later = [n for n in sorted(articles) if n > current]
            if later: current = later[0]; say("223 %d <%d@test> article" % (current, current))
            else: say("421 no next article")
        elif cmd == "ARTICLE":
            n = int(arg)
            if n not in articles: say("423 no such article"); continue
            body = ("\r\n" + articles[n]).replace("\r\n.", "\r\n..")[2:]
            f.write(("220 %d <%d@test> article\r\n" % (n, n)).encode() + body.encode() + b".\r\n"); f.flush()
        elif cmd == "POST":
            say("340 send it")
            text = []
            while True:
                l = f.readline().decode().rstrip("\r\n")
                if l == ".": break
                text.append(l[1:] if l.startswith("..") else l)
            with lock:
                articles[max(articles) + 1] = "\r\n".join(text) + "\r\n"
            say("240 article posted")
        else: say("500 unknown command")
    c.close()

s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
with open(port_file + ".tmp", "w") as pf: pf.write(str(s.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
threading.Timer(60, lambda: os._exit(0)).start()
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
