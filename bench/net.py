#!/usr/bin/env python3
"""TCP echo throughput over loopback: a Tovra echo server beside a Python
asyncio one and socat (the baseline).

Usage: bench/net.py [BUILD-DIR] [RUNS] [MB]
One client (this script, a sending and a receiving thread) pushes MB
megabytes (default 1024) through each echo server and reads them all back;
the best wall time of RUNS runs (default 3) is printed with the MB/s and
the ratio to socat.  Use a Release build.  Target: within 1.5x of socat.
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

from timing import installed

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
mb = int(sys.argv[3]) if len(sys.argv) > 3 else 1024

TOVRA = """Tovra [Title: "tcp echo server"]
server: open/binary make port! [scheme: 'tcp port-id: to-integer system/script/args]
conn: first server
conn/buffer-size: 65536
while [data: copy/part conn 65536] [insert conn data]
close conn
close server
"""

PYTHON = """import asyncio, sys
async def echo(reader, writer):
    while True:
        data = await reader.read(65536)
        if not data: break
        writer.write(data)
        await writer.drain()
    writer.close()
    done.set()
async def main():
    global done
    done = asyncio.Event()
    server = await asyncio.start_server(echo, "127.0.0.1", int(sys.argv[1]))
    async with server:
        await done.wait()
asyncio.run(main())
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, proc):
    for _ in range(500):
        if proc.poll() is not None:
            raise RuntimeError("server exited with %d" % proc.returncode)
        try:
            return socket.create_connection(("127.0.0.1", port))
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("server did not listen")


def echo_run(cmd):
    """Seconds to push the data through one echo server and back."""
    port = free_port()
    proc = subprocess.Popen([c.replace("PORT", str(port)) for c in cmd], stdout=subprocess.DEVNULL)
    try:
        s = connect(port, proc)
        total = mb * 1024 * 1024
        block = bytes(range(256)) * 4096
        got = [0]

        def receive():
            while True:
                d = s.recv(1 << 20)
                if not d:
                    break
                got[0] += len(d)

        t0 = time.perf_counter()
        r = threading.Thread(target=receive)
        r.start()
        left = total
        while left > 0:
            k = min(left, len(block))
            s.sendall(block[:k])
            left -= k
        s.shutdown(socket.SHUT_WR)
        r.join()
        seconds = time.perf_counter() - t0
        s.close()
        if got[0] != total:
            raise RuntimeError("echoed %d of %d bytes" % (got[0], total))
        return seconds
    finally:
        proc.kill()
        proc.wait()


with tempfile.TemporaryDirectory() as tmp:
    tovra_script = os.path.join(tmp, "echo.r")
    with open(tovra_script, "w") as f:
        f.write(TOVRA)
    python_script = os.path.join(tmp, "echo.py")
    with open(python_script, "w") as f:
        f.write(PYTHON)
    servers = [
        ("socat", ["socat", "TCP-LISTEN:PORT,bind=127.0.0.1,reuseaddr", "PIPE"]),
        ("tovra", [os.path.join(build, "tovra-command"), "-qws", tovra_script, "PORT"]),
        ("python asyncio", [sys.executable, python_script, "PORT"]),
    ]
    base = None
    print(f"tcp echo of {mb} MB over loopback, best of {runs}")
    for name, cmd in servers:
        if not installed(cmd[0]):
            print(f"{name:16} (not installed)")
            continue
        try:
            best = min(echo_run(cmd) for _ in range(runs))
        except RuntimeError as e:
            print(f"{name:16} failed: {e}")
            continue
        if name == "socat":
            base = best
        ratio = f"{best / base:8.2f}x socat" if base else ""
        print(f"{name:16}{best:8.3f} s {mb / best:9.1f} MB/s {ratio}")
