#!/usr/bin/env python3
"""A FastCGI responder that runs its script once per request, behind nginx,
under a long run of forms whose field names no request sent before.

Usage: bench/fcgi_responder.py [BUILD-DIR] [REQUESTS] [FIELDS]
spawn-fcgi starts BUILD-DIR/tovra-command (default build) with the
listening socket as its standard input, running
tests/protocols/data/fcgi_form_responder.r; nginx passes it REQUESTS
(default 1,000,000) POSTed forms of FIELDS (default 20) fresh names each,
sent by tests/protocols/fcgi_names_client.py over 4 connections.  Prints
the responder's resident memory after each tenth of the requests, the
answers that came back right, and the requests per second.  Needs nginx and
spawn-fcgi (scripts/install-deps installs both).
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


def wait_port(port, proc):
    for _ in range(400):
        if proc.poll() is not None:
            sys.exit("exited early: %s" % proc.args)
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit("port %d never opened" % port)


def main():
    binary = os.path.abspath(os.path.join(build, "tovra-command"))
    if not (shutil.which("spawn-fcgi") and shutil.which("nginx") and os.path.exists(binary)):
        sys.exit("needs spawn-fcgi, nginx and %s" % binary)
    d = tempfile.mkdtemp()
    os.chmod(d, 0o755)
    hport, fport = free_port(), free_port()
    procs = []
    try:
        # -n: spawn-fcgi execs the responder, so this PID is the one measured.
        responder = subprocess.Popen(
            ["spawn-fcgi", "-n", "-a", "127.0.0.1", "-p", str(fport), "--", binary, "-qs",
             os.path.join(tests, "data", "fcgi_form_responder.r")],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(d, "responder.log"), "w"))
        procs.append(responder)
        wait_port(fport, responder)
        with open(os.path.join(d, "nginx.conf"), "w") as f:
            f.write(NGINX.format(d=d, h=hport, f=fport))
        nginx = subprocess.Popen(["nginx", "-p", d, "-c", os.path.join(d, "nginx.conf"), "-e",
                                  os.path.join(d, "error.log")])
        procs.append(nginx)
        wait_port(hport, nginx)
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
