#!/usr/bin/env python3
"""A FastCGI responder that runs its script once per request, behind nginx,
under a long run of forms whose field names no request sent before.

Usage: bench/fcgi_responder.py [BUILD-DIR] [REQUESTS] [FIELDS]
BUILD-DIR/tovra-command (default build) is started as spawn-fcgi would
start it, with a listening socket as its standard input, running
tests/protocols/data/fcgi_form_responder.r; the socket listens on a port
the system chose, opened here before the responder starts, so no other
process can take the port in between.  nginx passes it REQUESTS (default
1,000,000) POSTed forms of FIELDS (default 20) fresh names each, sent by
tests/protocols/fcgi_names_client.py over 4 connections.  Prints the
responder's resident memory after each tenth of the requests, the answers
that came back right, and the requests per second.  Needs nginx
(scripts/install-deps installs it).
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
requests = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
fields = int(sys.argv[3]) if len(sys.argv) > 3 else 20
here = os.path.dirname(os.path.abspath(__file__))
tests = os.path.join(here, "..", "tests", "protocols")

NGINX = """daemon off;
worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {d}/body; fastcgi_temp_path {d}/fastcgi;
  proxy_temp_path {d}/proxy; scgi_temp_path {d}/scgi; uwsgi_temp_path {d}/uwsgi;
  keepalive_requests 100000000;
  server {{
    listen 127.0.0.1:{h};
    location / {{
      include /etc/nginx/fastcgi_params;
      fastcgi_pass 127.0.0.1:{f};
    }}
  }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(d, fport, procs):
    """nginx in front of FPORT; its port.  nginx cannot listen on port 0:
    the port is chosen first and chosen again when another process took it
    in between (the test harness's held_ports.py tells which)."""
    for _ in range(10):
        hport = free_port()
        with open(os.path.join(d, "nginx.conf"), "w") as f:
            f.write(NGINX.format(d=d, h=hport, f=fport))
        nginx = subprocess.Popen(["nginx", "-p", d, "-c", os.path.join(d, "nginx.conf"), "-e",
                                  os.path.join(d, "error.log")])
        procs.append(nginx)
        with open(os.path.join(d, "nginx.run"), "w") as f:
            f.write("%d\n" % nginx.pid)
        held = subprocess.run([sys.executable, os.path.join(here, "..", "tests", "harness", "held_ports.py"),
                               os.path.join(d, "nginx.run"), str(hport)]).returncode
        if held == 0:
            return hport
        nginx.terminate()
        nginx.wait()
        if held != 2:
            break
    sys.exit("nginx did not listen")


def main():
    binary = os.path.abspath(os.path.join(build, "tovra-command"))
    if not (shutil.which("nginx") and os.path.exists(binary)):
        sys.exit("needs nginx and %s" % binary)
    d = tempfile.mkdtemp()
    os.chmod(d, 0o755)
    procs = []
    try:
        # The responder's socket, as spawn-fcgi makes it (its backlog too),
        # on a port the system chose.  This PID is the one measured.
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1024)
            fport = listener.getsockname()[1]
            responder = subprocess.Popen(
                [binary, "-qs", os.path.join(tests, "data", "fcgi_form_responder.r")],
                stdin=listener, stdout=subprocess.DEVNULL, stderr=open(os.path.join(d, "responder.log"), "w"))
        procs.append(responder)
        hport = start_nginx(d, fport, procs)
        start = time.time()
        client = subprocess.run(["/usr/bin/python3", os.path.join(tests, "fcgi_names_client.py"), str(hport),
                                 str(requests), str(responder.pid), "4", str(fields)],
                                stdout=subprocess.PIPE, text=True)
        took = time.time() - start
        print(client.stdout.strip())
        print("%d requests of %d new names in %.0f s: %.0f requests/s" % (requests, fields, took, requests / took))
    finally:
        for p in procs:
            p.terminate()
            p.wait()
        shutil.rmtree(d, ignore_errors=True)


main()
