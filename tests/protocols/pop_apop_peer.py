# A loopback POP3 server for the APOP tests: answers APOP for user tovra
# with password secret, refuses any other digest, and appends every command
# it gets to the log file named second.  Its port goes to the file named
# first.  A third argument "nostamp" leaves the timestamp out of the greeting.
import hashlib, os, socket, sys, threading

port_file, log_file = sys.argv[1], sys.argv[2]
stamp = "" if len(sys.argv) > 3 else " <1896.697170952@test.example>"
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(8)
with open(port_file + ".tmp", "w") as f: f.write(str(srv.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
threading.Timer(60, lambda: os._exit(0)).start()
good = hashlib.md5((stamp.strip() + "secret").encode()).hexdigest()

def serve(c):
    f = c.makefile("rwb")
    def say(t): f.write(t.encode() + b"\r\n"); f.flush()
    say("+OK POP3 ready" + stamp)
    for raw in f:
        line = raw.decode().rstrip("\r\n")
        with open(log_file, "a") as log: log.write(line.split(" ")[0] + "\n")
        cmd = line.split(" ")
        if cmd[0] == "APOP":
            say("+OK" if stamp and cmd[1:] == ["tovra", good] else "-ERR permission denied")
        elif cmd[0] in ("USER", "PASS"): say("+OK")
        elif cmd[0] == "STAT": say("+OK 1 5")
        elif cmd[0] == "LIST": say("+OK"); say("1 5"); say(".")
        elif cmd[0] == "RETR": say("+OK"); say("A: b"); say(""); say(".."); say(".")
        elif cmd[0] == "QUIT": say("+OK"); break
        else: say("-ERR")
    c.close()

while True:
    c, _ = srv.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
