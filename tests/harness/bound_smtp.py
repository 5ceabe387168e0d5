#!/usr/bin/env python3
"""An aiosmtpd server on a loopback port of its own choosing.

Usage: bound_smtp.py PORT-FILE MAILDIR   (a Maildir server, for 120 s)
or, imported: serve(handler, port_file, seconds, **controller_options).

The socket is bound and listening before the server is made, and handed to
it, so the port is never free for another process to take meanwhile; its
number is written to PORT-FILE (whole: written aside, then renamed) once
the server answers.
"""

import os
import socket
import sys
import time

from aiosmtpd.controller import Controller


class BoundController(Controller):
    def __init__(self, sock, *args, **kw):
        super().__init__(*args, hostname="127.0.0.1", port=sock.getsockname()[1], **kw)
        self.sock = sock

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock, ssl=self.ssl_context)


def serve(handler, port_file, seconds, **kw):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    c = BoundController(s, handler, **kw)
    c.start()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    time.sleep(seconds)
    c.stop()


if __name__ == "__main__":
    from aiosmtpd.handlers import Mailbox
    serve(Mailbox(sys.argv[2]), sys.argv[1], 120)
