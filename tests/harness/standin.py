# What the stand-in peers of the script tests share: listening sockets on
# free loopback ports, a thread for each connection (which is closed when
# its handler returns or the peer hangs up), the port numbers written
# space-separated to a file the test polls for (renamed into place, so it
# is never read half written), and an end after 15 minutes (a test under
# collector torture is slow), so that a stand-in a failed test did not stop
# does not stay.
import os, socket, threading


def serve(handlers, port_file):
    """Serves each handler (called with the connected socket) on a port of
    its own; never returns."""
    ports = []
    for fn in handlers:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        s.listen(8)
        ports.append(str(s.getsockname()[1]))
        threading.Thread(target=_accept, args=(s, fn), daemon=True).start()
    with open(port_file + ".tmp", "w") as out:
        out.write(" ".join(ports))
    os.rename(port_file + ".tmp", port_file)
    threading.Timer(900, lambda: os._exit(0)).start()
    threading.Event().wait()


def _accept(s, fn):
    while True:
        c, _ = s.accept()
        threading.Thread(target=_run, args=(fn, c), daemon=True).start()


def _run(fn, c):
    try:
        fn(c)
    except OSError:
        pass
    finally:
        c.close()
