# An FTP stand-in that tries to send data connections astray.  The user
# name picks the trick:
#   elsewhere  PASV names 127.0.0.2; the same port there serves "decoy"
#   range-N    PASV answers the N-th of a list of bad number strings
#   intruder   active mode: a caller from 127.0.0.9 connects first with
#              "intruder", then the server's own data connection "real";
#              it also tries the PORT number on 127.0.0.3
#   stall      passive: the data connection sends "par", then nothing more
#   mute       passive: the data comes whole, the 226 after it never
# Each RETR of a good transfer serves "real".  What happened is logged, one
# word a line, to the file named second.  The control port is written to
# the file named first.  Serves until killed.
import os, socket, sys, threading, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import standin

BAD = ["(127,0,0,1,-1,300)", "(127,0,0,1,256,1)", "(127,0,0,1,0,0)", "(1,2,3)", "(a,b,c,d,e,f)"]
log_lock = threading.Lock()


def log(word):
    with log_lock, open(sys.argv[2], "a") as f:
        f.write(word + "\n")


def send_on(listener, text):
    c, _ = listener.accept()
    c.sendall(text)
    c.close()


def serve(c):
    f = c.makefile("rwb")
    put = lambda t: (f.write(t.encode() + b"\r\n"), f.flush())
    put("220 stand-in")
    user, pasv = "", None
    while True:
        line = f.readline()
        if not line:
            break
        cmd = line.decode("latin-1").rstrip("\r\n")
        verb, _, arg = cmd.partition(" ")
        verb = verb.upper()
        if verb == "USER":
            user = arg
            put("230 in")
        elif verb in ("SYST",):
            put("215 UNIX")
        elif verb == "PWD":
            put('257 "/"')
        elif verb in ("TYPE", "CWD"):
            put("200 ok")
        elif verb == "PASV":
            if user.startswith("range-"):
                put("227 Entering Passive Mode " + BAD[int(user[6:])])
                continue
            real = socket.socket(); real.bind(("127.0.0.1", 0)); real.listen(1)
            n = real.getsockname()[1]
            decoy = socket.socket(); decoy.bind(("127.0.0.2", n)); decoy.listen(1)
            threading.Thread(target=lambda: (send_on(decoy, b"decoy"), log("decoy")), daemon=True).start()
            pasv = real
            put("227 Entering Passive Mode (127,0,0,2,%d,%d)" % (n // 256, n % 256))
        elif verb == "PORT":
            h = arg.split(",")
            pasv = None
            active = (".".join(h[:4]), int(h[4]) * 256 + int(h[5]))
            put("200 ok")
        elif verb == "RETR":
            put("150 here it comes")
            if pasv is not None and user == "stall":
                d, _ = pasv.accept()
                d.sendall(b"par")
                time.sleep(30)
                d.close()
            elif pasv is not None:
                send_on(pasv, b"real")
                pasv.close()
                if user == "mute":
                    time.sleep(30)
            else:
                try:
                    socket.create_connection(("127.0.0.3", active[1]), timeout=2).close()
                    log("third-address-accepted")
                except OSError:
                    log("third-address-refused")
                if user == "intruder":
                    i = socket.socket(); i.bind(("127.0.0.9", 0)); i.connect(active)
                    i.sendall(b"intruder"); i.close()
                d = socket.socket(); d.bind(("127.0.0.1", 0)); d.connect(active)
                d.sendall(b"real"); d.close()
            put("226 done")
        elif verb == "QUIT":
            put("221 bye")
            break
        else:
            put("502 no")


standin.serve((serve,), sys.argv[1])
